/*
 * Lists roaming records and deletes them singly or in batches. The two deleteRoaming overloads are
 * told apart by their id argument, one string or a vector, and send different requests: a DELETE
 * with the id in the path, or a POST with the ids in the body.
 */
#include "nubokit/api/kwel/v3/kwelv3roamingapi.h"

namespace nk = nubokit;

KwelV3RoamingApi::KwelV3RoamingApi() = default;

KwelV3RoamingApi::~KwelV3RoamingApi() = default;

void KwelV3RoamingApi::getRoaming(const nk::Session& session, const long long* maxMtime, const long long* count,
                                  const char* ext, const char* appType, const long long* starred,
                                  std::weak_ptr<nk::INuboCallback<std::vector<nk::RoamingInfoV3>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("api/v3/roaming");
    // The filters are pointers and go to the builder untested: numbers through addParameter, texts
    // through addQueryValue.
    builder->addParameter("max_mtime", maxMtime)
        .addParameter("count", count)
        .addQueryValue("ext", ext)
        .addQueryValue("app_type", appType)
        .addParameter("starred", starred);
    // Names the list type RoamingInfosV3, while the callback receives a vector of RoamingInfoV3.
    sendList<RoamingInfosV3>(*builder, Targets::Default, callback);
}

void KwelV3RoamingApi::deleteRoaming(const nk::Session& session, const std::string& id,
                                     std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::DELETE);
    builder->addPath("api/v3/roaming").addPathSegment("id", id);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3RoamingApi::deleteRoaming(const nk::Session& session, const std::vector<std::string>& ids,
                                     std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    // The service spells it so.
    builder->addPath("api/v3/roaming/batch/destory");
    // A path segment holds one id, so a list has to go in the body.
    addFileIds(*builder, ids);
    sendVoid(*builder, Targets::Default, callback);
}
