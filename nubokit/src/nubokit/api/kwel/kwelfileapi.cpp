/*
 * Each operation builds one signed request, its path, query and body, and passes it to a send
 * helper for a callback result or to a fetch helper for a returned record. Where an operation
 * exists in both forms, a private request function builds the common part, so the two stay alike
 * on the wire. The upload side runs in steps that the caller links: ask for an upload, put the
 * content into the store, then commit what the store gave. The target choice, default or address
 * list, is fixed in each operation. Nothing is remembered between calls.
 */
#include "nubokit/api/kwel/kwelfileapi.h"

#include "nubokit/model/kwel/blockinfos.h"
#include "utils/stringutil.h"

namespace {

// A secure GUID that points to an empty text is no GUID.
void addSecureGuid(SignReqBuilder& builder, const char* secureGuid)
{
    // The pointer is tested first: && stops at null, so the first character is read only from a
    // real text.
    if (secureGuid && *secureGuid) {
        builder.addBody("secure_guid", secureGuid);
    }
}

void addCommitMetas(SignReqBuilder& builder, const std::vector<std::string>& commitMetas)
{
    // The first name is the list's and the second the member that wraps each text, so "m1" and
    // "m2" become [{"commit_meta":"m1"},{"commit_meta":"m2"}].
    builder.addBody("commit_metas", "commit_meta", commitMetas);
}

// The members of a univ block commit.
void addUnivBlockCommit(SignReqBuilder& builder, const nubokit::CommitUnivBlockFileArg& arg)
{
    // Creating and updating a block file both commit through this function, so a member added here
    // reaches the POST to the group and the PUT to the roaming file alike.
    builder.addBody("name", arg.name)
        .addBody("size", arg.size)
        .addBody("sha1", arg.sha1)
        .addBody("store", arg.store)
        .addBody("storid", arg.storid)
        .addBody("file_meta", arg.file_meta)
        .addBody("object_key", arg.object_key);
    addSecureGuid(builder, arg.secure_guid);
    addCommitMetas(builder, arg.commit_metas);
}

// Shared by the group commit and the roaming commit. The roaming one adds a "hash" member
// afterwards, which therefore does not belong here.
void addS3Commit(SignReqBuilder& builder, const nubokit::CommitS3FileArg& arg)
{
    builder.addBody("name", arg.name)
        .addBody("size", arg.size)
        .addBody("sha1", arg.sha1)
        .addBody("key", arg.key)
        .addBody("secure_guid", arg.secure_guid);
}

} // namespace

KwelFileApi::KwelFileApi() = default;

KwelFileApi::~KwelFileApi() = default;

// The reply's content is not read: an accepted reply is the whole answer, and the caller learns
// only success or failure.
void KwelFileApi::ping(const nubokit::Session& session, const char* t,
                       std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/ping").addQueryValue("t", t);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelFileApi::uploadPermission(const nubokit::Session& session, const std::string& groupId,
                                   const std::string& parentId, long long size, const std::string& name,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::FileUploadPermission>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files/upload/permission");
    addQueryText(*builder, "groupid", groupId);
    addQueryText(*builder, "parentid", parentId);
    // A size of 0 or below counts as unknown and is left out, so the question can be asked before
    // the size is known. The upload requests further down send their size without this test.
    if (size > 0) {
        builder->addParameter("size", size);
    }
    addQueryText(*builder, "name", name);
    sendRecord(*builder, Targets::Default, callback);
}

// The record type is deduced from the callback, so changing the callback's type changes how the
// same reply is parsed.
void KwelFileApi::getFileInfo(const nubokit::Session& session, const std::string& fileId,
                              std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files").addPathSegment("fileId", fileId).addPath("/metadata");
    sendRecord(*builder, Targets::IpList, callback);
}

// Narrower than getFileInfo: the caller's "extra" text goes into the query and the reply is read
// as a FileExtraInfo.
void KwelFileApi::getFileExtraInfo(const nubokit::Session& session, const std::string& fileId, const char* extra,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::FileExtraInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files")
        .addPathSegment("fileId", fileId)
        .addPath("/extra_info")
        .addQueryValue("extra", extra);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelFileApi::requestUnivUpload(const nubokit::Session& session, const nubokit::UnivUploadArg& arg,
                                    std::weak_ptr<nubokit::INuboCallback<nubokit::UnivUploadAuthInfo>> callback)
{
    auto builder = univUploadRequest(session, arg);
    // The store serves twice: the request body carries it, and the adapter keeps a copy to fill in
    // when the reply names no store. This form does not send arg.checkname; the blocking form
    // does.
    sendRecord(*builder, Targets::IpList, callback, arg.store);
}

void KwelFileApi::requestSx3BlockInfo(const nubokit::Session& session, const std::string& objectKey,
                                      const std::string& stage, const std::string& uploadId,
                                      const std::string& contentType, int partNumber,
                                      std::weak_ptr<nubokit::INuboCallback<nubokit::Sx3BlockUploadInfo>> callback)
{
    // Every argument only feeds the request body. The upload id and stage must be passed again on
    // each call, since this object does not follow the progress of a multi-part upload.
    auto builder = sx3BlockRequest(session, objectKey, stage, uploadId, contentType, partNumber);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelFileApi::requestBlockedUploadRoamingFile(
    const nubokit::Session& session, const std::string& groupId, const std::string& parentId, const long long& size,
    const std::string& name, const nubokit::BlockInfos& blockInfos,
    std::weak_ptr<nubokit::INuboCallback<nubokit::JVUploadBlocksInfo>> callback)
{
    // The same request, targets and record as requestBlockedUploadFile. Both go through
    // blockedUploadRequest, so a change made there for one changes the other too.
    auto builder = blockedUploadRequest(session, groupId, parentId, size, name, blockInfos);
    sendRecord(*builder, Targets::IpList, callback);
}

// Commits into a group: the group is in the path, while parent and file id are body members.
// commitUpdateUnivBlockRoamingFile instead puts the file id into the path and names no group.
void KwelFileApi::commitUnivBlockFile(const nubokit::Session& session, const std::string& groupId,
                                      const std::string& parentId, const char* fileId,
                                      const nubokit::CommitUnivBlockFileArg& arg,
                                      std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/groups").addPathSegment("groupId", groupId).addPath("/files_blocked");
    // These two are added outside addUnivBlockCommit because the roaming update shares that helper
    // and must not send them.
    builder->addBody("parentid", parentId).addBody("fileid", fileId);
    addUnivBlockCommit(*builder, arg);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelFileApi::commitUpdateUnivBlockRoamingFile(const nubokit::Session& session, const std::string& fileId,
                                                   const nubokit::CommitUnivBlockFileArg& arg,
                                                   std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    // The request is a PUT on the file itself, so the file id has to exist already;
    // createBlockedRoamingFile is the POST on the same collection that has no id yet.
    auto builder = univBlockRoamingCommitRequest(session, fileId, arg);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelFileApi::requestUnivDownloadFile(const nubokit::Session& session, bool isblocks, const std::string& store,
                                          const std::string& fileId,
                                          std::weak_ptr<nubokit::INuboCallback<nubokit::UnivDownloadInfo>> callback)
{
    auto builder = downloadRequest(session, "/api/files", "fileId", fileId, isblocks, store);
    // The store is both the query value and the fallback for a reply that names none. With an
    // empty store the query leaves it out and the fallback is empty too.
    sendRecord(*builder, Targets::IpList, callback, store);
}

void KwelFileApi::requestUnivDownloadHistoryFile(
    const nubokit::Session& session, bool isblocks, const std::string& store, const std::string& historyId,
    std::weak_ptr<nubokit::INuboCallback<nubokit::UnivDownloadInfo>> callback)
{
    // Addresses one stored version by its history id under "/api/history", so no file id is
    // needed. The idName argument changes along with the collection, so that a refusal names the
    // right parameter.
    auto builder = downloadRequest(session, "/api/history", "historyId", historyId, isblocks, store);
    sendRecord(*builder, Targets::IpList, callback, store);
}

// The blocking overload of the same name sends this very request and differs only in handing the
// record back instead of calling a callback.
void KwelFileApi::requestBlockedUploadFile(const nubokit::Session& session, const std::string& groupId,
                                           const std::string& parentId, const long long& size, const std::string& name,
                                           const nubokit::BlockInfos& blockInfos,
                                           std::weak_ptr<nubokit::INuboCallback<nubokit::JVUploadBlocksInfo>> callback)
{
    auto builder = blockedUploadRequest(session, groupId, parentId, size, name, blockInfos);
    sendRecord(*builder, Targets::IpList, callback);
}

// The commit for content that went to the store under a key: arg.key tells where it lies, in the
// place of the "storid" that commitFile sends.
void KwelFileApi::commitFileToS3(const nubokit::Session& session, const std::string& groupId,
                                 const std::string& parentId, const nubokit::CommitS3FileArg& arg,
                                 std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/groups").addPathSegment("groupId", groupId).addPath("/files/commit");
    builder->addBody("parentid", parentId);
    addS3Commit(*builder, arg);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelFileApi::commitRoamingFileToS3(const nubokit::Session& session, const std::string& fileId,
                                        const nubokit::CommitS3FileArg& arg,
                                        std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    // Builds the request with the function that the blocking overload uses. Both forms stay on the
    // default targets, unlike the univ block commits, which run over the address list.
    auto builder = s3RoamingCommitRequest(session, fileId, arg);
    sendRecord(*builder, Targets::Default, callback);
}

// One page of the listing per call: the caller moves the offset on for the next page. For example
// offset 20 and count 10 ask for the third page of ten, and two null pointers leave the paging to
// the service.
void KwelFileApi::getFiles(const nubokit::Session& session, const std::string& listedId, const std::string& filter,
                           const long long* offset, const long long* count, std::string orderby, std::string order,
                           std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files").addPathSegment("listedId", listedId);
    addFilePage(*builder, filter, offset, count, orderby, order);
    // FileInfos names the reader of the list and has to be given explicitly, because it appears in
    // no argument; the element type follows from the callback.
    sendList<FileInfos>(*builder, Targets::Default, callback);
}

// A deletion of many files goes as a POST with the ids in the body, not as a DELETE on each file.
void KwelFileApi::deleteFiles(const nubokit::Session& session, const std::string& groupId,
                              const std::vector<std::string>& fileIds,
                              std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/groups").addPathSegment("groupId", groupId).addPath("/files_delete_v2");
    // A deletion has no destination, so the shared batch body gets an empty target.
    addBatch(*builder, fileIds, std::string());
    sendList<FailInfos>(*builder, Targets::Default, callback);
}

// The destination is split: the target group ends the path and the target inside it goes into the
// body. Moving files "1" and "2" from group "7" to target "5" of group "9" is a PUT on
// /api/groups/7/files/move/9 with target "5" and file ids "1,2".
void KwelFileApi::moveFiles(const nubokit::Session& session, const std::string& groupId,
                            const std::vector<std::string>& fileIds, const std::string& targetGroupId,
                            const std::string& targetId,
                            std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/groups")
        .addPathSegment("groupId", groupId)
        .addPath("/files/move")
        .addPathSegment("targetGroupId", targetGroupId);
    addBatch(*builder, fileIds, targetId);
    // The result is a list of FailInfo and not a plain success, so a caller has to look at the
    // list as well.
    sendList<FailInfos>(*builder, Targets::Default, callback);
}

// Built like moveFiles except for the path, but the parameters come in another order: here both
// targets stand before the file ids. The two targets are plain strings side by side, so the
// compiler does not notice when they are swapped.
void KwelFileApi::copyFiles(const nubokit::Session& session, const std::string& groupId,
                            const std::string& targetGroupId, const std::string& targetId,
                            const std::vector<std::string>& fileIds,
                            std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/groups")
        .addPathSegment("groupId", groupId)
        .addPath("/files/copy_v2")
        .addPathSegment("targetGroupId", targetGroupId);
    addBatch(*builder, fileIds, targetId);
    sendList<FailInfos>(*builder, Targets::Default, callback);
}

// The reply is not parsed, so the caller gets no updated record; getFileInfo reads one when it is
// needed.
void KwelFileApi::renameFile(const nubokit::Session& session, const std::string& fileId, const std::string& name,
                             std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/files").addPathSegment("fileId", fileId).addPath("/rename");
    builder->addBody("name", name);
    sendVoid(*builder, Targets::Default, callback);
}

// Under "/api/history" the id is a file's id when listing, but a version's history id when
// downloading. The ids from this listing, not the file id, are the ones to pass to the history
// downloads.
void KwelFileApi::getHistories(const nubokit::Session& session, const std::string& fileId,
                               std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::PreVersionInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/history").addPathSegment("fileId", fileId);
    sendList<PreVersionInfos>(*builder, Targets::Default, callback);
}

// Asks for the file whole (isblocks=0) and names no store. requestDownloadFileFromS3 sends the
// identical request and differs only in the record that reads the reply.
void KwelFileApi::requestDownloadFile(const nubokit::Session& session, const std::string& fileId,
                                      std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadInfo>> callback)
{
    auto builder = downloadRequest(session, "/api/files", "fileId", fileId, false, std::string());
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelFileApi::requestBlockedDownloadFile(
    const nubokit::Session& session, const std::string& fileId,
    std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadBlocksInfo>> callback)
{
    // The flag true asks for the block form of the download, which is why the reply is read as
    // JVDownloadBlocksInfo; flag and record type have to change together.
    auto builder = downloadRequest(session, "/api/files", "fileId", fileId, true, std::string());
    sendRecord(*builder, Targets::IpList, callback);
}

// The history counterpart of requestBlockedDownloadFile, with a history id in the path. It runs
// over the default targets, whereas the file version uses the address list.
void KwelFileApi::requestBlockedDownloadHistoryFile(
    const nubokit::Session& session, const std::string& historyId,
    std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadBlocksInfo>> callback)
{
    auto builder = downloadRequest(session, "/api/history", "historyId", historyId, true, std::string());
    sendRecord(*builder, Targets::Default, callback);
}

// Only the address to upload to comes back; committing the uploaded content is a separate call.
// The same path with POST is the blocked upload, so the verb alone tells the service which of the
// two is meant.
void KwelFileApi::requestUploadFile(const nubokit::Session& session, const std::string& groupId,
                                    const std::string& parentId, const std::string& name, const long long& size,
                                    std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files/upload/request");
    addQueryText(*builder, "groupid", groupId);
    addQueryText(*builder, "parentid", parentId);
    builder->addParameter("size", size);
    addQueryText(*builder, "name", name);
    // A reply without "upload_url" still counts as a success and gives an empty text, so the
    // caller has to check for that before uploading.
    sendText(*builder, Targets::IpList, callback, "upload_url");
}

// Makes the uploaded content a file of the group. The body ties the stored object (storid, size,
// sha1) to its place (parentid, name), and the reply is the resulting file's record.
void KwelFileApi::commitFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                             const nubokit::CommitFileArg& arg,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/groups").addPathSegment("groupId", groupId).addPath("/files");
    builder->addBody("parentid", parentId)
        .addBody("name", arg.name)
        .addBody("size", arg.size)
        .addBody("sha1", arg.sha1)
        .addBody("storid", arg.storid)
        .addBody("secure_guid", arg.secure_guid);
    sendRecord(*builder, Targets::Default, callback);
}

// Neither a group nor a parent is sent: the path alone places the file among the roaming files. A
// later change of the content goes through commitUpdateUnivBlockRoamingFile with the file's id.
void KwelFileApi::createBlockedRoamingFile(const nubokit::Session& session, const nubokit::CreateBlockFileArg& arg,
                                           std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/roamingfiles/blocked");
    // The members are written out here because this argument is a type of its own and brings no
    // object key, so addUnivBlockCommit cannot take it.
    builder->addBody("name", arg.name)
        .addBody("store", arg.store)
        .addBody("size", arg.size)
        .addBody("sha1", arg.sha1)
        .addBody("storid", arg.storid)
        .addBody("file_meta", arg.file_meta);
    addSecureGuid(*builder, arg.secure_guid);
    addCommitMetas(*builder, arg.commit_metas);
    sendRecord(*builder, Targets::IpList, callback);
}

// The request comes before the upload, so name, size and hash describe content that is still with
// the caller. The commit that follows is commitFileToS3, or commitRoamingFileToS3 for a roaming
// file.
void KwelFileApi::requestUploadFileToS3(const nubokit::Session& session, const std::string& groupId,
                                        const std::string& parentId, const std::string& name, const long long& size,
                                        const std::string& hash,
                                        std::weak_ptr<nubokit::INuboCallback<nubokit::S3UploadAuthInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files/uptoken");
    addQueryText(*builder, "groupid", groupId);
    addQueryText(*builder, "parentid", parentId);
    addQueryText(*builder, "name", name);
    // The size is sent even when it is 0, while the texts around it are left out when empty.
    builder->addParameter("size", size);
    addQueryText(*builder, "hash", hash);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelFileApi::requestDownloadFileFromS3(const nubokit::Session& session, const std::string& fileId,
                                            std::weak_ptr<nubokit::INuboCallback<nubokit::S3DownloadInfo>> callback)
{
    // An empty store leaves "store" out of the query, and false gives isblocks=0. The S3 form of
    // the answer is chosen only by the callback's record type.
    auto builder = downloadRequest(session, "/api/files", "fileId", fileId, false, std::string());
    sendRecord(*builder, Targets::IpList, callback);
}

// No content is uploaded or committed: the service creates the file from the name and its place
// alone and answers with its record, so there is no size or hash to give.
void KwelFileApi::newFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                          const std::string& name, std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/files/new_empty");
    builder->addBody("groupid", groupId).addBody("parentid", parentId).addBody("name", name);
    sendRecord(*builder, Targets::IpList, callback);
}

// Both narrowing texts are optional. With "filter" and "id" empty the query stays empty and the
// request asks for the file's remarks without restriction.
void KwelFileApi::getFileRemarks(const nubokit::Session& session, const std::string& fileId, const std::string& filter,
                                 const std::string& id,
                                 std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RemarkInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files").addPathSegment("fileId", fileId).addPath("/remarks");
    addQueryText(*builder, "filter", filter);
    addQueryText(*builder, "id", id);
    sendList<RemarkInfos>(*builder, Targets::Default, callback);
}

// The source needs no group id because the path fixes it, so only the ids and the target go along.
// The body is the one that moveFiles sends.
void KwelFileApi::moveTmpFiles(const nubokit::Session& session, const std::vector<std::string>& fileIds,
                               const std::string& targetId,
                               std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/tmpgroups/roamingfiles/move");
    addBatch(*builder, fileIds, targetId);
    sendList<FailInfos>(*builder, Targets::Default, callback);
}

// The reply is read as one FilePath record and not as a list, although a path has several steps;
// taking it apart is the work of that record.
void KwelFileApi::getFilePath(const nubokit::Session& session, const std::string& fileId,
                              std::weak_ptr<nubokit::INuboCallback<nubokit::FilePath>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files").addPathSegment("fileId", fileId).addPath("/path");
    sendRecord(*builder, Targets::Default, callback);
}

// The file id is a query value here and not a path segment, so an empty one is simply left out of
// the request.
void KwelFileApi::getPreviewUrl(const nubokit::Session& session, const std::string& fileId, const std::string& sid,
                                std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/files/preview");
    addQueryText(*builder, "fileid", fileId);
    addQueryText(*builder, "sid", sid);
    // A missing "previewurl" arrives as a successful empty text, so the caller must test the text
    // and not only the outcome.
    sendText(*builder, Targets::Default, callback, "previewurl");
}

// The answer is the outcome itself: an accepted reply means success, and no boolean is read from
// the body. The group is fixed as "private" in the path, so other groups cannot be asked about
// this way.
void KwelFileApi::isFileExist(const nubokit::Session& session, const std::string& parentId, const std::string& name,
                              std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/private/files/file_existence");
    addQueryText(*builder, "parentid", parentId);
    addQueryText(*builder, "name", name);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelFileApi::deleteFileTips(const nubokit::Session& session, const std::string& fileId,
                                 std::weak_ptr<nubokit::INuboCallback<nubokit::TipsDelete>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::DELETE);
    // The service names the file by its number here; whatever follows the leading number is not sent.
    builder->addPath("/api/tips/files/").addPath(nubokit::str2Int64(fileId));
    // The first path part ends with a slash because the number is appended without one, whereas
    // addPathSegment brings its own: file id "123" gives /api/tips/files/123.
    sendRecord(*builder, Targets::Default, callback);
}

// Blocking members.

nubokit::UnivDownloadInfo KwelFileApi::requestUnivDownloadFile(const nubokit::Session& session, bool isblocks,
                                                               const std::string& store, const std::string& fileId)
{
    // The request is built exactly as in the callback form. The store passed to fetchRecord fills
    // in when the reply names none, so both forms report the same store.
    auto builder = downloadRequest(session, "/api/files", "fileId", fileId, isblocks, store);
    return fetchRecord<nubokit::UnivDownloadInfo>(*builder, Targets::IpList, store);
}

// The history twin of the call above. Its two trailing strings are the store and the history id,
// in that order, and swapping them would compile.
nubokit::UnivDownloadInfo KwelFileApi::requestUnivDownloadHistoryFile(const nubokit::Session& session, bool isblocks,
                                                                      const std::string& store,
                                                                      const std::string& historyId)
{
    auto builder = downloadRequest(session, "/api/history", "historyId", historyId, isblocks, store);
    return fetchRecord<nubokit::UnivDownloadInfo>(*builder, Targets::IpList, store);
}

nubokit::UnivUploadAuthInfo KwelFileApi::requestUnivUpload(const nubokit::Session& session,
                                                           const nubokit::UnivUploadArg& arg)
{
    auto builder = univUploadRequest(session, arg);
    // Added after the shared part because only this form sends it; moving it into
    // univUploadRequest would change the callback form's request as well.
    builder->addBody("checkname", arg.checkname);
    return fetchRecord<nubokit::UnivUploadAuthInfo>(*builder, Targets::IpList, arg.store);
}

// Suits a caller that uploads part after part on its own thread: each call returns the data for
// one part or throws, so a loop can stop at the first failure.
nubokit::Sx3BlockUploadInfo KwelFileApi::requestSx3BlockInfo(const nubokit::Session& session,
                                                             const std::string& objectKey, const std::string& stage,
                                                             const std::string& uploadId,
                                                             const std::string& contentType, int partNumber)
{
    auto builder = sx3BlockRequest(session, objectKey, stage, uploadId, contentType, partNumber);
    return fetchRecord<nubokit::Sx3BlockUploadInfo>(*builder, Targets::IpList);
}

// Returns the file's record as it stands after the commit. An exception here can also come from a
// reply that does not parse, so it does not prove that the service refused the commit.
nubokit::FileInfo KwelFileApi::commitUpdateUnivBlockRoamingFile(const nubokit::Session& session,
                                                                const std::string& fileId,
                                                                const nubokit::CommitUnivBlockFileArg& arg)
{
    auto builder = univBlockRoamingCommitRequest(session, fileId, arg);
    return fetchRecord<nubokit::FileInfo>(*builder, Targets::IpList);
}

nubokit::JVUploadBlocksInfo KwelFileApi::requestBlockedUploadFile(const nubokit::Session& session,
                                                                  const std::string& groupId,
                                                                  const std::string& parentId, const long long& size,
                                                                  const std::string& name,
                                                                  const nubokit::BlockInfos& blockInfos)
{
    // The size is a reference, but the call blocks until the reply is there, so the caller's
    // variable only has to live for the length of the call.
    auto builder = blockedUploadRequest(session, groupId, parentId, size, name, blockInfos);
    return fetchRecord<nubokit::JVUploadBlocksInfo>(*builder, Targets::IpList);
}

// Keeps the default targets of the callback form, so the choice of form does not change where the
// commit is sent.
nubokit::FileInfo KwelFileApi::commitRoamingFileToS3(const nubokit::Session& session, const std::string& fileId,
                                                     const nubokit::CommitS3FileArg& arg)
{
    auto builder = s3RoamingCommitRequest(session, fileId, arg);
    return fetchRecord<nubokit::FileInfo>(*builder, Targets::Default);
}

// One call serves both cases of its name: the path holds only the group, and the file id travels
// in the body. Name, hash, store id and store are C strings, while the file id and GUID are
// std::string, which matters when the call is changed.
nubokit::FileInfoV3 KwelFileApi::createOrUpdateFile(const nubokit::Session& session, const std::string& groupId,
                                                    const std::string& parentId, const char* name, long long size,
                                                    const char* sha1, const char* storeId, const std::string& fileId,
                                                    const char* store, const std::string& secureGuid,
                                                    const std::vector<long long>& labelIds,
                                                    const std::vector<std::string>& labelNames,
                                                    const std::vector<std::string>& parentPath)
{
    auto builder = v3GroupRequest(session, SignReqBuilder::POST, groupId, "/files");
    builder->addBody("parentid", parentId).addBody("name", name).addBody("size", size).addBody("sha1", sha1);
    // The three lists are optional and each is tested on its own, so an empty one leaves its
    // member out of the body instead of stating an empty list.
    if (!parentPath.empty()) {
        builder->addBody("parent_path", parentPath);
    }
    builder->addBody("storeid", storeId)
        .addBody("fileid", fileId)
        .addBody("store", store)
        .addBody("secure_guid", secureGuid);
    if (!labelIds.empty()) {
        builder->addBody("label_ids", labelIds);
    }
    if (!labelNames.empty()) {
        builder->addBody("label_names", labelNames);
    }
    return fetchRecord<nubokit::FileInfoV3>(*builder, Targets::IpList);
}

nubokit::DownloadInfo KwelFileApi::requestFileDownload(const nubokit::Session& session, const std::string& groupId,
                                                       const std::string& fileId, bool isblocks, const char* store)
{
    // The store is only asked for: it is not passed on to fetchRecord, so the result holds what
    // the reply says and gets no fallback, unlike in the univ downloads.
    auto builder = v3FileDownloadRequest(session, groupId, fileId, isblocks, store);
    return fetchRecord<nubokit::DownloadInfo>(*builder, Targets::IpList);
}

// The parameters run file, group, history, all three of them strings, while requestFileDownload
// takes the group before the file. An empty group is allowed and leaves "groupid" out of the
// query.
nubokit::DownloadInfo KwelFileApi::requestHistoryFileDownload(const nubokit::Session& session,
                                                              const std::string& fileId, const std::string& groupId,
                                                              const std::string& historyId, bool isblocks,
                                                              const char* store)
{
    auto builder = v3HistoryDownloadRequest(session, fileId, groupId, historyId, isblocks, store);
    return fetchRecord<nubokit::DownloadInfo>(*builder, Targets::IpList);
}

// Requests shared by the two forms.

std::unique_ptr<SignReqBuilder> KwelFileApi::downloadRequest(const nubokit::Session& session, const char* collection,
                                                             const char* idName, const std::string& id, bool isblocks,
                                                             const std::string& store)
{
    // One builder for files and history versions, chosen by the collection. File "12" with store
    // "s" and blocks wanted gives /api/files/12/download?store=s&isblocks=1.
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(collection).addPathSegment(idName, id).addPath("/download");
    addQueryText(*builder, "store", store);
    // The flag is turned into a number on purpose: these paths get 1 or 0, while the v3 downloads
    // pass the bool and send "true" or "false".
    builder->addParameter("isblocks", isblocks ? 1 : 0);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::univUploadRequest(const nubokit::Session& session,
                                                               const nubokit::UnivUploadArg& arg)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/files/upload/univ_request");
    // Holds only what both forms send; the blocking form adds its own member to the returned
    // builder before it runs the request.
    builder->addBody("store", arg.store)
        .addBody("groupid", arg.groupid)
        .addBody("parentid", arg.parentid)
        .addBody("name", arg.name)
        .addBody("sha1", arg.sha1)
        .addBody("size", arg.size)
        .addBody("type", arg.type)
        .addBody("check_exist", arg.check_exist);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::sx3BlockRequest(const nubokit::Session& session,
                                                             const std::string& objectKey, const std::string& stage,
                                                             const std::string& uploadId,
                                                             const std::string& contentType, int partNumber)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/files/upload/sx3_block");
    builder->addBody("objectkey", objectKey)
        .addBody("stage", stage)
        .addBody("uploadid", uploadId)
        .addBody("content_type", contentType);
    // Parts count from 1, so 0 or below says that the call concerns no single part and the member
    // is left out.
    if (partNumber > 0) {
        builder->addBody("part_number", partNumber);
    }
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::univBlockRoamingCommitRequest(const nubokit::Session& session,
                                                                           const std::string& fileId,
                                                                           const nubokit::CommitUnivBlockFileArg& arg)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/roamingfiles/blocked").addPathSegment("fileId", fileId);
    // The id is already in the path, so the body is the bare commit, without the parent and file
    // id that a group commit adds.
    addUnivBlockCommit(*builder, arg);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::blockedUploadRequest(const nubokit::Session& session,
                                                                  const std::string& groupId,
                                                                  const std::string& parentId, const long long& size,
                                                                  const std::string& name,
                                                                  const nubokit::BlockInfos& blockInfos)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    // Shares its path with requestUploadFile, which is a GET with a query. The block list needs a
    // body, and the POST carries the other values there too.
    builder->addPath("/api/files/upload/request");
    builder->addBody("groupid", groupId)
        .addBody("parentid", parentId)
        .addBody("size", size)
        .addBody("name", name)
        .addBody("blockinfos", blockInfos.getBlocks());
    return builder;
}

void KwelFileApi::addBatch(SignReqBuilder& builder, const std::vector<std::string>& fileIds,
                           const std::string& targetId) const
{
    // The ids go as one text and not as a list: "1" and "2" become "1,2". A comma inside an id
    // would therefore split it in two, and an empty list gives an empty text. The v3 batches use
    // addFileIds, whose number list is not interchangeable with this.
    builder.addBody("targetid", targetId).addBody("fileids", join(fileIds, ','));
}

std::unique_ptr<SignReqBuilder> KwelFileApi::s3RoamingCommitRequest(const nubokit::Session& session,
                                                                    const std::string& fileId,
                                                                    const nubokit::CommitS3FileArg& arg)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/roamingfiles").addPathSegment("fileId", fileId).addPath("/commit");
    addS3Commit(*builder, arg);
    // The same digest is sent twice, as "sha1" by addS3Commit and as "hash" here; the group commit
    // sends only the first.
    builder->addBody("hash", arg.sha1);
    return builder;
}
