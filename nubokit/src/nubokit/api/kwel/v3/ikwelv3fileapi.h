#ifndef NUBOKIT_API_KWEL_V3_IKWELV3FILEAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3FILEAPI_H

// Files and folders of a group's v3 file space: creating empty files and folders, committing stored
// content, renaming and reading files, copying, moving and deleting one file or a set (a set runs as a
// server task whose progress the caller polls), preview addresses and download information. The Kwel facade
// owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A group, file or history id goes into the path as one
// percent-encoded segment; "", "." and ".." send nothing and reach the callback as
// onFailed(0, "InvalidArgument", message). Ids that travel as numbers (the parent of a new file, the file
// ids of a batch, copy and move targets, the preview's group) are read as their leading decimal number, 0
// when there is none. A null pointer leaves its value out; free texts are sent as query values. A reply that
// does not read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/v3/batchresultv3.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"

namespace nubokit {

class Session;

class IKwelV3FileApi {
public:
    virtual ~IKwelV3FileApi() = default;

    // An empty file under the parent folder; "parentid" goes as a number, an empty name is left out. The one
    // v3 operation that runs over the host's address list.
    virtual void newFile(const Session& session, const std::string& groupId, const std::string& parentId,
                         const std::string& name, std::weak_ptr<INuboCallback<FileInfoV3>> callback) = 0;
    // "parentid" goes as a text here; empty texts are left out.
    virtual void newFolder(const Session& session, const std::string& groupId, const std::string& parentId,
                           const std::string& name, std::weak_ptr<INuboCallback<FileInfoV3>> callback) = 0;
    // Completed at once: the ids the service reports. An empty target group goes as 0.
    virtual void copyFile(const Session& session, const std::string& groupId, const std::string& fileId,
                          const std::string& targetParentId, const std::string& targetGroupId,
                          std::weak_ptr<INuboCallback<BatchSyncResultV3>> callback) = 0;
    // A server task: poll its id with getBatchTaskProgress. An empty list is sent as [].
    virtual void copyFiles(const Session& session, const std::string& groupId, const std::vector<std::string>& fileIds,
                           const std::string& targetParentId, const std::string& targetGroupId,
                           std::weak_ptr<INuboCallback<BatchResultV3>> callback) = 0;
    // A null target group leaves "target_groupid" out.
    virtual void moveFile(const Session& session, const std::string& groupId, const std::string& fileId,
                          const std::string& targetParentId, const char* targetGroupId,
                          std::weak_ptr<INuboCallback<BatchSyncResultV3>> callback) = 0;
    virtual void moveFiles(const Session& session, const std::string& groupId, const std::vector<std::string>& fileIds,
                           const std::string& targetParentId, const char* targetGroupId,
                           std::weak_ptr<INuboCallback<BatchResultV3>> callback) = 0;
    virtual void deleteFile(const Session& session, const std::string& groupId, const std::string& fileId,
                            std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void deleteFiles(const Session& session, const std::string& groupId,
                             const std::vector<std::string>& fileIds,
                             std::weak_ptr<INuboCallback<BatchResultV3>> callback) = 0;
    // An empty name sends the request without a body.
    virtual void renameFile(const Session& session, const std::string& groupId, const std::string& fileId,
                            const std::string& name, std::weak_ptr<INuboCallback<FileInfoV3>> callback) = 0;
    virtual void getFileInfo(const Session& session, const std::string& groupId, const std::string& fileId,
                             std::weak_ptr<INuboCallback<FileInfoV3>> callback) = 0;
    // An empty task id is left out of the query.
    virtual void getBatchTaskProgress(const Session& session, const std::string& groupId, const std::string& taskId,
                                      std::weak_ptr<INuboCallback<BatchProgress>> callback) = 0;
    // The preview address, "" when the reply names none; `recycle` for a file in the recycle bin.
    virtual void getPreviewUrl(const Session& session, const std::string& fileId, const char* groupId, bool recycle,
                               std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    // A file record for content already stored, or an update of the record named by `fileId`. The values
    // are sent as given; the pointed-to size and list are read before the operation returns.
    virtual void createOrUpdateFile(const Session& session, const std::string& groupId, const std::string& parentId,
                                    const char* name, const long long* size, const char* sha1,
                                    const std::vector<std::string>* parentPath, const char* storeId, const char* fileId,
                                    const char* store, const std::string& secureGuid,
                                    std::weak_ptr<INuboCallback<FileInfoV3>> callback) = 0;
    virtual void requestFileDownload(const Session& session, const std::string& groupId, const std::string& fileId,
                                     bool isblocks, const char* store,
                                     std::weak_ptr<INuboCallback<DownloadInfo>> callback) = 0;
    virtual void requestHistoryFileDownload(const Session& session, const std::string& fileId,
                                            const std::string& groupId, const std::string& historyId, bool isblocks,
                                            const char* store, std::weak_ptr<INuboCallback<DownloadInfo>> callback) = 0;
};

} // namespace nubokit

#endif
