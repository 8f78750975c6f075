// The usage-event sender: the packed query of an event, the unsigned plain-HTTP request that carries it (as
// the emulator recorded it), the send switch, the refusal of an invalid app-platform UID, and the order in
// which failed events are sent again.
#include <gtest/gtest.h>

#include <QByteArray>

#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "eventtest.h"
#include "exception/nuboexception.h"
#include "nubokit/event/nubologinevent.h"
#include "nubokit/event/nuboinfocollectbase.h"
#include "support/faultserver.h"
#include "support/nubotasktest.h"

using eventtest::Event;
using eventtest::EventTest;
using nubokittest::ScopedContext;
using nubokittest::TestContext;
using Texts = std::vector<std::string>;

namespace {

const char* const INVALID_UID_TEXT =
    "App Platform UID is NOT valid, please correct implement INuboContext::getAppPlatformUId()";

std::string decoded(const std::string& base64)
{
    return QByteArray::fromBase64(QByteArray::fromStdString(base64)).toStdString();
}

// A sender whose server is taken, one send after the other, from a list; the last entry stays.
class ScriptedSender : public NuboInfoCollectBase {
public:
    explicit ScriptedSender(std::deque<std::string> servers) : m_servers(std::move(servers)) {}

    std::string getServer() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const std::string server = m_servers.front();
        if (m_servers.size() > 1) {
            m_servers.pop_front();
        }
        return server;
    }

private:
    std::mutex m_mutex;
    std::deque<std::string> m_servers;
};

class InfoCollectTest : public EventTest {
protected:
    // The server answers every event with an error reply, which is not retried.
    void failEvents() const
    {
        testsupport::FaultRule rule = testsupport::faultRule("usageEvents", eventtest::INFOS_PATH, "status");
        rule.status = 503;
        rule.body = std::string(R"({"result":"ServiceBusy","msg":"later"})");
        emulator->addFault(rule);
    }
};

} // namespace

TEST_F(InfoCollectTest, TheQueryCarriesIdentityNameParametersAndCount)
{
    struct Case {
        const char* name;
        std::optional<std::string> deviceId;
        Texts params;
        std::string query;
    };
    const Texts ten = {"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
    const Case cases[] = {
        {"no parameters",
         std::string("dev-1"),
         {},
         "p0=dev-1&p1=re_dodadivu&p2=1.1&p3=ev&pnum=4&action=nubokit&dm=/zorv/client/drive"},
        {"ten parameters", std::string("dev-1"), ten,
         "p0=dev-1&p1=re_dodadivu&p2=1.1&p3=ev&p4=a&p5=b&p6=c&p7=d&p8=e&p9=f&p10=g&p11=h&p12=i&p13=j&pnum=14"
         "&action=nubokit&dm=/zorv/client/drive"},
        {"no device id",
         std::nullopt,
         {"x"},
         "p0=none&p1=re_dodadivu&p2=1.1&p3=ev&p4=x&pnum=5&action=nubokit&dm=/zorv/client/drive"},
        {"an empty device id",
         std::string(),
         {},
         "p0=&p1=re_dodadivu&p2=1.1&p3=ev&pnum=4&action=nubokit&dm=/zorv/client/drive"},
        {"values unescaped",
         std::string("dev-1"),
         {"a&b=c", "/d?e f"},
         "p0=dev-1&p1=re_dodadivu&p2=1.1&p3=ev&p4=a&b=c&p5=/d?e f&pnum=6&action=nubokit&dm=/zorv/client/drive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto identity = TestContext::full();
        identity->deviceId = c.deviceId;
        ScopedContext scoped(identity);
        NuboInfoCollectBase sender;
        EXPECT_EQ(c.query, decoded(sender.packCollectInfoUrl("ev", c.params)));
    }

    // The identity is read when the sender is made: a later context is not seen.
    ScopedContext first(TestContext::full());
    NuboInfoCollectBase sender;
    auto other = TestContext::full();
    other->deviceId = std::string("dev-2");
    ScopedContext scoped(other);
    EXPECT_EQ(0u, decoded(sender.packCollectInfoUrl("ev", {})).find("p0=dev-1&"));

    EXPECT_THROW(sender.packCollectInfoUrl("ev", Texts(11, "x")), NuboException);
}

TEST_F(InfoCollectTest, AnEventIsOneUnsignedPlainGet)
{
    // A parameter whose Base64 holds both "+" and "/", and a query whose length needs padding.
    const Texts params = {"~~~?~?~~~?~?>>>", "12"};
    NuboInfoCollectBase sender;
    sender.sendInfo("public_nubokit_login_success", params);
    const Event event = onlyEvent();
    const testsupport::RecordedRequest request = emulator->requests("usageEvents").at(0);

    EXPECT_EQ("GET", request.method);
    EXPECT_FALSE(request.tls);
    EXPECT_EQ(nullptr, request.header("Authorization"));
    EXPECT_EQ(0u, request.target.find(eventtest::INFOS_PATH + "?v=D1S1E1&d="));

    const std::string query = "p0=dev-1&p1=re_dodadivu&p2=1.1&p3=public_nubokit_login_success&p4=~~~?~?~~~?~?>>>"
                              "&p5=12&pnum=6&action=nubokit&dm=/zorv/client/drive";
    EXPECT_EQ(query, event.query);
    std::string base64 = QByteArray::fromStdString(query).toBase64().toStdString();
    ASSERT_NE(std::string::npos, base64.find('+'));
    ASSERT_NE(std::string::npos, base64.find('/'));
    ASSERT_EQ('=', base64.back());
    std::string expected;
    for (char c : base64) {
        expected += c == '+' ? "%2b" : c == '/' ? "%2f" : std::string(1, c);
    }
    EXPECT_EQ(expected, eventtest::rawD(request.target));
    EXPECT_TRUE(sender.isCollectEmpty());
}

TEST_F(InfoCollectTest, NothingIsSentWhileSendingIsOff)
{
    // Even an invalid app-platform UID raises nothing and writes no line while sending is off.
    auto identity = TestContext::full();
    identity->appPlatformUId = std::string("not-a-platform");
    ScopedContext scoped(identity);
    nubotasktest::ScopedCapture capture;
    NuboInfoCollectBase invalid;
    invalid.setSend(false);
    EXPECT_NO_THROW(invalid.sendInfo("ev", {"x"}));

    // The configuration's switch reaches the process's sender.
    NuboConfig::instance()->setNubokitSendInfo(false);
    NuboLoginEvent::loginSuccess(0);
    settle();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(capture.writer->blocksWith(INVALID_UID_TEXT).empty());

    NuboConfig::instance()->setNubokitSendInfo(true);
    NuboLoginEvent::loginSuccess(0);
    EXPECT_EQ("public_nubokit_login_success", onlyEvent().name());
}

TEST_F(InfoCollectTest, AnInvalidAppPlatformUidSendsNothingAndSaysWhy)
{
    auto identity = TestContext::full();
    identity->appPlatformUId = std::string("not-a-platform");
    ScopedContext scoped(identity);
    nubotasktest::ScopedCapture capture;
    NuboInfoCollectBase sender;
    try {
        sender.sendInfo("ev", {"x"});
        ADD_FAILURE() << "no exception";
    } catch (const NuboException& e) {
        EXPECT_STREQ(INVALID_UID_TEXT, e.what());
        EXPECT_EQ(0, e.getCode());
    }
    EXPECT_EQ(nubotasktest::framedBlock("18446744073709551615", "task_infocollect", {INVALID_UID_TEXT}),
              capture.writer->waitForBlock(INVALID_UID_TEXT));
    settle();
    EXPECT_TRUE(events().empty());
    EXPECT_TRUE(sender.isCollectEmpty());
}

// Failed events wait in memory; every success sends the most recently queued one again, and that resend's
// own success the next one.
TEST_F(InfoCollectTest, FailedEventsAreResentNewestFirstAfterASuccess)
{
    NuboInfoCollectBase sender;
    failEvents();
    for (const char* name : {"e1", "e2", "e3"}) {
        sender.sendInfo(name, {"x"});
        settle();
    }
    EXPECT_FALSE(sender.isCollectEmpty());
    emulator->clearFaults();
    sender.sendInfo("e4", {"x"});
    settle();
    EXPECT_EQ((Texts{"e1", "e2", "e3", "e4", "e3", "e2", "e1"}), names());
    EXPECT_TRUE(sender.isCollectEmpty());
    // A resent event is sent as it was first packed.
    EXPECT_EQ(events()[2].query, events()[4].query);
}

TEST_F(InfoCollectTest, AResendThatFailsGoesBackToTheEnd)
{
    testsupport::RefusedPort refused;
    const std::string server = emulator->url("usageEvents");
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(refused.port());
    // e1 and e2 fail; e3 succeeds and resends e2, which fails again; e4 succeeds and drains the queue.
    ScriptedSender sender({nowhere, nowhere, server, nowhere, server});
    for (const char* name : {"e1", "e2", "e3", "e4"}) {
        sender.sendInfo(name, {});
        settle();
    }
    EXPECT_EQ((Texts{"e3", "e4", "e2", "e1"}), names());
    EXPECT_TRUE(sender.isCollectEmpty());
}

TEST_F(InfoCollectTest, TwoSuccessesResendOneQueuedEventOnce)
{
    NuboInfoCollectBase sender;
    sender.pushCollect(NuboInfoCollectBean("queued", {"x"}));
    std::thread one([&] { sender.sendInfo("first", {}); });
    std::thread two([&] { sender.sendInfo("second", {}); });
    one.join();
    two.join();
    settle();
    Texts received = names();
    std::sort(received.begin(), received.end());
    EXPECT_EQ((Texts{"first", "queued", "second"}), received);
    EXPECT_TRUE(sender.isCollectEmpty());
}

TEST_F(InfoCollectTest, TheQueueIsAStack)
{
    NuboInfoCollectBase sender;
    EXPECT_TRUE(sender.isCollectEmpty());
    sender.pushCollect(NuboInfoCollectBean("a", {"1"}));
    sender.pushCollect(NuboInfoCollectBean("b", {"2", "3"}));
    NuboInfoCollectBean last = sender.popCollect();
    EXPECT_EQ("b", last.event);
    EXPECT_EQ((Texts{"2", "3"}), last.params);
    EXPECT_EQ("a", sender.popCollect().event);
    EXPECT_TRUE(sender.isCollectEmpty());
}
