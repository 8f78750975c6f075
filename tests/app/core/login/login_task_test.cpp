// The sign-in chains against the emulator, run by a login runner on the global pool, with their outcomes
// delivered to a listener through this thread's event loop.
#include "core/login/login_task.h"
#include "core/qx_core_server.h"

#include "../services_fixture.h"

#include <QThreadPool>

#include <functional>
#include <stdexcept>

using servicestest::ADA_USER_ID;
using servicestest::BO_USER_ID;

namespace {

// Keeps each outcome in order of arrival, so a test can also see that there was a second one or
// none.
class OutcomeRecorder : public ILoginTaskListener {
public:
    void onLoginDone(const TaskData& taskData) override { heard.push_back(taskData); }
    std::vector<TaskData> heard;
};

// Gives "result|code|message|url|new", with the address cut down to the word "url" because it
// varies with the ticket. A registered newcomer reads "1||||new", and a request for the second
// verification reads "2|||url|".
std::string describe(const TaskData& data)
{
    return std::to_string(data.result) + "|" + data.code.toStdString() + "|" + data.message.toStdString() + "|" +
        (data.url.isEmpty() ? "" : "url") + "|" + (data.isNewUser ? "new" : "");
}

class LoginTaskTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        servicestest::ServicesTest::SetUp();
        // The user manager belongs to the core server and not to this fixture, so an account from
        // an earlier test could still be signed in here.
        userMgr()->logout(true);
        runner.reset(new LoginTask(&outcomes));
    }
    void TearDown() override
    {
        // The order matters. A chain goes on after its runner is gone and can still sign a user
        // in, so the pool has to be empty before the logout, or the account would leak into the
        // next test.
        runner.reset();
        QThreadPool::globalInstance()->waitForDone();
        userMgr()->logout(true);
        // The stored session's removal runs on the user manager's own queue: done before the program ends.
        userMgr()->waitForStoredSession();
    }

    static QxCore::QxUserMgr* userMgr() { return QxCore::getCoreServerInstance()->getUserMgr(); }

    // The one outcome of the chain that `start` began.
    TaskData outcomeOf(const std::function<void()>& start)
    {
        // An outcome left from an earlier chain would end the wait below at once and be returned
        // as the new one.
        outcomes.heard.clear();
        start();
        EXPECT_TRUE(processUntil([&] { return !outcomes.heard.empty(); }));
        // Without an outcome the expectation above has already failed, and the empty record keeps
        // front() from being called on an empty vector.
        return outcomes.heard.empty() ? TaskData() : outcomes.heard.front();
    }

    std::string signedInUser()
    {
        QString userId;
        return userMgr()->getUserId(&userId) ? userId.toStdString() : "nobody";
    }

    // Declared before the runner, which holds a pointer to it, so that it is destroyed after the
    // runner.
    OutcomeRecorder outcomes;
    std::unique_ptr<LoginTask> runner;
};

TEST_F(LoginTaskTest, EachChainEndsWithItsOutcome)
{
    // These two tickets are added once, ahead of the table, because the rows name them literally.
    // The second one is used by two rows: the first use spends it, and the last row expects the
    // refusal.
    emulator->addTicket(QJsonObject{{"ssid", "ssid-chain-newcomer"}, {"needRegister", true}});
    emulator->addTicket(
        QJsonObject{{"ssid", "ssid-chain-bo-verified"}, {"userids", QJsonArray{"100002"}}, {"twiceVerified", true}});
    struct Case {
        const char* name;
        std::function<void()> start;
        std::string outcome;
        std::string signedIn;
    };
    // The rows depend on their order, since the last one needs the ticket that an earlier row has
    // spent. The other tickets and the one-time code are made inside the lambdas, when their row
    // runs.
    const Case cases[] = {
        {"ada's ticket", [&] { runner->loginSsid(QString::fromStdString(addTicket("ssid-chain-ada", {ADA_USER_ID}))); },
         "1||||", ADA_USER_ID},
        {"a ticket whose account is registered first", [&] { runner->loginSsid("ssid-chain-newcomer"); }, "1||||new",
         "*"},
        {"bo's ticket asks for the second verification",
         [&] { runner->loginSsid(QString::fromStdString(addTicket("ssid-chain-bo", {BO_USER_ID}))); }, "2|||url|",
         "nobody"},
        {"the ticket from the second verification", [&] { runner->loginSsidByTwiceVerify("ssid-chain-bo-verified"); },
         "1||||", BO_USER_ID},
        {"an unknown ticket", [&] { runner->loginSsid("ssid-nobody"); },
         "0|userNotLogin|the ssid is unknown or has been used||", "nobody"},
        {"ada's account and password", [&] { runner->loginAccount("ada", "Ada-passw0rd"); }, "1||||", ADA_USER_ID},
        {"a wrong password", [&] { runner->loginAccount("ada", "wrong"); }, "0|wrongPassword|*", "nobody"},
        {"a one-time code", [&] { runner->loginRandCode(QString::fromStdString(addSession(ADA_USER_ID).second)); },
         "1||||", ADA_USER_ID},
        {"a spent ticket from the second verification",
         [&] { runner->loginSsidByTwiceVerify("ssid-chain-bo-verified"); }, "0|userNotLogin|*", "nobody"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts signed out; otherwise a failing row that expects "nobody" would find the
        // user of the row before it.
        userMgr()->logout(true);
        expectOutcome(c.outcome, describe(outcomeOf(c.start)));
        // The id of a newly registered account is not known beforehand, so "*" asks only that
        // somebody is signed in.
        if (c.signedIn != "*") {
            EXPECT_EQ(c.signedIn, signedInUser());
        } else {
            EXPECT_NE("nobody", signedInUser());
        }
    }
}

TEST_F(LoginTaskTest, TheSecondVerificationPageNamesTheTicketAndTheFirstUser)
{
    // Bo comes first in the ticket and Ada second, so the userid in the address shows which of the
    // two was taken.
    const std::string ssid = addTicket("ssid-chain-bo-ada", {BO_USER_ID, ADA_USER_ID});
    const TaskData outcome = outcomeOf([&] { runner->loginSsid(QString::fromStdString(ssid)); });
    EXPECT_EQ(2, outcome.result);
    EXPECT_EQ(Deployment::accountWeb() + "/v1/saveverify?from=pczorvdocs&logintype=applogin&userid=" + BO_USER_ID +
                  "&ssid=" + ssid,
              outcome.url.toStdString());
    EXPECT_EQ("nobody", signedInUser());
}

TEST_F(LoginTaskTest, ASignInReplyWithoutASessionSignsNobodyIn)
{
    // Both the status 200 and the result "ok" report success, so the missing session is all that
    // can make this chain fail.
    testsupport::FaultRule rule = ruleFor("/api/v3/app/login");
    rule.action = "status";
    rule.status = 200;
    rule.body = std::string(R"({"result": "ok"})");
    emulator->addFault(rule);
    const TaskData outcome =
        outcomeOf([&] { runner->loginSsid(QString::fromStdString(addTicket("ssid-chain-empty", {ADA_USER_ID}))); });
    EXPECT_EQ("0|LoginFail|||", describe(outcome));
    EXPECT_EQ("nobody", signedInUser());
}

TEST_F(LoginTaskTest, ASecondStartWhileBusyOnlySaysSo)
{
    std::vector<QString> messages;
    // A lambda connected without a context object runs directly in the emitting thread, so the
    // message can be checked right after the second start, without the event loop.
    QObject::connect(runner.get(), &LoginTask::sendLoginMsg, [&](const QString& msg) { messages.push_back(msg); });
    EXPECT_FALSE(runner->checkIsInLoginProcess());
    EXPECT_TRUE(messages.empty());
    emulator->clearRequests();
    const std::string ssid = addTicket("ssid-chain-busy", {ADA_USER_ID});
    runner->loginSsid(QString::fromStdString(ssid));
    // The same ticket again: had this call started a chain, a second login request or a second
    // outcome would show up below.
    runner->loginSsid(QString::fromStdString(ssid));
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(QStringLiteral("正在登陆中，请稍等！"), messages[0]);

    ASSERT_TRUE(processUntil([&] { return !outcomes.heard.empty(); }));
    // Waiting for the pool and then delivering the queued events gives a second outcome its chance
    // to arrive before the count.
    QThreadPool::globalInstance()->waitForDone();
    processPending();
    ASSERT_EQ(1u, outcomes.heard.size());
    EXPECT_EQ(1, outcomes.heard[0].result);
    EXPECT_EQ(1u, requestsTo("/api/v3/app/login").size());
    EXPECT_FALSE(runner->checkIsInLoginProcess());
}

TEST_F(LoginTaskTest, ARunnerDestroyedDuringItsChainDeliversNothingButTheSignInStands)
{
    // The late reply leaves time to destroy the runner while its login request is still open.
    delay("/api/v3/app/login", 1000);
    emulator->clearRequests();
    runner->loginSsid(QString::fromStdString(addTicket("ssid-chain-gone", {ADA_USER_ID})));
    // Waits until the request has reached the emulator, so that the chain is known to be in the
    // middle of its login when the runner goes.
    ASSERT_TRUE(processUntil([] { return !requestsTo("/api/v3/app/login").empty(); }));
    runner.reset();
    // The pool is drained first and the events are delivered after it, so an outcome posted by the
    // finished chain would be heard here.
    QThreadPool::globalInstance()->waitForDone();
    processPending();
    EXPECT_TRUE(outcomes.heard.empty());
    EXPECT_EQ(ADA_USER_ID, signedInUser());
}

TEST_F(LoginTaskTest, AChainThatThrowsEndsAsUnknownErrorAndTheRunnerIsIdleAgain)
{
    // A listener connected directly runs on the chain's thread, inside the user manager's announcement.
    const QMetaObject::Connection throwing = QObject::connect(
        userMgr(), &QxCore::QxUserMgr::sendLoginState, [](const QxUserStateInfo&) { throw std::runtime_error("x"); });
    const TaskData outcome =
        outcomeOf([&] { runner->loginSsid(QString::fromStdString(addTicket("ssid-chain-throws", {ADA_USER_ID}))); });
    // The connection hangs on the user manager, which outlives this test, so the listener would
    // throw again at the next announcement.
    QObject::disconnect(throwing);
    // The text of the exception, "x", does not appear: the message field stays empty.
    EXPECT_EQ("0|unKnownError|||", describe(outcome));
    EXPECT_FALSE(runner->checkIsInLoginProcess());
}

} // namespace
