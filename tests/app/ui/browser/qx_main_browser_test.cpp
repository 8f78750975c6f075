// The browser window: its strip and menus, the home tab that comes once the event loop runs (with the session
// copied at construction), its placement by show(QRect), and its registration with the manager.

#include "ui/browser/mainwebview.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/browser/qx_multi_navigation.h"
#include "ui/browser/qx_navigation_item.h"
#include "utils/deployment.h"
#include "app/ui/webtest.h"

#include <QGuiApplication>
#include <QMenuBar>
#include <QScreen>
#include <QTest>

using namespace uitest;

// The reset leaves in the emulator's request list just what the running test causes, and the
// sign-out keeps a session from reaching the next test.
class QxMainBrowserTest : public ::testing::Test {
protected:
    void SetUp() override { emulator().reset(); }
    void TearDown() override { signOut(); }
};

// The order matters: the window is built while signed in, the user signs out, and only then does
// the event loop run and create the home tab.
TEST_F(QxMainBrowserTest, HomeTabComesLaterWithTheCopiedSessionInAStripWithItsButton)
{
    const std::string sessionId = signInAda();
    ASSERT_FALSE(sessionId.empty());
    auto browser = std::make_unique<QxMainBrowser>(nullptr);
    // The session was copied: a sign-out now does not reach the home tab.
    signOut();
    EXPECT_EQ(QString::fromUtf8("Tamsel文档"), browser->windowTitle());
    // No event loop has run since the constructor, so the home tab is still pending; the waitUntil
    // below lets it come.
    EXPECT_TRUE(browser->getAllTabs().isEmpty());
    EXPECT_EQ(browser->getAllTabs(), QxMultiWindowsManager::instance()->getAllTabs());

    browser->show();
    ASSERT_TRUE(waitUntil([&] { return browser->getAllTabs().size() == 1; }));
    auto* home = dynamic_cast<MainWebView*>(browser->getAllTabs().front());
    ASSERT_NE(nullptr, home);
    EXPECT_EQ(home, browser->getCurrentShowTab());
    EXPECT_EQ(home, QxMultiWindowsManager::instance()->getCurrentShowTab());
    EXPECT_EQ(QX_TAB_WINDOW_HOME, home->tabType());
    EXPECT_EQ(QString::fromUtf8("Tamsel文档"), home->title());
    EXPECT_EQ(QString::fromStdString(Deployment::driveHome()), home->url());

    auto* strip = browser->findChild<QxMultiNavigation*>("tabNavigation");
    ASSERT_NE(nullptr, strip);
    EXPECT_EQ(44, strip->height());
    EXPECT_EQ(1, strip->getTabNavigationCount());
    EXPECT_EQ(home, strip->getTabWindow(0));
    // An index past the last button gives null.
    EXPECT_EQ(nullptr, strip->getTabWindow(1));
    const QList<QxNavigationItem*> buttons = strip->findChildren<QxNavigationItem*>();
    ASSERT_EQ(1, buttons.size());
    EXPECT_EQ(148, buttons.front()->width());
    EXPECT_EQ(QSize(28, 28), strip->getHeadImage()->size());

    QStringList menus;
    for (QAction* action : browser->menuBar()->actions())
        menus << action->text();
    EXPECT_EQ((QStringList{QString::fromUtf8("菜单"), QString::fromUtf8("编辑"), QString::fromUtf8("帮助")}), menus);

    // The tab exists before its page has asked the server for anything, so the request needs a
    // wait of its own. It also makes sure that the loop below has at least one request to check.
    ASSERT_TRUE(waitUntil([] {
        for (const auto& request : emulator().requests("drive"))
            if (request.target == "/" && request.header("Cookie"))
                return true;
        return false;
    }));
    for (const auto& request : emulator().requests("drive"))
        if (request.target == "/" && request.header("Cookie")) {
            // The user is signed out by now, so this id can only come from the session copied at
            // construction.
            EXPECT_NE(std::string::npos, request.header("Cookie")->find("zorv_sid=" + sessionId))
                << *request.header("Cookie");
        }

    browser.reset();
    EXPECT_TRUE(QxMultiWindowsManager::instance()->getAllTabs().isEmpty());
    EXPECT_EQ(nullptr, QxMultiWindowsManager::instance()->getCurrentShowTab());
}

TEST_F(QxMainBrowserTest, FirstShowInAnAreaCentresAtMostTwelveHundredByNineHundredThirty)
{
    // In the first row 85 % would be 1632 × 1020, so both limits apply, and the margins are (1920
    // − 1200) / 2 = 360 and (1200 − 930) / 2 = 135. In the second the area's own corner counts
    // too: 100 + 150 / 2 = 175 and 50 + 106 / 2 = 103.
    const struct {
        QRect area;
        QRect geometry;
    } cases[] = {
        {QRect(0, 0, 1920, 1200), QRect(360, 135, 1200, 930)},
        // 85 %, truncated: 1000 × 0.85 = 850, 701 × 0.85 = 595.85.
        {QRect(100, 50, 1000, 701), QRect(175, 103, 850, 595)},
    };
    for (const auto& row : cases) {
        // Each row needs a new window, since only the first show(QRect) places it.
        QxMainBrowser browser(nullptr);
        browser.show(row.area);
        EXPECT_EQ(row.geometry, browser.geometry());
        // A second call shows the window where it is.
        browser.show(QRect(0, 0, 800, 600));
        // Placed afresh in 800 × 600, the window would have shrunk to 680 × 510.
        EXPECT_EQ(row.geometry, browser.geometry());
        EXPECT_TRUE(browser.isVisible());
    }
}

TEST_F(QxMainBrowserTest, FirstShowOnATooSmallScreenFitsItsAreaAndTheStripRoomUsesThatWidth)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    // One side too small is enough to run the test.
    if (area.width() >= 1500 && area.height() >= 800)
        GTEST_SKIP() << "the screen holds the window's built-in 1500 × 800";
    QxMainBrowser browser(nullptr);
    browser.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
    // As show(area) places it: 85 % of the area, at most 1200 × 930, in its middle.
    const int width = std::min(int(area.width() * 0.85f), 1200);
    // On a screen of 1280 × 720 this gives 1088 × 612 at an offset of 96, 54.
    const int height = std::min(int(area.height() * 0.85f), 930);
    EXPECT_EQ(QRect(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height),
              browser.geometry());

    // The home tab counts among the tabs below, so it must be there before others are added.
    ASSERT_TRUE(waitUntil([&] { return browser.getAllTabs().size() == 1; }));
    auto* strip = browser.findChild<QxMultiNavigation*>("tabNavigation");
    // The room for buttons is worked out from this width; a strip still laid out for 1500 pixels
    // would take more of them.
    ASSERT_EQ(browser.width(), strip->width());
    // Buttons come while (strip width − avatar − home button) / buttons ≥ 76.
    int buttons = 1;
    // Ends on the first count that no longer fits. A strip 1088 wide leaves 912: 12 buttons get 76
    // each, 13 would get 70, so the loop stops at 13, which is also the 12 that fit plus the home
    // tab.
    while ((strip->width() - 28 - 148) / buttons >= 76)
        ++buttons;
    // Asks for one tab more than there is room for, each with its own address. In the example 13
    // are asked for and 12 come.
    for (int i = 0; i < buttons; ++i)
        browser.receAddTab(roleUrl("drive", "/?tab=" + std::to_string(i)).toString(), QString(), QString(),
                           QX_TAB_WINDOW_OTHER);
    EXPECT_EQ(buttons, strip->getTabNavigationCount());
    // The tab that found no room must be missing from the window's list as well, not just from the
    // strip.
    EXPECT_EQ(buttons, browser.getAllTabs().size());
}
