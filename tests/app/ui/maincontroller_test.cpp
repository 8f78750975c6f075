// The main controller: which window each login-state notice shows and which it deletes, the start without a
// stored session, and the refresh rules: the first refresh of a run that finds the session gone signs out
// without asking the server; a later one leaves the windows as they are and shows the expiry dialog. A
// sign-in through the second verification ends in the browser window, and the start event goes out once
// per run. Sign-out from the user menu end to end. A window replaced while a page of it shows a dialog or its
// file chooser, or while a message box of its own shows.

#include "core/qx_core_server.h"
#include "core/session/stored_session.h"
#include "ui/browser/qx_expire_tip_dialog.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/browser/qx_multi_navigation.h"
#include "ui/login/login_window.h"
#include "ui/login/web_login_tab_widget.h"
#include "ui/maincontroller.h"
#include "ui/webview/qx_webview.h"
#include "utils/codec.h"
#include "utils/deployment.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QJsonArray>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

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

// Whether the one shown window is the browser (else the login window).
bool showsKind(bool browser)
{
    QWidget* shown = shownWindow();
    return browser ? qobject_cast<QxMainBrowser*>(shown) != nullptr : qobject_cast<LoginWindow*>(shown) != nullptr;
}

// Ada's sign-in, as the login window's phone tab asks for it with a ticket from its page.
void signInThroughThePhoneTab(QWidget* loginWindow)
{
    auto* phone = qobject_cast<WebLoginTabWidget*>(loginWindow->findChild<QTabWidget*>("tabWidget")->widget(3));
    const QJsonObject ticket = emulator().addTicket(QJsonObject{{"userids", QJsonArray{"100001"}}});
    emit phone->sendRequestLoginBySsid(ticket.value("ssid").toString(), false, "phone(email)");
}

QxExpireTipDialog* shownExpireTipDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QxExpireTipDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

void deliverDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

size_t countAccountRequests(const std::string& method, const std::string& targetPrefix)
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
    EXPECT_EQ(1u, countAccountRequests("POST", "/p/auth/check"));
    EXPECT_EQ(0u, countAccountRequests("DELETE", "/api/session/"));
    EXPECT_EQ(nullptr, shownExpireTipDialog());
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
    EXPECT_EQ(1u, countAccountRequests("POST", "/v1/saveverify"));
    QString userId;
    ASSERT_TRUE(QxCore::getCoreServerInstance()->getUserMgr()->getUserId(&userId));
    EXPECT_EQ("100002", userId);
    EXPECT_EQ(1u, statistics.eventsNamed("_app_start").size());
}

namespace {

// The drive page in the browser window's home tab, once it is there.
QxWebView* drivePageOf(QWidget* window)
{
    QxWebView* view = nullptr;
    const bool drive = waitUntil([&] {
        view = window->findChild<QxWebView*>();
        return view && evaluateIn(view, "typeof ostrelDrive").toString() == "object";
    });
    return drive ? view : nullptr;
}

// The QQ tab's page of the outside site, in the login window, once it is there.
QxWebView* providerPageOf(QWidget* window)
{
    auto* tabs = window->findChild<QTabWidget*>("tabWidget");
    QxWebView* view = nullptr;
    const bool provider = waitUntil([&] {
        view = tabs->count() == 4 ? tabs->widget(2)->findChild<QxWebView*>() : nullptr;
        return view && evaluateIn(view, "location.hostname").toString() == "provider.localhost";
    });
    return provider ? view : nullptr;
}

void signOutAsTheExpiryDialogDoes(QWidget* window)
{
    qobject_cast<QxMainBrowser*>(window)->showExpireTipDialog();
    QxExpireTipDialog* dialog = shownExpireTipDialog();
    ASSERT_NE(nullptr, dialog);
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
}

} // namespace

// A window that the controller replaces while a page of it shows a dialog (the engine still inside the page's
// call): the dialog closes, and the window goes once the call has returned. A sign-out while the drive page
// asks; a sign-in (through the phone tab) while the QQ tab's provider page asks.
TEST_F(MainControllerTest, AWindowReplacedWhileAPageOfItShowsADialogGoesAfterTheDialog)
{
    const struct {
        const char* how;
        bool signedIn;
        // The view that asks, once its page is there.
        std::function<QxWebView*(QWidget* window)> asking;
        std::function<void(QWidget* window)> replace;
    } rows[] = {
        {"a sign-out over the drive page", true, drivePageOf,
         [](QWidget*) { QxCore::getCoreServerInstance()->getUserMgr()->logout(true); }},
        {"a sign-in over a provider's login page", false, providerPageOf, signInThroughThePhoneTab},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        signOut();
        if (row.signedIn) {
            ASSERT_FALSE(signInAda().empty());
        }
        MainController controller;
        ASSERT_TRUE(waitUntil([&] { return showsKind(row.signedIn); }));
        QPointer<QWidget> window = shownWindow();
        QxWebView* view = row.asking(window);
        ASSERT_NE(nullptr, view);

        PageDialogDriver driver;
        driver.then([&](QxPageDialog*) { row.replace(window); });
        view->runJavaScriptPrivate("alert('x')", -1);
        ASSERT_TRUE(waitUntil([&] {
            deliverDeferredDeletes();
            return window.isNull();
        }));
        EXPECT_TRUE(showsKind(!row.signedIn));
        EXPECT_EQ(1u, driver.shown.size());
        EXPECT_EQ(0, driver.stuck) << "the dialog stayed";
    }
}

// The same with the file chooser of a page open (its loop on the stack under the engine's call), which a window
// deleted inside that loop freed twice: the chooser closes with nothing chosen, and the window goes once it has
// returned. The expiry dialog's 重新登录 over the drive page; a sign-in while the QQ tab's provider page chooses.
TEST_F(MainControllerTest, AWindowReplacedWhileAPagesFileChooserShowsGoesAfterTheChooser)
{
    const struct {
        const char* how;
        bool signedIn;
        std::function<QxWebView*(QWidget* window)> choosing;
        std::function<void(QWidget* window)> replace;
    } rows[] = {
        {"重新登录 over the drive page", true, drivePageOf, signOutAsTheExpiryDialogDoes},
        {"a sign-in over a provider's login page", false,
         [](QWidget* window) {
             QxWebView* view = providerPageOf(window);
             // A click reaches only a page in sight.
             window->findChild<QTabWidget*>("tabWidget")->setCurrentIndex(2);
             return view;
         },
         signInThroughThePhoneTab},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        signOut();
        if (row.signedIn) {
            ASSERT_FALSE(signInAda().empty());
        }
        MainController controller;
        ASSERT_TRUE(waitUntil([&] { return showsKind(row.signedIn); }));
        QPointer<QWidget> window = shownWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QxWebView* view = row.choosing(window);
        ASSERT_NE(nullptr, view);

        FileChooserDriver driver;
        driver.then([&](QFileDialog*) { row.replace(window); });
        clickFileInput(view, QString());
        ASSERT_TRUE(waitUntil([&] {
            deliverDeferredDeletes();
            return window.isNull();
        }));
        EXPECT_TRUE(showsKind(!row.signedIn));
        EXPECT_EQ(1u, driver.shown.size());
        EXPECT_EQ(0, driver.stuck) << "the chooser stayed";
    }
}

namespace {

// Runs the Help menu's "关于" as a user does: the menu pops up under the bar and Return picks the item, so that
// the menu's own code is still on the stack while the box shows. Returns once the box has closed.
void showAboutFromTheHelpMenu(QWidget* window)
{
    auto* bar = window->findChild<QMenuBar*>();
    ASSERT_NE(nullptr, bar);
    QMenu* help = nullptr;
    for (QAction* item : bar->actions())
        if (item->text() == QString::fromUtf8("帮助"))
            help = item->menu();
    ASSERT_NE(nullptr, help);
    QAction* about = help->actions().value(1);
    ASSERT_NE(nullptr, about);
    ASSERT_EQ(QString::fromUtf8("关于"), about->text());
    help->popup(bar->mapToGlobal(QPoint(0, bar->height())));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    QTest::mouseClick(help->windowHandle(), Qt::LeftButton, Qt::NoModifier, help->actionGeometry(about).center());
}

} // namespace

// A window that the controller replaces while a message box of its own runs modally over it (its code waits in
// the box's exec()): the box closes, and the window goes once the box has returned, never inside the box's
// event loop. A sign-in (the QR page scanned meanwhile, here the phone tab's ticket) while a refusal shows or
// while the login window's "关于" shows; a sign-out while the browser's "关于" shows.
TEST_F(MainControllerTest, AWindowReplacedWhileItsMessageBoxShowsGoesAfterTheBox)
{
    const struct {
        const char* how;
        bool signedIn;
        // Brings the box up; it may return while the box shows or once it has closed.
        std::function<void(QWidget* window)> showBox;
        std::function<void(QWidget* window)> replace;
    } rows[] = {
        {"a sign-in while a refusal shows", false,
         [](QWidget* window) {
             // The banned user's ticket is refused at the sign-in.
             auto* wechat = qobject_cast<WebLoginTabWidget*>(window->findChild<QTabWidget*>("tabWidget")->widget(0));
             const QJsonObject ticket = emulator().addTicket(QJsonObject{{"userids", QJsonArray{"100003"}}});
             emit wechat->sendRequestLoginBySsid(ticket.value("ssid").toString(), false, "wechat");
         },
         signInThroughThePhoneTab},
        {"a sign-in while the login window's About box shows", false, showAboutFromTheHelpMenu,
         signInThroughThePhoneTab},
        {"a sign-out while the browser's About box shows", true, showAboutFromTheHelpMenu,
         [](QWidget*) { QxCore::getCoreServerInstance()->getUserMgr()->logout(true); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        signOut();
        if (row.signedIn) {
            ASSERT_FALSE(signInAda().empty());
        }
        MainController controller;
        ASSERT_TRUE(waitUntil([&] { return showsKind(row.signedIn); }));
        QPointer<QWidget> window = shownWindow();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        if (!row.signedIn) {
            auto* tabs = window->findChild<QTabWidget*>("tabWidget");
            ASSERT_TRUE(waitUntil([&] { return tabs->count() == 4; }));
        }
        // The depths of the event loops that run the box and that delete the window.
        int boxLevel = -1;
        int levelAtDestruction = -1;
        QObject::connect(window, &QObject::destroyed,
                         [&] { levelAtDestruction = QThread::currentThread()->loopLevel(); });

        int boxesSeen = 0;
        bool replaced = false;
        bool stuck = false;
        QElapsedTimer sinceReplaced;
        QTimer driver;
        QObject::connect(&driver, &QTimer::timeout, [&] {
            QMessageBox* box = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* shown = qobject_cast<QMessageBox*>(widget); shown && shown->isVisible())
                    box = shown;
            if (!box)
                return;
            if (!replaced) {
                ++boxesSeen;
                boxLevel = QThread::currentThread()->loopLevel();
                replaced = true;
                sinceReplaced.start();
                row.replace(window);
                return;
            }
            // A box left over the window's removal, or one that stays: only a broken build gets here.
            if (window.isNull() || sinceReplaced.elapsed() > WAIT_MS) {
                stuck = !window.isNull();
                box->done(QMessageBox::Cancel);
            }
        });
        driver.start(5);
        row.showBox(window);
        ASSERT_TRUE(waitUntil([&] {
            deliverDeferredDeletes();
            return window.isNull();
        }));
        driver.stop();
        EXPECT_TRUE(showsKind(!row.signedIn));
        EXPECT_EQ(1, boxesSeen);
        EXPECT_FALSE(stuck) << "the box stayed";
        EXPECT_LT(levelAtDestruction, boxLevel) << "the window went inside the box's event loop";
    }
}

namespace {

// The drive home page's request as a fresh view sends it: its Cookie header, "" when none.
std::string cookiesOfAFreshDriveLoad()
{
    emulator().clearRequests();
    QWidget window;
    QxWebView* view = QxWebView::createQxWebView(&window);
    std::vector<QxWebViewLoadRequestPrivate> states;
    QObject::connect(view, &QxWebView::loadingChanged,
                     [&](const QxWebViewLoadRequestPrivate& state) { states.push_back(state); });
    view->setUrl(QUrl(QString::fromStdString(Deployment::driveHome())));
    EXPECT_EQ(2, waitForLoadEnd(states, 0));
    for (const auto& request : emulator().requests("drive"))
        if (request.target == "/")
            return request.header("Cookie") ? *request.header("Cookie") : std::string();
    ADD_FAILURE() << "no drive page request";
    return std::string();
}

} // namespace

TEST_F(MainControllerTest, SignOutFromTheUserMenuShowsTheLoginWindowAtOnceAndTellsTheServerLater)
{
    const std::string sessionId = signInAda();
    ASSERT_FALSE(sessionId.empty());
    StatisticsRecorder statistics;
    MainController controller;
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QxMainBrowser*>(shownWindow()) != nullptr; }));
    auto* browser = qobject_cast<QxMainBrowser*>(shownWindow());
    // The home tab has set the session cookie and loaded its page with it.
    ASSERT_TRUE(waitUntil([] {
        for (const auto& request : emulator().requests("drive"))
            if (request.target == "/")
                return true;
        return false;
    }));
    testsupport::FaultRule slow = testsupport::faultRule("account", "/api/session/", "delay");
    slow.prefix = true;
    slow.method = "DELETE";
    slow.delayMs = 3000;
    emulator().addFault(slow);

    QElapsedTimer sinceClick;
    bool clicked = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || clicked)
            return;
        for (QPushButton* button : menu->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8("退出帐号")) {
                clicked = true;
                sinceClick.start();
                button->click();
            }
    });
    driver.start(5);
    browser->receHeadImageClick();
    ASSERT_TRUE(clicked);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LoginWindow*>(shownWindow()) != nullptr; }));
    // Before the server could answer.
    EXPECT_LT(sinceClick.elapsed(), 3000);
    EXPECT_EQ(STATE_NOT_LOGIN, QxCore::getCoreServerInstance()->getUserMgr()->getUserStateInfo().state);
    QxCore::getCoreServerInstance()->getUserMgr()->waitForStoredSession();
    EXPECT_EQ("", StoredSession::instance().load());
    const auto panelClicks = statistics.eventsNamed("personalpanel_click");
    ASSERT_EQ(1u, panelClicks.size());
    EXPECT_EQ("type=signout", panelClicks[0].back());
    const auto avatarClicks = statistics.eventsNamed("tabbar_click");
    ASSERT_EQ(1u, avatarClicks.size());
    EXPECT_EQ("type=avatar", avatarClicks[0].back());

    ASSERT_TRUE(waitUntil([] { return countAccountRequests("DELETE", "/api/session/") == 1; }));
    // The path carries the session enciphered with the application's secret.
    const std::string expected = "/api/session/" + nubokit::encrypt(sessionId, Deployment::appSecretKey());
    for (const auto& request : emulator().requests("account"))
        if (request.method == "DELETE") {
            EXPECT_EQ(expected, QUrl::fromPercentEncoding(QByteArray::fromStdString(request.target)).toStdString());
        }
    // The login window's page sets the agent cookie again for itself; the session cookie stays gone.
    const std::string cookies = cookiesOfAFreshDriveLoad();
    EXPECT_EQ(std::string::npos, cookies.find("zorv_sid")) << cookies;
}

TEST_F(MainControllerTest, ASilentSignOutWhileTheUserMenuShowsClosesItWithTheBrowser)
{
    ASSERT_FALSE(signInAda().empty());
    MainController controller;
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QxMainBrowser*>(shownWindow()) != nullptr; }));
    QPointer<QxMainBrowser> browser = qobject_cast<QxMainBrowser*>(shownWindow());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(browser));
    QWidget* avatar = browser->findChild<QxMultiNavigation*>()->getHeadImage();

    // What a refresh that finds the session gone does, while the menu shows.
    bool signedOut = false;
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, [&] {
        if (signedOut || !qobject_cast<QMenu*>(QApplication::activePopupWidget()))
            return;
        signedOut = true;
        QxCore::getCoreServerInstance()->getUserMgr()->logout(true);
    });
    driver.start(5);
    // Only a broken build gets here: the menu would otherwise hold the test.
    bool stuck = false;
    QTimer closer;
    closer.setSingleShot(true);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* menu = QApplication::activePopupWidget()) {
            stuck = true;
            menu->close();
        }
    });
    closer.start(WAIT_MS);
    QTest::mouseClick(avatar, Qt::LeftButton, Qt::NoModifier, QPoint(14, 14));
    ASSERT_TRUE(signedOut);
    EXPECT_FALSE(stuck) << "the menu stayed open";
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LoginWindow*>(shownWindow()) != nullptr; }));
    // Once the menu has returned.
    EXPECT_TRUE(waitUntil([&] {
        deliverDeferredDeletes();
        return browser.isNull();
    }));
}

TEST_F(MainControllerTest, ALaterRefreshOrAPageFindingTheSessionGoneShowsTheExpiryDialog)
{
    ASSERT_FALSE(signInAda().empty());
    MainController controller;
    RefreshListener listener;
    ASSERT_TRUE(waitUntil([] { return qobject_cast<QxMainBrowser*>(shownWindow()) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return !listener.notices.empty(); }));
    ASSERT_TRUE(listener.notices.front().success);
    auto* browser = qobject_cast<QxMainBrowser*>(shownWindow());
    EXPECT_EQ(nullptr, shownExpireTipDialog());

    testsupport::FaultRule invalid = testsupport::faultRule("account", "/p/auth/check", "status");
    invalid.status = 403;
    invalid.body = R"({"result":"InvalidAccount","msg":"no such account"})";
    invalid.contentType = "application/json";
    emulator().addFault(invalid);
    QxCore::getCoreServerInstance()->getUserMgr()->refreshUserInfo();
    ASSERT_TRUE(waitUntil([&] { return listener.notices.size() == 2; }));
    EXPECT_EQ(QStringLiteral("InvalidAccount"), listener.notices.back().error);
    ASSERT_TRUE(waitUntil([] { return shownExpireTipDialog() != nullptr; }));
    QxExpireTipDialog* dialog = shownExpireTipDialog();
    EXPECT_EQ(browser, shownWindow());
    EXPECT_EQ(STATE_LOGINED, QxCore::getCoreServerInstance()->getUserMgr()->getUserStateInfo().state);

    // "重新登录": the login window, the stored session gone, and no word to the server.
    emulator().clearRequests();
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([] { return qobject_cast<LoginWindow*>(shownWindow()) != nullptr; }));
    EXPECT_EQ(nullptr, shownExpireTipDialog());
    QxCore::getCoreServerInstance()->getUserMgr()->waitForStoredSession();
    EXPECT_EQ("", StoredSession::instance().load());
    EXPECT_EQ(0u, countAccountRequests("DELETE", "/api/session/"));
}
