#include "core/user/qx_refresh_userinfo_worker.h"

#include "core/nubokit/qx_api.h"
#include "core/thread/qx_core_mutex.h"
#include "core/user/qx_user_mgr.h"

#include <algorithm>

namespace QxCore {

namespace {
// Guards the queue only; never held during a request or while the user manager is entered.
QxCoreMutex s_workMutex(true);
} // namespace

QxRefreshUserInfoWorker::QxRefreshUserInfoWorker(QxUserMgr* userMgr) : m_userMgr(userMgr), m_runner(this)
{
    Q_ASSERT(m_userMgr);
}

QxRefreshUserInfoWorker::~QxRefreshUserInfoWorker() = default;

void QxRefreshUserInfoWorker::addUserInfoToRefresh(nubokit::Session* session)
{
    QxCoreMutexGuard guard(&s_workMutex);
    if (std::find(m_queue.begin(), m_queue.end(), session) != m_queue.end()) {
        return;
    }
    m_queue.push_back(session);
    m_runner.start();
}

void QxRefreshUserInfoWorker::doWork()
{
    nubokit::Session* entry = nullptr;
    {
        QxCoreMutexGuard guard(&s_workMutex);
        if (m_queue.empty()) {
            return;
        }
        entry = m_queue.front();
        m_queue.pop_front();
    }
    // A copy, taken under the user manager's lock: a sign-in on another thread may rewrite the record.
    nubokit::Session asked;
    if (m_userMgr->copySessionToRefresh(entry, &asked)) {
        const QxResponseBean<nubokit::UserInfo> reply = QxApi::getGlobalQxApi()->getUserInfo(asked);
        m_userMgr->handleUserInfoResponse(entry, asked, reply);
    }
    m_runner.start();
}

void QxRefreshUserInfoWorker::stopAndWaitWorks()
{
    m_runner.stopAndWait();
}

bool QxRefreshUserInfoWorker::stopAndWaitWorks(int msecs)
{
    return m_runner.stopAndWait(msecs);
}

} // namespace QxCore
