#ifndef APP_CORE_USER_QX_REFRESH_USERINFO_WORKER_H
#define APP_CORE_USER_QX_REFRESH_USERINFO_WORKER_H

#include "core/user/qx_single_thread_worker.h"
#include "nubokit/model/session/session.h"

#include <deque>

namespace QxCore {

class QxUserMgr;

// Fetches the user information of queued sessions, one at a time, on a thread that lives only while
// entries wait, and hands every reply to the user manager. An entry is a reference to a session (in
// practice the user manager's own current session), never queued twice: asking again while it waits does
// nothing.
//
// Lock order: the user manager's lock, then the queue's, then the runner's. The fetching thread holds none
// of them during the request.
class QxRefreshUserInfoWorker : public ISingleThreadWorker {
public:
    // `userMgr` is borrowed and must not be null; it outlives the worker.
    explicit QxRefreshUserInfoWorker(QxUserMgr* userMgr);
    // Stops and waits for a fetch in flight.
    ~QxRefreshUserInfoWorker();

    // Any thread (the user manager calls it with its lock held). After stopAndWaitWorks the entry is kept
    // but nothing fetches it.
    void addUserInfoToRefresh(nubokit::Session* session);
    // One fetch, on the worker's thread.
    void doWork() override;
    // Returns once a fetch in flight has ended and its reply was handled; nothing is fetched afterwards.
    // Not with the user manager's lock held.
    void stopAndWaitWorks() override;
    // The same, waiting at most `msecs`; whether no fetch runs any more.
    bool stopAndWaitWorks(int msecs);

private:
    std::deque<nubokit::Session*> m_queue;
    QxUserMgr* const m_userMgr;
    SingleThreadWorker m_runner;
};

} // namespace QxCore

#endif
