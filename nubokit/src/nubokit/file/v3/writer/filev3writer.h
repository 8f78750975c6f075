#ifndef NUBOKIT_FILE_V3_WRITER_FILEV3WRITER_H
#define NUBOKIT_FILE_V3_WRITER_FILEV3WRITER_H

// The v3 writer uploads one local file into a group, as a new or updated cloud file or as a roaming file:
// for each store of the upload list it asks for an authorisation, puts the bytes into the store the answer
// names (Sx3 single or multipart, Qiniu, S3) and commits the file through the v3 file API, until one store
// succeeds or a failure stops the walk (FileWriterBase). A name the service answers for a file whose name is
// taken replaces the writer's for the rest of the upload; bytes the Sx3 store already holds are committed
// without a transfer.

#include <string>
#include <vector>

#include "nubokit/file/filewriterbase.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"

class FileV3Writer : public FileWriterBase<nubokit::FileInfoV3> {
public:
    ~FileV3Writer() override;

    void uploadFile(nubokit::FileInfoV3& info, const std::string& store, std::string* proxy) override;
    using FileWriterBase<nubokit::FileInfoV3>::uploadFile;

    // False (the walk stops) for "fileSizeLimit", "SpaceNotEnough", "folderNotExists", "GroupNotExists",
    // "NotGroupMember", "groupDeny" and "SpaceFull" in any letter case; true for every other text and for null.
    static bool supportCdnRetry(const char* result);

    // S3 takes no proxy: its events and its commit name none.
    void uploadToS3(nubokit::FileInfoV3& info, const nubokit::S3UploadAuthInfo& auth);

protected:
    FileV3Writer(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                 const std::string& name, const std::string& secureGuid, const std::string& localPath,
                 const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames, bool checkName,
                 ApiProcessResult* progress, const std::string& fileId, const std::vector<std::string>& parentPath,
                 bool roaming);

    // Commits with the file's length, which must still be the one hashed, and `sha1` as the store gave it.
    nubokit::FileInfoV3 commitFile(const std::string& store, std::string* proxy, const std::string& sha1, bool exist,
                                   const char* storeId);

    bool supportsNextStore(const char* result) const override;
    bool checksName() const override;
    bool watchesResumeAndCancel() const override;
    nubokit::FileInfoV3 commitTransferred(const std::string& store, std::string* proxy,
                                          const std::string& sha1) override;

    std::vector<long long> m_labelIds;
    std::vector<std::string> m_labelNames;
    bool m_checkName;
    // Empty: a new file.
    std::string m_fileId;
    std::vector<std::string> m_parentPath;
    // Marks the commit's events as a roaming file's.
    bool m_roaming;
};

class CloudFileV3Writer : public FileV3Writer {
public:
    // An empty `fileId` makes a new file, else updates that one; `parentPath` names the folders to make.
    CloudFileV3Writer(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                      const std::string& name, const std::string& secureGuid, const std::string& localPath,
                      ApiProcessResult* progress, const std::vector<std::string>& parentPath,
                      const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
                      const std::string& fileId, bool checkName);
};

class RoamingFileV3Writer : public FileV3Writer {
public:
    // Never asks for a name check and sends no parent path.
    RoamingFileV3Writer(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                        const std::string& name, const std::string& secureGuid, const std::string& fileId,
                        const std::string& localPath, ApiProcessResult* progress,
                        const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames);
};

#endif
