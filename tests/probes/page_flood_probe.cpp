// What a page's flood of titles, console messages or calls to windows that it opened costs the browser window,
// measured in a process of its own so that nothing else of a test run counts:
//   page_flood_probe <CA file> <page URL>
// The page (pages/flood.html with its query) opens in a tab of the browser window, beside the home tab, and shows
// there while the probe calls its flood(), clicking the page whenever the tab's button asks for a click ("click
// <n>"). The flood ends when the tab's button shows "flood done"; the system browser gets nothing. Prints the
// growth of the peak resident memory (VmHWM after a reset through /proc/self/clear_refs) over the resident memory
// before the flood, in KiB; exit status 0 when the flood ended, 1 when the growth passed GROWTH_CAP_KIB first
// (the window could not keep up with the page), 2 when the probe could not start or the page did not load.
//
// Run with the display, deployment and environment of the GUI tests; the probe makes its own home for the
// engine, trusting the CA file's certificates.

#include "support/processstatus.h"
#include "support/webtesthome.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/browser/qx_navigation_item.h"
#include "ui/webview/qx_webview.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace {

const long GROWTH_CAP_KIB = 1024 * 1024;
const int WAIT_MS = 120000;
const QString LAST_TITLE = QStringLiteral("flood done");

// Runs the event loop until `condition` holds (true) or the bound passes (false).
bool waitUntil(const std::function<bool()>& condition, int timeoutMs = WAIT_MS)
{
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

QLabel* buttonTitle(QxMainBrowser& browser, IQxTabWindow* tab)
{
    for (QxNavigationItem* item : browser.findChildren<QxNavigationItem*>())
        if (item->getTabWindow() == tab && item->isVisible())
            return item->findChild<QLabel*>(QStringLiteral("navigationItemTitle"));
    return nullptr;
}

// Clicks the middle of the view as a user does: Chromium takes the click for a user's gesture.
void click(QxWebView* view)
{
    auto* engineView = view->findChild<QWebEngineView*>();
    QWidget* target = engineView->focusProxy() ? engineView->focusProxy() : engineView;
    const QPoint at = target->rect().center();
    QTest::mouseMove(target, at);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
}

// Stands in for the system browser.
class UrlSink : public QObject {
    Q_OBJECT
public slots:
    void open(const QUrl&) {}
};

int measure(QxMainBrowser& browser, const QString& url)
{
    browser.show();
    browser.resize(1500, 800);
    if (!waitUntil([&] { return browser.getAllTabs().size() == 1; }))
        return 2;
    browser.receAddTab(url, QString(), QString(), QX_TAB_WINDOW_OTHER);
    IQxTabWindow* tab = browser.getCurrentShowTab();
    auto* view = dynamic_cast<QWidget*>(tab)->findChild<QxWebView*>();
    QLabel* title = nullptr;
    if (!waitUntil([&] {
            title = buttonTitle(browser, tab);
            return title && title->text() == QLatin1String("flood") && !tab->isLoading();
        }))
        return 2;

    if (!(std::ofstream("/proc/self/clear_refs") << "5"))
        return 2;
    const long before = testsupport::statusKiB("VmRSS");
    view->runJavaScriptPrivate(QStringLiteral("flood()"), -1);
    bool capped = false;
    QString clicked;
    const bool ended = waitUntil([&] {
        capped = testsupport::statusKiB("VmHWM") - before > GROWTH_CAP_KIB;
        if (title->text().startsWith(QLatin1String("click ")) && title->text() != clicked) {
            clicked = title->text();
            click(view);
        }
        return capped || title->text() == LAST_TITLE;
    });
    std::cout << testsupport::statusKiB("VmHWM") - before << std::endl;
    return ended && !capped ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::string error;
    if (!testsupport::useTestDisplay(error)) {
        std::cerr << error << "\n";
        return 2;
    }
    testsupport::WebTestHome home({argv[1]});
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    UrlSink sink;
    for (const char* scheme : {"http", "https"})
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &sink, "open");
    QxMainBrowser browser(nullptr);
    return measure(browser, QString::fromUtf8(argv[2]));
}

#include "page_flood_probe.moc"
