#ifndef NUBOKIT_INUBOACCOUNT_H
#define NUBOKIT_INUBOACCOUNT_H

// The interface of the account facade: the account-server API families (sign-in, queries, outside
// accounts, profile updates, OAuth). The module's factory makes a new facade for its caller, who owns it;
// the facade owns the API objects it lends out.

namespace nubokit {

class IAccountLoginApi;
class IAccountOAuthApi;
class IAccountQueryApi;
class IAccountThirdApi;
class IAccountUpdateApi;

class INuboAccount {
public:
    virtual ~INuboAccount() = default;
    // Borrowed: valid while the facade lives, the same at every call, never null. Any thread.
    virtual IAccountLoginApi* getLoginApi() = 0;
    virtual IAccountQueryApi* getQueryApi() = 0;
    virtual IAccountThirdApi* getThirdApi() = 0;
    virtual IAccountUpdateApi* getUpdateApi() = 0;
    virtual IAccountOAuthApi* getOAuthApi() = 0;
};

} // namespace nubokit

#endif
