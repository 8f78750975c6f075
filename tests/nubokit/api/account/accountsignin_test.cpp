// Whole sign-in roads through the account APIs against the emulator: the emulator hands out the ticket,
// the ticket becomes a session, and the session's own key pair signs requests that the emulator accepts
// until the session is signed out.
#include <gtest/gtest.h>

#include <QJsonArray>

#include <memory>
#include <string>

#include "exception/nuboexception.h"
#include "json/jsonqtdoc.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/account/verifyinfo.h"
#include "nubokit/model/session/session.h"

#include "../operationtest.h"
#include "accountemulatortest.h"

using operationtest::Recorder;

namespace nk = nubokit;

namespace {

class AccountSignInTest : public accounttest::AccountEmulatorTest {
protected:
    // Calls `operation` with an inline callback and hands back the answer; a failure fails the test.
    template <typename T, typename Operation> T answerOf(Operation operation)
    {
        auto recorder = std::make_shared<Recorder<T>>(false);
        operation(std::weak_ptr<nk::INuboCallback<T>>(recorder));
        const std::string line = recorder->outcome.line();
        if (!recorder->answer) {
            ADD_FAILURE() << line;
            throw std::runtime_error(line);
        }
        return *recorder->answer;
    }

    template <typename T, typename Operation> std::string outcomeOf(Operation operation)
    {
        return operationtest::outcomeOf<T>(false, operation);
    }

    template <typename Operation> std::string voidOutcomeOf(Operation operation)
    {
        return operationtest::voidOutcomeOf(false, operation);
    }

    // A request of the document service signed with the session's own key pair; the emulator accepts it
    // only under the pair of a live session. Gives "accepted" or the failure's code and result.
    std::string signedBySession(const nk::Session& session)
    {
        apitest::TestApi kwel(emulator->url("kwel"), nk::TASK_TYPE_KWEL);
        std::unique_ptr<SignReqBuilder> builder = kwel.createReqBuilder(SignReqBuilder::GET, &session);
        builder->addPath("/api/recover/privilege");
        JsonQtDoc doc;
        try {
            kwel.execute(*builder, doc);
        } catch (const NuboException& e) {
            return std::to_string(e.getCode()) + " " + e.getResult();
        }
        const testsupport::RecordedRequest sent = emulator->requests("kwel").back();
        const std::string* authorization = sent.header("Authorization");
        EXPECT_EQ(0u, authorization->find("ZORV-2:" + session.getKeyPair().getAccessId() + ":")) << *authorization;
        return "accepted";
    }
};

} // namespace

TEST_F(AccountSignInTest, ATicketFromAPasswordCheckBecomesASessionWhoseKeyPairSignsRequests)
{
    // The desktop application's road: null ticket, keep-online and origin.
    const nk::AccountVerify verified = answerOf<nk::AccountVerify>(
        [&](auto cb) { login.accountVerify(nullptr, "ada", "Ada-passw0rd", nullptr, nullptr, cb); });
    const std::string ssid = verified.getSsid();
    ASSERT_FALSE(ssid.empty());

    const nk::LoginUsersInfo offered = answerOf<nk::LoginUsersInfo>([&](auto cb) { login.getAuthedUsers(ssid, cb); });
    ASSERT_FALSE(offered.need_register);
    ASSERT_EQ(1u, offered.login_users.size());
    EXPECT_EQ("100001", offered.login_users[0].userid);

    const nk::AuthedUserInfo chosen =
        answerOf<nk::AuthedUserInfo>([&](auto cb) { login.getAuthStatus(ssid, "100001", nullptr, cb); });
    EXPECT_EQ("[]", chosen.double_check_types);

    const nk::SessionExt session = answerOf<nk::SessionExt>([&](auto cb) { login.appLogin(ssid, cb); });
    EXPECT_FALSE(session.isChangePwd());
    EXPECT_EQ("100001", session.getUserId());
    ASSERT_FALSE(session.getKeyPair().getAccessId().empty());
    EXPECT_EQ("accepted", signedBySession(session));

    // The ticket signs in once.
    EXPECT_EQ("failed 403|userNotLogin|the ssid is unknown or has been used",
              outcomeOf<nk::SessionExt>([&](auto cb) { login.appLogin(ssid, cb); }));

    // The session's own record and user, then the sign-out ends it everywhere.
    const nk::Session known = answerOf<nk::Session>([&](auto cb) { query.getSessionInfo(session.getZorvSid(), cb); });
    EXPECT_EQ(session.getZorvSid(), known.getZorvSid());
    EXPECT_EQ("100001",
              answerOf<nk::UserInfo>([&](auto cb) { query.checkUserAuth(session.getZorvSid(), false, cb); }).userid);
    EXPECT_EQ("ok", voidOutcomeOf([&](auto cb) { login.loginOut(session.getZorvSid(), cb); }));
    EXPECT_EQ("401 InvalidAccessId", signedBySession(session));
    EXPECT_EQ("failed 403|userNotLogin|the session is unknown or has ended",
              outcomeOf<nk::Session>([&](auto cb) { query.getSessionInfo(session.getZorvSid(), cb); }));
}

TEST_F(AccountSignInTest, APasswordSignInAndACodeSentByTextMessageBothGiveWorkingSessions)
{
    const nk::Session byPassword = answerOf<nk::Session>([&](auto cb) { login.login("ada", "Ada-passw0rd", cb); });
    EXPECT_EQ("100001", byPassword.getUserId());
    EXPECT_EQ("accepted", signedBySession(byPassword));

    EXPECT_EQ("ok", voidOutcomeOf([&](auto cb) { login.sms("13800000001", "login", cb); }));
    const nk::AccountVerify byCode =
        answerOf<nk::AccountVerify>([&](auto cb) { login.smsVerify("", "13800000001", "246810", true, "", cb); });
    const nk::SessionExt bySms = answerOf<nk::SessionExt>([&](auto cb) { login.appLogin(byCode.getSsid(), cb); });
    EXPECT_EQ("100001", bySms.getUserId());
    EXPECT_NE(byPassword.getZorvSid(), bySms.getZorvSid());
    EXPECT_EQ("accepted", signedBySession(bySms));

    // A fork is one more session of the same user.
    const nk::Session fork = answerOf<nk::Session>([&](auto cb) { query.forkSession(bySms.getZorvSid(), cb); });
    EXPECT_EQ("100001", fork.getUserId());
    EXPECT_NE(bySms.getZorvSid(), fork.getZorvSid());
    EXPECT_EQ("accepted", signedBySession(fork));
}

TEST_F(AccountSignInTest, AnOutsideAccountWithoutAnAccountMustRegisterFirst)
{
    const nk::AccountVerify verified = answerOf<nk::AccountVerify>(
        [&](auto cb) { login.oauthVerify("", "dingtalk", "dt-token", "dt-new", "", "", "", cb); });
    EXPECT_EQ("ok need_register=true users=[]",
              outcomeOf<nk::LoginUsersInfo>([&](auto cb) { login.getAuthedUsers(verified.getSsid(), cb); }));
    EXPECT_EQ("ok nickname=dingtalk user avatar= auth_type=dingtalk",
              outcomeOf<nk::UnRegisterInfo>([&](auto cb) { query.getUnregisterInfo(verified.getSsid(), cb); }));
    EXPECT_EQ("failed 403|UserNotExists|the ssid has no account yet; register first",
              outcomeOf<nk::SessionExt>([&](auto cb) { login.appLogin(verified.getSsid(), cb); }));
}
