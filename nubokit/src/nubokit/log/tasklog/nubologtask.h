#ifndef NUBOKIT_LOG_TASKLOG_NUBOLOGTASK_H
#define NUBOKIT_LOG_TASKLOG_NUBOLOGTASK_H

// The one log queue of the process and its writer task. Any thread queues framed blocks; at most one log
// task at a time drains the queue on the event pool into the installed writer, pass after pass, until the
// queue is empty. Queuing threads never wait for file access.
//
// Locks: the manager's mutex is held while a log task is handed to the pools (so it is taken before the
// pool manager's mutex) and never while a writer runs.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubotasklistener.h"
#include "nubokit/task/nubotask.h"
#include "thread/nubomutex.h"

class IPerformAgainChecker {
public:
    virtual ~IPerformAgainChecker() = default;
    virtual bool canPerformAgain() { return true; }
};

class NuboLogTask : public NuboTask {
public:
    // One framed block: texts that the writer copies one after the other, adding nothing between them.
    struct LogInfo {
        std::vector<std::string> logs;
    };

    // Receives every drained pass, on the log task's thread. Always owned through a std::shared_ptr made
    // for the concrete class.
    class ILogWrite {
    public:
        virtual void writeLogs(const std::vector<LogInfo>& batches) {}

    protected:
        ~ILogWrite() = default;
    };

    // Task type 5 (event pool), with an echo that writes nothing, so that a log task cannot feed itself.
    explicit NuboLogTask(std::shared_ptr<IPerformAgainChecker> checker);

    void perform() override;

    // Queues a block; a block without texts is dropped. Any thread.
    static void execute(const LogInfo& info);
    // Replaces the writer; a drain under way uses the new one from its next pass on.
    static void setLogWrite(std::shared_ptr<ILogWrite> writer);

private:
    std::shared_ptr<IPerformAgainChecker> m_checker;
};

// The log task's listener and cancel query: it reports nowhere and is never cancelled by itself.
class LogTaskCallback : public INuboTaskListener, public nubokit::ICancelRooter {
public:
    void onFailed(int code, const std::string& result, const std::string& msg) override {}
    bool isCanceled() override { return false; }
};

// The queue, the running flag and the writer. Made on first use and never destroyed, so that a pool thread
// that drains while the process exits finds it alive.
class InnerLogTaskManager {
public:
    // Lets a log task drain once: the first question is answered yes, every later one no.
    class PerformOnceCheckerImpl : public IPerformAgainChecker {
    public:
        bool canPerformAgain() override;

    private:
        bool m_performed = false;
    };

    // Ends the drain however it ends.
    class PerformEndHandler {
    public:
        ~PerformEndHandler();
    };

    static InnerLogTaskManager* get();

    void pushLogInfo(const NuboLogTask::LogInfo& info);
    std::vector<NuboLogTask::LogInfo> popAllLogInfo();
    // Drains the queue into the writer, pass after pass, until a pass finds it empty.
    void perform();
    // Clears the running flag and starts a new log task when blocks arrived after the last pass.
    void onPerformEnd();
    // A log task that was cancelled (the SDK module is closing) drained nothing: the flag is cleared so that
    // the next block starts a new task once the module is open again. While it is closing no task is started
    // now, as it would be cancelled in turn; when it opened again since the cancel, blocks queued meanwhile
    // found the flag still set and started none, so one starts now.
    void onPerformCanceled();
    void setWriter(std::shared_ptr<NuboLogTask::ILogWrite> writer);

private:
    InnerLogTaskManager() = default;
    // The caller holds the mutex.
    void startNewLogTaskIfNeed();

    NuboMutex m_mutex;
    std::vector<NuboLogTask::LogInfo> m_queue;
    bool m_running = false;
    std::shared_ptr<NuboLogTask::ILogWrite> m_writer;
};

#endif
