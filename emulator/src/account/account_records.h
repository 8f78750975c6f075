#pragma once
// The account server's record replies, built from a user of the store.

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

// The refusal a real account server gives a user whose "status" bars signing in ("banned", "suspended",
// "limited", "deleted", "inactive"); nullopt for any other status.
std::optional<HttpResponse> statusRefusal(const QJsonObject& user);

// "13800000001" -> "138****0001"; shorter texts are returned as they are.
std::string maskedPhone(const std::string& phone);

// A body that is not a JSON object answers 400.
std::optional<QJsonObject> requestBody(const Call& call, HttpResponse& error);

} // namespace emulator
