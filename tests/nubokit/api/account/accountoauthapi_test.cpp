// Registration of a sign-in ticket's account and OAuth tokens against the emulator's account server.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <string>
#include <vector>

#include "nubokit/api/account/accountoauthapi.h"
#include "nubokit/api/account/accountthirdapi.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/model/account/oauthtoken.h"
#include "nubokit/model/session/session.h"

#include "../../log/tasklog/tasklogtext.h"
#include "../operationtest.h"

using namespace operationtest;
using nubokit::OAuthToken;
using nubokit::Session;

namespace {

// An outside application's key, with characters that must be encoded in a query.
const std::string APP_ID = "app-1";
const std::string APP_KEY = "key &+ 1";
// APP_KEY as a query carries it: space becomes %20, & becomes %26 and + becomes %2b, with
// lower-case hex digits. JSON bodies carry the key unencoded, so tests that look at both places
// need both forms.
const std::string APP_KEY_IN_QUERY = "key%20%26%2b%201";

class AccountOAuthApiTest : public OperationTest {
protected:
    // A fresh authorisation code of the application for "ada".
    static std::string issueCode()
    {
        // Each call asks the emulator for another code, so a test that needs an unspent one calls
        // this again. An answer without a "code" string would give an empty result here, as
        // QJsonValue turns a missing value into an empty string.
        const QJsonObject answer = emulator->control("POST", "/oauth/codes",
                                                     QJsonObject{{"appid", QString::fromStdString(APP_ID)},
                                                                 {"appkey", QString::fromStdString(APP_KEY)},
                                                                 {"userid", "100001"}});
        return answer.value("code").toString().toStdString();
    }

    // Tokens are made up by the server: only whether they came, and the lifetime. The last refresh token
    // heard is kept for the next step.
    std::string showToken(const OAuthToken& token)
    {
        // Overwritten whenever a token is heard, even by an empty one, so a test that needs an
        // earlier refresh token must copy it before running the next operation.
        lastRefreshToken = token.refresh_token;
        return std::string(token.access_token.empty() ? "no access" : "access") + "|" +
            (token.refresh_token.empty() ? "no refresh" : "refresh") + "|" + std::to_string(token.expires_in);
    }

    // Nothing is sent until the returned function is called. It holds its own copies of the key
    // and the code, which lets a table be filled first and run later; it also holds the fixture
    // pointer, so it must not outlive the test. In getToken(APP_KEY, issueCode())() the code is
    // issued first, and the last parentheses run the exchange.
    std::function<std::string()> getToken(const std::string& appKey, const std::string& code)
    {
        return [=] {
            return heardFrom<OAuthToken>([this](const OAuthToken& t) { return showToken(t); },
                                         [&](auto cb) { api.getToken(APP_ID, appKey, code, cb); });
        };
    }
    std::function<std::string()> refresh(const std::string& appKey, const std::string& refreshToken)
    {
        return [=] {
            return heardFrom<OAuthToken>([this](const OAuthToken& t) { return showToken(t); },
                                         [&](auto cb) { api.refreshToken(APP_ID, appKey, refreshToken, cb); });
        };
    }
    std::function<std::string()> appRegister(const std::string& ssid)
    {
        return [=] { return heardFrom<Session>(showSession, [&](auto cb) { api.appRegister(ssid, cb); }); };
    }

    AccountOAuthApi api;
    std::string lastRefreshToken;
};

// The expected request for the operations that post a JSON body; an empty body stands for a
// request that sends none.
Wire post(const std::string& target, const std::string& body)
{
    return {"POST", target, body, {}, {"ZORV-Sid", "Cookie"}, Deployment::appAccessId()};
}

} // namespace

TEST_F(AccountOAuthApiTest, OperationsAgainstTheEmulator)
{
    // One code serves two cases below: the first spends it and the second expects a refusal. The
    // two "ssid-newcomer" cases depend on each other in the same way, so the order of the table
    // matters.
    const std::string code = issueCode();
    // The part of the target shared by the exchanges with the right key. A case with a code
    // appends "&code=" and the code; the empty-code case expects the target to end here, without a
    // bare "code=".
    const std::string tokenTarget =
        "/oauthapi/token?grant_type=authorization_code&appid=app-1&appkey=" + APP_KEY_IN_QUERY;
    const std::vector<Case> cases = {
        {"a ticket without an account registers one", "account", appRegister("ssid-newcomer"),
         post("/api/v3/app/oauth/register", R"({"ssid":"ssid-newcomer"})"), "ok:8*"},
        {"a ticket registers once", "account", appRegister("ssid-newcomer"),
         post("/api/v3/app/oauth/register", R"({"ssid":"ssid-newcomer"})"), "failed:403|userNotLogin*"},
        {"a ticket of an account needs no registration", "account", appRegister("ssid-bo-0001"),
         post("/api/v3/app/oauth/register", R"({"ssid":"ssid-bo-0001"})"),
         "failed:400|InvalidArgument|the ssid already has an account"},
        {"an empty ticket sends an empty body", "account", appRegister(""), post("/api/v3/app/oauth/register", ""),
         "failed:400|InvalidArgument|\"ssid\" is required"},
        {"a code trades for a token pair, the key where the server wants it",
         "account",
         getToken(APP_KEY, code),
         {"GET", tokenTarget + "&code=" + code, "", {}, {"ZORV-Sid"}, Deployment::appAccessId()},
         "ok:access|refresh|7200"},
        {"a code is good once",
         "account",
         getToken(APP_KEY, code),
         {"GET", tokenTarget + "&code=" + code, "", {}, {}, Deployment::appAccessId()},
         "failed:403|InvalidCode*"},
        {"an empty code is left out",
         "account",
         getToken(APP_KEY, ""),
         {"GET", tokenTarget, "", {}, {}, Deployment::appAccessId()},
         "failed:400|InvalidArgument|\"code\" is required"},
        {"a wrong application key is refused",
         "account",
         getToken("other", "c"),
         {"GET",
          "/oauthapi/token?grant_type=authorization_code&appid=app-1&appkey=other&code=c",
          "",
          {},
          {},
          Deployment::appAccessId()},
         "failed:403|InvalidAppKey*"},
        {"an empty application key is left out of a refresh", "account", refresh("", "r-1"),
         post("/oauthapi/token/refresh", R"({"appid":"app-1","refresh_token":"r-1"})"), "failed:403|InvalidAppKey*"},
    };
    runTable(cases);
}

TEST_F(AccountOAuthApiTest, ARefreshTokenTradesForANewPairOnce)
{
    // An assertion, not an expectation, because the remaining steps need a real refresh token.
    ASSERT_EQ("ok:access|refresh|7200", getToken(APP_KEY, issueCode())());
    const std::string first = lastRefreshToken;

    // Forgets the code exchange, so that the wire check below sees the refresh request alone.
    emulator->clearRequests();
    EXPECT_EQ("ok:access|refresh|7200", refresh(APP_KEY, first)());
    expectWire(
        emulator->requests("account"),
        post("/oauthapi/token/refresh", R"({"appid":"app-1","appkey":"key &+ 1","refresh_token":")" + first + R"("})"));
    // The refresh replaced lastRefreshToken, so this compares the new token with the spent one;
    // the spent one is then sent again and must be refused.
    EXPECT_NE(first, lastRefreshToken);

    EXPECT_EQ("failed:403|InvalidToken|the refresh token is unknown, spent or not the application's",
              refresh(APP_KEY, first)());
}

TEST_F(AccountOAuthApiTest, TheTokenIsReadFromItsMemberOrTheRoot)
{
    struct Reply {
        const char* body;
        const char* heard;
    };
    // A "token" member wins over the root even when it is no object: with "token":"x" the
    // access_token beside it is ignored and everything comes back empty. An empty object still
    // counts as success, with lifetime 0, and 7200.9 is cut to 7200. An array is a failure that
    // keeps status 200 and gives the raw body as its message.
    const Reply replies[] = {
        {R"({"token":{"access_token":"a","refresh_token":"r","expires_in":7200}})", "ok:access|refresh|7200"},
        {R"({"access_token":"a","refresh_token":"r","expires_in":7200.9})", "ok:access|refresh|7200"},
        {R"({"token":"x","access_token":"a"})", "ok:no access|no refresh|0"},
        {R"({})", "ok:no access|no refresh|0"},
        {R"([1])", "failed:200||[1]"},
    };
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.body);
        // The canned reply stands in for the server's own, so the code "c" need not have been
        // issued.
        answerWith("account", "/oauthapi/token", reply.body);
        EXPECT_EQ(reply.heard, getToken(APP_KEY, "c")());
    }
}

TEST_F(AccountOAuthApiTest, EveryOperationTriesTheAccountHostsAddressList)
{
    // The two POST operations must make as many attempts as the GET one. The path given here has
    // to match the one its operation requests.
    EXPECT_EQ(7u, attemptsWhenConnectionsBreak("account", "/api/v3/app/oauth/register", appRegister("ssid-bo-0001")));
    EXPECT_EQ(7u, attemptsWhenConnectionsBreak("account", "/oauthapi/token", getToken(APP_KEY, "c")));
    EXPECT_EQ(7u, attemptsWhenConnectionsBreak("account", "/oauthapi/token/refresh", refresh(APP_KEY, "r")));
}

namespace {

// With every transfer dumped in full into the task log.
class AccountOAuthApiDumpTest : public AccountOAuthApiTest {
protected:
    void SetUp() override
    {
        AccountOAuthApiTest::SetUp();
        NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
        DumpHandlerImplInitor::init();
        // Needed for the successful exchanges, which would otherwise not be dumped in full and
        // would leave little to search for secrets.
        NuboConfig::instance()->setNubokitLogDumpAll(true);
    }
    void TearDown() override
    {
        // The switch and the level are set outside the fixture and would outlast it, so both are
        // turned down before the next test runs.
        NuboConfig::instance()->setNubokitLogDumpAll(false);
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
        AccountOAuthApiTest::TearDown();
    }

    // What the log files hold once the log task has written everything.
    std::string logged() { return tasklogtest::writtenTaskLog(folder->path()); }
};

} // namespace

TEST_F(AccountOAuthApiDumpTest, TheApplicationKeyCodeAndTokensNeverReachTheLog)
{
    const std::string code = issueCode();
    ASSERT_EQ("ok:access|refresh|7200", getToken(APP_KEY, code)());
    // Copied before the refresh replaces it, so that both the spent token and its successor can be
    // looked for in the log.
    const std::string refreshToken = lastRefreshToken;
    ASSERT_EQ("ok:access|refresh|7200", refresh(APP_KEY, refreshToken)());
    // A failed exchange is dumped in detail whatever the switch says.
    AccountThirdApi third;
    // The outcome is ignored; the call is here only to put a failed exchange, with a recognisable
    // secret in its path, into the log.
    heardFrom<nubokit::Session>(showSession, [&](auto cb) { third.getExchange("exchange-secret-9", cb); });

    // Read only after the last operation, so that one text covers all three exchanges.
    const std::string log = logged();
    // The requests were dumped, with the secrets' places masked.
    EXPECT_NE(std::string::npos, log.find("/oauthapi/token/refresh")) << log;
    // These positive checks give the search below its meaning: an empty log would hold no secret
    // either. The value after appkey= must have become #, and so must the last path segment of the
    // exchange.
    EXPECT_NE(std::string::npos, log.find("&appkey=#")) << log;
    EXPECT_NE(std::string::npos, log.find("/api/session/exchange/#")) << log;
    // The key is sought in both forms, since the code exchange sends it encoded in the query and
    // the refresh sends it plain in the body. The last entry is spelled as a std::string because a
    // braced list in a range-for needs elements of one type.
    for (const std::string& secret :
         {APP_KEY, APP_KEY_IN_QUERY, code, refreshToken, lastRefreshToken, std::string("exchange-secret-9")}) {
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
    }
}
