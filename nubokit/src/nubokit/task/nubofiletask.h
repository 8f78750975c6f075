#ifndef NUBOKIT_TASK_NUBOFILETASK_H
#define NUBOKIT_TASK_NUBOFILETASK_H

// The v2 file tasks: the roaming-file and history-version reads and the roaming-file write of the file
// facade's v2 operations. They are the v3 tasks' twins: the same echo, task bases and cancel report after the
// work, with the v2 readers and writer.

#include <string>

#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/task/nubofilev3task.h"
#include "nubokit/task/nubouploadfilev3task.h"

using NuboFileTaskEcho = NuboFileV3TaskEcho;
using NuboFileTask = NuboFileV3Task;
using NuboDownLoadTask = NuboDownLoadV3Task;
using NuboUploadTask = NuboUploadTaskBase<nubokit::FileInfo>;

class NuboReadCloudFileTask : public NuboDownLoadTask {
public:
    NuboReadCloudFileTask(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                          ApiFileTaskResultVoid* listener);

    // Logs "download_cloud_file[<path>]" and runs a CloudFileReader; its exception passes on.
    void exec() override;

private:
    std::string m_fileId;
};

class NuboReadHistoryFileTask : public NuboDownLoadTask {
public:
    NuboReadHistoryFileTask(const nubokit::Session& session, const std::string& historyId, const std::string& localPath,
                            ApiFileTaskResultVoid* listener);

    // Logs "download_history_file[<path>]" and runs a HistoryFileReader; its exception passes on.
    void exec() override;

private:
    std::string m_historyId;
};

class NuboWriteRoamingFileTask : public NuboUploadTask {
public:
    NuboWriteRoamingFileTask(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                             const std::string& name, const std::string& secureGuid, const std::string& fileId,
                             const std::string& localPath, ApiFileTaskResult<nubokit::FileInfo>* listener);

    // Logs "upload_roaming_file[<path>], size: <length>bytes" and runs a RoamingFileWriter.
    nubokit::FileInfo exec() override;

private:
    std::string m_groupId;
    std::string m_parentId;
    std::string m_name;
    std::string m_secureGuid;
    std::string m_fileId;
};

#endif
