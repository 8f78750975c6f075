/*
 * Builds a session from given values or from a login reply. SessionExt reads its own mark and
 * leaves the nested session object to Session, while AccountVerify takes just the ticket.
 */
#include "nubokit/model/session/session.h"

#include "json/jsonutil.h"
#include "nubokit/nuboconstants.h"

namespace nubokit {

// Inside the parentheses each name means the parameter, which hides the member of the same name.
// The first-login mark stays false, and the token and login mode stay empty.
Session::Session(const std::string& accessid, const std::string& secretkey, const std::string& zorvSid,
                 const std::string& userId)
    : zorvSid(zorvSid), userId(userId), keyPair(accessid, secretkey)
{}

Session::Session(const std::string& accessid, const std::string& secretkey, const std::string& zorvSid,
                 const std::string& userId, const bool& firstLogin, const std::string& token)
    : zorvSid(zorvSid), userId(userId), keyPair(accessid, secretkey), firstLogin(firstLogin), token(token)
{}

Session Session::fromJsonObject(const JsonQtValue& json)
{
    const std::string accessId = optString(json, API_KEY_ACCESSID);
    const std::string secretKey = optString(json, API_KEY_SECRETKEY);
    Session session;
    // The pair is replaced as a whole. If either half is missing from the reply, SignKeyPair::sign
    // later sends the request without an Authorization header.
    session.keyPair = SignKeyPair(accessId, secretKey);
    session.zorvSid = optString(json, API_KEY_ZORV_SID);
    session.userId = optString(json, API_KEY_USERID);
    session.firstLogin = optBool(json, API_KEY_FIRSTLOGIN, false);
    session.token = optString(json, API_KEY_TOKEN);
    session.loginMode = optString(json, API_KEY_LOGIN_MODE);
    return session;
}

SessionExt SessionExt::fromJsonObject(const JsonQtValue& json)
{
    SessionExt sessionExt;
    sessionExt.changePwd = optBool(json, API_KEY_CHANGEPWD, false);
    const JsonQtValue member = json.value(API_KEY_SESSION);
    // Assigning through the base reference replaces just the Session part, so the changePwd read
    // above survives.
    static_cast<Session&>(sessionExt) = Session::fromJsonObject(member);
    return sessionExt;
}

AccountVerify AccountVerify::fromJsonObject(const JsonQtValue& json)
{
    AccountVerify verify;
    verify.ssid = optString(json, API_KEY_SSID);
    return verify;
}

} // namespace nubokit
