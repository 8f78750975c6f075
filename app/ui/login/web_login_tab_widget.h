#ifndef APP_UI_LOGIN_WEB_LOGIN_TAB_WIDGET_H
#define APP_UI_LOGIN_WEB_LOGIN_TAB_WIDGET_H

#include "ui/login/itab_widget_child.h"
#include "ui/webview/qx_webview_types.h"

#include <QJsonObject>
#include <QString>
#include <QWidget>

class QxKwelCircleWait;
class QxWebErrorPage;
class QxWebView;

// One tab of the login window: one of the service's login pages in a web view. The page hands sign-in results
// back through the bridge (a ticket from a verification page, a one-time code from the login form), which the
// tab passes on as login requests; the window runs the login. While a page loads or a login runs, the tab
// shows a waiting animation; when a load fails, an error page whose button loads the page again.
//
// Only the pages that the web layer hears (the service's own https origins) reach the handlers, so an outside
// provider's page cannot sign anybody in. Page-supplied addresses are loaded or opened only when http or https.
//
// GUI thread only. The view, its handlers, its hook and the "zarovo" cookie are made by the first load.
class WebLoginTabWidget : public QWidget, public ITabWidgetChild {
    Q_OBJECT
public:
    // `type` is the login type passed back with every request and posted when the tab is shown: "wechat",
    // "dingding", "qq" or "phone(email)".
    WebLoginTabWidget(const QString& type, QWidget* parent);
    ~WebLoginTabWidget() override;

    // Both load `url` in the tab.
    void loadUrl(const QString& url) override;
    virtual void setUrl(const QString& url);
    void showWaiting(bool show) override;
    // Loads the last URL again once the view exists; does nothing before.
    virtual void reload();
    // The view's loading state; false before the view exists.
    virtual bool isLoading();

signals:
    void sendRequestLoginBySsid(const QString& ssid, bool isFromTwiceVerifyCallback, const QString& type);
    void sendRequestLoginByRandCode(const QString& randCode, const QString& type);
    void sendBackToZorvAccountLogin();
    void sendLoadBigWebviewUrl(const QString& url);
    void sendLoadTinyWebviewUrl(const QString& url);
    // A dialog of the page is about to show in this tab (QxWebView::pageDialogAsked).
    void sendPageDialogAsked();

public slots:
    void receLoadBigWebviewUrl(const QString& url);
    void receLoadTinyWebviewUrl(const QString& url);
    void receLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest);
    void receBrowserLoadError(const QString& errorCode, const QString& msg);
    void receReload();

protected:
    // Remembers `url` as the last URL, makes the view on the first call, shows the waiting animation and loads.
    void innerSetUrl(const QString& url);
    void showErrorPage(bool show);

    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void createWebView();
    void registerHandlers();
    // Loads a URL that the page asked for, when it is http or https.
    void loadPageUrl(const QString& url);
    void hideWaitingAnimation();
    // The page in view: no animation, no error page.
    void showPage();

    const QString m_type;
    QString m_lastUrl;
    QxWebView* m_webView = nullptr;
    QxKwelCircleWait* m_waiting;
    QxWebErrorPage* m_errorPage = nullptr;
};

#endif
