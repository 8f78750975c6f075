/*
 * Wraps a web view in a dialog and answers three calls from its page. The handlers are registered
 * in the constructor, before show(url) loads anything, so the page finds them in place. The two
 * closing calls go through sendCloseWindow and receCloseWindow to accept(), which ends in done().
 * The third handler is static and touches no dialog: it filters the address, may ask the core
 * server for another one on a pool thread, and posts the outcome to the GUI thread to be opened.
 */
#include "ui/browser/qx_popupweb_dailog.h"

#include "core/qx_core_server.h"
#include "thread/poolhandoff.h"
#include "thread/posttask.h"
#include "ui/webview/external_url.h"
#include "ui/webview/js_bridge_message.h"
#include "ui/webview/qx_webview.h"
#include "ui/widgets/modal_dialogs.h"
#include "utils/deployment.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QResizeEvent>
#include <QStringList>
#include <QThreadPool>

#include <exception>
#include <string>
#include <vector>

namespace {

Q_LOGGING_CATEGORY(lcPopup, "ostrel.ui.popup")

const QString METHOD_CLOSE_WINDOW = QStringLiteral("closeWindow");
const QString METHOD_UPDATE_VIP_INFO = QStringLiteral("updateVipInfo");
const QString METHOD_KWEL_OPEN_VIP_AUTO_LOGIN_URL = QStringLiteral("kwelOpenVipAutoLoginUrl");

// The redirect request carries the user's session: it is asked only for the service's own https pages, so a
// page cannot have the session turned into a signed-in address of a site of its choosing.
bool isServiceAddress(const QUrl& url)
{
    QStringList origins;
    for (const std::string& origin : Deployment::webOrigins())
        origins << QString::fromStdString(origin);
    for (const std::string& page : {Deployment::accountWeb(), Deployment::driveHome(), Deployment::membershipWeb()})
        origins << QString::fromStdString(page);
    return JsBridgeMessage::isAllowedOrigin(JsBridgeMessage::originOf(url), origins);
}

// Desktop services belong to the GUI thread; the application object outlives every dialog.
void openOnGuiThread(const QUrl& url)
{
    nubokit::postTask(QCoreApplication::instance(), [url] { openExternalUrl(url); });
}

} // namespace

QxPopupWebDialog::QxPopupWebDialog(QWidget* parent) : QDialog(parent)
{
    // CustomizeWindowHint makes Qt take the title bar hints as given here rather than add its
    // defaults.
    setWindowFlags((windowFlags() &
                    ~(Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowFullscreenButtonHint)) |
                   Qt::CustomizeWindowHint);
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    connect(this, &QxPopupWebDialog::sendCloseWindow, this, &QxPopupWebDialog::receCloseWindow);

    m_webView = QxWebView::createQxWebView(this);
    m_webView->addJsHandler(METHOD_CLOSE_WINDOW, [this](const QJsonObject&) { emit sendCloseWindow(); });
    m_webView->addJsHandler(METHOD_UPDATE_VIP_INFO, [this](const QJsonObject&) { emit sendCloseWindow(); });
    m_webView->addJsHandler(METHOD_KWEL_OPEN_VIP_AUTO_LOGIN_URL, &QxPopupWebDialog::_handleKwelOpenVipAutoLoginUrl);
    m_webView->resize(size());
}

QxPopupWebDialog::~QxPopupWebDialog()
{
    // Deleted here rather than left to the QWidget destructor, so the view and its handlers, which
    // capture this, go while the dialog is still whole. Deleting a child also takes it off its
    // parent's list, so it is not deleted twice.
    delete m_webView;
}

void QxPopupWebDialog::show(const QString& url)
{
    m_webView->setUrl(QUrl(url));
    open();
}

void QxPopupWebDialog::receCloseWindow()
{
    accept();
}

void QxPopupWebDialog::done(int result)
{
    // The deferred call can run after the dialog has been destroyed, hence the guarded pointer, or
    // after another close has hidden it, hence the isVisible check. It enters done again with the
    // same result, so the question whether to defer is asked afresh.
    const QPointer<QxPopupWebDialog> self(this);
    if (!ModalDialogs::deferWhileShown(this, [self, result] {
            if (self && self->isVisible())
                self->done(result);
        }))
        QDialog::done(result);
}

void QxPopupWebDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    m_webView->resize(event->size());
}

void QxPopupWebDialog::_handleKwelOpenVipAutoLoginUrl(const QJsonObject& request)
{
    // A missing key or a value of the wrong type turns into an empty object or string at each
    // step, so a malformed request ends at the check below.
    const QString url = request.value(QStringLiteral("params")).toObject().value(QStringLiteral("url")).toString();
    if (url.isEmpty())
        return;
    const QUrl address(url);
    if (!isLoadableUrl(address)) {
        qCDebug(lcPopup) << "refused to open an address of scheme" << address.scheme();
        return;
    }
    if (!isServiceAddress(address)) {
        openExternalUrl(address);
        return;
    }
    // Nobody waits for it: it may end after the dialog has gone, and holds only its copy of the address.
    nubokit::startOnPool(*QThreadPool::globalInstance(), [url] {
        // Starts as the requested address, so an error reply, an empty answer or an exception
        // still leaves something to open.
        QUrl chosen(url);
        try {
            const QxResponseBean<QString> reply = QxCore::getCoreServerInstance()->requestRedirectUrlForLogin(url);
            // An empty result stands for success, yet the data can be empty even then; both must
            // hold before the reply replaces the address.
            if (reply.result.isEmpty() && !reply.data.isEmpty())
                chosen = QUrl(reply.data);
            else
                qCDebug(lcPopup) << "no auto-login address:" << reply.result;
        } catch (const std::exception& error) {
            qCWarning(lcPopup) << "the auto-login request failed:" << error.what();
        } catch (...) {
            qCWarning(lcPopup) << "the auto-login request failed";
        }
        openOnGuiThread(chosen);
    });
}
