#ifndef NUBOKIT_MODEL_ACCOUNT_OAUTHTOKEN_H
#define NUBOKIT_MODEL_ACCOUNT_OAUTHTOKEN_H

#include <string>

class JsonQtValue;

namespace nubokit {

// An OAuth token pair and its lifetime, in the server's unit. Every key is optional.
struct OAuthToken {
    // Reads the member "token" when it is present and not null, whatever its kind, else the reply itself.
    // Throws "must be json object or null!" only when the reply is neither.
    static OAuthToken fromJsonObject(const JsonQtValue& reply);

    std::string access_token;
    std::string refresh_token;
    long long expires_in = 0;
};

} // namespace nubokit

#endif
