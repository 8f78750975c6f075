#ifndef APP_CORE_THREAD_BG_TASK_H
#define APP_CORE_THREAD_BG_TASK_H

#include "core/thread/qx_core_mutex.h"

#include <functional>
#include <memory>
#include <vector>

// Slow work off the GUI thread: a task carries an input, a work function that fills an output from it, and a
// done function that receives the output. Tasks run on Qt's global thread pool. An owner keeps its tasks in
// a BgTaskScheduler; destroying the scheduler cancels them, so a done function never runs after its owner
// has gone and may use the owner. Cancelling never interrupts work that has begun.
//
// A done function runs on a pool thread with the task's lock held: it must not wait for the owner's thread
// (which may be waiting in cancel() for that lock). In the application it only emits queued signals.
class IBgTask {
public:
    IBgTask();
    // Cancels first.
    virtual ~IBgTask();
    IBgTask(const IBgTask&) = delete;
    IBgTask& operator=(const IBgTask&) = delete;

    // Marks the task cancelled and finished; once cancelled the done function is never called. Waits for a
    // done function that is running at this moment. Any thread.
    virtual void cancel();
    // True once the task ran (or failed), or was cancelled. Any thread.
    virtual bool isFinished();
    // The task's body, called on a pool thread.
    virtual void run() = 0;

protected:
    // Guards both flags and the delivery of a result.
    QxCoreMutex m_lock;
    bool m_cancelled = false;
    bool m_finished = false;

private:
    friend class BgTasksMgr;
    bool isCancelled();
    void markFinished();
};

template <typename In, typename Out> class BgTask : public IBgTask {
public:
    using Work = std::function<void(const In&, Out*)>;
    using Done = std::function<void(const Out&)>;

    BgTask(const In& input, const Work& work, const Done& done) : m_input(input), m_work(work), m_done(done) {}

    // Works on a fresh output without the lock, then delivers it unless cancelled in the meantime. An empty
    // work or done function throws std::bad_function_call, which the runner reports.
    void run() override
    {
        Out output{};
        m_work(m_input, &output);
        QxCoreMutexGuard guard(&m_lock);
        if (!m_cancelled) {
            m_done(output);
        }
    }

private:
    const In m_input;
    const Work m_work;
    const Done m_done;
};

// The tasks of one owner, in the order they were scheduled. Used on the owner's thread only (the GUI thread
// for every owner in the application). Finished tasks are released when the owner schedules again.
class BgTaskScheduler {
public:
    BgTaskScheduler() = default;
    // Cancels every task, in order: one not yet started never runs, one working has its result dropped, and
    // one delivering makes this wait until delivery ends.
    ~BgTaskScheduler();
    BgTaskScheduler(const BgTaskScheduler&) = delete;
    BgTaskScheduler& operator=(const BgTaskScheduler&) = delete;

    template <typename In, typename Out>
    void scheduleTask(const In& input, const std::function<void(const In&, Out*)>& work,
                      const std::function<void(const Out&)>& done)
    {
        performScheduling(std::make_shared<BgTask<In, Out>>(input, work, done));
    }

    // Drops finished tasks, keeps this one and hands it to the pool.
    void performScheduling(const std::shared_ptr<IBgTask>& task);

private:
    std::vector<std::shared_ptr<IBgTask>> m_tasks;
};

// Puts tasks on Qt's global thread pool. The pool is handed only a weak reference, so a task that its
// scheduler dropped before it started is never run.
class BgTasksMgr {
public:
    static BgTasksMgr& instance();

    // Owner's thread.
    void scheduleTask(const std::weak_ptr<IBgTask>& task);
    // Pool thread: runs the task unless it is gone or cancelled. Whatever happens, the task counts as
    // finished afterwards; an exception is reported as a debug line and delivers nothing.
    void runTask(const std::weak_ptr<IBgTask>& task);

private:
    BgTasksMgr() = default;
};

#endif
