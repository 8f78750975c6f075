#ifndef APP_UI_WEBVIEW_QX_WEBENGINE_PAGE_H
#define APP_UI_WEBVIEW_QX_WEBENGINE_PAGE_H

#include "ui/webview/qx_page_base.h"
#include "ui/webview/qx_page_dialog.h"

#include <QList>
#include <QPointer>

#include <functional>

// The page of every view. It asks its view about each navigation, and it catches each request for a new window
// in a stand-in page, never shown, whose first navigation only names the URL: no window is ever opened. GUI
// thread.
//
// A stand-in ends once it has named its URL or its page closed it, and the oldest when there would be more than
// MAX_OPENED_WINDOWS; until then it answers its dialogs at once. It goes only once its renderer has run a script
// of ours, that is when no script of the process is running: the engine keeps every call that a script makes to
// a window whose page has gone, in the program, until that script returns, and a script that never returns grew
// the program by over ten megabytes a second. Should a script start between that and the renderer's learning that
// the window went, the renderer is ended unless it answers within QxPageBase::RENDERER_GRACE_MS.
//
// A page's alert, confirm, prompt and leave-page question show a QxPageDialog inside the page's tab (the dialog
// host), which holds nothing else of the window. From the page's second dialog on, the user can stop its
// dialogs; from then on they are answered at once without showing anything (alert: nothing, confirm: false,
// prompt: no text, leave-page: leave), until the main frame moves to another origin after a click or a key
// press of the user's in the view: a page's own moves, which the engine does not tell from the user's, never
// lift the stop. The count of dialogs stays.
//
// The engine calls a dialog's function, and the file chooser's, and goes on using the page once it returns, and
// an event loop of ours runs meanwhile: nothing may delete the page then, not even with deleteLater, which that
// loop would carry out at once. The dialogs and the chooser run through ModalDialogs, which whoever removes a
// tab, a view or a window first asks: a removal closes them (rejected, nothing chosen) and answers the page's
// further dialogs at once (leave-page: leave).
class QxWebEnginePage : public QxPageBase {
public:
    // The windows that a page opened and that stay with it, at most, besides those that are ending.
    static constexpr int MAX_OPENED_WINDOWS = 8;

    // (url, isMainFrame) -> allow.
    using NavigationDecider = std::function<bool(const QUrl& url, bool isMainFrame)>;
    // The URL a page wanted a new window for; never empty or about:blank.
    using NewWindowHandler = std::function<void(const QUrl& url)>;

    QxWebEnginePage(QWebEngineProfile* profile, QObject* parent);

    // Without a decider every navigation is refused; without a handler new windows come to nothing.
    void setNavigationDecider(NavigationDecider decider) { m_decider = std::move(decider); }
    void setNewWindowHandler(NewWindowHandler handler) { m_newWindowHandler = std::move(handler); }
    // The widget that the page's dialogs show in, asked right before each dialog shows; the view without one.
    void setDialogHost(std::function<QWidget*()> host) { m_dialogHost = std::move(host); }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // The stand-in page belongs to this page and goes with it at the latest.
    QWebEnginePage* createWindow(WebWindowType type) override;

    void javaScriptAlert(const QUrl& securityOrigin, const QString& msg) override;
    // Also the leave-page question: the engine asks it as a confirm with a text of its own.
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& msg) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& msg, const QString& defaultValue,
                          QString* result) override;
    // QxFileChooser, window-modal to the view's window.
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

    // The user's clicks and key presses in the view, while they can lift a stop.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Shows one dialog, or answers at once: whether it was accepted; `text` gets the prompt's text.
    bool runDialog(QxPageDialog::Kind kind, const QUrl& securityOrigin, const QString& message,
                   const QString& defaultText, QString* text);
    void onUrlChanged(const QUrl& url);
    // From now on, notes the user's input in the view and in what renders the page inside it.
    void watchUserInput();
    // Ends a stand-in that is not ending yet.
    void endOpenedWindow(QWebEnginePage* window);

    NavigationDecider m_decider;
    NewWindowHandler m_newWindowHandler;
    QList<QPointer<QWebEnginePage>> m_openedWindows; // not ending, oldest first
    std::function<QWidget*()> m_dialogHost;

    int m_dialogsShown = 0;
    bool m_dialogsStopped = false;
    QString m_stoppedOrigin; // the main frame's origin when the user stopped the dialogs
    bool m_userInputSinceStop = false;
    bool m_watchingUserInput = false;
};

#endif
