// The account server's sign-in endpoints: password and ticket sign-in, the steps of a ticket (authorised
// accounts, account choice, second verification), text-message codes, outside accounts and sign-out.

#include "account/account_records.h"
#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

namespace emulator {

namespace {

// The common end of the three verify endpoints. The client sends this "ssid" back to list the
// accounts, choose one and sign in.
HttpResponse ticketReply(const SsidTicket& ticket)
{
    return jsonReply(QJsonObject{{"result", "ok"}, {"ssid", qs(ticket.ssid)}});
}

// Reads nothing from the call: reaching this handler is already the answer.
HttpResponse serverOk(Call&)
{
    return okReply();
}

// The direct way in: name and password give a session at once, with no ticket between.
// accountVerify makes the same check but hands out a ticket.
HttpResponse signIn(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string account = memberText(*body, "account");
    std::string password = memberText(*body, "password");
    if (account.empty())
        return missingArgument("account");
    // Tests for presence, not for content, so an empty password counts as given and is judged by
    // checkPassword.
    if (!body->contains("password"))
        return missingArgument("password");
    // toBool is true only for a JSON true. A text "true" or the number 1 leaves the password to be
    // compared as it was sent.
    if (body->value("encrypt").toBool()) {
        // The client enciphers with the secret of the key pair that signs the request.
        auto plain = textDecipher(password, call.signer->keyPair.secretKey);
        if (!plain)
            return errorReply(400, "InvalidArgument", "the password does not decipher");
        password = *plain;
    }
    auto user = checkPassword(call, account, password, error);
    if (!user)
        return error;
    // "password" is kept as the session's login mode, which later records report.
    return okReply(call.services.store.createSession(memberText(*user, "userid"), "password").toJson());
}

// The id arrives enciphered in the path. Signing out twice with the same id gets 403 the second
// time, because the session is gone by then.
HttpResponse signOut(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCipher(call, call.parameter("sid"), error);
    if (!session)
        return error;
    call.services.store.removeSession(session->zorvSid);
    return okReply();
}

// Answers both the login API's and the query API's form: "need_register" and the accounts on offer.
HttpResponse authedUsers(Call& call)
{
    HttpResponse error;
    // An absent "ssid" reads as an empty text here, which liveTicket answers as a missing
    // argument.
    auto parameters = call.request.queryParameters();
    auto ticket = liveTicket(call, parameters["ssid"], error);
    if (!ticket)
        return error;
    // Ids whose user has left the store are passed over, so the list keeps the ticket's order but
    // may be shorter than the ticket's, or empty.
    QJsonArray users;
    for (const auto& userId : ticket->userIds)
        if (auto user = call.services.store.user(userId))
            users.append(loginUserRecord(*user, call.services.store));
    return jsonReply(QJsonObject{{"result", "ok"}, {"need_register", ticket->needRegister}, {"login_users", users}});
}

// Records the choice of account on the ticket without signing in; appLogin reads it later. The
// reply tells the client which second checks the account asks for and shows the phone only in
// masked form.
HttpResponse selectUser(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto ticket = liveTicket(call, memberText(*body, "ssid"), error);
    if (!ticket)
        return error;
    std::string userId = memberText(*body, "userid");
    if (userId.empty())
        return missingArgument("userid");
    // An id must be both on the ticket and in the store. Both failures give one reply, so a user
    // who exists but is not offered looks the same as an unknown one.
    bool offered = false;
    for (const auto& id : ticket->userIds)
        offered = offered || id == userId;
    auto user = call.services.store.user(userId);
    if (!offered || !user)
        return errorReply(403, "InvalidAccount", "the ssid does not offer the user " + userId);
    // `ticket` is a local copy, so without saveTicket the choice would be lost and appLogin would
    // take the first account.
    ticket->selectedUserId = userId;
    call.services.store.saveTicket(*ticket);
    return jsonReply(QJsonObject{
        {"result", "ok"},
        {"phone", qs(maskedPhone(memberText(*user, "phonenumber")))},
        {"double_check_types", user->value("doubleCheckTypes").toArray()},
        {"auth_type_avaliable", user->value("authTypeAvailable").toBool()},
    });
}

// Turns a ticket into a session. Every refusal comes before the ticket is removed, so a client
// told to verify first can do so and come back with the same "ssid".
HttpResponse appLogin(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto ticket = liveTicket(call, memberText(*body, "ssid"), error);
    if (!ticket)
        return error;
    if (ticket->needRegister || ticket->userIds.empty())
        return errorReply(403, "UserNotExists", "the ssid has no account yet; register first");
    // With no choice made, the first account is taken: a ticket for "u1" and "u2" signs in "u1".
    // front() needs a non-empty list, which the check above ensures.
    std::string userId = ticket->selectedUserId.empty() ? ticket->userIds.front() : ticket->selectedUserId;
    auto user = knownUser(call, userId, error);
    if (!user)
        return error;
    // An account without "doubleCheckTypes" yields an empty array and needs no second
    // verification.
    if (!user->value("doubleCheckTypes").toArray().isEmpty() && !ticket->twiceVerified)
        return errorReply(403, "SecondVerifyFail", "the account asks for a second verification first");
    // The status is checked again here because it may have changed since the ticket was issued,
    // and selectUser does not look at it.
    if (auto refusal = statusRefusal(*user))
        return *refusal;
    // A ticket signs in once.
    call.services.store.removeTicket(ticket->ssid);
    // The session takes over the way the ticket was obtained, for example "sms" for one from
    // smsVerify.
    SessionRecord session = call.services.store.createSession(userId, ticket->loginMode);
    return jsonReply(QJsonObject{
        {"result", "ok"},
        {"changepwd", user->value("changePwd").toBool()},
        {"session", session.toJson()},
    });
}

// The password is compared as it stands in the body; "encrypt" is not read here. The ticket offers
// exactly one account, so selectUser may be left out before appLogin.
HttpResponse accountVerify(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string account = memberText(*body, "account");
    if (account.empty())
        return missingArgument("account");
    if (!body->contains("password"))
        return missingArgument("password");
    auto user = checkPassword(call, account, memberText(*body, "password"), error);
    if (!user)
        return error;
    return ticketReply(call.services.store.createTicket({memberText(*user, "userid")}, "password"));
}

// An outside account ends in one of three ways: unknown to the store, it gets a registration
// ticket; known but with a wrong token or a barring status, a refusal; otherwise a sign-in ticket
// whose login mode is the outside type.
HttpResponse oauthVerify(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto outside = outsideAccount(*body, error);
    if (!outside)
        return error;
    const std::string& userType = outside->userType;
    auto user = call.services.store.userByOutsideAccount(userType, outside->thirdId);
    if (!user) {
        // An outside account the service has not seen: it must register before it can sign in.
        QJsonObject unregistered{{"nickname", qs(userType + " user")}, {"avatar", ""}, {"auth_type", qs(userType)}};
        return ticketReply(call.services.store.createRegistrationTicket(unregistered, userType));
    }
    // A user may have several links, so only the one with the same type and id is compared. The
    // token matters only if that link stores an "accessToken"; a link without one accepts whatever
    // token the body gives.
    for (const auto& link : user->value("oauth").toArray()) {
        QJsonObject entry = link.toObject();
        if (memberText(entry, "utype") == userType && memberText(entry, "thirdid") == outside->thirdId &&
            entry.contains("accessToken") &&
            !constantTimeEquals(memberText(entry, "accessToken"), outside->accessToken))
            return errorReply(403, "InvalidAccount", "the outside account's access token is not valid");
    }
    if (auto refusal = statusRefusal(*user))
        return *refusal;
    return ticketReply(call.services.store.createTicket({memberText(*user, "userid")}, userType));
}

// Ties the outside account behind a ticket to the user who is already signed in. It needs both
// proofs: the session says which user, the ticket says what to bind.
HttpResponse binding(Call& call)
{
    HttpResponse error;
    auto session = sessionFromHeader(call, error);
    if (!session)
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto ticket = liveTicket(call, memberText(*body, "ssid"), error);
    if (!ticket)
        return error;
    // The body's type wins over the one the ticket carries; the argument counts as missing only
    // when neither has it.
    std::string authType = memberText(*body, "auth_type");
    if (authType.empty())
        authType = memberText(ticket->unregisterInfo, "auth_type");
    if (authType.empty())
        return missingArgument("auth_type");
    std::string email = memberText(*body, "email");
    std::string nickname = memberText(ticket->unregisterInfo, "nickname");
    // value() returns a copy, so the changed object has to be put back under "bindings" or the new
    // entry would be lost. Binding a type again replaces its entry and leaves the other types
    // alone. The stored email changes only when the body gives one.
    call.services.store.updateUser(session->userId, [&](QJsonObject& user) {
        QJsonObject bindings = user.value("bindings").toObject();
        bindings[qs(authType)] = QJsonObject{{"nickname", qs(nickname)}};
        user["bindings"] = bindings;
        if (!email.empty())
            user["email"] = qs(email);
    });
    // Removed only after the update, so a binding refused earlier leaves the ticket usable.
    call.services.store.removeTicket(ticket->ssid);
    return okReply();
}

// Each of the three switches is always in the reply. A user with no stored status reads as an
// empty object and reports "off" for all of them.
HttpResponse twiceVerifyStatus(Call& call)
{
    HttpResponse error;
    auto signedIn = signedInUser(call, error);
    if (!signedIn)
        return error;
    QJsonObject status = signedIn->user.value("twiceVerifyStatus").toObject();
    QJsonObject reply{{"result", "ok"}, {"userid", qs(signedIn->session.userId)}};
    for (const char* member : {"twice_verify_status", "qq_verify_status", "wechat_verify_status"})
        reply[member] = status.contains(member) ? status.value(member) : QJsonValue("off");
    return jsonReply(reply);
}

// A user without the member gets "open" false.
HttpResponse wechatRemind(Call& call)
{
    HttpResponse error;
    auto signedIn = signedInUser(call, error);
    if (!signedIn)
        return error;
    return jsonReply(QJsonObject{{"result", "ok"}, {"open", signedIn->user.value("wechatRemind").toBool()}});
}

// The code is checked before any user is looked up, so a wrong code gets the same answer whether
// or not the phone has an account. A proven phone without a user then gets a registration ticket.
HttpResponse smsVerify(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto phone = verifiedPhone(call, *body, error);
    if (!phone)
        return error;
    auto user = call.services.store.userByMember("phonenumber", *phone);
    if (!user) {
        QJsonObject newcomer{{"nickname", ""}, {"avatar", ""}, {"auth_type", "phone"}};
        return ticketReply(call.services.store.createRegistrationTicket(newcomer, "sms"));
    }
    if (auto refusal = statusRefusal(*user))
        return *refusal;
    return ticketReply(call.services.store.createTicket({memberText(*user, "userid")}, "sms"));
}

// The name in braces is the key that call.parameter takes, so "{sid}" here and "sid" in signOut
// must change together. All routes belong to the "account" role and use the same signing.
void registerAccountLoginEndpoints(Router& router)
{
    const Signing signed_ = Signing::App;
    router.add("account", "GET", "/api/server_ok", signed_, serverOk);
    router.add("account", "POST", "/api/signin", signed_, signIn);
    router.add("account", "DELETE", "/api/session/{sid}", signed_, signOut);
    router.add("account", "GET", "/api/v3/authed/users", signed_, authedUsers);
    router.add("account", "POST", "/api/v3/binding", signed_, binding);
    router.add("account", "POST", "/api/v3/authed/select_user", signed_, selectUser);
    router.add("account", "POST", "/api/v3/app/login", signed_, appLogin);
    router.add("account", "POST", "/api/v3/account/verify", signed_, accountVerify);
    router.add("account", "POST", "/api/v3/app/oauth/verify", signed_, oauthVerify);
    router.add("account", "GET", "/p/signin/login_twice_verify/status", signed_, twiceVerifyStatus);
    router.add("account", "GET", "/p/wechat/mp/sigin_remminde", signed_, wechatRemind);
    router.add("account", "POST", "/p/sms", signed_, sendSmsCode);
    router.add("account", "POST", "/api/v3/sms/verify", signed_, smsVerify);
}

} // namespace

// Nothing else in this file calls the registration function, so without this line the routes would
// not reach the router.
EMULATOR_ENDPOINT_FAMILY(registerAccountLoginEndpoints);

} // namespace emulator
