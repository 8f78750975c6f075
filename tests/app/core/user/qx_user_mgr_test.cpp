// The user manager against the emulator: restoring, adopting, storing and dropping the session, what its
// listeners hear and when, and the user information that the refresh worker fetches. Each test has a user
// manager of its own; the stored session is the application's.
#include "core/preference/session_json.h"
#include "core/session/sign_out_mark.h"
#include "core/session/stored_session.h"
#include "core/user/qx_user_mgr.h"
#include "utils/codec.h"

#include "../services_fixture.h"

#include <QSemaphore>

#include <atomic>
#include <chrono>
#include <thread>

using servicestest::ADA_SID;
using servicestest::ADA_USER_ID;
using servicestest::BO_USER_ID;

namespace {

// Keeps the notices in order of arrival. The vector has no lock, which relies on notices coming in
// on the thread that reads it, while a test runs the event loop.
class StateRecorder : public IQxCoreLoginStateListener {
public:
    void onLoginStateChanged(const QxUserStateInfo& info) override { heard.push_back(info); }
    std::vector<QxUserStateInfo> heard;
};

// Unlike the state notices, a refresh notice can also arrive inside the call that asks for it:
// signed out, refreshUserInfo() answers before it returns.
class InfoRecorder : public IQxCoreUserInfoListener {
public:
    void onRefreshUserInfo(const QxUserRefreshInfo& info) override { heard.push_back(info); }
    std::vector<QxUserRefreshInfo> heard;
};

// Puts a notice in one string as state/event/message, so that one comparison covers all three:
// "2/1/" is state 2, event 1 and an empty message.
std::string describe(const QxUserStateInfo& info)
{
    return std::to_string(info.state) + "/" + std::to_string(info.event) + "/" + info.message.toStdString();
}

// The six stored values; the login mode is not stored.
std::string sixValues(const nubokit::Session& session)
{
    return session.getKeyPair().getAccessId() + "|" + session.getKeyPair().getSecretKey() + "|" + session.getZorvSid() +
        "|" + session.getUserId() + "|" + (session.isFirstLogin() ? "first" : "later") + "|" + session.getLoginToken();
}

// The stored session and the sign-out mark outlive a user manager, so a new manager alone would
// not separate the tests; the fixture clears them as well.
class QxUserMgrTest : public servicestest::ServicesTest {
protected:
    void SetUp() override
    {
        servicestest::ServicesTest::SetUp();
        // Both are cleared before the manager exists, so it cannot meet a session or a mark that
        // an earlier test left.
        StoredSession::instance().remove();
        SignOutMark::clear();
        userMgr.reset(new QxCore::QxUserMgr());
        userMgr->listenLoginState(&states);
        userMgr->listenUserInfos(&infos);
    }
    void TearDown() override
    {
        // The manager was given plain pointers to members of this fixture, so they are taken back
        // while both sides still exist. The stored session is removed last, once the manager is
        // gone.
        userMgr->unlistenLoginState(&states);
        userMgr->unlistenUserInfos(&infos);
        userMgr.reset();
        StoredSession::instance().remove();
    }

    // Signs `userId` in through a new ticket, or with a one-time code for users that need a second check.
    void signIn(const std::string& userId)
    {
        // A ticket signs in once, so the counter gives each a new name: "ssid-1", then "ssid-2".
        const QxResponseBean<bool> reply = userId == ADA_USER_ID
            ? userMgr->appLogin(QString::fromStdString(addTicket("ssid-" + std::to_string(++tickets), {userId})))
            : userMgr->getExchange(QString::fromStdString(addSession(userId).second));
        // A failed ASSERT ends this helper and not the test that called it; the test goes on
        // signed out.
        ASSERT_TRUE(reply.data) << reply.result.toStdString() << " " << reply.msg.toStdString();
    }

    // Signed out, this records a failure and still returns a default session, so the caller's own
    // checks run on empty values.
    nubokit::Session currentSession()
    {
        nubokit::Session session;
        EXPECT_TRUE(userMgr->getSession(&session));
        return session;
    }

    // Waits until the stored session is `text`: it is saved and removed in the background.
    static bool storedBecomes(const std::string& text)
    {
        return processUntil([&] { return StoredSession::instance().load() == text; });
    }
    // Waits until the stored session is some session; that session.
    static std::string storedOnceSaved()
    {
        // Any stored session ends this wait, an older one too. To catch the save of a new sign-in,
        // the store must have been empty before it.
        EXPECT_TRUE(processUntil([] { return !StoredSession::instance().load().empty(); }));
        return StoredSession::instance().load();
    }

    // Asks for a refresh and waits for its notice.
    QxUserRefreshInfo refreshed()
    {
        // Counted before the call because a signed-out manager answers inside it; counted
        // afterwards, that notice would be missed and the wait would run out.
        const size_t before = infos.heard.size();
        userMgr->refreshUserInfo();
        EXPECT_TRUE(processUntil([&] { return infos.heard.size() > before; }));
        return infos.heard.back();
    }

    std::unique_ptr<QxCore::QxUserMgr> userMgr;
    StateRecorder states;
    InfoRecorder infos;
    int tickets = 0;
};

TEST_F(QxUserMgrTest, RestoringTheStoredSessionAnnouncesThroughTheEventLoopOnly)
{
    const nubokit::Session valid("SKADA0000000000001", "a1u6e0f5i1q8b3v3u8s3y4q5a9y3m5h3", ADA_SID, ADA_USER_ID, false,
                                 "token-ada-0001");
    const nubokit::Session noUser("SKADA0000000000001", "a1u6e0f5i1q8b3v3u8s3y4q5a9y3m5h3", ADA_SID, "", false, "");
    struct Case {
        const char* name;
        std::string stored; // "" stores nothing
        std::string heard;
    };
    const Case cases[] = {
        {"nothing stored", "", "0/7/login last user locally failed, no session"},
        {"no user id", SessionJson::toJsonStr(noUser), "0/7/login last user locally failed, not valid session"},
        {"a valid session", SessionJson::toJsonStr(valid), "2/1/"},
    };
    // Registered twice, heard once.
    userMgr->listenLoginState(&states);
    // The order of the cases matters: the valid session comes last, so the manager ends up signed
    // in for the checks after the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        states.heard.clear();
        if (c.stored.empty()) {
            StoredSession::instance().remove();
        } else {
            StoredSession::instance().save(c.stored);
        }
        userMgr->loginLastUserLocally();
        // Nothing may be heard before the event loop runs, even when the outcome is that there is
        // no session.
        EXPECT_TRUE(states.heard.empty());
        ASSERT_TRUE(processUntil([&] { return !states.heard.empty(); }));
        // Gives a second notice from the double registration the chance to arrive before the count
        // is checked.
        processPending();
        ASSERT_EQ(1u, states.heard.size());
        EXPECT_EQ(c.heard, describe(states.heard[0]));
        // A session that cannot be restored stays stored all the same.
        EXPECT_EQ(c.stored, StoredSession::instance().load());
    }
    EXPECT_EQ(sixValues(valid), sixValues(currentSession()));
    // Restoring uses the stored text alone; the server is not asked whether the session still
    // holds.
    EXPECT_TRUE(emulator->requests().empty());
}

TEST_F(QxUserMgrTest, ATicketSignInStoresTheSessionThatTheNextStartRestores)
{
    signIn(ADA_USER_ID);
    const nubokit::Session adopted = currentSession();
    EXPECT_EQ(ADA_USER_ID, adopted.getUserId());
    processPending();
    ASSERT_EQ(1u, states.heard.size());
    EXPECT_EQ("2/1/", describe(states.heard[0]));

    // The save runs in the background. Without this wait the second manager could read the store
    // too early and find nothing.
    storedOnceSaved();
    // A second manager shares nothing with the first here but what was stored, so it plays the
    // part of the next start.
    QxCore::QxUserMgr nextStart;
    nextStart.loginLastUserLocally();
    nubokit::Session restored;
    ASSERT_TRUE(processUntil([&] { return nextStart.getSession(&restored); }));
    EXPECT_EQ(sixValues(adopted), sixValues(restored));
    // Makes sure that the comparison above covered a real login token and not two empty ones.
    EXPECT_FALSE(adopted.getLoginToken().empty());
}

TEST_F(QxUserMgrTest, AnErrorReplySignsOutWithItsCodeAndLeavesTheStoredSession)
{
    signIn(ADA_USER_ID);
    const std::string stored = storedOnceSaved();
    // This ticket was not added to the emulator, so the server refuses it while the manager still
    // holds Ada's session.
    const QxResponseBean<bool> reply = userMgr->appLogin("ssid-nobody");
    EXPECT_EQ("userNotLogin", reply.result.toStdString());
    EXPECT_EQ("the ssid is unknown or has been used", reply.msg.toStdString());
    EXPECT_FALSE(reply.data);
    nubokit::Session session;
    EXPECT_FALSE(userMgr->getSession(&session));
    processPending();
    ASSERT_EQ(2u, states.heard.size());
    EXPECT_EQ("0/3/error-> result:userNotLogin, message:the ssid is unknown or has been used",
              describe(states.heard[1]));
    // Lets background work end first, so that a removal queued by the failed sign-in would show in
    // the store.
    userMgr->uninit();
    EXPECT_EQ(stored, StoredSession::instance().load());
}

TEST_F(QxUserMgrTest, SigningOutWithoutTheServerSendsNothing)
{
    signIn(ADA_USER_ID);
    // Drops the requests of the sign-in, so that whatever is counted below comes from the
    // sign-out.
    emulator->clearRequests();
    userMgr->logout(true);
    // The removal is done in the background; after uninit() the store can be read at once, without
    // polling.
    userMgr->uninit();
    EXPECT_TRUE(emulator->requests().empty());
    EXPECT_EQ("", StoredSession::instance().load());
    processPending();
    EXPECT_EQ("0/2/user already logout", describe(states.heard.back()));
    // Signed out already: nothing more.
    userMgr->logout(false);
    userMgr->uninit();
    EXPECT_TRUE(emulator->requests().empty());
}

TEST_F(QxUserMgrTest, ASignOutIsMarkedSoThatASessionItCouldNotRemoveIsNotRestored)
{
    // The sign-in's save was queued first; the removal after it wins, and the mark stays.
    signIn(ADA_USER_ID);
    userMgr->logout(true);
    userMgr->uninit();
    EXPECT_EQ("", StoredSession::instance().load());
    EXPECT_TRUE(SignOutMark::isSet());

    // What a locked keyring does: it answers the removal as done and keeps the session.
    signIn(ADA_USER_ID);
    const std::string stored = storedOnceSaved();
    // The mark of the first sign-out goes once the new session is stored. Waiting for that proves
    // that the mark asserted below was set by the second sign-out.
    ASSERT_TRUE(processUntil([] { return !SignOutMark::isSet(); }));
    userMgr->logout(true);
    userMgr->uninit();
    ASSERT_TRUE(SignOutMark::isSet());
    // Puts the session back behind the manager's back: the store now holds a session while the
    // mark says that the user signed out.
    StoredSession::instance().save(stored);

    {
        QxCore::QxUserMgr nextStart;
        StateRecorder heard;
        nextStart.listenLoginState(&heard);
        // The mark outweighs the stored session: the start reports no session, although one is
        // there, and repeats the removal.
        nextStart.loginLastUserLocally();
        ASSERT_TRUE(processUntil([&] { return !heard.heard.empty(); }));
        EXPECT_EQ("0/7/login last user locally failed, no session", describe(heard.heard[0]));
        // Removed again, this time for good.
        EXPECT_TRUE(storedBecomes(""));
        nextStart.unlistenLoginState(&heard);
    }

    // A new session that is stored ends the mark: the start after it restores that session.
    signIn(ADA_USER_ID);
    const std::string newer = storedOnceSaved();
    ASSERT_TRUE(processUntil([] { return !SignOutMark::isSet(); }));
    // With the mark gone, the same call that was refused above restores the stored session.
    QxCore::QxUserMgr nextStart;
    nextStart.loginLastUserLocally();
    nubokit::Session restored;
    ASSERT_TRUE(processUntil([&] { return nextStart.getSession(&restored); }));
    EXPECT_EQ(SessionJson::fromJsonStr(newer).getZorvSid(), restored.getZorvSid());
}

TEST_F(QxUserMgrTest, OnceClosedASignInThatEndsIsNotAdoptedAndTheWaitIsBounded)
{
    delay("/api/v3/app/login", 1500);
    // appLogin() blocks its caller until the reply, here held back 1500 ms, so it needs a thread
    // of its own for the close to fall in between.
    std::thread late([&] {
        const QxResponseBean<bool> reply =
            userMgr->appLogin(QString::fromStdString(addTicket("ssid-late", {ADA_USER_ID})));
        // Neither success nor a server code: a sign-in overtaken by the close returns an empty
        // result with false data.
        EXPECT_TRUE(reply.result.isEmpty()) << reply.result.toStdString();
        EXPECT_FALSE(reply.data);
    });
    // Closing before the request is out would test a sign-in that had not begun, so the emulator
    // must have seen it first.
    ASSERT_TRUE(processUntil([] { return !requestsTo("/api/v3/app/login").empty(); }));
    userMgr->close();
    // Nothing of the user manager's own runs: the sign-in is the caller's thread.
    EXPECT_TRUE(userMgr->waitForWork(0));
    // The reply has been handled once this returns; what follows shows that it left no session,
    // stored nothing and announced nothing.
    late.join();

    nubokit::Session session;
    EXPECT_FALSE(userMgr->getSession(&session));
    EXPECT_TRUE(userMgr->waitForWork(-1));
    EXPECT_EQ("", StoredSession::instance().load());
    processPending();
    EXPECT_TRUE(states.heard.empty());
    // Nothing more starts: no restore, no refresh.
    userMgr->loginLastUserLocally();
    userMgr->refreshUserInfo();
    EXPECT_TRUE(userMgr->waitForWork(0));
    processPending();
    EXPECT_TRUE(states.heard.empty());
    EXPECT_TRUE(infos.heard.empty());
}

TEST_F(QxUserMgrTest, AWaitForWorkInFlightEndsAtItsBound)
{
    signIn(ADA_USER_ID);
    storedOnceSaved();
    delay("/api/session/", 3000, "DELETE");
    userMgr->logout(false);
    // The DELETE must be on its way before the close, or there might be no work in flight to wait
    // for.
    ASSERT_TRUE(processUntil([] { return !requestsTo("/api/session/").empty(); }));
    userMgr->close();
    const auto started = std::chrono::steady_clock::now();
    // The reply is held back 3000 ms, so a wait of 300 ms has to give up and say so. Returning
    // within 2500 ms shows that the bound ended it and not the reply.
    EXPECT_FALSE(userMgr->waitForWork(300));
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2500));
    // A bound of -1 waits until the work is done, here for the delayed DELETE.
    EXPECT_TRUE(userMgr->waitForWork(-1));
}

TEST_F(QxUserMgrTest, SigningOutAnnouncesAtOnceAndTellsTheServerInTheBackground)
{
    signIn(ADA_USER_ID);
    // Read now because the sign-out drops the session, and the request sent for it is checked
    // against this value below.
    const std::string sid = currentSession().getZorvSid();
    delay("/api/session/", 3000, "DELETE");
    emulator->clearRequests();

    const auto started = std::chrono::steady_clock::now();
    userMgr->logout(false);
    // The server's reply is held back 3 s, so a sign-out that waited for it could not stay under
    // this limit.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
    // The state itself changes inside the call; the listeners hear of it later, when the event
    // loop runs.
    EXPECT_EQ(STATE_NOT_LOGIN, userMgr->getUserStateInfo().state);
    EXPECT_TRUE(storedBecomes(""));
    processPending();
    EXPECT_EQ("0/2/user already logout", describe(states.heard.back()));

    ASSERT_TRUE(processUntil([] { return !requestsTo("/api/session/").empty(); }));
    const auto sent = requestsTo("/api/session/");
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("DELETE", sent[0].method);
    const std::string secret = Deployment::appSecretKey();
    // The session id travels encrypted in the path. Comparing it this way relies on encrypt()
    // giving the same text for the same input.
    EXPECT_EQ("/api/session/" + nubokit::encrypt(sid, secret), sent[0].target);
}

TEST_F(QxUserMgrTest, ReadingTheSessionNeverWaitsForASignInOnItsWay)
{
    signIn(ADA_USER_ID);
    // The second sign-in is for the same user, so the session id is what tells the old session
    // from the new one.
    const std::string before = currentSession().getZorvSid();
    delay("/api/v3/app/login", 1000);
    emulator->clearRequests();
    std::thread slow([&] { userMgr->appLogin(QString::fromStdString(addTicket("ssid-slow", {ADA_USER_ID}))); });
    ASSERT_TRUE(processUntil([] { return !requestsTo("/api/v3/app/login").empty(); }));
    // Still the session from before: this read did not wait for the reply to be adopted.
    EXPECT_EQ(before, currentSession().getZorvSid());
    // Once the sign-in has returned, its session has been adopted, so the next read must differ.
    slow.join();
    EXPECT_NE(before, currentSession().getZorvSid());
}

TEST_F(QxUserMgrTest, OneUsersInformationNeverShowsForAnother)
{
    QxUserInfo info;
    EXPECT_FALSE(userMgr->getUserInfo(&info));
    // Signed out: answered at once, on this thread, without a request.
    userMgr->refreshUserInfo();
    // No event loop has run since the call, so the notice must have come from within it.
    ASSERT_EQ(1u, infos.heard.size());
    EXPECT_EQ("user not available yet!", infos.heard[0].error.toStdString());

    signIn(ADA_USER_ID);
    EXPECT_TRUE(refreshed().success);
    ASSERT_TRUE(userMgr->getUserInfo(&info));
    EXPECT_EQ("Ada", info.nickname.toStdString());
    EXPECT_EQ("ada@example.com", info.email.toStdString());
    EXPECT_EQ("13800000001", info.phoneNumber.toStdString());
    EXPECT_EQ(emulator->url("kwel") + "/avatar/100001.png", info.avatarUrl.toStdString());

    // Another user signs in straight away.
    signIn(BO_USER_ID);
    // Signed in but not yet refreshed, the call succeeds with an empty nickname. Success alone
    // therefore does not mean that the details were fetched.
    ASSERT_TRUE(userMgr->getUserInfo(&info));
    EXPECT_EQ("", info.nickname.toStdString());

    // Through a sign-out.
    signIn(ADA_USER_ID);
    EXPECT_TRUE(refreshed().success);
    userMgr->logout(true);
    signIn(BO_USER_ID);
    ASSERT_TRUE(userMgr->getUserInfo(&info));
    EXPECT_EQ("", info.nickname.toStdString());
}

TEST_F(QxUserMgrTest, ARefreshReplyThatArrivesAfterTheSessionChangedIsDropped)
{
    signIn(ADA_USER_ID);
    delay("/p/auth/check", 1500);
    emulator->clearRequests();
    userMgr->refreshUserInfo();
    ASSERT_TRUE(processUntil([] { return !requestsTo("/p/auth/check").empty(); }));
    // The same user signs in again, so a check of the user id alone would accept the old reply. It
    // has to be tied to the session that asked.
    userMgr->logout(true);
    signIn(ADA_USER_ID);
    // Returns once the reply was handed in.
    userMgr->uninit();
    processPending();
    EXPECT_TRUE(infos.heard.empty());
    QxUserInfo info;
    ASSERT_TRUE(userMgr->getUserInfo(&info));
    EXPECT_EQ("", info.nickname.toStdString());
}

TEST_F(QxUserMgrTest, AnEndedSessionsRefreshReportsTheServersCode)
{
    signIn(ADA_USER_ID);
    // Ended on the server only: the manager still holds the session and learns of its end from the
    // refresh.
    emulator->endSession(currentSession().getZorvSid());
    const QxUserRefreshInfo info = refreshed();
    EXPECT_FALSE(info.success);
    EXPECT_EQ("userNotLogin", info.error.toStdString());
}

TEST_F(QxUserMgrTest, RefreshesAskedForWhileOneIsQueuedMakeOneRequest)
{
    signIn(ADA_USER_ID);
    testsupport::FaultRule first = ruleFor("/p/auth/check");
    first.action = "delay";
    first.delayMs = 1000;
    // Only the first check is slowed down. It stays in flight while the next two calls are made,
    // and the request they share is answered without delay.
    first.times = 1;
    emulator->addFault(first);
    emulator->clearRequests();
    userMgr->refreshUserInfo();
    ASSERT_TRUE(processUntil([] { return !requestsTo("/p/auth/check").empty(); }));
    // One in flight; the first of these queues the session again, the second finds it queued.
    userMgr->refreshUserInfo();
    userMgr->refreshUserInfo();
    ASSERT_TRUE(processUntil([&] { return infos.heard.size() == 2; }));
    userMgr->uninit();
    // Three calls, two requests: the one in flight and one for both calls made during it.
    EXPECT_EQ(2u, requestsTo("/p/auth/check").size());
}

TEST_F(QxUserMgrTest, StoppingWaitsForTheFetchInFlightAndFetchesNothingMore)
{
    signIn(ADA_USER_ID);
    delay("/p/auth/check", 1000);
    emulator->clearRequests();
    userMgr->refreshUserInfo();
    ASSERT_TRUE(processUntil([] { return !requestsTo("/p/auth/check").empty(); }));
    // Queued behind the fetch in flight, so uninit() has something waiting that it must leave
    // unfetched.
    userMgr->refreshUserInfo();
    userMgr->uninit();
    // The reply in flight was handed in before uninit returned; the queued entry was not fetched.
    QxUserInfo info;
    ASSERT_TRUE(userMgr->getUserInfo(&info));
    EXPECT_EQ("Ada", info.nickname.toStdString());
    userMgr->refreshUserInfo();
    // Replacing the manager destroys the old one, the last chance for a leftover entry to be
    // fetched before the requests are counted.
    userMgr.reset(new QxCore::QxUserMgr());
    EXPECT_EQ(1u, requestsTo("/p/auth/check").size());
}

TEST(QxUserInfo, TheNicknameIsCutToItsBoundWithoutSplittingACharacter)
{
    // U+20000, one character in two UTF-16 units.
    const QString pair = QString::fromUtf8("\xF0\xA0\x80\x80");
    // The bound is 256 UTF-16 units: 255 plus "b" just fits. With 254 units before it the pair
    // ends at 256 and stays; with 255 it would end at 257, and cutting at 256 would leave half a
    // character, so the whole pair goes and 255 units remain.
    const QString a255(255, QLatin1Char('a'));
    const struct {
        const char* name;
        QString nickname;
        QString cut;
    } cases[] = {
        {"empty", QString(), QString()},
        {"short", QStringLiteral("Ada"), QStringLiteral("Ada")},
        {"exactly the bound", a255 + "b", a255 + "b"},
        {"one over", a255 + "bc", a255 + "b"},
        {"a pair ending at the bound", a255.left(254) + pair + "c", a255.left(254) + pair},
        {"a pair across the bound", a255 + pair, a255},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.cut.toStdString(), QxUserInfo::cutNickname(row.nickname).toStdString());
    }
}

} // namespace
