// The account server's changes to a signed-in user: the avatar, the profile fields and the bound phone and
// e-mail. The avatar commit is known by the user id alone; the others by the "ZORV-Sid" header.

#include "account/account_records.h"
#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

namespace emulator {

namespace {

// A password that is sent must be the user's; one that is not sent is not asked for.
std::optional<HttpResponse> passwordRefusal(const QJsonObject& body, const QJsonObject& user)
{
    if (body.contains("password") && !constantTimeEquals(memberText(body, "password"), memberText(user, "password")))
        return errorReply(403, "wrongPassword", "the password is wrong");
    return std::nullopt;
}

// Whether another user than `userId` has `member` set to `value`.
bool takenByAnother(const Call& call, const char* member, const std::string& value, const std::string& userId)
{
    auto owner = call.services.store.userByMember(member, value);
    // The user's own record does not count, so binding the same value again succeeds: if user 7
    // already has the phone, the owner found is 7.
    return owner && memberText(*owner, "userid") != userId;
}

HttpResponse commitAvatar(Call& call)
{
    // The helpers below give an empty result on failure and leave the reply in `error`, so nothing
    // is stored after a failed check.
    HttpResponse error;
    std::string userId = call.parameter("userid");
    if (!knownUser(call, userId, error))
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    if (memberText(*body, "userid") != userId)
        return errorReply(400, "InvalidArgument", "\"userid\" must name the user of the path");
    std::string key = memberText(*body, "key");
    if (key.empty())
        return missingArgument("key");
    // Only objects that the upload credentials of this user may have written.
    if (key.rfind("avatar/" + userId + "/", 0) != 0)
        return errorReply(403, "InvalidArgument", "the object was not uploaded for this user");
    // A missing member is refused like a text, as isDouble is false for an undefined value. The
    // numbers are only checked: the update below stores none of them.
    for (const char* member : {"height", "width", "x", "y"})
        if (!body->value(member).isDouble())
            return errorReply(400, "InvalidArgument", std::string("\"") + member + "\" must be a number");
    std::string pic = "https://kwel.localhost/" + key;
    call.services.store.updateUser(userId, [&](QJsonObject& user) { user["pic"] = qs(pic); });
    return jsonReply(QJsonObject{{"result", "ok"}, {"pic", qs(pic)}});
}

// A partial update: a member that the body leaves out keeps its stored value. The user comes from
// the session, so the body cannot choose whose record changes.
HttpResponse updateMine(Call& call)
{
    HttpResponse error;
    auto session = sessionFromHeader(call, error);
    if (!session)
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    call.services.store.updateUser(session->userId, [&](QJsonObject& user) {
        // Only the names listed here and below are taken over; a "phonenumber" or "email" in the
        // body is ignored, as those go through the bind handlers.
        for (const char* member : {"nickname", "address", "postal", "sex"})
            if (body->contains(member))
                user[member] = body->value(member);
        // toObject gives an empty object when the user has no profile yet, so the first update
        // creates one. It is a copy, which is why it is put back at the end.
        QJsonObject profile = user.value("profile").toObject();
        for (const char* member : {"contact_phone", "contact_name", "job_title", "job", "birth_time"})
            if (body->contains(member))
                profile[member] = body->value(member);
        // The value sent becomes the single element of an array: "chess" is stored as ["chess"].
        if (body->contains("hobbies"))
            profile["hobbies"] = QJsonArray{body->value("hobbies")};
        user["profile"] = profile;
    });
    return okReply();
}

HttpResponse sendBindSms(Call& call)
{
    HttpResponse error;
    // The session only has to exist here; the reply after that is the one sendSmsCode gives.
    if (!sessionFromHeader(call, error))
        return error;
    return sendSmsCode(call);
}

HttpResponse bindPhone(Call& call)
{
    HttpResponse error;
    auto session = sessionFromHeader(call, error);
    if (!session)
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    // The number bound is the one verifiedPhone returns. It comes before the password, so a
    // request that fails both gets the phone's error.
    auto phone = verifiedPhone(call, *body, error);
    if (!phone)
        return error;
    if (auto refusal = passwordRefusal(*body, *user))
        return *refusal;
    if (takenByAnother(call, "phonenumber", *phone, session->userId))
        return errorReply(403, "InvalidAccount", "the phone is bound to another account");
    call.services.store.updateUser(session->userId, [&](QJsonObject& stored) { stored["phonenumber"] = qs(*phone); });
    return okReply();
}

HttpResponse bindEmail(Call& call)
{
    HttpResponse error;
    auto session = sessionFromHeader(call, error);
    if (!session)
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    std::string email = memberText(*body, "email");
    if (email.empty())
        return missingArgument("email");
    if (auto refusal = passwordRefusal(*body, *user))
        return *refusal;
    if (takenByAnother(call, "email", email, session->userId))
        return errorReply(403, "InvalidAccount", "the e-mail is bound to another account");
    // Both members change in one update, so the new address is not stored with the mark of the old
    // one. Sending the present address again also clears the mark.
    call.services.store.updateUser(session->userId, [&](QJsonObject& stored) {
        stored["email"] = qs(email);
        // Until the user follows the link the service mails.
        stored["emailChecked"] = false;
    });
    return okReply();
}

void registerUpdateEndpoints(Router& router)
{
    // The underscore is needed because signed is a C++ keyword.
    const Signing signed_ = Signing::App;
    // The name in braces is the parameter that commitAvatar reads with call.parameter.
    router.add("account", "POST", "/api/user/{userid}/avatar", signed_, commitAvatar);
    router.add("account", "POST", "/api/v3/mine", signed_, updateMine);
    router.add("account", "POST", "/p/bind/phone/sms", signed_, sendBindSms);
    router.add("account", "PUT", "/p/bind/phone", signed_, bindPhone);
    router.add("account", "POST", "/p/bind/email", signed_, bindEmail);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerUpdateEndpoints);

} // namespace emulator
