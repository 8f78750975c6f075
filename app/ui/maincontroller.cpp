#include "ui/maincontroller.h"

#include "core/login/custom_login_err_code.h"
#include "core/qx_core_server.h"
#include "main/dzel_helper.h"
#include "ui/browser/qx_main_browser.h"
#include "ui/login/login_window.h"
#include "ui/webview/qx_web_cookies.h"
#include "ui/widgets/modal_dialogs.h"
#include "utils/deployment.h"

#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(lcController, "ostrel.ui.controller")

QxCore::QxUserMgr* userMgr()
{
    return QxCore::getCoreServerInstance()->getUserMgr();
}

// Refresh answers that say the stored session no longer signs anybody in.
bool isSessionGone(const QString& error)
{
    return error == CustomLoginErrCode::InvalidAccount || error == CustomLoginErrCode::UserNotExists ||
        error == CustomLoginErrCode::UserNotLogin;
}

} // namespace

MainController::MainController()
{
    userMgr()->listenLoginState(this);
    userMgr()->listenUserInfos(this);
    userMgr()->loginLastUserLocally();
}

MainController::~MainController()
{
    userMgr()->unlistenLoginState(this);
    userMgr()->unlistenUserInfos(this);
    delete m_loginWindow;
    delete m_browser;
    // Nothing of the engine's is on the stack here: what is still on its way out goes now.
    for (const QPointer<QWidget>& window : m_retired)
        delete window;
}

void MainController::retire(QWidget* window)
{
    m_retired.removeAll(QPointer<QWidget>());
    m_retired.append(window);
    // A loop of ours (a page's dialog, the file chooser, a message box, a menu) runs the event loop under the
    // code that waits for it, where a deferred delete would run at once: the window goes once none runs over it.
    ModalDialogs::deleteLaterWhenReturned(window);
}

void MainController::onLoginStateChanged(const QxUserStateInfo& userStateInfo)
{
    switch (userStateInfo.event) {
    case EVENT_LOGIN:
        onLoginSuccess();
        break;
    case EVENT_LOGOUT:
        onUserLogout(QString());
        break;
    case EVENT_LOGIN_LAST_USER_FAILED:
        onUserLogout(QStringLiteral("login locally failed"));
        break;
    case EVENT_KICKED_OUT:
        onUserLogout(QStringLiteral("user kick off"));
        break;
    default:
        // A failed sign-in leaves the login window as it is.
        break;
    }
}

void MainController::onLoginSuccess()
{
    if (!m_browser)
        m_browser = new QxMainBrowser(nullptr);
    m_browser->show();
    if (m_loginWindow) {
        m_loginWindow->hide();
        retire(m_loginWindow);
        m_loginWindow = nullptr;
    }
    userMgr()->refreshUserInfo();
    QString userId;
    if (userMgr()->getUserId(&userId) && !userId.isEmpty())
        DzelHelper::instance()->postUpdateUserId(userId);
    checkSetIsFirstStartAppAndPostEvent();
}

void MainController::onUserLogout(const QString& reason)
{
    // Pages shown from now on must not act for the user who left.
    QxWebCookies::removeSessionCookies(QString::fromStdString(Deployment::cookieDomain()));
    if (!m_loginWindow)
        m_loginWindow = new LoginWindow(nullptr);
    m_loginWindow->show();
    if (m_browser) {
        m_browser->hide();
        retire(m_browser);
        m_browser = nullptr;
    }
    if (!reason.isEmpty())
        qCDebug(lcController) << "onUserLogout: " << reason;
    DzelHelper::instance()->postUpdateUserId(QString());
    checkSetIsFirstStartAppAndPostEvent();
}

void MainController::checkSetIsFirstStartAppAndPostEvent()
{
    if (!m_appStartEventPending)
        return;
    DzelHelper::instance()->postAppStartEvent(QStringLiteral("1"));
    m_appStartEventPending = false;
}

void MainController::onRefreshUserInfo(const QxUserRefreshInfo& userRefreshInfo)
{
    qCDebug(lcController) << "onRefreshUserInfo: " << (userRefreshInfo.success ? "true" : "error");
    if (!userRefreshInfo.success && isSessionGone(userRefreshInfo.error)) {
        if (m_firstRefreshPending)
            userMgr()->logout(true);
        else if (m_browser)
            m_browser->showExpireTipDialog();
    }
    m_firstRefreshPending = false;
}
