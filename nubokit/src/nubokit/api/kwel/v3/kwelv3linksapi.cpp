/*
 * Builds and sends the share-link requests: finding links, creating, changing and closing them,
 * and managing their members. Signed requests about one link start in linkRequest, which lays down
 * the path, and those about one member start in memberRequest, which extends linkRequest's result.
 * The calling method then adds its query or body and picks the send helper by the shape of the
 * answer: sendRecord for one object, sendList for several, sendVoid for no data. getLinkUnLogin
 * goes past these builders because it has no session to sign with.
 */
#include "nubokit/api/kwel/v3/kwelv3linksapi.h"

namespace nk = nubokit;

namespace {

// Also the base of linkRequest, so changing it moves nearly the whole family; getCreateInfo spells
// its path out and must be changed along with it.
const char* const LINKS = "/api/v3/links";

} // namespace

KwelV3LinksApi::KwelV3LinksApi() = default;

KwelV3LinksApi::~KwelV3LinksApi() = default;

void KwelV3LinksApi::getLinks(const nk::Session& session, int offset, int count, const std::string& filter,
                              std::weak_ptr<nk::INuboCallback<std::vector<nk::Link>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(LINKS);
    // Plain ints, so both are handed over on every call, zero included.
    builder->addParameter("offset", offset).addParameter("count", count);
    addQueryText(*builder, "filter", filter);
    sendList<nk::Link>(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::getLinkByFileId(const nk::Session& session, const std::string& fileId, bool includeMembers,
                                     std::weak_ptr<nk::INuboCallback<nk::Link>> callback)
{
    // File 12 gives "/api/v3/links/12". The name "fileId" is not part of the path, so a link id
    // would give the same form.
    auto builder = linkRequest(session, SignReqBuilder::GET, "fileId", fileId);
    // When false the parameter is left out altogether, not sent with a negative value.
    if (includeMembers) {
        builder->addParameter("include", "members");
    }
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::getLinkBySid(const nk::Session& session, const std::string& sid, bool includeMembers,
                                  const char* chkcode, std::weak_ptr<nk::INuboCallback<nk::Link>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::GET, "sid", sid);
    if (includeMembers) {
        builder->addParameter("include", "members");
    }
    // Handed on as the pointer it is; this method makes no null test of its own.
    builder->addQueryValue("chkcode", chkcode);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::createLink(const nk::Session& session, const std::string& fileId, bool reset, bool includeMembers,
                                std::weak_ptr<nk::INuboCallback<nk::Link>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath(LINKS);
    builder->addBody("fileid", fileId).addBody("reset", reset);
    // The same choice as in getLinkByFileId, but carried in the body, as this is a POST.
    if (includeMembers) {
        builder->addBody("include", "members");
    }
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::updateLink(const nk::Session& session, const std::string& linkId, const char* range,
                                const char* permission, const long long* period,
                                const std::vector<std::string>* unregisters,
                                std::weak_ptr<nk::INuboCallback<nk::Link>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::PUT, "linkId", linkId);
    // These two go to the builder as pointers, whereas period and unregisters below are
    // dereferenced first and so need a test here.
    builder->addBody("range", range).addBody("permission", permission);
    // The test is on the pointer, not the value: a pointer to 0 sends 0, while null leaves
    // "period" out of the body.
    if (period) {
        builder->addBody("period", *period);
    }
    // An empty list is still added to the body; null leaves the field out.
    if (unregisters) {
        builder->addBody("unregisters", *unregisters);
    }
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::updateChkCode(const nk::Session& session, const std::string& linkId, const char* chkcode,
                                   std::weak_ptr<nk::INuboCallback<nk::ChkCodeInfo>> callback)
{
    // Link 42 gives a PUT to "/api/v3/links/42/chkcode". The code has its own path because
    // updateLink carries no field for it.
    auto builder = linkRequest(session, SignReqBuilder::PUT, "linkId", linkId, "/chkcode");
    builder->addBody("chkcode", chkcode);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::quiteLink(const nk::Session& session, const std::string& linkId,
                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Forwards whole, so any change to closeLink's request or callback handling applies here too.
    closeLink(session, linkId, callback);
}

void KwelV3LinksApi::closeLink(const nk::Session& session, const std::string& linkId,
                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::DELETE, "linkId", linkId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::addMembers(const nk::Session& session, const std::string& linkId,
                                const std::vector<long long>& userIds, const char* chkcode, const char* permission,
                                std::weak_ptr<nk::INuboCallback<std::vector<nk::Member>>> callback)
{
    // The new members share one code and one permission, and their ids are numbers, unlike the
    // text ids of the methods for a single member.
    auto builder = linkRequest(session, SignReqBuilder::POST, "linkId", linkId, "/members");
    builder->addBody("userids", userIds).addBody("chkcode", chkcode).addBody("permission", permission);
    sendList<nk::Member>(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::updateMemberPermission(const nk::Session& session, const std::string& linkId,
                                            const std::string& memberId, const std::string& permission,
                                            std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = memberRequest(session, SignReqBuilder::PUT, linkId, memberId);
    // The member id is in the path already, put there by memberRequest, and is repeated in the
    // body.
    builder->addBody("memberid", memberId).addBody("permission", permission);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::deleteMember(const nk::Session& session, const std::string& linkId, const std::string& memberId,
                                  std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = memberRequest(session, SignReqBuilder::DELETE, linkId, memberId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::getLinkUnLogin(const std::string& sid, std::weak_ptr<nk::INuboCallback<nk::Link>> callback)
{
    // A public read: built without a session, so it carries no signature and names no user.
    auto builder = createReqBuilder(getServer(), SignReqBuilder::GET, nullptr);
    // A sid of "abc" gives "/api/v3/links/abc/public_info"; the sid then goes in the query as
    // well.
    builder->addPath(LINKS).addPathSegment("sid", sid).addPath("/public_info");
    addQueryText(*builder, "sid", sid);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3LinksApi::getCreateInfo(const nk::Session& session,
                                   std::weak_ptr<nk::INuboCallback<nk::CreateInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // "create_info" stands where the other paths have an id, so the path is fixed and does not go
    // through linkRequest.
    builder->addPath("/api/v3/links/create_info");
    sendRecord(*builder, Targets::Default, callback);
}

std::unique_ptr<SignReqBuilder> KwelV3LinksApi::linkRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                            const char* idName, const std::string& id,
                                                            const char* suffix)
{
    auto builder = createBuilder(session, verb);
    // The order of these calls is the order of the path: id 42 with suffix "/members" gives
    // "/api/v3/links/42/members". The suffixes passed in bring their own leading slash.
    builder->addPath(LINKS).addPathSegment(idName, id).addPath(suffix);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelV3LinksApi::memberRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                              const std::string& linkId, const std::string& memberId)
{
    // The "/members" suffix must be in place before the member id is added: link 42 and member 7
    // give "/api/v3/links/42/members/7".
    auto builder = linkRequest(session, verb, "linkId", linkId, "/members");
    builder->addPathSegment("memberId", memberId);
    return builder;
}
