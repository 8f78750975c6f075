// The account server's web login pages, which hand a sign-in result to the client through its JavaScript
// bridge: the QR page "/v1/qrcodelogin" and the account form "/v1/accountlogin" (served from the table of
// page_endpoints.cpp). Both pages live in emulator/pages/.
//
// The QR page asks "/v1/qrcodelogin/poll" until a scan is waiting and then calls verifyCallback with its
// ticket. A scan comes from the control call POST /qr/scan {"ssid"}, or from the page's demo button, which
// scans as the fixture's first user. Scans wait in arrival order; the first page that asks takes one.
//
// The account page has two tabs. Its password tab posts {"account", "password"} to "/v1/accountlogin", checked
// as the sign-in endpoints check it; its text-message tab has "/v1/accountlogin/sms" send the code to a known
// phone ({"phone"}) and posts {"phone", "smscode", "reply": "code"}. "reply" "code" answers {"randCode"}, the
// login token of a fresh session that the exchange endpoint accepts, anything else {"ssid"}, a fresh ticket.

#include "account/account_records.h"
#include "core/replies.h"
#include "core/router.h"
#include "pages/pages.h"

#include <deque>
#include <mutex>

namespace emulator {

namespace {

class ScanQueue {
public:
    void push(const std::string& ssid)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ssids_.push_back(ssid);
    }
    std::optional<std::string> take()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (ssids_.empty())
            return std::nullopt;
        std::string ssid = ssids_.front();
        ssids_.pop_front();
        return ssid;
    }

private:
    std::mutex mutex_;
    std::deque<std::string> ssids_;
};

ScanQueue& scans()
{
    static ScanQueue queue;
    return queue;
}

HttpResponse qrPage(Call& call)
{
    auto query = call.request.queryParameters();
    if (query["accessid"].empty())
        return textPage(400, "accessid is required");
    if (query["qrcodetype"] != "miniprogram")
        return textPage(400, "qrcodetype must be miniprogram");
    return pageOrNotFound("qrcodelogin.html");
}

HttpResponse qrPoll(Call&)
{
    if (auto ssid = scans().take())
        return okReply(QJsonObject{{"ssid", qs(*ssid)}});
    return okReply(QJsonObject{{"waiting", true}});
}

HttpResponse qrDemoScan(Call& call)
{
    auto user = call.services.store.firstUser();
    if (!user)
        return errorReply(403, "UserNotExists", "the fixture has no user");
    SsidTicket ticket = call.services.store.createTicket({memberText(*user, "userid")}, "wechat");
    scans().push(ticket.ssid);
    return okReply();
}

HttpResponse controlScan(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::string ssid = memberText(*body, "ssid");
    if (ssid.empty())
        return missingArgument("ssid");
    scans().push(ssid);
    return okReply();
}

// The user a phone belongs to, when it may sign in; nullopt with `error` set to the reply.
std::optional<QJsonObject> userOfPhone(Call& call, const std::string& phone, HttpResponse& error)
{
    auto user = call.services.store.userByMember("phonenumber", phone);
    if (!user) {
        error = errorReply(403, "UserNotExists", "no account has the phone " + phone);
        return std::nullopt;
    }
    if (auto refusal = statusRefusal(*user)) {
        error = *refusal;
        return std::nullopt;
    }
    return user;
}

HttpResponse accountSms(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    const std::string phone = memberText(*body, "phone");
    if (phone.empty())
        return missingArgument("phone");
    if (!userOfPhone(call, phone, error))
        return error;
    call.services.store.issueSmsCode(phone);
    return okReply();
}

HttpResponse accountCheck(Call& call)
{
    HttpResponse error;
    auto body = requestBody(call, error);
    if (!body)
        return error;
    std::optional<QJsonObject> user;
    if (body->contains("smscode")) {
        auto phone = verifiedPhone(call, *body, error);
        if (phone)
            user = userOfPhone(call, *phone, error);
    } else {
        std::string account = memberText(*body, "account");
        if (account.empty())
            return missingArgument("account");
        user = checkPassword(call, account, memberText(*body, "password"), error);
    }
    if (!user)
        return error;
    std::string userId = memberText(*user, "userid");
    if (memberText(*body, "reply") == "code")
        return okReply(QJsonObject{{"randCode", qs(call.services.store.createSession(userId, "password").token)}});
    return okReply(QJsonObject{{"ssid", qs(call.services.store.createTicket({userId}, "password").ssid)}});
}

void registerLoginPages(Router& router)
{
    router.add("account", "GET", "/v1/qrcodelogin", Signing::None, qrPage);
    router.add("account", "GET", "/v1/qrcodelogin/poll", Signing::None, qrPoll);
    router.add("account", "POST", "/v1/qrcodelogin/demoscan", Signing::None, qrDemoScan);
    router.add("account", "POST", "/v1/accountlogin", Signing::None, accountCheck);
    router.add("account", "POST", "/v1/accountlogin/sms", Signing::None, accountSms);
    router.add("control", "POST", "/qr/scan", Signing::None, controlScan);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerLoginPages);

} // namespace emulator
