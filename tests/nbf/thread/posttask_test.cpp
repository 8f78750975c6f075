/*
 * Checks that nubokit::postTask runs tasks in posting order on the thread its context object lives
 * on, and drops a task whose context is deleted first. The fixture runs a worker QThread and moves
 * the context there; each test waits on a latch opened by its last task.
 */
#include "thread/posttask.h"

#include <QCoreApplication>
#include <QObject>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "support/latch.h"

namespace {

using testsupport::Latch;

// A thread with an event loop and an object living on it.
class PostTaskTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_worker.start();
        m_context->moveToThread(&m_worker);
    }

    void TearDown() override
    {
        // The worker must have stopped before m_context is deleted from this thread, or an event
        // could still be running for it.
        m_worker.quit();
        m_worker.wait();
        delete m_context;
    }

    // QCoreApplication keeps using argc and argv, so they are declared before m_app and outlive
    // it.
    int m_argc = 1;
    char m_name[16] = "posttask_test";
    char* m_argv[1] = {m_name};
    QCoreApplication m_app{m_argc, m_argv};
    QThread m_worker;
    QObject* m_context = new QObject;
};

TEST_F(PostTaskTest, TasksRunInOrderOnTheContextsThreadFromAnyThread)
{
    std::vector<int> order;
    std::vector<QThread*> threads;
    Latch done;
    std::thread poster([&] {
        for (int i = 0; i < 3; ++i) {
            nubokit::postTask(m_context, [&, i] {
                order.push_back(i);
                threads.push_back(QThread::currentThread());
            });
        }
        nubokit::postTask(m_context, [&] { done.open(); });
    });
    poster.join();
    ASSERT_TRUE(done.wait());
    EXPECT_EQ((std::vector<int>{0, 1, 2}), order);
    EXPECT_EQ((std::vector<QThread*>(3, &m_worker)), threads);
}

TEST_F(PostTaskTest, ATaskWhoseContextIsGoneIsDroppedOnTheContextsThread)
{
    auto* doomed = new QObject;
    doomed->moveToThread(&m_worker);
    Latch gate;
    Latch done;
    // The worker waits at the gate until every task is posted, so `doomed` is alive at each call.
    nubokit::postTask(m_context, [&] { gate.wait(); });
    nubokit::postTask(m_context, [doomed] { delete doomed; });
    bool ran = false;
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watch = held;
    nubokit::postTask(doomed, [&ran, held] { ran = true; });
    // From here the queued task holds the only owner, so watch expires only once that task is
    // destroyed.
    held.reset();
    nubokit::postTask(m_context, [&] { done.open(); });
    gate.open();
    ASSERT_TRUE(done.wait());
    EXPECT_FALSE(ran);
    EXPECT_TRUE(watch.expired());
}

} // namespace
