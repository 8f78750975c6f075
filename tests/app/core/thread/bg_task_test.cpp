/*
 * Runs the task scheduler on the real global thread pool and checks delivery of a result, the loss
 * of the scheduler before or during the work, throwing work and the release of finished tasks.
 * Semaphores force the order of steps, weak pointers show when a task is freed, and draining the
 * pool marks the point where its effects can be read. The pool limit and the Qt message handler
 * belong to the whole process, so whatever changes one of them puts it back.
 */
#include "core/thread/bg_task.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <stdexcept>
#include <string>

namespace {

using Task = BgTask<int, std::string>;

// Holds every thread of the global pool until release(), so that a task scheduled meanwhile cannot start.
class PoolBlocker {
public:
    // Cuts the pool to one thread and occupies it. Waiting for m_started means the blocking job
    // already has that thread, so a task scheduled next must queue behind it.
    PoolBlocker()
    {
        QThreadPool* pool = QThreadPool::globalInstance();
        m_savedMax = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        pool->start([this] {
            m_started.release();
            m_release.acquire();
        });
        m_started.acquire();
    }
    // The job uses the semaphores through `this`, so it has to end before the members go. Tasks
    // queued meanwhile run during waitForDone(), still one at a time, and then the old limit
    // returns.
    ~PoolBlocker()
    {
        release();
        QThreadPool::globalInstance()->waitForDone();
        QThreadPool::globalInstance()->setMaxThreadCount(m_savedMax);
    }
    // The flag turns the destructor's call after an explicit release into a no-op. It is a plain
    // bool, so calls belong on the blocker's own thread.
    void release()
    {
        if (!m_released) {
            m_released = true;
            m_release.release();
        }
    }

private:
    QSemaphore m_started;
    QSemaphore m_release;
    bool m_released = false;
    int m_savedMax = 0;
};

QtMessageHandler s_previousHandler = nullptr;
std::atomic<int> s_exceptionLines{0};

// Runs on whichever thread logs, hence the atomic counter. Every message is passed on to the
// replaced handler, so test output stays complete.
void countExceptionLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtDebugMsg && message.contains("running bgTask meets exception!")) {
        ++s_exceptionLines;
    }
    s_previousHandler(type, context, message);
}

TEST(BgTask, TheDoneFunctionReceivesTheWorkOutputOnThePool)
{
    QSemaphore delivered;
    std::string received;
    BgTaskScheduler scheduler;
    scheduler.scheduleTask<int, std::string>(
        7, [](const int& in, std::string* out) { *out = std::to_string(in * 6); },
        [&](const std::string& out) {
            received = out;
            delivered.release();
        });
    // `received` is written before the release and read after this acquire, so it needs no lock.
    delivered.acquire();
    EXPECT_EQ("42", received);
}

TEST(BgTask, AnOwnerGoneBeforeTheStartMeansTheTaskNeverRuns)
{
    std::atomic<bool> worked{false};
    std::weak_ptr<IBgTask> weak;
    {
        // Declared outside the scheduler's scope so that the pool stays occupied while scheduler
        // and task go. Its destructor then drains the pool, so work that still ran would show in
        // `worked`.
        PoolBlocker blocker;
        {
            BgTaskScheduler scheduler;
            auto task = std::make_shared<Task>(
                1, [&](const int&, std::string*) { worked = true; }, [&](const std::string&) { worked = true; });
            weak = task;
            scheduler.performScheduling(task);
        }
        // Expired while the pool is still blocked: the queued entry does not keep the task alive.
        EXPECT_TRUE(weak.expired());
    }
    EXPECT_FALSE(worked);
}

TEST(BgTask, AnOwnerGoneDuringTheWorkSkipsDeliveryAndThePoolReleasesTheTask)
{
    QSemaphore working;
    QSemaphore proceed;
    std::atomic<bool> delivered{false};
    std::weak_ptr<IBgTask> weak;
    {
        BgTaskScheduler scheduler;
        auto task = std::make_shared<Task>(
            1,
            [&](const int&, std::string* out) {
                working.release();
                proceed.acquire();
                *out = "late";
            },
            [&](const std::string&) { delivered = true; });
        weak = task;
        scheduler.performScheduling(task);
        working.acquire();
    }
    EXPECT_FALSE(weak.expired()); // the running pool thread still holds it
    proceed.release();
    // The pool thread drops the last reference as it ends, so both checks below need a drained
    // pool.
    QThreadPool::globalInstance()->waitForDone();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(weak.expired());
}

TEST(BgTask, ThrowingWorkIsReportedFinishedAndDeliversNothing)
{
    s_exceptionLines = 0;
    s_previousHandler = qInstallMessageHandler(countExceptionLines);
    std::atomic<bool> delivered{false};
    BgTaskScheduler scheduler;
    // Three ways to fail: a standard exception, a thrown int and an empty done function. Each must
    // log one line, which makes the 3 expected below.
    auto throwing = std::make_shared<Task>(
        1, [](const int&, std::string*) { throw std::runtime_error("boom"); },
        [&](const std::string&) { delivered = true; });
    auto notException = std::make_shared<Task>(
        1, [](const int&, std::string*) { throw 3; }, [&](const std::string&) { delivered = true; });
    // An empty done function is a fault of the caller, reported the same way.
    auto noDone = std::make_shared<Task>(
        1, [](const int&, std::string*) {}, Task::Done());
    for (const auto& task : {throwing, notException, noDone}) {
        scheduler.performScheduling(task);
    }
    QThreadPool::globalInstance()->waitForDone();
    qInstallMessageHandler(s_previousHandler);
    EXPECT_EQ(3, s_exceptionLines);
    EXPECT_FALSE(delivered);
    for (const auto& task : {throwing, notException, noDone}) {
        EXPECT_TRUE(task->isFinished());
    }
}

TEST(BgTask, SchedulingAgainReleasesFinishedTasksOnly)
{
    BgTaskScheduler scheduler;
    auto first = std::make_shared<Task>(
        1, [](const int&, std::string*) {}, [](const std::string&) {});
    std::weak_ptr<IBgTask> weakFirst = first;
    scheduler.performScheduling(first);
    first.reset();
    QThreadPool::globalInstance()->waitForDone();
    // The scheduler keeps a finished task until the next scheduling, which is what releases it
    // below.
    EXPECT_FALSE(weakFirst.expired());

    // Keeps the second task unfinished for the last check. Declared after the scheduler, it is
    // destroyed first, so that task can still run while its owner lives.
    PoolBlocker blocker;
    auto second = std::make_shared<Task>(
        1, [](const int&, std::string*) {}, [](const std::string&) {});
    std::weak_ptr<IBgTask> weakSecond = second;
    scheduler.performScheduling(second);
    second.reset();
    EXPECT_TRUE(weakFirst.expired());
    EXPECT_FALSE(weakSecond.expired());
}

TEST(QxCoreMutex, IsRecursiveAndAGuardOfNoMutexDoesNothing)
{
    QxCoreMutex mutex(true);
    {
        // With a mutex that is not recursive, the inner guard would hang here rather than fail an
        // expectation.
        QxCoreMutexGuard outer(&mutex);
        QxCoreMutexGuard inner(&mutex);
        QxCoreMutexGuard none(nullptr);
    }
    mutex.lock();
    mutex.unlock();
}

} // namespace
