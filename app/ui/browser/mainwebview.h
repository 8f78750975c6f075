#ifndef APP_UI_BROWSER_MAINWEBVIEW_H
#define APP_UI_BROWSER_MAINWEBVIEW_H

#include "ui/browser/qx_tab_window.h"
#include "ui/webview/qx_webview_types.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QxKwelCircleWait;
class QxWebErrorPage;
class QxWebView;

// One tab page of the browser window: a page of the document service in a web view. The home tab sets the
// service's two cookies (the agent and the session) in the engine's shared store, shows a waiting animation
// while it loads and opens every new window of its page as a tab; the other tabs open only drive addresses as
// tabs and hand other new windows to the system browser. A failed load shows the error page, whose button
// reloads. The tab icon follows the page title's file suffix (TabIcons).
//
// Page calls (only from the service's own https pages, as the web layer has it): "jsLoadedFinished",
// "fileDownloadListener", "callFileDownload", "cancelFileDownload", "kwelLogin" (the window tells the user
// the session ended), "identityFinish" (the window closes the tab), "getFunctionList", "loadBigWebviewUrl"
// and "loadTinyWebviewUrl"; page-supplied addresses are loaded or opened as tabs only when http or https.
// Downloads go into a folder that the user picks in a dialog of the tab; every tab with a download listener
// hears the state of every download, whichever tab started it.
//
// GUI thread only. The view, the waiting widget and the error page are the tab's children.
class MainWebView : public QWidget, public IQxTabWindow {
    Q_OBJECT
public:
    // `sessionId` is the signed-in user's "zorv_sid"; only the home tab uses it.
    MainWebView(bool isHomeTab, const QString& sessionId, QWidget* parent);
    ~MainWebView() override;

    // Remembers `url` as the tab's URL (page navigation leaves it) and loads it.
    void setUrl(const QString& url);
    void setTitle(const QString& title);
    void setTabType(const QxTabWindowType& type);
    void showThisWebViewInspector();
    void showErrorPage(bool show);

    // The stored title, else the page's, else "正在加载".
    QString title() const override;
    QString iconUrl() const override;
    bool isLoading() const override;
    QxTabWindowType tabType() const override;
    QString url() const override;
    void reload() override;
    void load() override;
    void notifyResizeEvent() override;

signals:
    // A page asked for a new window: the browser window opens `url` in a tab of `type`.
    void sendAddTab(const QString& url, const QString& title, const QString& iconUrl, const QxTabWindowType& type);
    // The tab's title or icon may have changed.
    void sendTitleChanged(MainWebView* webView);
    void sendKwelLogin();
    void sendRemoveThisTab(MainWebView* webView);
    void sendJsLoadedFinished();
    // Download items (JSON texts) of "callFileDownload", and cancel items of "cancelFileDownload".
    void sendDownloadFiles(const QStringList& fileInfos);
    void sendRegistDownloadListener(const QString& listener);
    void sendCancelFileDownload(const QStringList& fileInfos);

public slots:
    void receTitleChanged();
    void receLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest);
    // The page named its favicon; the tab keeps its type icon until favicons are fetched by URL.
    void receFaviconReady();
    void receJsLoadedFinished();
    void receReload();
    // Asks for the target folder in a dialog of this tab, then starts the downloads there.
    void receDownloadFiles(const QStringList& fileInfos);
    void receRegistDownloadListener(const QString& listener);
    void receCancelFileDownload(const QStringList& fileInfos);
    // A state snapshot of the downloader, for the page's download listener.
    void recePushDownloadState(const QString& state);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setupWebLoginJsHanders();
    HandleNewWebViewResult handleNewWebView(const QString& url);
    HandleRedirectionResult handleRedirection(bool isMainFrame, const QString& url);
    // Loads a page-supplied address in this tab when it is http or https.
    void loadPageUrl(const QString& url);
    // Home tab only: the animation over the tab, the view hidden.
    void showWaiting();
    void hideWaiting();

    const bool m_isHomeTab;
    QxWebView* m_webView = nullptr;
    QString m_url;
    QString m_title;
    QString m_iconUrl;
    QxTabWindowType m_tabType;
    QxKwelCircleWait* m_waiting = nullptr;
    QxWebErrorPage* m_errorPage = nullptr;
    // The page function that hears download states; "" until the page names one.
    QString m_downloadListener;
};

#endif
