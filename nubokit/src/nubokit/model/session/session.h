#ifndef NUBOKIT_MODEL_SESSION_SESSION_H
#define NUBOKIT_MODEL_SESSION_SESSION_H

#include <string>

#include "nubokit/model/session/signkeypair.h"

class JsonQtValue;

namespace nubokit {

// The signed-in user: session id, user id, the user's key pair and the login marks. A plain value; it
// changes only by whole assignment.
class Session {
public:
    Session() = default;
    Session(const std::string& accessid, const std::string& secretkey, const std::string& zorvSid,
            const std::string& userId);
    // The form the application restores a saved session with; the login mode is not saved.
    Session(const std::string& accessid, const std::string& secretkey, const std::string& zorvSid,
            const std::string& userId, const bool& firstLogin, const std::string& token);

    const std::string& getZorvSid() const { return zorvSid; }
    const std::string& getUserId() const { return userId; }
    const SignKeyPair& getKeyPair() const { return keyPair; }
    bool isFirstLogin() const { return firstLogin; }
    const std::string& getLoginToken() const { return token; }

    // Every member is optional; a root that is not an object gives an empty session.
    static Session fromJsonObject(const JsonQtValue& json);

private:
    std::string zorvSid;
    std::string userId;
    SignKeyPair keyPair;
    bool firstLogin = false;
    std::string token;
    std::string loginMode;
};

// The answer of the app login: a session and whether the server asks for a password change.
class SessionExt : public Session {
public:
    SessionExt() = default;

    bool isChangePwd() const { return changePwd; }

    // Throws std::runtime_error "must be json object or null!" when the root is neither.
    static SessionExt fromJsonObject(const JsonQtValue& json);

private:
    bool changePwd = false;
};

// The ticket that the app login exchanges for a session.
class AccountVerify {
public:
    const std::string& getSsid() const { return ssid; }

    static AccountVerify fromJsonObject(const JsonQtValue& json);

private:
    std::string ssid;
};

} // namespace nubokit

#endif
