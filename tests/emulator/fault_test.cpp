// Fault rules do what they say, for as many requests as they say, and only where they match.

#include "emulator/independent_client.h"
#include "support/emulator.h"
#include "support/latch.h"
#include "support/shell.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace emulatortest;
using testsupport::EmulatorProcess;
using testsupport::FaultRule;
using testsupport::faultRule;

namespace {

FaultRule ipListFault(const std::string& action)
{
    FaultRule rule = faultRule("ipList", "/account/iplist.json", action);
    rule.times = 1;
    return rule;
}

bool startsWith(const std::string& text, const std::string& prefix)
{
    return text.rfind(prefix, 0) == 0;
}
bool endsWith(const std::string& text, const std::string& suffix)
{
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

} // namespace

TEST(EmulatorFaults, EachActionBreaksTheReplyAsAskedAndOnlyOnce)
{
    EmulatorProcess emulator;
    CurlRequest request;
    request.url = emulator.url("ipList");
    CurlReply normal = runCurl(emulator, request);
    ASSERT_EQ(normal.status, 200);
    ASSERT_TRUE(normal.json().contains("ips"));

    struct Case {
        const char* name;
        FaultRule rule;
        std::vector<std::string> curlOptions;
        std::function<void(const CurlReply&)> check;
    };
    FaultRule status = ipListFault("status");
    status.status = 503;
    status.body = R"({"result":"ServiceBusy","msg":"try later"})";
    FaultRule xml = ipListFault("xml");
    xml.code = "NoSuchKey";
    FaultRule delayed = ipListFault("delay");
    delayed.delayMs = 20;
    FaultRule resetWithBody = ipListFault("reset");
    resetWithBody.body = std::string(64 * 1024, 'r');
    FaultRule trickle = ipListFault("trickle");
    trickle.body = "trickled";

    const Case cases[] = {
        {"status and body",
         status,
         {},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 503);
             EXPECT_EQ(reply.json().value("result").toString(), "ServiceBusy");
         }},
        {"HTML error page",
         ipListFault("html"),
         {},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 502);
             EXPECT_TRUE(startsWith(reply.body, "<html>"));
             EXPECT_TRUE(endsWith(reply.body, "</html>\r\n"));
         }},
        {"XML error page",
         xml,
         {},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 403);
             EXPECT_TRUE(startsWith(reply.body, "<?xml"));
             EXPECT_NE(reply.body.find("<Code>NoSuchKey</Code>"), std::string::npos);
             EXPECT_TRUE(endsWith(reply.body, ">"));
         }},
        {"empty body",
         ipListFault("empty"),
         {},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 200);
             EXPECT_EQ(reply.body, "");
         }},
        {"null body",
         ipListFault("null"),
         {},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 200);
             EXPECT_EQ(reply.body, "null");
         }},
        {"gzip body, raw",
         ipListFault("gzip"),
         {},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.contentEncoding, "gzip");
             ASSERT_GE(reply.body.size(), 2u);
             EXPECT_EQ(reply.body.substr(0, 2), "\x1f\x8b");
         }},
        {"gzip body, inflated by curl",
         ipListFault("gzip"),
         {"--compressed"},
         [&normal](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 200);
             EXPECT_EQ(reply.body, normal.body);
         }},
        {"delay, then the normal reply",
         delayed,
         {},
         [&normal](const CurlReply& reply) {
             EXPECT_EQ(reply.status, 200);
             EXPECT_EQ(reply.body, normal.body);
         }},
        {"reset in the middle of the body",
         resetWithBody,
         {},
         [](const CurlReply& reply) {
             // A reset may reach curl before or after the half body it follows.
             EXPECT_TRUE(reply.exitCode == 56 || reply.exitCode == 18) << reply.exitCode << " " << reply.error;
             EXPECT_LT(reply.body.size(), 64u * 1024);
         }},
        {"body shorter than announced",
         ipListFault("short"),
         {},
         [&normal](const CurlReply& reply) {
             EXPECT_EQ(reply.exitCode, 18) << reply.error;
             EXPECT_EQ(reply.body, normal.body);
         }},
        {"the head at once, then the body a byte a second",
         trickle,
         {"--max-time", "2"},
         [](const CurlReply& reply) {
             EXPECT_EQ(reply.exitCode, 28) << reply.error;
             EXPECT_EQ(reply.status, 200);
             EXPECT_LT(reply.body.size(), 8u);
             EXPECT_TRUE(startsWith("trickled", reply.body)) << reply.body;
         }},
        {"closed without a reply",
         ipListFault("close"),
         {},
         [](const CurlReply& reply) { EXPECT_EQ(reply.exitCode, 52) << reply.error; }},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        emulator.addFault(test.rule);
        CurlRequest faulted = request;
        faulted.options = test.curlOptions;
        test.check(runCurl(emulator, faulted));
        // The rule was for one request.
        CurlReply after = runCurl(emulator, request);
        EXPECT_EQ(after.status, 200);
        EXPECT_EQ(after.body, normal.body);
    }
}

TEST(EmulatorFaults, AHeldRequestIsRecordedAtOnceAndAnsweredOnceReleased)
{
    EmulatorProcess emulator;
    CurlRequest request;
    request.url = emulator.url("ipList");
    const CurlReply normal = runCurl(emulator, request);
    ASSERT_EQ(normal.status, 200);
    const auto arrived = [&emulator](size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + testsupport::Latch::WAIT_BOUND;
        while (emulator.requests("ipList").size() < count && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return emulator.requests("ipList").size() >= count;
    };

    for (const bool byItsRelease : {true, false}) {
        SCOPED_TRACE(byItsRelease ? "released" : "rules cleared");
        emulator.reset();
        const int rule = emulator.addFault(faultRule("ipList", "/account/iplist.json", "hold"));
        std::atomic<bool> answered{false};
        CurlReply reply;
        std::thread client([&] {
            reply = runCurl(emulator, request);
            answered = true;
        });
        const bool held = arrived(1);
        EXPECT_FALSE(answered);
        if (byItsRelease) {
            emulator.releaseFault(rule);
        } else {
            emulator.clearFaults();
        }
        client.join();
        ASSERT_TRUE(held);
        EXPECT_EQ(reply.status, 200);
        EXPECT_EQ(reply.body, normal.body);
        // Released, the rule holds no later request.
        EXPECT_EQ(runCurl(emulator, request).body, normal.body);
    }

    // Only a hold rule is released.
    emulator.reset();
    EXPECT_THROW(emulator.releaseFault(emulator.addFault(ipListFault("delay"))), std::runtime_error);
    EXPECT_THROW(emulator.releaseFault(999), std::runtime_error);

    // A request still held when the emulator stops does not keep it from stopping. The client knows nothing of
    // the emulator that the restart changes.
    emulator.reset();
    emulator.addFault(faultRule("ipList", "/account/iplist.json", "hold"));
    const std::string curl = "curl -sS --noproxy '*' --cacert " + testsupport::shellQuote(emulator.caFile()) + " " +
        testsupport::shellQuote(request.url) + " 2>&1";
    std::thread client([curl] { testsupport::runShell(curl); });
    const bool held = arrived(1);
    emulator.restart();
    client.join();
    EXPECT_TRUE(held);
}

TEST(EmulatorFaults, RulesMatchRolePathMethodAndAddressForTheirCount)
{
    EmulatorProcess emulator;
    FaultRule rule = faultRule("account", "/api/", "status");
    rule.prefix = true;
    rule.address = "127.0.0.3";
    rule.method = "GET";
    rule.times = 2;
    rule.status = 500;
    rule.body = R"({"result":"Busy"})";
    emulator.addFault(rule);

    auto statusAt = [&emulator](const std::string& address, const std::string& method, const std::string& target) {
        CurlRequest request;
        request.method = method;
        request.url = emulator.url("account") + target;
        request.options = {"--connect-to", "::" + address + ":"};
        return signedCurl(emulator, request, appKeyPair(emulator)).status;
    };
    EXPECT_EQ(statusAt("127.0.0.4", "GET", "/api/server_ok"), 200);                      // another address
    EXPECT_EQ(statusAt("127.0.0.3", "GET", "/p/signin/login_twice_verify/status"), 403); // another path
    EXPECT_EQ(statusAt("127.0.0.3", "DELETE", "/api/session/x"), 400);                   // another method
    EXPECT_EQ(statusAt("127.0.0.3", "GET", "/api/server_ok"), 500);
    EXPECT_EQ(statusAt("127.0.0.3", "GET", "/api/server_ok"), 500);
    EXPECT_EQ(statusAt("127.0.0.3", "GET", "/api/server_ok"), 200); // used up

    // A rule without a count stays until the rules are cleared.
    rule.times = 0;
    rule.address.clear();
    emulator.addFault(rule);
    EXPECT_EQ(statusAt("127.0.0.5", "GET", "/api/server_ok"), 500);
    EXPECT_EQ(statusAt("127.0.0.6", "GET", "/api/server_ok"), 500);
    EXPECT_EQ(emulator.control("GET", "/faults").value("faults").toArray().size(), 1);
    emulator.clearFaults();
    EXPECT_EQ(statusAt("127.0.0.5", "GET", "/api/server_ok"), 200);

    // Faulted requests are still recorded and counted.
    EXPECT_EQ(emulator.hits("account", "127.0.0.3"), 5);

    FaultRule malformed = rule;
    malformed.action = "explode";
    EXPECT_THROW(emulator.addFault(malformed), std::runtime_error);
}
