#ifndef APP_CORE_USER_QX_SINGLE_THREAD_WORKER_H
#define APP_CORE_USER_QX_SINGLE_THREAD_WORKER_H

#include "core/thread/qx_core_mutex.h"

#include <memory>
#include <vector>

class QThread;

// Work that a SingleThreadWorker runs. Never deleted through this interface.
class ISingleThreadWorker {
public:
    // One unit of work, on the runner's thread.
    virtual void doWork() = 0;
    // Stops the runner and waits for it.
    virtual void stopAndWaitWorks() = 0;

protected:
    ~ISingleThreadWorker() = default;
};

// Runs a worker's doWork on one dedicated thread while work is pending: start() marks work pending and
// makes the thread when there is none; the thread calls doWork for as long as the mark is found set again
// and ends as soon as it finds it clear. The next start() makes a new thread.
//
// Threads: start() and stopAndWait() from any thread; doWork() only on the runner's own thread. The lock
// guards the mark, the thread and the stopped state; it is never held while the worker works, so a caller
// may hold locks of its own that the worker's doWork takes in turn (start() is taken after them).
class SingleThreadWorker {
public:
    // `worker` is borrowed and must not be null.
    explicit SingleThreadWorker(ISingleThreadWorker* worker);
    // As stopAndWait, then releases the threads.
    ~SingleThreadWorker();
    SingleThreadWorker(const SingleThreadWorker&) = delete;
    SingleThreadWorker& operator=(const SingleThreadWorker&) = delete;

    // There is work to do. Does nothing once stopped.
    void start();
    // Final: no pass starts any more; waits without a time limit for a pass that is running. Returns at
    // once when no thread runs. Must not be called from the worker's doWork.
    void stopAndWait();
    // The same, waiting at most `msecs` (-1: no limit); whether no pass runs any more.
    bool stopAndWait(int msecs);
    // The thread's loop.
    void doWork();

private:
    class InnerWorkerThread;

    // Waits for and deletes the threads whose loop has ended. Under the lock.
    void releaseEndedThreads_noLock();

    bool m_pending = false;
    ISingleThreadWorker* const m_worker;
    QxCoreMutex m_lock{true};
    // The thread whose loop runs, or null.
    QThread* m_thread = nullptr;
    // Every thread not yet released, the running one included. The runner owns them so that it can wait
    // for a thread until it has left the runner's code, whichever thread made it.
    std::vector<std::unique_ptr<QThread>> m_threads;
    bool m_stopped = false;
};

#endif
