#include "ui/webview/qx_page_base.h"

#include "core/text_util.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>

namespace {

Q_LOGGING_CATEGORY(lcPageConsole, "ostrel.ui.webview.console")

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
