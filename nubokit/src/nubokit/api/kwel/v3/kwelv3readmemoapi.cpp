/*
 * Reads and stores a file's last reading position as an entry of the profile resource.
 * profileRequest fixes the path, key and file id for both directions, so a read and a write
 * address the same entry; the two callers differ in verb, body and kind of answer.
 */
#include "nubokit/api/kwel/v3/kwelv3readmemoapi.h"

namespace nk = nubokit;

KwelV3ReadMemoApi::KwelV3ReadMemoApi() = default;

KwelV3ReadMemoApi::~KwelV3ReadMemoApi() = default;

void KwelV3ReadMemoApi::getFileLastPosInfos(const nk::Session& session, const std::string& fileId,
                                            std::weak_ptr<nk::INuboCallback<nk::ReadMemoryInfo>> callback)
{
    auto builder = profileRequest(session, SignReqBuilder::GET, fileId);
    sendRecord(*builder, Targets::Default, callback, fileId);
}

void KwelV3ReadMemoApi::uploadFileLastPosInfos(const nk::Session& session, const std::string& fileId,
                                               const std::string& value,
                                               std::weak_ptr<nk::INuboCallback<long long>> callback)
{
    auto builder = profileRequest(session, SignReqBuilder::PUT, fileId);
    builder->addBody("value", value);
    // The caller gets a single number, asked for under the name "mtime", not a record.
    sendNumber(*builder, Targets::Default, callback, "mtime");
}

std::unique_ptr<SignReqBuilder> KwelV3ReadMemoApi::profileRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                                  const std::string& fileId)
{
    auto builder = createBuilder(session, verb);
    builder->addPath("/api/v3/profiles").addParameter("key", "read_memory");
    // Stays in the query for the PUT as well as the GET, which leaves the body to the value alone.
    addQueryText(*builder, "fileid", fileId);
    return builder;
}
