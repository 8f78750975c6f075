#ifndef NUBOKIT_LOG_TASKLOG_NUBOTASKLOG_H
#define NUBOKIT_LOG_TASKLOG_NUBOTASKLOG_H

// The task log: every thread collects the lines of the task it runs in a buffer of its own; when the task
// ends, its lines go, framed by "-->task [id](name)" and "<--task [id](name)", to the one log queue, but
// only when one of them reached the set level. Nothing touches a file on the calling thread: the queue is
// drained into the day's log file on the event pool (nubologtask.h).
//
// Threads: every function may be called from any thread. A task's begin, lines and end come from the
// thread that runs it; lines from another thread go into that thread's buffer. No function throws.

#include <string>

#include "nubokit/secretexit.h"

namespace nubokit {

// Levels are compared as signed integers; a task is written when its highest line level reaches the set
// level. MAX_LEVEL as the set level writes nothing.
const int NUBOTASK_LOG_DEBUG = 0;
const int NUBOTASK_LOG_ERR = 1;
const int NUBOTASK_LOG_MAX_LEVEL = 255;

// The log folder inside the SDK folder, and the extension of its daily files.
extern const char* const LOG_FOLDER_NAME;
extern const char* const LOG_TXT;

} // namespace nubokit

class NuboTaskLog {
public:
    // The calling thread starts task `taskId` (or goes on with it when it is already the current one).
    // Lines buffered for another task, or outside any task, are flushed first. `filtered` drops the task's
    // lines.
    static void onTaskBegin(unsigned long taskId, const std::string& taskName, bool filtered);
    // One line, masked as a log line (nubokit::TextExit::LogLine); no time, thread or level mark and no line end
    // are added.
    static void onTaskDetail(const std::string& text, int level);
    // One line that has passed the mask of its exit (a line of a request dump), stored unchanged.
    static void onTaskDetail(const nubokit::ExitText& text, int level);
    // The end of a group of lines; outside a task they are flushed at once.
    static void onTaskDetailDone();
    // Flushes the current task's lines and leaves the task.
    static void onTaskEnd();

    // Applies to every flush after the call, tasks already running included.
    static void setLogLevel(int level);
    static int logLevel();
    // Forwards the dump-all switch to the installed request dump handler; without one it is not kept.
    static void setDumpAllLog(bool dumpAll);
    // Installs the default writer, which appends to the day's file in the SDK folder, and the request dump
    // handler, whose dump-all starts off.
    static void initLog();

    // One thread's buffer, current task and highest level; defined where the log keeps it.
    struct ThreadState;

private:
    static ThreadState& initThreadLocals();
    static void writeLog(ThreadState& state);
};

#endif
