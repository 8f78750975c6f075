#ifndef APP_UI_MAINCONTROLLER_H
#define APP_UI_MAINCONTROLLER_H

#include "core/user/qx_user_mgr.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

class LoginWindow;
class QxMainBrowser;

// Decides which top-level window the user sees: the login window while nobody is signed in, the browser window
// after a sign-in. It follows the user manager's login-state notices and user-information refreshes: the first
// refresh of a run that finds the account invalid signs out quietly; a later one asks the browser window to tell
// the user. Whenever it shows the login window it removes the session cookies from the web engine's store. It
// posts the application-start event once per run and keeps the statistics account id in step.
//
// GUI thread only; main makes exactly one. The controller owns both windows: a replaced one is hidden at once
// and deleted by the event loop (once no dialog of ours runs over it: a page's, a message box), and the
// destructor deletes what is left at once.
class MainController : public QObject, public IQxCoreLoginStateListener, public IQxCoreUserInfoListener {
    Q_OBJECT
public:
    // Registers with the user manager and starts the local sign-in of the last user; its notice arrives once
    // the event loop runs.
    MainController();
    ~MainController() override;

    void onLoginStateChanged(const QxUserStateInfo& userStateInfo) override;
    void onRefreshUserInfo(const QxUserRefreshInfo& userRefreshInfo) override;

private:
    void onLoginSuccess();
    void onUserLogout(const QString& reason);
    void checkSetIsFirstStartAppAndPostEvent();
    // Deletes a replaced window from the event loop, once no dialog of ours runs over it.
    void retire(QWidget* window);

    LoginWindow* m_loginWindow = nullptr;
    QxMainBrowser* m_browser = nullptr;
    bool m_firstRefreshPending = true;
    bool m_appStartEventPending = true;
    // Replaced windows on their way out; the destructor deletes those still there.
    QList<QPointer<QWidget>> m_retired;
};

#endif
