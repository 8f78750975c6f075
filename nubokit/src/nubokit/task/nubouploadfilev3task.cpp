/*
 * Two upload tasks, each binding one v3 writer to its arguments. The constructors only store
 * values; the upload happens when the base's perform() calls exec(), usually on a pool thread. The
 * record that writeFile() returns goes back to perform(), which picks success or cancel for the
 * listener, while an exception leaves exec() uncaught and is reported by the task base.
 */
#include "nubokit/task/nubouploadfilev3task.h"

#include "nubokit/file/v3/writer/filev3writer.h"

// The ids, names, paths and labels declared in this class are kept as copies, since exec() may run
// after the caller's own strings and vectors are gone. Session and local path go to the base.
NuboWriteCloudFileV3Task::NuboWriteCloudFileV3Task(
    const nubokit::Session& session, const std::string& groupId, const std::string& parentId, const std::string& name,
    const std::string& secureGuid, const std::string& localPath, const std::vector<std::string>& parentPath,
    const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
    ApiFileTaskResult<nubokit::FileInfoV3>* listener, const std::string& fileId, bool checkName)
    : NuboUploadV3Task(session, localPath, listener),
      m_groupId(groupId),
      m_parentId(parentId),
      m_name(name),
      m_secureGuid(secureGuid),
      m_parentPath(parentPath),
      m_labelIds(labelIds),
      m_labelNames(labelNames),
      m_fileId(fileId),
      m_checkName(checkName)
{}

nubokit::FileInfoV3 NuboWriteCloudFileV3Task::exec()
{
    taskEcho()->onTaskExec("upload_cloud_file_v3", m_localPath, true);
    // The writer is a temporary that lives until writeFile() returns. m_progress is the listener
    // itself, so it may be null.
    return CloudFileV3Writer(m_session, m_groupId, m_parentId, m_name, m_secureGuid, m_localPath, m_progress,
                             m_parentPath, m_labelIds, m_labelNames, m_fileId, m_checkName)
        .writeFile();
}

NuboWriteRoamingFileV3Task::NuboWriteRoamingFileV3Task(const nubokit::Session& session, const std::string& groupId,
                                                       const std::string& parentId, const std::string& name,
                                                       const std::string& secureGuid, const std::string& fileId,
                                                       const std::string& localPath,
                                                       const std::vector<long long>& labelIds,
                                                       const std::vector<std::string>& labelNames,
                                                       ApiFileTaskResult<nubokit::FileInfoV3>* listener)
    : NuboUploadV3Task(session, localPath, listener),
      m_groupId(groupId),
      m_parentId(parentId),
      m_name(name),
      m_secureGuid(secureGuid),
      m_fileId(fileId),
      m_labelIds(labelIds),
      m_labelNames(labelNames)
{}

nubokit::FileInfoV3 NuboWriteRoamingFileV3Task::exec()
{
    taskEcho()->onTaskExec("upload_roaming_file_v3", m_localPath, true);
    // Here the file id comes before the local path, whereas CloudFileV3Writer takes it after the
    // labels. Both are strings, so swapping them would still compile.
    return RoamingFileV3Writer(m_session, m_groupId, m_parentId, m_name, m_secureGuid, m_fileId, m_localPath,
                               m_progress, m_labelIds, m_labelNames)
        .writeFile();
}
