// The blocking account wrappers against the emulator, and the SDK's bring-up and shutdown through the module
// holder. Shutting the SDK down is final for a process, so that part runs in the probe.
#include "core/info/app_info.h"
#include "core/nubokit/nubo_module_holder.h"
#include "core/nubokit/qx_api.h"
#include "support/shell.h"

#include "../services_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <thread>

using servicestest::ADA_SID;
using servicestest::ADA_USER_ID;

namespace {

std::string text(const QString& value)
{
    return value.toStdString();
}

// The outcome template finds these overloads only if they stand above it. Argument-dependent
// lookup searches the namespaces of the argument types and not this one, so an overload added
// below the template would be missed.
std::string show(const std::string& value)
{
    return value;
}
// A session counts as complete only with its sid, access id and secret key all filled. The text
// says just that, which keeps the values themselves out of the test output.
std::string show(const nubokit::Session& session)
{
    const bool complete = !session.getZorvSid().empty() && !session.getKeyPair().getAccessId().empty() &&
        !session.getKeyPair().getSecretKey().empty();
    return "user=" + session.getUserId() + (complete ? " session" : " no session");
}
std::string show(const nubokit::UserInfo& user)
{
    return "nickname=" + user.nickname + " email=" + user.email;
}
// Two accounts give "users=100001,100002". For a newcomer the ids would follow "register"
// directly, so the expected "register" also proves that the list is empty.
std::string show(const nubokit::LoginUsersInfo& users)
{
    std::string ids;
    for (const nubokit::LoginUserInfo& user : users.login_users) {
        ids += (ids.empty() ? "" : ",") + user.userid;
    }
    return std::string(users.need_register ? "register" : "users=") + ids;
}
std::string show(const nubokit::AuthedUserInfo& status)
{
    return "checks=" + status.double_check_types;
}
// The ssid differs from call to call, so only its presence is shown.
std::string show(const nubokit::AccountVerify& verify)
{
    return verify.getSsid().empty() ? "no ssid" : "ssid";
}

// "<result>|<msg>|<data>"; data only on success.
template <typename T> std::string outcome(const QxResponseBean<T>& bean)
{
    // An empty result means success, which is why the expected texts of successful calls begin
    // with "||". For a failed call the data is left out, whatever the record holds.
    return text(bean.result) + "|" + text(bean.msg) + "|" + (bean.result.isEmpty() ? show(bean.data) : "");
}
// There is no data to show, but the closing bar keeps the three-part form, so success reads "||"
// here too.
std::string outcome(const QxResponseBeanVoid& bean)
{
    return text(bean.result) + "|" + text(bean.msg) + "|";
}

class QxApiTest : public servicestest::ServicesTest {
protected:
    QxApi& api = *QxApi::getGlobalQxApi();
};

struct Row {
    const char* name;
    // May be null: the loop tests it before calling, and most rows need no preparation.
    std::function<void()> prepare;
    std::function<std::string()> call;
    // The whole outcome, or, ending in "*", its beginning.
    std::string expected;
};

TEST_F(QxApiTest, EachWrapperAnswersTheServersResultAsARecord)
{
    // This session serves several rows down to the last one, so no row may really sign it out; the
    // logout that uses it runs over closed connections.
    const nubokit::Session ada("SKADA0000000000001", "a1u6e0f5i1q8b3v3u8s3y4q5a9y3m5h3", ADA_SID, ADA_USER_ID);
    // A session that existed and was then ended, with the same user and keys as Ada's, so that the
    // sid alone decides the refusal.
    const std::string endedSid = addSession(ADA_USER_ID).first;
    emulator->endSession(endedSid);
    const nubokit::Session ended("SKADA0000000000001", "a1u6e0f5i1q8b3v3u8s3y4q5a9y3m5h3", endedSid, ADA_USER_ID);
    const std::string exchangeToken = addSession(ADA_USER_ID).second;
    // The successful logout uses up a session of its own and leaves Ada's usable for the rows
    // after it.
    const std::string signOutSid = addSession(ADA_USER_ID).first;
    emulator->addTicket(QJsonObject{{"ssid", "ssid-wrapper-register"}, {"needRegister", true}});
    const std::string endedMessage = "the session is unknown or has ended";

    // The lambdas capture by reference and run inside this test, while the sessions and tokens
    // above are alive. Where the message or the address can vary, the expected text ends in "*"
    // and only its beginning counts.
    const std::vector<Row> rows = {
        {"getUserInfo", nullptr, [&] { return outcome(api.getUserInfo(ada)); }, "||nickname=Ada email=ada@example.com"},
        {"getUserInfo of an ended session", nullptr, [&] { return outcome(api.getUserInfo(ended)); },
         "userNotLogin|" + endedMessage + "|"},
        {"getUserInfo over closed connections", [] { closeConnections("/p/auth/check"); },
         [&] { return outcome(api.getUserInfo(ada)); }, "unKnownError|*"},
        {"logout", nullptr, [&] { return outcome(api.logout(nubokit::Session("", "", signOutSid, ADA_USER_ID))); },
         "||"},
        {"logout of an ended session", nullptr, [&] { return outcome(api.logout(ended)); },
         "userNotLogin|" + endedMessage + "|"},
        {"logout over closed connections", [] { closeConnections("/api/session/"); },
         [&] { return outcome(api.logout(ada)); }, "unKnownError|*"},
        {"getExchange", nullptr, [&] { return outcome(api.getExchange(exchangeToken)); }, "||user=100001 session"},
        {"getExchange of an unknown token", nullptr, [&] { return outcome(api.getExchange("no-such-token")); },
         "userNotLogin|the exchange token is unknown or its session has ended|"},
        {"getThirdPartyLoginUrl", nullptr,
         [&] { return outcome(api.getThirdPartyLoginUrl("qq", "verify", "https://cb.example/v1", "pclogin", false)); },
         "||https://*"},
        {"getAuthedUsers", nullptr, [&] { return outcome(api.getAuthedUsers("ssid-two-accounts")); },
         "||users=100001,100002"},
        {"getAuthedUsers of a newcomer", nullptr, [&] { return outcome(api.getAuthedUsers("ssid-newcomer")); },
         "||register"},
        {"getAuthStatus", nullptr, [&] { return outcome(api.getAuthStatus("ssid-bo-0001", "100002")); },
         "||checks=[\"sms\"]"},
        {"appLogin", nullptr, [&] { return outcome(api.appLogin(addTicket("ssid-wrapper-login", {ADA_USER_ID}))); },
         "||user=100001 session"},
        {"appLogin of an unknown ticket", nullptr, [&] { return outcome(api.appLogin("ssid-nobody")); },
         "userNotLogin|the ssid is unknown or has been used|"},
        {"accountVerify", nullptr,
         [&] { return outcome(api.accountVerify(nullptr, "ada", "Ada-passw0rd", nullptr, nullptr)); }, "||ssid"},
        {"accountVerify with a wrong password", nullptr,
         [&] { return outcome(api.accountVerify(nullptr, "ada", "wrong", nullptr, nullptr)); }, "wrongPassword|*"},
        {"appRegister", nullptr, [&] { return outcome(api.appRegister("ssid-wrapper-register")); }, "||user=*"},
        {"requestRedirectUrlForLogin", nullptr,
         [&] { return outcome(api.requestRedirectUrlForLogin(ada, "https://drive.example/page")); }, "||https://*"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Closed connections set up by one row would otherwise also hit later rows that call the
        // same address. It has to happen before prepare, which sets the row's own fault.
        emulator->clearFaults();
        if (row.prepare) {
            row.prepare();
        }
        expectOutcome(row.expected, row.call());
    }
}

TEST_F(QxApiTest, TheOutsideLoginPageIsAskedForWithTheMobileFlagSentAsFalse)
{
    emulator->clearRequests();
    EXPECT_EQ("", text(api.getThirdPartyLoginUrl("qq", "verify", "https://cb.example/v1", "pclogin", false).result));
    const auto sent = requestsTo("/api/v3/oauth/url");
    ASSERT_EQ(1u, sent.size());
    // The flag has to be in the address even though it is false; leaving it out would not do. No
    // ssid was given, and the next check wants that parameter absent altogether, not sent empty.
    EXPECT_NE(std::string::npos, sent[0].target.find("&zorvmobile=false")) << sent[0].target;
    EXPECT_EQ(std::string::npos, sent[0].target.find("&ssid=")) << sent[0].target;
}

TEST_F(QxApiTest, TheContextHandsEveryThreadTheSameKeptTexts)
{
    QxContext& context = *NuboModuleHolder::instance().context;
    const char* first = nullptr;
    const char* second = nullptr;
    // Each thread writes its own variable, and both are joined before the values are read, so the
    // test itself has no race.
    std::thread one([&] { first = context.getDeviceId(); });
    std::thread two([&] { second = context.getDeviceId(); });
    one.join();
    two.join();
    // Compares the two pointers and not the characters: both threads must receive the same stored
    // text. The check from this thread further down does the same.
    EXPECT_EQ(first, second);
    EXPECT_EQ(AppInfo::getAppDeviceId(), first);
    EXPECT_EQ(first, context.getDeviceId());
    // Compares the characters, so the two versions may be stored apart as long as they read the
    // same.
    EXPECT_STREQ(context.getAppVersion(), context.getXClientVer());
    EXPECT_EQ(AppInfo::getAppBase64UserAgent(), context.getZarovoCookie());
}

TEST_F(QxApiTest, ClosingTheSdkBeforeAnyUseBringsItUpFirstAndLaterCallsAnswerUnknownError)
{
    testsupport::TempDir data;
    emulator->clearRequests();
    // The environment gives the probe a data folder of its own and points it at this emulator. The
    // ticket is a valid one, so the failed login afterwards comes from the closed SDK and not from
    // the ticket.
    const testsupport::ShellResult result =
        testsupport::runShell("XDG_DATA_HOME=" + testsupport::shellQuote(data.path()) +
                              " OSTREL_DEPLOYMENT=" + testsupport::shellQuote(emulator->deploymentPath()) +
                              " " APP_CORE_PROBE_PATH " uninit " + addTicket("ssid-after-uninit", {ADA_USER_ID}));
    EXPECT_EQ(0, result.exitCode);
    // The folder exists after the first close; the second close and the login after it run without a request.
    EXPECT_EQ("folder=1 appLogin=unKnownError| logout=unKnownError|\n", result.output);
    const QFileInfo folder(QString::fromStdString(data.path()) + "/Ostrel/nubokit");
    EXPECT_TRUE(folder.isDir());
    // An exact comparison, so any right for the group or for others fails it: the folder must have
    // mode 0700. The User flags stand beside the Owner flags because Qt also reports what the
    // current user may do.
    EXPECT_EQ(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                  QFileDevice::WriteUser | QFileDevice::ExeUser,
              folder.permissions());
    // The requests were cleared before the probe ran, so an empty list means that neither closing
    // the SDK nor the calls after it reached the account service.
    EXPECT_TRUE(emulator->requests("account").empty());
}

} // namespace
