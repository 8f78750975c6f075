// The runner with a worker whose passes the test lets through one at a time, so that every step is gated
// by a semaphore rather than by time. Threads are counted by the line each one leaves when it is released.
#include "core/user/qx_single_thread_worker.h"

#include <gtest/gtest.h>

#include <QSemaphore>
#include <QString>

#include <atomic>
#include <thread>

namespace {

class GatedWorker : public ISingleThreadWorker {
public:
    void doWork() override
    {
        ++passes;
        entered.release();
        leave.acquire();
    }
    void stopAndWaitWorks() override {}

    std::atomic<int> passes{0};
    QSemaphore entered;
    QSemaphore leave;
};

QtMessageHandler s_previousHandler = nullptr;
std::atomic<int> s_threadsReleased{0};

void countThreadLines(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message == QLatin1String("~InnerWorkerThread")) {
        ++s_threadsReleased;
    }
    s_previousHandler(type, context, message);
}

class SingleThreadWorkerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_threadsReleased = 0;
        s_previousHandler = qInstallMessageHandler(countThreadLines);
    }
    void TearDown() override { qInstallMessageHandler(s_previousHandler); }

    GatedWorker worker;
};

TEST_F(SingleThreadWorkerTest, StartsDuringAPassMakeExactlyOneMorePassOnTheSameThread)
{
    {
        SingleThreadWorker runner(&worker);
        runner.start();
        worker.entered.acquire();
        runner.start();
        runner.start();
        worker.leave.release();
        worker.entered.acquire();
        worker.leave.release();
        runner.stopAndWait();
        EXPECT_EQ(2, worker.passes.load());
    }
    EXPECT_EQ(1, s_threadsReleased.load());
}

TEST_F(SingleThreadWorkerTest, StopWaitsForTheRunningPassAndStartsNothingAfterwards)
{
    {
        SingleThreadWorker runner(&worker);
        runner.start();
        worker.entered.acquire();
        std::atomic<bool> stopped{false};
        std::thread stopper([&] {
            runner.stopAndWait();
            stopped = true;
        });
        // The stopper cannot return while the pass holds: release it only now.
        EXPECT_FALSE(stopped.load());
        worker.leave.release();
        stopper.join();
        EXPECT_EQ(1, worker.passes.load());
        runner.start();
        runner.stopAndWait();
    }
    EXPECT_EQ(1, worker.passes.load());
    // One thread in all: the start after the stop made none.
    EXPECT_EQ(1, s_threadsReleased.load());
}

} // namespace
