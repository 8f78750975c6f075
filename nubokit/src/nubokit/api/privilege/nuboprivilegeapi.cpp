/*
 * Asks three servers about a user's membership rights, each operation choosing its own server and
 * its own way to identify the caller. The PDF request carries a hand-written session cookie, the
 * tier limits need no user, the recycle-bin request is built with the session, and the VAS request
 * is signed with the SDK's key pair and names the user in the path. Each one ends in execute, with
 * a parser or model type that turns the JSON reply into the callback's result.
 */
#include "nubokit/api/privilege/nuboprivilegeapi.h"

#include "exception/nuboexception.h"
#include "json/jsonutil.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/api/jsonresultparser.h"
#include "nubokit/api/sign/headervalue.h"
#include "nubokit/model/account/privilegeinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/nuboconfig.h"

namespace {

using Int64Getter = long long (*)(const JsonQtValue&, const char*, long long);
using StringGetter = std::string (*)(const JsonQtValue&, const char*);

// The SDK's own credential towards the VAS privilege server. Read from the deployment at each use, so that
// a reloaded deployment is followed.
nubokit::SignKeyPair vasPrivilegeKeyPair()
{
    // The pair is returned by value and copied into the builder, so a builder already in use keeps
    // its pair when the deployment changes.
    const NuboConfig* config = NuboConfig::instance();
    return nubokit::SignKeyPair(config->getVasAccessId(), config->getVasSecretKey());
}

} // namespace

NuboPrivilegeApi::NuboPrivilegeApi() : ApiSignRequest(nubokit::TASK_TYPE_KWEL)
{}

NuboPrivilegeApi::~NuboPrivilegeApi() = default;

std::string NuboPrivilegeApi::getServer()
{
    throw NuboException("can not getServer", 0);
}

std::unique_ptr<SignReqBuilder> NuboPrivilegeApi::createVasPriSignBuilder(SignReqBuilder::Req req,
                                                                          const nubokit::Session&)
{
    // Made directly instead of through createReqBuilder, because the key pair comes from the
    // configuration and not from the session.
    return std::unique_ptr<SignReqBuilder>(
        new SignReqBuilder(NuboConfig::instance()->getVasPrivilegeServer(), vasPrivilegeKeyPair(), req));
}

void NuboPrivilegeApi::getPDFPackagePrivilege(const nubokit::Session& session,
                                              std::weak_ptr<nubokit::INuboCallback<nubokit::PDFPrivilege>> callback)
{
    // The configured URL names the whole endpoint. Unsigned: the partner endpoint knows the user by the
    // session cookie alone, sent as a "Cookie" line of its own beside the builder's cookie line.
    std::unique_ptr<SignReqBuilder> builder =
        createReqBuilder(NuboConfig::instance()->getPDFPriServer(), SignReqBuilder::GET, nullptr);
    // addHeader refuses CR, LF and NUL but lets ";" through, and the check in addCookies is not
    // reached on this path. Without this line a session id "a;b=c" would send a second cookie
    // named b.
    nubokit::checkCookieText("cookie value of zorv_sid", session.getZorvSid());
    builder->addHeader("Cookie", "zorv_sid=" + session.getZorvSid());
    builder->addHeader("partner-name", "pdf");
    execute(*builder, new ApiTaskResultFromJson<nubokit::PDFPrivilege>(callback));
}

void NuboPrivilegeApi::getMemberPrivilegeInfos(
    const nubokit::Session&, long long memberId,
    std::weak_ptr<nubokit::INuboCallback<nubokit::MemberPrivilegeInfos>> callback)
{
    // The tier limits are the same for everyone: asked for without a session.
    std::unique_ptr<SignReqBuilder> builder =
        createReqBuilder(NuboConfig::instance()->getKwelServer(), SignReqBuilder::GET, nullptr);
    builder->addPath("/api/config/member_privileges");
    // memberId is not part of the request; it goes only to the parser of the reply.
    execute(*builder,
            new ApiTaskJsonResult<nubokit::MemberPrivilegeInfos, MemberJsonArgParser>(callback,
                                                                                      MemberJsonArgParser(memberId)));
}

void NuboPrivilegeApi::hasDiskRecoverPermission(const nubokit::Session& session,
                                                std::weak_ptr<nubokit::INuboCallback<bool>> callback)
{
    std::unique_ptr<SignReqBuilder> builder =
        createReqBuilder(NuboConfig::instance()->getKwelServer(), SignReqBuilder::GET, &session);
    builder->addPath("/api/recover/privilege");
    using Parser = JsonEQDefValParser<Int64Getter, long long>;
    // The parser gets the member name, the number to compare with and a getter that takes a
    // fallback value, unlike the string getter used for the VAS reply.
    execute(*builder,
            new ApiTaskJsonResult<bool, Parser>(callback,
                                                Parser("privilege", 1, static_cast<Int64Getter>(nubokit::optInt64))));
}

void NuboPrivilegeApi::getVasApiPrivilege(const nubokit::Session& session,
                                          std::weak_ptr<nubokit::INuboCallback<bool>> callback)
{
    std::unique_ptr<SignReqBuilder> builder = createVasPriSignBuilder(SignReqBuilder::GET, session);
    // User id "42" gives "/privilege/v1/user/0/42/ads_free". An empty id is only recorded as a
    // refusal here; the chain runs on and the failure shows when the request is to be built.
    builder->addPath("/privilege/v1/user/0").addPathSegment("userId", session.getUserId()).addPath("/ads_free");
    using Parser = JsonEQParser<StringGetter, std::string>;
    execute(*builder,
            new ApiTaskJsonResult<bool, Parser>(callback,
                                                Parser("result", "ok", static_cast<StringGetter>(nubokit::getString))));
}
