#ifndef NUBOKIT_INUBOACCOUNT_H
#define NUBOKIT_INUBOACCOUNT_H

// The interface of the account facade: the account-server API families (sign-in, queries, outside accounts, profile updates, OAuth). The module's factory makes a
// new facade for its caller, who owns it; the facade owns the API objects it lends out. Its operations
// arrive with those API families.

namespace nubokit {

class INuboAccount {
public:
    virtual ~INuboAccount() = default;
};

} // namespace nubokit

#endif
