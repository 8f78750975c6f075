/*
 * Routes each task by its type to one of four lazily made Qt pools and runs it there. A task
 * passes from the manager's start() through threadPoolBy() to the pool's start(), which wraps it
 * in a callable that owns it. The manager's mutex guards the table of pools and is never held
 * while waiting. Shutdown relies on the tasks' shared abort flag: close() raises it and waits, and
 * prepare() must lower it before tasks do real work again.
 */
#include "nubokit/task/thread/nubothreadpoolmanager.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QThreadPool>

#include <cassert>
#include <exception>

#include "nubokit/nuboconfig.h"
#include "nubokit/nubokitlog.h"
#include "nubokit/secretexit.h"
#include "nubokit/task/nubotask.h"
#include "thread/poolhandoff.h"

namespace {

void runCatching(NuboTask& task)
{
    // Only a caller's callback that throws from onFailed gets here; the pool thread must survive it.
    try {
        task.run();
    } catch (const std::exception& e) {
        qCWarning(lcNubokit) << "SDK task" << task.taskId() << "ended by an exception from its callback:"
                             << nubokit::maskForExit(nubokit::TextExit::LogLine, e.what()).text().c_str();
    } catch (...) {
        qCWarning(lcNubokit) << "SDK task" << task.taskId() << "ended by an unknown exception from its callback";
    }
}

} // namespace

NubokitThreadPool::NubokitThreadPool() : m_pool(new QThreadPool())
{}

NubokitThreadPool::~NubokitThreadPool() = default;

NuboThreadPool::NuboThreadPool(unsigned long maxThreadCount) : m_holder(new NubokitThreadPool())
{
    m_holder->pool().setMaxThreadCount(static_cast<int>(maxThreadCount));
}

NuboThreadPool::~NuboThreadPool()
{
    waitForDone();
}

void NuboThreadPool::start(NuboTask* task)
{
    // The pool thread deletes the task with the work.
    std::shared_ptr<NuboTask> owned(task);
    // Capturing a shared_ptr keeps the lambda copyable, which a unique_ptr would not; the task
    // dies with the last copy. The caller must not touch the task after this call.
    nubokit::startOnPool(m_holder->pool(), [owned] { runCatching(*owned); });
}

bool NuboThreadPool::waitForDone(int msecs)
{
    return nubokit::waitForPool(m_holder->pool(), msecs);
}

int NuboThreadPool::maxThreadCount() const
{
    return m_holder->pool().maxThreadCount();
}

NuboThreadPoolManager* NuboThreadPoolManager::instance()
{
    static NuboThreadPoolManager manager;
    return &manager;
}

NuboThreadPoolManager::NuboThreadPoolManager() = default;

NuboThreadPoolManager::~NuboThreadPoolManager()
{
    // The event pool has index 3 and goes last, so tasks finishing in pools 0 to 2 can still queue
    // their log writing. Kinds never used are null, which delete ignores.
    for (NuboThreadPool*& pool : m_pools) {
        delete pool;
        pool = nullptr;
    }
}

void NuboThreadPoolManager::start(NuboTask* task)
{
    threadPoolBy(switchTaskTo(task->taskType()))->start(task);
}

void NuboThreadPoolManager::prepare()
{
    NuboTask::m_abort = false;
}

void NuboThreadPoolManager::close()
{
    // The flag must be set before the wait; otherwise the queued tasks would do their full work
    // first.
    NuboTask::m_abort = true;
    waitForDone();
}

bool NuboThreadPoolManager::waitForDone(int msecs)
{
    // One deadline is shared by the pools: with 1000 ms, if the first takes 300, the next gets at
    // most 700. For -1 the remaining time stays -1, meaning no limit.
    const QDeadlineTimer deadline(msecs);
    NuboThreadPool* pools[POOL_COUNT];
    {
        NuboMutexGuard guard(&m_mutex);
        for (int i = 0; i < POOL_COUNT; ++i) {
            pools[i] = m_pools[i];
        }
    }
    // Not under the mutex: a finishing task queues its log writer through start(). The event pool, which
    // writes the log, comes last.
    for (NuboThreadPool* pool : pools) {
        if (pool && !pool->waitForDone(int(deadline.remainingTime()))) {
            return false;
        }
    }
    return true;
}

NuboThreadPool* NuboThreadPoolManager::threadPoolBy(ThreadPoolType type)
{
    assert(type < POOL_COUNT && "type < POOL_COUNT");
    // The lock spans both the check and the creation, so two threads bringing the first tasks of a
    // kind cannot make two pools.
    NuboMutexGuard guard(&m_mutex);
    NuboThreadPool*& pool = m_pools[type];
    if (!pool) {
        pool = new NuboThreadPool(static_cast<unsigned long>(maxThreadByType(type)));
    }
    return pool;
}

NuboThreadPoolManager::ThreadPoolType NuboThreadPoolManager::switchTaskTo(nubokit::TaskType type)
{
    // Task types are not pool indexes: TASK_TYPE_UPLOAD is 3 but its pool is 1, and 4 would
    // already be past the table.
    switch (type) {
    case nubokit::TASK_TYPE_UPLOAD:
        return POOL_UPLOAD;
    case nubokit::TASK_TYPE_DOWNLOAD:
        return POOL_DOWNLOAD;
    case nubokit::TASK_TYPE_INFOCOLLECT:
        return POOL_EVENT;
    default:
        return POOL_NORMAL;
    }
}

int NuboThreadPoolManager::maxThreadByType(ThreadPoolType type)
{
    NuboConfig* config = NuboConfig::instance();
    switch (type) {
    case POOL_UPLOAD:
        return config->uploadMaxThreadCount();
    case POOL_DOWNLOAD:
        return config->downloadMaxThreadCount();
    case POOL_EVENT:
        return config->eventMaxThreadCount();
    default:
        return config->normalMaxThreadCount();
    }
}
