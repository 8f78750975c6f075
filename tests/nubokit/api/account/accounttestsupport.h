/*
 * Runs one account operation with a short-lived callback and turns what that callback reports into
 * a single line that a test can compare. outcomeOf and voidOutcomeOf own a recorder and lend it to
 * the operation through a weak pointer. The recorder formats a success with the describe overload
 * for its answer type, or a failure from its three parts, and hands the line to its Outcome.
 * Outcome keeps its lines under a mutex and opens a latch once a line is stored; line() waits on
 * that latch before it reads, so a report may come from another thread.
 */
#ifndef TESTS_NUBOKIT_API_ACCOUNT_ACCOUNTTESTSUPPORT_H
#define TESTS_NUBOKIT_API_ACCOUNT_ACCOUNTTESTSUPPORT_H

// Helpers of the account API tests: callbacks that keep what they heard as one line of text, and the text
// of every answer record, written so that a table can name the expected answer.
//
// An outcome line is "ok <answer>" or "failed <code>|<result>|<message>". Credentials of the answers
// (secret keys, session tokens, upload tokens) are shown only as whether they are there.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/account/bindinfo.h"
#include "nubokit/model/account/spaceinfo.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/account/verifyinfo.h"
#include "nubokit/model/account/vipinfo.h"
#include "nubokit/model/session/session.h"
#include "support/nubotasktest.h"

namespace accounttest {

inline std::string join(const std::vector<std::string>& texts, const char* separator = ",")
{
    std::string joined;
    for (const std::string& text : texts) {
        // The separator is left out as long as the joined text is still empty, not just before the
        // first item. So {"a", "", "b"} gives "a,,b", but {"", "a"} gives "a": leading empty texts
        // leave no trace in the line.
        joined += (joined.empty() ? "" : separator) + text;
    }
    return joined;
}

inline std::string flag(bool value) { return value ? "true" : "false"; }
inline std::string present(const std::string& text) { return text.empty() ? "none" : "set"; }

// Pass a std::string, not a literal, to get the text overload: a char pointer converts to bool by
// a built-in conversion, which wins over building a string, so describe("x") would give "true".
inline std::string describe(bool value) { return flag(value); }
inline std::string describe(const std::string& text) { return text; }

inline std::string describe(const std::map<std::string, std::string>& map)
{
    std::vector<std::string> entries;
    // std::map iterates in key order, so the text does not depend on the order of insertion: b=2
    // put in before a=1 still reads "{a=1,b=2}", and an empty map reads "{}".
    for (const auto& entry : map) {
        entries.push_back(entry.first + "=" + entry.second);
    }
    return "{" + join(entries) + "}";
}

inline std::string describe(const nubokit::Session& session)
{
    // The user and session ids appear in full because tests compare them. The two halves of the
    // key pair are shown separately, so a pair that lost only its secret key reads "set/none".
    return "user=" + session.getUserId() + " sid=" + session.getZorvSid() +
           " pair=" + present(session.getKeyPair().getAccessId()) + "/" + present(session.getKeyPair().getSecretKey()) +
           " first=" + flag(session.isFirstLogin()) + " token=" + present(session.getLoginToken());
}

inline std::string describe(const nubokit::SessionExt& session)
{
    // The cast selects the Session overload above; without it this function would call itself
    // without end.
    return "changepwd=" + flag(session.isChangePwd()) + " " + describe(static_cast<const nubokit::Session&>(session));
}

inline std::string describe(const nubokit::AccountVerify& verify) { return "ssid=" + verify.getSsid(); }

inline std::string describe(const nubokit::LoginUsersInfo& info)
{
    std::vector<std::string> users;
    for (const nubokit::LoginUserInfo& user : info.login_users) {
        users.push_back(user.userid + ":" + user.account + ":" + user.nickname + ":" + user.company_name + ":" +
                        user.avatar_url);
    }
    return "need_register=" + flag(info.need_register) + " users=[" + join(users) + "]";
}

inline std::string describe(const nubokit::AuthedUsers& info)
{
    std::vector<std::string> users;
    for (const nubokit::AuthedUser& user : info.login_users) {
        users.push_back(user.userid + ":" + user.account + ":" + user.nickname + ":" + user.company_name + ":" +
                        user.avatar_url);
    }
    // Here need_register is text and is shown as it came, whereas LoginUsersInfo holds a bool that
    // goes through flag().
    return "need_register=" + info.need_register + " users=[" + join(users) + "]";
}

inline std::string describe(const nubokit::AuthedUserInfo& info)
{
    return "phone=" + info.phone + " double_check_types=" + info.double_check_types +
           " auth_type_avaliable=" + flag(info.auth_type_avaliable);
}

inline std::string describe(const nubokit::TwiceVerifyStatus& status)
{
    return "userid=" + status.userid + " twice=" + status.twice_verify_status + " qq=" + status.qq_verify_status +
           " wechat=" + status.wechat_verify_status;
}

inline std::string describe(const nubokit::WechatRemminde& remind) { return "open=" + remind.open; }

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
    // Only the number of enabled entries is shown, so a change inside one of them does not alter
    // the line.
    return "memberid=" + std::to_string(vip.memberid) + " expire_time=" + std::to_string(vip.expire_time) +
           " has_ad=" + flag(vip.has_ad) + " name=" + vip.name + " enabled=" + std::to_string(vip.enabled.size());
}

inline std::string describe(const nubokit::VipInfo& info)
{
    std::vector<std::string> privileges;
    for (const nubokit::Privilege& privilege : info.privilege) {
        // Each privilege reads spid:times:expire_time, for example "p1:2:0" for spid p1 with times
        // 2 and expire_time 0.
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
           " wechat=" + status.wechat + " xiaomi=" + status.xiaomi + " email_checked=" + flag(status.email_checked);
}

inline std::string describe(const nubokit::GetByPhoneEmail& found)
{
    return "userid=" + found.userid + " result=" + found.result;
}

inline std::string describe(const nubokit::IdentifyStatus& status)
{
    return "idnumber=" + status.idnumber + " name=" + status.name + " need_verify=" + flag(status.need_verify) +
           " result=" + status.result + " verified=" + std::to_string(status.verified);
}

inline std::string describe(const nubokit::UnRegisterInfo& info)
{
    return "nickname=" + info.nickname + " avatar=" + info.avatar + " auth_type=" + info.auth_type;
}

// What one callback heard, shared with the test; waits for the first report.
struct Outcome {
    std::mutex mutex;
    std::vector<std::string> lines;
    // The thread of the latest report. Until one arrives it holds the default id, which belongs to
    // no running thread.
    std::thread::id thread;
    nubotasktest::Latch reported;

    void record(const std::string& line)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            lines.push_back(line);
            thread = std::this_thread::get_id();
        }
        // The latch opens only after the line is stored; opened earlier, it could let line() in
        // while the list is still empty. The lock is released first, so a woken reader need not
        // wait for it.
        reported.open();
    }
    void failed(int code, const std::string& result, const std::string& message)
    {
        // The parts are joined without escaping, and empty ones keep their bars: code 0 with two
        // empty texts reads "failed 0||".
        record("failed " + std::to_string(code) + "|" + result + "|" + message);
    }
    // The one line heard, or why there is none.
    std::string line()
    {
        if (!reported.wait()) {
            return "(nothing heard)";
        }
        std::lock_guard<std::mutex> lock(mutex);
        // An operation is expected to report exactly once, so further reports heard by now spoil
        // the line instead of being dropped: two plain successes read "(2 reports: ok / ok)". A
        // report that arrives after this read goes unnoticed.
        return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " reports: " + join(lines, " / ") + ")";
    }
};

// Callback for operations that answer with a T, which must be copyable and have a describe
// overload.
template <typename T>
class Recorder : public nubokit::INuboCallback<T> {
public:
    // The flag is only handed back by isAsync(). Recording works the same either way, since
    // Outcome accepts reports from any thread.
    explicit Recorder(bool async) : m_async(async) {}
    bool isCanceled() override { return false; }
    void onSuccessed(const T& result) override
    {
        {
            // The answer is stored before record() opens the latch, so it is in place once line()
            // returns. The lock needs its own block because record() takes the same non-recursive
            // mutex and would otherwise deadlock.
            std::lock_guard<std::mutex> lock(outcome.mutex);
            answer = result;
        }
        // The describe overloads of this namespace have to stand above this template: for a
        // nubokit or standard type, one declared further down would not be found here. An empty
        // text answer gives "ok " with a trailing space.
        outcome.record("ok " + describe(result));
    }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        outcome.failed(code, result, message);
    }
    bool isAsync() override { return m_async; }

    Outcome outcome;
    // The answer of a success; read it after outcome.line().
    std::optional<T> answer;

private:
    bool m_async;
};

class VoidRecorder : public nubokit::INuboCallbackVoid {
public:
    explicit VoidRecorder(bool async) : m_async(async) {}
    bool isCanceled() override { return false; }
    // There is no answer to describe, so the line is a bare "ok" without a trailing space.
    void onSuccessed() override { outcome.record("ok"); }
    void onFailed(int code, const std::string& result, const std::string& message) override
    {
        outcome.failed(code, result, message);
    }
    bool isAsync() override { return m_async; }

    Outcome outcome;

private:
    bool m_async;
};

// Calls `operation` with a new recorder of the answer type T and gives the outcome line once the callback
// has reported (at once for an inline callback).
template <typename T, typename Operation>
std::string outcomeOf(bool async, Operation operation)
{
    // This local pointer is the recorder's owner and must live until line() returns, because the
    // operation receives only a weak pointer. Passing a temporary instead would let the callback
    // expire before it could report.
    auto recorder = std::make_shared<Recorder<T>>(async);
    operation(std::weak_ptr<nubokit::INuboCallback<T>>(recorder));
    return recorder->outcome.line();
}

template <typename Operation>
std::string voidOutcomeOf(bool async, Operation operation)
{
    // Same ownership as in outcomeOf: the recorder has to outlive the wait in line().
    auto recorder = std::make_shared<VoidRecorder>(async);
    operation(std::weak_ptr<nubokit::INuboCallbackVoid>(recorder));
    return recorder->outcome.line();
}

} // namespace accounttest

#endif
