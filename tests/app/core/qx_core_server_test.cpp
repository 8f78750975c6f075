// The core server's account operations against the emulator: what they ask the service and how its
// answers come back as Qt texts.
#include "core/qx_core_server.h"

#include "services_fixture.h"

#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

using servicestest::ADA_USER_ID;
using servicestest::BO_USER_ID;

namespace {

// Keeps a reference to the instance that getCoreServerInstance hands out, not a server of its own.
// A sign-in can therefore outlast the test that made it, and tests that depend on the sign-in
// state set it themselves.
class QxCoreServerTest : public servicestest::ServicesTest {
protected:
    QxCore::QxCoreServer& server = *QxCore::getCoreServerInstance();
};

TEST_F(QxCoreServerTest, AuthorisedUsersComeAsOneJsonTextEachInReplyOrder)
{
    const QxResponseBean<QStringList> two = server.getAuthedUsers("ssid-two-accounts");
    EXPECT_EQ("", two.result.toStdString());
    // Stops the test here on another size, since the next lines index both entries.
    ASSERT_EQ(2, two.data.size());
    const QJsonObject ada = QJsonDocument::fromJson(two.data[0].toUtf8()).object();
    const QJsonObject bo = QJsonDocument::fromJson(two.data[1].toUtf8()).object();
    // The whole object is compared, so an extra member would fail too, and an account without a
    // company must still carry companyName as an empty text.
    EXPECT_EQ(QJsonObject({{"userid", "100001"},
                           {"nickname", "Ada"},
                           {"account", "ada"},
                           {"companyName", ""},
                           {"avatarUrl", QString::fromStdString(emulator->url("kwel") + "/avatar/100001.png")}}),
              ada);
    EXPECT_EQ("100002", bo.value("userid").toString().toStdString());
    EXPECT_EQ("Acme Works", bo.value("companyName").toString().toStdString());

    // A ticket without accounts is told apart by its result code alone: the message and the list
    // are both empty.
    const QxResponseBean<QStringList> newcomer = server.getAuthedUsers("ssid-newcomer");
    EXPECT_EQ("needRigister", newcomer.result.toStdString());
    EXPECT_EQ("", newcomer.msg.toStdString());
    EXPECT_TRUE(newcomer.data.isEmpty());

    const QxResponseBean<QStringList> unknown = server.getAuthedUsers("ssid-nobody");
    EXPECT_EQ("userNotLogin", unknown.result.toStdString());
    EXPECT_EQ("the ssid is unknown or has been used", unknown.msg.toStdString());
}

TEST_F(QxCoreServerTest, OnlyAnAccountThatAsksForIsSentToTheSecondVerification)
{
    const QxResponseBean<bool> bo = server.needTwiceVerify("ssid-bo-0001", QString::fromStdString(BO_USER_ID));
    EXPECT_EQ("", bo.result.toStdString());
    EXPECT_TRUE(bo.data);
    const QxResponseBean<bool> ada = server.needTwiceVerify("ssid-ada-0001", QString::fromStdString(ADA_USER_ID));
    EXPECT_EQ("", ada.result.toStdString());
    EXPECT_FALSE(ada.data);

    // What the service lists, as the server reads it.
    const std::pair<const char*, bool> replies[] = {
        {R"({"double_check_types": []})", false},
        {R"({"double_check_types": ["sms", "email"]})", true},
        {R"({"double_check_types": ""})", false},
        {R"({"double_check_types": "sms"})", false},
        {R"({})", false},
    };
    for (const auto& reply : replies) {
        SCOPED_TRACE(reply.first);
        // Removes the rule of the row before, so that only this row's reply is in force.
        emulator->clearFaults();
        testsupport::FaultRule rule = ruleFor("/api/v3/authed/select_user");
        rule.action = "status";
        rule.status = 200;
        rule.body = std::string(reply.first);
        emulator->addFault(rule);
        // With the emulator's own reply this account does need the second verification, as checked
        // above, so a false here comes from the replaced body. Only a list with entries counts:
        // ["sms", "email"] gives true, while the bare text "sms", an empty list and a missing
        // member give false, and none of them is an error.
        const QxResponseBean<bool> answer = server.needTwiceVerify("ssid-bo-0001", "100002");
        EXPECT_EQ("", answer.result.toStdString());
        EXPECT_EQ(reply.second, answer.data);
    }

    const std::string page = Deployment::accountWeb() + "/v1/saveverify?from=pczorvdocs&logintype=applogin&userid=";
    EXPECT_EQ(page + "42&ssid=t1", server.getTwiceVirifyUrl("t1", "42").data.toStdString());
    // Ticket and user id cannot add or change query members.
    const QxResponseBean<QString> odd = server.getTwiceVirifyUrl("a&b c", "4=2");
    EXPECT_EQ("", odd.result.toStdString());
    // The = becomes %3D, the & becomes %26 and the space %20, so userid and ssid stay two separate
    // members.
    EXPECT_EQ(page + "4%3D2&ssid=a%26b%20c", odd.data.toStdString());
}

TEST_F(QxCoreServerTest, AnAccountAndItsPasswordGiveATicket)
{
    const QxResponseBean<QString> ticket = server.getZorvAccountVerify("ada", "Ada-passw0rd");
    EXPECT_EQ("", ticket.result.toStdString());
    EXPECT_FALSE(ticket.data.isEmpty());
    // A refusal carries a result code and no ticket, so a caller can go by either.
    const QxResponseBean<QString> refused = server.getZorvAccountVerify("ada", "wrong");
    EXPECT_EQ("wrongPassword", refused.result.toStdString());
    EXPECT_TRUE(refused.data.isEmpty());
}

TEST_F(QxCoreServerTest, TheOutsideLoginPagesComeBackThroughTheVerifyCallback)
{
    // The call is kept as a function so that it runs inside the loop, after the recorded requests
    // have been cleared, and not while the table is built.
    struct Case {
        const char* name;
        std::function<QxResponseBean<QString>()> call;
        std::string type;
    };
    const Case cases[] = {
        {"QQ", [&] { return server.getAuthQQUrl(); }, "qq"},
        {"DingDing", [&] { return server.getAuthDingDingUrl(); }, "dingtalk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lets the count of one below cover this call alone; the page of the row before has
        // already sent a request to the same path.
        emulator->clearRequests();
        const QxResponseBean<QString> page = c.call();
        EXPECT_EQ("", page.result.toStdString());
        EXPECT_EQ(0, page.data.indexOf("https://")) << page.data.toStdString();
        const auto sent = requestsTo("/api/v3/oauth/url");
        ASSERT_EQ(1u, sent.size());
        // The recorded target is a path with its query, which QUrl takes as a relative address.
        const QUrlQuery query(QUrl(QString::fromStdString(sent[0].target)));
        // Compared in decoded form, so the way the callback address in cb was escaped does not
        // matter, but the order of the members does.
        EXPECT_EQ("keeponline=1&lt=applogin&utype=" + c.type + "&action=verify&cb=" + Deployment::accountWeb() +
                      "/v1/verifycallbackapp&from=pclogin&zorvmobile=false",
                  query.toString(QUrl::FullyDecoded).toStdString());
    }
}

TEST_F(QxCoreServerTest, AnAutoLoginAddressNeedsASignedInUser)
{
    // An earlier test may have left a user signed in on the shared instance. The requests are
    // cleared only after this, so that any sent by signing out are not counted below.
    server.getUserMgr()->logout(true);
    emulator->clearRequests();
    const QxResponseBean<QString> signedOut = server.requestRedirectUrlForLogin("https://drive.example/page");
    EXPECT_EQ("user may not login", signedOut.result.toStdString());
    EXPECT_EQ("user may not login", signedOut.msg.toStdString());
    EXPECT_TRUE(signedOut.data.isEmpty());
    // The refusal is decided locally: without a signed-in user the service is not asked at all.
    EXPECT_TRUE(emulator->requests().empty());

    // A sign-in spends its ticket, so the test adds one of its own. Without this sign-in the next
    // call would be refused like the one above.
    ASSERT_TRUE(server.getUserMgr()->appLogin(QString::fromStdString(addTicket("ssid-redirect", {ADA_USER_ID}))).data);
    const QxResponseBean<QString> signedIn = server.requestRedirectUrlForLogin("https://drive.example/page");
    EXPECT_EQ("", signedIn.result.toStdString());
    EXPECT_EQ(0, signedIn.data.indexOf("https://")) << signedIn.data.toStdString();
    // Leaves the shared instance signed out. Signing out only queues the removal of the stored
    // session, so the wait that follows lets it finish before the test ends.
    server.getUserMgr()->logout(true);
    server.getUserMgr()->waitForStoredSession();
}

} // namespace
