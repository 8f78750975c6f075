#include "ui/webview/qx_webview_private.h"

#include "ui/webview/external_url.h"
#include "ui/webview/js_bridge_message.h"
#include "ui/webview/js_bridge_scripts.h"
#include "ui/webview/js_value_util.h"
#include "ui/webview/qx_page_base.h"
#include "ui/webview/qx_web_profile.h"
#include "ui/webview/qx_webengine_page.h"
#include "ui/webview/webview_log.h"
#include "utils/deployment.h"

#include <QEvent>
#include <QJsonDocument>
#include <QMenu>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

namespace {

// Qt's widgets learn nothing about why a load failed.
const QString LOAD_FAILED_TEXT = QStringLiteral("The page could not be loaded.");
const QString INSPECTOR_TITLE = QStringLiteral("网页检查器");
const QString INSPECT_TEXT = QStringLiteral("检查");
// A few titles a second at most: a user reads no more, and the strip's work per title stays small.
const int TITLE_INTERVAL_MS = 250;

// The engine's context-menu entries in the program's language. The engine has no Chinese catalogue of its own.
const struct {
    QWebEnginePage::WebAction action;
    const char* text;
} CONTEXT_MENU_TEXTS[] = {
    {QWebEnginePage::Back, "后退"},
    {QWebEnginePage::Forward, "前进"},
    {QWebEnginePage::Stop, "停止"},
    {QWebEnginePage::Reload, "重新加载"},
    {QWebEnginePage::ReloadAndBypassCache, "重新加载"},
    {QWebEnginePage::Cut, "剪切"},
    {QWebEnginePage::Copy, "复制"},
    {QWebEnginePage::Paste, "粘贴"},
    {QWebEnginePage::PasteAndMatchStyle, "粘贴并匹配样式"},
    {QWebEnginePage::Undo, "撤销"},
    {QWebEnginePage::Redo, "重做"},
    {QWebEnginePage::SelectAll, "全选"},
    {QWebEnginePage::Unselect, "取消选择"},
    {QWebEnginePage::OpenLinkInThisWindow, "在此窗口中打开链接"},
    {QWebEnginePage::OpenLinkInNewWindow, "在新窗口中打开链接"},
    {QWebEnginePage::OpenLinkInNewTab, "在新标签页中打开链接"},
    {QWebEnginePage::OpenLinkInNewBackgroundTab, "在新标签页中打开链接"},
    {QWebEnginePage::CopyLinkToClipboard, "复制链接地址"},
    {QWebEnginePage::DownloadLinkToDisk, "链接另存为"},
    {QWebEnginePage::CopyImageToClipboard, "复制图片"},
    {QWebEnginePage::CopyImageUrlToClipboard, "复制图片地址"},
    {QWebEnginePage::DownloadImageToDisk, "图片另存为"},
    {QWebEnginePage::CopyMediaUrlToClipboard, "复制媒体地址"},
    {QWebEnginePage::ToggleMediaControls, "显示控件"},
    {QWebEnginePage::ToggleMediaLoop, "循环播放"},
    {QWebEnginePage::ToggleMediaPlayPause, "播放/暂停"},
    {QWebEnginePage::ToggleMediaMute, "静音"},
    {QWebEnginePage::DownloadMediaToDisk, "媒体另存为"},
    {QWebEnginePage::ExitFullScreen, "退出全屏"},
};

// Separators that dropped entries leave at either end or side by side.
void removeStraySeparators(QMenu* menu)
{
    QAction* previous = nullptr; // the last entry kept
    for (QAction* action : menu->actions()) {
        if (action->isSeparator() && (!previous || previous->isSeparator()))
            menu->removeAction(action);
        else
            previous = action;
    }
    if (previous && previous->isSeparator())
        menu->removeAction(previous);
}

QWebEngineScript documentCreationScript(const QString& name, const QString& source, quint32 worldId, bool allFrames)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(worldId);
    script.setRunsOnSubFrames(allFrames);
    return script;
}

QStringList allowedWebOrigins()
{
    QStringList origins;
    for (const std::string& origin : Deployment::webOrigins())
        origins.append(QString::fromStdString(origin));
    return origins;
}

} // namespace

void QxWebBridgeRelay::post(const QString& body, const QString& origin, bool isMainFrame)
{
    emit messagePosted(body, origin, isMainFrame);
}

QxWebViewPrivate::QxWebViewPrivate(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<QxWebViewLoadRequestPrivate>("QxWebViewLoadRequestPrivate");

    m_view = new QWebEngineView();
    m_page = new QxWebEnginePage(QxWebProfile::instance(), m_view);
    m_view->setPage(m_page);
    m_page->setNavigationDecider(
        [this](const QUrl& url, bool isMainFrame) { return decideNavigation(url, isMainFrame); });
    m_page->setNewWindowHandler([this](const QUrl& url) { handleNewWindow(url); });

    m_page->scripts().insert(documentCreationScript(
        QStringLiteral("ostrel-page-shim"), JsBridgeScripts::pageShimScript(), QWebEngineScript::MainWorld, true));
    m_page->scripts().insert(documentCreationScript(QStringLiteral("ostrel-bridge-relay"),
                                                    JsBridgeScripts::relayScript(), QWebEngineScript::ApplicationWorld,
                                                    true));
    m_relay = new QxWebBridgeRelay(this);
    auto* channel = new QWebChannel(m_page);
    channel->registerObject(JsBridgeScripts::RELAY_OBJECT_NAME, m_relay);
    m_page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    connect(m_relay, &QxWebBridgeRelay::messagePosted, this, &QxWebViewPrivate::receRelayMessage);

    connect(m_page, &QWebEnginePage::loadStarted, this, &QxWebViewPrivate::onLoadStarted);
    connect(m_page, &QWebEnginePage::loadFinished, this, &QxWebViewPrivate::onLoadFinished);
    connect(m_page, &QWebEnginePage::loadProgress, this, [this](int progress) { m_progress = progress; });
    m_titleInterval.setSingleShot(true);
    m_titleInterval.setInterval(TITLE_INTERVAL_MS);
    connect(&m_titleInterval, &QTimer::timeout, this, &QxWebViewPrivate::onTitleInterval);
    connect(m_page, &QWebEnginePage::titleChanged, this, &QxWebViewPrivate::onPageTitleChanged);
    connect(m_page, &QWebEnginePage::urlChanged, this, [this](const QUrl& url) {
        if (!m_destroyed)
            emit urlChanged(url);
    });

    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &QxWebViewPrivate::showContextMenu);
}

QxWebViewPrivate::~QxWebViewPrivate()
{
    m_destroyed = true;
    m_page->disconnect(this);
    m_page->setNavigationDecider(nullptr);
    m_page->setNewWindowHandler(nullptr);
    const qint64 renderer = m_page->renderProcessPid();
    // Only while the page has a renderer: Qt keeps a way to a frame's scripts by the frame's address, and clearing
    // the scripts of a frame whose renderer has ended keeps one that outlives the frame, on which a later frame at
    // that address then loses its own scripts, the bridge among them.
    if (renderer > 0)
        m_page->scripts().clear();
    m_page->triggerAction(QWebEnginePage::Stop);
    if (m_inspectedWindow)
        m_inspectedWindow->removeEventFilter(this);
    delete m_inspector;
    // The page is the view's child and goes with it, and so do the stand-ins for the windows that it opened.
    delete m_view;
    QxPageBase::endRendererWhenUnused(renderer);
}

void QxWebViewPrivate::insertJsToDom(const QString& script, bool forMainFrameOnly)
{
    const QString name = QStringLiteral("ostrel-user-script-%1").arg(++m_scriptCount);
    m_page->scripts().insert(documentCreationScript(name, script, QWebEngineScript::MainWorld, !forMainFrameOnly));
}

void QxWebViewPrivate::setUrl(const QUrl& url)
{
    if (!url.isValid())
        return;
    // The engine reports one start and one end however many navigations replace each other, so the
    // pending count needs no reset here.
    m_page->load(url);
}

bool QxWebViewPrivate::isLoading() const
{
    return m_pendingFrameCount > 0;
}

QString QxWebViewPrivate::title() const
{
    // The engine titles its error page with the host alone: while that page shows, and during a load whose
    // end has not told yet whether it failed, the page's title from before the load stands.
    if (m_showingErrorPage)
        return m_titleBeforeLoad;
    const QString title = m_page->title();
    if (m_pendingFrameCount > 0 && title == m_loadingUrl.host())
        return m_titleBeforeLoad;
    // While a page has no title the engine shows its URL instead.
    return title == m_page->url().toString() ? QString() : title;
}

QUrl QxWebViewPrivate::url() const
{
    return m_page->url();
}

bool QxWebViewPrivate::showsBridgedOrigin() const
{
    return JsBridgeMessage::isAllowedOrigin(JsBridgeMessage::originOf(url()), allowedWebOrigins());
}

void QxWebViewPrivate::loadHtml(const QString& html, const QUrl& baseUrl)
{
    m_page->setHtml(html, baseUrl);
}

void QxWebViewPrivate::goBack()
{
    m_page->triggerAction(QWebEnginePage::Back);
}

void QxWebViewPrivate::goForward()
{
    m_page->triggerAction(QWebEnginePage::Forward);
}

void QxWebViewPrivate::stop()
{
    m_page->triggerAction(QWebEnginePage::Stop);
}

void QxWebViewPrivate::reload()
{
    m_page->triggerAction(QWebEnginePage::Reload);
}

void QxWebViewPrivate::runJavaScriptPrivate(const QString& script, int callbackId)
{
    if (m_destroyed)
        return;
    if (callbackId == -1) {
        m_page->runJavaScript(script, QWebEngineScript::MainWorld);
        return;
    }
    QPointer<QxWebViewPrivate> self(this);
    m_page->runJavaScript(script, QWebEngineScript::MainWorld, [self, callbackId](const QVariant& result) {
        if (self && !self->m_destroyed)
            emit self->javaScriptResult(callbackId, result, QString());
    });
}

void QxWebViewPrivate::showInspector()
{
    runJavaScriptPrivate(JsBridgeScripts::inspectorPopupScript(), RUNJS_CALLBACK_ID::BASE_ID);
    openInspectorWindow();
}

void QxWebViewPrivate::setInspectable(bool inspectable)
{
    m_inspectable = inspectable;
}

void QxWebViewPrivate::openInspectorWindow()
{
    if (!m_inspector) {
        // A child window: the application's last window closed still ends the program, and the inspector goes
        // with its view. Its own frame, not the engine view's, takes the close button, which only hides it.
        m_inspector = new QWidget(m_view, Qt::Window);
        m_inspector->setWindowTitle(INSPECTOR_TITLE);
        m_inspector->resize(960, 640);
        auto* layout = new QVBoxLayout(m_inspector);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* tools = new QWebEngineView(m_inspector);
        tools->setPage(new QxPageBase(QxWebProfile::instance(), tools));
        layout->addWidget(tools);
        m_page->setDevToolsPage(tools->page());
    }
    QWidget* window = m_view->window();
    if (window != m_inspectedWindow) {
        if (m_inspectedWindow)
            m_inspectedWindow->removeEventFilter(this);
        m_inspectedWindow = window;
        window->installEventFilter(this);
    }
    m_inspector->show();
    m_inspector->raise();
}

bool QxWebViewPrivate::eventFilter(QObject* watched, QEvent* event)
{
    // Only a hide that the program asked for: a minimised window keeps its inspector.
    if (watched == m_inspectedWindow && event->type() == QEvent::Hide && !event->spontaneous() && m_inspector)
        m_inspector->hide();
    return QObject::eventFilter(watched, event);
}

void QxWebViewPrivate::showContextMenu(const QPoint& pos)
{
    if (m_destroyed)
        return;
    // Built from what the engine knows of the spot that was clicked; it deletes itself once closed.
    QMenu* menu = m_page->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (QAction* action : menu->actions()) {
        // Saving the page and its source would need a window or a download of their own; the engine inspects
        // only into an inspector that is open already (ours comes below).
        if (action == m_page->action(QWebEnginePage::SavePage) ||
            action == m_page->action(QWebEnginePage::ViewSource) ||
            action == m_page->action(QWebEnginePage::InspectElement)) {
            menu->removeAction(action);
        } else {
            for (const auto& entry : CONTEXT_MENU_TEXTS)
                if (action == m_page->action(entry.action))
                    action->setText(QString::fromUtf8(entry.text));
        }
    }
    if (m_inspectable) {
        menu->addSeparator();
        connect(menu->addAction(INSPECT_TEXT), &QAction::triggered, this, [this] {
            openInspectorWindow();
            m_page->triggerAction(QWebEnginePage::InspectElement);
        });
    }
    removeStraySeparators(menu);
    if (menu->actions().isEmpty()) {
        delete menu;
        return;
    }
    menu->popup(m_view->mapToGlobal(pos));
}

void QxWebViewPrivate::resize(const QSize& size)
{
    m_view->resize(size);
}

void QxWebViewPrivate::setDialogHost(std::function<QWidget*()> host)
{
    m_page->setDialogHost(std::move(host));
}

void QxWebViewPrivate::setHandleRedirectionFunc(const HandleRedirectionFunc& func)
{
    m_redirectionFunc = func;
}

void QxWebViewPrivate::setHandleNewWebViewFunc(const HandleNewWebViewFunc& func)
{
    m_newWebViewFunc = func;
}

bool QxWebViewPrivate::decideNavigation(const QUrl& url, bool isMainFrame)
{
    if (m_destroyed)
        return false;
    // The engine hands a scheme it does not know to the desktop once a navigation to it is accepted.
    if (!isNavigableUrl(url)) {
        qCDebug(lcWebView) << "refused a navigation of scheme" << url.scheme();
        if (isMainFrame)
            m_refusalPending = true;
        return false;
    }
    const int answer =
        m_redirectionFunc ? m_redirectionFunc(isMainFrame, url.toString(QUrl::FullyEncoded)) : HandleRedirectionAllow;
    if (answer == HandleRedirectionAllow) {
        if (isMainFrame) {
            m_acceptedUrl = url;
            m_refusalPending = false;
        }
        return true;
    }
    if (answer == HandleRedirectionOpenInSystemBrowser)
        openExternalUrl(url);
    if (isMainFrame)
        m_refusalPending = true;
    return false;
}

void QxWebViewPrivate::handleNewWindow(const QUrl& url)
{
    if (m_destroyed)
        return;
    if (!isNavigableUrl(url)) {
        qCDebug(lcWebView) << "refused a new window of scheme" << url.scheme();
        return;
    }
    const int answer =
        m_newWebViewFunc ? m_newWebViewFunc(url.toString(QUrl::FullyEncoded)) : HandleNewWebViewNotHandled;
    if (answer == HandleNewWebViewNotHandled)
        openExternalUrl(url);
}

void QxWebViewPrivate::receRelayMessage(const QString& body, const QString& origin, bool isMainFrame)
{
    if (m_destroyed)
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(body.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        qCDebug(lcWebView) << "dropped a bridge message that is not an object";
        return;
    }
    const QVariant variant = JsValueUtil::fromJsonValue(document.object());
    if (!JsBridgeMessage::isDispatched(variant.toMap(), origin, isMainFrame, allowedWebOrigins())) {
        qCDebug(lcWebView) << "dropped a bridge message from" << origin << (isMainFrame ? "(main frame)" : "(frame)");
        return;
    }
    qCDebug(lcWebView) << "a bridge message arrived";
    emit javaScriptCall(variant);
}

void QxWebViewPrivate::onLoadStarted()
{
    if (m_destroyed)
        return;
    // A load that no navigation decision let through: one that was refused, or one that the engine began for a
    // scheme it does not know (it asks nobody about those and hands them to nobody either).
    if (m_pendingFrameCount == 0 && (m_refusalPending || !m_acceptedUrl.isValid())) {
        m_refusalPending = false;
        m_refusedLoadRunning = true;
        return;
    }
    m_loadingUrl = m_acceptedUrl.isValid() ? m_acceptedUrl : m_page->requestedUrl();
    m_acceptedUrl.clear();
    if (m_pendingFrameCount++ == 0) {
        m_titleBeforeLoad = title();
        m_showingErrorPage = false;
        m_progress = 0;
        emit loadingChanged({m_loadingUrl, QxWebViewLoadRequestPrivate::Started, QString()});
    }
    emit loadProgressChanged(m_progress);
}

void QxWebViewPrivate::onLoadFinished(bool ok)
{
    if (m_destroyed)
        return;
    if (m_refusedLoadRunning) {
        m_refusedLoadRunning = false;
        return;
    }
    if (m_pendingFrameCount == 0)
        return;
    if (!ok && m_refusalPending) {
        m_refusalPending = false;
        ok = true;
    }
    if (--m_pendingFrameCount > 0)
        return;
    m_showingErrorPage = !ok;
    pageDone();
    if (ok) {
        qCDebug(lcWebView) << "didFinishNavigation, reqFrameCount: " << m_pendingFrameCount;
        emit loadingChanged({m_page->url(), QxWebViewLoadRequestPrivate::Finished, QString()});
    } else {
        qCDebug(lcWebView) << "did fail: " << LOAD_FAILED_TEXT;
        const QUrl failed = m_loadingUrl.isValid() ? m_loadingUrl : m_page->url();
        emit loadingChanged({failed, QxWebViewLoadRequestPrivate::Failed, LOAD_FAILED_TEXT});
    }
}

void QxWebViewPrivate::pageDone()
{
    emit loadProgressChanged(m_progress);
    emit titleChanged(title());
}

void QxWebViewPrivate::onPageTitleChanged()
{
    if (m_destroyed)
        return;
    if (m_titleInterval.isActive()) {
        m_titlePending = true;
        return;
    }
    m_titleInterval.start();
    emit titleChanged(title());
}

void QxWebViewPrivate::onTitleInterval()
{
    if (m_destroyed || !m_titlePending)
        return;
    m_titlePending = false;
    m_titleInterval.start();
    emit titleChanged(title());
}
