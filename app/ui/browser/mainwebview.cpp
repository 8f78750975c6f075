/*
 * Shows one tab of the browser window: a web view, covered by a waiting animation or an error page
 * as loading goes on. Calls from the page's script arrive at handlers registered by name; most
 * re-emit them as signals of the tab, and the tab's own slots or its window do the work. Results
 * go back to the page through callback names it has registered, which are dropped when the page's
 * origin changes. The tab's title and icon come from the page, its address or a decoded favicon,
 * and the window manager is told when they may have changed.
 */
#include "ui/browser/mainwebview.h"

#include "core/cache/picture_reader.h"
#include "core/download/qx_download.h"
#include "core/info/app_info.h"
#include "core/preference/preference_const.h"
#include "core/preference/preference_helper.h"
#include "core/qx_core_server.h"
#include "core/text_util.h"
#include "ui/browser/qx_multi_windows.h"
#include "ui/browser/qx_popupweb_dailog.h"
#include "ui/browser/tab_icons.h"
#include "ui/webview/external_url.h"
#include "ui/webview/js_value_util.h"
#include "ui/webview/qx_web_cookies.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/qx_kwel_circle_wait.h"
#include "ui/widgets/qx_style.h"
#include "ui/widgets/qx_web_error_page.h"
#include "utils/codec.h"
#include "utils/deployment.h"

#include <QDir>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>
#include <QResizeEvent>
#include <QUrlQuery>

namespace {

Q_LOGGING_CATEGORY(lcMainWebView, "ostrel.ui.mainwebview")

const QString METHOD_JS_LOADED_FINISHED = QStringLiteral("jsLoadedFinished");
const QString METHOD_FILE_DOWNLOAD_LISTENER = QStringLiteral("fileDownloadListener");
const QString METHOD_CALL_FILE_DOWNLOAD = QStringLiteral("callFileDownload");
const QString METHOD_CANCEL_FILE_DOWNLOAD = QStringLiteral("cancelFileDownload");
const QString METHOD_KWEL_LOGIN = QStringLiteral("kwelLogin");
const QString METHOD_IDENTITY_FINISH = QStringLiteral("identityFinish");
const QString METHOD_GET_FUNCTION_LIST = QStringLiteral("getFunctionList");
const QString METHOD_LOAD_BIG_WEBVIEW_URL = QStringLiteral("loadBigWebviewUrl");
const QString METHOD_LOAD_TINY_WEBVIEW_URL = QStringLiteral("loadTinyWebviewUrl");
const QString METHOD_OPEN_PAYMENT = QStringLiteral("openPayment");
const QString METHOD_ADD_EVENT = QStringLiteral("common.event.addEventListener");
const QString METHOD_REMOVE_EVENT = QStringLiteral("common.event.removeEventListener");

// A page that registers under this event name is called when the payment window closes.
const QString EVENT_VIP_UPGRADE_LISTENER = QStringLiteral("vipUpgradeListener");

const QSize PAYMENT_DIALOG_SIZE(780, 500);

const QString ABOUT_BLANK = QStringLiteral("about:blank");
const QString LOADING_TITLE = QStringLiteral("正在加载");
// As the nickname: a page's title is the page's to choose, up to the engine's own bound of thousands of
// characters, and the strip measures and lays out whatever it is given.
const int MAX_TITLE_LENGTH = 256;

QString driveHome()
{
    return QString::fromStdString(Deployment::driveHome());
}

// The host alone, without scheme, port or path, so that it can be compared with the host of
// another address. It is empty when the deployment's address has none, which handleRedirection has
// to check.
QString accountHost()
{
    return QUrl(QString::fromStdString(Deployment::accountWeb())).host();
}

// The comparison ignores case but is otherwise exact: "About:Blank" is blank, "about:blank#top" is
// not.
bool isBlank(const QString& url)
{
    return url.isEmpty() || url.toLower() == ABOUT_BLANK;
}

QString indentedText(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson());
}

// The download item of a page element, or "" for an element that is not a file.
QString downloadItem(const QJsonObject& element)
{
    const QString type = JsValueUtil::memberText(element, QStringLiteral("ftype"));
    // A folder, or an element without "ftype", gives the empty text that itemsOf leaves out.
    if (type != QLatin1String("file") && type != QLatin1String("sharefile"))
        return QString();
    // The item renames the page's keys (id, groupid, fname, fsize) to the downloader's and carries
    // the whole original element as text under "from".
    QJsonObject item{
        {QStringLiteral("fileId"), JsValueUtil::memberText(element, QStringLiteral("id"))},
        {QStringLiteral("groupId"), JsValueUtil::memberText(element, QStringLiteral("groupid"))},
        {QStringLiteral("fileName"), element.value(QStringLiteral("fname")).toString()},
        {QStringLiteral("fileSize"), QxDownload::wholeNumber(element.value(QStringLiteral("fsize")))},
        {QStringLiteral("from"), indentedText(element)},
        {QStringLiteral("ftype"), type},
    };
    // The key is added only when the page sent one, so its absence still tells an element without
    // a history version from one that has it.
    if (element.contains(QStringLiteral("historyid")))
        item.insert(QStringLiteral("historyId"), JsValueUtil::memberText(element, QStringLiteral("historyid")));
    return indentedText(item);
}

// The text is never empty, as both keys are written even when their values are missing; itemsOf
// therefore keeps each element of a cancel request.
QString cancelItem(const QJsonObject& element)
{
    return indentedText({{QStringLiteral("fileId"), JsValueUtil::memberText(element, QStringLiteral("id"))},
                         {QStringLiteral("folder"), element.value(QStringLiteral("saveDir")).toString()}});
}

// Turns the request's "files" into item texts, in the page's order. Of two files and a folder,
// downloadItem leaves two texts. A request whose "files" is missing or is no array gives an empty
// list, and the handlers then emit nothing.
QStringList itemsOf(const QJsonObject& request, QString (*item)(const QJsonObject&))
{
    QStringList items;
    for (const QJsonValue& element : request.value(QStringLiteral("files")).toArray()) {
        const QString text = item(element.toObject());
        if (!text.isEmpty())
            items.append(text);
    }
    return items;
}

} // namespace

MainWebView::MainWebView(bool isHomeTab, const QString& sessionId, QWidget* parent)
    : QWidget(parent), m_isHomeTab(isHomeTab), m_tabType(isHomeTab ? QX_TAB_WINDOW_HOME : QX_TAB_WINDOW_OTHER)
{
    m_waiting = new QxKwelCircleWait(this);
    m_waiting->hide();

    m_webView = QxWebView::createQxWebView(this);
    m_webView->setNeedGetFavicon(true);
    // The browser window's tabs are where the inspector belongs ("菜单" opens it too).
    m_webView->setInspectable(true);
    m_webView->setHandleNewWebViewFunc([this](const QString& url) { return handleNewWebView(url); });
    m_webView->setHandleRedirectionFunc(
        [this](bool isMainFrame, const QString& url) { return handleRedirection(isMainFrame, url); });

    // The cookies are set while the view is being built, before setUrl can be called on this tab,
    // so the first page requested already finds them in the store.
    if (m_isHomeTab) {
        // One store serves every view: the home tab's cookies reach the tabs that come later.
        const QString domain = QString::fromStdString(Deployment::cookieDomain());
        QxWebView::setCookie(QxWebCookies::AGENT_COOKIE_NAME, QString::fromStdString(AppInfo::getAppBase64UserAgent()),
                             domain);
        QxWebView::setCookie(QxWebCookies::SESSION_COOKIE_NAME, sessionId, domain);
    }

    // No layout manages the children: they get their size by hand here, and resizeEvent keeps it
    // up afterwards.
    m_webView->resize(size());
    m_waiting->resize(size());

    connect(m_webView, &QxWebView::titleChanged, this, &MainWebView::receTitleChanged);
    connect(m_webView, &QxWebView::loadingChanged, this, &MainWebView::receLoadingChanged);
    connect(m_webView, &QxWebView::sendFaviconReady, this, &MainWebView::receFaviconReady);
    connect(m_webView, &QxWebView::pageOriginChanged, this, &MainWebView::recePageOriginChanged);
    // A dialog asked for by a page in a hidden tab would wait unseen, so its tab is brought to the
    // front. The manager is asked first whether it still lists this tab, because showTab is meant
    // for one it holds.
    connect(m_webView, &QxWebView::pageDialogAsked, this, [this] {
        QxMultiWindowsManager* manager = QxMultiWindowsManager::instance();
        if (!isVisible() && manager->getAllTabs().contains(this))
            manager->showTab(this);
    });
    // The script handlers only emit; these connections lead the signals back to the slots of the
    // same tab. A new handler that follows this pattern needs its signal, its slot and a line
    // here.
    connect(this, &MainWebView::sendJsLoadedFinished, this, &MainWebView::receJsLoadedFinished);
    connect(this, &MainWebView::sendDownloadFiles, this, &MainWebView::receDownloadFiles);
    connect(this, &MainWebView::sendRegistDownloadListener, this, &MainWebView::receRegistDownloadListener);
    connect(this, &MainWebView::sendCancelFileDownload, this, &MainWebView::receCancelFileDownload);
    // Each tab listens to the one downloader of the core server, so a state pushed for any
    // download reaches all open tabs; recePushDownloadState decides whether this tab's page hears
    // of it.
    connect(qobject_cast<QxDownload*>(QxCore::getCoreServerInstance()->getDownloader()),
            &QxDownload::sendPushDownloadState, this, &MainWebView::recePushDownloadState);
    connect(this, &MainWebView::sendHandleOpenPayment, this, &MainWebView::receHandleOpenPayment);
    connect(this, &MainWebView::sendWebEventListenerAction, this, &MainWebView::receWebEventListenerAction);
    setupWebLoginJsHanders();

    // The picture pool decodes the favicon once, at the strip's size (a picture over MAX_PICTURE_SIDE is refused
    // unread); the GUI thread only turns the small image into a pixmap.
    const qreal ratio = devicePixelRatioF();
    // In device pixels: at a ratio of 2 both sides are doubled, so the icon stays sharp on a dense
    // screen.
    const QSize shown = QxStyle::dpiScaledSize(TAB_ICON_SIDE, TAB_ICON_SIDE) * ratio;
    // Runs on a pool thread, so it captures the size by value and touches neither the tab nor its
    // widgets. It makes a QImage rather than a QPixmap, which belongs to the GUI thread.
    m_faviconCache.setExtraWorkFunc(
        [shown](const QxCore::QxQNetCacheInfo& info) -> std::shared_ptr<QxCore::IQxQNetCacheData> {
            auto picture = std::make_shared<QxCore::QxQNetCacheExtraData<QImage>>();
            picture->data = readPicture(info.path, shown);
            return picture;
        });
    m_faviconCache.setDoneFunc([this, ratio] {
        const auto picture =
            std::dynamic_pointer_cast<QxCore::QxQNetCacheExtraData<QImage>>(m_faviconCache.getExtraData());
        // An unfinished or undecodable picture leaves the present icon as it is.
        if (!picture || !picture->ready || picture->data.isNull())
            return;
        // Address, hold and pixmap change together, so that iconUrl and iconPixmap describe the
        // same picture. The hold is kept for as long as this icon is the tab's, and
        // receTitleChanged releases it.
        m_iconUrl = m_faviconCache.getCacheInfo().path;
        m_iconHold = m_faviconCache.getCacheInfo().hold;
        m_iconPixmap = QPixmap::fromImage(picture->data);
        // Marks the pixels as device pixels: an image 32 wide at a ratio of 2 is drawn 16 wide.
        // Without this the strip would draw it at twice its size.
        m_iconPixmap.setDevicePixelRatio(ratio);
        QxMultiWindowsManager::instance()->titleChange(this);
    });
}

// The children are deleted here, while the tab's members still exist, instead of by QWidget's
// destructor, which runs after those members are gone. A deleted child leaves its parent's list,
// so it is not deleted twice.
MainWebView::~MainWebView()
{
    delete m_webView;
    delete m_errorPage;
    delete m_waiting;
}

// Registers what a page may call on this tab. Each handler gets the call's request object; a
// missing member reads as empty, so the handlers need no check for absent keys before they pass
// values on.
void MainWebView::setupWebLoginJsHanders()
{
    m_webView->addJsHandler(METHOD_JS_LOADED_FINISHED, [this](const QJsonObject&) { emit sendJsLoadedFinished(); });
    m_webView->addJsHandler(METHOD_FILE_DOWNLOAD_LISTENER, [this](const QJsonObject& request) {
        emit sendRegistDownloadListener(request.value(QStringLiteral("callback")).toString());
    });
    m_webView->addJsHandler(METHOD_CALL_FILE_DOWNLOAD, [this](const QJsonObject& request) {
        const QStringList items = itemsOf(request, downloadItem);
        // Without a downloadable element no signal goes out, so the user is not asked for a folder
        // that nothing would be saved to.
        if (!items.isEmpty())
            emit sendDownloadFiles(items);
    });
    m_webView->addJsHandler(METHOD_CANCEL_FILE_DOWNLOAD, [this](const QJsonObject& request) {
        const QStringList items = itemsOf(request, cancelItem);
        if (!items.isEmpty())
            emit sendCancelFileDownload(items);
    });
    m_webView->addJsHandler(METHOD_KWEL_LOGIN, [this](const QJsonObject&) { emit sendKwelLogin(); });
    // The window connects this only for the tabs it opens on request: the home tab stays.
    m_webView->addJsHandler(METHOD_IDENTITY_FINISH, [this](const QJsonObject&) { emit sendRemoveThisTab(this); });
    // Answers the page's question at once, through the callback it names, with an array of two
    // objects: [{"function": "loadBigWebviewUrl"}, {"function": "loadTinyWebviewUrl"}]. A name
    // added to this list needs a handler of its own below.
    m_webView->addJsHandler(METHOD_GET_FUNCTION_LIST, [this](const QJsonObject& request) {
        QJsonArray list;
        for (const QString& name : {METHOD_LOAD_BIG_WEBVIEW_URL, METHOD_LOAD_TINY_WEBVIEW_URL})
            list.append(QJsonObject{{QStringLiteral("function"), name}});
        m_webView->callbackToJSWithJson(JsValueUtil::memberText(request, QStringLiteral("callback")),
                                        QJsonDocument(list));
    });
    // Big and tiny are treated alike: both load the address in this tab, after the scheme check of
    // loadPageUrl.
    m_webView->addJsHandler(METHOD_LOAD_BIG_WEBVIEW_URL, [this](const QJsonObject& request) {
        loadPageUrl(JsValueUtil::memberText(request, QStringLiteral("url")));
    });
    m_webView->addJsHandler(METHOD_LOAD_TINY_WEBVIEW_URL, [this](const QJsonObject& request) {
        loadPageUrl(JsValueUtil::memberText(request, QStringLiteral("url")));
    });
    m_webView->addJsHandler(METHOD_OPEN_PAYMENT, [this](const QJsonObject& request) {
        emit sendHandleOpenPayment(request.value(QStringLiteral("csource")).toString());
    });
    // Adding and removing share one signal; the flag tells them apart, true for adding.
    m_webView->addJsHandler(METHOD_ADD_EVENT,
                            [this](const QJsonObject& request) { emit sendWebEventListenerAction(request, true); });
    m_webView->addJsHandler(METHOD_REMOVE_EVENT,
                            [this](const QJsonObject& request) { emit sendWebEventListenerAction(request, false); });
}

// Decides where a window that the page wants to open goes. The order of the checks matters: in a
// tab that is not the home tab, an address outside the drive is handed on before its scheme is
// looked at, while the home tab refuses an unloadable one here.
HandleNewWebViewResult MainWebView::handleNewWebView(const QString& url)
{
    // A blank window has nothing to show, so the request ends here without a new tab.
    if (isBlank(url))
        return HandleNewWebViewHandled;
    // Other tabs keep only the drive's own addresses; the rest goes to the system browser.
    if (m_tabType != QX_TAB_WINDOW_HOME && !url.startsWith(driveHome()))
        return HandleNewWebViewNotHandled;
    if (!isLoadableUrl(QUrl(url))) {
        qCDebug(lcMainWebView) << "refused a new window of scheme" << QUrl(url).scheme();
        return HandleNewWebViewHandled;
    }
    // The new tab is asked for as an ordinary one, even when the home tab opens it, with title and
    // the other text left empty.
    emit sendAddTab(url, QString(), QString(), QX_TAB_WINDOW_OTHER);
    return HandleNewWebViewHandled;
}

HandleRedirectionResult MainWebView::handleRedirection(bool isMainFrame, const QString& url)
{
    // Account pages may change what the service knows of the user: only the tab's own page on the account
    // server counts, never a frame, nor an address that merely names the host.
    const QString host = accountHost();
    // Without the check for an empty host, a deployment that names no account server would match
    // addresses that have no host either, such as "about:blank", and refresh for nothing.
    if (isMainFrame && !host.isEmpty() && QUrl(url).host().compare(host, Qt::CaseInsensitive) == 0)
        QxCore::getCoreServerInstance()->getUserMgr()->refreshUserInfo();
    // Cancelling a blank target keeps the present page in view instead of replacing it with an
    // empty one.
    return isBlank(url) ? HandleRedirectionCancel : HandleRedirectionAllow;
}

// The way in for addresses that a page supplies: setUrl does not check the scheme itself, so such
// an address must pass here first. A refused one changes nothing, and the log line leaves the
// address out.
void MainWebView::loadPageUrl(const QString& url)
{
    if (!isLoadableUrl(QUrl(url))) {
        qCDebug(lcMainWebView) << "refused to load a page address that is not http or https";
        return;
    }
    setUrl(url);
}

void MainWebView::setUrl(const QString& url)
{
    // Keeps the address that was asked for, not where redirects lead; receTitleChanged reads its
    // "icontype" from it.
    m_url = url;
    // Only the home tab covers its page while loading; other tabs show the view as the page builds
    // up.
    if (m_isHomeTab)
        showWaiting();
    m_webView->setUrl(QUrl(url));
}

// A title set here takes precedence over the page's own until it is set to empty again. No signal
// is sent, so the strip learns of it with the next title change.
void MainWebView::setTitle(const QString& title)
{
    m_title = title;
}

void MainWebView::setTabType(const QxTabWindowType& type)
{
    m_tabType = type;
}

void MainWebView::showThisWebViewInspector()
{
    m_webView->showInspector();
}

// Three sources in order: the title set by setTitle, the page's title, then the loading text. Only
// the page's title is cut: one of 300 characters comes back with at most 256, one of 40 unchanged.
QString MainWebView::title() const
{
    if (!m_title.isEmpty())
        return m_title;
    const QString pageTitle = m_webView->title();
    return pageTitle.isEmpty() ? LOADING_TITLE : leftWholeCharacters(pageTitle, MAX_TITLE_LENGTH);
}

QString MainWebView::iconUrl() const
{
    return m_iconUrl;
}

QPixmap MainWebView::iconPixmap() const
{
    return m_iconPixmap;
}

bool MainWebView::isLoading() const
{
    return m_webView->isLoading();
}

QxTabWindowType MainWebView::tabType() const
{
    return m_tabType;
}

// The address last given to setUrl; links followed inside the page do not change it.
QString MainWebView::url() const
{
    return m_url;
}

void MainWebView::reload()
{
    if (m_isHomeTab)
        showWaiting();
    m_webView->reload();
}

void MainWebView::load()
{
    reload();
}

// Does nothing: the children's sizes are kept by resizeEvent.
void MainWebView::notifyResizeEvent()
{}

void MainWebView::receTitleChanged()
{
    const QString pageTitle = m_webView->title();
    // While the page has no title, the "icontype" parameter of the tab's address picks the icon:
    // "...?icontype=x" asks TabIcons for "x". Once there is a title, the title alone decides.
    const QString icon = pageTitle.isEmpty()
        ? TabIcons::forIconType(QUrlQuery(QUrl(m_url)).queryItemValue(QStringLiteral("icontype"), QUrl::FullyDecoded))
        : TabIcons::forTitle(pageTitle);
    // A built-in icon replaces a favicon shown before: the pixmap is emptied and the cached file's
    // hold released, so that no old picture stays beside the new address. When TabIcons knows
    // none, the present icon stays.
    if (!icon.isEmpty()) {
        m_iconUrl = ICON_PREFIX + icon;
        m_iconPixmap = QPixmap();
        m_iconHold.reset();
    }
    emit sendTitleChanged(this);
}

// Moves the tab between its three faces: waiting, page and error page. After a failure the view
// stays hidden when a new load starts, until that load finishes or the page reports itself through
// jsLoadedFinished.
void MainWebView::receLoadingChanged(const QxWebViewLoadRequestPrivate& loadRequest)
{
    switch (loadRequest.status) {
    case QxWebViewLoadRequestPrivate::Started:
        if (m_isHomeTab)
            showWaiting();
        showErrorPage(false);
        break;
    case QxWebViewLoadRequestPrivate::Finished:
        m_webView->show();
        hideWaiting();
        showErrorPage(false);
        break;
    case QxWebViewLoadRequestPrivate::Failed:
        // The view is hidden so that the error page stands alone; the waiting animation must go
        // too, or it could remain running on the home tab.
        m_webView->hide();
        hideWaiting();
        showErrorPage(true);
        break;
    default:
        break;
    }
    // Told for each status, since isLoading, which the strip can ask for, may have changed even
    // where the faces have not.
    QxMultiWindowsManager::instance()->titleChange(this);
}

void MainWebView::receFaviconReady()
{
    // Starts the fetch only; the decoded picture arrives later in the done function set in the
    // constructor.
    m_faviconCache.load(m_webView->faviconUrl().toString(), QString());
}

// The page's own word that it is ready, which need not wait for the Finished status: the home tab
// can be uncovered as soon as its script runs.
void MainWebView::receJsLoadedFinished()
{
    hideWaiting();
    m_webView->show();
    m_webView->tryGetFavicon();
}

void MainWebView::receReload()
{
    reload();
}

// Asks for a target folder and hands the items to the core server once it is chosen. The dialog is
// shown without blocking, so this returns at once and the rest happens in the finished handler.
void MainWebView::receDownloadFiles(const QStringList& fileInfos)
{
    const QString stored = QString::fromStdString(
        PreferenceHelper::getValue(PreferenceConst::PREFKEY_LAST_FILE_DLG_DOWNLOAD_ROOT_PATH, std::string()));
    // The folder used last is offered if it still exists; one that was deleted or unmounted since,
    // or none stored yet, gives the home folder.
    const QString start = !stored.isEmpty() && QDir(stored).exists() ? stored : QDir::homePath();
    auto* dialog = new QFileDialog(this, QStringLiteral("下载到"), QDir(start).absolutePath());
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    dialog->setWindowModality(Qt::WindowModal);
    qCDebug(lcMainWebView) << "dir: " << dialog->directory().absolutePath();
    // Bound to the tab: a tab that has gone starts nothing.
    connect(dialog, &QFileDialog::finished, this, [dialog, fileInfos](int result) {
        qCDebug(lcMainWebView) << "qfiledialog finished, result: " << result;
        const QList<QUrl> selected = dialog->selectedUrls();
        const QString path = selected.isEmpty() ? QString() : selected.first().toLocalFile();
        // An accepted dialog can still yield no path, as toLocalFile is empty for an address that
        // is not a local file; then no download starts and the stored folder stays.
        if (result == QDialog::Accepted && !path.isEmpty()) {
            QxCore::getCoreServerInstance()->downloadFiles(fileInfos, path);
            PreferenceHelper::setValue(PreferenceConst::PREFKEY_LAST_FILE_DLG_DOWNLOAD_ROOT_PATH, path.toStdString(),
                                       false);
        }
        // Deferred, because the dialog is still emitting its signal at this point; it runs after a
        // cancel as well, so no dialog is left behind.
        dialog->deleteLater();
    });
    dialog->show();
}

// One name per tab: a later call replaces the earlier one, and an empty name stops the pushes.
void MainWebView::receRegistDownloadListener(const QString& listener)
{
    m_downloadListener = listener;
}

void MainWebView::receCancelFileDownload(const QStringList& fileInfos)
{
    QxCore::getCoreServerInstance()->cancelFileDownload(fileInfos);
}

void MainWebView::recePushDownloadState(const QString& state)
{
    // The states name files, ids and the local folder: for the service's own pages only.
    if (!m_downloadListener.isEmpty() && m_webView->showsBridgedPage())
        m_webView->callbackToJS(m_downloadListener, state, false);
}

void MainWebView::recePageOriginChanged()
{
    // The page that named them is gone; a function of the same name on the next page is another page's.
    m_downloadListener.clear();
    m_eventListeners.clear();
}

void MainWebView::receHandleOpenPayment(const QString& csource)
{
    const QString membershipWeb = QString::fromStdString(Deployment::membershipWeb());
    // Without a host the address below would be a bare path, so no dialog is opened.
    if (membershipWeb.isEmpty()) {
        qCWarning(lcMainWebView) << "no payment page: the deployment names no membership web host";
        return;
    }
    // The page chooses csource, so it is encoded as a query value: an "&" in it must not start a
    // parameter of its own.
    const QString address = membershipWeb + QStringLiteral("/vcl_svr/static/zorvpay?csource=") +
        QString::fromStdString(nubokit::encodeQueryValue(csource.toStdString()));
    auto* dialog = new QxPopupWebDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Queued, so the page is told after the dialog has finished its own closing, not in the middle
    // of it.
    connect(dialog, &QDialog::finished, this, &MainWebView::recePaymentWindowClose, Qt::QueuedConnection);
    dialog->setFixedSize(PAYMENT_DIALOG_SIZE);
    dialog->show(address);
}

// The dialog's result is ignored: the page hears of each closing, paid or not, with an empty
// payload, and has to find out for itself whether the membership changed.
void MainWebView::recePaymentWindowClose(int)
{
    _notifyWebEventListener(EVENT_VIP_UPGRADE_LISTENER, QString());
}

// Keeps one callback per event name, so a second registration for the same event replaces the
// first. With eventName "vipUpgradeListener", callbackName "f" and isResultBase64 true, the pair
// ("f", true) is stored, and closing the payment window then calls f with an empty payload and
// that flag.
void MainWebView::receWebEventListenerAction(const QJsonObject& qJson, bool addOrRemove)
{
    const QJsonObject params = qJson.value(QStringLiteral("params")).toObject();
    const QString eventName = params.value(QStringLiteral("eventName")).toString();
    if (addOrRemove)
        m_eventListeners.insert(eventName,
                                qMakePair(params.value(QStringLiteral("callbackName")).toString(),
                                          params.value(QStringLiteral("isResultBase64")).toBool()));
    else
        m_eventListeners.remove(eventName);
}

void MainWebView::_notifyWebEventListener(const QString& eventName, const QString& payload)
{
    const auto listener = m_eventListeners.constFind(eventName);
    // An event nobody registered for, or one registered without a callback name, is passed over
    // quietly.
    if (listener == m_eventListeners.constEnd() || listener->first.isEmpty())
        return;
    m_webView->callbackToJS(listener->first, payload, listener->second);
}

void MainWebView::showWaiting()
{
    // Sized on each showing, because resizeEvent skips the animation while it is hidden and its
    // size may be out of date.
    m_waiting->resize(size());
    m_waiting->show();
    m_waiting->raise();
    m_waiting->startAnimation();
    m_webView->hide();
}

// Leaves the web view alone: the caller decides whether the page or the error page comes next.
// Calling it while nothing is waiting does no harm to the faces.
void MainWebView::hideWaiting()
{
    m_waiting->hide();
    m_waiting->stopAnimation();
}

void MainWebView::showErrorPage(bool show)
{
    if (show) {
        // Made on the first failure and then kept, so its reload signal is connected once; hiding
        // it while none exists does nothing.
        if (!m_errorPage) {
            m_errorPage = new QxWebErrorPage(this);
            connect(m_errorPage, &QxWebErrorPage::sendReloadRequest, this, &MainWebView::receReload);
        }
        m_errorPage->resize(size());
        m_errorPage->show();
        m_errorPage->raise();
    } else if (m_errorPage) {
        m_errorPage->hide();
    }
}

void MainWebView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_webView->resize(event->size());
    // isHidden asks whether the child itself was hidden, not whether it is on screen, so an
    // animation or error page in a tab in the background still follows the size. One that is
    // hidden is sized when it is next shown.
    if (!m_waiting->isHidden())
        m_waiting->resize(event->size());
    if (m_errorPage && !m_errorPage->isHidden())
        m_errorPage->resize(event->size());
}
