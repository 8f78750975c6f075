/*
 * Runs a v3 reader for a cloud file or a history version as the work of a download task. The base
 * reports success or cancel once exec() has returned, and an exception passes through to
 * NuboTask::runImpl().
 */
#include "nubokit/task/nuboreadfilev3task.h"

#include "nubokit/file/v3/reader/filev3reader.h"

NuboReadCloudFileV3Task::NuboReadCloudFileV3Task(const nubokit::Session& session, const std::string& fileId,
                                                 const std::string& localPath, const std::string& groupId,
                                                 ApiFileTaskResultVoid* listener)
    : NuboDownLoadV3Task(session, localPath, listener), m_fileId(fileId), m_groupId(groupId)
{}

void NuboReadCloudFileV3Task::exec()
{
    taskEcho()->onTaskExec("download_cloud_file_v3", m_localPath, false);
    // The reader works on the task's own members, so the id and path strings given to the
    // constructor may be gone by the time this runs.
    CloudFileV3Reader(m_session, m_fileId, m_localPath, m_groupId, m_progress).readFile();
}

NuboReadHistoryFileV3Task::NuboReadHistoryFileV3Task(const nubokit::Session& session, const std::string& fileId,
                                                     const std::string& historyId, const std::string& localPath,
                                                     const std::string& groupId, ApiFileTaskResultVoid* listener)
    : NuboDownLoadV3Task(session, localPath, listener), m_fileId(fileId), m_historyId(historyId), m_groupId(groupId)
{}

void NuboReadHistoryFileV3Task::exec()
{
    taskEcho()->onTaskExec("download_history_file_v3", m_localPath, false);
    // This reader takes the file id as well as the history id, while the v2 HistoryFileReader is
    // given the history id alone.
    HistoryFileV3Reader(m_session, m_fileId, m_historyId, m_localPath, m_groupId, m_progress).readFile();
}
