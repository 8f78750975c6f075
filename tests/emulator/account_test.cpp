// The emulated account server: sign-in roads end in sessions that the session endpoints know, tickets are
// spent once, refusals carry the service's codes, and the record queries answer the service's shapes.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// QJsonObject members take no std::string, so such texts are converted first.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

// Sends signed JSON requests to one emulator's account server. The server's URL is asked for at
// each request, but the key pair is taken once, at construction. The emulator is held by reference
// and must outlive the object.
class AccountServer {
public:
    explicit AccountServer(const EmulatorProcess& emulator) : emulator_(emulator), app_(appKeyPair(emulator)) {}

    CurlReply get(const std::string& target, std::vector<std::string> headers = {}) const
    {
        CurlRequest request;
        request.url = emulator_.url("account") + target;
        request.headers = std::move(headers);
        return signedCurl(emulator_, request, app_);
    }

    // The body is sent whatever the method is: a DELETE with `{}` carries the two characters "{}"
    // and a JSON content type.
    CurlReply send(const std::string& method, const std::string& target, const QJsonObject& body,
                   std::vector<std::string> headers = {}) const
    {
        CurlRequest request;
        request.method = method;
        request.url = emulator_.url("account") + target;
        request.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
        request.contentType = "application/json";
        request.headers = std::move(headers);
        return signedCurl(emulator_, request, app_);
    }

    CurlReply post(const std::string& target, const QJsonObject& body, std::vector<std::string> headers = {}) const
    {
        return send("POST", target, body, std::move(headers));
    }

    // The session id as the client puts it in a path.
    std::string enciphered(const std::string& text) const { return opensslTextCipher(text, app_.secretKey); }
    // A literal converts to std::string as well as to QJsonValue, so without this overload such a
    // call would be ambiguous.
    std::string enciphered(const char* text) const { return enciphered(std::string(text)); }
    // A member that is missing or not a string turns into the empty text here, so a bad reply
    // shows up as a refused session id in the request that follows.
    std::string enciphered(const QJsonValue& text) const { return enciphered(text.toString().toStdString()); }

private:
    const EmulatorProcess& emulator_;
    KeyPair app_;
};

// Checks the three marks of a refusal: the HTTP status, the code in `result` and the presence of
// `msg`, whose wording is left open. gtest reports a failure at these lines, not at the caller's,
// so the body is printed to help tell the requests apart.
void expectRefusal(const CurlReply& reply, int status, const char* result)
{
    EXPECT_EQ(reply.status, status) << reply.body;
    EXPECT_EQ(reply.json().value("result").toString(), result) << reply.body;
    EXPECT_TRUE(reply.json().contains("msg")) << reply.body;
}

} // namespace

TEST(EmulatorAccount, PasswordSignInDeciphersThePasswordAndTheSessionLivesUntilSignOut)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);
    // The `encrypt` member says that the password is enciphered; other tests leave it out and send
    // the plain password.
    CurlReply signIn = account.post(
        "/api/signin", {{"account", "ada"}, {"password", qs(account.enciphered("Ada-passw0rd"))}, {"encrypt", true}});
    ASSERT_EQ(signIn.status, 200) << signIn.body;
    QJsonObject session = signIn.json();
    for (const char* member : {"accessid", "secretkey", "zorv_sid", "token"})
        EXPECT_FALSE(session.value(member).toString().isEmpty()) << member;
    EXPECT_EQ(session.value("userid").toString(), "100001");
    // Compared as a JSON value, because toBool() would also give false for a missing member.
    EXPECT_EQ(session.value("firstlogin"), QJsonValue(false));
    EXPECT_EQ(session.value("loginmode").toString(), "password");

    // The same session is named in two ways in this test: enciphered in the path here, and as
    // plain text in the cookie below.
    std::string sessionPath = "/api/session/" + account.enciphered(session.value("zorv_sid"));
    CurlReply info = account.get(sessionPath);
    ASSERT_EQ(info.status, 200) << info.body;
    EXPECT_EQ(info.json().value("zorv_sid"), session.value("zorv_sid"));
    EXPECT_EQ(info.json().value("accessid"), session.value("accessid"));

    CurlReply detail = account.get(sessionPath + "/detail");
    EXPECT_EQ(detail.json().value("userid").toString(), "100001");
    EXPECT_EQ(detail.json().value("extends").toObject().value("loginmode").toString(), "password");

    // The fork is made while the first session still lives. It must have the same user and another
    // id, since it is used again after the first one has ended.
    CurlReply fork = account.post(sessionPath + "/fork", {});
    EXPECT_EQ(fork.json().value("userid").toString(), "100001");
    EXPECT_NE(fork.json().value("zorv_sid"), session.value("zorv_sid"));

    std::string cookie = "Cookie: zorv_sid=" + session.value("zorv_sid").toString().toStdString();
    CurlReply check = account.post("/p/auth/check", {{"with_comes_from", true}}, {cookie});
    ASSERT_EQ(check.status, 200) << check.body;
    EXPECT_EQ(check.json().value("result").toString(), "ok");
    EXPECT_EQ(check.json().value("user").toObject().value("nickname").toString(), "Ada");
    // The member is there because the request asked for it with `with_comes_from`.
    EXPECT_EQ(check.json().value("user").toObject().value("comes_from").toString(), "web");

    // Signing out through the path must also end the session for the cookie, so both ways are
    // tried again with the requests that worked before.
    EXPECT_EQ(account.send("DELETE", sessionPath, {}).status, 200);
    expectRefusal(account.get(sessionPath), 403, "userNotLogin");
    expectRefusal(account.post("/p/auth/check", {{"with_comes_from", false}}, {cookie}), 403, "userNotLogin");
    // The fork is a session of its own.
    EXPECT_EQ(account.get("/api/session/" + account.enciphered(fork.json().value("zorv_sid"))).status, 200);
}

TEST(EmulatorAccount, PasswordSignInRefusalsCarryTheServiceCodes)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);
    // Enciphers whatever password it is given, so the refusals of its calls are about the account
    // or the password and not about a malformed cipher text.
    auto signIn = [&account](const char* name, const std::string& password) {
        return account.post("/api/signin",
                            {{"account", name}, {"password", qs(account.enciphered(password))}, {"encrypt", true}});
    };
    // Differs from the right password in the case of its last letter alone.
    expectRefusal(signIn("ada", "Ada-passw0rD"), 403, "wrongPassword");
    // The empty password is enciphered like the others, so it is a wrong password (403) and not a
    // malformed request (400).
    expectRefusal(signIn("ada", ""), 403, "wrongPassword");
    expectRefusal(signIn("nobody", "x"), 403, "InvalidAccount");
    expectRefusal(signIn("cy", "Cy-passw0rd"), 403, "UserIsBanned");
    // Text that cannot be deciphered and a missing account are both errors of the request itself,
    // hence 400 where the refusals above have 403.
    expectRefusal(account.post("/api/signin", {{"account", "ada"}, {"password", "not-a-cipher!"}, {"encrypt", true}}),
                  400, "InvalidArgument");
    expectRefusal(account.post("/api/signin", {{"password", "x"}}), 400, "InvalidArgument");

    // The first session of a first-time account says so, and only the first.
    CurlReply first = signIn("dee", "Dee-passw0rd");
    EXPECT_EQ(first.json().value("firstlogin"), QJsonValue(true));
    // The same call again, so nothing but the earlier session can account for the changed answer.
    // A sign-in as dee added above these lines would break the check.
    EXPECT_EQ(signIn("dee", "Dee-passw0rd").json().value("firstlogin"), QJsonValue(false));
}

TEST(EmulatorAccount, TicketSignInGoesThroughTheOfferedAccountsAndIsSpentOnce)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);
    // The ticket road has four steps: a verification hands out a ticket (`ssid`), the ticket lists
    // its accounts, one of them is selected, and the login trades the ticket for a session.
    CurlReply verify = account.post("/api/v3/account/verify", {{"account", "ada"}, {"password", "Ada-passw0rd"}});
    ASSERT_EQ(verify.status, 200) << verify.body;
    std::string ssid = verify.json().value("ssid").toString().toStdString();
    ASSERT_FALSE(ssid.empty());

    CurlReply offered = account.get("/api/v3/authed/users?ssid=" + ssid);
    EXPECT_EQ(offered.json().value("need_register"), QJsonValue(false));
    QJsonArray users = offered.json().value("login_users").toArray();
    // Must stop the test on failure, because the next lines index into the array.
    ASSERT_EQ(users.size(), 1);
    EXPECT_EQ(users[0].toObject().value("userid").toString(), "100001");
    // Built from the running emulator's own URL, since its port can differ from run to run.
    EXPECT_EQ(users[0].toObject().value("avatar_url").toString().toStdString(),
              emulator.url("kwel") + "/avatar/100001.png");

    CurlReply selected = account.post("/api/v3/authed/select_user", {{"ssid", qs(ssid)}, {"userid", "100001"}});
    // An empty list means that no second verification is asked for, so the login below can follow
    // at once.
    EXPECT_EQ(selected.json().value("double_check_types").toArray(), QJsonArray());
    // The phone is masked down to its first three and last four digits: 13800000001 becomes
    // 138****0001.
    EXPECT_EQ(selected.json().value("phone").toString(), "138****0001");

    CurlReply login = account.post("/api/v3/app/login", {{"ssid", qs(ssid)}});
    ASSERT_EQ(login.status, 200) << login.body;
    EXPECT_EQ(login.json().value("changepwd"), QJsonValue(false));
    QJsonObject session = login.json().value("session").toObject();
    EXPECT_EQ(session.value("userid").toString(), "100001");
    EXPECT_FALSE(session.value("secretkey").toString().isEmpty());
    // Listing the accounts and selecting one left the ticket usable; the successful login is what
    // spends it.
    expectRefusal(account.post("/api/v3/app/login", {{"ssid", qs(ssid)}}), 403, "userNotLogin");

    // A ticket for two accounts; the chosen one asks for a second verification first.
    CurlReply two = account.get("/api/v3/authed/users?ssid=ssid-two-accounts");
    ASSERT_EQ(two.json().value("login_users").toArray().size(), 2);
    EXPECT_EQ(two.json().value("login_users").toArray()[1].toObject().value("company_name").toString(), "Acme Works");
    CurlReply choice =
        account.post("/api/v3/authed/select_user", {{"ssid", "ssid-two-accounts"}, {"userid", "100002"}});
    EXPECT_EQ(choice.json().value("double_check_types").toArray(), (QJsonArray{"sms"}));
    // The selection above named "sms" as still to be done, so the login is refused although the
    // ticket and the chosen account are both known.
    expectRefusal(account.post("/api/v3/app/login", {{"ssid", "ssid-two-accounts"}}), 403, "SecondVerifyFail");
    // A different ticket, one that logs user 100002 in without a further step. It shows that the
    // refusal above is about the missing verification and not about the user.
    CurlReply verified = account.post("/api/v3/app/login", {{"ssid", "ssid-bo-verified"}});
    EXPECT_EQ(verified.json().value("session").toObject().value("userid").toString(), "100002");
    // A ticket can select just the accounts it was issued for, and 100002 is not among this one's.
    expectRefusal(account.post("/api/v3/authed/select_user", {{"ssid", "ssid-ada-0001"}, {"userid", "100002"}}), 403,
                  "InvalidAccount");

    // An outside account without an account of the service.
    CurlReply newcomer = account.get("/api/v3/authed/users?ssid=ssid-newcomer");
    EXPECT_EQ(newcomer.json().value("need_register"), QJsonValue(true));
    CurlReply outside = account.get("/api/v3/oauth/unregister/info?ssid=ssid-newcomer");
    EXPECT_EQ(outside.json().value("nickname").toString(), "Newcomer");
    EXPECT_EQ(outside.json().value("auth_type").toString(), "wechat");
    // The code differs from that of a spent ticket: this one is still known, as the two queries
    // above show, but has no account to sign in to.
    expectRefusal(account.post("/api/v3/app/login", {{"ssid", "ssid-newcomer"}}), 403, "UserNotExists");
    // Leaving the ticket out is an error of the request, so 400 and not 403.
    expectRefusal(account.get("/api/v3/authed/users"), 400, "InvalidArgument");
}

TEST(EmulatorAccount, CodeAndOutsideAccountVerificationsHandOutTickets)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);
    // Follows the ticket of a verification to the accounts it offers. The tests below judge a
    // verification by these, so it is not enough that some ticket came back. If the verification
    // was refused, the ticket is empty.
    auto usersOf = [&account](const CurlReply& verification) {
        std::string ssid = verification.json().value("ssid").toString().toStdString();
        return account.get("/api/v3/authed/users?ssid=" + ssid).json();
    };
    // The code is the one accepted further down, but it has not been requested yet, so it must be
    // refused like a wrong one.
    expectRefusal(account.post("/api/v3/sms/verify", {{"phone", "13800000001"}, {"smscode", "246810"}}), 403,
                  "InvalidCaptcha");
    EXPECT_EQ(account.post("/p/sms", {{"phone", "13800000001"}, {"action", "login"}}).status, 200);
    expectRefusal(account.post("/api/v3/sms/verify", {{"phone", "13800000001"}, {"smscode", "000000"}}), 403,
                  "InvalidCaptcha");
    // The wrong attempt just before must not have used up the code that was sent.
    CurlReply sms =
        account.post("/api/v3/sms/verify", {{"phone", "13800000001"}, {"smscode", "246810"}, {"keeponline", "1"}});
    EXPECT_EQ(usersOf(sms).value("login_users").toArray()[0].toObject().value("userid").toString(), "100001");

    QJsonObject qq{{"utype", "qq"}, {"access_token", "qq-token-ada"}, {"thirdid", "qq-ada"}};
    EXPECT_EQ(usersOf(account.post("/api/v3/app/oauth/verify", qq)).value("login_users").toArray().size(), 1);
    // The outside account is known, but its token no longer matches.
    qq["access_token"] = "stolen";
    expectRefusal(account.post("/api/v3/app/oauth/verify", qq), 403, "InvalidAccount");
    // The token is still the one refused above; the id alone is new. An unknown outside account
    // gets a ticket that leads to registration instead of a refusal.
    qq["thirdid"] = "qq-someone-new";
    EXPECT_EQ(usersOf(account.post("/api/v3/app/oauth/verify", qq)).value("need_register"), QJsonValue(true));

    // Users and tickets added at run time behave as the fixture's.
    emulator.addUser({{"userid", "200001"}, {"account", "eve"}, {"password", "Eve-pw"}, {"nickname", "Eve"}});
    // The ticket refers to its user by id, so it comes after the user it names.
    emulator.addTicket({{"ssid", "ssid-eve"}, {"userids", QJsonArray{"200001"}}});
    // No select_user call comes between, as the ticket names a single account.
    CurlReply login = account.post("/api/v3/app/login", {{"ssid", "ssid-eve"}});
    EXPECT_EQ(login.json().value("session").toObject().value("userid").toString(), "200001");
}

TEST(EmulatorAccount, RecordQueriesAnswerTheServiceShapes)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);
    const std::string sid = "ZORV-Sid: sid-ada-0001";
    // One row for each query: the target, its extra headers and the checks on the parsed reply.
    // The loop below has already checked for status 200 when `check` runs, so a row for a further
    // query needs its own expectations alone.
    struct Case {
        const char* target;
        std::vector<std::string> headers;
        std::function<void(const QJsonObject&)> check;
    };
    const Case cases[] = {
        {"/api/v3/mine?attrs=profile",
         {sid},
         [](const QJsonObject& reply) {
             EXPECT_EQ(reply.value("userid").toString(), "100001");
             EXPECT_EQ(reply.value("role").toArray(), QJsonArray{"user"});
             EXPECT_EQ(reply.value("extends").toObject().value("profile").toObject().value("job_title").toString(),
                       "Analyst");
         }},
        {"/api/user/100001?with_comes_from=false",
         {},
         [](const QJsonObject& reply) {
             EXPECT_EQ(reply.value("result").toString(), "ok");
             EXPECT_EQ(reply.value("user").toObject().value("phonenumber").toString(), "13800000001");
             // The target asked for `with_comes_from=false`, so the member must be absent, not
             // empty.
             EXPECT_FALSE(reply.value("user").toObject().contains("comes_from"));
             // The password is part of the emulator's user data but must not leave it in a record.
             EXPECT_FALSE(reply.value("user").toObject().contains("password"));
         }},
        {"/api/users/100001",
         {},
         [](const QJsonObject& reply) {
             EXPECT_EQ(reply.value("exp").toInt(), 120);
             EXPECT_EQ(reply.value("vip").toObject().value("memberid").toInt(), 20);
             EXPECT_EQ(reply.value("privilege").toArray()[0].toObject().value("spid").toString(), "pdf");
         }},
        {"/api/users/100002",
         {},
         [](const QJsonObject& reply) {
             // Checks the type and not the value, because toInt() would read a missing member as 0
             // and hide that it is absent.
             for (const char* member : {"exp", "level", "wealth", "total_buy", "total_cost"})
                 EXPECT_TRUE(reply.value(member).isDouble()) << member;
         }},
        {"/api/v3/mine/vips",
         {sid},
         [](const QJsonObject& reply) {
             EXPECT_GT(reply.value("server_time").toDouble(), 0);
             EXPECT_EQ(reply.value("vips").toArray().size(), 1);
         }},
        {"/api/space/user/100001",
         {},
         [](const QJsonObject& reply) {
             // The total is 10 * 1024 * 1024 * 1024, beyond the range of a 32-bit int, so it is
             // read as a double.
             EXPECT_EQ(reply.value("total").toDouble(), 10737418240.0);
             EXPECT_TRUE(reply.value("used").isDouble());
             EXPECT_TRUE(reply.value("available").isDouble());
         }},
        {"/p/bind/status",
         {sid},
         [](const QJsonObject& reply) {
             EXPECT_EQ(reply.value("email").toObject().value("status").toString(), "checked");
             EXPECT_EQ(reply.value("qq").toObject().value("nickname").toString(), "ada-qq");
         }},
        {"/api/v3/bind/check?type=phone&value=13800000001",
         {},
         [](const QJsonObject& reply) {
             // Compared as a JSON value: the id must be a string, and the number 100001 would
             // fail. The next row asks for a value that nobody has bound and expects an empty
             // string there, not a refusal.
             EXPECT_EQ(reply.value("userid"), QJsonValue("100001"));
             EXPECT_EQ(reply.value("result").toString(), "ok");
         }},
        {"/api/v3/bind/check?type=email&value=nobody%40example.com",
         {},
         [](const QJsonObject& reply) { EXPECT_EQ(reply.value("userid"), QJsonValue("")); }},
        {"/api/100001/identity",
         {},
         [](const QJsonObject& reply) {
             // The two flags differ in type: `verified` is a number, `need_verify` a boolean.
             EXPECT_EQ(reply.value("verified").toInt(), 1);
             EXPECT_EQ(reply.value("need_verify"), QJsonValue(false));
         }},
        {"/api/user/100001/avatar/uptoken",
         {},
         [](const QJsonObject& reply) {
             QJsonObject token = reply.value("uptoken").toObject();
             for (const char* member : {"token", "accesskey", "secretkey", "sessiontoken", "bucket", "key"})
                 EXPECT_TRUE(token.value(member).isString()) << member;
             // The expiry is a number, unlike the six members above, which must be strings.
             EXPECT_TRUE(token.value("expires").isDouble());
         }},
        {"/api/company/42",
         {},
         [](const QJsonObject& reply) { EXPECT_EQ(reply.value("name").toString(), "Acme Works"); }},
        {"/api/v3/bind/status?userid=100001",
         {},
         [](const QJsonObject& reply) {
             // Here the bound value sits in an object for its kind. The two rows below ask for the
             // same mail and phone one at a time and find the text directly under the kind's name.
             EXPECT_EQ(reply.value("phone").toObject().value("value").toString(), "13800000001");
             EXPECT_EQ(reply.value("email").toObject().value("value").toString(), "ada@example.com");
         }},
        {"/api/bind/100001/email",
         {},
         [](const QJsonObject& reply) { EXPECT_EQ(reply.value("email").toString(), "ada@example.com"); }},
        {"/api/bind/100001/phone",
         {},
         [](const QJsonObject& reply) { EXPECT_EQ(reply.value("phone").toString(), "13800000001"); }},
        {"/p/signin/login_twice_verify/status",
         {sid},
         [](const QJsonObject& reply) {
             EXPECT_EQ(reply.value("userid").toString(), "100001");
             EXPECT_EQ(reply.value("twice_verify_status").toString(), "off");
         }},
        {"/p/wechat/mp/sigin_remminde",
         {sid},
         [](const QJsonObject& reply) { EXPECT_EQ(reply.value("open"), QJsonValue(true)); }},
    };
    for (const auto& test : cases) {
        // Adds the target to the message of a failure in the row, since the checks inside the
        // lambdas do not mention it.
        SCOPED_TRACE(test.target);
        CurlReply reply = account.get(test.target, test.headers);
        // A failure here ends the whole test, so the rows after it and the refusals below are not
        // run; a failed check inside a lambda lets the loop go on.
        ASSERT_EQ(reply.status, 200) << reply.body;
        test.check(reply.json());
    }

    // A missing user is a refusal with a code of the service, not a 404; that status is expected
    // below for a path the server does not know.
    expectRefusal(account.get("/api/users/999"), 403, "UserNotExists");
    // The first row's request without its session header. The next line sends an unknown session
    // instead and must get the same code.
    expectRefusal(account.get("/api/v3/mine?attrs=profile"), 403, "userNotLogin");
    expectRefusal(account.get("/api/v3/mine/vips", {"ZORV-Sid: no-such-session"}), 403, "userNotLogin");
    expectRefusal(account.get("/api/v3/bind/check?type=fax&value=1"), 400, "InvalidArgument");
    expectRefusal(account.post("/api/server_ok", {}), 405, "MethodNotAllowed");
    CurlReply unknown = account.get("/api/no/such/thing");
    // The reply to an unknown path is plain text, so expectRefusal, which looks for JSON members,
    // does not fit here.
    EXPECT_EQ(unknown.status, 404);
    EXPECT_EQ(unknown.body, "404 page not found\n");
}

TEST(EmulatorAccount, PrivilegesAndTheWebSignInAddress)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);

    CurlRequest pdf;
    pdf.url = emulator.url("pdfPrivilege");
    pdf.headers = {"Cookie: zorv_sid=sid-ada-0001", "partner-name: pdf", "Cookie: zarovo=x"};
    // Sent unsigned through runCurl: the session cookie is what tells the user.
    CurlReply pdfReply = runCurl(emulator, pdf);
    ASSERT_EQ(pdfReply.status, 200) << pdfReply.body;
    EXPECT_EQ(pdfReply.json().value("data").toObject().value("times").toInt(), 3);
    EXPECT_GT(pdfReply.json().value("data").toObject().value("now").toDouble(), 0);
    // The partner name stays and the cookies go, so the refusal is about the missing session.
    pdf.headers = {"partner-name: pdf"};
    expectRefusal(runCurl(emulator, pdf), 403, "userNotLogin");

    CurlRequest tiers;
    tiers.url = emulator.url("kwel") + "/api/config/member_privileges";
    QJsonObject config = runCurl(emulator, tiers).json().value("config").toObject();
    // JSON object keys are strings, so tier 20 is looked up as "20".
    EXPECT_EQ(config.value("20").toObject().value("group_member_num").toInt(), 100);

    CurlRequest adsFree;
    adsFree.url = emulator.url("vasPrivilege") + "/privilege/v1/user/0/100002/ads_free";
    // This server's requests are signed with a key pair of their own, not with the one
    // AccountServer uses.
    EXPECT_EQ(signedCurl(emulator, adsFree, vasKeyPair(emulator)).json().value("result").toString(), "noPrivilege");

    CurlReply redirect =
        account.post("/api/session/redirect/" + account.enciphered("sid-ada-0001"),
                     {{"cb", "https://kwel.localhost/home?a=1"}, {"expires", 0}, {"sync_status", false}});
    ASSERT_EQ(redirect.status, 200) << redirect.body;
    std::string url = redirect.json().value("url").toString().toStdString();
    // rfind with position 0 tries a match at the start alone, so it gives 0 just when the URL
    // begins with the account server's address.
    EXPECT_EQ(url.rfind(emulator.url("account") + "/", 0), 0u) << url;
    // The callback must be percent-encoded as a whole: its own "?a=1" becomes %3Fa%3D1. Left as it
    // is, it would mix with the query of the redirect URL.
    EXPECT_NE(url.find("cb=https%3A%2F%2Fkwel.localhost%2Fhome%3Fa%3D1"), std::string::npos) << url;
}

// The demo's client restores its session at its next start, against an emulator started again on the same
// state folder: the sessions and the users' run-time changes are read back, ended sessions stay ended.
TEST(EmulatorAccount, SessionsAndUserChangesOutliveARestartOnTheSameStateFolder)
{
    EmulatorProcess emulator;
    std::string kept;
    std::string ended;
    {
        // Lives in an inner block, so it is gone before the restart; a new one is built afterwards
        // and takes the key pair afresh.
        AccountServer account(emulator);
        auto signIn = [&account] {
            return account.post("/api/signin", {{"account", "ada"}, {"password", "Ada-passw0rd"}})
                .json()
                .value("zorv_sid")
                .toString()
                .toStdString();
        };
        // Two sign-ins of the same user give two sessions, so that one can be ended while the
        // other goes on.
        kept = signIn();
        ended = signIn();
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(account.send("DELETE", "/api/session/" + account.enciphered(ended), {}).status, 200);
        EXPECT_EQ(account.post("/api/v3/mine", {{"nickname", "Ada L."}}, {"ZORV-Sid: " + kept}).status, 200);
        // A third session is ended through the emulator's own control and not by a request, so
        // both ways of ending are tested across the restart.
        emulator.endSession("sid-ada-0001");
    }
    // Read while the emulator still runs, so the file must be written before it stops. Its owner
    // alone may read and write it (mode 0600), as it holds the sessions. The mask keeps the nine
    // read, write and execute bits.
    const auto permissions = std::filesystem::status(emulator.stateDir() + "/sessions.json").permissions();
    EXPECT_EQ(permissions & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    emulator.restart();
    AccountServer account(emulator);
    EXPECT_EQ(account.get("/api/session/" + account.enciphered(kept)).status, 200);
    // Ended by the DELETE request before the restart; the next line asks for the one ended through
    // the emulator's control.
    expectRefusal(account.get("/api/session/" + account.enciphered(ended)), 403, "userNotLogin");
    expectRefusal(account.get("/api/session/" + account.enciphered("sid-ada-0001")), 403, "userNotLogin");
    // Uses the kept session in the header, so the one query shows both that it still signs the
    // user in and that the new nickname was read back.
    const QJsonObject mine = account.get("/api/v3/mine?attrs=profile", {"ZORV-Sid: " + kept}).json();
    EXPECT_EQ(mine.value("nickname").toString(), "Ada L.");
    // The user's picture of the emulator's own is at this run's port.
    EXPECT_EQ(mine.value("pic").toString().toStdString(), emulator.url("kwel") + "/avatar/100001.png");
    // The kept session must be accepted from the cookie too, after the path and the header above.
    EXPECT_EQ(account.post("/p/auth/check", {{"with_comes_from", false}}, {"Cookie: zorv_sid=" + kept}).status, 200);
}
