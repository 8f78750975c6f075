#ifndef TESTS_NUBOKIT_API_OPERATIONTEST_H
#define TESTS_NUBOKIT_API_OPERATIONTEST_H

// API operations against the emulator. An operation is called with a recorder as its callback, inline (it has
// been answered when the operation returns) or on the SDK pool, and what the callback heard is read as one
// line of text, in the form its table is written in:
//   heardFrom, heardFromVoid (inline): "ok:<answer>" or "failed:<code>|<result>|<message>", the answer shown
//     by the function the caller names;
//   outcomeOf, voidOutcomeOf (inline or pool; waits for the first report): "ok <answer>" ("ok" alone for an
//     operation without an answer) or "failed <code>|<result>|<message>", the answer shown by `describe`.
// Several reports read "(<n> reports: a / b)", none "(nothing heard)". Credentials of the answers (secret keys,
// session tokens, upload tokens) are shown only as whether they are there.
//
// OperationTest runs tables of operations that name what must reach the server (verb, raw target, body,
// header lines) and what the callback must hear, counts the attempts an operation makes when every connection
// breaks, and answers a path with a fixed reply.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/account/bindinfo.h"
#include "nubokit/model/account/spaceinfo.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/account/verifyinfo.h"
#include "nubokit/model/account/vipinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/nuboconfig.h"
#include "support/emulator.h"
#include "support/nubotasktest.h"
#include "utils/deployment.h"

#include "apitestsupport.h"

namespace operationtest {

inline std::string join(const std::vector<std::string>& texts, const char* separator = ",")
{
    std::string joined;
    for (const std::string& text : texts) {
        joined += (joined.empty() ? "" : separator) + text;
    }
    return joined;
}

// Answers shown for heardFrom.

inline std::string showText(const std::string& text)
{
    return text;
}
inline std::string showBool(const bool& value)
{
    return value ? "true" : "false";
}
// Session ids and keys are made up by the server: only whether they came.
inline std::string showSession(const nubokit::Session& session)
{
    const bool complete = !session.getZorvSid().empty() && !session.getKeyPair().getAccessId().empty() &&
        !session.getKeyPair().getSecretKey().empty();
    return session.getUserId() + "|" + (complete ? "session" : "no session") + "|" +
        (session.isFirstLogin() ? "first" : "later");
}

// Answers described for outcomeOf: every member that a table names.

inline std::string present(const std::string& text)
{
    return text.empty() ? "none" : "set";
}

inline std::string describe(bool value)
{
    return showBool(value);
}
inline std::string describe(const std::string& text)
{
    return text;
}

inline std::string describe(const std::map<std::string, std::string>& map)
{
    std::vector<std::string> entries;
    for (const auto& entry : map) {
        entries.push_back(entry.first + "=" + entry.second);
    }
    return "{" + join(entries) + "}";
}

inline std::string describe(const nubokit::Session& session)
{
    return "user=" + session.getUserId() + " sid=" + session.getZorvSid() +
        " pair=" + present(session.getKeyPair().getAccessId()) + "/" + present(session.getKeyPair().getSecretKey()) +
        " first=" + showBool(session.isFirstLogin()) + " token=" + present(session.getLoginToken());
}

inline std::string describe(const nubokit::SessionExt& session)
{
    return "changepwd=" + showBool(session.isChangePwd()) + " " +
        describe(static_cast<const nubokit::Session&>(session));
}

inline std::string describe(const nubokit::AccountVerify& verify)
{
    return "ssid=" + verify.getSsid();
}

inline std::string describe(const nubokit::LoginUsersInfo& info)
{
    std::vector<std::string> users;
    for (const nubokit::LoginUserInfo& user : info.login_users) {
        users.push_back(user.userid + ":" + user.account + ":" + user.nickname + ":" + user.company_name + ":" +
                        user.avatar_url);
    }
    return "need_register=" + showBool(info.need_register) + " users=[" + join(users) + "]";
}

inline std::string describe(const nubokit::AuthedUsers& info)
{
    std::vector<std::string> users;
    for (const nubokit::AuthedUser& user : info.login_users) {
        users.push_back(user.userid + ":" + user.account + ":" + user.nickname + ":" + user.company_name + ":" +
                        user.avatar_url);
    }
    return "need_register=" + info.need_register + " users=[" + join(users) + "]";
}

inline std::string describe(const nubokit::AuthedUserInfo& info)
{
    return "phone=" + info.phone + " double_check_types=" + info.double_check_types +
        " auth_type_avaliable=" + showBool(info.auth_type_avaliable);
}

inline std::string describe(const nubokit::TwiceVerifyStatus& status)
{
    return "userid=" + status.userid + " twice=" + status.twice_verify_status + " qq=" + status.qq_verify_status +
        " wechat=" + status.wechat_verify_status;
}

inline std::string describe(const nubokit::WechatRemminde& remind)
{
    return "open=" + remind.open;
}

inline std::string describe(const nubokit::S3AuthInfo& info)
{
    return "accesskey=" + present(info.accesskey) + " secretkey=" + present(info.secretkey) +
        " sessiontoken=" + present(info.sessiontoken) + " bucket=" + info.bucket +
        " expires=" + std::to_string(info.expires) + " key=" + info.key;
}

inline std::string describe(const nubokit::UserProfile& profile)
{
    return "userid=" + profile.userid + " nickname=" + profile.nickname + " email=" + profile.email +
        " companyid=" + std::to_string(profile.companyid) + " role=[" + join(profile.role) + "]" +
        " loginmode=" + profile.loginmode + " job=" + profile.job + " hobbies=[" + join(profile.hobbies) + "]";
}

inline std::string describe(const nubokit::UserInfo& info)
{
    return "result=" + info.result + " userid=" + info.userid + " account=" + info.account +
        " nickname=" + info.nickname + " companyid=" + std::to_string(info.companyid) + " role=" + info.role +
        " comes_from=" + info.comes_from + " loginmode=" + info.loginmode;
}

inline std::string describe(const nubokit::Vip& vip)
{
    return "memberid=" + std::to_string(vip.memberid) + " expire_time=" + std::to_string(vip.expire_time) +
        " has_ad=" + showBool(vip.has_ad) + " name=" + vip.name + " enabled=" + std::to_string(vip.enabled.size());
}

inline std::string describe(const nubokit::VipInfo& info)
{
    std::vector<std::string> privileges;
    for (const nubokit::Privilege& privilege : info.privilege) {
        privileges.push_back(privilege.spid + ":" + std::to_string(privilege.times) + ":" +
                             std::to_string(privilege.expire_time));
    }
    return "exp=" + std::to_string(info.exp) + " level=" + std::to_string(info.level) +
        " wealth=" + std::to_string(info.wealth) + " total_buy=" + std::to_string(info.total_buy) +
        " total_cost=" + std::to_string(info.total_cost) + " vip(" + describe(info.vip) + ") privilege=[" +
        join(privileges) + "]";
}

inline std::string describe(const nubokit::AccountVips& vips)
{
    std::vector<std::string> each;
    for (const nubokit::Vip& vip : vips.vips) {
        each.push_back("(" + describe(vip) + ")");
    }
    // The server's clock is not the test's to fix: only whether it came.
    return "server_time=" + std::string(vips.server_time > 0 ? "set" : "0") + " vips=[" + join(each) + "]";
}

inline std::string describe(const nubokit::SpaceInfo& space)
{
    return "used=" + std::to_string(space.used) + " available=" + std::to_string(space.available) +
        " total=" + std::to_string(space.total);
}

inline std::string describe(const nubokit::AccountBindStatus& status)
{
    return "email=" + status.email + " phone=" + status.phone + " qq=" + status.qq + " sina=" + status.sina +
        " wechat=" + status.wechat + " xiaomi=" + status.xiaomi + " email_checked=" + showBool(status.email_checked);
}

inline std::string describe(const nubokit::GetByPhoneEmail& found)
{
    return "userid=" + found.userid + " result=" + found.result;
}

inline std::string describe(const nubokit::IdentifyStatus& status)
{
    return "idnumber=" + status.idnumber + " name=" + status.name + " need_verify=" + showBool(status.need_verify) +
        " result=" + status.result + " verified=" + std::to_string(status.verified);
}

inline std::string describe(const nubokit::UnRegisterInfo& info)
{
    return "nickname=" + info.nickname + " avatar=" + info.avatar + " auth_type=" + info.auth_type;
}

// `describe` as one function of the answer type, for a recorder.
template <typename T> std::string described(const T& answer)
{
    return describe(answer);
}

// What one callback heard, in order; a callback on the pool reports from a pool thread.
class Outcome {
public:
    // `answer` is the success's answer as text, nullopt for an operation without an answer.
    void succeeded(std::optional<std::string> answer) { record(true, std::move(answer)); }
    void failed(int code, const std::string& result, const std::string& message)
    {
        record(false, std::to_string(code) + "|" + result + "|" + message);
    }

    // The heardFrom form, at once.
    std::string text()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> lines;
        for (const Report& report : m_reports) {
            lines.push_back((report.succeeded ? "ok:" : "failed:") + report.text.value_or(""));
        }
        return together(lines);
    }

    // The outcomeOf form, once the first report came.
    std::string line()
    {
        if (!reported.wait()) {
            return together({});
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<std::string> lines;
        for (const Report& report : m_reports) {
            lines.push_back(std::string(report.succeeded ? "ok" : "failed") + (report.text ? " " + *report.text : ""));
        }
        return together(lines);
    }

    // Opens with the first report.
    nubotasktest::Latch reported;

private:
    struct Report {
        bool succeeded;
        std::optional<std::string> text; // the answer, or a failure's "<code>|<result>|<message>"
    };

    void record(bool succeeded, std::optional<std::string> text)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_reports.push_back(Report{succeeded, std::move(text)});
        }
        reported.open();
    }

    static std::string together(const std::vector<std::string>& lines)
    {
        if (lines.empty()) {
            return "(nothing heard)";
        }
        if (lines.size() == 1) {
            return lines[0];
        }
        return "(" + std::to_string(lines.size()) + " reports: " + join(lines, " / ") + ")";
    }

    std::mutex m_mutex;
    std::vector<Report> m_reports;
};

// A callback that is asynchronous (on the SDK pool) or not; `show` writes a success's answer as text.
template <typename T> class Recorder : public nubokit::INuboCallback<T> {
public:
    explicit Recorder(bool async, std::function<std::string(const T&)> show = described<T>)
        : m_async(async), m_show(std::move(show))
    {}
    bool isCanceled() override { return false; }
    bool isAsync() override { return m_async; }
    void onSuccessed(const T& result) override
    {
        answer = result;
        outcome.succeeded(m_show(result));
    }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        outcome.failed(code, result, message);
    }

    Outcome outcome;
    // The answer of a success; read it once the outcome has been read.
    std::optional<T> answer;

private:
    bool m_async;
    std::function<std::string(const T&)> m_show;
};

class VoidRecorder : public nubokit::INuboCallbackVoid {
public:
    explicit VoidRecorder(bool async) : m_async(async) {}
    bool isCanceled() override { return false; }
    bool isAsync() override { return m_async; }
    void onSuccessed() override { outcome.succeeded(std::nullopt); }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        outcome.failed(code, result, message);
    }

    Outcome outcome;

private:
    bool m_async;
};

// Runs `operation` with a new inline recorder and gives what it heard in the heardFrom form.
template <typename T, typename Operation>
std::string heardFrom(std::function<std::string(const T&)> show, Operation operation)
{
    auto recorder = std::make_shared<Recorder<T>>(false, std::move(show));
    operation(std::weak_ptr<nubokit::INuboCallback<T>>(recorder));
    return recorder->outcome.text();
}

template <typename Operation> std::string heardFromVoid(Operation operation)
{
    auto recorder = std::make_shared<VoidRecorder>(false);
    operation(std::weak_ptr<nubokit::INuboCallbackVoid>(recorder));
    return recorder->outcome.text();
}

// Runs `operation` with a new recorder and gives the outcome line once the callback has reported (at once for
// an inline callback).
template <typename T, typename Operation> std::string outcomeOf(bool async, Operation operation)
{
    auto recorder = std::make_shared<Recorder<T>>(async);
    operation(std::weak_ptr<nubokit::INuboCallback<T>>(recorder));
    return recorder->outcome.line();
}

template <typename Operation> std::string voidOutcomeOf(bool async, Operation operation)
{
    auto recorder = std::make_shared<VoidRecorder>(async);
    operation(std::weak_ptr<nubokit::INuboCallbackVoid>(recorder));
    return recorder->outcome.line();
}

// What one case must put on the wire. An empty method means that nothing may be sent.
struct Wire {
    std::string method;
    std::string target;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers; // each must be sent with exactly this value
    std::vector<std::string> absentHeaders;
    // The access id whose pair signed the request ("ZORV-2:<id>:..."); empty: no Authorization at all.
    std::string signedBy;
};

// One operation of a table, run with heardFrom. `heard` may end in "*": then only its text up to there must
// match.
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
        testsupport::FaultRule rule = testsupport::faultRule(role, path, "reset");
        emulator->addFault(rule);
        const std::string heard = run();
        // In either form.
        EXPECT_EQ(0u, heard.find("failed")) << heard;
        return addresses(role).size();
    }

    // Every request of `path` is answered with status 200 and `body` until the rules are cleared.
    static void answerWith(const std::string& role, const std::string& path, const std::string& body,
                           const std::string& contentType = std::string())
    {
        emulator->clearFaults();
        testsupport::FaultRule rule = testsupport::faultRule(role, path, "status");
        rule.status = 200;
        rule.body = body;
        rule.contentType = contentType;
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
        const std::string* authorization = request.header("Authorization");
        if (wire.signedBy.empty()) {
            EXPECT_EQ(nullptr, authorization) << *authorization;
        } else {
            ASSERT_NE(nullptr, authorization) << "unsigned, expected " << wire.signedBy;
            EXPECT_EQ(0u, authorization->find("ZORV-2:" + wire.signedBy + ":")) << *authorization;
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
