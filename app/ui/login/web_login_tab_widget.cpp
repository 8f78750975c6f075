/*
 * Shows a login page in a web view with a waiting animation and an error page laid over it, and
 * turns the page's script calls into signals. Every load goes through innerSetUrl, which makes the
 * view when needed; from there the view's loading reports decide which of the three widgets is in
 * front. The handlers registered with the view pass sign-in results on with the tab's login type,
 * or send the tab to another address. The view and the error page are made on demand, so code that
 * can run earlier checks their pointers.
 */
#include "ui/login/web_login_tab_widget.h"

#include "core/info/app_info.h"
#include "main/dzel_helper.h"
#include "ui/login/login_log.h"
#include "ui/webview/external_url.h"
#include "ui/webview/js_value_util.h"
#include "ui/webview/qx_web_cookies.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/qx_kwel_circle_wait.h"
#include "ui/widgets/qx_web_error_page.h"
#include "utils/deployment.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QResizeEvent>
#include <QUrl>

namespace {

const QString METHOD_GET_FUNCTION_LIST = QStringLiteral("getFunctionList");
const QString METHOD_VERIFY_CALLBACK = QStringLiteral("verifyCallback");
const QString METHOD_DOUBLE_CHECK_CALLBACK = QStringLiteral("doubleCheckCallback");
const QString METHOD_BACK_TO_ZORV_ACCOUNT_LOGIN = QStringLiteral("backToZorvAccountLogin");
const QString METHOD_BACK_TO_NATIVE_LOGIN = QStringLiteral("backToNativeLogin");
const QString METHOD_JS_GOTO_URL = QStringLiteral("jsGotoUrl");
const QString METHOD_LOAD_BIG_WEBVIEW_URL = QStringLiteral("loadBigWebviewUrl");
const QString METHOD_LOAD_TINY_WEBVIEW_URL = QStringLiteral("loadTinyWebviewUrl");
const QString METHOD_LOGIN_CALLBACK = QStringLiteral("loginCallback");
const QString METHOD_JS_SKIP_WAITING = QStringLiteral("jsSkipWaiting");

// The ticket counts only as a JSON string.
QString ssidOf(const QJsonObject& request)
{
    // A missing ssid or the number 12345 gives an empty string, and the handlers still emit the
    // request with it.
    const QJsonValue value = request.value(QStringLiteral("ssid"));
    return value.isString() ? value.toString() : QString();
}

// What a login page may call, in the order the page is told.
QJsonArray functionList()
{
    QJsonArray list;
    // getFunctionList and loginCallback have handlers too but are not announced here, so a page
    // has to know those two names beforehand.
    for (const QString& name : {METHOD_VERIFY_CALLBACK, METHOD_DOUBLE_CHECK_CALLBACK, METHOD_BACK_TO_ZORV_ACCOUNT_LOGIN,
                                METHOD_BACK_TO_NATIVE_LOGIN, METHOD_JS_GOTO_URL, METHOD_LOAD_BIG_WEBVIEW_URL,
                                METHOD_LOAD_TINY_WEBVIEW_URL, METHOD_JS_SKIP_WAITING})
        list.append(QJsonObject{{QStringLiteral("function"), name}});
    return list;
}

// A URL for the debug output: the query may carry tickets.
QString withoutQuery(const QUrl& url)
{
    // A path such as /login?ssid=1#top is logged as /login after its host.
    return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment);
}

} // namespace

WebLoginTabWidget::WebLoginTabWidget(const QString& type, QWidget* parent)
    : QWidget(parent), m_type(type), m_waiting(new QxKwelCircleWait(this))
{
    // Sender and receiver are the same object, so both connections are direct: the new page is set
    // before the handler's emit returns.
    connect(this, &WebLoginTabWidget::sendLoadBigWebviewUrl, this, &WebLoginTabWidget::receLoadBigWebviewUrl);
    connect(this, &WebLoginTabWidget::sendLoadTinyWebviewUrl, this, &WebLoginTabWidget::receLoadTinyWebviewUrl);
    m_waiting->hide();
    m_waiting->resize(size());
}

WebLoginTabWidget::~WebLoginTabWidget()
{
    // The view's handlers capture this tab and use its members, so the view goes first, while they
    // still exist. Left to QWidget's destructor, the children would outlive the members. A deleted
    // child leaves its parent's list, so nothing is deleted twice.
    delete m_webView;
    delete m_errorPage;
    delete m_waiting;
}

void WebLoginTabWidget::loadUrl(const QString& url)
{
    innerSetUrl(url);
}

void WebLoginTabWidget::setUrl(const QString& url)
{
    innerSetUrl(url);
}

void WebLoginTabWidget::reload()
{
    if (m_webView)
        innerSetUrl(m_lastUrl);
}

bool WebLoginTabWidget::isLoading()
{
    return m_webView && m_webView->isLoading();
}

void WebLoginTabWidget::showWaiting(bool show)
{
    if (show) {
        // resizeEvent skips a hidden animation, so its size may be out of date here.
        m_waiting->resize(size());
        m_waiting->show();
        m_waiting->raise();
        m_waiting->startAnimation();
    } else {
        hideWaitingAnimation();
    }
    // Ending the wait also brings the view back, for instance after a failed sign-in. The error
    // page is left alone; callers switch it separately.
    if (m_webView)
        m_webView->setVisible(!show);
}

void WebLoginTabWidget::innerSetUrl(const QString& url)
{
    // Stored before the load starts, so a failed load can be tried again. Links followed inside
    // the page do not change it: reload returns to the address that the tab was last given.
    m_lastUrl = url;
    if (!m_webView)
        createWebView();
    showWaiting(true);
    showErrorPage(false);
    m_webView->setUrl(QUrl(url, QUrl::TolerantMode));
}

void WebLoginTabWidget::createWebView()
{
    m_webView = QxWebView::createQxWebView(this);
    // Blank pages are never shown in a login tab. No new-window hook: a page's new window opens in the system
    // browser.
    m_webView->setHandleRedirectionFunc([](bool, const QString& url) {
        // The whole address is compared without regard to case: "About:Blank" is cancelled, while
        // "about:blank#x" is allowed.
        if (url.isEmpty() || url.toLower() == QLatin1String("about:blank"))
            return HandleRedirectionCancel;
        return HandleRedirectionAllow;
    });
    m_webView->resize(size());
    // Handlers, cookie and connections are set up before innerSetUrl gives the new view its first
    // address. registerHandlers uses m_webView unchecked, so the view must be assigned by now.
    registerHandlers();
    QxWebCookies::setCookie(QxWebCookies::AGENT_COOKIE_NAME, QString::fromStdString(AppInfo::getAppBase64UserAgent()),
                            QString::fromStdString(Deployment::cookieDomain()));
    connect(m_webView, &QxWebView::loadingChanged, this, &WebLoginTabWidget::receLoadingChanged);
    connect(m_webView, &QxWebView::pageDialogAsked, this, &WebLoginTabWidget::sendPageDialogAsked);
}

void WebLoginTabWidget::registerHandlers()
{
    // The list goes back to the script function that the request names in its "callback" member.
    m_webView->addJsHandler(METHOD_GET_FUNCTION_LIST, [this](const QJsonObject& request) {
        m_webView->callbackToJSWithJson(JsValueUtil::memberText(request, QStringLiteral("callback")),
                                        QJsonDocument(functionList()));
    });
    // This handler and the next both deliver a ticket; the flag alone tells the window whether to
    // run loginSsid (false) or loginSsidByTwiceVerify (true).
    m_webView->addJsHandler(METHOD_VERIFY_CALLBACK, [this](const QJsonObject& request) {
        emit sendRequestLoginBySsid(ssidOf(request), false, m_type);
    });
    m_webView->addJsHandler(METHOD_DOUBLE_CHECK_CALLBACK, [this](const QJsonObject& request) {
        emit sendRequestLoginBySsid(ssidOf(request), true, m_type);
    });
    m_webView->addJsHandler(METHOD_BACK_TO_ZORV_ACCOUNT_LOGIN,
                            [this](const QJsonObject&) { emit sendBackToZorvAccountLogin(); });
    // Both "back" names end in the same signal, so a receiver cannot tell them apart.
    m_webView->addJsHandler(METHOD_BACK_TO_NATIVE_LOGIN,
                            [this](const QJsonObject&) { emit sendBackToZorvAccountLogin(); });
    // The address is handed out of the tab, which keeps its page and its last URL; hence no
    // captured `this`.
    m_webView->addJsHandler(METHOD_JS_GOTO_URL, [](const QJsonObject& request) {
        openExternalUrl(QUrl(JsValueUtil::memberText(request, QStringLiteral("url")), QUrl::TolerantMode));
    });
    m_webView->addJsHandler(METHOD_LOAD_BIG_WEBVIEW_URL, [this](const QJsonObject& request) {
        emit sendLoadBigWebviewUrl(JsValueUtil::memberText(request, QStringLiteral("url")));
    });
    m_webView->addJsHandler(METHOD_LOAD_TINY_WEBVIEW_URL, [this](const QJsonObject& request) {
        emit sendLoadTinyWebviewUrl(JsValueUtil::memberText(request, QStringLiteral("url")));
    });
    m_webView->addJsHandler(METHOD_LOGIN_CALLBACK, [this](const QJsonObject& request) {
        emit sendRequestLoginByRandCode(JsValueUtil::memberText(request, QStringLiteral("randCode")), m_type);
    });
    // Lets a page end the waiting state itself, before the view reports the load as finished.
    m_webView->addJsHandler(METHOD_JS_SKIP_WAITING, [this](const QJsonObject&) { showPage(); });
}

void WebLoginTabWidget::receLoadBigWebviewUrl(const QString& url)
{
    loadPageUrl(url);
}

void WebLoginTabWidget::receLoadTinyWebviewUrl(const QString& url)
{
    qCDebug(lcLogin) << "receLoadTinyWebviewUrl: " << withoutQuery(QUrl(url, QUrl::TolerantMode));
    loadPageUrl(url);
}

void WebLoginTabWidget::loadPageUrl(const QString& url)
{
    // A refused address leaves the current page, the waiting state and the last URL as they were.
    if (!isLoadableUrl(QUrl(url, QUrl::TolerantMode))) {
        qCDebug(lcLogin) << "refused to load a page address that is not http or https";
        return;
    }
    innerSetUrl(url);
}

void WebLoginTabWidget::receLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest)
{
    // Started also covers navigation inside the page, which does not pass through innerSetUrl, so
    // the waiting state is set again here. Other states change nothing.
    switch (loadRequest.status) {
    case QxWebViewLoadRequestPrivate::Started:
        showErrorPage(false);
        showWaiting(true);
        break;
    case QxWebViewLoadRequestPrivate::Failed:
        // The code is a fixed "-1" that goes no further than the debug output.
        receBrowserLoadError(QStringLiteral("-1"), loadRequest.errorString);
        break;
    case QxWebViewLoadRequestPrivate::Finished:
        showPage();
        break;
    default:
        break;
    }
}

void WebLoginTabWidget::receBrowserLoadError(const QString& errorCode, const QString& msg)
{
    // showWaiting(false) would not do here, since it makes the view visible again.
    hideWaitingAnimation();
    showErrorPage(true);
    if (m_webView)
        m_webView->hide();
    qCDebug(lcLogin) << "webloginwidget: browser load error: " << errorCode << ", msg: " << msg;
}

void WebLoginTabWidget::showErrorPage(bool show)
{
    if (show) {
        // Made on the first failure and then kept, so the reload button is connected just once.
        if (!m_errorPage) {
            m_errorPage = new QxWebErrorPage(this);
            connect(m_errorPage, &QxWebErrorPage::sendReloadRequest, this, &WebLoginTabWidget::receReload);
        }
        m_errorPage->resize(size());
        m_errorPage->show();
        m_errorPage->raise();
    } else if (m_errorPage) {
        m_errorPage->hide();
    }
}

void WebLoginTabWidget::hideWaitingAnimation()
{
    m_waiting->hide();
    m_waiting->stopAnimation();
}

// Runs only from the view's own handler and loading signal, so the view exists and needs no check.
void WebLoginTabWidget::showPage()
{
    hideWaitingAnimation();
    showErrorPage(false);
    m_webView->show();
}

void WebLoginTabWidget::receReload()
{
    // The call is virtual: in a tab that fetches its address, the error page's button starts a new
    // fetch until one has arrived.
    reload();
}

void WebLoginTabWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    qCDebug(lcLogin) << "resizeEvent: " << event->size();
    if (m_webView)
        m_webView->resize(event->size());
    // isHidden, not isVisible: in a tab that is not in front, a running animation is invisible but
    // not hidden, and it must still follow the new size. Hidden overlays get their size when they
    // are next shown.
    if (!m_waiting->isHidden())
        m_waiting->resize(event->size());
    if (m_errorPage && !m_errorPage->isHidden())
        m_errorPage->resize(event->size());
}

void WebLoginTabWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Posted at each show, not once per tab: going from the first tab to another and back posts
    // "wechat" twice.
    DzelHelper::instance()->postLoginShowEvent(m_type);
}
