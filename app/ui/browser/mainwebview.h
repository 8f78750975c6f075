#ifndef APP_UI_BROWSER_MAINWEBVIEW_H
#define APP_UI_BROWSER_MAINWEBVIEW_H

#include "core/cache/qx_qnet_cache.h"
#include "ui/browser/qx_tab_window.h"
#include "ui/webview/qx_webview_types.h"

#include <QJsonObject>
#include <QMap>
#include <QPair>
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
// reloads. The tab icon follows the page title's file suffix (TabIcons), and the page's favicon once the
// picture cache has it (only a page of the service's own names one).
//
// Page calls (only from the service's own https pages, as the web layer has it): "jsLoadedFinished",
// "fileDownloadListener", "callFileDownload", "cancelFileDownload", "kwelLogin" (the window tells the user
// the session ended), "identityFinish" (the window closes the tab), "getFunctionList", "loadBigWebviewUrl",
// "loadTinyWebviewUrl", "openPayment" (the payment page in a QxPopupWebDialog) and
// "common.event.addEventListener" / "common.event.removeEventListener" (the one event raised is
// "vipUpgradeListener", when the payment dialog has closed); page-supplied addresses are loaded or opened as tabs
// only when http or https. Downloads go into a folder that the user picks in a dialog of the tab; every tab with
// a download listener hears the state of every download, whichever tab started it, while it shows one of the
// service's pages; the listeners that a page named are forgotten when the tab moves to another origin.
//
// GUI thread only. The view, the waiting widget, the error page and the payment dialog are the tab's children.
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

    // The stored title, else the page's cut to its first 256 UTF-16 units (one less where that would split a
    // surrogate pair), else "正在加载".
    QString title() const override;
    QString iconUrl() const override;
    QPixmap iconPixmap() const override;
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
    void sendHandleOpenPayment(const QString& csource);
    void sendWebEventListenerAction(const QJsonObject& qJson, bool addOrRemove);

public slots:
    void receTitleChanged();
    void receLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest);
    // The page named its favicon: the cache fetches it, and once it is there (decoded at the strip's size on the
    // picture pool) it becomes the tab icon.
    void receFaviconReady();
    void receJsLoadedFinished();
    void receReload();
    // Asks for the target folder in a dialog of this tab, then starts the downloads there.
    void receDownloadFiles(const QStringList& fileInfos);
    void receRegistDownloadListener(const QString& listener);
    void receCancelFileDownload(const QStringList& fileInfos);
    // A state snapshot of the downloader, for the page's download listener while the tab shows one of the
    // service's pages.
    void recePushDownloadState(const QString& state);
    // Forgets the page's download and event listeners.
    void recePageOriginChanged();
    // Opens the payment page for `csource` (a query value, encoded) in a window-modal dialog of this tab.
    void receHandleOpenPayment(const QString& csource);
    // Subscribes (params: "eventName", "callbackName", "isResultBase64") or unsubscribes ("eventName").
    void receWebEventListenerAction(const QJsonObject& qJson, bool addOrRemove);
    // Queued after the payment dialog has closed, whatever its result: "vipUpgradeListener" with "".
    void recePaymentWindowClose(int result);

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
    void _notifyWebEventListener(const QString& eventName, const QString& payload);

    const bool m_isHomeTab;
    QxWebView* m_webView = nullptr;
    QString m_url;
    QString m_title;
    QString m_iconUrl;
    // The favicon, decoded small; null while the icon is a resource.
    QPixmap m_iconPixmap;
    // Keeps the favicon's file in the picture cache while the tab shows it.
    std::shared_ptr<const PictureHold> m_iconHold;
    QxTabWindowType m_tabType;
    QxKwelCircleWait* m_waiting = nullptr;
    QxWebErrorPage* m_errorPage = nullptr;
    // The page function that hears download states; "" until the page names one.
    QString m_downloadListener;
    QxCore::QxQNetCacheExt m_faviconCache;
    // Event name -> (page callback, payload in Base64).
    QMap<QString, QPair<QString, bool>> m_eventListeners;
};

#endif
