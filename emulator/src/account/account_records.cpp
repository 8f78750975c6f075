/*
 * Turns stored users into the account server's reply records and runs the checks its endpoints
 * make before they act. A check returns an optional; when that is empty, `error` already holds the
 * finished reply, so the caller returns it at once. The header, cookie and cipher readers differ
 * only in where they find the session id and all end in liveSession, while signedInUser goes on
 * from the session to its user. Sessions, tickets, users and text-message codes live in the store
 * behind `call.services`, so nothing is kept here between requests.
 */
#include "account/account_records.h"

#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

#include <utility>

namespace emulator {

namespace {

// A record has just the members named in these lists and "role", so a stored "password" never goes
// out with it. An absent text member is sent as "".
const char* const textMembers[] = {"userid",   "account",  "email",   "phonenumber", "status", "firstname",
                                   "lastname", "nickname", "country", "province",    "city",   "address",
                                   "postal",   "pic",      "sex",     "departmentid"};
// These default to the number 0, so a client finds the same JSON type whether or not the user has
// the member.
const char* const numberMembers[] = {"companyid", "regtime"};

// Only an absent member gets a default. One that is present is copied with the type it has, even a
// JSON null.
void copyPublicMembers(const QJsonObject& user, QJsonObject& record)
{
    for (const char* member : textMembers)
        record[member] = user.value(member).isUndefined() ? QJsonValue("") : user.value(member);
    for (const char* member : numberMembers)
        record[member] = user.value(member).isUndefined() ? QJsonValue(0) : user.value(member);
    record["role"] = user.value("role").isUndefined() ? QJsonValue(QJsonArray()) : user.value("role");
}

// The mode of the session wins; the user's own "loginmode" serves only when the caller has none to
// give.
std::string loginModeOf(const QJsonObject& user, const std::string& loginMode)
{
    return loginMode.empty() ? memberText(user, "loginmode") : loginMode;
}

// The last step of all three session readers. No id and an unknown id give the same status and
// code, 403 "userNotLogin", and differ only in the message.
std::optional<SessionRecord> liveSession(const Call& call, const std::string& zorvSid, HttpResponse& error)
{
    if (zorvSid.empty()) {
        error = errorReply(403, "userNotLogin", "no session id");
        return std::nullopt;
    }
    auto session = call.services.store.session(zorvSid);
    if (!session) {
        error = errorReply(403, "userNotLogin", "the session is unknown or has ended");
        return std::nullopt;
    }
    return session;
}

} // namespace

// Unlike the profile record, this one nests the members under "user" and keeps "result" outside
// them.
QJsonObject userInfoRecord(const QJsonObject& user, bool withComesFrom, const std::string& loginMode)
{
    QJsonObject fields;
    copyPublicMembers(user, fields);
    fields["loginmode"] = qs(loginModeOf(user, loginMode));
    if (withComesFrom)
        fields["comes_from"] = qs(memberText(user, "comes_from"));
    return QJsonObject{{"result", "ok"}, {"user", fields}};
}

// The login mode goes into "extends", not beside the copied members. A user without a "profile"
// object gets an empty one there.
QJsonObject userProfileRecord(const QJsonObject& user, const std::string& loginMode)
{
    QJsonObject record;
    copyPublicMembers(user, record);
    record["result"] = "ok";
    record["extends"] = QJsonObject{
        {"loginmode", qs(loginModeOf(user, loginMode))},
        {"profile", user.value("profile").toObject()},
    };
    return record;
}

// A company id of "0" means no company, like an empty one, so the store is not asked. An id the
// store does not know also ends as an empty "company_name".
QJsonObject loginUserRecord(const QJsonObject& user, const UserStore& store)
{
    std::string companyId = memberText(user, "companyid");
    std::string companyName;
    if (!companyId.empty() && companyId != "0")
        companyName = store.companyName(companyId).value_or("");
    return QJsonObject{
        {"userid", qs(memberText(user, "userid"))},     {"account", qs(memberText(user, "account"))},
        {"nickname", qs(memberText(user, "nickname"))}, {"company_name", qs(companyName)},
        {"avatar_url", qs(memberText(user, "pic"))},
    };
}

std::optional<SessionRecord> sessionFromHeader(const Call& call, HttpResponse& error)
{
    return liveSession(call, call.request.headerOr("ZORV-Sid"), error);
}

// A request without the cookie goes on with an empty id and so gets liveSession's "no session id"
// refusal.
std::optional<SessionRecord> sessionFromCookie(const Call& call, HttpResponse& error)
{
    auto cookies = call.request.cookies();
    auto found = cookies.find("zorv_sid");
    return liveSession(call, found == cookies.end() ? std::string() : found->second, error);
}

// Without a signer the application's own key pair is used. Text that does not decipher answers
// 400, while text that deciphers to an id with no live session answers 403.
std::optional<SessionRecord> sessionFromCipher(const Call& call, const std::string& cipherText, HttpResponse& error)
{
    const std::string& secret = call.signer ? call.signer->keyPair.secretKey : call.services.appKeyPair.secretKey;
    auto zorvSid = textDecipher(cipherText, secret);
    if (!zorvSid) {
        error = errorReply(400, "InvalidArgument", "the session id in the path does not decipher");
        return std::nullopt;
    }
    return liveSession(call, *zorvSid, error);
}

// `error` is written only when the user is missing; on success it keeps what it held.
std::optional<QJsonObject> knownUser(const Call& call, const std::string& userId, HttpResponse& error)
{
    auto user = call.services.store.user(userId);
    if (!user)
        error = errorReply(403, "UserNotExists", "no user " + userId);
    return user;
}

// The session comes first because it names the user. A live session whose user is no longer in the
// store is refused with "UserNotExists", not "userNotLogin".
std::optional<SignedInUser> signedInUser(const Call& call, HttpResponse& error)
{
    auto session = sessionFromHeader(call, error);
    if (!session)
        return std::nullopt;
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return std::nullopt;
    return SignedInUser{std::move(*session), std::move(*user)};
}

// Looking a ticket up does not use it up: the endpoint that completes the sign-in or binding
// removes it. The caller gets its own copy, so a change to it must go back through saveTicket.
std::optional<SsidTicket> liveTicket(const Call& call, const std::string& ssid, HttpResponse& error)
{
    if (ssid.empty()) {
        error = missingArgument("ssid");
        return std::nullopt;
    }
    auto ticket = call.services.store.ticket(ssid);
    if (!ticket)
        error = errorReply(403, "userNotLogin", "the ssid is unknown or has been used");
    return ticket;
}

// Random hex digits are read as a number and written in decimal: "00ff1a" with the prefix "u"
// gives "u65306". The loop ends only when addUser returns an empty text, so `user` must be one the
// store accepts once its id is free. Any "userid" it already has is replaced.
std::string addUserWithFreshId(UserStore& store, QJsonObject user, const std::string& prefix)
{
    std::string userId;
    do {
        userId = prefix + std::to_string(std::stoul(randomHex(3), nullptr, 16));
        user["userid"] = qs(userId);
    } while (!store.addUser(user).empty());
    return userId;
}

// The match is exact, and the second column is the error code the client receives: "suspended"
// answers 403 "UserSuspend".
std::optional<HttpResponse> statusRefusal(const QJsonObject& user)
{
    static const std::pair<const char*, const char*> refusals[] = {
        {"banned", "UserIsBanned"},   {"suspended", "UserSuspend"},  {"limited", "UserIsLimited"},
        {"deleted", "UserIsDeleted"}, {"inactive", "UserNotActive"},
    };
    std::string status = memberText(user, "status");
    for (const auto& [name, code] : refusals)
        if (status == name)
            return errorReply(403, code, "the account is " + status);
    return std::nullopt;
}

// The order decides which refusal is seen. The status comes last, so a banned user with a wrong
// password gets "wrongPassword", and only the right password brings out "UserIsBanned".
std::optional<QJsonObject> checkPassword(const Call& call, const std::string& name, const std::string& password,
                                         HttpResponse& error)
{
    auto user = call.services.store.userBySignInName(name);
    if (!user) {
        error = errorReply(403, "InvalidAccount", "no account " + name);
        return std::nullopt;
    }
    if (!constantTimeEquals(memberText(*user, "password"), password)) {
        error = errorReply(403, "wrongPassword", "the password is wrong");
        return std::nullopt;
    }
    if (auto refusal = statusRefusal(*user)) {
        error = *refusal;
        return std::nullopt;
    }
    return user;
}

// Three leading and four trailing characters stay, so 8 is the shortest length with something to
// hide: "12345678" becomes "123*5678". The early return also keeps `size() - 7` from wrapping
// around below 7.
std::string maskedPhone(const std::string& phone)
{
    if (phone.size() < 8)
        return phone;
    return phone.substr(0, 3) + std::string(phone.size() - 7, '*') + phone.substr(phone.size() - 4);
}

std::optional<QJsonObject> requestBody(const Call& call, HttpResponse& error)
{
    auto body = jsonBody(call.request);
    if (!body)
        error = errorReply(400, "InvalidArgument", "the body is not a JSON object");
    return body;
}

// The first member that is missing or empty is the one named in the reply, so a returned account
// has all three filled.
std::optional<OutsideAccount> outsideAccount(const QJsonObject& body, HttpResponse& error)
{
    OutsideAccount account{memberText(body, "utype"), memberText(body, "thirdid"), memberText(body, "access_token")};
    if (account.userType.empty())
        error = missingArgument("utype");
    else if (account.thirdId.empty())
        error = missingArgument("thirdid");
    else if (account.accessToken.empty())
        error = missingArgument("access_token");
    else
        return account;
    return std::nullopt;
}

// The phone need not belong to a user, since a newcomer registers by phone too. verifiedPhone
// later checks the code issued here.
HttpResponse sendSmsCode(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string phone = memberText(*body, "phone");
    if (phone.empty())
        return missingArgument("phone");
    call.services.store.issueSmsCode(phone);
    return okReply();
}

// Only a missing phone gets its own reply. An absent "smscode" is left to checkSmsCode, together
// with wrong codes.
std::optional<std::string> verifiedPhone(const Call& call, const QJsonObject& body, HttpResponse& error)
{
    std::string phone = memberText(body, "phone");
    if (phone.empty())
        error = missingArgument("phone");
    else if (!call.services.store.checkSmsCode(phone, memberText(body, "smscode")))
        error = errorReply(403, "InvalidCaptcha", "the code is wrong or was not sent to this phone");
    else
        return phone;
    return std::nullopt;
}

} // namespace emulator
