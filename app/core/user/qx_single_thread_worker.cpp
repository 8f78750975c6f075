#include "core/user/qx_single_thread_worker.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QThread>

#include "thread/tsanannotation.h"

namespace {
Q_LOGGING_CATEGORY(lcSingleThreadWorker, "ostrel.core.singlethreadworker")
} // namespace

class SingleThreadWorker::InnerWorkerThread : public QThread {
public:
    explicit InnerWorkerThread(SingleThreadWorker* runner) : m_runner(runner) {}
    ~InnerWorkerThread() override { qCDebug(lcSingleThreadWorker) << "~InnerWorkerThread"; }

protected:
    // QThread::wait() is invisible to ThreadSanitizer; the end of run() is marked for waitForThread().
    void run() override
    {
        m_runner->doWork();
        nubokit::tsanRelease(this);
    }

private:
    SingleThreadWorker* const m_runner;
};

namespace {
bool waitForThread(QThread* thread, QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever))
{
    if (!thread->wait(deadline)) {
        return false;
    }
    nubokit::tsanAcquire(thread);
    return true;
}
} // namespace

SingleThreadWorker::SingleThreadWorker(ISingleThreadWorker* worker) : m_worker(worker)
{
    Q_ASSERT(m_worker);
}

SingleThreadWorker::~SingleThreadWorker()
{
    stopAndWait();
    QxCoreMutexGuard guard(&m_lock);
    m_threads.clear();
}

void SingleThreadWorker::start()
{
    QxCoreMutexGuard guard(&m_lock);
    if (m_stopped) {
        return;
    }
    m_pending = true;
    if (m_thread) {
        return;
    }
    releaseEndedThreads_noLock();
    m_threads.push_back(std::make_unique<InnerWorkerThread>(this));
    m_thread = m_threads.back().get();
    m_thread->start();
}

void SingleThreadWorker::stopAndWait()
{
    stopAndWait(-1);
}

bool SingleThreadWorker::stopAndWait(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    std::vector<QThread*> threads;
    {
        QxCoreMutexGuard guard(&m_lock);
        m_stopped = true;
        m_pending = false;
        m_thread = nullptr;
        for (const auto& thread : m_threads) {
            threads.push_back(thread.get());
        }
    }
    // Once stopped, nothing releases a thread before the destructor, so these stay valid.
    for (QThread* thread : threads) {
        if (!waitForThread(thread, deadline)) {
            return false;
        }
    }
    return true;
}

void SingleThreadWorker::doWork()
{
    for (;;) {
        {
            QxCoreMutexGuard guard(&m_lock);
            if (!m_pending) {
                // Under the same lock as the check, so a start() from now on makes a new thread.
                if (m_thread == QThread::currentThread()) {
                    m_thread = nullptr;
                }
                return;
            }
            m_pending = false;
        }
        m_worker->doWork();
    }
}

void SingleThreadWorker::releaseEndedThreads_noLock()
{
    // A thread that is no longer m_thread has left its loop; waiting for it is at most its last return.
    for (const auto& thread : m_threads) {
        waitForThread(thread.get());
    }
    m_threads.clear();
}
