/*
 * Lists, restores and permanently deletes recycled files, for the user's own bin and for a
 * group's. Requests on a chosen set of files go through batchRequest and those on one file through
 * fileRequest, while the whole-bin calls build their path directly or with v3GroupRequest. Scope
 * therefore depends on the method called: the two that empty a bin take no file ids at all. The
 * calls that change a bin answer through a callback without data.
 */
#include "nubokit/api/kwel/v3/kwelv3recycleapi.h"

namespace nk = nubokit;

namespace {

// Shared by listing and emptying, so both act on the same collection; the batch and group paths
// are written out separately.
const char* const RECYCLES = "/api/v3/recycles";

} // namespace

KwelV3RecycleApi::KwelV3RecycleApi() = default;

KwelV3RecycleApi::~KwelV3RecycleApi() = default;

void KwelV3RecycleApi::getRecycleFiles(const nk::Session& session, const long long* offset, const long long* count,
                                       std::weak_ptr<nk::INuboCallback<std::vector<nk::RecoveryInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(RECYCLES);
    builder->addParameter("offset", offset).addParameter("count", count);
    // RecoveryInfos is named outright because it is not the callback's element type, RecoveryInfo,
    // and so cannot be read off the callback.
    sendList<RecoveryInfos>(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::deleteRecycleFiles(const nk::Session& session, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // The DELETE goes to the collection itself and names no file, so it covers the bin as a whole.
    // To delete a selection, use banchDeleteRecycleFiles.
    auto builder = createBuilder(session, SignReqBuilder::DELETE);
    builder->addPath(RECYCLES);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::banchRecoverRecycleFiles(const nk::Session& session, const std::vector<std::string>& fileIds,
                                                std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Verb and body are the same as in banchDeleteRecycleFiles; the path alone decides whether the
    // files come back or are destroyed.
    auto builder = batchRequest(session, "/api/v3/recycles/batch/recover", fileIds);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::banchDeleteRecycleFiles(const nk::Session& session, const std::vector<std::string>& fileIds,
                                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // The service spells it so.
    auto builder = batchRequest(session, "/api/v3/recycles/batch/destory", fileIds);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::delRecycleFile(const nk::Session& session, const std::string& fileId,
                                      std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // File 12 gives a DELETE on "/api/files/12/recycle"; getRecycleFile sends a GET to the same
    // path, so the verb is all that separates reading from deleting.
    auto builder = fileRequest(session, SignReqBuilder::DELETE, fileId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::getRecycleFile(const nk::Session& session, const std::string& fileId,
                                      std::weak_ptr<nk::INuboCallback<nk::FileInfo>> callback)
{
    auto builder = fileRequest(session, SignReqBuilder::GET, fileId);
    // One FileInfo comes back, not the RecoveryInfo that the listings give.
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::getGroupRecycleFiles(const nk::Session& session, const std::string& groupId,
                                            const long long* offset, const long long* count,
                                            std::weak_ptr<nk::INuboCallback<std::vector<nk::RecoveryInfo>>> callback)
{
    // A group's bin is read at "recycles" and emptied at "recycle".
    auto builder = v3GroupRequest(session, SignReqBuilder::GET, groupId, "/recycles");
    // Paging works as in getRecycleFiles: the pointers are passed on without being read here.
    builder->addParameter("offset", offset).addParameter("count", count);
    sendList<RecoveryInfos>(*builder, Targets::Default, callback);
}

void KwelV3RecycleApi::deleteGroupRecycleFiles(const nk::Session& session, const std::string& groupId,
                                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Like deleteRecycleFiles this names no file, so the group id is what limits its reach.
    auto builder = v3GroupRequest(session, SignReqBuilder::DELETE, groupId, "/recycle");
    sendVoid(*builder, Targets::Default, callback);
}

std::unique_ptr<SignReqBuilder> KwelV3RecycleApi::batchRequest(const nk::Session& session, const char* path,
                                                               const std::vector<std::string>& fileIds)
{
    // The verb is fixed to POST even for deletion, because the ids travel in the body.
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath(path);
    // The list is passed on whatever its length; no size is checked here.
    addFileIds(*builder, fileIds);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelV3RecycleApi::fileRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                              const std::string& fileId)
{
    auto builder = createBuilder(session, verb);
    // RECYCLES cannot serve as the base here, since this path has no "v3" and puts the file id
    // before "/recycle".
    builder->addPath("/api/files").addPathSegment("fileId", fileId).addPath("/recycle");
    return builder;
}
