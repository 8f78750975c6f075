/*
 * Handles sign-in through outside identity providers: fetching the login URL, logging in with a
 * provider's token, and binding such an identity to an account. The methods share no state, so
 * whatever one call yields has to be carried to the next by the caller. The requests use the
 * execute overload without the flag, and replies come back as a Session, one string member or a
 * bare success or failure. The login URL request is the special case, because its query string is
 * assembled by hand before the builder is made.
 */
#include "nubokit/api/account/accountthirdapi.h"

#include "nubokit/api/account/apitaskoptstring.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/session/session.h"
#include "utils/codec.h"

namespace {

// "&name=" and the encoded value, when the value is given.
void appendQueryValue(std::string& query, const char* name, const char* value)
{
    // Null means the parameter is left out altogether. An empty string is not null, so its name is
    // still written. The leading "&" requires that the query already holds a first parameter.
    if (value) {
        query += std::string("&") + name + "=" + nubokit::urlEncode(value);
    }
}

} // namespace

AccountThirdApi::AccountThirdApi() = default;

AccountThirdApi::~AccountThirdApi() = default;

void AccountThirdApi::getExchange(const std::string& token,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/session/exchange").addPathSegment("token", token);
    execute(*builder, new ApiTaskResultFromJson<nubokit::Session>(callback));
}

void AccountThirdApi::getThirdPartyLoginUrl(const std::string& utype, const char* action, const char* cb,
                                            const char* ssid, const char* from, const bool* zorvmobile,
                                            std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    // The query is written into the path as the account server expects it, fixed parts first. The user
    // type is the caller's free text, encoded so that it cannot add parameters of its own.
    std::string query = "/api/v3/oauth/url?keeponline=1&lt=applogin&utype=" + nubokit::encodeQueryValue(utype);
    // Each optional part starts with "&", so it must follow the fixed part that contains the "?".
    // With utype "abc", action "login", the other strings null and zorvmobile pointing to false,
    // the result is
    // "/api/v3/oauth/url?keeponline=1&lt=applogin&utype=abc&action=login&zorvmobile=false".
    appendQueryValue(query, "action", action);
    appendQueryValue(query, "cb", cb);
    appendQueryValue(query, "ssid", ssid);
    appendQueryValue(query, "from", from);
    // The pointer gives three states: null sends nothing, otherwise the word true or false is
    // sent. A plain bool could not express "not given".
    if (zorvmobile) {
        query += *zorvmobile ? "&zorvmobile=true" : "&zorvmobile=false";
    }
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    // The finished query goes in as path text, with its values already encoded above.
    builder->addPath(query);
    execute(*builder, new ApiTaskOptStringResult(callback, "url"));
}

void AccountThirdApi::loginFromThirdParty(const std::string&, const std::string& utype, const std::string& thirdid,
                                          const std::string& access_token, const std::string& mac_key,
                                          bool skip_register,
                                          std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/oauth/mobile");
    // The provider's credentials go in the body. skip_register is passed as a bool, for false as
    // well as true.
    builder->addBody("utype", utype)
        .addBody("access_token", access_token)
        .addBody("thirdid", thirdid)
        .addBody("mac_key", mac_key)
        .addBody("skip_register", skip_register);
    execute(*builder, new ApiTaskResultFromJson<nubokit::Session>(callback));
}

void AccountThirdApi::bindAccount(const std::string& zorv_sid, const std::string& utype, const std::string& thirdid,
                                  const std::string& access_token, const std::string& mac_key,
                                  std::weak_ptr<nubokit::INuboCallback<std::string>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/oauth/bind");
    // The session id is a body field here, not a header as in the profile updates of
    // AccountUpdateApi.
    builder->addBody("zorv_sid", zorv_sid)
        .addBody("utype", utype)
        .addBody("access_token", access_token)
        .addBody("thirdid", thirdid)
        .addBody("mac_key", mac_key);
    execute(*builder, new ApiTaskOptStringResult(callback, "result"));
}

// Null pointers are not filtered here as they are in getThirdPartyLoginUrl; thirdid, mac_key and
// app_id go to addBody as they are. The callback carries no value.
void AccountThirdApi::bindNickName(const std::string& zorv_sid, const std::string& utype,
                                   const std::string& access_token, const char* thirdid, const char* mac_key,
                                   const char* app_id, std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/oauth/nickname");
    builder->addBody("zorv_sid", zorv_sid)
        .addBody("utype", utype)
        .addBody("access_token", access_token)
        .addBody("thirdid", thirdid)
        .addBody("mac_key", mac_key)
        .addBody("app_id", app_id);
    execute(*builder, new ApiTaskResultVoid(callback));
}
