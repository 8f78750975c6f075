#ifndef NUBOKIT_FILE_V2_WRITER_FILEWRITER_H
#define NUBOKIT_FILE_V2_WRITER_FILEWRITER_H

// The v2 writer, the older generation of FileV3Writer: it uploads one local file as the new content of a
// roaming file through the same walk over the store list (FileWriterBase), with the jv block store as a fifth
// store, an S3 step that commits by itself, and the roaming-file commits of the file API. It never renames,
// lets "SpaceFull" move on to the next store, and commits whatever a transfer stored, a cancel notwithstanding.

#include <string>
#include <vector>

#include "nubokit/file/filewriterbase.h"
#include "nubokit/model/kwel/fileinfo.h"

class FileWriter : public FileWriterBase<nubokit::FileInfo> {
public:
    ~FileWriter() override;

    void uploadFile(nubokit::FileInfo& info, const std::string& store, std::string* proxy) override;
    using FileWriterBase<nubokit::FileInfo>::uploadFile;

    // False (the walk stops) for "fileSizeLimit", "SpaceNotEnough", "folderNotExists", "GroupNotExists",
    // "NotGroupMember" and "groupDeny" in any letter case; true for every other text and for null.
    static bool supportCdnRetry(const char* result);

    // The jv block store: the block digests, the service's plan for them, the enciphered blocks, then the
    // commit with the plan's "stoid" and "file_meta" and the blocks' commit metas.
    void uploadToJV(nubokit::FileInfo& info, std::string* proxy);
    // The whole S3 step, upload and commit, without events.
    virtual void uploadToS3(nubokit::FileInfo& info, const nubokit::S3UploadAuthInfo& auth) = 0;

protected:
    FileWriter(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
               const std::string& name, const std::string& secureGuid, const std::string& localPath,
               ApiProcessResult* progress);

    // Commits with the file's length, which must still be the one hashed; the texts may be null.
    virtual nubokit::FileInfo commitFile(const std::string& store, std::string* proxy, const std::string& sha1,
                                         const char* storId, const char* fileMeta,
                                         std::vector<std::string>* commitMetas) = 0;

    bool supportsNextStore(const char* result) const override;
    nubokit::FileInfo commitTransferred(const std::string& store, std::string* proxy, const std::string& sha1) override;
};

class RoamingFileWriter : public FileWriter {
public:
    // Uploads the file as the content of the roaming file `fileId`.
    RoamingFileWriter(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                      const std::string& name, const std::string& secureGuid, const std::string& fileId,
                      const std::string& localPath, ApiProcessResult* progress);

    void uploadToS3(nubokit::FileInfo& info, const nubokit::S3UploadAuthInfo& auth) override;

protected:
    nubokit::FileInfo commitFile(const std::string& store, std::string* proxy, const std::string& sha1,
                                 const char* storId, const char* fileMeta,
                                 std::vector<std::string>* commitMetas) override;

private:
    std::string m_fileId;
};

#endif
