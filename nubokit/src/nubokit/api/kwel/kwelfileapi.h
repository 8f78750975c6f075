/*
 * Declares one class that reaches the document service in two styles: overrides that hand the
 * parsed answer to a callback, and blocking members that return it or throw. Where both styles
 * exist they are overloads of one name, told apart by the trailing callback argument, and a
 * private builder makes their common request, so a field changed there changes for both. Uploads
 * and commits are separate calls; with nothing remembered between them, the caller carries ids,
 * keys and digests from one answer to the next call. Argument order differs between members, and
 * since ids, names and stores are mostly plain strings, a swapped pair still compiles.
 */
#ifndef NUBOKIT_API_KWEL_KWELFILEAPI_H
#define NUBOKIT_API_KWEL_KWELFILEAPI_H

// The file API of the document service: the operations of nubokit::IKwelFileApi, and blocking members for
// the file readers and writers, which make one object on the stack per call. A blocking member runs its
// request on the calling thread, returns the parsed record and throws the NuboException family (a refused
// id: NuboResultException(0, "InvalidArgument"), nothing sent; an unusable reply: NuboJsonException with
// the reply's text, secrets masked); it cannot be cancelled. Seven blocking members send the same request
// as their callback twin; requestUnivUpload adds "checkname". Holds no state; any thread may call, also at
// the same time.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/ikwelfileapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/kwelfileargs.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/failinfo.h"
#include "nubokit/model/kwel/fileextrainfo.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/filepath.h"
#include "nubokit/model/kwel/fileuploadpermission.h"
#include "nubokit/model/kwel/jvuploadblocksinfo.h"
#include "nubokit/model/kwel/preversioninfo.h"
#include "nubokit/model/kwel/remarkinfo.h"
#include "nubokit/model/kwel/uploadauthinfo.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"

// Code that holds a nubokit::IKwelFileApi reaches the callback overrides; the blocking members are
// declared without override and need a KwelFileApi object. Both forms of a name must stay declared
// in this class: in C++ a name declared in a derived class hides the overloads of its bases, so
// moving one form into KwelBaseApi would make it vanish from calls on this class.
class KwelFileApi : public nubokit::IKwelFileApi, public KwelBaseApi {
public:
    KwelFileApi();
    // The override compiles only while a base has a virtual destructor, which is what makes
    // deleting through that base run this one.
    ~KwelFileApi() override;

    // As in the other callback members, the callback comes as a weak_ptr, which does not keep its
    // target alive. The caller must hold a shared_ptr to it until the answer has arrived; a
    // callback made as a temporary in the call is gone when the call returns.
    void ping(const nubokit::Session& session, const char* t,
              std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The size stands before the name here, as in the blocked upload requests, while
    // requestUploadFile and requestUploadFileToS3 take the name first.
    void uploadPermission(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                          long long size, const std::string& name,
                          std::weak_ptr<nubokit::INuboCallback<nubokit::FileUploadPermission>> callback) override;
    void getFileInfo(const nubokit::Session& session, const std::string& fileId,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    void getFileExtraInfo(const nubokit::Session& session, const std::string& fileId, const char* extra,
                          std::weak_ptr<nubokit::INuboCallback<nubokit::FileExtraInfo>> callback) override;
    // Does not send the record's "checkname"; the blocking overload does. A caller that depends on
    // that field has to use the blocking form.
    void requestUnivUpload(const nubokit::Session& session, const nubokit::UnivUploadArg& arg,
                           std::weak_ptr<nubokit::INuboCallback<nubokit::UnivUploadAuthInfo>> callback) override;
    // Builds its request with sx3BlockRequest, like the blocking overload, so the same part number
    // rule holds: 3 is sent, while 0 or -1 leaves the field out. The stage is a free string, so a
    // misspelt one is not caught by the compiler.
    void requestSx3BlockInfo(const nubokit::Session& session, const std::string& objectKey, const std::string& stage,
                             const std::string& uploadId, const std::string& contentType, int partNumber,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::Sx3BlockUploadInfo>> callback) override;
    // Has the same parameters as requestBlockedUploadFile, but exists in callback form only.
    void requestBlockedUploadRoamingFile(
        const nubokit::Session& session, const std::string& groupId, const std::string& parentId, const long long& size,
        const std::string& name, const nubokit::BlockInfos& blockInfos,
        std::weak_ptr<nubokit::INuboCallback<nubokit::JVUploadBlocksInfo>> callback) override;
    // The file id is a const char* where the neighbouring ids are strings, so it alone can be
    // null; building a std::string from a null pointer is undefined, so groupId and parentId need
    // "" when there is nothing to pass.
    void commitUnivBlockFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                             const char* fileId, const nubokit::CommitUnivBlockFileArg& arg,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    // Names the file by its id alone, with no group or parent, and shares
    // univBlockRoamingCommitRequest with the blocking overload.
    void commitUpdateUnivBlockRoamingFile(const nubokit::Session& session, const std::string& fileId,
                                          const nubokit::CommitUnivBlockFileArg& arg,
                                          std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    // The argument count picks the overload: with five arguments the result goes to the callback
    // and the call returns nothing, with four the calling thread waits for the returned record.
    // Both start from downloadRequest, so an empty store is left out and isblocks true goes as 1
    // in either form.
    void requestUnivDownloadFile(const nubokit::Session& session, bool isblocks, const std::string& store,
                                 const std::string& fileId,
                                 std::weak_ptr<nubokit::INuboCallback<nubokit::UnivDownloadInfo>> callback) override;
    void
    requestUnivDownloadHistoryFile(const nubokit::Session& session, bool isblocks, const std::string& store,
                                   const std::string& historyId,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::UnivDownloadInfo>> callback) override;
    void requestBlockedUploadFile(const nubokit::Session& session, const std::string& groupId,
                                  const std::string& parentId, const long long& size, const std::string& name,
                                  const nubokit::BlockInfos& blockInfos,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::JVUploadBlocksInfo>> callback) override;
    // Has no blocking twin, unlike commitRoamingFileToS3, which takes a file id in place of the
    // group and parent.
    void commitFileToS3(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                        const nubokit::CommitS3FileArg& arg,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    void commitRoamingFileToS3(const nubokit::Session& session, const std::string& fileId,
                               const nubokit::CommitS3FileArg& arg,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    // The offset and count are pointers so that "not given" can be told from 0, which is a valid
    // offset; the address of a local variable is enough to pass a value.
    void getFiles(const nubokit::Session& session, const std::string& listedId, const std::string& filter,
                  const long long* offset, const long long* count, std::string orderby, std::string order,
                  std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback) override;
    // The result is a list of FailInfo records, so a delivered answer does not by itself mean that
    // each id was handled; the caller has to look through the list. The same goes for moveFiles,
    // copyFiles and moveTmpFiles.
    void deleteFiles(const nubokit::Session& session, const std::string& groupId,
                     const std::vector<std::string>& fileIds,
                     std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback) override;
    // The ids travel in one request, joined into one text by addBatch, not in one request per
    // file. The ids come before the target here and after it in copyFiles.
    void moveFiles(const nubokit::Session& session, const std::string& groupId, const std::vector<std::string>& fileIds,
                   const std::string& targetGroupId, const std::string& targetId,
                   std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback) override;
    // The source and target groups are adjacent strings, source first; exchanging them compiles
    // and asks for a copy in the wrong direction.
    void copyFiles(const nubokit::Session& session, const std::string& groupId, const std::string& targetGroupId,
                   const std::string& targetId, const std::vector<std::string>& fileIds,
                   std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback) override;
    void renameFile(const nubokit::Session& session, const std::string& fileId, const std::string& name,
                    std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getHistories(const nubokit::Session& session, const std::string& fileId,
                      std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::PreVersionInfo>>> callback) override;
    void requestDownloadFile(const nubokit::Session& session, const std::string& fileId,
                             std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadInfo>> callback) override;
    void
    requestBlockedDownloadFile(const nubokit::Session& session, const std::string& fileId,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadBlocksInfo>> callback) override;
    void requestBlockedDownloadHistoryFile(
        const nubokit::Session& session, const std::string& historyId,
        std::weak_ptr<nubokit::INuboCallback<nubokit::JVDownloadBlocksInfo>> callback) override;
    // Answers with a bare string and no file record; a FileInfo comes from a commit call such as
    // commitFile.
    void requestUploadFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                           const std::string& name, const long long& size,
                           std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void commitFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                    const nubokit::CommitFileArg& arg,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    void createBlockedRoamingFile(const nubokit::Session& session, const nubokit::CreateBlockFileArg& arg,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    // Differs from requestUploadFile in taking a hash as well and in answering with an
    // S3UploadAuthInfo record; the FileInfo comes later, from commitFileToS3.
    void requestUploadFileToS3(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                               const std::string& name, const long long& size, const std::string& hash,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::S3UploadAuthInfo>> callback) override;
    void requestDownloadFileFromS3(const nubokit::Session& session, const std::string& fileId,
                                   std::weak_ptr<nubokit::INuboCallback<nubokit::S3DownloadInfo>> callback) override;
    void newFile(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                 const std::string& name, std::weak_ptr<nubokit::INuboCallback<nubokit::FileInfo>> callback) override;
    void getFileRemarks(const nubokit::Session& session, const std::string& fileId, const std::string& filter,
                        const std::string& id,
                        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::RemarkInfo>>> callback) override;
    // Unlike moveFiles it takes neither a source nor a target group, just the ids and the target
    // id.
    void moveTmpFiles(const nubokit::Session& session, const std::vector<std::string>& fileIds,
                      const std::string& targetId,
                      std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FailInfo>>> callback) override;
    void getFilePath(const nubokit::Session& session, const std::string& fileId,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::FilePath>> callback) override;
    void getPreviewUrl(const nubokit::Session& session, const std::string& fileId, const std::string& sid,
                       std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    // The callback type carries no value, so there is no true or false to read: the caller can
    // tell the answer only from which outcome the callback reports.
    void isFileExist(const nubokit::Session& session, const std::string& parentId, const std::string& name,
                     std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void deleteFileTips(const nubokit::Session& session, const std::string& fileId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::TipsDelete>> callback) override;

    // Blocking members.

    // Where a file's contents, or a history version's, can be fetched from a store the caller handles
    // ("store": one store or a composite list; "" lets the service choose). "isblocks" goes as 1 or 0.
    nubokit::UnivDownloadInfo requestUnivDownloadFile(const nubokit::Session& session, bool isblocks,
                                                      const std::string& store, const std::string& fileId);
    // Shares downloadRequest with requestUnivDownloadFile; the collection and the name of the id
    // field are what turn the request from a file into a history version. The last argument must
    // therefore be a history id, and a file id passed by mistake compiles just as well.
    nubokit::UnivDownloadInfo requestUnivDownloadHistoryFile(const nubokit::Session& session, bool isblocks,
                                                             const std::string& store, const std::string& historyId);
    // Also sends the record's "checkname".
    nubokit::UnivUploadAuthInfo requestUnivUpload(const nubokit::Session& session, const nubokit::UnivUploadArg& arg);
    // One step of an Sx3 multipart upload ("uploading", "complete" or "abort"); a part number of 0 or
    // less is left out.
    nubokit::Sx3BlockUploadInfo requestSx3BlockInfo(const nubokit::Session& session, const std::string& objectKey,
                                                    const std::string& stage, const std::string& uploadId,
                                                    const std::string& contentType, int partNumber);
    // Sends what the callback overload sends, since both use univBlockRoamingCommitRequest, but
    // returns the FileInfo to the calling thread or throws.
    nubokit::FileInfo commitUpdateUnivBlockRoamingFile(const nubokit::Session& session, const std::string& fileId,
                                                       const nubokit::CommitUnivBlockFileArg& arg);
    // The jv block-store upload plan for the file's block digests.
    nubokit::JVUploadBlocksInfo requestBlockedUploadFile(const nubokit::Session& session, const std::string& groupId,
                                                         const std::string& parentId, const long long& size,
                                                         const std::string& name,
                                                         const nubokit::BlockInfos& blockInfos);
    // The blocking form of the commit by file id; commitFileToS3, which takes a group and parent,
    // has a callback form only.
    nubokit::FileInfo commitRoamingFileToS3(const nubokit::Session& session, const std::string& fileId,
                                            const nubokit::CommitS3FileArg& arg);

    // The v3 commit of an uploaded file into a folder of a group; the lists are left out when empty.
    nubokit::FileInfoV3 createOrUpdateFile(const nubokit::Session& session, const std::string& groupId,
                                           const std::string& parentId, const char* name, long long size,
                                           const char* sha1, const char* storeId, const std::string& fileId,
                                           const char* store, const std::string& secureGuid,
                                           const std::vector<long long>& labelIds,
                                           const std::vector<std::string>& labelNames,
                                           const std::vector<std::string>& parentPath);
    // v3 download information; "isblocks" goes as "true" or "false".
    nubokit::DownloadInfo requestFileDownload(const nubokit::Session& session, const std::string& groupId,
                                              const std::string& fileId, bool isblocks, const char* store);
    // Takes the file id before the group id, the reverse of requestFileDownload: file "f1" of
    // group "g1" is passed as "g1", "f1" there but as "f1", "g1" here, followed by the history id.
    // The compiler cannot catch a mix-up, as all three are strings.
    nubokit::DownloadInfo requestHistoryFileDownload(const nubokit::Session& session, const std::string& fileId,
                                                     const std::string& groupId, const std::string& historyId,
                                                     bool isblocks, const char* store);

private:
    // The requests that a blocking member shares with its callback twin.
    // The download information of a file or version: "store" when not empty, "isblocks" as a digit.
    std::unique_ptr<SignReqBuilder> downloadRequest(const nubokit::Session& session, const char* collection,
                                                    const char* idName, const std::string& id, bool isblocks,
                                                    const std::string& store);
    // Holds the fields common to both forms of requestUnivUpload. "checkname" must stay out of it,
    // or the callback form would begin to send it too; the blocking form adds it to the returned
    // builder.
    std::unique_ptr<SignReqBuilder> univUploadRequest(const nubokit::Session& session,
                                                      const nubokit::UnivUploadArg& arg);
    // Leaves out a part number of 0 or less for both forms of requestSx3BlockInfo. The returned
    // unique_ptr gives each call a builder of its own, so calls running at the same time share
    // none.
    std::unique_ptr<SignReqBuilder> sx3BlockRequest(const nubokit::Session& session, const std::string& objectKey,
                                                    const std::string& stage, const std::string& uploadId,
                                                    const std::string& contentType, int partNumber);
    // Serves both forms of commitUpdateUnivBlockRoamingFile; commitUnivBlockFile, with its group,
    // parent and nullable file id, does not fit this signature.
    std::unique_ptr<SignReqBuilder> univBlockRoamingCommitRequest(const nubokit::Session& session,
                                                                  const std::string& fileId,
                                                                  const nubokit::CommitUnivBlockFileArg& arg);
    // Serves both forms of requestBlockedUploadFile, so the upload plan is asked for with the same
    // size, name and block digests whichever form is called.
    std::unique_ptr<SignReqBuilder> blockedUploadRequest(const nubokit::Session& session, const std::string& groupId,
                                                         const std::string& parentId, const long long& size,
                                                         const std::string& name,
                                                         const nubokit::BlockInfos& blockInfos);
    // The body of the batch operations: the ids joined into one text, and the target.
    void addBatch(SignReqBuilder& builder, const std::vector<std::string>& fileIds, const std::string& targetId) const;
    // Serves both forms of commitRoamingFileToS3. A field added here reaches the callback and the
    // blocking callers together; one meant for a single form belongs in that member, after the
    // builder is returned.
    std::unique_ptr<SignReqBuilder> s3RoamingCommitRequest(const nubokit::Session& session, const std::string& fileId,
                                                           const nubokit::CommitS3FileArg& arg);
};

#endif
