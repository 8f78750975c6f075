/*
 * Offers the third-party sign-in calls behind an interface, with request building and sending
 * inherited from AccountBaseApi. Results arrive through weakly held callbacks, so the caller must
 * keep the receiver alive.
 */
#ifndef NUBOKIT_API_ACCOUNT_ACCOUNTTHIRDAPI_H
#define NUBOKIT_API_ACCOUNT_ACCOUNTTHIRDAPI_H

#include "nubokit/api/account/accountbaseapi.h"
#include "nubokit/api/account/iaccountthirdapi.h"

// Owned by the account facade; holds no state.
class AccountThirdApi : public AccountBaseApi, public nubokit::IAccountThirdApi {
public:
    AccountThirdApi();
    ~AccountThirdApi() override;

    void getExchange(const std::string& token,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback) override;
    // The pointer arguments are optional: a null one is left out of the query. They are read
    // before the method returns, so they need not outlive the call.
    void getThirdPartyLoginUrl(const std::string& utype, const char* action, const char* cb, const char* ssid,
                               const char* from, const bool* zorvmobile,
                               std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void loginFromThirdParty(const std::string& reserved, const std::string& utype, const std::string& thirdid,
                             const std::string& access_token, const std::string& mac_key, bool skip_register,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback) override;
    // Several neighbouring parameters are plain strings, so the compiler does not notice swapped
    // arguments. thirdid comes before access_token here, but after it in bindNickName.
    void bindAccount(const std::string& zorv_sid, const std::string& utype, const std::string& thirdid,
                     const std::string& access_token, const std::string& mac_key,
                     std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void bindNickName(const std::string& zorv_sid, const std::string& utype, const std::string& access_token,
                      const char* thirdid, const char* mac_key, const char* app_id,
                      std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
};

#endif
