/*
 * Sends OAuth requests to the account server: one posts an ssid to obtain a Session, one trades an
 * authorization code for a token, and one renews a token. Each method gets a builder from create,
 * fills in path and fields, and passes it to execute with a result object that parses the JSON
 * reply for the callback. The application id and key come in with the call and are not kept.
 */
#include "nubokit/api/account/accountoauthapi.h"

#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/account/oauthtoken.h"
#include "nubokit/model/session/session.h"

AccountOAuthApi::AccountOAuthApi() = default;

AccountOAuthApi::~AccountOAuthApi() = default;

void AccountOAuthApi::appRegister(const std::string& ssid,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/app/oauth/register");
    builder->addBody("ssid", ssid);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::Session>(callback));
}

void AccountOAuthApi::getToken(const std::string& appId, const std::string& appKey, const std::string& code,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::OAuthToken>> callback)
{
    // The token endpoint takes the application key in the query; the dumps mask it and the code.
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("oauthapi/token");
    builder->addParameter("grant_type", "authorization_code")
        .addParameter("appid", appId)
        .addParameter("appkey", appKey)
        .addParameter("code", code);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::OAuthToken>(callback));
}

// Unlike getToken, this is a POST, and the id, key and refresh token travel in the body instead of
// the query. The reply is parsed as the same OAuthToken type, so a caller can handle both results
// alike.
void AccountOAuthApi::refreshToken(const std::string& appId, const std::string& appKey, const std::string& refreshToken,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::OAuthToken>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("oauthapi/token/refresh");
    builder->addBody("appid", appId).addBody("appkey", appKey).addBody("refresh_token", refreshToken);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::OAuthToken>(callback));
}
