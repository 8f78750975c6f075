#ifndef TESTS_NUBOKIT_API_OPERATIONTEST_H
#define TESTS_NUBOKIT_API_OPERATIONTEST_H

// Tables of API operations against the emulator. Each case calls one operation with a callback that is not
// asynchronous (so it has been answered when the operation returns) and names what must reach the server
// (verb, raw target, body, header lines) and what the callback must hear ("ok:<shown result>" or
// "failed:<code>|<result>|<message>").

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/session/session.h"
#include "nubokit/nuboconfig.h"
#include "support/emulator.h"
#include "utils/deployment.h"

#include "apitestsupport.h"

namespace operationtest {

// Collects what the callback heard, in order.
class Heard {
public:
    void add(std::string call) { m_calls.push_back(std::move(call)); }
    void failed(int code, const std::string& result, const std::string& msg)
    {
        add("failed:" + std::to_string(code) + "|" + result + "|" + msg);
    }
    // One call, or every call joined by " + " when there were several (or "nothing").
    std::string text() const
    {
        if (m_calls.empty()) {
            return "nothing";
        }
        std::string joined;
        for (const std::string& call : m_calls) {
            joined += (joined.empty() ? "" : " + ") + call;
        }
        return joined;
    }

private:
    std::vector<std::string> m_calls;
};

template <typename T>
class Recorder : public nubokit::INuboCallback<T> {
public:
    explicit Recorder(std::function<std::string(const T&)> show) : m_show(std::move(show)) {}
    bool isCanceled() override { return false; }
    bool isAsync() override { return false; }
    void onSuccessed(const T& result) override { heard.add("ok:" + m_show(result)); }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        heard.failed(code, result, msg);
    }

    Heard heard;

private:
    std::function<std::string(const T&)> m_show;
};

class VoidRecorder : public nubokit::INuboCallbackVoid {
public:
    bool isCanceled() override { return false; }
    bool isAsync() override { return false; }
    void onSuccessed() override { heard.add("ok:"); }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        heard.failed(code, result, msg);
    }

    Heard heard;
};

// Runs `operation` with a fresh recorder and answers what it heard.
template <typename T, typename Operation>
std::string heardFrom(std::function<std::string(const T&)> show, Operation operation)
{
    auto recorder = std::make_shared<Recorder<T>>(std::move(show));
    operation(std::weak_ptr<nubokit::INuboCallback<T>>(recorder));
    return recorder->heard.text();
}

template <typename Operation>
std::string heardFromVoid(Operation operation)
{
    auto recorder = std::make_shared<VoidRecorder>();
    operation(std::weak_ptr<nubokit::INuboCallbackVoid>(recorder));
    return recorder->heard.text();
}

inline std::string showText(const std::string& text) { return text; }
inline std::string showBool(const bool& value) { return value ? "true" : "false"; }
// Session ids and keys are made up by the server: only whether they came.
inline std::string showSession(const nubokit::Session& session)
{
    const bool complete = !session.getZorvSid().empty() && !session.getKeyPair().getAccessId().empty() &&
                          !session.getKeyPair().getSecretKey().empty();
    return session.getUserId() + "|" + (complete ? "session" : "no session") + "|" +
           (session.isFirstLogin() ? "first" : "later");
}

// What one case must put on the wire. An empty method means that nothing may be sent.
struct Wire {
    std::string method;
    std::string target;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;  // each must be sent with exactly this value
    std::vector<std::string> absentHeaders;
};

// One operation of a table. `heard` may end in "*": then only its text up to there must match.
struct Case {
    const char* name;
    std::string role;
    std::function<std::string()> run;
    Wire wire;
    std::string heard;
};

// The fixture's signed-in user "ada".
inline nubokit::Session adaSession()
{
    return nubokit::Session("SKADA0000000000001", "a1d2a3s4e5s6s7i8o9n0s1e2c3r4e5t6", "sid-ada-0001", "100001");
}

class OperationTest : public apitest::EmulatorTest {
protected:
    void SetUp() override
    {
        apitest::EmulatorTest::SetUp();
        // Account requests sign with the application pair that the emulator knows.
        NuboConfig::instance()->setSignKeyPair(Deployment::appAccessId(), Deployment::appSecretKey());
    }
    void TearDown() override { NuboConfig::instance()->setSignKeyPair("", ""); }

    // How many attempts `run` makes when every connection to `path` of `role` breaks, with eight addresses
    // on the account host's list: 7 over the address list, 3 without it, 2 on a host without a list.
    size_t attemptsWhenConnectionsBreak(const std::string& role, const std::string& path,
                                        const std::function<std::string()>& run)
    {
        fresh();
        answerAddresses("127.0.0.2;127.0.0.3;127.0.0.4;127.0.0.5;127.0.0.6;127.0.0.7;127.0.0.8;127.0.0.9");
        testsupport::FaultRule rule;
        rule.role = role;
        rule.path = path;
        rule.action = "reset";
        emulator->addFault(rule);
        const std::string heard = run();
        EXPECT_EQ(0u, heard.find("failed:")) << heard;
        return addresses(role).size();
    }

    // Every request of `path` is answered with status 200 and `body` until the rules are cleared.
    static void answerWith(const std::string& role, const std::string& path, const std::string& body)
    {
        emulator->clearFaults();
        testsupport::FaultRule rule;
        rule.role = role;
        rule.path = path;
        rule.action = "status";
        rule.status = 200;
        rule.body = body;
        emulator->addFault(rule);
    }

    static void expectWire(const std::vector<testsupport::RecordedRequest>& received, const Wire& wire)
    {
        if (wire.method.empty()) {
            EXPECT_TRUE(received.empty()) << "sent " << received.at(0).target;
            return;
        }
        ASSERT_EQ(1u, received.size());
        const testsupport::RecordedRequest& request = received[0];
        EXPECT_EQ(wire.method, request.method);
        EXPECT_EQ(wire.target, request.target);
        EXPECT_EQ(wire.body, request.body);
        for (const auto& header : wire.headers) {
            const std::string* value = request.header(header.first);
            ASSERT_NE(nullptr, value) << header.first;
            EXPECT_EQ(header.second, *value) << header.first;
        }
        for (const std::string& name : wire.absentHeaders) {
            const std::string* value = request.header(name);
            EXPECT_EQ(nullptr, value) << name << ": " << *value;
        }
    }

    static void expectHeard(const std::string& expected, const std::string& heard)
    {
        if (!expected.empty() && expected.back() == '*') {
            EXPECT_EQ(expected.substr(0, expected.size() - 1), heard.substr(0, expected.size() - 1)) << heard;
        } else {
            EXPECT_EQ(expected, heard);
        }
    }

    void runTable(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            emulator->clearRequests();
            const std::string heard = c.run();
            expectHeard(c.heard, heard);
            expectWire(emulator->requests(c.role), c.wire);
        }
    }
};

} // namespace operationtest

#endif
