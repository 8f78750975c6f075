// The account server's OAuth family: registering the account of a sign-in ticket that has none, and the
// OAuth tokens of outside applications. The applications and their authorisation codes come through the
// control interface: POST /oauth/codes {"appid", "appkey", "userid"} registers the application (its key
// cannot change later) and answers {"code"}, good for one token request.

#include "account/account_records.h"
#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <map>
#include <mutex>

namespace emulator {

namespace {

// The lifetime the token endpoint announces, in seconds.
constexpr int tokenLifetimeSeconds = 7200;

// Applications, their unspent codes and their live refresh tokens. One per emulator process.
class OAuthGrants {
public:
    static OAuthGrants& instance()
    {
        static OAuthGrants grants;
        return grants;
    }

    // The code, or an error text when the application exists with another key.
    std::string issueCode(const std::string& appId, const std::string& appKey, const std::string& userId,
                          std::string& error)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto app = appKeys_.emplace(appId, appKey).first;
        if (app->second != appKey) {
            error = "the application " + appId + " has another key";
            return {};
        }
        std::string code = randomHex(12);
        codes_[code] = Grant{appId, userId};
        return code;
    }

    bool checkApplication(const std::string& appId, const std::string& appKey) const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto app = appKeys_.find(appId);
        return app != appKeys_.end() && constantTimeEquals(app->second, appKey);
    }

    // Spends a code (or a refresh token) of the application; false when it is unknown or another's.
    bool spendCode(const std::string& appId, const std::string& code) { return spend(codes_, appId, code); }
    bool spendRefreshToken(const std::string& appId, const std::string& token)
    {
        return spend(refreshTokens_, appId, token);
    }

    // A new token pair; its refresh token may be spent once.
    QJsonObject issueTokens(const std::string& appId)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        std::string refreshToken = randomHex(16);
        refreshTokens_[refreshToken] = Grant{appId, {}};
        return QJsonObject{{"access_token", qs(randomHex(16))},
                           {"refresh_token", qs(refreshToken)},
                           {"expires_in", tokenLifetimeSeconds}};
    }

private:
    struct Grant {
        std::string appId;
        std::string userId;
    };

    bool spend(std::map<std::string, Grant>& grants, const std::string& appId, const std::string& key)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = grants.find(key);
        if (found == grants.end() || found->second.appId != appId)
            return false;
        grants.erase(found);
        return true;
    }

    mutable std::mutex mutex_;
    std::map<std::string, std::string> appKeys_;
    std::map<std::string, Grant> codes_;
    std::map<std::string, Grant> refreshTokens_;
};

HttpResponse unknownApplication()
{
    return errorReply(403, "InvalidAppKey", "the application id or key is not valid");
}

HttpResponse appRegister(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto ticket = liveTicket(call, memberText(*body, "ssid"), error);
    if (!ticket)
        return error;
    if (!ticket->needRegister)
        return errorReply(400, "InvalidArgument", "the ssid already has an account");
    QJsonObject newcomer{
        {"nickname", ticket->unregisterInfo.value("nickname")},
        {"pic", ticket->unregisterInfo.value("avatar")},
        {"status", "active"},
        {"firstLogin", true},
    };
    std::string userId = addUserWithFreshId(call.services.store, newcomer, "8");
    // A ticket registers once.
    call.services.store.removeTicket(ticket->ssid);
    return okReply(call.services.store.createSession(userId, ticket->loginMode).toJson());
}

HttpResponse tokenReply(const std::string& appId)
{
    return okReply(OAuthGrants::instance().issueTokens(appId));
}

HttpResponse token(Call& call)
{
    auto query = call.request.queryParameters();
    if (query["grant_type"] != "authorization_code")
        return errorReply(400, "InvalidArgument", "\"grant_type\" must be \"authorization_code\"");
    std::string appId = query["appid"];
    if (!OAuthGrants::instance().checkApplication(appId, query["appkey"]))
        return unknownApplication();
    if (query["code"].empty())
        return missingArgument("code");
    if (!OAuthGrants::instance().spendCode(appId, query["code"]))
        return errorReply(403, "InvalidCode", "the code is unknown, spent or not the application's");
    return tokenReply(appId);
}

HttpResponse refreshToken(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string appId = memberText(*body, "appid");
    if (!OAuthGrants::instance().checkApplication(appId, memberText(*body, "appkey")))
        return unknownApplication();
    std::string refresh = memberText(*body, "refresh_token");
    if (refresh.empty())
        return missingArgument("refresh_token");
    if (!OAuthGrants::instance().spendRefreshToken(appId, refresh))
        return errorReply(403, "InvalidToken", "the refresh token is unknown, spent or not the application's");
    return tokenReply(appId);
}

HttpResponse issueCode(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string appId = memberText(*body, "appid");
    std::string appKey = memberText(*body, "appkey");
    if (appId.empty() || appKey.empty())
        return errorReply(400, "InvalidArgument", "\"appid\" and \"appkey\" are required");
    if (!knownUser(call, memberText(*body, "userid"), error))
        return error;
    std::string failure;
    std::string code = OAuthGrants::instance().issueCode(appId, appKey, memberText(*body, "userid"), failure);
    if (code.empty())
        return errorReply(400, "InvalidArgument", failure);
    return jsonReply(QJsonObject{{"code", qs(code)}});
}

void registerOAuthEndpoints(Router& router)
{
    const Signing signed_ = Signing::App;
    router.add("account", "POST", "/api/v3/app/oauth/register", signed_, appRegister);
    router.add("account", "GET", "/oauthapi/token", signed_, token);
    router.add("account", "POST", "/oauthapi/token/refresh", signed_, refreshToken);
    router.add("control", "POST", "/oauth/codes", Signing::None, issueCode);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerOAuthEndpoints);

} // namespace emulator
