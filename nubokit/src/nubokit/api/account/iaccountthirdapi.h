#ifndef NUBOKIT_API_ACCOUNT_IACCOUNTTHIRDAPI_H
#define NUBOKIT_API_ACCOUNT_IACCOUNTTHIRDAPI_H

// Accounts of outside services (named by a user type `utype`, such as "qq" or "dingtalk") and exchange
// tokens at the account server. The account facade owns the object behind this interface and lends it out;
// callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly. With isAsync() true the request runs on an SDK pool thread; with false it
// runs on the calling thread and has reported before the operation returns. Empty `std::string` texts and
// null `const char*` texts are left out of the request; an empty `const char*` text is sent as "".

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"

namespace nubokit {

class Session;

class IAccountThirdApi {
public:
    virtual ~IAccountThirdApi() = default;

    // Trades an exchange token for a session. An empty token, "." or ".." fails as
    // onFailed(0, "InvalidArgument", ...) without a request.
    virtual void getExchange(const std::string& token, std::weak_ptr<INuboCallback<Session>> callback) = 0;
    // The address of the outside service's login page; "" when the server names none.
    virtual void getThirdPartyLoginUrl(const std::string& utype, const char* action, const char* cb, const char* ssid,
                                       const char* from, const bool* zorvmobile,
                                       std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // Signs in with an outside account's OAuth token. `reserved` is carried by no part of the request.
    virtual void loginFromThirdParty(const std::string& reserved, const std::string& utype, const std::string& thirdid,
                                     const std::string& access_token, const std::string& mac_key, bool skip_register,
                                     std::weak_ptr<INuboCallback<Session>> callback) = 0;
    // Binds an outside account to the signed-in account `zorv_sid`; answers the server's "result" text.
    virtual void bindAccount(const std::string& zorv_sid, const std::string& utype, const std::string& thirdid,
                             const std::string& access_token, const std::string& mac_key,
                             std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // Takes the signed-in account's nickname from the outside account.
    virtual void bindNickName(const std::string& zorv_sid, const std::string& utype, const std::string& access_token,
                              const char* thirdid, const char* mac_key, const char* app_id,
                              std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
