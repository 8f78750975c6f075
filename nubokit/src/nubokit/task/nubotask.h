#ifndef NUBOKIT_TASK_NUBOTASK_H
#define NUBOKIT_TASK_NUBOTASK_H

// A task is one piece of SDK work (an API request, a file transfer, a usage event, a batch of log lines)
// that runs once, on an SDK pool thread or at once on the caller's thread. Its outcome goes to its result
// listener; its progress goes through its echo into the task log of the thread that runs it.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "nubokit/inubotasklistener.h"
#include "nubokit/task/nubotasktype.h"

class JsonQtValue;
class NuboException;

// The null value that tasks without a result hand to their listener's onSuccessed.
extern const JsonQtValue JSON_VOID_VALUE;

// What a task tells the task log. Every operation does nothing here: a task that must not write log lines
// (the log writer's own) gets a plain INuboTaskEcho.
class INuboTaskEcho {
public:
    virtual ~INuboTaskEcho() = default;
    // The task was made and now waits to run.
    virtual void onTaskBeginWait() {}
    virtual void onTaskBegin(int taskId, nubokit::TaskType type) {}
    // The task was cancelled before its work began.
    virtual void onTaskCanceled() {}
    virtual void onTaskExecption(const NuboException& e, nubokit::TaskSubType sub) {}
    virtual void onTaskExecption(const std::string& result, const std::string& message) {}
    virtual void onTaskEnd(bool ok, nubokit::TaskSubType sub) {}
};

// The standard echo: a task's begin, cancel, failure and end as lines of its task-log block. The end of an
// account-login task (see nubokit::isAccountLogin) also sends its login usage event.
class NuboTaskEcho : public INuboTaskEcho {
public:
    // Takes the begin-wait tick: "time waited:" counts from the making of the task.
    NuboTaskEcho();

    void onTaskBeginWait() override;
    void onTaskBegin(int taskId, nubokit::TaskType type) override;
    void onTaskCanceled() override;
    // Lines only for exceptions of the plain family types; the reply and transport exceptions are already
    // in the request dump.
    void onTaskExecption(const NuboException& e, nubokit::TaskSubType sub) override;
    void onTaskExecption(const std::string& result, const std::string& message) override;
    void onTaskEnd(bool ok, nubokit::TaskSubType sub) override;

    // A steady clock of 1,000,000 ticks a second: the start mark of "time waited" and of every usage
    // event's duration.
    static uint64_t getTickCount();
    // Milliseconds elapsed since `tick`.
    static uint64_t elpaseTime(uint64_t tick);
    static void echo(const std::string& text, int level);
    static void echo(const char* text, int level);

protected:
    uint64_t beginWaitTick() const { return m_beginWaitTick; }

private:
    uint64_t m_beginWaitTick = 0;
};

class NuboTask {
public:
    // Owns the listener and the echo; borrows the cancel query (null: only the abort flag cancels).
    NuboTask(nubokit::TaskType type, INuboTaskListener* listener, nubokit::ICancelRooter* rooter, INuboTaskEcho* echo);
    virtual ~NuboTask();
    NuboTask(const NuboTask&) = delete;
    NuboTask& operator=(const NuboTask&) = delete;

    // The work. A NuboException it throws reaches the listener's onFailed; so does any other exception, as
    // code 0 with its text.
    virtual void perform() = 0;
    virtual INuboTaskListener* taskListener() const { return m_listener; }
    virtual INuboTaskEcho* taskEcho() const { return m_echo; }
    // The secret values of the call the task runs (nubokit::CallSecretScope), held while it runs; none by default.
    virtual std::vector<std::string> secretValues() const;

    // Runs the task once on the calling thread. A cancelled task (its cancel query, or the abort flag set
    // by closing the SDK module) calls no listener. Only an exception thrown by the listener's own onFailed
    // leaves run(), after the task's log block was closed; a pool's runnable catches it.
    void run();
    bool checkCanceled();
    void onTaskFail(const NuboException& e);

    nubokit::ICancelRooter* cancelRooter() const { return m_rooter; }
    nubokit::TaskType taskType() const { return m_type; }
    nubokit::TaskSubType taskSubType() const { return m_subType; }
    // Before run().
    void setSubType(nubokit::TaskSubType sub) { m_subType = sub; }
    // From a process-wide counter; the first task made has id 0.
    int64_t taskId() const { return m_id; }

    // Set by NuboThreadPoolManager::close, cleared by prepare; read by every task before its work.
    static std::atomic<bool> m_abort;

protected:
    bool runImpl();

private:
    nubokit::ICancelRooter* m_rooter;
    INuboTaskListener* m_listener;
    INuboTaskEcho* m_echo;
    nubokit::TaskType m_type;
    nubokit::TaskSubType m_subType;
    int64_t m_id;

    static std::atomic<int64_t> sid;
};

#endif
