/*
 * Runs tasks on the global thread pool while their scheduler owns them. Scheduling stores the
 * shared pointer first and then gives the pool a weak one, which the pool thread locks before
 * running the task. The cancelled and finished flags, guarded by each task's lock, link the two
 * sides.
 */
#include "core/thread/bg_task.h"

#include <QLoggingCategory>
#include <QThreadPool>

#include <algorithm>

#include "thread/poolhandoff.h"

namespace {
Q_LOGGING_CATEGORY(lcBgTask, "ostrel.core.bgtask")
} // namespace

IBgTask::IBgTask() : m_lock(true)
{}

IBgTask::~IBgTask()
{
    IBgTask::cancel();
}

void IBgTask::cancel()
{
    QxCoreMutexGuard guard(&m_lock);
    if (m_cancelled) {
        return;
    }
    m_cancelled = true;
    // Counting as finished lets the scheduler release a cancelled task at its next scheduling.
    m_finished = true;
}

bool IBgTask::isFinished()
{
    QxCoreMutexGuard guard(&m_lock);
    return m_finished;
}

bool IBgTask::isCancelled()
{
    QxCoreMutexGuard guard(&m_lock);
    return m_cancelled;
}

void IBgTask::markFinished()
{
    QxCoreMutexGuard guard(&m_lock);
    m_finished = true;
}

BgTaskScheduler::~BgTaskScheduler()
{
    for (const auto& task : m_tasks) {
        task->cancel();
    }
    m_tasks.clear();
}

void BgTaskScheduler::performScheduling(const std::shared_ptr<IBgTask>& task)
{
    // Unfinished tasks must stay: this list may hold the only strong reference, and without it the
    // pool would find the task gone.
    m_tasks.erase(std::remove_if(m_tasks.begin(), m_tasks.end(),
                                 [](const std::shared_ptr<IBgTask>& held) { return !held || held->isFinished(); }),
                  m_tasks.end());
    m_tasks.push_back(task);
    BgTasksMgr::instance().scheduleTask(task);
}

BgTasksMgr& BgTasksMgr::instance()
{
    static BgTasksMgr mgr;
    return mgr;
}

void BgTasksMgr::scheduleTask(const std::weak_ptr<IBgTask>& task)
{
    nubokit::startOnPool(*QThreadPool::globalInstance(), [task] { BgTasksMgr::instance().runTask(task); });
}

void BgTasksMgr::runTask(const std::weak_ptr<IBgTask>& weakTask)
{
    // The strong reference keeps the task alive through markFinished, even if its scheduler is
    // destroyed during the run.
    const std::shared_ptr<IBgTask> task = weakTask.lock();
    if (!task) {
        return;
    }
    try {
        if (!task->isCancelled()) {
            task->run();
        }
    } catch (...) {
        qCDebug(lcBgTask) << "running bgTask meets exception!";
    }
    // Reached after an exception as well, so a failed task does not stay in its scheduler's list
    // as unfinished.
    task->markFinished();
}
