/*
 * Reads a token pair and its lifetime from a reply, wrapped in "token" or not; a missing lifetime
 * reads as 0.
 */
#include "nubokit/model/account/oauthtoken.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"

namespace nubokit {

OAuthToken OAuthToken::fromJsonObject(const JsonQtValue& reply)
{
    const JsonQtValue source = memberOrSelf(reply, "token");
    OAuthToken token;
    token.access_token = optString(source, "access_token");
    token.refresh_token = optString(source, "refresh_token");
    token.expires_in = optInt64(source, "expires_in", 0);
    return token;
}

} // namespace nubokit
