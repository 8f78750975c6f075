/*
 * Builds five account API objects once, in the constructor, and lends them out as plain interface
 * pointers. The facade keeps ownership, so a caller must not delete what it gets, and repeated
 * calls return the same object.
 */
#include "nubokit/nuboaccount.h"

#include "nubokit/api/account/accountloginapi.h"
#include "nubokit/api/account/accountoauthapi.h"
#include "nubokit/api/account/accountqueryapi.h"
#include "nubokit/api/account/accountthirdapi.h"
#include "nubokit/api/account/accountupdateapi.h"

NuboAccount::NuboAccount()
    : m_loginApi(new AccountLoginApi()),
      m_queryApi(new AccountQueryApi()),
      m_thirdApi(new AccountThirdApi()),
      m_updateApi(new AccountUpdateApi()),
      m_oauthApi(new AccountOAuthApi())
{}

// Defined here, where the API classes are complete, because unique_ptr cannot delete a type that
// is only forward-declared.
NuboAccount::~NuboAccount() = default;

nubokit::IAccountLoginApi* NuboAccount::getLoginApi()
{
    return m_loginApi.get();
}

nubokit::IAccountQueryApi* NuboAccount::getQueryApi()
{
    return m_queryApi.get();
}

nubokit::IAccountThirdApi* NuboAccount::getThirdApi()
{
    return m_thirdApi.get();
}

nubokit::IAccountUpdateApi* NuboAccount::getUpdateApi()
{
    return m_updateApi.get();
}

nubokit::IAccountOAuthApi* NuboAccount::getOAuthApi()
{
    return m_oauthApi.get();
}
