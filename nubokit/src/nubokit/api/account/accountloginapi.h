/*
 * Declares the operations that start, check and end a user's sign-in, implementing
 * IAccountLoginApi on top of AccountBaseApi, which supplies the server address, the signed builder
 * and the session cipher. They return nothing: an outcome comes through the callback, held weakly,
 * so the caller has to keep it alive until then. A sessionId names an existing session, while an
 * ssid is what the verifying operations take and what appLogin exchanges for a SessionExt.
 */
#ifndef NUBOKIT_API_ACCOUNT_ACCOUNTLOGINAPI_H
#define NUBOKIT_API_ACCOUNT_ACCOUNTLOGINAPI_H

#include "nubokit/api/account/accountbaseapi.h"
#include "nubokit/api/account/iaccountloginapi.h"

// The account server's sign-in operations. Made and owned by the account facade; no state but the fixed
// IP-list retry flag, so any thread may call it.
class AccountLoginApi : public AccountBaseApi, public nubokit::IAccountLoginApi {
public:
    AccountLoginApi();
    ~AccountLoginApi() override;

    void checkServerConnected(std::weak_ptr<nubokit::INuboCallback<bool>> callback) override;
    // Takes the plain password and enciphers it itself; a text enciphered beforehand would be
    // enciphered twice.
    void login(const std::string& account, const std::string& password,
               std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback) override;
    // Takes the session id in plain form too, for the same reason.
    void loginOut(const std::string& sessionId, std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getAuthedUsers(const std::string& ssid,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::LoginUsersInfo>> callback) override;
    void binding(const std::string& sessionId, const std::string& ssid, const std::string& authType, const char* email,
                 std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getAuthStatus(const std::string& ssid, const std::string& userid, const char* checkType,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::AuthedUserInfo>> callback) override;
    void appLogin(const std::string& ssid,
                  std::weak_ptr<nubokit::INuboCallback<nubokit::SessionExt>> callback) override;
    // Here `keeponline` is ready-made text, while smsVerify takes a bool and sends "1" or "0".
    void accountVerify(const char* ssid, const std::string& account, const std::string& password,
                       const char* keeponline, const char* from,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVerify>> callback) override;
    // Seven neighbouring parameters share one type, so the compiler cannot notice two swapped
    // arguments; keep to this order.
    void oauthVerify(const std::string& ssid, const std::string& utype, const std::string& accessToken,
                     const std::string& thirdId, const std::string& macKey, const std::string& appId,
                     const std::string& from,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVerify>> callback) override;
    void twiceVerifyStatus(const std::string& sessionId,
                           std::weak_ptr<nubokit::INuboCallback<nubokit::TwiceVerifyStatus>> callback) override;
    void wechatRemminde(const std::string& sessionId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::WechatRemminde>> callback) override;
    // The callback carries no data, so the caller learns only how the request ended.
    void sms(const std::string& phone, const std::string& action,
             std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void smsVerify(const std::string& ssid, const std::string& phone, const std::string& smsCode, bool keepOnline,
                   const std::string& from,
                   std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVerify>> callback) override;

private:
    // The server check, the password sign-in and the sign-out try the whole address list.
    const bool m_retry;
};

#endif
