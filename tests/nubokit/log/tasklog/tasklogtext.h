#ifndef TESTS_NUBOKIT_LOG_TASKLOG_TASKLOGTEXT_H
#define TESTS_NUBOKIT_LOG_TASKLOG_TASKLOGTEXT_H

// The task log as a test reads it back, to look for what must or must never be in it.

#include <QDir>
#include <QString>

#include <string>

#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/tempdir.h"

namespace tasklogtest {

// Every log file under the SDK folder `sdkFolder`, once the pools, and so the log task, have written
// everything queued.
inline std::string writtenTaskLog(const std::string& sdkFolder)
{
    NuboThreadPoolManager::instance()->waitForDone();
    std::string text;
    const QDir logs(QString::fromStdString(DefaultLogWriter::getLogFileFolderPath(sdkFolder)));
    for (const QString& name : logs.entryList(QDir::Files)) {
        text += testsupport::readFile(logs.filePath(name).toStdString());
    }
    return text;
}

} // namespace tasklogtest

#endif
