// The browser window's tabs with ada signed in and the window 1500 wide: which requests open a tab, the room
// rule and its toast, closing, the keys (also with a page focused), dragging buttons, the tab and user menus,
// the page calls "identityFinish" and "kwelLogin", and the expiry dialog. A page's dialogs: a page that asks
// without end, one that asks at every stop of its moves between two origins and holds only its tab, a tab that
// goes while a page of it asks or while its file chooser shows, and one closed under another tab's dialog.

#include "core/qx_core_server.h"
#include "core/session/stored_session.h"
#include "ui/browser/mainwebview.h"
#include "ui/browser/qx_expire_tip_dialog.h"
#include "ui/browser/qx_head_tip.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/browser/qx_multi_navigation.h"
#include "ui/browser/qx_navation_move_item.h"
#include "ui/browser/qx_navigation_item.h"
#include "ui/browser/qx_navigation_user_menu.h"
#include "ui/browser/qx_popupweb_dailog.h"
#include "ui/webview/qx_webview.h"
#include "utils/deployment.h"
#include "support/x11input.h"
#include "app/ui/webtest.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QWebEngineView>

using namespace uitest;

namespace {

QString driveUrl(const std::string& target)
{
    return roleUrl("drive", target).toString();
}

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// Runs `action` once on the first menu that pops up, from inside the pop-up's own event loop.
class PopupDriver : public QObject {
public:
    explicit PopupDriver(std::function<void(QMenu*)> action) : m_action(std::move(action))
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible())
                return;
            timer->stop();
            ran = true;
            m_action(menu);
        });
        timer->start(5);
    }
    bool ran = false;

private:
    std::function<void(QMenu*)> m_action;
};

QPushButton* buttonOf(QMenu* menu, const char* text)
{
    for (QPushButton* button : menu->findChildren<QPushButton*>())
        if (button->text() == QString::fromUtf8(text))
            return button;
    return nullptr;
}

QxExpireTipDialog* expireTipDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QxExpireTipDialog*>(widget))
            return dialog;
    return nullptr;
}

// The page that moves between the provider's origin and the drive's, asking at every stop.
QString alertHopUrl()
{
    return pageUrl("provider", "alert-hop.html").toString() +
        "?other=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(emulator().url("drive"))));
}

QString originOf(const std::string& role)
{
    return QString::fromStdString(emulator().url(role));
}

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons)
{
    QMouseEvent event(type, pos, widget->mapToGlobal(pos), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TabsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator().reset();
        sessionId = signInAda();
        ASSERT_FALSE(sessionId.empty());
        browser = std::make_unique<QxMainBrowser>(nullptr);
        // Wider than the test screen, once shown: the first show fits the window to the screen.
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
        browser->resize(1500, 800);
        QApplication::setActiveWindow(browser.get());
        ASSERT_TRUE(waitUntil([&] { return browser->getAllTabs().size() == 1; }));
        home = browser->getAllTabs().front();
        strip = browser->findChild<QxMultiNavigation*>("tabNavigation");
        ASSERT_TRUE(waitUntil([&] { return strip->width() == 1500; }));
    }
    void TearDown() override
    {
        browser.reset();
        delete expireTipDialog();
        signOut();
    }

    // Asks for `url` as a page would; the tab on show afterwards.
    IQxTabWindow* open(const QString& url)
    {
        browser->receAddTab(url, QStringLiteral("title"), QStringLiteral("icon"), QX_TAB_WINDOW_OTHER);
        settle();
        return browser->getCurrentShowTab();
    }
    int count() const { return browser->getAllTabs().size(); }
    QxNavigationItem* buttonOf(IQxTabWindow* tab) const
    {
        for (QxNavigationItem* item : strip->findChildren<QxNavigationItem*>(QString(), Qt::FindDirectChildrenOnly))
            if (item->getTabWindow() == tab && item->isVisible())
                return item;
        return nullptr;
    }
    static QxWebView* viewOf(IQxTabWindow* tab) { return dynamic_cast<QWidget*>(tab)->findChild<QxWebView*>(); }
    // Waits until the tab's drive page can take page calls.
    static bool waitForDrivePage(IQxTabWindow* tab)
    {
        return waitUntil([&] { return evaluateIn(viewOf(tab), "typeof ostrelDrive").toString() == "object"; });
    }
    // Sends a key to the widget with the keyboard focus (the window when none has it).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : browser.get(), key, modifiers);
        settle();
    }

    std::string sessionId;
    std::unique_ptr<QxMainBrowser> browser;
    QxMultiNavigation* strip = nullptr;
    IQxTabWindow* home = nullptr;
};

TEST_F(TabsTest, OneTabPerAddressUpToOneTrailingSlashWithCaseCounting)
{
    const struct {
        const char* first;
        const char* second;
        int tabs;
    } cases[] = {
        {"/x", "/x/", 1},
        {"/y/", "/y", 1},
        // Only one "/" goes: "/z//" is loaded as "/z/", which matches "/z/" as well; the other way round, not.
        {"/z/", "/z//", 2},
        {"/w//", "/w/", 1},
        {"/Case", "/case", 2},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.second);
        const int before = count();
        IQxTabWindow* first = open(driveUrl(row.first));
        IQxTabWindow* second = open(driveUrl(row.second));
        EXPECT_EQ(before + row.tabs, count());
        EXPECT_EQ(row.tabs == 1, first == second);
        EXPECT_EQ(before + row.tabs, strip->getTabNavigationCount());
    }
    // The title and icon of the request play no part; the page stack keeps the creation order.
    auto* x = dynamic_cast<MainWebView*>(browser->getAllTabs()[1]);
    EXPECT_EQ(driveUrl("/x"), x->url());
    EXPECT_NE(QStringLiteral("title"), x->title());
    EXPECT_EQ(driveUrl("/y"), browser->getAllTabs()[2]->url());
    EXPECT_EQ(QX_TAB_WINDOW_OTHER, x->tabType());
}

TEST_F(TabsTest, TheEighteenthButtonFitsTheNineteenthGetsTheToastAndNoRequest)
{
    StatisticsRecorder statistics;
    for (int i = 1; i <= 17; ++i)
        open(driveUrl("/tab/" + std::to_string(i)));
    EXPECT_TRUE(statistics.eventsNamed("toast_show").empty());
    ASSERT_EQ(18, count());
    ASSERT_EQ(18, strip->getTabNavigationCount());
    IQxTabWindow* shown = browser->getCurrentShowTab();

    EXPECT_EQ(shown, open(driveUrl("/tab/18")));
    EXPECT_EQ(18, count());
    EXPECT_EQ(18, strip->getTabNavigationCount());
    auto* toast = browser->findChild<QxHeadTip*>();
    ASSERT_NE(nullptr, toast);
    EXPECT_TRUE(toast->isVisible());
    bool saysSo = false;
    for (QLabel* label : toast->findChildren<QLabel*>())
        saysSo |= label->text() == QString::fromUtf8("已打开较多文档，请关闭部分文档后重试");
    EXPECT_TRUE(saysSo);
    const auto toasts = statistics.eventsNamed("toast_show");
    ASSERT_EQ(1u, toasts.size());
    EXPECT_EQ(QString::fromUtf8("msg=已打开较多文档，请关闭部分文档后重试"), toasts[0].back());

    // An open address is still brought forward.
    IQxTabWindow* third = browser->getAllTabs()[3];
    EXPECT_EQ(third, open(driveUrl("/tab/3/")));
    EXPECT_EQ(18, count());

    ASSERT_TRUE(waitUntil([] { return countRequests("drive", "GET", "/tab/17") == 1; }));
    EXPECT_EQ(0u, countRequests("drive", "GET", "/tab/18"));
}

TEST_F(TabsTest, ClosingTheShownTabShowsItsLeftNeighbourAndTheHomeTabNeverCloses)
{
    IQxTabWindow* a = open(driveUrl("/a"));
    IQxTabWindow* b = open(driveUrl("/b"));
    IQxTabWindow* c = open(driveUrl("/c"));
    ASSERT_EQ(c, browser->getCurrentShowTab());

    // Through the button's own close control: the button goes once the event loop runs.
    QPointer<QxNavigationItem> cButton = buttonOf(c);
    ASSERT_NE(nullptr, cButton);
    QTest::mouseClick(cButton->findChild<QPushButton*>("navigationCloseLabel"), Qt::LeftButton);
    EXPECT_EQ(b, browser->getCurrentShowTab());
    EXPECT_EQ(3, count());
    ASSERT_TRUE(waitUntil([&] { return cButton.isNull(); }));

    // A tab not on show: the shown one stays.
    QxMultiWindowsManager::instance()->removeTab(a);
    EXPECT_EQ(b, browser->getCurrentShowTab());
    EXPECT_EQ((QVector<IQxTabWindow*>{home, b}), browser->getAllTabs());

    // The first tab after the home tab: the home tab comes forward.
    key(Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(home, browser->getCurrentShowTab());
    EXPECT_EQ(1, count());
    EXPECT_EQ(1, strip->getTabNavigationCount());

    // Ctrl+W on the home tab, from the keys and from the window's own handler, does nothing.
    key(Qt::Key_W, Qt::ControlModifier);
    QKeyEvent press(QEvent::KeyPress, Qt::Key_W, Qt::ControlModifier);
    QApplication::sendEvent(browser.get(), &press);
    settle();
    EXPECT_EQ(1, count());
    EXPECT_EQ(home, browser->getCurrentShowTab());
    QxNavigationItem* homeButton = buttonOf(home);
    EXPECT_FALSE(homeButton->findChild<QPushButton*>("navigationCloseLabel")->isVisibleTo(homeButton));
}

TEST_F(TabsTest, PageCallsCloseTheirTabOrAskForANewSignIn)
{
    IQxTabWindow* tab = open(driveUrl("/?tab=identity"));
    ASSERT_TRUE(waitForDrivePage(tab));
    ASSERT_TRUE(waitForDrivePage(home));

    // A page's new window (from a user's click on the page in view) becomes a tab through the window's queued
    // connection.
    QxMultiWindowsManager::instance()->showTab(home);
    settle();
    clickNewWindowLink(viewOf(home), driveUrl("/opened"));
    ASSERT_TRUE(waitUntil([&] { return count() == 3; }));
    EXPECT_EQ(driveUrl("/opened"), browser->getCurrentShowTab()->url());
    QxMultiWindowsManager::instance()->removeTab(browser->getCurrentShowTab());

    // The home tab's page cannot close its tab.
    evaluateIn(viewOf(home), "ostrelDrive.call('identityFinish'); 0");
    // The tab goes before its page could answer.
    viewOf(tab)->runJavaScriptPrivate(QStringLiteral("ostrelDrive.call('identityFinish')"), -1);
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
    EXPECT_EQ(home, browser->getAllTabs().front());
    EXPECT_EQ(home, browser->getCurrentShowTab());

    // "kwelLogin" shows the expiry dialog over the window; a second request leaves it as it is.
    evaluateIn(viewOf(home), "ostrelDrive.call('kwelLogin'); 0");
    ASSERT_TRUE(waitUntil([] { return expireTipDialog() && expireTipDialog()->isVisible(); }));
    QxExpireTipDialog* dialog = expireTipDialog();
    EXPECT_TRUE(dialog->isModal());
    EXPECT_EQ(browser->pos() +
                  QPoint((browser->width() - dialog->width()) / 2, (browser->height() - dialog->height()) / 2),
              dialog->pos());
    browser->showExpireTipDialog();
    EXPECT_EQ(dialog, expireTipDialog());

    // Only its button ends it.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog->close());
    settle();
    EXPECT_TRUE(dialog->isVisible());
    emulator().clearRequests();
    QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(QDialog::Accepted, dialog->result());
    // Signed out here only: the stored session is gone and the server hears nothing.
    EXPECT_EQ(STATE_NOT_LOGIN, QxCore::getCoreServerInstance()->getUserMgr()->getUserStateInfo().state);
    QxCore::getCoreServerInstance()->getUserMgr()->waitForStoredSession();
    EXPECT_EQ("", StoredSession::instance().load());
    evaluateIn(viewOf(home), "0");
    for (const auto& request : emulator().requests("account"))
        EXPECT_NE("DELETE", request.method) << request.target;
}

TEST_F(TabsTest, TheExpiryDialogBlocksTheWindowBehindIt)
{
    IQxTabWindow* tab = open(driveUrl("/a"));
    ASSERT_EQ(tab, browser->getCurrentShowTab());
    // A click through the window system, as the user's would come, on the home button.
    const auto clickHomeButton = [&] {
        QxNavigationItem* homeButton = buttonOf(home);
        QTest::mouseClick(browser->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          homeButton->mapTo(browser.get(), QPoint(20, 20)));
        settle();
    };

    browser->showExpireTipDialog();
    QxExpireTipDialog* dialog = expireTipDialog();
    ASSERT_NE(nullptr, dialog);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog));
    EXPECT_EQ(browser.get(), dialog->parentWidget());
    EXPECT_EQ(Qt::WindowModal, dialog->windowModality());
    EXPECT_EQ(Qt::Tool, dialog->windowType());
    EXPECT_TRUE(dialog->windowFlags().testFlag(Qt::FramelessWindowHint));
    clickHomeButton();
    EXPECT_EQ(tab, browser->getCurrentShowTab());

    // Without the dialog the same click switches tabs.
    dialog->hide();
    clickHomeButton();
    EXPECT_EQ(home, browser->getCurrentShowTab());
}

TEST_F(TabsTest, UserMenuNamesTheUserAndOpensOneUserCentreTab)
{
    // What the controller does after each sign-in.
    QxCore::QxUserMgr* userMgr = QxCore::getCoreServerInstance()->getUserMgr();
    userMgr->refreshUserInfo();
    ASSERT_TRUE(waitUntil([&] {
        QxUserInfo info;
        return userMgr->getUserInfo(&info) && !info.nickname.isEmpty();
    }));
    for (int i = 0; i < 2; ++i) {
        QString name;
        PopupDriver driver([&](QMenu* menu) {
            auto* label = menu->findChild<QLabel*>();
            name = label->text();
            ::buttonOf(menu, "个人中心")->click();
        });
        browser->receHeadImageClick();
        ASSERT_TRUE(driver.ran);
        EXPECT_EQ(QStringLiteral("Ada"), name);
        settle();
    }
    const QString userCentre = QString::fromStdString(Deployment::accountWeb()) + "/usercenter?hide=logout";
    ASSERT_EQ(2, count());
    EXPECT_EQ(userCentre, browser->getAllTabs()[1]->url());
    EXPECT_EQ(browser->getAllTabs()[1], browser->getCurrentShowTab());
    EXPECT_TRUE(waitUntil([] { return countRequests("account", "GET", "/usercenter?hide=logout") == 1; }));

    // Signed out, the avatar shows no menu.
    signOut();
    PopupDriver driver([](QMenu* menu) { menu->close(); });
    browser->receHeadImageClick();
    settle();
    EXPECT_FALSE(driver.ran);
}

TEST_F(TabsTest, ANicknameOfTenMebibytesShowsCutInAMenuNarrowerThanTheScreen)
{
    // As the service sends it: 255 characters, then one of two UTF-16 units across the bound, then more, to
    // 10 MiB of UTF-8.
    const QString han = QString::fromUtf8("名");
    const QString cut = han.repeated(255);
    const QString nickname = cut + QString::fromUtf8("\xF0\xA0\x80\x80") + han.repeated((10 << 20) / 3);
    // The emulator keeps its users for the whole program.
    static const bool added = [&] {
        emulator().addUser(QJsonObject{{"userid", "100090"},
                                       {"account", "longname"},
                                       {"nickname", nickname},
                                       {"email", "longname@example.com"},
                                       {"status", "active"}});
        return true;
    }();
    ASSERT_TRUE(added);
    ASSERT_FALSE(signIn("100090").empty());
    QxCore::QxUserMgr* userMgr = QxCore::getCoreServerInstance()->getUserMgr();
    userMgr->refreshUserInfo();
    QxUserInfo info;
    ASSERT_TRUE(waitUntil([&] { return userMgr->getUserInfo(&info) && !info.nickname.isEmpty(); }));
    EXPECT_EQ(cut.size(), info.nickname.size());
    EXPECT_TRUE(info.nickname == cut);
    EXPECT_EQ(QStringLiteral("longname@example.com"), info.email);

    QString shown;
    QString tip;
    int menuWidth = 0;
    int screenWidth = 0;
    PopupDriver driver([&](QMenu* menu) {
        auto* label = menu->findChild<QLabel*>();
        shown = label->text();
        tip = QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText();
        menuWidth = menu->width();
        screenWidth = menu->screen()->geometry().width();
        menu->close();
    });
    browser->receHeadImageClick();
    ASSERT_TRUE(driver.ran);
    EXPECT_LE(shown.size(), 256);
    EXPECT_TRUE(shown.endsWith(QChar(0x2026)) && cut.startsWith(shown.chopped(1))) << shown.size();
    EXPECT_EQ(cut.size(), tip.size());
    EXPECT_TRUE(tip == cut);
    EXPECT_LT(menuWidth, screenWidth);
}

TEST(QxNavigationUserMenu, ShowsTheNameAsPlainTextOnOneLine)
{
    signOut();
    QxNavigationUserMenu usual(nullptr);
    usual.setUserInfo({QStringLiteral("Ada Lovelace"), QStringLiteral("ada@example.com"), {}, {}});
    const int lineHeight = usual.findChild<QLabel*>()->sizeHint().height();
    // Line breaks, and markup that a rich-text label would lay out.
    const char* names[] = {"Ada\nLovelace", "Ada\r\n\r\nLovelace", "Ada\xE2\x80\xA8Lovelace", "<h1>Ada Lovelace</h1>"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const QString nickname = QString::fromUtf8(name);
        QxNavigationUserMenu menu(nullptr);
        menu.setUserInfo({nickname, QStringLiteral("ada@example.com"), {}, {}});
        auto* label = menu.findChild<QLabel*>();
        EXPECT_EQ(lineHeight, label->sizeHint().height());
        // The tool tip may break the lines where the name does.
        EXPECT_EQ(nickname.simplified().toStdString(),
                  QTextDocumentFragment::fromHtml(label->toolTip()).toPlainText().simplified().toStdString());
    }
}

TEST(QxNavigationUserMenu, LeavesMoreRoomUnderTheNameOnlyWithoutPhoneAndMail)
{
    // Nobody signed in: the menus start without cached information.
    signOut();
    const struct {
        const char* phone;
        const char* mail;
        bool moreRoom;
    } cases[] = {{"13800000001", "", false}, {"", "ada@example.com", false}, {"", "", true}};
    int usual = -1;
    for (const auto& row : cases) {
        SCOPED_TRACE(row.phone + std::string("/") + row.mail);
        QxNavigationUserMenu menu(nullptr);
        menu.setUserInfo({QStringLiteral("Ada"), QString::fromLatin1(row.mail), QString::fromLatin1(row.phone), {}});
        auto* name = menu.findChild<QLabel*>();
        EXPECT_EQ(QStringLiteral("Ada"), name->text());
        if (usual < 0)
            usual = name->sizeHint().height();
        EXPECT_EQ(row.moreRoom ? usual + 16 : usual, name->sizeHint().height());
    }
}

class TabKeysTest : public TabsTest {
protected:
    void SetUp() override
    {
        TabsTest::SetUp();
        first = open(driveUrl("/?tab=1"));
        second = open(driveUrl("/?tab=2"));
        ASSERT_TRUE(waitForDrivePage(second));
        // The page reports ready before its load ends; a late end would be taken for a reload's.
        ASSERT_TRUE(waitUntil([&] { return !viewOf(second)->isLoading(); }));
        // Where a click into the page puts the keyboard: the engine's widget inside the view.
        auto* engine = viewOf(second)->findChild<QWebEngineView*>();
        engine->setFocus();
        ASSERT_TRUE(waitUntil([&] {
            QWidget* focus = QApplication::focusWidget();
            return focus && engine->isAncestorOf(focus);
        }));
    }
    IQxTabWindow* first = nullptr;
    IQxTabWindow* second = nullptr;
};

TEST_F(TabKeysTest, ReloadKeysReachThePageOnShowAndCtrlShiftRDoesNothing)
{
    std::vector<QxWebViewLoadRequestPrivate> states;
    QObject::connect(viewOf(second), &QxWebView::loadingChanged,
                     [&](const QxWebViewLoadRequestPrivate& state) { states.push_back(state); });
    const size_t before = countRequests("drive", "GET", "/?tab=2");

    key(Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    evaluateIn(viewOf(second), "0");
    evaluateIn(viewOf(second), "0");
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(before, countRequests("drive", "GET", "/?tab=2"));

    key(Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return countRequests("drive", "GET", "/?tab=2") == before + 1; }));
    ASSERT_EQ(2, waitForLoadEnd(states, 0));
    key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return countRequests("drive", "GET", "/?tab=2") == before + 2; }));
    EXPECT_EQ(1u, countRequests("drive", "GET", "/?tab=1"));
}

TEST_F(TabKeysTest, NextAndPreviousFollowCreationOrderAfterADrag)
{
    // Drag the second tab's button in front of the first one: the strip shows home, second, first.
    QxNavigationItem* dragged = buttonOf(second);
    QxNavigationItem* target = buttonOf(first);
    const QPoint grab = dragged->geometry().center();
    sendMouse(strip, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    const int ghostX = target->x() + target->width() / 4;
    sendMouse(strip, QEvent::MouseMove, QPoint(ghostX + (grab.x() - dragged->x()), grab.y()), Qt::NoButton,
              Qt::LeftButton);
    sendMouse(strip, QEvent::MouseButtonRelease, QPoint(ghostX, grab.y()), Qt::LeftButton, Qt::NoButton);
    settle();
    ASSERT_EQ(second, strip->getTabWindow(1));
    ASSERT_EQ(first, strip->getTabWindow(2));
    EXPECT_EQ((QVector<IQxTabWindow*>{home, first, second}), browser->getAllTabs());
    ASSERT_EQ(second, browser->getCurrentShowTab());

    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int shown; // index in creation order
    } steps[] = {
        {Qt::Key_Tab, Qt::ControlModifier, 0},
        // X11 sends Tab with Shift as Backtab.
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2},
        {Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 1},
        {Qt::Key_Tab, Qt::ControlModifier, 2},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        key(step.key, step.modifiers);
        EXPECT_EQ(browser->getAllTabs()[step.shown], browser->getCurrentShowTab());
    }
}

TEST_F(TabsTest, TheGhostStopsAtBothEndsAndSwapsOnlyInTheLeftHalf)
{
    IQxTabWindow* a = open(driveUrl("/a"));
    IQxTabWindow* b = open(driveUrl("/b"));
    IQxTabWindow* c = open(driveUrl("/c"));
    settle();
    QxNavigationItem* dragged = buttonOf(b);
    QxNavigationItem* left = buttonOf(a);
    auto* ghost = strip->findChild<QxNavationMoveItem*>();
    ASSERT_NE(nullptr, ghost);
    EXPECT_FALSE(ghost->isVisible());

    // The home button never drags.
    sendMouse(strip, QEvent::MouseButtonPress, buttonOf(home)->geometry().center(), Qt::LeftButton, Qt::LeftButton);
    EXPECT_FALSE(ghost->isVisible());
    sendMouse(strip, QEvent::MouseButtonRelease, buttonOf(home)->geometry().center(), Qt::LeftButton, Qt::NoButton);

    const QPoint grab = dragged->geometry().center();
    const int offset = grab.x() - dragged->x();
    const int y = grab.y();
    sendMouse(strip, QEvent::MouseButtonPress, grab, Qt::LeftButton, Qt::LeftButton);
    ASSERT_TRUE(ghost->isVisible());
    EXPECT_EQ(dragged->geometry(), ghost->geometry());
    auto moveGhostTo = [&](int x) {
        sendMouse(strip, QEvent::MouseMove, QPoint(x + offset, y), Qt::NoButton, Qt::LeftButton);
    };

    // The ghost's left edge in the right half of its left neighbour: no swap; in its left half: swap.
    moveGhostTo(left->x() + left->width() / 2 + 10);
    settle();
    EXPECT_EQ(b, strip->getTabWindow(2));
    moveGhostTo(left->x() + left->width() / 2 - 10);
    settle();
    EXPECT_EQ(b, strip->getTabWindow(1));
    EXPECT_EQ(a, strip->getTabWindow(2));

    // Held beside the home button (avatar 28 + home 148 + 36) and at the right edge; from then on the mouse
    // carries it by its middle.
    sendMouse(strip, QEvent::MouseMove, QPoint(-500, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(28 + 148 + 36, ghost->x());
    sendMouse(strip, QEvent::MouseMove, QPoint(5000, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(1500 - ghost->width(), ghost->x());
    sendMouse(strip, QEvent::MouseMove, QPoint(700, y), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(700 - ghost->width() / 2, ghost->x());

    // A move without the button ends the drag; the page stack keeps the creation order.
    sendMouse(strip, QEvent::MouseMove, QPoint(700, y), Qt::NoButton, Qt::NoButton);
    EXPECT_FALSE(ghost->isVisible());
    EXPECT_EQ((QVector<IQxTabWindow*>{home, a, b, c}), browser->getAllTabs());
}

TEST_F(TabsTest, ATabThatClosesWhileItsMenuShowsTakesTheMenuWithIt)
{
    IQxTabWindow* tab = open(driveUrl("/?tab=identity"));
    ASSERT_TRUE(waitForDrivePage(tab));
    QPointer<QxNavigationItem> button = buttonOf(tab);
    ASSERT_NE(nullptr, button);

    QPointer<QMenu> shown;
    // The page closes its tab while the menu shows.
    PopupDriver driver([&](QMenu* menu) {
        shown = menu;
        viewOf(tab)->runJavaScriptPrivate(QStringLiteral("ostrelDrive.call('identityFinish')"), -1);
    });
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
    QTest::mouseClick(button, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    ASSERT_TRUE(driver.ran);
    EXPECT_FALSE(stuck) << "the menu stayed open";
    EXPECT_TRUE(shown.isNull()) << "the menu outlived its click";
    // The button, whose code waited under its menu, goes once the menu has returned.
    EXPECT_TRUE(waitUntil([&] { return button.isNull(); }));
    EXPECT_EQ((QVector<IQxTabWindow*>{home}), browser->getAllTabs());
    EXPECT_EQ(home, browser->getCurrentShowTab());
}

TEST_F(TabsTest, RightClickOnAnyButtonOpensTheTabMenuThatReloadsThatTab)
{
    open(driveUrl("/a"));
    ASSERT_TRUE(waitUntil([] { return countRequests("drive", "GET", "/") >= 1; }));
    ASSERT_TRUE(waitForDrivePage(home));
    const size_t before = countRequests("drive", "GET", "/");

    PopupDriver driver([](QMenu* menu) { ::buttonOf(menu, "重新加载")->click(); });
    QxNavigationItem* homeButton = buttonOf(home);
    QTest::mouseClick(homeButton, Qt::RightButton, Qt::NoModifier, QPoint(20, 20));
    EXPECT_TRUE(driver.ran);
    EXPECT_TRUE(waitUntil([&] { return countRequests("drive", "GET", "/") == before + 1; }));
    // A right-click shows nothing else.
    EXPECT_NE(home, browser->getCurrentShowTab());
}

// The hostile page of the issue: for (;;) alert('x'), in a tab. "Alt+D, Return" ends it within a few dialogs,
// the page's loop runs on without showing any, and the window is the user's again: Ctrl+W closes the tab.
TEST_F(TabsTest, AnAlertLoopEndsAtAltDReturnAndTheWindowStaysUsable)
{
    PageDialogDriver driver;
    for (int i = 0; i < 5; ++i)
        driver.then(PageDialogDriver::stopAndAccept());
    IQxTabWindow* tab = open(pageUrl("provider", "alert-loop.html").toString());
    ASSERT_EQ(2, count());
    ASSERT_TRUE(waitUntil([] { return !pageReports("provider", "alertLoop").empty(); }));
    // The first dialog has no check box to tick.
    EXPECT_EQ(2u, driver.shown.size());
    EXPECT_EQ(0, driver.stuck);

    ASSERT_EQ(tab, browser->getCurrentShowTab());
    key(Qt::Key_W, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return count() == 1; }));
    EXPECT_EQ(home, browser->getCurrentShowTab());
    EXPECT_EQ(2, evaluateIn(viewOf(home), "1 + 1").toInt());
    EXPECT_EQ(2u, driver.shown.size());
}

// What removes a tab while a page of it shows a dialog (the engine still inside the page's call): the dialog
// closes, and the tab goes once the call has returned.
TEST_F(TabsTest, ATabThatGoesWhileAPageOfItShowsADialogGoesAfterTheDialog)
{
    const auto paymentDialogOf = [](IQxTabWindow* tab) -> QxWebView* {
        QxWebView* found = nullptr;
        waitUntil([&] {
            auto* dialog = dynamic_cast<QWidget*>(tab)->findChild<QxPopupWebDialog*>();
            found = dialog && dialog->isVisible() ? dialog->findChild<QxWebView*>() : nullptr;
            return found && !pageReports("membershipWeb", "csource").empty();
        });
        return found;
    };
    const struct {
        const char* how;
        // Makes a page of the tab ask; the view that asks.
        std::function<QxWebView*(IQxTabWindow* tab)> ask;
        // What happens while the dialog shows.
        std::function<void(IQxTabWindow* tab)> remove;
    } rows[] = {
        // What the page's "identityFinish" sends (the page cannot call while it waits for its dialog).
        {"the page's request to close its tab",
         [](IQxTabWindow* tab) {
             viewOf(tab)->runJavaScriptPrivate("alert('x')", -1);
             return viewOf(tab);
         },
         [](IQxTabWindow* tab) {
             auto* page = dynamic_cast<MainWebView*>(tab);
             emit page->sendRemoveThisTab(page);
         }},
        {"the tab's close button",
         [](IQxTabWindow* tab) {
             viewOf(tab)->runJavaScriptPrivate("alert('x')", -1);
             return viewOf(tab);
         },
         [](IQxTabWindow* tab) { QxMultiWindowsManager::instance()->removeTab(tab); }},
        {"the tab's close button, over its payment dialog",
         [&](IQxTabWindow* tab) {
             viewOf(tab)->runJavaScriptPrivate("ostrelDrive.call('openPayment', {csource: 'x'})", -1);
             QxWebView* payment = paymentDialogOf(tab);
             if (payment)
                 payment->runJavaScriptPrivate("alert('x')", -1);
             return payment;
         },
         [](IQxTabWindow* tab) { QxMultiWindowsManager::instance()->removeTab(tab); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        IQxTabWindow* tab = open(driveUrl("/?dialog"));
        ASSERT_TRUE(waitForDrivePage(tab));
        QPointer<QWidget> widget = dynamic_cast<QWidget*>(tab);
        PageDialogDriver driver;
        driver.then([&](QxPageDialog*) { row.remove(tab); });
        QPointer<QxWebView> asking = row.ask(tab);
        ASSERT_TRUE(asking);
        ASSERT_TRUE(waitUntil([&] { return widget.isNull(); }));
        EXPECT_EQ(1u, driver.shown.size());
        EXPECT_EQ(0, driver.stuck) << "the dialog stayed";
        EXPECT_EQ(1, count());
        EXPECT_EQ(2, evaluateIn(viewOf(home), "1 + 1").toInt());
    }
}

// The page that moves its main frame between two origins and asks at every stop holds its tab alone: while its
// dialog shows, every other way of the window takes the user's clicks and keys, through the window system as
// they come. Each way, the tab goes at the end, and with it the page.
TEST_F(TabsTest, WhileAPageMovingBetweenTwoOriginsAsksEveryOtherWayOfTheWindowStaysOpen)
{
    const auto closed = [&](IQxTabWindow* tab) {
        return waitUntil([&] { return !browser->getAllTabs().contains(tab); });
    };
    const struct {
        const char* way;
        // While the page's dialog shows: whether the way took the user there.
        std::function<bool(IQxTabWindow* tab, QxPageDialog* dialog)> take;
    } ways[] = {
        {"the tab's close button",
         [&](IQxTabWindow* tab, QxPageDialog*) {
             clickThroughTheWindow(buttonOf(tab)->findChild<QPushButton*>("navigationCloseLabel"), QPoint(18, 8));
             return closed(tab);
         }},
        {"Ctrl+W",
         [&](IQxTabWindow* tab, QxPageDialog*) {
             QTest::keyClick(browser->windowHandle(), Qt::Key_W, Qt::ControlModifier);
             return closed(tab);
         }},
        {"the home tab's button",
         [&](IQxTabWindow* tab, QxPageDialog* dialog) {
             clickThroughTheWindow(buttonOf(home), QPoint(20, 20));
             // The dialog goes out of sight with its tab.
             const bool shown = browser->getCurrentShowTab() == home && !dialog->isVisible();
             QxMultiWindowsManager::instance()->removeTab(tab);
             return shown;
         }},
        {"the avatar's menu",
         [&](IQxTabWindow* tab, QxPageDialog*) {
             PopupDriver menu([](QMenu* shown) { shown->close(); });
             clickThroughTheWindow(strip->getHeadImage(), QPoint(14, 14));
             QxMultiWindowsManager::instance()->removeTab(tab);
             return menu.ran;
         }},
        {"the menu bar",
         [&](IQxTabWindow* tab, QxPageDialog*) {
             QMenuBar* bar = browser->menuBar();
             clickThroughTheWindow(bar, bar->actionGeometry(bar->actions().front()).center());
             const bool opened = waitUntil([] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()); });
             if (QWidget* menu = QApplication::activePopupWidget())
                 menu->close();
             QxMultiWindowsManager::instance()->removeTab(tab);
             return opened;
         }},
        {"the window's close",
         [&](IQxTabWindow* tab, QxPageDialog*) {
             testsupport::X11Input hand;
             hand.requestClose(browser->winId());
             const bool hidden = waitUntil([&] { return !browser->isVisible(); });
             browser->show();
             QxMultiWindowsManager::instance()->removeTab(tab);
             return hidden;
         }},
    };
    for (const auto& row : ways) {
        SCOPED_TRACE(row.way);
        PageDialogDriver driver;
        driver.then([](QxPageDialog* dialog) { PageDialogDriver::type(dialog, Qt::Key_Return); });
        bool took = false;
        driver.then([&](QxPageDialog* dialog) {
            QWidget* window = browser.get();
            took = row.take(browser->getAllTabs().value(1), dialog);
            QApplication::setActiveWindow(window);
        });
        QPointer<QWidget> tab = dynamic_cast<QWidget*>(open(alertHopUrl()));
        ASSERT_EQ(2, count());
        ASSERT_TRUE(waitUntil([&] { return tab.isNull(); }));
        EXPECT_TRUE(took);
        ASSERT_EQ(2u, driver.shown.size());
        EXPECT_EQ(originOf("provider"), driver.shown[0].title);
        EXPECT_EQ(originOf("drive"), driver.shown[1].title);
        EXPECT_EQ(0, driver.stuck);
        EXPECT_EQ(1, count());
        EXPECT_EQ(2, evaluateIn(viewOf(home), "1 + 1").toInt());
    }
}

// A page that asks while its tab is out of sight brings the tab forward (the engine serves no other page until
// the dialog returns). A tab closed meanwhile (the engine inside that page's call, which the dialog's loop
// holds) goes out of sight at once, and is deleted once that dialog has returned.
TEST_F(TabsTest, AnAskingTabComesForwardAndATabClosedMeanwhileGoesAfterTheDialog)
{
    IQxTabWindow* asking = open(pageUrl("provider", "bridge.html").toString());
    ASSERT_EQ(2, evaluateIn(viewOf(asking), "1 + 1").toInt());
    IQxTabWindow* closed = open(driveUrl("/?closed"));
    ASSERT_EQ(closed, browser->getCurrentShowTab());
    QPointer<QWidget> closedWidget = dynamic_cast<QWidget*>(closed);
    bool forward = false;
    bool outOfSightAtOnce = false;
    PageDialogDriver driver;
    driver.then([&](QxPageDialog* dialog) {
        forward = browser->getCurrentShowTab() == asking;
        clickThroughTheWindow(buttonOf(closed)->findChild<QPushButton*>("navigationCloseLabel"), QPoint(18, 8));
        settle();
        outOfSightAtOnce = !browser->getAllTabs().contains(closed) && !buttonOf(closed) && closedWidget &&
            !closedWidget->isVisible() && dialog->isVisible();
        PageDialogDriver::type(dialog, Qt::Key_Return);
    });
    viewOf(asking)->runJavaScriptPrivate("alert('x')", -1);
    ASSERT_TRUE(waitUntil([&] { return closedWidget.isNull(); }));
    EXPECT_TRUE(forward);
    EXPECT_TRUE(outOfSightAtOnce);
    EXPECT_EQ(1u, driver.shown.size());
    EXPECT_EQ(0, driver.stuck);
    EXPECT_EQ((QVector<IQxTabWindow*>{home, asking}), browser->getAllTabs());
    EXPECT_EQ(asking, browser->getCurrentShowTab());
}

// The file chooser of a page (its loop on the stack under the engine's call) while its tab goes: the chooser
// closes with nothing chosen, and the tab goes once it has returned.
TEST_F(TabsTest, ATabThatGoesWhileItsPagesFileChooserShowsGoesAfterTheChooser)
{
    const struct {
        const char* how;
        std::function<void(IQxTabWindow* tab)> remove;
    } rows[] = {
        {"the page's request to close its tab",
         [](IQxTabWindow* tab) { viewOf(tab)->runJavaScriptPrivate("ostrelDrive.call('identityFinish')", -1); }},
        {"the tab's close button", [](IQxTabWindow* tab) { QxMultiWindowsManager::instance()->removeTab(tab); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.how);
        IQxTabWindow* tab = open(driveUrl("/?chooser"));
        ASSERT_TRUE(waitForDrivePage(tab));
        QPointer<QWidget> widget = dynamic_cast<QWidget*>(tab);
        FileChooserDriver driver;
        driver.then([&](QFileDialog*) { row.remove(tab); });
        clickFileInput(viewOf(tab), QString());
        ASSERT_TRUE(waitUntil([&] { return widget.isNull(); }));
        EXPECT_EQ(1u, driver.shown.size());
        EXPECT_EQ(0, driver.stuck) << "the chooser stayed";
        EXPECT_EQ(1, count());
        EXPECT_EQ(2, evaluateIn(viewOf(home), "1 + 1").toInt());
    }
}
