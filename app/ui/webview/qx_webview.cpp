/*
 * Puts the engine's view into a plain widget. Requests go down to QxWebViewPrivate; its signals
 * come back up into slots that keep the title, progress, favicon URL and page origin, and pass
 * changes on to the owner. Bridge messages take the same way up to receJavaScriptCall, which
 * updates the favicon or runs the handler registered under the method name, and answers go down
 * again as scripts built by callbackToJS. m_url holds what setUrl was last given, not where the
 * page has moved since; reload before the first finished load and the favicon rules rest on it.
 */
#include "ui/webview/qx_webview.h"

#include "ui/webview/js_bridge_message.h"
#include "ui/webview/js_bridge_scripts.h"
#include "ui/webview/qx_web_cookies.h"
#include "ui/webview/qx_webview_private.h"
#include "ui/webview/webview_log.h"
#include "utils/deployment.h"

#include <QJsonDocument>
#include <QResizeEvent>
#include <QWebEngineView>

QxWebView* QxWebView::createQxWebView(QWidget* parent)
{
    // Both scripts run at document creation, so they have to be in the page before its first load.
    // Nothing is loaded here, which leaves the caller time to register handlers before setUrl.
    auto* webViewPrivate = new QxWebViewPrivate();
    webViewPrivate->insertJsToDom(JsBridgeScripts::bridgeScript(), false);
    webViewPrivate->insertJsToDom(JsBridgeScripts::faviconObserverScript(), true);
    auto* view = new QxWebView(webViewPrivate, parent);
    view->show();
    return view;
}

QxWebView::QxWebView(QxWebViewPrivate* webViewPrivate, QWidget* parent) : QWidget(parent), m_private(webViewPrivate)
{
    m_private->setParent(this);
    // Shown inside this widget from now on, though ~QxWebViewPrivate still deletes it. No layout
    // holds it, so its size is copied by hand here, in resize and in resizeEvent.
    m_private->getWebEngineView()->setParent(this);
    m_private->resize(size());
    // The page's dialogs show over what holds the view (its tab), which may cover the view while a page loads.
    m_private->setDialogHost([this]() -> QWidget* {
        // Emitted before the parent is read, so an owner can still bring the tab forward or move
        // the view before the dialog picks its place.
        emit pageDialogAsked();
        return parentWidget() ? parentWidget() : this;
    });
    qRegisterMetaType<QxWebViewLoadRequestPrivate>("QxWebViewLoadRequestPrivate");

    // Direct connections run the slots inside the emit. QxWebViewPrivate reports progress and
    // title before the end of a load, so both are already stored when loadingChanged goes out.
    connect(m_private, &QxWebViewPrivate::titleChanged, this, &QxWebView::onTitleChanged, Qt::DirectConnection);
    connect(m_private, &QxWebViewPrivate::loadingChanged, this, &QxWebView::onLoadingChanged, Qt::DirectConnection);
    connect(m_private, &QxWebViewPrivate::loadProgressChanged, this, &QxWebView::onLoadProgressChanged,
            Qt::DirectConnection);
    connect(m_private, &QxWebViewPrivate::javaScriptResult, this, &QxWebView::receJavaScriptResult,
            Qt::DirectConnection);
    connect(m_private, &QxWebViewPrivate::javaScriptCall, this, &QxWebView::receJavaScriptCall, Qt::DirectConnection);
    connect(m_private, &QxWebViewPrivate::urlChanged, this, &QxWebView::receUrlChanged, Qt::DirectConnection);
}

QxWebView::~QxWebView()
{
    // Deleted while this class's members still exist; the base destructor would delete it as a
    // child only after they are gone. Deleting a child takes it off its parent's list, so it is
    // not deleted twice.
    delete m_private;
}

void QxWebView::setUrl(const QUrl& url)
{
    m_url = url;
    m_private->setUrl(url);
}

void QxWebView::reload()
{
    // Set by the first finished load and not reset by later failures or by setUrl.
    if (m_loadedOnce)
        m_private->reload();
    else
        m_private->setUrl(m_url);
}

QString QxWebView::title() const
{
    return m_title;
}

QUrl QxWebView::faviconUrl() const
{
    return m_faviconUrl;
}

bool QxWebView::isLoading() const
{
    return m_private->isLoading();
}

bool QxWebView::setCookie(const QString& name, const QString& value, const QString& domain)
{
    return QxWebCookies::setCookie(name, value, domain);
}

void QxWebView::showInspector()
{
    m_private->showInspector();
}

void QxWebView::setInspectable(bool inspectable)
{
    m_private->setInspectable(inspectable);
}

void QxWebView::addJsHandler(const QString& method, const JsHandler& handler)
{
    if (!handler || m_handlers.contains(method))
        return;
    m_handlers.insert(method, handler);
}

bool QxWebView::callbackToJS(const QString& function, const QString& data, bool base64)
{
    // The name goes into the script unquoted, so anything but a dotted identifier would run as
    // code.
    if (!JsBridgeMessage::isValidCallbackName(function)) {
        qCDebug(lcWebView) << "refused to call a page function with an invalid name";
        return false;
    }
    // Base64 text holds no quote or backslash and needs no escaping: "hi" for the function a.b
    // gives a.b('aGk=').
    const QString argument =
        base64 ? QString::fromLatin1(data.toUtf8().toBase64()) : JsBridgeMessage::escapeForSingleQuotedString(data);
    // One arg() call with both values replaces them in a single pass; chained calls would also
    // replace a "%2" that stands in the function's or the data's text.
    m_private->runJavaScriptPrivate(QStringLiteral("%1('%2')").arg(function, argument), RUNJS_CALLBACK_ID::BASE_ID);
    return true;
}

bool QxWebView::callbackToJSWithJson(const QString& function, const QJsonDocument& json)
{
    if (!JsBridgeMessage::isValidCallbackName(function)) {
        qCDebug(lcWebView) << "refused to call a page function with an invalid name";
        return false;
    }
    const QString argument = QString::fromUtf8(json.toJson(QJsonDocument::Indented));
    m_private->runJavaScriptPrivate(QStringLiteral("%1(%2)").arg(function, argument), RUNJS_CALLBACK_ID::BASE_ID);
    return true;
}

void QxWebView::runJavaScriptPrivate(const QString& script, int callbackId)
{
    m_private->runJavaScriptPrivate(script, callbackId);
}

void QxWebView::resize(const QSize& size)
{
    QWidget::resize(size);
    // A hidden widget gets its resize event only when it is shown; this sizes the engine's view at
    // once.
    m_private->resize(size);
}

void QxWebView::setHandleRedirectionFunc(const HandleRedirectionFunc& func)
{
    m_private->setHandleRedirectionFunc(func);
}

void QxWebView::setHandleNewWebViewFunc(const HandleNewWebViewFunc& func)
{
    m_private->setHandleNewWebViewFunc(func);
}

void QxWebView::setNeedGetFavicon(bool need)
{
    m_needGetFavicon = need;
}

bool QxWebView::isServiceUrl(const QUrl& url)
{
    QStringList origins;
    for (const std::string& origin : Deployment::webOrigins())
        origins.append(QString::fromStdString(origin));
    // Cuts the URL down to scheme, host and port, the form in which origins are compared.
    return JsBridgeMessage::isAllowedOrigin(
        url.adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo)
            .toString(QUrl::FullyEncoded),
        origins);
}

void QxWebView::tryGetFavicon()
{
    m_private->runJavaScriptPrivate(JS_FUNC_GET_FAVICON_STRING, RUNJS_CALLBACK_ID::BASE_ID);
}

void QxWebView::goBack()
{
    m_private->goBack();
}

void QxWebView::goForward()
{
    m_private->goForward();
}

void QxWebView::stop()
{
    m_private->stop();
}

void QxWebView::loadHtml(const QString& html, const QUrl& baseUrl)
{
    m_private->loadHtml(html, baseUrl);
}

void QxWebView::onTitleChanged(const QString& title)
{
    // The same title can arrive twice, from the page's own change and again at the end of the
    // load.
    if (title == m_title)
        return;
    m_title = title;
    emit titleChanged();
}

void QxWebView::onLoadProgressChanged(int progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    emit loadProgressChanged();
}

void QxWebView::onLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest)
{
    // Resets the stored value without loadProgressChanged; listeners learn of the failure from
    // loadingChanged.
    if (loadRequest.status == QxWebViewLoadRequestPrivate::Failed)
        m_progress = 0;
    // Goes out before the state below changes: a listener still sees the previous favicon URL at a
    // start, and a reload() from the first finish still loads m_url.
    emit loadingChanged(loadRequest);
    if (loadRequest.status == QxWebViewLoadRequestPrivate::Finished)
        m_loadedOnce = true;
    if (loadRequest.status == QxWebViewLoadRequestPrivate::Started) {
        m_faviconUrl.clear();
        return;
    }
    // The application fetches the favicons of the service's pages only.
    if (!isServiceUrl(m_url))
        return;
    if (m_faviconUrl.isEmpty()) {
        m_faviconUrl = QUrl(pageOrigin() + QStringLiteral("/favicon.ico"));
        qCDebug(lcWebView) << "faviconUrl empty, auto set to : " << m_faviconUrl.toString();
    }
    // Failed loads get here too, and so do loads whose favicon a notice has already announced, so
    // listeners can get this signal more than once per load.
    emit sendFaviconReady();
}

void QxWebView::receJavaScriptCall(const QVariant& variant)
{
    // Relies on QxWebViewPrivate::receRelayMessage, which checks origin and frame before it emits;
    // a direct caller of this slot has to do that itself.
    const auto call = JsBridgeMessage::callText(variant.toMap());
    if (!call)
        return;
    bool invalidJson = false;
    const auto request = JsBridgeMessage::payload(call->text, &invalidJson);
    if (!request) {
        if (invalidJson)
            qCDebug(lcWebView) << "invalid json: ";
        return;
    }
    const QJsonValue method = request->value(QStringLiteral("method"));
    const QString methodName = method.isString() ? method.toString() : QString();
    qCDebug(lcWebView) << "bridge method:" << methodName;

    // Internal messages end here whatever their method, so they do not reach a handler registered
    // under the same name.
    if (call->internal) {
        if (m_needGetFavicon && methodName == INNER_JS_HANDLER_METHOD_FAVICON_CHENGED)
            setFaviconFromNotice(*request);
        return;
    }
    const auto handler = m_handlers.constFind(methodName);
    // Runs inside the delivery of the page's message, so a slow handler holds up the GUI thread.
    if (handler != m_handlers.constEnd())
        (*handler)(*request);
}

void QxWebView::receJavaScriptResult(int id, const QVariant& result, const QString& errorString)
{
    if (!errorString.isEmpty())
        qCDebug(lcWebView) << "error from receJavaScriptResult: " << errorString;
    emit javaScriptResult(id, result, errorString);
}

void QxWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_private->resize(event->size());
}

void QxWebView::setFaviconFromNotice(const QJsonObject& request)
{
    QString text = request.value(QStringLiteral("url")).toString();
    // Tested before the single slash, which would match as well and put the page's origin in front
    // of a text that names its own host. "//host/i.png" gets only the scheme, "/i.png" the whole
    // origin.
    if (text.startsWith(QLatin1String("//")))
        text = m_url.scheme() + QLatin1Char(':') + text;
    else if (text.startsWith(QLatin1Char('/')))
        text = pageOrigin() + text;
    const QUrl url(text, QUrl::TolerantMode);
    qCDebug(lcWebView) << "faviconUrl: " << text;
    // A notice without a "url" text ends here too, and the earlier favicon URL stays.
    if (!url.isValid()) {
        qCDebug(lcWebView) << "faviconUrl is INVALID!";
        return;
    }
    m_faviconUrl = url;
    emit sendFaviconReady();
}

QString QxWebView::pageOrigin() const
{
    return JsBridgeMessage::originOf(m_url);
}

bool QxWebView::showsBridgedPage() const
{
    // Judged by the URL the engine now shows, not by m_url, which links and redirects leave
    // unchanged.
    return m_private->showsBridgedOrigin();
}

void QxWebView::receUrlChanged(const QUrl& url)
{
    // Moves within one origin, such as a new path or query, emit nothing.
    const QString origin = JsBridgeMessage::originOf(url);
    if (origin == m_shownOrigin)
        return;
    m_shownOrigin = origin;
    emit pageOriginChanged();
}
