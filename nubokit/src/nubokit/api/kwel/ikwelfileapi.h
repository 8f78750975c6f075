#ifndef NUBOKIT_API_KWEL_IKWELFILEAPI_H
#define NUBOKIT_API_KWEL_IKWELFILEAPI_H

// The files of the document service: metadata and listings, batch delete, move and copy, renames, history
// versions, upload requests and commits, download information, new files, remarks, paths and preview
// addresses. Every operation takes the signed-in session first and the caller's callback last, returns at
// once and answers through the callback (see "nubokit/inubocallback.h" for its thread); any thread may
// call, also several at once.
//
// Values: an empty std::string is left out of the query and the body; a const char* is left out only when
// null, so "" is sent as an empty value. An id that goes into the path must not be "", "." or "..": such an
// operation sends nothing and fails as onFailed(0, "InvalidArgument", <message naming the argument>). A
// reply that does not give the result fails as onFailed(200, "", <the reply, secrets masked>).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelfileargs.h"
#include "nubokit/inubocallback.h"

namespace nubokit {

class BlockInfos;
class Session;
class FileInfo;
struct FailInfo;
struct FileExtraInfo;
struct FilePath;
struct FileUploadPermission;
struct JVDownloadBlocksInfo;
struct JVDownloadInfo;
struct JVUploadBlocksInfo;
struct PreVersionInfo;
struct RemarkInfo;
struct S3DownloadInfo;
struct S3UploadAuthInfo;
struct Sx3BlockUploadInfo;
struct TipsDelete;
struct UnivDownloadInfo;
struct UnivUploadAuthInfo;

class IKwelFileApi {
public:
    virtual ~IKwelFileApi() = default;

    // `t`, when given, is sent as the query value "t".
    virtual void ping(const Session& session, const char* t, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // A size of 0 or less is left out.
    virtual void uploadPermission(const Session& session, const std::string& groupId, const std::string& parentId,
                                  long long size, const std::string& name,
                                  std::weak_ptr<INuboCallback<FileUploadPermission>> callback) = 0;
    virtual void getFileInfo(const Session& session, const std::string& fileId,
                             std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void getFileExtraInfo(const Session& session, const std::string& fileId, const char* extra,
                                  std::weak_ptr<INuboCallback<FileExtraInfo>> callback) = 0;
    // Never sends the record's "checkname"; the blocking form does.
    virtual void requestUnivUpload(const Session& session, const UnivUploadArg& arg,
                                   std::weak_ptr<INuboCallback<UnivUploadAuthInfo>> callback) = 0;
    // A part number of 0 or less is left out.
    virtual void requestSx3BlockInfo(const Session& session, const std::string& objectKey, const std::string& stage,
                                     const std::string& uploadId, const std::string& contentType, int partNumber,
                                     std::weak_ptr<INuboCallback<Sx3BlockUploadInfo>> callback) = 0;
    virtual void requestBlockedUploadRoamingFile(const Session& session, const std::string& groupId,
                                                 const std::string& parentId, const long long& size,
                                                 const std::string& name, const BlockInfos& blockInfos,
                                                 std::weak_ptr<INuboCallback<JVUploadBlocksInfo>> callback) = 0;
    // A null file id leaves "fileid" out.
    virtual void commitUnivBlockFile(const Session& session, const std::string& groupId, const std::string& parentId,
                                     const char* fileId, const CommitUnivBlockFileArg& arg,
                                     std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void commitUpdateUnivBlockRoamingFile(const Session& session, const std::string& fileId,
                                                  const CommitUnivBlockFileArg& arg,
                                                  std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    // "store": what the caller can handle; the answer's store when the reply names one, else this text.
    virtual void requestUnivDownloadFile(const Session& session, bool isblocks, const std::string& store,
                                         const std::string& fileId,
                                         std::weak_ptr<INuboCallback<UnivDownloadInfo>> callback) = 0;
    virtual void requestUnivDownloadHistoryFile(const Session& session, bool isblocks, const std::string& store,
                                                const std::string& historyId,
                                                std::weak_ptr<INuboCallback<UnivDownloadInfo>> callback) = 0;
    // The same request as requestBlockedUploadRoamingFile.
    virtual void requestBlockedUploadFile(const Session& session, const std::string& groupId,
                                          const std::string& parentId, const long long& size, const std::string& name,
                                          const BlockInfos& blockInfos,
                                          std::weak_ptr<INuboCallback<JVUploadBlocksInfo>> callback) = 0;
    virtual void commitFileToS3(const Session& session, const std::string& groupId, const std::string& parentId,
                                const CommitS3FileArg& arg, std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    // Sends the SHA-1 twice, as "hash" and "sha1".
    virtual void commitRoamingFileToS3(const Session& session, const std::string& fileId, const CommitS3FileArg& arg,
                                       std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    // The files under `listedId`; a null offset or count is left out.
    virtual void getFiles(const Session& session, const std::string& listedId, const std::string& filter,
                          const long long* offset, const long long* count, std::string orderby, std::string order,
                          std::weak_ptr<INuboCallback<std::vector<FileInfo>>> callback) = 0;
    // The batch operations answer the items that failed; a reply without "faillist" is an empty list.
    virtual void deleteFiles(const Session& session, const std::string& groupId,
                             const std::vector<std::string>& fileIds,
                             std::weak_ptr<INuboCallback<std::vector<FailInfo>>> callback) = 0;
    virtual void moveFiles(const Session& session, const std::string& groupId, const std::vector<std::string>& fileIds,
                           const std::string& targetGroupId, const std::string& targetId,
                           std::weak_ptr<INuboCallback<std::vector<FailInfo>>> callback) = 0;
    // Note the argument order, unlike moveFiles.
    virtual void copyFiles(const Session& session, const std::string& groupId, const std::string& targetGroupId,
                           const std::string& targetId, const std::vector<std::string>& fileIds,
                           std::weak_ptr<INuboCallback<std::vector<FailInfo>>> callback) = 0;
    virtual void renameFile(const Session& session, const std::string& fileId, const std::string& name,
                            std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void getHistories(const Session& session, const std::string& fileId,
                              std::weak_ptr<INuboCallback<std::vector<PreVersionInfo>>> callback) = 0;
    virtual void requestDownloadFile(const Session& session, const std::string& fileId,
                                     std::weak_ptr<INuboCallback<JVDownloadInfo>> callback) = 0;
    virtual void requestBlockedDownloadFile(const Session& session, const std::string& fileId,
                                            std::weak_ptr<INuboCallback<JVDownloadBlocksInfo>> callback) = 0;
    virtual void requestBlockedDownloadHistoryFile(const Session& session, const std::string& historyId,
                                                   std::weak_ptr<INuboCallback<JVDownloadBlocksInfo>> callback) = 0;
    // Answers the reply's "upload_url".
    virtual void requestUploadFile(const Session& session, const std::string& groupId, const std::string& parentId,
                                   const std::string& name, const long long& size,
                                   std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void commitFile(const Session& session, const std::string& groupId, const std::string& parentId,
                            const CommitFileArg& arg, std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void createBlockedRoamingFile(const Session& session, const CreateBlockFileArg& arg,
                                          std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void requestUploadFileToS3(const Session& session, const std::string& groupId, const std::string& parentId,
                                       const std::string& name, const long long& size, const std::string& hash,
                                       std::weak_ptr<INuboCallback<S3UploadAuthInfo>> callback) = 0;
    virtual void requestDownloadFileFromS3(const Session& session, const std::string& fileId,
                                           std::weak_ptr<INuboCallback<S3DownloadInfo>> callback) = 0;
    virtual void newFile(const Session& session, const std::string& groupId, const std::string& parentId,
                         const std::string& name, std::weak_ptr<INuboCallback<FileInfo>> callback) = 0;
    virtual void getFileRemarks(const Session& session, const std::string& fileId, const std::string& filter,
                                const std::string& id,
                                std::weak_ptr<INuboCallback<std::vector<RemarkInfo>>> callback) = 0;
    virtual void moveTmpFiles(const Session& session, const std::vector<std::string>& fileIds,
                              const std::string& targetId,
                              std::weak_ptr<INuboCallback<std::vector<FailInfo>>> callback) = 0;
    virtual void getFilePath(const Session& session, const std::string& fileId,
                             std::weak_ptr<INuboCallback<FilePath>> callback) = 0;
    // `sid` is the session id the preview page signs in with; answers the reply's "previewurl".
    virtual void getPreviewUrl(const Session& session, const std::string& fileId, const std::string& sid,
                               std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void isFileExist(const Session& session, const std::string& parentId, const std::string& name,
                             std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The id's leading decimal number names the file (leading zeros, a plus sign and what follows are lost).
    virtual void deleteFileTips(const Session& session, const std::string& fileId,
                                std::weak_ptr<INuboCallback<TipsDelete>> callback) = 0;
};

} // namespace nubokit

#endif
