// The account server's queries about accounts and sessions: avatar upload credentials, company names, bound
// contacts, the session record and its user, session forks, web sign-in addresses and the session check.

#include "account/account_records.h"
#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

namespace emulator {

namespace {

// Only the user's existence is checked. The credentials are made anew for each call and are not
// stored; they run out 3600 after now(), so 1000000 gives 1003600. The random end of "key" keeps
// two uploads by one user apart.
HttpResponse avatarUploadToken(Call& call)
{
    HttpResponse error;
    std::string userId = call.parameter("userid");
    if (!knownUser(call, userId, error))
        return error;
    // One reply serves both readers: the Qiniu form reads "token", the S3 form the other six members.
    QJsonObject token{
        {"token", qs("QN" + randomHex(16))},
        {"accesskey", qs("AVATAR" + randomHex(6))},
        {"secretkey", qs(randomHex(20))},
        {"sessiontoken", qs(randomHex(24))},
        {"bucket", "avatars"},
        {"expires", static_cast<double>(call.services.now() + 3600)},
        {"key", qs("avatar/" + userId + "/" + randomHex(8))},
    };
    return jsonReply(QJsonObject{{"result", "ok"}, {"uptoken", token}});
}

// The session must be live, but the address does not name it: it carries a fresh random token
// instead.
HttpResponse redirectUrlForLogin(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCipher(call, call.parameter("sid"), error);
    if (!session)
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    // The callback is optional. It is encoded because its own "&" would otherwise end the "cb"
    // parameter: "a?x=1&y=2" becomes "a%3Fx%3D1%26y%3D2".
    std::string callback = memberText(*body, "cb");
    std::string url = call.services.roleUrl("account") + "/p/session/redirect?token=" + randomHex(16);
    if (!callback.empty())
        url += "&cb=" + percentEncode(callback);
    return jsonReply(QJsonObject{{"result", "ok"}, {"url", qs(url)}});
}

// An unknown company answers 404, whereas an unknown user answers 403.
HttpResponse companyName(Call& call)
{
    auto name = call.services.store.companyName(call.parameter("id"));
    if (!name)
        return errorReply(404, "CompanyNotExists", "no company " + call.parameter("id"));
    return jsonReply(QJsonObject{{"result", "ok"}, {"name", qs(*name)}});
}

// A contact the user lacks is left out of the reply altogether, so a user with neither gets just
// "result". boundContact instead sends its key with an empty text.
HttpResponse phoneAndEmail(Call& call)
{
    HttpResponse error;
    auto parameters = call.request.queryParameters();
    if (parameters["userid"].empty())
        return missingArgument("userid");
    auto user = knownUser(call, parameters["userid"], error);
    if (!user)
        return error;
    QJsonObject reply{{"result", "ok"}};
    std::string phone = memberText(*user, "phonenumber");
    std::string email = memberText(*user, "email");
    if (!phone.empty())
        reply["phone"] = QJsonObject{{"value", qs(phone)}};
    if (!email.empty())
        reply["email"] = QJsonObject{{"value", qs(email)}};
    return jsonReply(reply);
}

// The stored name and the reply's name are separate because they can differ: the phone is read
// from "phonenumber" and sent as "phone".
HttpResponse boundContact(Call& call, const char* member, const char* replyKey)
{
    HttpResponse error;
    auto user = knownUser(call, call.parameter("userid"), error);
    if (!user)
        return error;
    return jsonReply(QJsonObject{{"result", "ok"}, {replyKey, qs(memberText(*user, member))}});
}

// The profile reports the login mode of this session, and the user's own only if the session has
// none. The user's status is not looked at.
HttpResponse sessionDetail(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCipher(call, call.parameter("sid"), error);
    if (!session)
        return error;
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    return jsonReply(userProfileRecord(*user, session->loginMode));
}

// Answers from the session alone, so it still works when the session's user is no longer in the
// store, where sessionDetail refuses.
HttpResponse sessionInfo(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCipher(call, call.parameter("sid"), error);
    if (!session)
        return error;
    return okReply(session->toJson());
}

// The new session has the same user and login mode, and the old one is not removed, so signing out
// of one leaves the other.
HttpResponse forkSession(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCipher(call, call.parameter("sid"), error);
    if (!session)
        return error;
    return okReply(call.services.store.createSession(session->userId, session->loginMode).toJson());
}

// The one query here that takes the session from the cookie. It also checks the status, so a user
// banned after signing in is refused although the session is still live.
HttpResponse checkUserAuth(Call& call)
{
    HttpResponse error;
    auto session = sessionFromCookie(call, error);
    if (!session)
        return error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    if (auto refusal = statusRefusal(*user))
        return *refusal;
    // "comes_from" is added only for a JSON true; an absent or non-boolean member counts as false.
    return jsonReply(userInfoRecord(*user, body->value("with_comes_from").toBool(), session->loginMode));
}

// The two lambdas give boundContact the single-argument form a handler needs. "/api/session/{sid}"
// is read here with GET, while the sign-in endpoints use the same path with DELETE.
void registerAccountQueryEndpoints(Router& router)
{
    const Signing signed_ = Signing::App;
    router.add("account", "GET", "/api/user/{userid}/avatar/uptoken", signed_, avatarUploadToken);
    router.add("account", "POST", "/api/session/redirect/{sid}", signed_, redirectUrlForLogin);
    router.add("account", "GET", "/api/company/{id}", signed_, companyName);
    router.add("account", "GET", "/api/v3/bind/status", signed_, phoneAndEmail);
    router.add("account", "GET", "/api/bind/{userid}/email", signed_,
               [](Call& call) { return boundContact(call, "email", "email"); });
    router.add("account", "GET", "/api/bind/{userid}/phone", signed_,
               [](Call& call) { return boundContact(call, "phonenumber", "phone"); });
    router.add("account", "GET", "/api/session/{sid}/detail", signed_, sessionDetail);
    router.add("account", "GET", "/api/session/{sid}", signed_, sessionInfo);
    router.add("account", "POST", "/api/session/{sid}/fork", signed_, forkSession);
    router.add("account", "POST", "/p/auth/check", signed_, checkUserAuth);
}

} // namespace

// Passes on the function that adds these routes; a handler added to this file must be listed there
// to be reachable.
EMULATOR_ENDPOINT_FAMILY(registerAccountQueryEndpoints);

} // namespace emulator
