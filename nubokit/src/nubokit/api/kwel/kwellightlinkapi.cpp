/*
 * Turns share-link operations into HTTP requests to the document service. The public pairs for a
 * file id and a sid differ just in the id they pass on: receiving, deleting and updating run
 * through a common private method, and the others call linkRequest directly. linkRequest builds
 * the path below "/api/links", the operation adds a chkcode where it needs one, and a send helper
 * of KwelBaseApi delivers the answer as a record, list, text or plain success. The list of links
 * and the authority check have paths of their own.
 */
#include "nubokit/api/kwel/kwellightlinkapi.h"

namespace nk = nubokit;

namespace {

// Sent as "chkcode": "" where an operation asks for an empty access code.
const char* const EMPTY_CHKCODE = "";

} // namespace

KwelLightlinkApi::KwelLightlinkApi() = default;

KwelLightlinkApi::~KwelLightlinkApi() = default;

void KwelLightlinkApi::getLightlinkByFileid(const nk::Session& session, const std::string& fileId,
                                            std::weak_ptr<nk::INuboCallback<nk::LightlinkInfo>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::GET, "fileId", fileId);
    sendRecord(*builder, Targets::Default, callback);
}

// Asks for the group's members with the user id as a query and passes on nothing but the outcome.
// It judges nothing itself: a successful request counts as a yes. The path belongs to groups, so
// linkRequest is not used.
void KwelLightlinkApi::judgeLightlinkAuthority(const nk::Session& session, const std::string& groupId,
                                               const std::string& userId, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups").addPathSegment("groupId", groupId).addPath("/members");
    addQueryText(*builder, "userid", userId);
    sendVoid(*builder, Targets::Default, callback);
}

// Offset and count are added to the query on every call, while the three texts go through
// addQueryText, which decides how each is sent.
void KwelLightlinkApi::getLightlinks(const nk::Session& session, const GetLightlinkParam& param,
                                     std::weak_ptr<nk::INuboCallback<std::vector<nk::LightlinkInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/links");
    builder->addParameter("offset", param.offset).addParameter("count", param.count);
    addQueryText(*builder, "filter", param.filter);
    addQueryText(*builder, "orderby", param.orderby);
    addQueryText(*builder, "order", param.order);
    sendList<LightlinkInfos>(*builder, Targets::Default, callback);
}

void KwelLightlinkApi::getLightlinkBySid(const nk::Session& session, const std::string& sid,
                                         std::weak_ptr<nk::INuboCallback<nk::LightlinkInfo>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::GET, "sid", sid);
    sendRecord(*builder, Targets::Default, callback);
}

// The new link is addressed by the id of its file, so file "9" gives POST /api/links/9.
void KwelLightlinkApi::createLightlink(const nk::Session& session, const std::string& fileId, bool omitEmptyChkcode,
                                       std::weak_ptr<nk::INuboCallback<nk::LightlinkInfo>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::POST, "fileId", fileId);
    // The flag works the opposite way round from the one in the update operations: false here and
    // true there both put "chkcode" into the body.
    if (!omitEmptyChkcode) {
        builder->addBody("chkcode", EMPTY_CHKCODE);
    }
    sendRecord(*builder, Targets::Default, callback);
}

void KwelLightlinkApi::receiveLightlinkByFileid(const nk::Session& session, const std::string& fileId,
                                                const std::string& chkcode,
                                                std::weak_ptr<nk::INuboCallback<nk::LightlinkInfo>> callback)
{
    receiveLightlinkByid(session, "fileId", fileId, chkcode, callback);
}

void KwelLightlinkApi::receiveLightlinkBySid(const nk::Session& session, const std::string& sid,
                                             const std::string& chkcode,
                                             std::weak_ptr<nk::INuboCallback<nk::LightlinkInfo>> callback)
{
    receiveLightlinkByid(session, "sid", sid, chkcode, callback);
}

// Uses the same GET path as reading a link, with the code added as a query. The answer's content
// is not handed on; the caller learns just whether the request succeeded.
void KwelLightlinkApi::verifyLightlinkChkcode(const nk::Session& session, const std::string& linkId,
                                              const std::string& chkcode, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::GET, "linkId", linkId);
    addQueryText(*builder, "chkcode", chkcode);
    sendVoid(*builder, Targets::Default, callback);
}

// Returns what is needed for a download as a record; the file itself is not fetched here. The file
// id variant differs in the id and its name alone.
void KwelLightlinkApi::requestDownloadLightlinkBySid(const nk::Session& session, const std::string& sid,
                                                     std::weak_ptr<nk::INuboCallback<nk::JVDownloadInfo>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::GET, "sid", sid, "/download");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelLightlinkApi::requestDownloadLightlinkByFileid(const nk::Session& session, const std::string& fileId,
                                                        std::weak_ptr<nk::INuboCallback<nk::JVDownloadInfo>> callback)
{
    auto builder = linkRequest(session, SignReqBuilder::GET, "fileId", fileId, "/download");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelLightlinkApi::deleteLightlinkByFileid(const nk::Session& session, const std::string& fileId,
                                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    deleteLightlinkByid(session, "fileId", fileId, callback);
}

void KwelLightlinkApi::deleteLightlinkBySid(const nk::Session& session, const std::string& sid,
                                            std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    deleteLightlinkByid(session, "sid", sid, callback);
}

void KwelLightlinkApi::updateLightlinkByFileid(const nk::Session& session, const std::string& fileId,
                                               bool sendEmptyChkcode,
                                               std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    updateLightlinkByid(session, "fileId", fileId, sendEmptyChkcode, callback);
}

void KwelLightlinkApi::updateLightlinkBySid(const nk::Session& session, const std::string& sid, bool sendEmptyChkcode,
                                            std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    updateLightlinkByid(session, "sid", sid, sendEmptyChkcode, callback);
}

// Receiving a link means posting to its "/members" path. The chkcode is added without a condition,
// so an empty one is still passed to addBody. The callback reference points to the public method's
// own parameter, which lives until that method returns.
void KwelLightlinkApi::receiveLightlinkByid(const nk::Session& session, const char* idName, const std::string& id,
                                            const std::string& chkcode,
                                            const std::weak_ptr<nk::INuboCallback<nk::LightlinkInfo>>& callback)
{
    auto builder = linkRequest(session, SignReqBuilder::POST, idName, id, "/members");
    builder->addBody("chkcode", chkcode);
    sendRecord(*builder, Targets::Default, callback);
}

// Acts on the link's bare path without a suffix, so the id alone decides what is removed.
void KwelLightlinkApi::deleteLightlinkByid(const nk::Session& session, const char* idName, const std::string& id,
                                           const std::weak_ptr<nk::INuboCallbackVoid>& callback)
{
    auto builder = linkRequest(session, SignReqBuilder::DELETE, idName, id);
    sendVoid(*builder, Targets::Default, callback);
}

// Sends the PUT in both cases; the flag decides just whether a body member goes with it. The
// callback gets the "chkcode" text of the answer, so the caller takes the code in force from
// there.
void KwelLightlinkApi::updateLightlinkByid(const nk::Session& session, const char* idName, const std::string& id,
                                           bool sendEmptyChkcode,
                                           const std::weak_ptr<nk::INuboCallback<std::string>>& callback)
{
    auto builder = linkRequest(session, SignReqBuilder::PUT, idName, id, "/chkcode");
    if (sendEmptyChkcode) {
        builder->addBody("chkcode", EMPTY_CHKCODE);
    }
    sendText(*builder, Targets::Default, callback, "chkcode");
}

// idName does not become part of the path: "sid" with the id "abc" and the suffix "/chkcode" gives
// /api/links/abc/chkcode. The suffix needs its own leading slash, and the returned builder is
// unsent, so callers can still add to it.
std::unique_ptr<SignReqBuilder> KwelLightlinkApi::linkRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                              const char* idName, const std::string& id,
                                                              const char* suffix)
{
    auto builder = createBuilder(session, verb);
    builder->addPath("/api/links").addPathSegment(idName, id).addPath(suffix);
    return builder;
}
