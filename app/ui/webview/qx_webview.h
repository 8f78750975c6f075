#ifndef APP_UI_WEBVIEW_QX_WEBVIEW_H
#define APP_UI_WEBVIEW_QX_WEBVIEW_H

#include "ui/webview/qx_webview_types.h"

#include <QJsonObject>
#include <QMap>
#include <QUrl>
#include <QWidget>

#include <functional>

class QJsonDocument;
class QxWebViewPrivate;

// The widget through which every window shows a web page, and the application's end of the JavaScript bridge:
// pages call handlers that the owner registered by method name, and the owner calls back into the page with
// callbackToJS.
//
// A page calls window.cefQuery({request: "jsAsynCall('<payload>')"}), the payload being a JSON object or the
// Base64 of one; its "method" names the handler, which receives the whole object. Only the main frame of a page
// whose https origin the deployment lists (Deployment::webOrigins) reaches a handler.
//
// The page's dialogs show inside the view's parent widget (its tab), over whatever the parent shows in the view's
// place; the page's file chooser is a window, modal to the view's window.
//
// GUI thread only: every function, slot, handler and signal. A handler that starts slow work hands it to a
// background task and answers later through callbackToJS, back on the GUI thread.
class QxWebView : public QWidget {
    Q_OBJECT
public:
    using JsHandler = std::function<void(const QJsonObject& request)>;

    // A view with the bridge script in every frame and the favicon observer in the main frame, shown, as a
    // child of `parent` (which owns it).
    static QxWebView* createQxWebView(QWidget* parent);

    // Takes ownership of `webViewPrivate` (its parent object from now on; deleted first by the destructor).
    QxWebView(QxWebViewPrivate* webViewPrivate, QWidget* parent);
    ~QxWebView() override;

    // Remembers `url` as the page URL and loads it; an invalid URL does nothing more.
    void setUrl(const QUrl& url);
    // Once a page has finished loading, the engine's reload; before that, loads the page URL again.
    void reload();
    QString title() const;
    QUrl faviconUrl() const;
    bool isLoading() const;
    // QxWebCookies::setCookie: path "/", 32 days, secure; for every view.
    static bool setCookie(const QString& name, const QString& value, const QString& domain);
    // The page's inspector pop-up and the web inspector in a window that goes with this view and hides with its
    // window.
    void showInspector();
    // Whether the page's context menu offers "检查"; off at first. The menu is the engine's own, in Chinese,
    // without saving the page or viewing its source.
    void setInspectable(bool inspectable);

    // Registers the handler of a page method. A name that is already registered keeps its first handler;
    // an empty function is ignored.
    void addJsHandler(const QString& method, const JsHandler& handler);
    // Calls the page function `function` with one text argument: `data` in a single-quoted string, or its
    // UTF-8 bytes in Base64. A name that is not identifiers joined by dots runs nothing (false).
    bool callbackToJS(const QString& function, const QString& data, bool base64);
    // Calls the page function `function` with the JSON text of `json` (indented) as its argument, unquoted:
    // "function(<JSON>)". The name rule of callbackToJS holds.
    bool callbackToJSWithJson(const QString& function, const QJsonDocument& json);
    // Runs `script` in the page; unless `callbackId` is -1 its value comes back as javaScriptResult.
    void runJavaScriptPrivate(const QString& script, int callbackId);
    using QWidget::resize;
    void resize(const QSize& size);
    void setHandleRedirectionFunc(const HandleRedirectionFunc& func);
    void setHandleNewWebViewFunc(const HandleNewWebViewFunc& func);
    // Whether the page's favicon notices set the favicon URL; off at first. Only a page of the service's own
    // origins (the bridge's allowlist) names its favicon, and only such a page gets the default "/favicon.ico".
    void setNeedGetFavicon(bool need);

    // Asks the page to look for its favicon link again.
    void tryGetFavicon();
    // Whether the page now in the main frame is of an origin whose bridge messages reach the handlers.
    bool showsBridgedPage() const;

public slots:
    void goBack();
    void goForward();
    void stop();
    // The page URL stays as it was.
    void loadHtml(const QString& html, const QUrl& baseUrl);

    void onTitleChanged(const QString& title);
    void onLoadProgressChanged(int progress);
    void onLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest);
    void receJavaScriptCall(const QVariant& variant);
    void receJavaScriptResult(int id, const QVariant& result, const QString& errorString);

signals:
    void titleChanged();
    // The favicon URL was set: from the page's notice, or at the end of a load when the page named none.
    void sendFaviconReady();
    void loadingChanged(const QxWebViewLoadRequestPrivate& loadRequest);
    void loadProgressChanged();
    void javaScriptResult(int id, const QVariant& result, const QString& errorString);
    // The main frame moved to a page of another origin: what the earlier page asked for was that page's.
    void pageOriginChanged();
    // A dialog of the page is about to show in the view's parent. The engine serves no page until the dialog
    // returns: an owner whose tab is out of sight brings it forward, so that the user sees what waits.
    void pageDialogAsked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void setFaviconFromNotice(const QJsonObject& request);
    // scheme://host[:port] of the page URL.
    QString pageOrigin() const;
    void receUrlChanged(const QUrl& url);
    static bool isServiceUrl(const QUrl& url);

    QxWebViewPrivate* m_private;
    int m_progress = 0;
    QString m_title;
    QUrl m_faviconUrl;
    QUrl m_url;
    bool m_loadedOnce = false;
    QMap<QString, JsHandler> m_handlers;
    bool m_needGetFavicon = false;
    // Of the main frame's URL.
    QString m_shownOrigin;
};

#endif
