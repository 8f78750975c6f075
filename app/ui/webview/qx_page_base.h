#ifndef APP_UI_WEBVIEW_QX_PAGE_BASE_H
#define APP_UI_WEBVIEW_QX_PAGE_BASE_H

#include <QWebEnginePage>

class QWebEngineProfile;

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
// A page's renderer process runs on after the page has gone as long as the page's script keeps it busy: a script
// that never returns also never learns that its page went, and the engine lets the process live while it has a
// request in flight (a beacon) for up to half a minute, sending and costing a core all the while. So
// endRendererWhenUnused ends such a process once no page of the program uses it.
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

    // How long a page's renderer is left after the page has gone, for the page's unload handlers to run, as
    // browsers leave a closing page's.
    static constexpr int RENDERER_GRACE_MS = 1000;

    explicit QxPageBase(QObject* parent = nullptr);
    QxPageBase(QWebEngineProfile* profile, QObject* parent);
    ~QxPageBase() override;

    // Ends the renderer process `pid` (SIGKILL) RENDERER_GRACE_MS from now, unless a page of the program uses it
    // then or it has gone by itself; call it once the pages that used it have gone. 0 (no process) does nothing.
    static void endRendererWhenUnused(qint64 pid);

protected:
    // Ends this page's renderer process (SIGKILL) unless, within RENDERER_GRACE_MS, it runs a script of ours or
    // has gone: for when a page of that process went while a script of this page may still hold it.
    void endRendererUnlessItAnswers();

    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int lineNumber,
                                  const QString& sourceId) override;
};

#endif
