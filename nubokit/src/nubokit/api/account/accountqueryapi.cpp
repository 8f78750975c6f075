/*
 * Asks the account server about users, sessions, bindings and memberships, and hands each parsed
 * reply to a callback. A call runs straight through: create a builder for the HTTP verb, add path
 * and fields, then pass it to execute with a result object that knows how to read the reply. Most
 * replies become a model type, while some yield a single text member through textMember. The
 * session id travels in one of three ways, as a header, as a path segment through
 * addSessionSegment, or as a cookie, and the endpoint decides which. No method depends on an
 * earlier call.
 */
#include "nubokit/api/account/accountqueryapi.h"

#include <functional>

#include "json/jsonutil.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/account/bindinfo.h"
#include "nubokit/model/account/spaceinfo.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/account/verifyinfo.h"
#include "nubokit/model/account/vipinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/nuboconstants.h"
#include "utils/codec.h"

namespace {

using TextGetter = std::function<std::string(const JsonQtValue&, const char*)>;
using TextMemberParser = JsonResultParser<TextGetter, std::string>;
using TextResult = ApiTaskJsonResult<std::string, TextMemberParser>;
using TokenParser = std::string (*)(const JsonQtValue&);

const char* const ORIGIN_HEADER = "origin";

// One member of the reply as text: a missing member, or a root that is no object, gives "".
TextResult* textMember(const std::weak_ptr<nubokit::INuboCallback<std::string>>& callback, const char* key)
{
    // The parser pairs the member name with the function that reads it, so one result type serves
    // every single-text query. The key arrives as a bare pointer; the callers here pass string
    // literals, which stay valid however late the reply is parsed. Keep to literals when adding a
    // caller.
    return new TextResult(callback, TextMemberParser(key, nubokit::optString));
}

// Parses the whole reply into its token struct and passes on just the token text. As a plain
// function it matches the TokenParser pointer type that requestUploadAvatar names in its result
// object.
std::string avatarTokenParser(const JsonQtValue& reply)
{
    return ApiRequest::fromJson<AvatarQiNiuToken>(reply).token;
}

} // namespace

AccountQueryApi::AccountQueryApi() = default;

AccountQueryApi::~AccountQueryApi() = default;

// The path is built in order from three pieces: the prefix, the user id as a segment, then the
// suffix. The calls must stay in this order, since the id belongs in the middle.
void AccountQueryApi::requestUploadAvatar(const std::string& userId,
                                          std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/user").addPathSegment("userId", userId).addPath("/avatar/uptoken");
    execute(*builder, true, new ApiTaskJsonResult<std::string, TokenParser>(callback, avatarTokenParser));
}

// Sends the same GET to the same path as requestUploadAvatar; the difference lies in how the reply
// is read, here as a full S3AuthInfo rather than one token. A change to the path has to be made in
// both methods.
void AccountQueryApi::requestUploadAvatarS3(const std::string& userId,
                                            std::weak_ptr<nubokit::INuboCallback<nubokit::S3AuthInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/user").addPathSegment("userId", userId).addPath("/avatar/uptoken");
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::S3AuthInfo>(callback));
}

// The spelling of the name is that of the interface method it overrides, so renaming it here alone
// would no longer compile.
void AccountQueryApi::reqestRedirectUrlForLogin(const std::string& sessionId, const std::string& callbackUrl,
                                                long long expires, bool syncStatus,
                                                std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    // The session id goes into the path and the other values into the body. addSessionSegment
    // returns the builder, which lets the body calls follow in the same chain. The expires value
    // is passed on unchanged, so its unit is whatever the caller used.
    addSessionSegment(builder->addPath("/api/session/redirect"), sessionId)
        .addBody("cb", callbackUrl)
        .addBody("expires", expires)
        .addBody("sync_status", syncStatus);
    execute(*builder, true, textMember(callback, "url"));
}

void AccountQueryApi::getUserProfile(const std::string& sessionId,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::UserProfile>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    // The attrs query is part of the path text here instead of an addParameter call. The user is
    // identified by the session header alone.
    builder->addPath("/api/v3/mine?attrs=profile").addHeader(ZORV_SID_NAME, sessionId);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::UserProfile>(callback));
}

void AccountQueryApi::getUserInfo(const std::string& userId, bool withComesFrom,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::UserInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/user").addPathSegment("userId", userId).addParameter("with_comes_from", withComesFrom);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::UserInfo>(callback));
}

// The id is a number and is added with addPath rather than addPathSegment, so the slash before it
// is written out in the prefix. For company 7 the pieces are "/api/company/" and 7. A reply
// without a name gives the callback an empty string.
void AccountQueryApi::getCompanyName(long long companyId, std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/company/").addPath(companyId);
    execute(*builder, true, textMember(callback, "name"));
}

void AccountQueryApi::getPhoneAndEmail(
    const std::string& userId, std::weak_ptr<nubokit::INuboCallback<std::map<std::string, std::string>>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    // Always "userid=", also with nothing after it.
    builder->addPath("/api/v3/bind/status").addQueryValue("userid", userId);
    // The two template arguments differ on purpose: the reply is parsed as PhoneEmail, but the
    // callback receives a map of strings.
    execute(*builder, true, new ApiTaskResultFromJsons<PhoneEmail, std::map<std::string, std::string>>(callback));
}

// The prefix is the plural "/api/users", whereas getUserInfo uses "/api/user". They are separate
// endpoints with different reply types, so the two prefixes must not be merged.
void AccountQueryApi::getVipInfo(const std::string& userId,
                                 std::weak_ptr<nubokit::INuboCallback<nubokit::VipInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/users").addPathSegment("userId", userId);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::VipInfo>(callback));
}

// Names the user by the session header, while getVipInfo takes a user id, so the two need
// different input from the caller.
void AccountQueryApi::getAccountVips(const std::string& sessionId,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVips>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/v3/mine/vips").addHeader(ZORV_SID_NAME, sessionId);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::AccountVips>(callback));
}

void AccountQueryApi::getSpaceInfo(const std::string& userId,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::SpaceInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/space/user").addPathSegment("userId", userId);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::SpaceInfo>(callback));
}

// Works from a session, in contrast to getBindEmail and getBindPhone, which look up one binding by
// user id.
void AccountQueryApi::getBindStatus(const std::string& sessionId,
                                    std::weak_ptr<nubokit::INuboCallback<nubokit::AccountBindStatus>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/p/bind/status").addHeader(ZORV_SID_NAME, sessionId);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::AccountBindStatus>(callback));
}

// An absent email member reaches the callback as "", the same as an empty one, so the callback
// cannot tell these two replies apart. getBindPhone behaves alike for the phone member.
void AccountQueryApi::getBindEmail(const std::string& userId,
                                   std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/bind").addPathSegment("userId", userId).addPath("/email");
    execute(*builder, true, textMember(callback, "email"));
}

void AccountQueryApi::getBindPhone(const std::string& userId,
                                   std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/bind").addPathSegment("userId", userId).addPath("/phone");
    execute(*builder, true, textMember(callback, "phone"));
}

// Type and value are sent as given, without checking here that they fit together.
void AccountQueryApi::checkContentByPhoneEmail(const std::string& type, const std::string& value,
                                               std::weak_ptr<nubokit::INuboCallback<nubokit::GetByPhoneEmail>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/v3/bind/check").addParameter("type", type).addParameter("value", value);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::GetByPhoneEmail>(callback));
}

// Extends the path of getSessionInfo with "/detail" and reads the reply as the UserProfile type
// that getUserProfile also delivers. Here the session id is in the path, there it is in a header.
void AccountQueryApi::getSessionUserInfo(const std::string& sessionId,
                                         std::weak_ptr<nubokit::INuboCallback<nubokit::UserProfile>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    addSessionSegment(builder->addPath("/api/session"), sessionId).addPath("/detail");
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::UserProfile>(callback));
}

void AccountQueryApi::getSessionInfo(const std::string& sessionId,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    addSessionSegment(builder->addPath("/api/session"), sessionId);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::Session>(callback));
}

// A POST, unlike the session reads above. The resulting Session reaches the caller through the
// callback and nothing here stores it, so the caller has to keep it.
void AccountQueryApi::forkSession(const std::string& sessionId,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    addSessionSegment(builder->addPath("/api/session"), sessionId).addPath("/fork");
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::Session>(callback));
}

void AccountQueryApi::getIdentifyStatus(const std::string& userId,
                                        std::weak_ptr<nubokit::INuboCallback<nubokit::IdentifyStatus>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api").addPathSegment("userId", userId).addPath("/identity");
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::IdentifyStatus>(callback));
}

void AccountQueryApi::getUnregisterInfo(const std::string& ssid,
                                        std::weak_ptr<nubokit::INuboCallback<nubokit::UnRegisterInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    // The origin header is taken from getServer() at the time of the call, so it follows the
    // server this object is set to at that moment instead of a fixed host.
    builder->addPath("/api/v3/oauth/unregister/info/").addHeader(ORIGIN_HEADER, getServer()).addParameter("ssid", ssid);
    // This request and getAuthedUsers use the execute overload without the flag; the other queries
    // in this class pass true. Keep that difference in mind when copying a method.
    execute(*builder, new ApiTaskResultFromJson<nubokit::UnRegisterInfo>(callback));
}

void AccountQueryApi::getAuthedUsers(const std::string& ssid,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::AuthedUsers>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/v3/authed/users/").addParameter("ssid", ssid);
    execute(*builder, new ApiTaskResultFromJson<nubokit::AuthedUsers>(callback));
}

// Delivers the same UserInfo type as getUserInfo, but for whoever the session belongs to, so no
// user id is passed.
void AccountQueryApi::checkUserAuth(const std::string& sessionId, bool withComesFrom,
                                    std::weak_ptr<nubokit::INuboCallback<nubokit::UserInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    // The session id goes as it is, in the cookie the web pages use.
    builder->addPath("/p/auth/check/")
        .addCookies(nubokit::API_KEY_ZORV_SID, sessionId)
        .addBody("with_comes_from", withComesFrom);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::UserInfo>(callback));
}
