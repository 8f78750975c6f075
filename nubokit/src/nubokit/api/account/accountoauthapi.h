#ifndef NUBOKIT_API_ACCOUNT_ACCOUNTOAUTHAPI_H
#define NUBOKIT_API_ACCOUNT_ACCOUNTOAUTHAPI_H

#include "nubokit/api/account/accountbaseapi.h"
#include "nubokit/api/account/iaccountoauthapi.h"

// Owned by the account facade; holds no state. Every request may go over the account host's address list.
class AccountOAuthApi : public AccountBaseApi, public nubokit::IAccountOAuthApi {
public:
    AccountOAuthApi();
    ~AccountOAuthApi() override;

    void appRegister(const std::string& ssid,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback) override;
    void getToken(const std::string& appId, const std::string& appKey, const std::string& code,
                  std::weak_ptr<nubokit::INuboCallback<nubokit::OAuthToken>> callback) override;
    void refreshToken(const std::string& appId, const std::string& appKey, const std::string& refreshToken,
                      std::weak_ptr<nubokit::INuboCallback<nubokit::OAuthToken>> callback) override;
};

#endif
