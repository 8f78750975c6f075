/*
 * Appends batches of task-log text to a file named after the local date and thins out old files
 * when a new one appears. A write builds the path from the configured folder, opens the file,
 * writes every batch in order and closes it, all under one lock. Only a pass that found no file
 * beforehand goes on to the cleaning, which has its own lock, taken inside the write lock.
 */
#include "nubokit/log/tasklog/defaultlogwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>

#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/nubokitlog.h"
#include "utils/dateutil.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

// Never destroyed, as the other locks of log writes: a log task may still write while the process exits.
NuboMutex& DefaultLogWriter::s_writeLogMutex = *new NuboMutex;

namespace {

NuboMutex& s_mutext = *new NuboMutex;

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

namespace {

// Builds text only and touches no disk. The "." for an empty folder also keeps the path non-empty,
// which back() requires.
std::string logFolderOf(const std::string& folder)
{
    std::string path = folder.empty() ? std::string(".") : folder;
    if (path.back() != '/') {
        path += nubokit::fileSeparator;
    }
    path += nubokit::LOG_FOLDER_NAME;
    path += nubokit::fileSeparator;
    return path;
}

std::string logFileIn(const std::string& logFolder)
{
    return logFolder + DateUtil::getLogDateFormat(std::time(nullptr)) + nubokit::LOG_TXT;
}

} // namespace

std::string DefaultLogWriter::getLogFileFolderPath(const std::string& folder)
{
    const std::string path = logFolderOf(folder);
    nubokit::mkdirs(path);
    return path;
}

std::string DefaultLogWriter::getLogFilePath(const std::string& folder)
{
    return logFileIn(getLogFileFolderPath(folder));
}

void DefaultLogWriter::writeLogs(const std::vector<NuboLogTask::LogInfo>& batches)
{
    if (batches.empty()) {
        return;
    }
    NuboMutexGuard guard(&s_writeLogMutex);
    // The configuration itself rather than the module: a log write must not bring the SDK module up.
    const std::string folder = NuboConfig::instance()->getNubokitFolder();
    const std::string logFolder = logFolderOf(folder);
    // Only the file path is converted to the local encoding, for fopen; logFolder stays UTF-8, as
    // checkClearLogs decodes it.
    const std::string path = nubokit::utf8ToLocal(logFileIn(logFolder));
    // The folder is made once per file, not for every pass; again when the file cannot be opened, in case
    // the folder was removed meanwhile.
    if (path != m_folderMadeFor) {
        // The path holds the date, so a new day or a changed SDK folder leads here again.
        nubokit::mkdirs(logFolder);
        m_folderMadeFor = path;
    }

    // Asked before the open, because "a+" creates a missing file and the answer would then be
    // lost.
    const bool created = !nubokit::isExistLocal8Bit(path);
    std::unique_ptr<FILE, FileCloser> file(std::fopen(path.c_str(), "a+"));
    if (!file) {
        nubokit::mkdirs(logFolder);
        file.reset(std::fopen(path.c_str(), "a+"));
    }
    if (!file) {
        qCWarning(lcNubokit).noquote() << "task log file cannot be opened, lines dropped:"
                                       << QString::fromLocal8Bit(path.c_str());
        return;
    }
    for (const NuboLogTask::LogInfo& batch : batches) {
        for (const std::string& text : batch.logs) {
            writeFile(file.get(), text);
        }
    }
    // Closing flushes the buffered text, so the new file is complete before the folder is sorted
    // by modification time.
    file.reset();
    if (created) {
        NuboTaskLogClear::checkClearLogs(logFolder);
    }
}

void NuboTaskLogClear::checkClearLogs(const std::string& folder)
{
    NuboMutexGuard guard(&s_mutext);
    QDir dir(QString::fromUtf8(folder.c_str()));
    QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Unsorted);
    std::sort(files.begin(), files.end(), fileSortByLatestCreated);
    // Newest come first: of nine files, indexes 7 and 8 are deleted; with seven or fewer the loop
    // does not run.
    for (int i = KEEP_COUNT; i < files.size(); ++i) {
        dir.remove(files.at(i).fileName());
    }
}
