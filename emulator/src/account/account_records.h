#pragma once
// The account server's record replies, built from a user of the store, and what its endpoints read from a
// request alike: the session, the user, the sign-in ticket and the body.

#include "core/router.h"
#include "core/user_store.h"
#include "http/http_message.h"

#include <QJsonObject>

#include <optional>
#include <string>

namespace emulator {

// The user-information record: the user's public members with "result" "ok". "comes_from" only when asked.
QJsonObject userInfoRecord(const QJsonObject& user, bool withComesFrom, const std::string& loginMode);
// The profile record: the same members at the top level, "role" as a list, and "extends" with the login mode
// and the user's "profile" object.
QJsonObject userProfileRecord(const QJsonObject& user, const std::string& loginMode);
// One account a ticket may sign in to.
QJsonObject loginUserRecord(const QJsonObject& user, const UserStore& store);

// The session named by the "ZORV-Sid" header, or the "zorv_sid" cookie; nullopt with `error` set to the reply.
std::optional<SessionRecord> sessionFromHeader(const Call& call, HttpResponse& error);
std::optional<SessionRecord> sessionFromCookie(const Call& call, HttpResponse& error);
// The session whose id the client enciphered into the path with the secret of the key pair that signed the
// request.
std::optional<SessionRecord> sessionFromCipher(const Call& call, const std::string& cipherText, HttpResponse& error);

// The store's user for a session or id; nullopt with `error` set to the reply.
std::optional<QJsonObject> knownUser(const Call& call, const std::string& userId, HttpResponse& error);

struct SignedInUser {
    SessionRecord session;
    QJsonObject user;
};
// The session named by the "ZORV-Sid" header and the store's user for it; nullopt with `error` set to the reply.
std::optional<SignedInUser> signedInUser(const Call& call, HttpResponse& error);

// The sign-in ticket "ssid" names while it is unused; nullopt with `error` set to the reply.
std::optional<SsidTicket> liveTicket(const Call& call, const std::string& ssid, HttpResponse& error);

// Adds `user` under a user id not yet taken: `prefix` and a decimal number. Returns the id.
std::string addUserWithFreshId(UserStore& store, QJsonObject user, const std::string& prefix);

// The refusal a real account server gives a user whose "status" bars signing in ("banned", "suspended",
// "limited", "deleted", "inactive"); nullopt for any other status.
std::optional<HttpResponse> statusRefusal(const QJsonObject& user);

// The user a sign-in name and password belong to, or the refusal (a wrong name or password, or a barring
// status) in `error`.
std::optional<QJsonObject> checkPassword(const Call& call, const std::string& name, const std::string& password,
                                         HttpResponse& error);

// "13800000001" -> "138****0001"; shorter texts are returned as they are.
std::string maskedPhone(const std::string& phone);

// A body that is not a JSON object answers 400.
std::optional<QJsonObject> requestBody(const Call& call, HttpResponse& error);

// An outside account as a body names it: "utype", "thirdid" and "access_token", each required in that order.
struct OutsideAccount {
    std::string userType;
    std::string thirdId;
    std::string accessToken;
};
std::optional<OutsideAccount> outsideAccount(const QJsonObject& body, HttpResponse& error);

// Sends the text-message code to the body's "phone".
HttpResponse sendSmsCode(Call& call);

// The body's "phone" when its "smscode" is the code sent to that phone; nullopt with `error` set to the reply.
std::optional<std::string> verifiedPhone(const Call& call, const QJsonObject& body, HttpResponse& error);

} // namespace emulator
