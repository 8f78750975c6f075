#ifndef APP_UI_WEBVIEW_QX_PAGE_BASE_H
#define APP_UI_WEBVIEW_QX_PAGE_BASE_H

#include <QWebEnginePage>

// How many of the pages' console messages reach the log: at most BURST at once, then one more every INTERVAL_MS,
// whatever the number of pages. GUI thread only.
class PageConsoleLimit {
public:
    static constexpr int BURST = 20;
    static constexpr int INTERVAL_MS = 200;

    // Whether a message that came at `nowMs` (of a steady clock; a time before the last one counts as no time
    // passed) is logged. When it is, `dropped` gets the number of messages refused since the last one logged.
    bool admit(qint64 nowMs, qint64* dropped);

private:
    qint64 m_creditMs = static_cast<qint64>(BURST) * INTERVAL_MS;
    qint64 m_lastMs = 0;
    bool m_started = false;
    qint64 m_dropped = 0;
};

// The base of every page the program makes: the tabs' and dialogs' pages, the stand-ins for the windows that
// pages open and the inspector's page.
//
// A page may write to its console without end. The engine's own handler writes each message whole to standard
// error; here a message goes only to the debug log (category "ostrel.ui.webview.console"), its text cut to
// MAX_MESSAGE_LENGTH and its source to MAX_SOURCE_LENGTH UTF-16 units, quoted, within the limit of one
// PageConsoleLimit for all pages. The messages beyond it are dropped, cheaply, and counted: the next line logged
// says how many went. GUI thread only.
class QxPageBase : public QWebEnginePage {
public:
    static constexpr int MAX_MESSAGE_LENGTH = 512;
    static constexpr int MAX_SOURCE_LENGTH = 256;

    using QWebEnginePage::QWebEnginePage;

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceId) override;
};

#endif
