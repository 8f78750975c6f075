// The account server's record queries: profile, user information, membership, space, bindings, identity
// verification and the outside-account details behind a ticket.

#include "account/account_records.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

namespace emulator {

namespace {

// `defaults` with the members the user's fixture object gives laid over them.
QJsonObject overlay(QJsonObject defaults, const QJsonObject& given)
{
    // Members of `given` win, and members that `defaults` lacks are added. The merge is one level
    // deep: for vipInfo, a given {"vip": {"memberid": 5}} replaces the whole default "vip" object,
    // so "has_ad" and "expire_time" are gone from the reply unless the fixture repeats them.
    for (auto it = given.begin(); it != given.end(); ++it)
        defaults[it.key()] = it.value();
    return defaults;
}

// Works from the caller's session rather than from an id in the path, because the record also
// depends on that session's login mode.
HttpResponse mineProfile(Call& call)
{
    // The lookup helper fills `error` when it finds nobody, and the handler returns it as it
    // stands. The other handlers that call signedInUser, knownUser or liveTicket follow the same
    // pattern, so `error` has meaning only after an empty result.
    HttpResponse error;
    auto signedIn = signedInUser(call, error);
    if (!signedIn)
        return error;
    return jsonReply(userProfileRecord(signedIn->user, signedIn->session.loginMode));
}

HttpResponse userInfo(Call& call)
{
    HttpResponse error;
    auto user = knownUser(call, call.parameter("userid"), error);
    if (!user)
        return error;
    // Only the exact text "true" switches this on; "1" or "True" counts as false.
    bool withComesFrom = call.request.queryParameters()["with_comes_from"] == "true";
    return jsonReply(userInfoRecord(*user, withComesFrom, {}));
}

HttpResponse vipInfo(Call& call)
{
    HttpResponse error;
    auto user = knownUser(call, call.parameter("userid"), error);
    if (!user)
        return error;
    // These defaults let a user without a "vipInfo" member still get a complete reply.
    QJsonObject defaults{
        {"exp", 0},
        {"level", 0},
        {"wealth", 0},
        {"total_buy", 0},
        {"total_cost", 0},
        {"vip",
         QJsonObject{{"memberid", 0}, {"expire_time", 0}, {"has_ad", 1}, {"name", ""}, {"enabled", QJsonArray()}}},
        {"privilege", QJsonArray()},
    };
    return okReply(overlay(defaults, user->value("vipInfo").toObject()));
}

// Reads the "vips" array, a different fixture member from the "vipInfo" object that vipInfo uses.
// A user without it gets an empty array.
HttpResponse accountVips(Call& call)
{
    HttpResponse error;
    auto signedIn = signedInUser(call, error);
    if (!signedIn)
        return error;
    return jsonReply(QJsonObject{
        {"result", "ok"},
        {"server_time", static_cast<double>(call.services.now())},
        {"vips", signedIn->user.value("vips").toArray()},
    });
}

HttpResponse spaceInfo(Call& call)
{
    HttpResponse error;
    auto user = knownUser(call, call.parameter("userid"), error);
    if (!user)
        return error;
    // Each number is optional in the fixture. The total falls back to 1 GiB (1073741824 bytes) and
    // the used space to 0. A given "available" is passed on without being checked against the
    // other two.
    QJsonObject space = user->value("space").toObject();
    double total = space.value("total").toDouble(1024.0 * 1024 * 1024);
    double used = space.value("used").toDouble(0);
    // Clamped so that an overfull space never derives a negative number: total 1000 and used 1200
    // give 0, while used 300 gives 700.
    double available = space.value("available").toDouble(total > used ? total - used : 0);
    return jsonReply(QJsonObject{{"result", "ok"}, {"used", used}, {"available", available}, {"total", total}});
}

HttpResponse bindStatus(Call& call)
{
    HttpResponse error;
    auto signedIn = signedInUser(call, error);
    if (!signedIn)
        return error;
    const QJsonObject& user = signedIn->user;
    // Starts from the fixture's outside bindings. The user's own email and phone number are
    // written afterwards, so they replace entries named "email" or "phone" there.
    QJsonObject reply = user.value("bindings").toObject();
    std::string email = memberText(user, "email");
    std::string phone = memberText(user, "phonenumber");
    // An empty address leaves the entry as "bindings" had it, or absent. A missing "emailChecked"
    // reads as false and gives "unchecked".
    if (!email.empty())
        reply["email"] = QJsonObject{
            {"value", qs(email)}, {"status", QString(user.value("emailChecked").toBool() ? "checked" : "unchecked")}};
    if (!phone.empty())
        reply["phone"] = QJsonObject{{"value", qs(phone)}};
    return okReply(reply);
}

HttpResponse checkByPhoneEmail(Call& call)
{
    // Kept in a local because `type` and `value` are references into it.
    auto parameters = call.request.queryParameters();
    const std::string& type = parameters["type"];
    const std::string& value = parameters["value"];
    if (type != "phone" && type != "email")
        return errorReply(400, "InvalidArgument", "\"type\" is \"phone\" or \"email\"");
    if (value.empty())
        return missingArgument("value");
    // The query says "phone" but the user record's member is "phonenumber"; "email" has the same
    // name in both.
    auto user = call.services.store.userByMember(type == "phone" ? "phonenumber" : "email", value);
    // An unknown value is a normal answer here, told apart by "result", and not an error reply.
    if (!user)
        return jsonReply(QJsonObject{{"result", "notExist"}, {"userid", ""}});
    return jsonReply(QJsonObject{{"result", "ok"}, {"userid", qs(memberText(*user, "userid"))}});
}

HttpResponse identityStatus(Call& call)
{
    HttpResponse error;
    auto user = knownUser(call, call.parameter("userid"), error);
    if (!user)
        return error;
    // "result" is among the defaults, so a fixture's "identity" object can override it too and
    // make this endpoint answer something other than "ok".
    QJsonObject defaults{{"result", "ok"}, {"idnumber", ""}, {"name", ""}, {"need_verify", false}, {"verified", 0}};
    return jsonReply(overlay(defaults, user->value("identity").toObject()));
}

HttpResponse unregisterInfo(Call& call)
{
    HttpResponse error;
    auto ticket = liveTicket(call, call.request.queryParameters()["ssid"], error);
    if (!ticket)
        return error;
    // Only a ticket that still needs registration has outside-account details to show; any other
    // live ticket is refused with 400.
    if (!ticket->needRegister)
        return errorReply(400, "InvalidArgument", "the ssid belongs to registered accounts");
    QJsonObject defaults{{"result", "ok"}, {"nickname", ""}, {"avatar", ""}, {"auth_type", ""}};
    return jsonReply(overlay(defaults, ticket->unregisterInfo));
}

// The names in braces must match what the handlers pass to call.parameter, such as "userid".
// Handlers that take an id from the path and those that use the session share the same signing
// rule.
void registerAccountRecordEndpoints(Router& router)
{
    const Signing signed_ = Signing::App;
    router.add("account", "GET", "/api/v3/mine", signed_, mineProfile);
    router.add("account", "GET", "/api/user/{userid}", signed_, userInfo);
    router.add("account", "GET", "/api/users/{userid}", signed_, vipInfo);
    router.add("account", "GET", "/api/v3/mine/vips", signed_, accountVips);
    router.add("account", "GET", "/api/space/user/{userid}", signed_, spaceInfo);
    router.add("account", "GET", "/p/bind/status", signed_, bindStatus);
    router.add("account", "GET", "/api/v3/bind/check", signed_, checkByPhoneEmail);
    router.add("account", "GET", "/api/{userid}/identity", signed_, identityStatus);
    router.add("account", "GET", "/api/v3/oauth/unregister/info", signed_, unregisterInfo);
    // "/api/v3/authed/users" is shared with the login endpoints, which register it.
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerAccountRecordEndpoints);

} // namespace emulator
