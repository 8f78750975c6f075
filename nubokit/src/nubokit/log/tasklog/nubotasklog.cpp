/*
 * Collects log lines in a state object owned by the calling thread and hands them on as one framed
 * block when the task ends or changes. The begin, detail, done and end calls work on that thread's
 * own state and so take no lock; the set level is shared between threads and is therefore atomic.
 * Each flush goes through writeLog, which tests the level, queues the block through NuboLogTask
 * and empties the buffer. Exceptions stop inside the logging calls, so a lost line never disturbs
 * the task being logged.
 */
#include "nubokit/log/tasklog/nubotasklog.h"

#include <atomic>
#include <memory>
#include <vector>

#include "http/reqresdumper.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubothreadlocal.h"
#include "utils/stringutil.h"

namespace nubokit {

const char* const LOG_FOLDER_NAME = "nubokitlog";
const char* const LOG_TXT = ".log";

} // namespace nubokit

struct NuboTaskLog::ThreadState {
    // Decimal id of the current task; empty: no task is current.
    std::string curTaskId;
    // The last task begun on this thread.
    std::string curTaskName;
    bool curTaskFiltered = false;
    std::vector<std::string> taskLog;
    // Starts at the lowest named level and only rises until the next flush resets it.
    int curTaskMaxLogLevel = nubokit::NUBOTASK_LOG_DEBUG;
};

namespace {

// With this default, a task that logs nothing above level 0 leaves no block.
std::atomic<int> s_logLevel(nubokit::NUBOTASK_LOG_ERR);

using ThreadSlot = NuboThreadLocal<NuboTaskLog::ThreadState>;

void logToFile(const std::string& id, const std::string& name, const std::vector<std::string>& lines)
{
    const std::string frame = "[" + id + "](" + name + ")";
    NuboLogTask::LogInfo info;
    info.logs.reserve(lines.size() * 2 + 4);
    info.logs.push_back("-->task " + frame);
    // The writer puts nothing between texts, so each line break has to be an entry of its own.
    info.logs.push_back(nubokit::NEW_LINE_NO_RETURN);
    for (const std::string& line : lines) {
        info.logs.push_back(line);
        info.logs.push_back(nubokit::NEW_LINE_NO_RETURN);
    }
    info.logs.push_back("<--task " + frame);
    info.logs.push_back(nubokit::NEW_LINE_NO_RETURN);
    info.logs.push_back(nubokit::NEW_LINE_NO_RETURN);
    NuboLogTask::execute(info);
}

} // namespace

NuboTaskLog::ThreadState& NuboTaskLog::initThreadLocals()
{
    ThreadState* state = ThreadSlot::get();
    if (!state) {
        state = new ThreadState();
        ThreadSlot::set(state);
    }
    return *state;
}

// Decides on the block as a whole: with the set level at 1, lines of levels 0, 1 and 0 are all
// written, while three lines of level 0 are all discarded. The buffer is emptied in both cases.
void NuboTaskLog::writeLog(ThreadState& state)
{
    if (!state.taskLog.empty()) {
        if (state.curTaskMaxLogLevel >= s_logLevel.load()) {
            logToFile(state.curTaskId.empty() ? "-1" : state.curTaskId,
                      state.curTaskName.empty() ? "unknown" : state.curTaskName, state.taskLog);
        }
        state.taskLog.clear();
    }
    state.curTaskMaxLogLevel = nubokit::NUBOTASK_LOG_DEBUG;
}

void NuboTaskLog::onTaskBegin(unsigned long taskId, const std::string& taskName, bool filtered)
{
    try {
        ThreadState& state = initThreadLocals();
        const std::string id = nubokit::toString(taskId);
        // Beginning task 7 again while it is current keeps collecting into the same block;
        // beginning task 8 flushes 7's lines. The flush must come before the assignments below,
        // because the frame is built from the old id and name.
        if (state.curTaskId.empty() || state.curTaskId != id) {
            writeLog(state);
        }
        state.curTaskId = id;
        state.curTaskName = taskName;
        state.curTaskFiltered = filtered;
    } catch (...) {
        // The log never fails its caller; the lines concerned are lost.
    }
}

void NuboTaskLog::onTaskDetail(const std::string& text, int level)
{
    try {
        // A filtered task's lines are dropped unwritten: nothing to mask.
        if (initThreadLocals().curTaskFiltered) {
            return;
        }
        onTaskDetail(nubokit::maskForExit(nubokit::TextExit::LogLine, text), level);
    } catch (...) {
        // The log never fails its caller; the line is lost.
    }
}

void NuboTaskLog::onTaskDetail(const nubokit::ExitText& masked, int level)
{
    try {
        const std::string& text = masked.text();
        ThreadState& state = initThreadLocals();
        // Tested here as well, since callers holding masked text enter through this overload
        // directly.
        if (state.curTaskFiltered) {
            return;
        }
        if (level > state.curTaskMaxLogLevel) {
            state.curTaskMaxLogLevel = level;
        }
        state.taskLog.push_back(text);
    } catch (...) {
    }
}

void NuboTaskLog::onTaskDetailDone()
{
    try {
        ThreadState& state = initThreadLocals();
        // Inside a task the lines stay buffered until its end or the next task's begin.
        if (state.curTaskId.empty()) {
            writeLog(state);
        }
    } catch (...) {
    }
}

void NuboTaskLog::onTaskEnd()
{
    try {
        ThreadState& state = initThreadLocals();
        writeLog(state);
        // Cleared only after the flush, which needs the id for its frame. The name stays, so later
        // lines outside a task are framed with "-1" and this last name.
        state.curTaskId.clear();
    } catch (...) {
    }
}

void NuboTaskLog::setLogLevel(int level)
{
    s_logLevel = level;
}

int NuboTaskLog::logLevel()
{
    return s_logLevel.load();
}

void NuboTaskLog::setDumpAllLog(bool dumpAll)
{
    // A shared copy, as dump() takes it: a handler replaced meanwhile lives until the flag is set.
    if (const std::shared_ptr<ReqResDumper::IDumpHandler> handler = StaticDumpHandler::get().acquire()) {
        handler->setDumpAll(dumpAll);
    }
}

void NuboTaskLog::initLog()
{
    // ILogWrite's destructor is protected and not virtual; make_shared on the concrete class lets
    // the pointer destroy the writer correctly.
    NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
    DumpHandlerImplInitor::init();
}
