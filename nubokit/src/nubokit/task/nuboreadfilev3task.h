#ifndef NUBOKIT_TASK_NUBOREADFILEV3TASK_H
#define NUBOKIT_TASK_NUBOREADFILEV3TASK_H

// The two read tasks behind every cloud-file and history-version download: each runs a v3 reader into its
// local path on the download pool (or on the caller's thread) and reports through the download task base.

#include <string>

#include "nubokit/task/nubofilev3task.h"

class NuboReadCloudFileV3Task : public NuboDownLoadV3Task {
public:
    NuboReadCloudFileV3Task(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                            const std::string& groupId, ApiFileTaskResultVoid* listener);

    // Logs "download_cloud_file_v3[<path>]" and runs a CloudFileV3Reader; its exception passes on.
    void exec() override;

private:
    std::string m_fileId;
    std::string m_groupId;
};

class NuboReadHistoryFileV3Task : public NuboDownLoadV3Task {
public:
    NuboReadHistoryFileV3Task(const nubokit::Session& session, const std::string& fileId, const std::string& historyId,
                              const std::string& localPath, const std::string& groupId,
                              ApiFileTaskResultVoid* listener);

    // Logs "download_history_file_v3[<path>]" and runs a HistoryFileV3Reader; its exception passes on.
    void exec() override;

private:
    std::string m_fileId;
    std::string m_historyId;
    std::string m_groupId;
};

#endif
