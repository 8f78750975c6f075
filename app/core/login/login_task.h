#ifndef APP_CORE_LOGIN_LOGIN_TASK_H
#define APP_CORE_LOGIN_LOGIN_TASK_H

#include "core/login/custom_login_err_code.h"
#include "core/thread/bg_task.h"

#include <QMetaType>
#include <QObject>
#include <QString>

#include <memory>

// How a sign-in ended.
struct TaskData {
    // 0 failed, 1 signed in, 2 not finished: the user continues in the web page at `url`.
    int result = 0;
    // When failed: the service's code, or one of CustomLoginErrCode's.
    QString code;
    // The service's message that goes with `code`; empty for our own codes.
    QString message;
    QString url;
    // The chain registered the account before signing it in.
    bool isNewUser = false;
};

Q_DECLARE_METATYPE(TaskData)

// The input of the account-and-password sign-in.
struct AccountPwd {
    QString account;
    QString password;
};

class ILoginTaskListener {
public:
    virtual ~ILoginTaskListener() = default;
    virtual void onLoginDone(const TaskData& taskData) = 0;
};

// Runs the sign-in chains of the login window, one at a time, each as one background task of several
// blocking requests. The user manager adopts and announces the session inside the chain; the listener
// then hears how the chain ended, on the GUI thread.
//
// Threads: built, used and destroyed on the GUI thread. Destroying it while a chain runs lets the chain
// finish (a sign-in still takes effect) but delivers nothing.
class LoginTask : public QObject {
    Q_OBJECT
public:
    // `listener` is borrowed, must not be null and must outlive the runner.
    explicit LoginTask(ILoginTaskListener* listener);
    ~LoginTask() override;

    // Each starts its chain and returns at once; while a chain runs, they only emit the busy message.
    // The account's password is checked, then the ticket chain runs.
    void loginAccount(const QString& account, const QString& password);
    // A ticket from a login page: authorised users, registration when the ticket has no account yet, the
    // second-verification check, then the sign-in. Only the first authorised user is used.
    void loginSsid(const QString& ssid);
    // A ticket from the second-verification page: the sign-in only.
    void loginSsidByTwiceVerify(const QString& ssid);
    // A one-time code from a login page, exchanged for a session.
    void loginRandCode(const QString& code);

    // Whether a chain runs; if so, also emits sendLoginMsg with "正在登陆中，请稍等！".
    bool checkIsInLoginProcess();

signals:
    void _sendLoginTaskDone(const TaskData& taskData);
    void sendLoginMsg(const QString& msg);

public slots:
    // GUI thread: the runner is idle again and the listener hears the outcome.
    void receLoginTaskDone(const TaskData& taskData);

private:
    template <typename In> void startChain(const In& input, void (*chain)(const In&, TaskData*));

    bool m_busy = false;
    ILoginTaskListener* const m_listener;
    std::unique_ptr<BgTaskScheduler> m_scheduler;
};

#endif
