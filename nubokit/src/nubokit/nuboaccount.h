#ifndef NUBOKIT_NUBOACCOUNT_H
#define NUBOKIT_NUBOACCOUNT_H

#include <memory>

#include "nubokit/inuboaccount.h"

class AccountLoginApi;
class AccountOAuthApi;
class AccountQueryApi;
class AccountThirdApi;
class AccountUpdateApi;

// Made only by the module's factory. Nothing changes after construction; the API objects read the account
// server from the configuration at each request, so the facade may be made before the SDK is configured.
// It must not be destroyed while another thread still uses a pointer it lent out.
class NuboAccount : public nubokit::INuboAccount {
public:
    NuboAccount();
    // Destroys the API objects in the reverse order of their making, the OAuth API first.
    ~NuboAccount() override;
    NuboAccount(const NuboAccount&) = delete;
    NuboAccount& operator=(const NuboAccount&) = delete;

    nubokit::IAccountLoginApi* getLoginApi() override;
    nubokit::IAccountQueryApi* getQueryApi() override;
    nubokit::IAccountThirdApi* getThirdApi() override;
    nubokit::IAccountUpdateApi* getUpdateApi() override;
    nubokit::IAccountOAuthApi* getOAuthApi() override;

private:
    // Members are destroyed from the last to the first.
    std::unique_ptr<AccountLoginApi> m_loginApi;
    std::unique_ptr<AccountQueryApi> m_queryApi;
    std::unique_ptr<AccountThirdApi> m_thirdApi;
    std::unique_ptr<AccountUpdateApi> m_updateApi;
    std::unique_ptr<AccountOAuthApi> m_oauthApi;
};

#endif
