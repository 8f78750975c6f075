#ifndef APP_CORE_PREFERENCE_SESSION_JSON_H
#define APP_CORE_PREFERENCE_SESSION_JSON_H

#include "nubokit/model/session/session.h"

#include <string>

// The stored form of a session: a compact JSON object with "access_id", "secret_key", "zorv_id", "user_id",
// "first_login" and "login_token", UTF-8. The login mode is not stored. Pure functions, any thread.
class SessionJson {
public:
    static std::string toJsonStr(const nubokit::Session& session);
    // Lenient, as the stored form may come from any earlier version: a text that is not a JSON object reads as
    // an empty one, a missing or non-text member as "", a missing or non-boolean "first_login" as true.
    static nubokit::Session fromJsonStr(const std::string& json);
    // Whether the access id, the secret key, the user id and the session id are all non-empty; the token and
    // the first-login flag are not needed.
    static bool checkSessionValid(const nubokit::Session& session);
};

#endif
