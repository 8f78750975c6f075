// The outside-account login (QQ, DingDing) and the second verification, as pages in the client's login tabs.
//
// "/api/v3/oauth/url" names the outside service's page, GET "/oauth/authorize?utype=&state=&cb=" on the
// `provider` role (outsidelogin.html). Like a real outside page, it tries to sign in through the client's bridge
// on its own first (verifyCallback with a ticket of POST "/oauth/authorize/ticket"), which the client must not
// hear; its button then goes on to "cb" with "ssid", a fresh ticket of the fixture's first user.
//
// The account role's callback page GET "/v1/verifycallbackapp?ssid=" (verifycallbackapp.html) hands the ticket
// to verifyCallback. The second-verification page GET
// "/v1/saveverify?from=pczorvdocs&logintype=applogin&userid=&ssid=" (saveverify.html) posts the pair back to
// POST "/v1/saveverify", which marks the ticket verified, and then calls doubleCheckCallback with the ticket.

#include "account/account_records.h"
#include "core/replies.h"
#include "core/router.h"
#include "pages/pages.h"

namespace emulator {

namespace {

bool isOutsideService(const std::string& userType)
{
    return userType == "qq" || userType == "dingtalk";
}

HttpResponse outsideLoginPage(Call& call)
{
    auto query = call.request.queryParameters();
    if (!isOutsideService(query["utype"]))
        return textPage(400, "utype must be qq or dingtalk");
    // An outside service goes back only to the callback registered for the account server.
    if (query["cb"].rfind(call.services.roleUrl("account") + "/", 0) != 0)
        return textPage(400, "cb is not the account server's");
    return pageOrNotFound("outsidelogin.html");
}

HttpResponse outsideTicket(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string userType = memberText(*body, "utype");
    if (!isOutsideService(userType))
        return errorReply(400, "InvalidArgument", "\"utype\" must be \"qq\" or \"dingtalk\"");
    auto user = call.services.store.firstUser();
    if (!user)
        return errorReply(403, "UserNotExists", "the fixture has no user");
    return okReply(
        QJsonObject{{"ssid", qs(call.services.store.createTicket({memberText(*user, "userid")}, userType).ssid)}});
}

HttpResponse verifyCallbackPage(Call& call)
{
    if (call.request.queryParameters()["ssid"].empty())
        return textPage(400, "ssid is required");
    return pageOrNotFound("verifycallbackapp.html");
}

// The live ticket `ssid` when it offers the existing user `userId`; nullopt with `error` set to the reply.
std::optional<SsidTicket> ticketOfUser(const Call& call, const std::string& userId, const std::string& ssid,
                                       HttpResponse& error)
{
    if (userId.empty()) {
        error = missingArgument("userid");
        return std::nullopt;
    }
    if (!knownUser(call, userId, error))
        return std::nullopt;
    auto ticket = liveTicket(call, ssid, error);
    if (!ticket)
        return std::nullopt;
    for (const auto& offered : ticket->userIds)
        if (offered == userId)
            return ticket;
    error = errorReply(403, "InvalidAccount", "the ssid does not offer the user " + userId);
    return std::nullopt;
}

HttpResponse saveVerifyPage(Call& call)
{
    auto query = call.request.queryParameters();
    if (query["from"] != "pczorvdocs" || query["logintype"] != "applogin")
        return textPage(400, "from must be pczorvdocs and logintype applogin");
    HttpResponse error;
    if (!ticketOfUser(call, query["userid"], query["ssid"], error))
        return textPage(error.status, error.body);
    return pageOrNotFound("saveverify.html");
}

HttpResponse saveVerify(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    auto ticket = ticketOfUser(call, memberText(*body, "userid"), memberText(*body, "ssid"), error);
    if (!ticket)
        return error;
    ticket->twiceVerified = true;
    call.services.store.saveTicket(*ticket);
    return okReply();
}

void registerOutsideLoginPages(Router& router)
{
    router.add("provider", "GET", "/oauth/authorize", Signing::None, outsideLoginPage);
    router.add("provider", "POST", "/oauth/authorize/ticket", Signing::None, outsideTicket);
    router.add("account", "GET", "/v1/verifycallbackapp", Signing::None, verifyCallbackPage);
    router.add("account", "GET", "/v1/saveverify", Signing::None, saveVerifyPage);
    router.add("account", "POST", "/v1/saveverify", Signing::None, saveVerify);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerOutsideLoginPages);

} // namespace emulator
