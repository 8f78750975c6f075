#ifndef NUBOKIT_LOG_TASKLOG_DEFAULTLOGWRITER_H
#define NUBOKIT_LOG_TASKLOG_DEFAULTLOGWRITER_H

// The task log's files: one a local calendar day, "<SDK folder>/nubokitlog/%Y-%m-%d.log", appended to;
// when a write creates a new day's file, every file of the folder but the seven most recently modified is
// deleted.

#include <string>
#include <vector>

#include "nubokit/log/tasklog/nubologtask.h"
#include "thread/nubomutex.h"

class DefaultLogWriter : public NuboLogTask::ILogWrite {
public:
    // On the log task's thread. The date is read once per call, so one pass goes into one file. A file
    // that cannot be opened loses the pass (with a debug message); nothing is written through it.
    void writeLogs(const std::vector<NuboLogTask::LogInfo>& batches) override;

    // The folder of the log files, made when missing: `folder` ("." when empty), "/" when missing, then
    // "nubokitlog/".
    static std::string getLogFileFolderPath(const std::string& folder);
    // The folder followed by the local date of now and ".log".
    static std::string getLogFilePath(const std::string& folder);

    // Held for one whole writeLogs call.
    static NuboMutex& s_writeLogMutex;

private:
    // The file whose folder this writer made last; guarded by s_writeLogMutex.
    std::string m_folderMadeFor;
};

class NuboTaskLogClear {
public:
    // Keeps the seven most recently modified files of `folder` (hidden files and folders are left out) and
    // deletes the others; a deletion that fails is ignored.
    static void checkClearLogs(const std::string& folder);

    static constexpr int KEEP_COUNT = 7;
};

#endif
