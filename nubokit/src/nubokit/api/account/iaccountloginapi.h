#ifndef NUBOKIT_API_ACCOUNT_IACCOUNTLOGINAPI_H
#define NUBOKIT_API_ACCOUNT_IACCOUNTLOGINAPI_H

// Signing a user in at the account server, the steps of a ticket sign-in, and signing out. The account
// facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly. With isAsync() true the request runs on an SDK pool thread; with false it
// runs on the calling thread and has reported before the operation returns. A session id is the zorv_sid
// of a signed-in nubokit::Session; a ticket (ssid) is what the server hands out before a session exists.
// Empty texts are left out of queries and bodies; a `const char*` member is left out only when null.
// An exception while the request is put together (a header value with a line break) is thrown to the
// caller and the callback hears nothing.

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"

namespace nubokit {

class Session;
class SessionExt;
class AccountVerify;
struct LoginUsersInfo;
struct AuthedUserInfo;
struct TwiceVerifyStatus;
struct WechatRemminde;

class IAccountLoginApi {
public:
    virtual ~IAccountLoginApi() = default;

    // True when the server answers "result" "ok"; any other answer that arrives is false, not a failure.
    virtual void checkServerConnected(std::weak_ptr<INuboCallback<bool>> callback) = 0;
    // The one-step password sign-in; the password travels enciphered.
    virtual void login(const std::string& account, const std::string& password,
                       std::weak_ptr<INuboCallback<Session>> callback) = 0;
    // Ends the session at the server.
    virtual void loginOut(const std::string& sessionId, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The accounts a ticket may sign in to, or that one must be registered.
    virtual void getAuthedUsers(const std::string& ssid, std::weak_ptr<INuboCallback<LoginUsersInfo>> callback) = 0;
    // Binds what the ticket names to the signed-in account.
    virtual void binding(const std::string& sessionId, const std::string& ssid, const std::string& authType,
                         const char* email, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // Chooses one of the ticket's accounts; the answer names the further checks it asks for.
    virtual void getAuthStatus(const std::string& ssid, const std::string& userid, const char* checkType,
                               std::weak_ptr<INuboCallback<AuthedUserInfo>> callback) = 0;
    // Exchanges the ticket for a session.
    virtual void appLogin(const std::string& ssid, std::weak_ptr<INuboCallback<SessionExt>> callback) = 0;
    // A ticket for an account and its password (sent as given, inside TLS).
    virtual void accountVerify(const char* ssid, const std::string& account, const std::string& password,
                               const char* keeponline, const char* from,
                               std::weak_ptr<INuboCallback<AccountVerify>> callback) = 0;
    // A ticket for an outside account's access token.
    virtual void oauthVerify(const std::string& ssid, const std::string& utype, const std::string& accessToken,
                             const std::string& thirdId, const std::string& macKey, const std::string& appId,
                             const std::string& from, std::weak_ptr<INuboCallback<AccountVerify>> callback) = 0;
    virtual void twiceVerifyStatus(const std::string& sessionId,
                                   std::weak_ptr<INuboCallback<TwiceVerifyStatus>> callback) = 0;
    virtual void wechatRemminde(const std::string& sessionId,
                                std::weak_ptr<INuboCallback<WechatRemminde>> callback) = 0;
    // Sends a text-message code to the phone.
    virtual void sms(const std::string& phone, const std::string& action,
                     std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // A ticket for a phone and the code sent to it.
    virtual void smsVerify(const std::string& ssid, const std::string& phone, const std::string& smsCode,
                           bool keepOnline, const std::string& from,
                           std::weak_ptr<INuboCallback<AccountVerify>> callback) = 0;
};

} // namespace nubokit

#endif
