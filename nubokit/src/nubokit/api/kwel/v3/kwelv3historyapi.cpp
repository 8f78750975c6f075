/*
 * Lists a file's stored versions and brings one of them back. Both requests take the same steps: a
 * builder for the session and verb, then the path, then parameters or body, then the send. The
 * getServer override replaces the base class's choice of server for the whole class. The builder
 * dies when the method returns, so a send helper must not keep a reference to it.
 */
#include "nubokit/api/kwel/v3/kwelv3historyapi.h"

#include "nubokit/nuboconfig.h"

namespace nk = nubokit;

KwelV3HistoryApi::KwelV3HistoryApi() = default;

KwelV3HistoryApi::~KwelV3HistoryApi() = default;

std::string KwelV3HistoryApi::getServer()
{
    return NuboConfig::instance()->getDriveServer();
}

void KwelV3HistoryApi::getFileHistories(const nk::Session& session, const std::string& fileId,
                                        const std::string& groupId, const long long* offset, const long long* count,
                                        std::weak_ptr<nk::INuboCallback<std::vector<nk::FileHistoryInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/files").addPathSegment("fileId", fileId).addPath("/histories");
    builder->addParameter("offset", offset).addParameter("count", count);
    // Goes in the query because this is a GET; revertToHistoryVersion puts the group id in its
    // body.
    addQueryText(*builder, "groupid", groupId);
    sendList<nk::FileHistoryInfo>(*builder, Targets::Default, callback);
}

void KwelV3HistoryApi::revertToHistoryVersion(const nk::Session& session, const std::string& fileId,
                                              const std::string& groupId, const std::string& historyId,
                                              std::weak_ptr<nk::INuboCallback<nk::FileHistoryInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    // File 12 and version 3 give "/api/v3/files/12/histories/3/recover".
    builder->addPath("/api/v3/files")
        .addPathSegment("fileId", fileId)
        .addPath("/histories")
        .addPathSegment("historyId", historyId)
        .addPath("/recover");
    // The file and version ids repeat what the path already carries; the group id is found in the
    // body alone.
    builder->addBody("fileid", fileId).addBody("historyid", historyId).addBody("groupid", groupId);
    sendRecord(*builder, Targets::Default, callback);
}
