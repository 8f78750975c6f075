// The four pools: which pool a task kind goes to, their sizes, that a full pool delays no other, and what
// closing does to running and queued tasks. Each test uses a manager of its own, so pools are made with the
// sizes the test configures; closing sets the process-wide abort flag, which every test clears again.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/nubotask.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/nubotasktest.h"

using nubotasktest::Counter;
using nubotasktest::FunctionTask;
using nubotasktest::Heard;
using nubotasktest::Latch;
using nubotasktest::ScopedCapture;
using Config = nubokit::INuboConfig;

namespace {

class ThreadPoolTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        NuboThreadPoolManager::instance()->prepare();
        for (Config::NubokitThreadType type :
             {Config::NUBOKIT_THREAD_UPLOAD, Config::NUBOKIT_THREAD_DOWNLOAD, Config::NUBOKIT_THREAD_NORMAL}) {
            NuboConfig::instance()->setMaxThreadCount(type, 8);
        }
        NuboConfig::instance()->setMaxThreadCount(Config::NUBOKIT_THREAD_EVENT, 4);
    }

    static void setCount(Config::NubokitThreadType type, int count)
    {
        NuboConfig::instance()->setMaxThreadCount(type, count);
    }
};

// Counts how many of its tasks run at once; each waits for `release`.
struct Gate {
    Latch release;
    Counter started;
    std::atomic<int> running{0};
    std::atomic<int> most{0};

    std::function<void()> work()
    {
        return [this] {
            const int now = ++running;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            started.add();
            release.wait();
            --running;
        };
    }
};

} // namespace

TEST_F(ThreadPoolTest, TaskKindsGoToTheirPools)
{
    const struct {
        nubokit::TaskType type;
        NuboThreadPoolManager::ThreadPoolType pool;
    } cases[] = {
        {nubokit::TASK_TYPE_ACCOUNT, NuboThreadPoolManager::POOL_NORMAL},
        {nubokit::TASK_TYPE_KWEL, NuboThreadPoolManager::POOL_NORMAL},
        {nubokit::TASK_TYPE_UPLOAD, NuboThreadPoolManager::POOL_UPLOAD},
        {nubokit::TASK_TYPE_DOWNLOAD, NuboThreadPoolManager::POOL_DOWNLOAD},
        {nubokit::TASK_TYPE_INFOCOLLECT, NuboThreadPoolManager::POOL_EVENT},
        {nubokit::TASK_TYPE_NOTICE, NuboThreadPoolManager::POOL_NORMAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(nubokit::taskTypeToStr(c.type));
        EXPECT_EQ(c.pool, NuboThreadPoolManager::switchTaskTo(c.type));
    }
}

TEST_F(ThreadPoolTest, APoolTakesItsClampedSizeWhenMadeAndKeepsIt)
{
    setCount(Config::NUBOKIT_THREAD_UPLOAD, 40); // above 32
    setCount(Config::NUBOKIT_THREAD_DOWNLOAD, 5);
    setCount(Config::NUBOKIT_THREAD_DOWNLOAD, 0); // ignored
    setCount(Config::NUBOKIT_THREAD_NORMAL, -3);  // ignored
    setCount(Config::NUBOKIT_THREAD_EVENT, 2);
    NuboThreadPoolManager pools;
    EXPECT_EQ(32, pools.threadPoolBy(NuboThreadPoolManager::POOL_UPLOAD)->maxThreadCount());
    EXPECT_EQ(5, pools.threadPoolBy(NuboThreadPoolManager::POOL_DOWNLOAD)->maxThreadCount());
    EXPECT_EQ(8, pools.threadPoolBy(NuboThreadPoolManager::POOL_NORMAL)->maxThreadCount());
    EXPECT_EQ(2, pools.threadPoolBy(NuboThreadPoolManager::POOL_EVENT)->maxThreadCount());

    setCount(Config::NUBOKIT_THREAD_UPLOAD, 3);
    EXPECT_EQ(32, pools.threadPoolBy(NuboThreadPoolManager::POOL_UPLOAD)->maxThreadCount());
}

TEST_F(ThreadPoolTest, AFullPoolRunsAtItsSizeAndDelaysNoOtherPool)
{
    setCount(Config::NUBOKIT_THREAD_DOWNLOAD, 3);
    NuboThreadPoolManager pools;
    Gate gate;
    auto heard = std::make_shared<Heard>();
    Counter destroyed;
    for (int i = 0; i < 8; ++i) {
        pools.start(new FunctionTask(nubokit::TASK_TYPE_DOWNLOAD, gate.work(), heard, nullptr, &destroyed));
    }
    ASSERT_TRUE(gate.started.waitAtLeast(3));

    // The download pool is full; a request on the normal pool runs to its end all the same.
    Latch ran;
    pools.start(new FunctionTask(
        nubokit::TASK_TYPE_KWEL, [&ran] { ran.open(); }, heard));
    ASSERT_TRUE(ran.wait());
    EXPECT_EQ(3, gate.running.load());

    gate.release.open();
    ASSERT_TRUE(destroyed.waitAtLeast(8));
    EXPECT_EQ(3, gate.most.load());
    EXPECT_EQ(8, gate.started.value());
}

TEST_F(ThreadPoolTest, ClosingWaitsForTheRunningTaskAndCancelsTheQueuedOnes)
{
    ScopedCapture capture(nubokit::NUBOTASK_LOG_ERR);
    setCount(Config::NUBOKIT_THREAD_NORMAL, 1);
    NuboThreadPoolManager pools;
    Gate gate;
    auto running = std::make_shared<Heard>();
    auto queued = std::make_shared<Heard>();
    Counter destroyed;
    pools.start(new FunctionTask(nubokit::TASK_TYPE_ACCOUNT, gate.work(), running, nullptr, &destroyed));
    ASSERT_TRUE(gate.started.waitAtLeast(1));
    std::vector<int64_t> queuedIds;
    for (int i = 0; i < 3; ++i) {
        auto* task = new FunctionTask(
            nubokit::TASK_TYPE_KWEL, [queued] { queued->record("performed"); }, queued, nullptr, &destroyed);
        queuedIds.push_back(task->taskId());
        pools.start(task);
    }

    std::thread closer([&pools] { pools.close(); });
    // The running task is not interrupted: close sets the flag, then waits for it.
    while (!NuboTask::m_abort.load()) {
        std::this_thread::yield();
    }
    EXPECT_EQ(1, gate.running.load());
    gate.release.open();
    closer.join();

    EXPECT_EQ(4, destroyed.value());
    EXPECT_TRUE(queued->snapshot().empty());

    // Started after the close: cancelled too, and its runnable still deletes it.
    pools.start(new FunctionTask(
        nubokit::TASK_TYPE_NOTICE, [queued] { queued->record("performed"); }, queued, nullptr, &destroyed));
    pools.waitForDone();
    EXPECT_EQ(5, destroyed.value());
    EXPECT_TRUE(queued->snapshot().empty());

    // The log task that their cancel lines started was cancelled as well; they wait in the log queue.
    NuboThreadPoolManager::instance()->waitForDone();

    // Open again: tasks run, and the next block written takes the waiting cancel lines along.
    pools.prepare();
    Latch ran;
    pools.start(new FunctionTask(
        nubokit::TASK_TYPE_KWEL,
        [&ran] {
            ran.open();
            throw NuboException("after reopening", 1);
        },
        running));
    ASSERT_TRUE(ran.wait());
    for (int64_t id : queuedIds) {
        const std::string block = capture.writer->waitForBlock("-->task [" + std::to_string(id) + "](task_kwel)");
        EXPECT_NE(std::string::npos, block.find("on task cancel:-{\nresult: canceled, message: task canceled}-\n"))
            << block;
    }
}

TEST_F(ThreadPoolTest, ClosingWithoutPoolsReturnsAtOnce)
{
    NuboThreadPoolManager pools;
    pools.close();
    EXPECT_TRUE(NuboTask::m_abort.load());
    pools.prepare();
    EXPECT_FALSE(NuboTask::m_abort.load());
}
