/*
 * Offers creation, copying, moving, deletion, renaming, lookup, preview and download of files,
 * each as one request whose outcome goes to the callback. The public methods override the
 * interface that callers see, while KwelBaseApi supplies the building and sending beneath them.
 * The two private builders hold the path forms that several methods share. Optional inputs are
 * pointers, so that null can be told from an empty or zero value.
 */
#ifndef NUBOKIT_API_KWEL_V3_KWELV3FILEAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3FILEAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3fileapi.h"

// The v3 file family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelV3FileApi : public nubokit::IKwelV3FileApi, public KwelBaseApi {
public:
    // Takes nothing, because the session comes with each call and is not kept.
    KwelV3FileApi();
    // Overrides a virtual destructor, so deleting the object through the interface also runs this
    // class's destructor.
    ~KwelV3FileApi() override;

    // Creates an empty file under the given parent and reports the new file's record.
    void newFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                 const std::string& name, std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfoV3>> callback) override;
    // Takes the same arguments as newFile but posts to the plain "/files" path.
    void newFolder(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                   const std::string& name,
                   std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfoV3>> callback) override;
    // The source group goes into the path and the target group into the body, so the two may
    // differ.
    void copyFile(const nubokit::Session& session, const std::string& groupId, const std::string& fileId,
                  const std::string& targetParentId, const std::string& targetGroupId,
                  std::weak_ptr<nubokit::INuboCallback<nubokit::BatchSyncResultV3>> callback) override;
    // Several files share one target folder and group, and one result covers the batch.
    void copyFiles(const nubokit::Session& session, const std::string& groupId, const std::vector<std::string>& fileIds,
                   const std::string& targetParentId, const std::string& targetGroupId,
                   std::weak_ptr<nubokit::INuboCallback<nubokit::BatchResultV3>> callback) override;
    // The target group is a pointer here: null omits it from the request, which copyFile's
    // reference cannot express.
    void moveFile(const nubokit::Session& session, const std::string& groupId, const std::string& fileId,
                  const std::string& targetParentId, const char* targetGroupId,
                  std::weak_ptr<nubokit::INuboCallback<nubokit::BatchSyncResultV3>> callback) override;
    // Follows moveFile's rule for a null target group, applied once for the whole list.
    void moveFiles(const nubokit::Session& session, const std::string& groupId, const std::vector<std::string>& fileIds,
                   const std::string& targetParentId, const char* targetGroupId,
                   std::weak_ptr<nubokit::INuboCallback<nubokit::BatchResultV3>> callback) override;
    // Reports only success or failure; use deleteFiles, even with one id, when the batch result is
    // needed.
    void deleteFile(const nubokit::Session& session, const std::string& groupId, const std::string& fileId,
                    std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The list goes into a single request, not one request for each file.
    void deleteFiles(const nubokit::Session& session, const std::string& groupId,
                     const std::vector<std::string>& fileIds,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::BatchResultV3>> callback) override;
    // Changes the name alone; parent and group cannot be altered through this call.
    void renameFile(const nubokit::Session& session, const std::string& groupId, const std::string& fileId,
                    const std::string& name,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfoV3>> callback) override;
    // Reads the record of one file by group and file id, without changing it.
    void getFileInfo(const nubokit::Session& session, const std::string& groupId, const std::string& fileId,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfoV3>> callback) override;
    // Makes one request per call and does not poll, so a caller following a task has to call
    // again.
    void getBatchTaskProgress(const nubokit::Session& session, const std::string& groupId, const std::string& taskId,
                              std::weak_ptr<nubokit::INuboCallback<nubokit::BatchProgress>> callback) override;
    // Hands back a string, not a record. The file id comes first, since the group is optional.
    void getPreviewUrl(const nubokit::Session& session, const std::string& fileId, const char* groupId, bool recycle,
                       std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    // Only the group, parent and secure guid are references; the other fields are pointers, and
    // size and parentPath are left out when null.
    void createOrUpdateFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                            const char* name, const long long* size, const char* sha1,
                            const std::vector<std::string>* parentPath, const char* storeId, const char* fileId,
                            const char* store, const std::string& secureGuid,
                            std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfoV3>> callback) override;
    // Delivers a DownloadInfo record through the callback and not the file's content.
    void requestFileDownload(const nubokit::Session& session, const std::string& groupId, const std::string& fileId,
                             bool isblocks, const char* store,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::DownloadInfo>> callback) override;
    // Adds a history id to what requestFileDownload takes, and answers with the same record type.
    void requestHistoryFileDownload(const nubokit::Session& session, const std::string& fileId,
                                    const std::string& groupId, const std::string& historyId, bool isblocks,
                                    const char* store,
                                    std::weak_ptr<nubokit::INuboCallback<nubokit::DownloadInfo>> callback) override;

private:
    // "/api/v3/groups/<group id>/files/<file id>".
    std::unique_ptr<SignReqBuilder> fileRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                const std::string& groupId, const std::string& fileId);
    // A batch of the group's files at `action` ("/files/batch/copy/" and the like), the ids as numbers in
    // "fileids".
    std::unique_ptr<SignReqBuilder> batchRequest(const nubokit::Session& session, const std::string& groupId,
                                                 const char* action, const std::vector<std::string>& fileIds);
};

#endif
