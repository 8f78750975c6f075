#ifndef APP_UI_WEBVIEW_QX_WEBVIEW_TYPES_H
#define APP_UI_WEBVIEW_QX_WEBVIEW_TYPES_H

#include <QMetaType>
#include <QString>
#include <QUrl>

#include <functional>

// What a web view's navigation hook answers. Any value other than 0 and 2 cancels the navigation.
enum HandleRedirectionResult : int {
    HandleRedirectionAllow = 0,
    HandleRedirectionCancel = 1,
    HandleRedirectionOpenInSystemBrowser = 2, // cancel, and hand the URL to openExternalUrl
};

// What a web view's new-window hook answers. A web view never opens a window of its own.
enum HandleNewWebViewResult : int {
    HandleNewWebViewNotHandled = 0, // the URL goes to openExternalUrl
    HandleNewWebViewHandled = 1,    // any value but 0: the hook dealt with it, nothing more happens
};

// (isMainFrame, url) -> answer; url is the request's full, encoded text, "" when the request has none.
using HandleRedirectionFunc = std::function<HandleRedirectionResult(bool isMainFrame, const QString& url)>;
// (url) -> answer.
using HandleNewWebViewFunc = std::function<HandleNewWebViewResult(const QString& url)>;

// One change of a web view's load state.
struct QxWebViewLoadRequestPrivate {
    enum Status { Started = 0, Finished = 2, Failed = 3 };

    QUrl url;
    int status = Started;
    QString errorString; // empty unless the load failed
};
Q_DECLARE_METATYPE(QxWebViewLoadRequestPrivate)

#endif
