// The emulator's web pages: test pages under "/pages/" on every https role with reports read back from the
// recorded requests, and the account server's QR and account login pages, whose results sign in for real.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

CurlReply get(const EmulatorProcess& emulator, const std::string& role, const std::string& target)
{
    CurlRequest request;
    request.url = emulator.url(role) + target;
    request.options = {"-D", "/dev/stderr"};
    return runCurl(emulator, request);
}

CurlReply postJson(const EmulatorProcess& emulator, const std::string& url, const QJsonObject& body)
{
    CurlRequest request;
    request.method = "POST";
    request.url = url;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    request.contentType = "application/json";
    return runCurl(emulator, request);
}

CurlReply signedGet(const EmulatorProcess& emulator, const std::string& target)
{
    CurlRequest request;
    request.url = emulator.url("account") + target;
    return signedCurl(emulator, request, appKeyPair(emulator));
}

// The accounts a sign-in ticket offers, as the account API answers them.
std::vector<std::string> ticketUsers(const EmulatorProcess& emulator, const std::string& ssid)
{
    std::vector<std::string> ids;
    for (const auto& user :
         signedGet(emulator, "/api/v3/authed/users?ssid=" + ssid).json().value("login_users").toArray())
        ids.push_back(user.toObject().value("userid").toString().toStdString());
    return ids;
}

std::string pollScan(const EmulatorProcess& emulator)
{
    return get(emulator, "account", "/v1/qrcodelogin/poll").json().value("ssid").toString().toStdString();
}

} // namespace

TEST(EmulatorPages, TestPagesOnEveryHttpsRoleAndReportsRecorded)
{
    EmulatorProcess emulator;
    for (const char* role : {"kwel", "account", "drive", "provider"}) {
        SCOPED_TRACE(role);
        CurlReply page = get(emulator, role, "/pages/bridge.html");
        EXPECT_EQ(200, page.status);
        EXPECT_NE(std::string::npos, page.error.find("Content-Type: text/html; charset=utf-8"));
        EXPECT_NE(std::string::npos, page.body.find("cefQuery"));
    }
    for (const char* target : {"/pages/missing.html", "/pages/..%2FCMakeLists.txt", "/pages/.hidden", "/pages/"}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(404, get(emulator, "kwel", target).status);
    }

    CurlRequest report;
    report.method = "POST";
    report.url = emulator.url("provider") + "/pages/report";
    report.body = "frame called";
    EXPECT_EQ(204, runCurl(emulator, report).status);
    auto recorded = emulator.requests("provider");
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ("frame called", recorded.back().body);
}

TEST(EmulatorPages, TheProviderIsAnOutsideSite)
{
    EmulatorProcess emulator;
    QJsonObject deployment = emulator.deployment();
    EXPECT_FALSE(deployment.value("servers").toObject().contains("provider"));
    QJsonArray origins = deployment.value("webOrigins").toArray();
    EXPECT_EQ((QJsonArray{QString::fromStdString(emulator.url("kwel")), QString::fromStdString(emulator.url("account")),
                          QString::fromStdString(emulator.url("drive"))}),
              origins);
    EXPECT_EQ("https://provider.localhost:" + std::to_string(emulator.port("provider")), emulator.url("provider"));
}

TEST(EmulatorPages, QrPageHandsOutScansInOrder)
{
    EmulatorProcess emulator;
    EXPECT_EQ(200, get(emulator, "account", "/v1/qrcodelogin?accessid=804391527&qrcodetype=miniprogram").status);
    EXPECT_EQ(400, get(emulator, "account", "/v1/qrcodelogin?qrcodetype=miniprogram").status);
    EXPECT_EQ(400, get(emulator, "account", "/v1/qrcodelogin?accessid=804391527&qrcodetype=web").status);

    EXPECT_TRUE(get(emulator, "account", "/v1/qrcodelogin/poll").json().value("waiting").toBool());
    emulator.control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-ada-0001"}});
    emulator.control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-bo-0001"}});
    EXPECT_EQ("ssid-ada-0001", pollScan(emulator));
    EXPECT_EQ("ssid-bo-0001", pollScan(emulator));
    EXPECT_EQ("", pollScan(emulator));
    EXPECT_THROW(emulator.control("POST", "/qr/scan", QJsonObject{}), std::runtime_error);

    // The demo button scans as the fixture's first user with a fresh ticket.
    CurlRequest demo;
    demo.method = "POST";
    demo.url = emulator.url("account") + "/v1/qrcodelogin/demoscan";
    ASSERT_EQ(200, runCurl(emulator, demo).status);
    std::string ssid = pollScan(emulator);
    ASSERT_FALSE(ssid.empty());
    EXPECT_EQ(std::vector<std::string>{"100001"}, ticketUsers(emulator, ssid));
}

TEST(EmulatorPages, AccountFormGivesATicketOrACodeForTheRightPassword)
{
    EmulatorProcess emulator;
    const std::string form = emulator.url("account") + "/v1/accountlogin";
    EXPECT_EQ(200, get(emulator, "account", "/v1/accountlogin?hide=back").status);

    CurlReply ticket = postJson(emulator, form, {{"account", "ada"}, {"password", "Ada-passw0rd"}});
    ASSERT_EQ(200, ticket.status) << ticket.body;
    EXPECT_EQ(std::vector<std::string>{"100001"},
              ticketUsers(emulator, ticket.json().value("ssid").toString().toStdString()));

    CurlReply code =
        postJson(emulator, form, {{"account", "ada@example.com"}, {"password", "Ada-passw0rd"}, {"reply", "code"}});
    ASSERT_EQ(200, code.status) << code.body;
    CurlReply traded =
        signedGet(emulator, "/api/session/exchange/" + code.json().value("randCode").toString().toStdString());
    ASSERT_EQ(200, traded.status) << traded.body;
    EXPECT_EQ("100001", traded.json().value("userid").toString());

    struct Refusal {
        const char* account;
        const char* password;
        int status;
        const char* result;
    };
    for (const Refusal& refusal :
         {Refusal{"ada", "wrong", 403, "wrongPassword"}, Refusal{"nobody", "x", 403, "InvalidAccount"},
          Refusal{"", "x", 400, "InvalidArgument"}}) {
        SCOPED_TRACE(refusal.account);
        CurlReply reply = postJson(emulator, form, {{"account", refusal.account}, {"password", refusal.password}});
        EXPECT_EQ(refusal.status, reply.status);
        EXPECT_EQ(refusal.result, reply.json().value("result").toString());
    }
}
