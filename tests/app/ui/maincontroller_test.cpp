// The main controller: which window each login-state notice shows and which it deletes, the start without a
// stored session, and the refresh rules: the first refresh of a run that finds the session gone signs out
// without asking the server; a later one leaves the windows as they are. A sign-in through the second
// verification ends in the browser window, and the start event goes out once per run.

#include "core/qx_core_server.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/login/login_window.h"
#include "ui/login/web_login_tab_widget.h"
#include "ui/maincontroller.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QJsonArray>
#include <QPointer>
#include <QTabWidget>

using namespace uitest;

namespace {

// The one visible top-level window of the controller's two kinds, or null when none or both are visible.
QWidget* shownWindow()
{
    QWidget* shown = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const bool ours = qobject_cast<LoginWindow*>(widget) || qobject_cast<QxMainBrowser*>(widget);
        if (ours && widget->isVisible()) {
            if (shown)
                return nullptr;
            shown = widget;
        }
    }
    return shown;
}

void deliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

size_t countRequests(const std::string& method, const std::string& targetPrefix)
{
    size_t count = 0;
    for (const auto& request : emulator().requests("account"))
        if (request.method == method && request.target.rfind(targetPrefix, 0) == 0)
            ++count;
    return count;
}

class RefreshListener : public IQxCoreUserInfoListener {
public:
    RefreshListener() { QxCore::getCoreServerInstance()->getUserMgr()->listenUserInfos(this); }
    ~RefreshListener() { QxCore::getCoreServerInstance()->getUserMgr()->unlistenUserInfos(this); }
    void onRefreshUserInfo(const QxUserRefreshInfo& info) override { notices.push_back(info); }
    std::vector<QxUserRefreshInfo> notices;
};

} // namespace

class MainControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        signOut();
        emulator().reset();
    }
    void TearDown() override { signOut(); }
};

TEST_F(MainControllerTest, EachLoginStateShowsOneWindowAndDeletesTheOther)
{
    MainController controller;
    // No stored session: event 7 comes through the event loop and brings the login window.
    EXPECT_EQ(nullptr, shownWindow());
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LoginWindow*>(shownWindow()) != nullptr; }));

    const struct {
        UserTaskState event;
        bool browser; // else the login window
        bool replaced;
    } steps[] = {
        {EVENT_LOGIN, true, true},
        {EVENT_LOGIN, true, false},
        {EVENT_LOGIN_FAILED, true, false},
        {EVENT_LOGOUT, false, true},
        {EVENT_LOGIN_FAILED, false, false},
        {EVENT_LOGIN, true, true},
        {EVENT_KICKED_OUT, false, true},
        {EVENT_LOGIN, true, true},
        {EVENT_LOGIN_LAST_USER_FAILED, false, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(int(step.event));
        QPointer<QWidget> before = shownWindow();
        ASSERT_NE(nullptr, before);
        controller.onLoginStateChanged({STATE_NOT_LOGIN, step.event, QString()});
        deliverDeferredDeletes();
        QWidget* after = shownWindow();
        ASSERT_NE(nullptr, after);
        EXPECT_EQ(step.browser, qobject_cast<QxMainBrowser*>(after) != nullptr);
        // A replaced window is gone; a kept one is the same window.
        EXPECT_EQ(step.replaced, before.isNull());
        if (!step.replaced) {
            EXPECT_EQ(before.data(), after);
        }
    }
}

TEST_F(MainControllerTest, FirstRefreshFindingTheSessionGoneSignsOutWithoutTheServer)
{
    const std::string sessionId = signInAda();
    ASSERT_FALSE(sessionId.empty());
    // The service ended the session that the next start restores.
    emulator().endSession(sessionId);
    emulator().clearRequests();

    MainController controller;
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QxMainBrowser*>(shownWindow()) != nullptr; }));
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LoginWindow*>(shownWindow()) != nullptr; }));
    EXPECT_EQ(1u, countRequests("POST", "/p/auth/check"));
    EXPECT_EQ(0u, countRequests("DELETE", "/api/session/"));
    EXPECT_EQ(STATE_NOT_LOGIN, QxCore::getCoreServerInstance()->getUserMgr()->getUserStateInfo().state);
}

TEST_F(MainControllerTest, LaterRefreshFindingTheSessionGoneKeepsTheBrowser)
{
    ASSERT_FALSE(signInAda().empty());
    MainController controller;
    // Registered after the controller, so it hears each notice after the controller did.
    RefreshListener listener;
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QxMainBrowser*>(shownWindow()) != nullptr; }));
    // The first refresh succeeds.
    ASSERT_TRUE(waitUntil([&] { return !listener.notices.empty(); }));
    EXPECT_TRUE(listener.notices.front().success);
    QPointer<QWidget> browser = shownWindow();

    for (const char* error : {"InvalidAccount", "UserNotExists", "userNotLogin", "unKnownError"}) {
        SCOPED_TRACE(error);
        controller.onRefreshUserInfo({false, QString::fromLatin1(error)});
        QCoreApplication::processEvents();
        deliverDeferredDeletes();
        EXPECT_EQ(browser.data(), shownWindow());
        EXPECT_EQ(STATE_LOGINED, QxCore::getCoreServerInstance()->getUserMgr()->getUserStateInfo().state);
    }
}

TEST_F(MainControllerTest, SecondVerificationEndsInTheBrowserAndTheStartEventGoesOutOnce)
{
    StatisticsRecorder statistics;
    MainController controller;
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LoginWindow*>(shownWindow()) != nullptr; }));
    // The start-up's sign-out notice (nothing stored) posts it.
    ASSERT_EQ(1u, statistics.eventsNamed("_app_start").size());
    EXPECT_EQ("start_type=1", statistics.eventsNamed("_app_start")[0].at(2));

    auto* tabs = shownWindow()->findChild<QTabWidget*>("tabWidget");
    ASSERT_TRUE(waitUntil([&] { return tabs->count() == 4; }));
    auto* phone = qobject_cast<WebLoginTabWidget*>(tabs->widget(3));
    ASSERT_NE(nullptr, phone);
    // Bo's ticket asks for the second verification; its page passes it and hands the ticket back.
    emulator().addTicket(QJsonObject{{"ssid", "ssid-controller-bo"}, {"userids", QJsonArray{"100002"}}});
    emit phone->sendRequestLoginBySsid("ssid-controller-bo", false, "phone(email)");
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QxMainBrowser*>(shownWindow()) != nullptr; }));
    EXPECT_EQ(1u, countRequests("POST", "/v1/saveverify"));
    QString userId;
    ASSERT_TRUE(QxCore::getCoreServerInstance()->getUserMgr()->getUserId(&userId));
    EXPECT_EQ("100002", userId);
    EXPECT_EQ(1u, statistics.eventsNamed("_app_start").size());
}
