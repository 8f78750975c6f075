/*
 * Gives the account facade one object for read-style requests to the account server, plus a few
 * POSTs that act on a session. Each method returns nothing directly; the outcome arrives through
 * the callback. Callbacks are weak pointers, so passing one does not keep the receiver alive, and
 * the caller must hold its own shared pointer until the answer has come. Building and sending come
 * from AccountBaseApi, while the method set is fixed by the interface, which is why the methods
 * are marked override.
 */
#ifndef NUBOKIT_API_ACCOUNT_ACCOUNTQUERYAPI_H
#define NUBOKIT_API_ACCOUNT_ACCOUNTQUERYAPI_H

#include "nubokit/api/account/accountbaseapi.h"
#include "nubokit/api/account/iaccountqueryapi.h"

// The account server's queries. Made and owned by the account facade; it keeps no state, so any thread
// may call it.
class AccountQueryApi : public AccountBaseApi, public nubokit::IAccountQueryApi {
public:
    AccountQueryApi();
    ~AccountQueryApi() override;

    // Delivers only the token text; requestUploadAvatarS3 asks the same endpoint but delivers the
    // full S3AuthInfo.
    void requestUploadAvatar(const std::string& userId,
                             std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void requestUploadAvatarS3(const std::string& userId,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::S3AuthInfo>> callback) override;
    // Delivers the "url" member of the reply, or an empty string if there is none.
    void reqestRedirectUrlForLogin(const std::string& sessionId, const std::string& callbackUrl, long long expires,
                                   bool syncStatus,
                                   std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void getUserProfile(const std::string& sessionId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::UserProfile>> callback) override;
    void getUserInfo(const std::string& userId, bool withComesFrom,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::UserInfo>> callback) override;
    void getCompanyName(long long companyId, std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    // Delivers one map for both values, where getBindEmail and getBindPhone each deliver a single
    // string.
    void getPhoneAndEmail(const std::string& userId,
                          std::weak_ptr<nubokit::INuboCallback<std::map<std::string, std::string>>> callback) override;
    void getVipInfo(const std::string& userId,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::VipInfo>> callback) override;
    void getAccountVips(const std::string& sessionId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVips>> callback) override;
    void getSpaceInfo(const std::string& userId,
                      std::weak_ptr<nubokit::INuboCallback<nubokit::SpaceInfo>> callback) override;
    void getBindStatus(const std::string& sessionId,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::AccountBindStatus>> callback) override;
    // An empty result can mean that the reply had no such member, so test for it before use. The
    // same holds for getBindPhone.
    void getBindEmail(const std::string& userId, std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void getBindPhone(const std::string& userId, std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void checkContentByPhoneEmail(const std::string& type, const std::string& value,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::GetByPhoneEmail>> callback) override;
    void getSessionUserInfo(const std::string& sessionId,
                            std::weak_ptr<nubokit::INuboCallback<nubokit::UserProfile>> callback) override;
    void getSessionInfo(const std::string& sessionId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback) override;
    // Takes an existing session id and delivers a Session through the callback; this object does
    // not switch to it.
    void forkSession(const std::string& sessionId,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback) override;
    void getIdentifyStatus(const std::string& userId,
                           std::weak_ptr<nubokit::INuboCallback<nubokit::IdentifyStatus>> callback) override;
    // Takes an ssid, as getAuthedUsers does, rather than the session id used by the session
    // queries.
    void getUnregisterInfo(const std::string& ssid,
                           std::weak_ptr<nubokit::INuboCallback<nubokit::UnRegisterInfo>> callback) override;
    void getAuthedUsers(const std::string& ssid,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::AuthedUsers>> callback) override;
    // Sends the session id as a cookie, unlike the header or path segment used by the other
    // session queries.
    void checkUserAuth(const std::string& sessionId, bool withComesFrom,
                       std::weak_ptr<nubokit::INuboCallback<nubokit::UserInfo>> callback) override;
};

#endif
