/*
 * Turns file operations into HTTP requests and leaves the sending and the reading of replies to
 * KwelBaseApi. An operation takes a builder with its verb and path, adds body fields or query
 * parameters, and ends in sendRecord, sendVoid or sendText, chosen by what its callback receives.
 * Everything must be on the builder before that last call, as the builder dies when the method
 * returns. Callbacks are passed on weakly and are not locked here. The form of an id varies by
 * operation: the same field may go as a number in one request and as text in another.
 */
#include "nubokit/api/kwel/v3/kwelv3fileapi.h"

#include "utils/stringutil.h"

namespace nk = nubokit;

namespace {

// The target folder and group of a copy or move, as numbers; a null group is left out.
void addTarget(SignReqBuilder& builder, const std::string& targetParentId, const char* targetGroupId)
{
    // With parent "12" and a null group the body gains only target_parentid 12; with group "7" it
    // also gains target_groupid 7.
    builder.addBody("target_parentid", nk::str2Int64(targetParentId));
    // The test is on the pointer and not on the text, so an empty string still adds the field.
    if (targetGroupId) {
        // Reached only with a non-null pointer, which the conversion reads from.
        builder.addBody("target_groupid", nk::str2Int64(targetGroupId));
    }
}

} // namespace

KwelV3FileApi::KwelV3FileApi() = default;

KwelV3FileApi::~KwelV3FileApi() = default;

void KwelV3FileApi::newFile(const nk::Session& session, const std::string& groupId, const std::string& parentId,
                            const std::string& name, std::weak_ptr<nk::INuboCallback<nk::FileInfoV3>> callback)
{
    // An empty file has its own path below "/files", so the body needs neither size nor hash.
    auto builder = v3GroupRequest(session, SignReqBuilder::POST, groupId, "/files/new_empty");
    // The parent goes as a number here, while newFolder and createOrUpdateFile send the same field
    // as text.
    builder->addBody("parentid", nk::str2Int64(parentId)).addBody("name", name);
    // The only request of this class sent with Targets::IpList; the others use Targets::Default.
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelV3FileApi::newFolder(const nk::Session& session, const std::string& groupId, const std::string& parentId,
                              const std::string& name, std::weak_ptr<nk::INuboCallback<nk::FileInfoV3>> callback)
{
    // This is the same verb and path that createOrUpdateFile uses; only the body fields tell the
    // two requests apart.
    auto builder = v3GroupRequest(session, SignReqBuilder::POST, groupId, "/files");
    // The parent id is added as the string it came in, without str2Int64.
    builder->addBody("parentid", parentId).addBody("name", name);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::copyFile(const nk::Session& session, const std::string& groupId, const std::string& fileId,
                             const std::string& targetParentId, const std::string& targetGroupId,
                             std::weak_ptr<nk::INuboCallback<nk::BatchSyncResultV3>> callback)
{
    // The braces make a one-element list, so a single copy travels as a batch of one.
    auto builder = batchRequest(session, groupId, "/files/batch/copy/", {fileId});
    // c_str() never gives null, so a copy always carries target_groupid, unlike a move, where the
    // caller may leave it out.
    addTarget(*builder, targetParentId, targetGroupId.c_str());
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::copyFiles(const nk::Session& session, const std::string& groupId,
                              const std::vector<std::string>& fileIds, const std::string& targetParentId,
                              const std::string& targetGroupId,
                              std::weak_ptr<nk::INuboCallback<nk::BatchResultV3>> callback)
{
    // Same request as copyFile with the caller's whole list; the difference lies in the record
    // type that the callback takes.
    auto builder = batchRequest(session, groupId, "/files/batch/copy/", fileIds);
    addTarget(*builder, targetParentId, targetGroupId.c_str());
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::moveFile(const nk::Session& session, const std::string& groupId, const std::string& fileId,
                             const std::string& targetParentId, const char* targetGroupId,
                             std::weak_ptr<nk::INuboCallback<nk::BatchSyncResultV3>> callback)
{
    auto builder = batchRequest(session, groupId, "/files/batch/move/", {fileId});
    // The pointer is handed through unchanged, so a null from the caller reaches the check in
    // addTarget and drops the group field.
    addTarget(*builder, targetParentId, targetGroupId);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::moveFiles(const nk::Session& session, const std::string& groupId,
                              const std::vector<std::string>& fileIds, const std::string& targetParentId,
                              const char* targetGroupId, std::weak_ptr<nk::INuboCallback<nk::BatchResultV3>> callback)
{
    auto builder = batchRequest(session, groupId, "/files/batch/move/", fileIds);
    // One target is added for the whole batch, so files bound for different folders need separate
    // calls.
    addTarget(*builder, targetParentId, targetGroupId);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::deleteFile(const nk::Session& session, const std::string& groupId, const std::string& fileId,
                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Deletion needs no target, so the ids are the only fields this class adds to the body.
    auto builder = batchRequest(session, groupId, "/files/batch/delete/", {fileId});
    // The callback has no result type, so the request ends in sendVoid although deleteFiles reads
    // a record from the same path.
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3FileApi::deleteFiles(const nk::Session& session, const std::string& groupId,
                                const std::vector<std::string>& fileIds,
                                std::weak_ptr<nk::INuboCallback<nk::BatchResultV3>> callback)
{
    auto builder = batchRequest(session, groupId, "/files/batch/delete/", fileIds);
    // The record type is deduced from the callback, here BatchResultV3, so changing the callback
    // type changes how the reply is read.
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::renameFile(const nk::Session& session, const std::string& groupId, const std::string& fileId,
                               const std::string& name, std::weak_ptr<nk::INuboCallback<nk::FileInfoV3>> callback)
{
    auto builder = fileRequest(session, SignReqBuilder::PUT, groupId, fileId);
    // The new name goes under "fname"; the creating requests use "name" for theirs.
    builder->addBody("fname", name);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::getFileInfo(const nk::Session& session, const std::string& groupId, const std::string& fileId,
                                std::weak_ptr<nk::INuboCallback<nk::FileInfoV3>> callback)
{
    // Same address as renameFile, told apart by the verb alone, and nothing is added to the
    // request.
    auto builder = fileRequest(session, SignReqBuilder::GET, groupId, fileId);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::getBatchTaskProgress(const nk::Session& session, const std::string& groupId,
                                         const std::string& taskId,
                                         std::weak_ptr<nk::INuboCallback<nk::BatchProgress>> callback)
{
    // The progress path belongs to the group, so the task id goes in the query and not in the
    // path.
    auto builder = v3GroupRequest(session, SignReqBuilder::GET, groupId, "/files/batch/progress");
    addQueryText(*builder, "taskid", taskId);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::getPreviewUrl(const nk::Session& session, const std::string& fileId, const char* groupId,
                                  bool recycle, std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // This path starts at "/api/v3/files" without a group, which is why it is built by hand and
    // not through fileRequest.
    builder->addPath("/api/v3/files").addPathSegment("fileId", fileId).addPath("/preview");
    // The group is an optional query number: "7" adds groupid 7, and null adds nothing.
    if (groupId) {
        builder->addParameter("groupid", nk::str2Int64(groupId));
    }
    // False is expressed by leaving the parameter out; "recycle" is never sent as false.
    if (recycle) {
        builder->addParameter("recycle", true);
    }
    // The callback takes a plain string, so sendText is given the name "preview_url" in place of a
    // record type.
    sendText(*builder, Targets::Default, callback, "preview_url");
}

void KwelV3FileApi::createOrUpdateFile(const nk::Session& session, const std::string& groupId,
                                       const std::string& parentId, const char* name, const long long* size,
                                       const char* sha1, const std::vector<std::string>* parentPath,
                                       const char* storeId, const char* fileId, const char* store,
                                       const std::string& secureGuid,
                                       std::weak_ptr<nk::INuboCallback<nk::FileInfoV3>> callback)
{
    auto builder = v3GroupRequest(session, SignReqBuilder::POST, groupId, "/files");
    builder->addBody("parentid", parentId).addBody("name", name);
    // size is dereferenced here, so null must be tested first; a pointer to 0 still sends size 0.
    if (size) {
        builder->addBody("size", *size);
    }
    // The character pointers are passed to addBody as they came, with no test in this method.
    builder->addBody("sha1", sha1);
    // Tested for the same reason as size; an empty list is still added, as only null skips the
    // field.
    if (parentPath) {
        builder->addBody("parent_path", *parentPath);
    }
    builder->addBody("storeid", storeId)
        .addBody("fileid", fileId)
        .addBody("store", store)
        .addBody("secure_guid", secureGuid);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::requestFileDownload(const nk::Session& session, const std::string& groupId,
                                        const std::string& fileId, bool isblocks, const char* store,
                                        std::weak_ptr<nk::INuboCallback<nk::DownloadInfo>> callback)
{
    // The path and parameters come from a shared helper, so a change to the download request
    // belongs there.
    auto builder = v3FileDownloadRequest(session, groupId, fileId, isblocks, store);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3FileApi::requestHistoryFileDownload(const nk::Session& session, const std::string& fileId,
                                               const std::string& groupId, const std::string& historyId, bool isblocks,
                                               const char* store,
                                               std::weak_ptr<nk::INuboCallback<nk::DownloadInfo>> callback)
{
    // The file id comes before the group id here, the reverse of requestFileDownload. Both are
    // strings, so the compiler does not notice a swap.
    auto builder = v3HistoryDownloadRequest(session, fileId, groupId, historyId, isblocks, store);
    sendRecord(*builder, Targets::Default, callback);
}

std::unique_ptr<SignReqBuilder> KwelV3FileApi::fileRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                           const std::string& groupId, const std::string& fileId)
{
    // Group "7" and file "42" give "/api/v3/groups/7/files/42". The group part must come first, as
    // the segments are appended in call order.
    auto builder = v3GroupRequest(session, verb, groupId, "/files");
    builder->addPathSegment("fileId", fileId);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelV3FileApi::batchRequest(const nk::Session& session, const std::string& groupId,
                                                            const char* action, const std::vector<std::string>& fileIds)
{
    // The service's batch paths end in "/", which the request leaves out.
    auto builder = v3GroupRequest(session, SignReqBuilder::POST, groupId, action);
    // Ids "5" and "9" become fileids [5, 9]. Callers add their target fields afterwards to the
    // same body.
    addFileIds(*builder, fileIds);
    return builder;
}
