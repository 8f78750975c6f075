/*
 * Builds a GET on "/api/v3/mine/corp/<corp id>/member" and lets the base class send it and deliver
 * the reply as a list, so only the path and the element type are decided here.
 */
#include "nubokit/api/kwel/v3/kwelv3corpapi.h"

namespace nk = nubokit;

KwelV3CorpApi::KwelV3CorpApi() = default;

KwelV3CorpApi::~KwelV3CorpApi() = default;

void KwelV3CorpApi::getCompanyMemberInfoList(const nk::Session& session, const std::string& corpId,
                                             std::weak_ptr<nk::INuboCallback<std::vector<nk::CorpMemberInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/mine/corp").addPathSegment("corpId", corpId).addPath("/member");
    sendList<nk::CorpMemberInfo>(*builder, Targets::Default, callback);
}
