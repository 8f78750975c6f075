/*
 * Reads operation versions and the raw roaming infos that go with them. Both calls are GET
 * requests with no body: the first delivers the single number under "opversion", and the second
 * passes the caller's paging and filter fields on as query values and delivers a list. Neither
 * call feeds its result into the other.
 */
#include "nubokit/api/kwel/kwelopversionapi.h"

namespace nk = nubokit;

KwelOpversionApi::KwelOpversionApi() = default;

KwelOpversionApi::~KwelOpversionApi() = default;

void KwelOpversionApi::getMaxOpversion(const nk::Session& session, std::weak_ptr<nk::INuboCallback<long long>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/roaminginfos/max_opversion");
    sendNumber(*builder, Targets::Default, callback, "opversion");
}

void KwelOpversionApi::getRawRoamingInfosByOpversion(
    const nk::Session& session, const GetRawRoamingParam& param,
    std::weak_ptr<nk::INuboCallback<std::vector<nk::RoamingInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/raw_roaminginfos");
    builder->addParameter("sort_opversion", param.sort_opversion);
    builder->addParameter("since_opversion", param.since_opversion).addParameter("count", param.count);
    builder->addQueryValue("app_type", param.app_type);
    sendList<RoamingInfos>(*builder, Targets::Default, callback);
}
