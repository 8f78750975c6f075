// The emulator's web pages: test pages under "/pages/" on every https role with reports read back from the
// recorded requests, and the account server's QR and account login pages, whose results sign in for real.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>

#include <gtest/gtest.h>

#include <filesystem>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// Unsigned GET on one role. The response headers are sent to standard error, so they end up in the
// reply's error text and the body stays as the server sent it.
CurlReply get(const EmulatorProcess& emulator, const std::string& role, const std::string& target)
{
    CurlRequest request;
    request.url = emulator.url(role) + target;
    request.options = {"-D", "/dev/stderr"};
    return runCurl(emulator, request);
}

// Unsigned POST of a JSON object, as a page's own script would send it, without the application's
// key pair.
CurlReply postJson(const EmulatorProcess& emulator, const std::string& url, const QJsonObject& body)
{
    CurlRequest request;
    request.method = "POST";
    request.url = url;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    request.contentType = "application/json";
    return runCurl(emulator, request);
}

// GET on the account server signed with the application's key pair. The query is part of the
// signed target, so it must be complete before the call.
CurlReply signedGet(const EmulatorProcess& emulator, const std::string& target)
{
    CurlRequest request;
    request.url = emulator.url("account") + target;
    return signedCurl(emulator, request, appKeyPair(emulator));
}

// The accounts a sign-in ticket offers, as the account API answers them.
std::vector<std::string> ticketUsers(const EmulatorProcess& emulator, const std::string& ssid)
{
    // A refused ticket has no user list in its reply, so the result is then empty and a comparison
    // with expected ids fails cleanly.
    std::vector<std::string> ids;
    for (const auto& user :
         signedGet(emulator, "/api/v3/authed/users?ssid=" + ssid).json().value("login_users").toArray())
        ids.push_back(user.toObject().value("userid").toString().toStdString());
    return ids;
}

// Takes the next scan from the account server. The result is empty while none is waiting, and a
// scan that has been returned is not returned again.
std::string pollScan(const EmulatorProcess& emulator)
{
    return get(emulator, "account", "/v1/qrcodelogin/poll").json().value("ssid").toString().toStdString();
}

} // namespace

// Covers both ends of the page support: what is served under "/pages/", and how a report from a
// page gets back to the test.
TEST(EmulatorPages, TestPagesOnEveryHttpsRoleAndReportsRecorded)
{
    EmulatorProcess emulator;
    for (const char* role : {"kwel", "account", "drive", "provider"}) {
        SCOPED_TRACE(role);
        CurlReply page = get(emulator, role, "/pages/bridge.html");
        EXPECT_EQ(200, page.status);
        // The content type is looked for in the error text because the helper sends the response
        // headers there.
        EXPECT_NE(std::string::npos, page.error.find("Content-Type: text/html; charset=utf-8"));
        EXPECT_NE(std::string::npos, page.body.find("cefQuery"));
    }
    // None of these may be served: a missing file, a path that leaves the folder, a hidden file
    // and the folder itself. The slash is percent-encoded because curl would otherwise resolve the
    // ".." before sending, and the server would never see it.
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
    // The last recorded request is read next, which needs a list that is not empty.
    ASSERT_FALSE(recorded.empty());
    EXPECT_EQ("frame called", recorded.back().body);
}

TEST(EmulatorPages, TheProviderIsAnOutsideSite)
{
    EmulatorProcess emulator;
    QJsonObject deployment = emulator.deployment();
    // The provider must not look like one of the service's own servers: it is absent from the
    // server list and, below, from the trusted web origins.
    EXPECT_FALSE(deployment.value("servers").toObject().contains("provider"));
    QJsonArray origins = deployment.value("webOrigins").toArray();
    // The array is compared as a whole, so an added, missing or reordered origin fails the test.
    EXPECT_EQ((QJsonArray{QString::fromStdString(emulator.url("kwel")), QString::fromStdString(emulator.url("account")),
                          QString::fromStdString(emulator.url("drive")),
                          QString::fromStdString(emulator.url("membershipWeb"))}),
              origins);
    // The provider has a host name of its own, so a browser sees it as a different site and not
    // just as a different port.
    EXPECT_EQ("https://provider.localhost:" + std::to_string(emulator.port("provider")), emulator.url("provider"));
}

TEST(EmulatorPages, QrPageHandsOutScansInOrder)
{
    EmulatorProcess emulator;
    // The page needs an access id and accepts the "miniprogram" type. The two requests after this
    // one each break one of these conditions.
    EXPECT_EQ(200, get(emulator, "account", "/v1/qrcodelogin?accessid=804391527&qrcodetype=miniprogram").status);
    EXPECT_EQ(400, get(emulator, "account", "/v1/qrcodelogin?qrcodetype=miniprogram").status);
    EXPECT_EQ(400, get(emulator, "account", "/v1/qrcodelogin?accessid=804391527&qrcodetype=web").status);

    // Polling before any scan reports that the page is still waiting, and this is not an error.
    EXPECT_TRUE(get(emulator, "account", "/v1/qrcodelogin/poll").json().value("waiting").toBool());
    // Two scans are queued before the first poll, so the polls below can show the order: first in,
    // first out, and empty after the second.
    emulator.control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-ada-0001"}});
    emulator.control("POST", "/qr/scan", QJsonObject{{"ssid", "ssid-bo-0001"}});
    EXPECT_EQ("ssid-ada-0001", pollScan(emulator));
    EXPECT_EQ("ssid-bo-0001", pollScan(emulator));
    EXPECT_EQ("", pollScan(emulator));
    // A scan without a ticket is refused, which the control helper turns into an exception.
    EXPECT_THROW(emulator.control("POST", "/qr/scan", QJsonObject{}), std::runtime_error);

    // The demo button scans as the fixture's first user with a fresh ticket.
    CurlRequest demo;
    demo.method = "POST";
    demo.url = emulator.url("account") + "/v1/qrcodelogin/demoscan";
    ASSERT_EQ(200, runCurl(emulator, demo).status);
    // The button puts its ticket into the same queue as the control interface, so it is fetched by
    // an ordinary poll. Its value is not known beforehand, so the test asks which user it stands
    // for.
    std::string ssid = pollScan(emulator);
    ASSERT_FALSE(ssid.empty());
    EXPECT_EQ(std::vector<std::string>{"100001"}, ticketUsers(emulator, ssid));
}

// Follows each result of the form to the user it signs in, since a status of 200 alone would not
// prove that the ticket or code works.
TEST(EmulatorPages, AccountFormGivesATicketOrACodeForTheRightPasswordOrTextMessageCode)
{
    EmulatorProcess emulator;
    const std::string form = emulator.url("account") + "/v1/accountlogin";
    EXPECT_EQ(200, get(emulator, "account", "/v1/accountlogin?hide=back").status);

    // Without a "reply" member the form answers with a sign-in ticket.
    CurlReply ticket = postJson(emulator, form, {{"account", "ada"}, {"password", "Ada-passw0rd"}});
    ASSERT_EQ(200, ticket.status) << ticket.body;
    EXPECT_EQ(std::vector<std::string>{"100001"},
              ticketUsers(emulator, ticket.json().value("ssid").toString().toStdString()));

    // With "reply" set to "code" the same form gives a one-off code instead, which a signed
    // request trades for a session. This attempt also uses the e-mail address, so both ways of
    // naming the account are covered.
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
    // A wrong password and an unknown account share status 403 and differ in the result name. An
    // empty account is a malformed request and gets 400.
    for (const Refusal& refusal :
         {Refusal{"ada", "wrong", 403, "wrongPassword"}, Refusal{"nobody", "x", 403, "InvalidAccount"},
          Refusal{"", "x", 400, "InvalidArgument"}}) {
        SCOPED_TRACE(refusal.account);
        CurlReply reply = postJson(emulator, form, {{"account", refusal.account}, {"password", refusal.password}});
        EXPECT_EQ(refusal.status, reply.status);
        EXPECT_EQ(refusal.result, reply.json().value("result").toString());
    }

    // The text-message tab: a code goes only to a known phone that may sign in, and only that code passes.
    const std::string sms = form + "/sms";
    EXPECT_EQ("UserNotExists", postJson(emulator, sms, {{"phone", "13900000000"}}).json().value("result").toString());
    EXPECT_EQ("UserIsBanned", postJson(emulator, sms, {{"phone", "13800000003"}}).json().value("result").toString());
    // The same request is posted before and after the message is sent. It fails the first time
    // because no code has gone to this phone yet, and passes later with nothing in it changed.
    const QJsonObject unsent{{"phone", "13800000001"}, {"smscode", "246810"}, {"reply", "code"}};
    EXPECT_EQ("InvalidCaptcha", postJson(emulator, form, unsent).json().value("result").toString());
    ASSERT_EQ(200, postJson(emulator, sms, {{"phone", "13800000001"}}).status);
    // After the message has gone out, another code is still refused, and that failed try does not
    // use up the right one, which is accepted next.
    QJsonObject wrong = unsent;
    wrong["smscode"] = "000000";
    EXPECT_EQ("InvalidCaptcha", postJson(emulator, form, wrong).json().value("result").toString());
    CurlReply smsCode = postJson(emulator, form, unsent);
    ASSERT_EQ(200, smsCode.status) << smsCode.body;
    EXPECT_EQ("100001",
              signedGet(emulator, "/api/session/exchange/" + smsCode.json().value("randCode").toString().toStdString())
                  .json()
                  .value("userid")
                  .toString());
}

// Follows the sign-in through another service: the account server names the page, the page checks
// its callback, and the ticket endpoint hands out the ticket.
TEST(EmulatorPages, OutsideLoginPageIsTheProvidersAndGoesBackOnlyToTheAccountServer)
{
    EmulatorProcess emulator;
    const std::string callback = emulator.url("account") + "/v1/verifycallbackapp";
    CurlReply named = signedGet(emulator,
                                "/api/v3/oauth/url?keeponline=1&lt=applogin&utype=qq&action=verify&cb=" + callback +
                                    "&from=pclogin&zorvmobile=false");
    ASSERT_EQ(200, named.status) << named.body;
    const std::string page = named.json().value("url").toString().toStdString();
    // Just the start of the address is compared, because the state value behind it is not known to
    // the test.
    EXPECT_EQ(0u, page.rfind(emulator.url("provider") + "/oauth/authorize?utype=qq&state=", 0)) << page;
    // The address is cut down to its path and query because the helper puts the role's base
    // address in front again.
    EXPECT_EQ(200, get(emulator, "provider", targetOf(page)).status);

    // A query that ends in "=" gets the real callback appended in the loop, so the first two rows
    // differ in the service alone. The third carries a callback on the provider's own host and the
    // fourth has none, and both are refused although their service is known.
    const struct {
        const char* query;
        int status;
    } pages[] = {
        {"utype=dingtalk&cb=", 200},
        {"utype=wechat&cb=", 400},
        {"utype=qq&cb=https%3A%2F%2Fprovider.localhost%2Fsteal", 400},
        {"utype=qq", 400},
    };
    for (const auto& row : pages) {
        SCOPED_TRACE(row.query);
        std::string target = "/oauth/authorize?" + std::string(row.query);
        // The callback must be percent-encoded here. "utype=dingtalk&cb=" becomes
        // "utype=dingtalk&cb=https%3A%2F%2F" and so on, whereas "utype=qq" ends in "q" and is sent
        // unchanged.
        if (target.back() == '=')
            target += QUrl::toPercentEncoding(QString::fromStdString(callback)).toStdString();
        EXPECT_EQ(row.status, get(emulator, "provider", target).status);
    }

    // Its tickets sign in as the fixture's first user.
    const std::string ticketUrl = emulator.url("provider") + "/oauth/authorize/ticket";
    for (const char* service : {"qq", "dingtalk"}) {
        SCOPED_TRACE(service);
        CurlReply ticket = postJson(emulator, ticketUrl, {{"utype", service}});
        ASSERT_EQ(200, ticket.status) << ticket.body;
        EXPECT_EQ(std::vector<std::string>{"100001"},
                  ticketUsers(emulator, ticket.json().value("ssid").toString().toStdString()));
    }
    // The endpoint applies the same list of services as the page, so a caller cannot get round the
    // page by posting directly.
    EXPECT_EQ(400, postJson(emulator, ticketUrl, {{"utype", "wechat"}}).status);

    // The callback page needs a ticket in its query and refuses a request without one.
    EXPECT_EQ(200, get(emulator, "account", "/v1/verifycallbackapp?ssid=ssid-ada-0001").status);
    EXPECT_EQ(400, get(emulator, "account", "/v1/verifycallbackapp").status);
}

TEST(EmulatorPages, SecondVerificationPageLetsItsTicketSignIn)
{
    EmulatorProcess emulator;
    // The ticket is added by the test and belongs to the second user, whose sign-in needs the
    // additional verification.
    emulator.addTicket(QJsonObject{{"ssid", "ssid-bo-page"}, {"userids", QJsonArray{"100002"}}});
    // Repeats the same signed login with the same ticket on each call, so a changed answer can
    // come only from what happened in between.
    auto appLogin = [&] {
        CurlRequest request;
        request.method = "POST";
        request.url = emulator.url("account") + "/api/v3/app/login";
        request.body = R"({"ssid":"ssid-bo-page"})";
        request.contentType = "application/json";
        return signedCurl(emulator, request, appKeyPair(emulator));
    };
    EXPECT_EQ("SecondVerifyFail", appLogin().json().value("result").toString());

    const std::string fixed = "/v1/saveverify?from=pczorvdocs&logintype=applogin";
    // The first row is complete and correct, and the others each change one thing. An unsupported
    // origin or a missing ticket is a malformed request with 400, while a user that does not
    // belong to the ticket, or an unknown ticket, is refused with 403.
    const struct {
        std::string target;
        int status;
    } pages[] = {
        {fixed + "&userid=100002&ssid=ssid-bo-page", 200},
        {"/v1/saveverify?from=web&logintype=applogin&userid=100002&ssid=ssid-bo-page", 400},
        {fixed + "&userid=100001&ssid=ssid-bo-page", 403},
        {fixed + "&userid=100002&ssid=ssid-unknown", 403},
        {fixed + "&userid=100002", 400},
    };
    for (const auto& row : pages) {
        SCOPED_TRACE(row.target);
        EXPECT_EQ(row.status, get(emulator, "account", row.target).status);
    }

    const std::string save = emulator.url("account") + "/v1/saveverify";
    // Saving for a user that the ticket does not offer is refused. The login after it must still
    // fail, which shows that neither this attempt nor opening the page above counted as a
    // verification.
    EXPECT_EQ(403, postJson(emulator, save, {{"userid", "100001"}, {"ssid", "ssid-bo-page"}}).status);
    EXPECT_EQ("SecondVerifyFail", appLogin().json().value("result").toString());
    // With the matching user the verification is stored for the ticket, and the login that failed
    // twice now succeeds.
    EXPECT_EQ(200, postJson(emulator, save, {{"userid", "100002"}, {"ssid", "ssid-bo-page"}}).status);
    CurlReply signedIn = appLogin();
    ASSERT_EQ(200, signedIn.status) << signedIn.body;
    EXPECT_EQ("100002", signedIn.json().value("session").toObject().value("userid").toString());
}

// The drive page lists the signed-in user's current files, newest first, in the records that the client's
// download function reads; a fixture's generated file is made once into the state folder and kept.
TEST(EmulatorPages, TheDrivePageListsTheSignedInUsersFilesNewestFirst)
{
    EmulatorProcess emulator;
    // The time is later than that of the fixture's files, so this one has to come first in the
    // list. Its name is not ASCII and also passes through the control interface.
    emulator.addCloudFile(QJsonObject{{"fileid", "820001"},
                                      {"groupid", "300001"},
                                      {"userid", "100001"},
                                      {"name", "新文件.md"},
                                      {"store", "sx3"},
                                      {"bytes", "hello"},
                                      {"mtime", 1800000000}});
    // Belongs to another user and must not appear in the list below.
    emulator.addCloudFile(QJsonObject{{"fileid", "820002"}, {"userid", "100002"}, {"store", "sx3"}, {"bytes", "bo"}});
    // Has the same file id as a fixture file but carries a history id, which marks it as an older
    // version. The list must show the current file once and leave this one out.
    emulator.addCloudFile(QJsonObject{{"fileid", "810001"},
                                      {"historyid", "9"},
                                      {"userid", "100001"},
                                      {"store", "sx3"},
                                      {"bytes", "an older version"}});
    // Asks for the list as a browser would, identified by the session cookie and without a
    // signature. An empty text sends no Cookie header.
    auto list = [&emulator](const std::string& cookie) {
        CurlRequest request;
        request.url = emulator.url("drive") + "/drive/files";
        if (!cookie.empty())
            request.headers = {"Cookie: " + cookie};
        return runCurl(emulator, request);
    };

    const CurlReply ada = list("zorv_sid=sid-ada-0001");
    ASSERT_EQ(200, ada.status) << ada.body;
    const QJsonArray files = ada.json().value("files").toArray();
    std::vector<std::string> ids;
    for (const QJsonValue& file : files)
        ids.push_back(file.toObject().value("id").toString().toStdString());
    // One comparison covers the order and both exclusions: the new file is first, the other user's
    // file is absent, and 810001 appears once.
    EXPECT_EQ((std::vector<std::string>{"820001", "810001", "810002"}), ids);
    // The record is compared as a whole, so extra members fail too. The size of 49152 is that of
    // the current file, not of the short older version added above.
    EXPECT_EQ((QJsonObject{{"id", "810001"},
                           {"groupid", "300001"},
                           {"fname", "项目计划.docx"},
                           {"fsize", 49152},
                           {"ftype", "file"},
                           {"mtime", 1717405920}}),
              files.at(1).toObject());

    // No cookie and an unknown session get the same refusal, so the answer does not reveal which
    // of the two it was.
    for (const char* cookie : {"", "zorv_sid=sid-nobody"}) {
        SCOPED_TRACE(cookie);
        const CurlReply refused = list(cookie);
        EXPECT_EQ(403, refused.status);
        EXPECT_EQ("userNotLogin", refused.json().value("result").toString());
    }

    // The generated file is named after its id and size, here 810001 and 49152, and must really
    // have that many bytes.
    const std::string generated = emulator.stateDir() + "/fixture-files/810001-49152";
    ASSERT_TRUE(std::filesystem::exists(generated));
    EXPECT_EQ(49152u, std::filesystem::file_size(generated));
    // The time and the content are taken before the restart and compared after it. An unchanged
    // time shows that the file was not written again, and the content check covers a rewrite that
    // the time would not reveal.
    const auto made = std::filesystem::last_write_time(generated);
    const std::string bytes = runTool({"cat", generated}).out;
    emulator.restart();
    EXPECT_EQ(made, std::filesystem::last_write_time(generated));
    EXPECT_EQ(bytes, runTool({"cat", generated}).out);
}
