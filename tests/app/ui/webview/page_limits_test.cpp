// What a page can repeat without end stays bounded in the web layer: its console messages, and those of a window
// that it opened, reach only the debug log, cut, quoted and limited in rate; and the windows that it opened, which
// nobody sees, answer their dialogs at once, only the latest few stay, and those that named their URL or that the
// page closed end.

#include "ui/webview/qx_page_base.h"
#include "ui/webview/qx_webengine_page.h"
#include "app/ui/webtest.h"

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <QWebEngineView>

using namespace uitest;

TEST(PageConsoleLimit, LetsABurstThroughThenOneAnIntervalAndCountsWhatItDrops)
{
    const int burst = PageConsoleLimit::BURST;
    const qint64 interval = PageConsoleLimit::INTERVAL_MS;
    // In order, on one limit: `messages` messages at `at`; how many are logged, and the sum of the counts of
    // dropped messages that the logged ones carry.
    const struct {
        const char* what;
        qint64 at;
        int messages;
        int logged;
        qint64 droppedTold;
    } rows[] = {
        {"a burst at once", 0, burst + 5, burst, 0},
        {"less than an interval later", interval - 1, 3, 0, 0},
        {"an interval on: one, with the count of the eight before it", interval, 2, 1, 8},
        {"a long quiet fills one burst, no more", 1000 * interval, burst + 1, burst, 1},
        {"a clock that went back gives nothing", 0, 1, 0, 0},
    };
    PageConsoleLimit limit;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        int logged = 0;
        qint64 droppedTold = 0;
        for (int i = 0; i < row.messages; ++i) {
            qint64 dropped = -1;
            if (limit.admit(row.at, &dropped)) {
                ++logged;
                droppedTold += dropped;
            }
        }
        EXPECT_EQ(row.logged, logged);
        EXPECT_EQ(row.droppedTold, droppedTold);
    }
}

class PageLimits : public WebViewTest {
protected:
    // The pages under the view's page: the stand-ins for the windows that it opened.
    QList<QWebEnginePage*> windows() const
    {
        return view->findChild<QWebEngineView*>()->page()->findChildren<QWebEnginePage*>();
    }
    int openedWindows() const { return windows().size(); }
};

// Two thousand messages of five thousand characters each, with a terminal's escape character, from the page and
// from a blank window that it opened.
TEST_F(PageLimits, ConsoleMessagesOfThePageAndOfItsWindowsReachOnlyTheDebugLogCutQuotedAndLimited)
{
    ASSERT_EQ(2, load(pageUrl("provider", "bridge.html")));
    const QString flood = "for (var i = 0; i < 2000; ++i) %1.error('%2 ' + i + ' \\x1b[31m' + 'y'.repeat(5000));";
    const struct {
        const char* what;
        // Starts the flood of messages holding the marker; whether they have all come.
        std::function<void(const QString& marker)> start;
        std::function<bool(const QString& marker)> done;
    } rows[] = {
        {"the view's page",
         [&](const QString& marker) {
             evaluate(flood.arg("console", marker) + "document.title = '" + marker + "'; 0");
         },
         // The title goes the way the messages went, after them.
         [&](const QString& marker) { return view->findChild<QWebEngineView*>()->title() == marker; }},
        {"a window that the page opened",
         [&](const QString& marker) {
             evaluate("document.body.onclick = function () { var w = window.open('');" +
                      flood.arg("w.console", marker) + "w.document.title = '" + marker + "'; }; 0");
             clickElement(view, "document.body");
         },
         [&](const QString& marker) { return openedWindows() == 1 && windows().front()->title() == marker; }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const QString marker = QStringLiteral("flood-%1").arg(&row - rows);
        MessageCatcher catcher;
        QElapsedTimer clock;
        clock.start();
        row.start(marker);
        ASSERT_TRUE(waitUntil([&] { return row.done(marker); }));
        const auto logged = catcher.messages({marker});
        // All pages share one limit, which the flood before may have used up.
        if (&row == rows) {
            ASSERT_FALSE(logged.empty());
        }
        EXPECT_LE(static_cast<qint64>(logged.size()),
                  PageConsoleLimit::BURST + 1 + clock.elapsed() / PageConsoleLimit::INTERVAL_MS);
        for (const auto& message : logged) {
            EXPECT_EQ(QtDebugMsg, message.type);
            EXPECT_EQ("ostrel.ui.webview.console", message.category);
            EXPECT_LE(message.text.size(), QxPageBase::MAX_MESSAGE_LENGTH + QxPageBase::MAX_SOURCE_LENGTH + 64);
            EXPECT_FALSE(message.text.contains(QChar(0x1b)));
        }
    }
}

// A window that the page opened stays with it, hidden, answering its dialogs at once. Closed, a window that the
// page's script still holds took each of the script's calls into a queue of the engine's, which grew without
// bound while the script asked on. Of the windows, the eight latest stay.
TEST_F(PageLimits, WindowsThatThePageOpenedStayWithItAndAnswerTheirDialogsAtOnce)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    // The first window is asked for a thousand alerts at once, long after its first load has ended.
    evaluate("window.windows = []; document.body.onclick = function () { var w = window.open('');"
             " window.windows.push(w);"
             " if (window.windows.length === 1) for (var i = 0; i < 1000; ++i) w.alert('x'); }; 0");
    clickElement(view, "document.body");
    ASSERT_TRUE(waitUntil([&] { return evaluate("window.windows.length").toInt() == 1; }));
    sendBarrier();
    EXPECT_EQ(1, openedWindows());
    EXPECT_FALSE(evaluate("window.windows[0].closed").toBool());

    for (int i = 2; i <= QxWebEnginePage::MAX_OPENED_WINDOWS + 1; ++i) {
        clickElement(view, "document.body");
        ASSERT_TRUE(waitUntil([&] { return evaluate("window.windows.length").toInt() == i; }));
    }
    ASSERT_TRUE(waitUntil([&] { return evaluate("window.windows[0].closed").toBool(); }));
    EXPECT_EQ(QxWebEnginePage::MAX_OPENED_WINDOWS, openedWindows());
    EXPECT_FALSE(evaluate("window.windows[1].closed").toBool());
}

// A window ends once it has named its URL, as a link with a target or window.open does, or once the page closed
// it; and so does the next one, however many the page opens, each URL reaching the new-window hook.
TEST_F(PageLimits, AWindowEndsOnceItHasNamedItsUrlOrThePageClosedIt)
{
    std::vector<QString> asked;
    view->setHandleNewWebViewFunc([&](const QString& url) {
        asked.push_back(url);
        return HandleNewWebViewHandled;
    });
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    const QString target = pageUrl("kwel", "bridge.html?window").toString();
    const struct {
        const char* what;
        // Opens the window for the n-th time.
        std::function<void(int n)> open;
        bool names;
    } rows[] = {
        {"window.open with a URL",
         [&](int n) {
             evaluate("document.body.onclick = function () { window.w = window.open('" + target + "&open" +
                      QString::number(n) + "'); }; 0");
             clickElement(view, "document.body");
         },
         true},
        {"a link with a target",
         [&](int n) {
             evaluate("document.body.onclick = null; 0");
             clickNewWindowLink(view, target + "&link" + QString::number(n));
         },
         true},
        {"a blank window that the page closes",
         [&](int) {
             evaluate("window.w = null;"
                      " document.body.onclick = function () { window.w = window.open(''); window.w.close(); }; 0");
             clickElement(view, "document.body");
             // The engine asks for the window before it answers this.
             ASSERT_TRUE(waitUntil([&] { return evaluate("!!window.w && window.w.closed").toBool(); }));
         },
         false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (int n = 0; n < QxWebEnginePage::MAX_OPENED_WINDOWS + 2; ++n) {
            SCOPED_TRACE(n);
            const size_t before = asked.size();
            row.open(n);
            if (row.names) {
                ASSERT_TRUE(waitUntil([&] { return asked.size() > before; }));
                EXPECT_TRUE(asked.back().endsWith(QString::number(n))) << asked.back().toStdString();
            }
            ASSERT_TRUE(waitUntil([&] { return openedWindows() == 0; }));
        }
    }
    EXPECT_EQ(static_cast<size_t>(2 * (QxWebEnginePage::MAX_OPENED_WINDOWS + 2)), asked.size());
}

// The engine keeps, in the program, every call that a script makes to a window whose page has gone, until the
// script returns. A window goes only while no script runs; should one go under a script that holds it all the
// same, the script never returning, the renderer that runs the script is ended.
TEST_F(PageLimits, AWindowThatGoesUnderAScriptThatHoldsItTakesTheScriptsRendererAlong)
{
    ASSERT_EQ(2, load(pageUrl("kwel", "bridge.html")));
    QWebEnginePage* page = view->findChild<QWebEngineView*>()->page();
    bool ended = false;
    QObject::connect(page, &QWebEnginePage::renderProcessTerminated, [&] { ended = true; });
    evaluate("document.body.onclick = function () { var w = window.open(''); setTimeout(function () {"
             " var report = new XMLHttpRequest(); report.open('POST', '/pages/report', false);"
             " report.send(JSON.stringify({kind: 'windowLoop', value: 1})); for (;;) w.alert('x'); }, 0); }; 0");
    clickElement(view, "document.body");
    ASSERT_TRUE(waitUntil([] { return !pageReports("kwel", "windowLoop").empty(); }));
    ASSERT_EQ(1, openedWindows());
    delete windows().front();
    ASSERT_TRUE(waitUntil([&] { return ended; }));
}
