// What a page of a tab can repeat without end stays bounded: a flood of titles or console messages leaves the
// program's memory and standard error flat (measured in a probe process), the tab's button shows the page's last
// title, cut and as plain text, and a closed tab's page ends, even one whose script never returns.

#include "support/shell.h"
#include "support/tempdir.h"
#include "ui/browser/mainwebview.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/browser/qx_multi_windows.h"
#include "ui/browser/qx_navigation_item.h"
#include "ui/webview/qx_webview.h"
#include "app/ui/webtest.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTextDocument>
#include <QWebEngineView>

#include <fstream>
#include <sstream>

using namespace uitest;

namespace {

void settle()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

// Whether process `pid` has ended (a zombie that its parent has not reaped yet counts).
bool processEnded(qint64 pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return true;
    const size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] == 'Z';
}

} // namespace

class PageFloods : public ::testing::Test {
protected:
    void SetUp() override
    {
        emulator().reset();
        ASSERT_FALSE(signInAda().empty());
        browser = std::make_unique<QxMainBrowser>(nullptr);
        browser->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(browser.get()));
        browser->resize(1500, 800);
        ASSERT_TRUE(waitUntil([&] { return browser->getAllTabs().size() == 1; }));
        home = browser->getAllTabs().front();
    }
    void TearDown() override
    {
        browser.reset();
        signOut();
    }

    IQxTabWindow* open(const QUrl& url)
    {
        browser->receAddTab(url.toString(), QString(), QString(), QX_TAB_WINDOW_OTHER);
        settle();
        return browser->getCurrentShowTab();
    }
    static QxWebView* viewOf(IQxTabWindow* tab) { return dynamic_cast<QWidget*>(tab)->findChild<QxWebView*>(); }
    QLabel* buttonTitleOf(IQxTabWindow* tab) const
    {
        for (QxNavigationItem* item : browser->findChildren<QxNavigationItem*>())
            if (item->getTabWindow() == tab && item->isVisible())
                return item->findChild<QLabel*>("navigationItemTitle");
        return nullptr;
    }

    std::unique_ptr<QxMainBrowser> browser;
    IQxTabWindow* home = nullptr;
};

// The strip lays out and paints each title it is given. A page sets thousands a second: the button hears of them
// a few times a second, and ends on the last one, cut and never read as markup.
TEST_F(PageFloods, TheButtonFollowsATitleFloodAFewTimesASecondAndEndsOnTheLastTitleCutAsPlainText)
{
    IQxTabWindow* tab = open(pageUrl("provider", "bridge.html"));
    ASSERT_TRUE(waitUntil([&] { return !tab->isLoading() && tab->title() == "bridge"; }));
    auto* page = dynamic_cast<MainWebView*>(tab);
    int notices = 0;
    QElapsedTimer clock;
    QObject::connect(page, &MainWebView::sendTitleChanged, [&] {
        if (notices++ == 0)
            clock.start();
    });
    const QString last = "<b>last</b> " + QString(400, QChar(0x4E2D));
    viewOf(tab)->runJavaScriptPrivate("for (var i = 0; i < 5000; ++i) document.title = i + ' ' + 'x'.repeat(300);"
                                      "document.title = '" +
                                          last + "';",
                                      -1);
    QLabel* title = buttonTitleOf(tab);
    ASSERT_NE(nullptr, title);
    ASSERT_TRUE(waitUntil([&] { return title->text().startsWith("<b>last</b>"); }));
    // At most one at once, then one for each quarter of a second begun.
    EXPECT_LE(notices, 2 + clock.elapsed() / 250) << notices << " in " << clock.elapsed() << " ms";
    EXPECT_EQ(last.left(256), title->text());
    EXPECT_EQ(last.left(256), tab->title());
    EXPECT_EQ(nullptr, title->findChild<QTextDocument*>()) << "the title was read as markup";
}

// A page whose script never returns never learns that its tab went, and the engine lets its renderer run on
// while a beacon is in flight, sending and costing a core, for half a minute. Closing the tab ends the renderer.
TEST_F(PageFloods, AClosedTabsPageWhoseScriptNeverReturnsEndsAndSendsNothingMore)
{
    const auto beacons = [] { return pageReports("provider", "beacon").size(); };
    IQxTabWindow* tab = open(pageUrl("provider", "busy-beacons.html"));
    ASSERT_TRUE(waitUntil([&] { return beacons() >= 5; }));
    const qint64 renderer = viewOf(tab)->findChild<QWebEngineView*>()->page()->renderProcessPid();
    ASSERT_GT(renderer, 0);
    QxMultiWindowsManager::instance()->removeTab(tab);
    ASSERT_EQ(1, browser->getAllTabs().size());
    const size_t atClose = beacons();
    // The page sends a beacon every 20 ms at most: 250 more would take it five seconds.
    ASSERT_TRUE(waitUntil([&] { return processEnded(renderer) || beacons() > atClose + 250; }));
    ASSERT_TRUE(processEnded(renderer)) << beacons() - atClose << " beacons after the close";

    // Beacons that were on their way when the renderer ended may still come in; then no more come. Each round,
    // the home tab's page sends a beacon of its own to the same server and waits for it.
    int rounds = 0;
    const auto round = [&] {
        evaluateIn(viewOf(home),
                   QStringLiteral("navigator.sendBeacon('%1', JSON.stringify({kind: 'later', value: %2})); 0")
                       .arg(pageUrl("provider", "report").toString())
                       .arg(++rounds));
        return waitUntil([&] { return pageReports("provider", "later").size() == static_cast<size_t>(rounds); });
    };
    size_t settled = beacons();
    for (int tries = 0; tries < 10; ++tries) {
        ASSERT_TRUE(round());
        if (beacons() == settled)
            break;
        settled = beacons();
    }
    for (int quiet = 0; quiet < 2; ++quiet)
        ASSERT_TRUE(round());
    EXPECT_EQ(settled, beacons());
}

// A page sets a hundred thousand titles, or writes as many console messages, of a thousand characters each: two
// hundred megabytes of text in all. While its window keeps up with the page, the probe's peak grows by a few
// tens of megabytes, most of it the engine's own share, which varies from run to run with how far the window's
// thread lags behind the renderer; the window that could not keep up kept it all and more, and never saw the
// flood's end. Its standard error holds a few lines of the flood, no more.
//
// A page calls alert, confirm and prompt twenty thousand times in one go, with four thousand characters each, on a
// window that it opened: the ninth window it opened ended the first, it closed the window, or the window named its
// URL. The engine keeps every call to a window whose page has gone until the script returns: the window that went
// under the script kept them all, a hundred and sixty megabytes.
TEST(PageFloodProbe, FloodsOfTitlesConsoleMessagesAndCallsToWindowsLeaveTheMemoryAndStandardErrorFlat)
{
    const struct {
        const char* what;
        const char* query;
        long growthBoundKiB;
    } rows[] = {
        {"titles", "what=title&count=100000&size=1000", 256 * 1024},
        {"console messages", "what=console&count=100000&size=1000", 256 * 1024},
        {"calls to a window that a later one ended", "what=window&how=evicted&count=20000&size=4000", 64 * 1024},
        {"calls to a window that the page closed", "what=window&how=closed&count=20000&size=4000", 64 * 1024},
        {"calls to a window that named its URL", "what=window&how=named&count=20000&size=4000", 64 * 1024},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        testsupport::TempDir folder;
        const std::string errors = folder.file("stderr");
        const std::string url = pageUrl("provider", std::string("flood.html?") + row.query).toString().toStdString();
        const testsupport::ShellResult run = testsupport::runShell(
            testsupport::shellQuote(PAGE_FLOOD_PROBE_PATH) + " " + testsupport::shellQuote(emulator().caFile()) + " " +
            testsupport::shellQuote(url) + " 2>" + testsupport::shellQuote(errors));
        long growth = -1;
        std::istringstream(run.output) >> growth;
        EXPECT_EQ(0, run.exitCode) << "the window did not keep up: " << growth << " KiB";
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
        // The sanitizers' shadow memory and quarantine of freed blocks stay resident: they say nothing of what a
        // flood keeps.
        EXPECT_LE(growth, row.growthBoundKiB);
#endif
        QFile written(QString::fromStdString(errors));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray text = written.readAll();
        EXPECT_LT(text.size(), 256 * 1024);
        EXPECT_FALSE(text.contains("js: ")) << "the engine's own console handler wrote";
    }
}
