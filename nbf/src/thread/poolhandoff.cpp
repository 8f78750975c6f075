#include "thread/poolhandoff.h"

#include <QRunnable>
#include <QThreadPool>

#include <utility>

#include "thread/tsanannotation.h"

namespace {

class HandedRunnable : public QRunnable {
public:
    HandedRunnable(QThreadPool* pool, std::function<void()> work) : m_pool(pool), m_work(std::move(work)) {}
    ~HandedRunnable() override
    {
        // What the work held goes first, so that its destruction is part of what the waiter sees done.
        m_work = nullptr;
        nubokit::tsanRelease(m_pool);
    }

    void run() override
    {
        nubokit::tsanAcquire(this);
        m_work();
    }

private:
    QThreadPool* m_pool;
    std::function<void()> m_work;
};

} // namespace

namespace nubokit {

void startOnPool(QThreadPool& pool, std::function<void()> work)
{
    HandedRunnable* runnable = new HandedRunnable(&pool, std::move(work));
    tsanRelease(runnable);
    pool.start(runnable);
}

void waitForPool(QThreadPool& pool)
{
    waitForPool(pool, -1);
}

bool waitForPool(QThreadPool& pool, int msecs)
{
    if (!pool.waitForDone(msecs)) {
        return false;
    }
    tsanAcquire(&pool);
    return true;
}

} // namespace nubokit
