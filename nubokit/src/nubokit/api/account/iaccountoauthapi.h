#ifndef NUBOKIT_API_ACCOUNT_IACCOUNTOAUTHAPI_H
#define NUBOKIT_API_ACCOUNT_IACCOUNTOAUTHAPI_H

// The account server's OAuth family: registering the account of a sign-in ticket (ssid) that has none yet,
// and the OAuth tokens of an outside application. No operation takes a user session. The account facade
// owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly. With isAsync() true the request runs on an SDK pool thread; with false it
// runs on the calling thread and has reported before the operation returns. Empty texts are left out of
// the request. The application key and the codes and tokens are secrets: they never reach a log or a dump
// in the clear.

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"

namespace nubokit {

class Session;
struct OAuthToken;

class IAccountOAuthApi {
public:
    virtual ~IAccountOAuthApi() = default;

    // The session of the account registered for `ssid`.
    virtual void appRegister(const std::string& ssid, std::weak_ptr<INuboCallback<Session>> callback) = 0;
    // Trades an authorisation code for a token pair.
    virtual void getToken(const std::string& appId, const std::string& appKey, const std::string& code,
                          std::weak_ptr<INuboCallback<OAuthToken>> callback) = 0;
    virtual void refreshToken(const std::string& appId, const std::string& appKey, const std::string& refreshToken,
                              std::weak_ptr<INuboCallback<OAuthToken>> callback) = 0;
};

} // namespace nubokit

#endif
