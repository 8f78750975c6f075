#ifndef NUBOKIT_NUBOFILE_H
#define NUBOKIT_NUBOFILE_H

// The file facade (nubokit::INuboFile): each operation wraps the caller's callback in a file adapter, makes the
// matching file task and runs it on the pool of its kind, or at once on the calling thread when the callback
// is not asynchronous. It holds no state and takes no lock.

#include "nubokit/inubofile.h"

class NuboTask;

class NuboFile : public nubokit::INuboFile {
public:
    void readRoamingFile(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                         std::weak_ptr<nubokit::INuboFileCallbackVoid> callback) override;
    void readHistoryFile(const nubokit::Session& session, const std::string& historyId, const std::string& localPath,
                         std::weak_ptr<nubokit::INuboFileCallbackVoid> callback) override;
    void writeRoamingFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                          const std::string& name, const std::string& secureGuid, const std::string& fileId,
                          const std::string& localPath,
                          std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfo>> callback) override;
    void readCloudFileV3(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                         const std::string& groupId, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback) override;
    void readHistoryFileV3(const nubokit::Session& session, const std::string& fileId, const std::string& historyId,
                           const std::string& localPath, const std::string& groupId,
                           std::weak_ptr<nubokit::INuboFileCallbackVoid> callback) override;
    void writeCloudFileV3(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                          const std::string& name, const std::string& secureGuid, const std::string& localPath,
                          const std::vector<std::string>& parentPath,
                          std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfoV3>> callback,
                          const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
                          const std::string& fileId, bool checkName) override;
    void writeRoamingFileV3(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                            const std::string& name, const std::string& secureGuid, const std::string& fileId,
                            const std::string& localPath,
                            std::weak_ptr<nubokit::INuboFileCallback<nubokit::FileInfoV3>> callback,
                            const std::vector<long long>& labelIds,
                            const std::vector<std::string>& labelNames) override;

    // Takes `task`: queued on the pool of its type when `async`, else run on the calling thread and deleted.
    void execute(NuboTask* task, bool async);
};

#endif
