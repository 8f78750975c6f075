// The fields of every usage event (fail type, fail detail, identity texts, URL host, duration) and the login
// events that the task echo sends when an account-login task ends, as the emulator received them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "eventtest.h"
#include "exception/nubohttpexception.h"
#include "exception/nuboexception.h"
#include "nubokit/api/account/accountloginapi.h"
#include "nubokit/event/nuboevent.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/task/nubotask.h"
#include "support/nubotasktest.h"
#include "support/shell.h"
#include "support/tempdir.h"

using eventtest::Event;
using eventtest::EventTest;
using nubokittest::ScopedContext;
using nubokittest::TestContext;
using Texts = std::vector<std::string>;

namespace {

// An exception without a message.
class SilentException : public std::exception {
public:
    const char* what() const noexcept override { return nullptr; }
};

// Blocks in a child process that uses no processor time of ours.
void waitWithoutWorking(const char* seconds)
{
    EXPECT_EQ(0, testsupport::runShell(std::string("sleep ") + seconds).exitCode);
}

} // namespace

TEST(NuboEventFields, FailTypeNamesServerAndTransportFailures)
{
    const NuboHttpException::ErrType kinds[] = {NuboHttpException::CONNECT_FAILURE, NuboHttpException::CONNECT_TIMEOUT,
                                                NuboHttpException::SOCKET_FAILURE, NuboHttpException::SOCKET_TIMEOUT,
                                                NuboHttpException::TRANSFER_FAILURE};
    const char* transport[] = {"connect_exception", "connect_timeout", "socket_exception", "socket_timeout",
                               "17NuboHttpException"};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(transport[i], NuboEvent::getFailType(NuboHttpException(kinds[i], CURLE_OK, 0, "x")));
    }
    // Only the exact reply-error class is named by its result.
    EXPECT_EQ("InvalidAccessId", NuboEvent::getFailType(NuboResultException("InvalidAccessId", "m", 401)));
    EXPECT_EQ("19NuboResultException", NuboEvent::getFailType(NuboResultException("", "m", 401)));
    EXPECT_EQ("16NuboXmlException", NuboEvent::getFailType(NuboXmlException("AccessDenied", "m", 403)));
    EXPECT_EQ("17NuboHtmlException", NuboEvent::getFailType(NuboHtmlException("m", 502)));
    EXPECT_EQ("17NuboJsonException", NuboEvent::getFailType(NuboJsonException("m", 200)));
    EXPECT_EQ("13NuboException", NuboEvent::getFailType(NuboException("m", 0)));
}

TEST(NuboEventFields, FailDetailKeepsAtMostOneHundredBytes)
{
    EXPECT_EQ(std::string(100, 'a'), NuboEvent::getFailDetail(NuboException(std::string(100, 'a'))));
    EXPECT_EQ(std::string(100, 'b'), NuboEvent::getFailDetail(NuboException(std::string(101, 'b'))));
    EXPECT_EQ("", NuboEvent::getFailDetail(NuboException("")));
    EXPECT_EQ("fail detail is null !", NuboEvent::getFailDetail(SilentException()));
}

TEST(NuboEventFields, IdentityTextsFromTheContext)
{
    {
        auto context = std::make_shared<TestContext>();
        ScopedContext scoped(context);
        EXPECT_EQ("none", NuboEvent::getDeviceId());
        EXPECT_EQ("", NuboEvent::getEventAppVersion());
        EXPECT_EQ("", NuboEvent::getEventAppPlatformUId());
        context->deviceId = std::string();
        EXPECT_EQ("", NuboEvent::getDeviceId());
    }
    ScopedContext scoped(TestContext::full());
    EXPECT_EQ("dev-1", NuboEvent::getDeviceId());
    EXPECT_EQ("1.1", NuboEvent::getEventAppVersion());
    EXPECT_EQ("re_dodadivu", NuboEvent::getEventAppPlatformUId());
}

// The URL's own host, after the scheme's "://" and any user information, before its port, path, query or
// fragment: never a dotted word from elsewhere in the URL, which may be part of a password or a token.
TEST(NuboEventFields, UrlHostKeepsSchemeAndHostOnly)
{
    const std::pair<const char*, const char*> rows[] = {
        {"https://kwel.localhost:8444/api/x?token=1#f", "https://kwel.localhost"},
        {"HTTP://127.0.0.1/upload", "http://127.0.0.1"},
        {"", "://"},
        {"https://ada:pass.word@kwel.localhost/p", "https://kwel.localhost"},
        {"https://ada:p@ss@store/p.q", "https://store"},
        {"http://upload/key?token=sig.part", "http://upload"},
        {"https://[::1]:8443/p.q", "https://[::1]"},
        {"https://host.localhost?x=a.b", "https://host.localhost"},
        {"https://host.localhost#a.b", "https://host.localhost"},
        {"kwel.localhost/p", "://"},
        {"/api/x?next=https://h.localhost/", "://"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(row.second, NuboEvent::getUrlHost(row.first));
    }
}

// A duration is elapsed time: a wait that uses no processor time counts whole.
TEST(NuboEventFields, DurationCountsTimeSpentWaiting)
{
    const unsigned long start = NuboTaskEcho::getTickCount();
    waitWithoutWorking("0.3");
    EXPECT_GE(NuboEvent::getDuration(start), 300u);
    EXPECT_LT(NuboEvent::getDuration(NuboTaskEcho::getTickCount()), 1000u);
}

namespace {

class LoginEventTest : public EventTest {
protected:
    // Runs a task of `sub` whose work is `work` on this thread, as a blocking call would.
    static void runTask(nubokit::TaskSubType sub, const std::function<void()>& work)
    {
        nubotasktest::FunctionTask task(nubokit::TASK_TYPE_ACCOUNT, work, std::make_shared<nubotasktest::Heard>());
        task.setSubType(sub);
        task.run();
    }
};

} // namespace

TEST_F(LoginEventTest, ALoginTaskSendsItsOutcomeMeasuredFromItsMaking)
{
    runTask(nubokit::TASK_SUB_TYPE_ACCOUNT_LOGIN, [] { waitWithoutWorking("0.2"); });
    Event event = onlyEvent();
    EXPECT_EQ("public_nubokit_login_success", event.name());
    ASSERT_EQ(1u, event.params().size());
    EXPECT_GE(std::stoul(event.params()[0]), 200u);

    struct Case {
        const char* name;
        std::function<void()> work;
        Texts failure; // fail type, code, detail
    };
    const Case cases[] = {
        {"refused sign-in",
         [] { throw NuboResultException("wrongPassword", "the password is wrong", 403); },
         {"wrongPassword", "403", "the password is wrong"}},
        {"no connection",
         [] { throw NuboHttpException(NuboHttpException::CONNECT_FAILURE, CURLE_COULDNT_CONNECT, 0, "refused"); },
         {"connect_exception", "0", "refused"}},
        {"negative code",
         [] { throw NuboException(std::string(120, 'm'), -2); },
         {"13NuboException", "-2", std::string(100, 'm')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearRequests();
        runTask(nubokit::TASK_SUB_TYPE_ACCOUNT_LOGIN, c.work);
        event = onlyEvent();
        EXPECT_EQ("public_nubokit_login_fail", event.name());
        const Texts params = event.params();
        ASSERT_EQ(4u, params.size());
        EXPECT_LT(std::stoul(params[0]), 60000u);
        EXPECT_EQ(c.failure, Texts(params.begin() + 1, params.end()));
    }
}

namespace {

class SessionRecorder : public nubokit::INuboCallback<nubokit::Session> {
public:
    bool isCanceled() override { return false; }
    bool isAsync() override { return false; }
    void onSuccessed(const nubokit::Session&) override { heard += "ok;"; }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        heard += "failed " + std::to_string(code) + "|" + result + "|" + message + ";";
    }
    std::string heard;
};

} // namespace

// A sign-in reply that is cut off: what the caller hears, the task log and the login event name the failure
// without the secrets of the reply.
TEST_F(LoginEventTest, ASignInReplyThatIsNotJsonKeepsItsSecretsOutOfMessageLogAndEvent)
{
    NuboConfig::instance()->setSignKeyPair(Deployment::appAccessId(), Deployment::appSecretKey());
    testsupport::FaultRule cut = testsupport::faultRule("account", "/api/signin", "status");
    cut.status = 200;
    cut.body = R"({"secretkey":"SecretKey-Cut-77","token":"Token-Cut-88","userid":"100001","zorv_s)";
    emulator->addFault(cut);

    auto recorder = std::make_shared<SessionRecorder>();
    AccountLoginApi().login("ada", "Ada-passw0rd", recorder);
    const Event event = onlyEvent();
    const std::string log = testsupport::readFile(DefaultLogWriter::getLogFilePath(folder.path()));
    NuboConfig::instance()->setSignKeyPair("", "");

    EXPECT_EQ(R"(failed 200||{"secretkey":"***","token":"***","userid":"100001","zorv_s;)", recorder->heard);
    EXPECT_EQ("public_nubokit_login_fail", event.name());
    ASSERT_EQ(4u, event.params().size());
    EXPECT_EQ("17NuboJsonException", event.params()[1]);
    EXPECT_EQ(R"({"secretkey":"***","token":"***","userid":"100001","zorv_s)", event.params()[3]);
    EXPECT_NE(std::string::npos, log.find(R"(message: {"secretkey":"***","token":"***")")) << log;
    for (const char* secret : {"SecretKey-Cut-77", "Token-Cut-88"}) {
        EXPECT_EQ(std::string::npos, log.find(secret)) << log;
    }
}

TEST_F(LoginEventTest, OtherTasksSendNothing)
{
    runTask(nubokit::TASK_SUB_TYPE_NONE, [] {});
    runTask(nubokit::TASK_SUB_TYPE_NONE, [] { throw NuboResultException("wrongPassword", "m", 403); });
    settle();
    EXPECT_TRUE(events().empty());
}
