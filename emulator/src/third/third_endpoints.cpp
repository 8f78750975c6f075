// Outside accounts (a user type such as "qq" and the outside service's id for the user) and exchange tokens.
// A user's outside accounts are its "oauth" list ({"utype", "thirdid", "accessToken"}) and its "bindings"
// ({"<utype>": {"nickname"}}). An exchange token is the login token of a live session; trading it gives a
// new session of the same user.

#include "account/account_records.h"
#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

namespace emulator {

namespace {

// The link of `user` to the outside account, or an empty object.
QJsonObject outsideLink(const QJsonObject& user, const std::string& userType, const std::string& thirdId)
{
    for (const auto& link : user.value("oauth").toArray()) {
        QJsonObject entry = link.toObject();
        // An empty thirdId matches the first link of the user type, which lets the nickname
        // request leave "thirdid" out.
        if (memberText(entry, "utype") == userType && (thirdId.empty() || memberText(entry, "thirdid") == thirdId))
            return entry;
    }
    return {};
}

// A link that stores no accessToken accepts whatever token is given. An empty object would
// therefore match too, so a caller has to make sure that a link was found before asking.
bool tokenMatches(const QJsonObject& link, const std::string& accessToken)
{
    return !link.contains("accessToken") || constantTimeEquals(memberText(link, "accessToken"), accessToken);
}

// The session named by the body member "zorv_sid".
std::optional<SessionRecord> bodySession(const Call& call, const QJsonObject& body, HttpResponse& error)
{
    std::string zorvSid = memberText(body, "zorv_sid");
    // A missing or empty "zorv_sid" is refused without a lookup. `error` is set only when nullopt
    // is returned.
    auto session = zorvSid.empty() ? std::nullopt : call.services.store.session(zorvSid);
    if (!session)
        error = errorReply(403, "userNotLogin", "the session is unknown or has ended");
    return session;
}

// Finds the live session behind the token, then checks its user again before making the new
// session, so a user who has since been removed or whose status is refused gets none. The handler
// does not itself end the traded session.
HttpResponse exchange(Call& call)
{
    HttpResponse error;
    auto traded = call.services.store.sessionByToken(call.parameter("token"));
    if (!traded)
        return errorReply(403, "userNotLogin", "the exchange token is unknown or its session has ended");
    auto user = knownUser(call, traded->userId, error);
    if (!user)
        return error;
    if (auto refusal = statusRefusal(*user))
        return *refusal;
    return okReply(call.services.store.createSession(traded->userId, "exchange").toJson());
}

HttpResponse loginUrl(Call& call)
{
    auto query = call.request.queryParameters();
    // "keeponline" and "lt" only have to be present; their values do not go into the URL.
    if (query["keeponline"].empty() || query["lt"].empty())
        return errorReply(400, "InvalidArgument", "\"keeponline\" and \"lt\" are required");
    std::string userType = query["utype"];
    if (userType.empty())
        return missingArgument("utype");
    // The outside service's own page (pages/outside_login_pages.cpp).
    std::string url = call.services.roleUrl("provider") + "/oauth/authorize?utype=" + percentEncode(userType) +
        "&state=" + randomHex(8);
    // Percent-encoding keeps a "&" or "?" inside the callback address from being read as part of
    // the login page's own query.
    if (!query["cb"].empty())
        url += "&cb=" + percentEncode(query["cb"]);
    return jsonReply(QJsonObject{{"result", "ok"}, {"url", qs(url)}});
}

// Logs in by outside account. A known account has to pass the token check and then the status
// check; an unknown one is refused, or made on the spot when the client asks to skip registration.
// Both successful ways answer a new session that carries the user type as its origin.
HttpResponse mobileLogin(Call& call)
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
        // Only a JSON true counts: a missing member or the text "true" reads as false and gets the
        // refusal.
        if (!body->value("skip_register").toBool())
            return errorReply(403, "UserNotExists", "the outside account has no account yet; register first");
        // Skipping the registration page: the service makes the account from the outside account.
        QJsonObject newcomer{
            {"nickname", qs(userType + " user")},
            {"status", "active"},
            {"firstLogin", true},
            {"oauth",
             QJsonArray{QJsonObject{{"utype", qs(userType)},
                                    {"thirdid", qs(outside->thirdId)},
                                    {"accessToken", qs(outside->accessToken)}}}},
            {"bindings", QJsonObject{{qs(userType), QJsonObject{{"nickname", qs(userType + " user")}}}}},
        };
        // The record needs both lists: "oauth" keeps the token that the next login is compared
        // with, and "bindings" the nickname that nicknameFromOutsideAccount copies.
        std::string userId = addUserWithFreshId(call.services.store, newcomer, "9");
        return okReply(call.services.store.createSession(userId, userType).toJson());
    }
    // The token is checked before the status, so a caller with a wrong token is not told what
    // state the account is in.
    if (!tokenMatches(outsideLink(*user, userType, outside->thirdId), outside->accessToken))
        return errorReply(403, "InvalidAccount", "the outside account's access token is not valid");
    if (auto refusal = statusRefusal(*user))
        return *refusal;
    return okReply(call.services.store.createSession(memberText(*user, "userid"), userType).toJson());
}

// Links an outside account to the session's user. The session is settled before the outside
// account is read, and the record is changed only after every check has passed.
HttpResponse bindOutsideAccount(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto session = bodySession(call, *body, error);
    if (!session)
        return error;
    auto outside = outsideAccount(*body, error);
    if (!outside)
        return error;
    const std::string& userType = outside->userType;
    auto owner = call.services.store.userByOutsideAccount(userType, outside->thirdId);
    // An account already bound to this same user goes through, so binding again replaces the
    // stored access token.
    if (owner && memberText(*owner, "userid") != session->userId)
        return errorReply(403, "InvalidAccount", "the outside account is bound to another account");
    call.services.store.updateUser(session->userId, [&](QJsonObject& user) {
        QJsonArray links;
        // Links of other types are kept and those of this type dropped, so one link per bound type
        // remains: with qq/1 and x/2 stored, binding qq/3 leaves x/2 and qq/3.
        for (const auto& link : user.value("oauth").toArray())
            if (memberText(link.toObject(), "utype") != userType)
                links.append(link);
        links.append(QJsonObject{
            {"utype", qs(userType)}, {"thirdid", qs(outside->thirdId)}, {"accessToken", qs(outside->accessToken)}});
        user["oauth"] = links;
        QJsonObject bindings = user.value("bindings").toObject();
        // An existing binding keeps its nickname, even when the link now names another outside id.
        if (!bindings.contains(qs(userType)))
            bindings[qs(userType)] = QJsonObject{{"nickname", qs(userType + " user")}};
        // Qt's toObject gave a copy, so the change reaches the record only through this
        // assignment.
        user["bindings"] = bindings;
    });
    return okReply();
}

// Copies the nickname of a bound outside account to the user's own. The session shows who is
// asking; the link and its access token then show that the outside account belongs to that user.
HttpResponse nicknameFromOutsideAccount(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto session = bodySession(call, *body, error);
    if (!session)
        return error;
    std::string userType = memberText(*body, "utype");
    std::string accessToken = memberText(*body, "access_token");
    if (userType.empty())
        return missingArgument("utype");
    if (accessToken.empty())
        return missingArgument("access_token");
    auto user = knownUser(call, session->userId, error);
    if (!user)
        return error;
    QJsonObject link = outsideLink(*user, userType, memberText(*body, "thirdid"));
    // This has to come before tokenMatches, which would accept an empty link.
    if (link.isEmpty())
        return errorReply(403, "InvalidAccount", "no such outside account is bound to the account");
    if (!tokenMatches(link, accessToken))
        return errorReply(403, "InvalidAccount", "the outside account's access token is not valid");
    call.services.store.updateUser(session->userId, [&](QJsonObject& stored) {
        // Read from the record being updated, not from the copy fetched above. A missing step in
        // the chain gives an undefined value, not an error, and the fallback then applies: "qq"
        // without a binding becomes "qq user".
        QJsonValue nickname = stored.value("bindings").toObject().value(qs(userType)).toObject().value("nickname");
        stored["nickname"] = nickname.isString() ? nickname : QJsonValue(qs(userType + " user"));
    });
    return okReply();
}

void registerThirdEndpoints(Router& router)
{
    // The underscore is needed because `signed` is a C++ keyword. All five routes share this
    // signing rule.
    const Signing signed_ = Signing::App;
    // The name in braces has to stay the one that exchange passes to call.parameter.
    router.add("account", "GET", "/api/session/exchange/{token}", signed_, exchange);
    router.add("account", "GET", "/api/v3/oauth/url", signed_, loginUrl);
    router.add("account", "POST", "/api/v3/oauth/mobile", signed_, mobileLogin);
    router.add("account", "POST", "/api/v3/oauth/bind", signed_, bindOutsideAccount);
    router.add("account", "POST", "/api/v3/oauth/nickname", signed_, nicknameFromOutsideAccount);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerThirdEndpoints);

} // namespace emulator
