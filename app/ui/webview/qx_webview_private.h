#ifndef APP_UI_WEBVIEW_QX_WEBVIEW_PRIVATE_H
#define APP_UI_WEBVIEW_QX_WEBVIEW_PRIVATE_H

#include "ui/webview/qx_webview_types.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <functional>

class QWebEngineView;
class QxWebEnginePage;

// The object that the page's relay script calls through the web channel, from the application's isolated
// world only: the page's own scripts cannot reach it. GUI thread.
class QxWebBridgeRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // `body`: the JSON text of the object a page posted; `origin`: the posting frame's location.origin.
    Q_INVOKABLE void post(const QString& body, const QString& origin, bool isMainFrame);

signals:
    void messagePosted(const QString& body, const QString& origin, bool isMainFrame);
};

// The web engine under one QxWebView: a QWebEngineView on a QxWebEnginePage in the shared profile, the bridge's
// relay, the load status, and the navigation and new-window hooks. It turns the engine's notices into the
// signals below.
//
// Everything runs on the GUI thread, and every signal is emitted there. The facade owns the view until a
// QxWebView takes it as a child widget; the facade still deletes it, first thing in its destructor, after which
// no signal is emitted and no hook is asked.
class QxWebViewPrivate : public QObject {
    Q_OBJECT
public:
    explicit QxWebViewPrivate(QObject* parent = nullptr);
    ~QxWebViewPrivate() override;

    // A script for every page from now on, run at document creation in the page's world, in the main frame
    // only or in every frame.
    void insertJsToDom(const QString& script, bool forMainFrameOnly);

    // Loads `url`; an invalid URL does nothing.
    void setUrl(const QUrl& url);
    // Between a load's start and its end.
    bool isLoading() const;
    // The page's title; "" while it has none. While a failed load's error page shows, the title the page had
    // before that load (the engine's error page names only the host).
    QString title() const;
    QUrl url() const;
    // Whether the main frame's URL is of an origin whose bridge messages are dispatched.
    bool showsBridgedOrigin() const;

    // Runs `script` in the page's world. Unless `callbackId` is -1, its value comes back as javaScriptResult
    // with that id. The engine reports no script errors: the error text is always empty.
    void runJavaScriptPrivate(const QString& script, int callbackId);
    // The inspector pop-up script, and the web inspector in a window of its own. That window is a child window
    // of the view: it goes with the view, hides when the view's window is hidden or closed, keeps no event loop
    // running by itself, and its close button hides it.
    void showInspector();
    // Whether the page's context menu offers "检查" (inspect the element in the inspector window); off at first.
    void setInspectable(bool inspectable);
    void resize(const QSize& size);
    QWebEngineView* getWebEngineView() const { return m_view; }

    // The widget that the page's dialogs show in (its tab), asked right before each dialog shows; the view
    // without one.
    void setDialogHost(std::function<QWidget*()> host);

    // The hooks in force until replaced; without one, every answer is 0.
    void setHandleRedirectionFunc(const HandleRedirectionFunc& func);
    void setHandleNewWebViewFunc(const HandleNewWebViewFunc& func);

public slots:
    void loadHtml(const QString& html, const QUrl& baseUrl);
    void goBack();
    void goForward();
    void stop();
    void reload();

protected:
    // Hides the inspector with the window of the view.
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // At most once every TITLE_INTERVAL_MS while a page changes its title, the last title always; at once at a
    // load's end.
    void titleChanged(const QString& title);
    void loadingChanged(const QxWebViewLoadRequestPrivate& loadRequest);
    void loadProgressChanged(int progress);
    void javaScriptResult(int id, const QVariant& result, const QString& errorString);
    // A bridge message that passed the frame and origin checks: the posted object as a QVariantMap.
    void javaScriptCall(const QVariant& variant);
    // The main frame's URL changed (a navigation, or a move within the document).
    void urlChanged(const QUrl& url);

private:
    bool decideNavigation(const QUrl& url, bool isMainFrame);
    void handleNewWindow(const QUrl& url);
    void receRelayMessage(const QString& body, const QString& origin, bool isMainFrame);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void pageDone();
    void onPageTitleChanged();
    void onTitleInterval();
    void openInspectorWindow();
    // The engine's own menu, without what does nothing here, in Chinese.
    void showContextMenu(const QPoint& pos);

    bool m_destroyed = false;
    // A page can set its title without pause, far faster than the GUI thread can show each title. Whatever the
    // GUI thread cannot keep up with waits in the engine's queue of the page's messages, which then grows
    // without bound; so a title goes on at once only when none went for TITLE_INTERVAL_MS, and the others wait
    // for the interval's end, where only the last one goes on.
    QTimer m_titleInterval;
    bool m_titlePending = false;
    int m_pendingFrameCount = 0;
    int m_progress = 0;
    QWebEngineView* m_view = nullptr;
    QxWebEnginePage* m_page = nullptr;
    QPointer<QWidget> m_inspector;
    QPointer<QWidget> m_inspectedWindow;
    bool m_inspectable = false;
    QxWebBridgeRelay* m_relay = nullptr;
    int m_scriptCount = 0;

    HandleRedirectionFunc m_redirectionFunc;
    HandleNewWebViewFunc m_newWebViewFunc;

    // Qt reports a main-frame navigation it was told to refuse, or one to a scheme it does not know (which it
    // asks no one about), as a load that starts and fails; neither is reported. A refusal that comes while a
    // load runs ends that load with the document in view unchanged.
    bool m_refusalPending = false;
    bool m_refusedLoadRunning = false;
    QUrl m_acceptedUrl; // the main frame's last accepted navigation, until its load starts
    QUrl m_loadingUrl;  // the URL of the load under way
    // The page's title when the load under way started, and whether the engine's error page shows.
    QString m_titleBeforeLoad;
    bool m_showingErrorPage = false;
};

#endif
