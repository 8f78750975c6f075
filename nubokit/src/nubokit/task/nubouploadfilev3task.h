#ifndef NUBOKIT_TASK_NUBOUPLOADFILEV3TASK_H
#define NUBOKIT_TASK_NUBOUPLOADFILEV3TASK_H

// The v3 upload tasks: each runs one v3 writer for a caller of the file facade on the upload pool (or on the
// caller's thread) and hands the committed file's record to the caller's callback.

#include <string>
#include <vector>

#include "nubokit/model/kwel/v3/fileinfov3.h"
#include "nubokit/task/nubofilev3task.h"

// An upload: the work is exec(); afterwards a cancel seen by the progress part is reported as
// onFailed(0, "cancel", "cancel"), even after a commit, else the committed file's record as success. A failure
// of exec() reaches the listener through the task base. Task type 3: the upload pool. `Info` is the record of
// the writer generation (nubokit::FileInfoV3, nubokit::FileInfo).
template <typename Info> class NuboUploadTaskBase : public NuboFileV3Task {
public:
    // Owns `listener`, which is the cancel query and the progress object too; it may be null.
    NuboUploadTaskBase(const nubokit::Session& session, const std::string& localPath, ApiFileTaskResult<Info>* listener)
        : NuboFileV3Task(nubokit::TASK_TYPE_UPLOAD, listener, listener, session, localPath),
          m_listener(listener),
          m_progress(listener)
    {}

    void perform() override
    {
        const Info info = exec();
        if (!m_listener) {
            return;
        }
        if (m_progress && m_progress->isCanceled()) {
            m_listener->onFailed(0, "cancel", "cancel");
        } else {
            m_listener->onSuccessed(info);
        }
    }
    ApiFileTaskResult<Info>* taskListener() const override { return m_listener; }
    virtual Info exec() = 0;

protected:
    ApiFileTaskResult<Info>* m_listener;
    ApiProcessResult* m_progress;
};

using NuboUploadV3Task = NuboUploadTaskBase<nubokit::FileInfoV3>;

class NuboWriteCloudFileV3Task : public NuboUploadV3Task {
public:
    NuboWriteCloudFileV3Task(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                             const std::string& name, const std::string& secureGuid, const std::string& localPath,
                             const std::vector<std::string>& parentPath, const std::vector<long long>& labelIds,
                             const std::vector<std::string>& labelNames,
                             ApiFileTaskResult<nubokit::FileInfoV3>* listener, const std::string& fileId,
                             bool checkName);

    // Logs "upload_cloud_file_v3[<path>], size: <length>bytes" and runs a CloudFileV3Writer.
    nubokit::FileInfoV3 exec() override;

private:
    std::string m_groupId;
    std::string m_parentId;
    std::string m_name;
    std::string m_secureGuid;
    std::vector<std::string> m_parentPath;
    std::vector<long long> m_labelIds;
    std::vector<std::string> m_labelNames;
    std::string m_fileId;
    bool m_checkName;
};

class NuboWriteRoamingFileV3Task : public NuboUploadV3Task {
public:
    NuboWriteRoamingFileV3Task(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                               const std::string& name, const std::string& secureGuid, const std::string& fileId,
                               const std::string& localPath, const std::vector<long long>& labelIds,
                               const std::vector<std::string>& labelNames,
                               ApiFileTaskResult<nubokit::FileInfoV3>* listener);

    // Logs "upload_roaming_file_v3[<path>], size: <length>bytes" and runs a RoamingFileV3Writer.
    nubokit::FileInfoV3 exec() override;

private:
    std::string m_groupId;
    std::string m_parentId;
    std::string m_name;
    std::string m_secureGuid;
    std::string m_fileId;
    std::vector<long long> m_labelIds;
    std::vector<std::string> m_labelNames;
};

#endif
