/*
 * Runs sign-in chains through a scheduler, one at a time per LoginTask, and hands the outcome to
 * the listener. A login method passes its input and a chain function to startChain, which refuses
 * the request while m_busy is set. The chain calls the core server step by step, stops at the
 * first failure and fills a TaskData. The outcome returns through the queued signal
 * _sendLoginTaskDone to receLoginTaskDone. Result 1 means signed in, 2 that the page in url must
 * verify the user first.
 */
#include "core/login/login_task.h"

#include "core/qx_core_server.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QThread>

namespace {

Q_LOGGING_CATEGORY(lcLoginTask, "ostrel.core.logintask")

void fail(TaskData* taskData, const QString& code, const QString& message = QString())
{
    *taskData = TaskData();
    // The reset above drops what the chain had already written, isNewUser included, so a failure
    // carries only its code and message.
    taskData->code = code;
    taskData->message = message;
}

QxCore::QxUserMgr* userMgr()
{
    return QxCore::getCoreServerInstance()->getUserMgr();
}

// How a sign-in reply of the user manager ends the chain.
void _handleLoginResp(const QxResponseBean<bool>& loginResp, TaskData* taskData)
{
    // A non-empty result is an error code and wins over data; an empty one with data false becomes
    // LoginFail without a message.
    if (!loginResp.result.isEmpty()) {
        fail(taskData, loginResp.result, loginResp.msg);
    } else if (loginResp.data) {
        taskData->result = 1;
    } else {
        fail(taskData, CustomLoginErrCode::LoginFail);
    }
}

void _loginBySsid(const QString& ssid, TaskData* taskData)
{
    QxCore::QxCoreServer* server = QxCore::getCoreServerInstance();
    const QxResponseBean<QStringList> users = server->getAuthedUsers(ssid);
    if (users.result == CustomLoginErrCode::NeedRigister) {
        // An account still to be registered goes straight to appRegister; the user list and the
        // second verification are skipped.
        taskData->isNewUser = true;
        _handleLoginResp(userMgr()->appRegister(ssid), taskData);
        return;
    }
    if (!users.result.isEmpty()) {
        fail(taskData, users.result, users.msg);
        return;
    }
    if (users.data.isEmpty()) {
        fail(taskData, CustomLoginErrCode::AuthUsersEmpty);
        return;
    }
    // Only the first user counts. Text that is not a JSON object gives an empty userid, which is
    // passed on as it is.
    const QString userid =
        QJsonDocument::fromJson(users.data.first().toUtf8()).object().value(QStringLiteral("userid")).toString();
    const QxResponseBean<bool> twice = server->needTwiceVerify(ssid, userid);
    if (!twice.result.isEmpty()) {
        fail(taskData, twice.result, twice.msg);
        return;
    }
    // No login happens in this branch: the chain ends with the page's address, and
    // loginSsidByTwiceVerify later finishes with appLogin alone.
    if (twice.data) {
        const QxResponseBean<QString> page = server->getTwiceVirifyUrl(ssid, userid);
        if (!page.result.isEmpty()) {
            fail(taskData, page.result, page.msg);
        } else if (page.data.isEmpty()) {
            fail(taskData, CustomLoginErrCode::TwiceVerifyEmpty);
        } else {
            *taskData = TaskData();
            taskData->result = 2;
            taskData->url = page.data;
        }
        return;
    }
    _handleLoginResp(userMgr()->appLogin(ssid), taskData);
}

void accountChain(const AccountPwd& accountPwd, TaskData* taskData)
{
    const QxResponseBean<QString> verified =
        QxCore::getCoreServerInstance()->getZorvAccountVerify(accountPwd.account, accountPwd.password);
    if (!verified.result.isEmpty()) {
        fail(taskData, verified.result, verified.msg);
    } else if (verified.data.isEmpty()) {
        fail(taskData, CustomLoginErrCode::AccountSsidEmpty);
    } else {
        _loginBySsid(verified.data, taskData);
    }
}

void twiceVerifiedChain(const QString& ssid, TaskData* taskData)
{
    _handleLoginResp(userMgr()->appLogin(ssid), taskData);
}

void randCodeChain(const QString& code, TaskData* taskData)
{
    _handleLoginResp(userMgr()->getExchange(code), taskData);
}

} // namespace

LoginTask::LoginTask(ILoginTaskListener* listener) : m_listener(listener), m_scheduler(new BgTaskScheduler())
{
    Q_ASSERT(m_listener);
    qRegisterMetaType<TaskData>("TaskData");
    if (QCoreApplication::instance()) {
        // Joins the application's thread, so that the queued slot runs in that thread's event
        // loop, whichever thread emits the signal.
        moveToThread(QCoreApplication::instance()->thread());
    }
    connect(this, &LoginTask::_sendLoginTaskDone, this, &LoginTask::receLoginTaskDone, Qt::QueuedConnection);
}

LoginTask::~LoginTask()
{
    // First, while the object is whole: waits for a delivery under way and drops every later one.
    m_scheduler.reset();
}

void LoginTask::loginAccount(const QString& account, const QString& password)
{
    startChain<AccountPwd>({account, password}, accountChain);
}

void LoginTask::loginSsid(const QString& ssid)
{
    startChain<QString>(ssid, _loginBySsid);
}

void LoginTask::loginSsidByTwiceVerify(const QString& ssid)
{
    startChain<QString>(ssid, twiceVerifiedChain);
}

void LoginTask::loginRandCode(const QString& code)
{
    startChain<QString>(code, randCodeChain);
}

template <typename In> void LoginTask::startChain(const In& input, void (*chain)(const In&, TaskData*))
{
    if (checkIsInLoginProcess()) {
        return;
    }
    // Stays set until receLoginTaskDone, so a request in between is refused with a message.
    m_busy = true;
    m_scheduler->scheduleTask<In, TaskData>(
        input,
        [chain](const In& in, TaskData* taskData) {
            // An outcome must arrive whatever happens, or the runner would stay busy for good.
            try {
                chain(in, taskData);
            } catch (...) {
                qCWarning(lcLoginTask) << "a sign-in broke off";
                fail(taskData, CustomLoginErrCode::UnKnownError);
            }
        },
        [this](const TaskData& taskData) { emit _sendLoginTaskDone(taskData); });
}

bool LoginTask::checkIsInLoginProcess()
{
    if (m_busy) {
        emit sendLoginMsg(QStringLiteral("正在登陆中，请稍等！"));
    }
    return m_busy;
}

void LoginTask::receLoginTaskDone(const TaskData& taskData)
{
    // Cleared before the call, so that the listener can start another sign-in from inside
    // onLoginDone.
    m_busy = false;
    m_listener->onLoginDone(taskData);
}
