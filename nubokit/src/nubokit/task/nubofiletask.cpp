/*
 * Binds the v2 readers and the roaming writer to the task bases. Each exec() logs its line, then
 * builds a temporary reader or writer from the task's own members and calls it. The two reads
 * leave the report to NuboDownLoadV3Task::perform(), which runs after exec() returns, while the
 * write hands its FileInfo back as the return value. Nothing is caught here.
 */
#include "nubokit/task/nubofiletask.h"

#include "nubokit/file/v2/reader/filereader.h"
#include "nubokit/file/v2/writer/filewriter.h"

NuboReadCloudFileTask::NuboReadCloudFileTask(const nubokit::Session& session, const std::string& fileId,
                                             const std::string& localPath, ApiFileTaskResultVoid* listener)
    : NuboDownLoadTask(session, localPath, listener), m_fileId(fileId)
{}

void NuboReadCloudFileTask::exec()
{
    // Logged before the reader exists, so the line is there even when the read throws. No size is
    // asked for, because the path is where the download will go.
    taskEcho()->onTaskExec("download_cloud_file", m_localPath, false);
    // m_progress is the task's listener under another type and may be null.
    CloudFileReader(m_session, m_fileId, m_localPath, m_progress).readFile();
}

NuboReadHistoryFileTask::NuboReadHistoryFileTask(const nubokit::Session& session, const std::string& historyId,
                                                 const std::string& localPath, ApiFileTaskResultVoid* listener)
    : NuboDownLoadTask(session, localPath, listener), m_historyId(historyId)
{}

void NuboReadHistoryFileTask::exec()
{
    taskEcho()->onTaskExec("download_history_file", m_localPath, false);
    HistoryFileReader(m_session, m_historyId, m_localPath, m_progress).readFile();
}

NuboWriteRoamingFileTask::NuboWriteRoamingFileTask(const nubokit::Session& session, const std::string& groupId,
                                                   const std::string& parentId, const std::string& name,
                                                   const std::string& secureGuid, const std::string& fileId,
                                                   const std::string& localPath,
                                                   ApiFileTaskResult<nubokit::FileInfo>* listener)
    : NuboUploadTask(session, localPath, listener),
      m_groupId(groupId),
      m_parentId(parentId),
      m_name(name),
      m_secureGuid(secureGuid),
      m_fileId(fileId)
{}

nubokit::FileInfo NuboWriteRoamingFileTask::exec()
{
    // Here the local file is the source, so its size can be logged before the upload starts.
    taskEcho()->onTaskExec("upload_roaming_file", m_localPath, true);
    // The ids and the name go on exactly as the constructor got them; an empty one is not refused
    // here.
    return RoamingFileWriter(m_session, m_groupId, m_parentId, m_name, m_secureGuid, m_fileId, m_localPath, m_progress)
        .writeFile();
}
