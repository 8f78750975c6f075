#include "nubokit/log/tasklog/defaultlogwriter.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "utils/dateutil.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

NuboMutex DefaultLogWriter::s_writeLogMutex;

namespace {

NuboMutex s_mutext;

struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

void writeFile(FILE* file, const std::string& text)
{
    if (!text.empty()) {
        std::fwrite(text.data(), 1, text.size(), file);
    }
}

bool fileSortByLatestCreated(const QFileInfo& a, const QFileInfo& b)
{
    return a.lastModified() > b.lastModified();
}

} // namespace

std::string DefaultLogWriter::getLogFileFolderPath(const std::string& folder)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.back() != '/') {
        path += nubokit::fileSeparator;
    }
    path += nubokit::LOG_FOLDER_NAME;
    path += nubokit::fileSeparator;
    nubokit::mkdirs(path);
    return path;
}

std::string DefaultLogWriter::getLogFilePath(const std::string& folder)
{
    const time_t now = std::time(nullptr);
    return getLogFileFolderPath(folder) + DateUtil::getLogDateFormat(now) + nubokit::LOG_TXT;
}

void DefaultLogWriter::writeLogs(const std::vector<NuboLogTask::LogInfo>& batches)
{
    if (batches.empty()) {
        return;
    }
    NuboMutexGuard guard(&s_writeLogMutex);
    // The configuration itself rather than the module: a log write must not bring the SDK module up.
    const std::string folder = NuboConfig::instance()->getNubokitFolder();
    const std::string path = nubokit::utf8ToLocal(getLogFilePath(folder));
    qDebug().noquote() << QStringLiteral("logFilePathLocal8Bit: ") + QString::fromLocal8Bit(path.c_str());

    const bool created = !nubokit::isExistLocal8Bit(path);
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "a+"));
    if (!file) {
        qDebug().noquote() << QStringLiteral("task log file cannot be opened, lines dropped: ") +
                QString::fromLocal8Bit(path.c_str());
        return;
    }
    for (const NuboLogTask::LogInfo& batch : batches) {
        for (const std::string& text : batch.logs) {
            writeFile(file.get(), text);
        }
    }
    file.reset();
    if (created) {
        NuboTaskLogClear::checkClearLogs(getLogFileFolderPath(folder));
    }
}

void NuboTaskLogClear::checkClearLogs(const std::string& folder)
{
    NuboMutexGuard guard(&s_mutext);
    QDir dir(QString::fromUtf8(folder.c_str()));
    QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    std::sort(files.begin(), files.end(), fileSortByLatestCreated);
    for (int i = KEEP_COUNT; i < files.size(); ++i) {
        dir.remove(files.at(i).fileName());
    }
}
