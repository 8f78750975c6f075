#include "ui/webview/qx_page_base.h"

#include "core/platform/platform.h"
#include "core/text_util.h"
#include "ui/webview/webview_log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QSet>
#include <QTimer>
#include <QWebEngineScript>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

Q_LOGGING_CATEGORY(lcPageConsole, "ostrel.ui.webview.console")

// The name that the kernel keeps for the engine's processes (15 bytes of "QtWebEngineProcess").
const QByteArray RENDERER_PROCESS_NAME = QByteArrayLiteral("QtWebEngineProc");

// Every page of the program that exists now.
QSet<const QxPageBase*>& livePages()
{
    static QSet<const QxPageBase*> pages;
    return pages;
}

const char* levelName(QWebEnginePage::JavaScriptConsoleMessageLevel level)
{
    switch (level) {
    case QWebEnginePage::InfoMessageLevel:
        return "info";
    case QWebEnginePage::WarningMessageLevel:
        return "warning";
    case QWebEnginePage::ErrorMessageLevel:
        return "error";
    }
    return "info";
}

// Ends the renderer process `pid` (SIGKILL) RENDERER_GRACE_MS from now, unless `spared` (run then, within
// `context`'s life) says that it stays.
void endRendererLater(qint64 pid, QObject* context, std::function<bool()> spared, const char* why)
{
    QTimer::singleShot(QxPageBase::RENDERER_GRACE_MS, context, [pid, spared = std::move(spared), why] {
        if (!spared() && Platform::endGrandchildProcess(pid, RENDERER_PROCESS_NAME))
            qCDebug(lcWebView) << "ended the renderer of" << why;
    });
}

} // namespace

bool PageConsoleLimit::admit(qint64 nowMs, qint64* dropped)
{
    const qint64 fullMs = static_cast<qint64>(BURST) * INTERVAL_MS;
    if (m_started)
        m_creditMs = std::min(fullMs, m_creditMs + std::max<qint64>(0, nowMs - m_lastMs));
    m_started = true;
    m_lastMs = nowMs;
    if (m_creditMs < INTERVAL_MS) {
        ++m_dropped;
        return false;
    }
    m_creditMs -= INTERVAL_MS;
    *dropped = m_dropped;
    m_dropped = 0;
    return true;
}

QxPageBase::QxPageBase(QObject* parent) : QWebEnginePage(parent)
{
    livePages().insert(this);
}

QxPageBase::QxPageBase(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent)
{
    livePages().insert(this);
}

QxPageBase::~QxPageBase()
{
    livePages().remove(this);
}

void QxPageBase::endRendererWhenUnused(qint64 pid)
{
    if (pid <= 0)
        return;
    endRendererLater(
        pid, QCoreApplication::instance(),
        [pid] {
            const QSet<const QxPageBase*>& pages = livePages();
            return std::any_of(pages.begin(), pages.end(),
                               [pid](const QxPageBase* page) { return page->renderProcessPid() == pid; });
        },
        "a page that has gone");
}

void QxPageBase::endRendererUnlessItAnswers()
{
    const qint64 pid = renderProcessPid();
    if (pid <= 0)
        return;
    auto answered = std::make_shared<bool>(false);
    runJavaScript(QStringLiteral("0"), QWebEngineScript::ApplicationWorld,
                  [answered](const QVariant&) { *answered = true; });
    endRendererLater(
        pid, this, [this, pid, answered] { return *answered || renderProcessPid() != pid; },
        "a page whose script held a page that went");
}

void QxPageBase::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                          const QString& sourceId)
{
    // One limit for all pages: a flood spread over many pages is still one flood of the log.
    static PageConsoleLimit limit;
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    qint64 dropped = 0;
    if (!limit.admit(clock.elapsed(), &dropped))
        return;
    if (dropped > 0)
        qCDebug(lcPageConsole) << dropped << "page console messages dropped";
    // Quoted, so that a page's control characters arrive as escapes, never as a terminal's commands.
    qCDebug(lcPageConsole) << levelName(level) << leftWholeCharacters(sourceId, MAX_SOURCE_LENGTH) << lineNumber
                           << leftWholeCharacters(message, MAX_MESSAGE_LENGTH);
}
