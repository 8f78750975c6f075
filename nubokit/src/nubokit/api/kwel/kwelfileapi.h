#ifndef NUBOKIT_API_KWEL_KWELFILEAPI_H
#define NUBOKIT_API_KWEL_KWELFILEAPI_H

// The file API of the document service. Its blocking members serve the file readers and writers, which
// make one object on the stack per call: each runs its request on the calling thread, returns the parsed
// record and throws the NuboException family (a refused id: NuboResultException(0, "InvalidArgument"),
// nothing sent; an unusable reply: NuboJsonException with the reply's text, secrets masked). They cannot
// be cancelled. Holds no state; any thread may call, also at the same time.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/kwelfileargs.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/jvuploadblocksinfo.h"
#include "nubokit/model/kwel/uploadauthinfo.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"

namespace nubokit {
class BlockInfos;
} // namespace nubokit

class KwelFileApi : public KwelBaseApi {
public:
    KwelFileApi();
    ~KwelFileApi() override;

    // Where a file's contents, or a history version's, can be fetched from a store the caller handles
    // ("store": one store or a composite list; "" lets the service choose). "isblocks" goes as 1 or 0.
    nubokit::UnivDownloadInfo requestUnivDownloadFile(const nubokit::Session& session, bool isblocks,
                                                      const std::string& store, const std::string& fileId);
    nubokit::UnivDownloadInfo requestUnivDownloadHistoryFile(const nubokit::Session& session, bool isblocks,
                                                             const std::string& store, const std::string& historyId);
    // Also sends the record's "checkname".
    nubokit::UnivUploadAuthInfo requestUnivUpload(const nubokit::Session& session, const nubokit::UnivUploadArg& arg);
    // One step of an Sx3 multipart upload ("uploading", "complete" or "abort"); a part number of 0 or
    // less is left out.
    nubokit::Sx3BlockUploadInfo requestSx3BlockInfo(const nubokit::Session& session, const std::string& objectKey,
                                                    const std::string& stage, const std::string& uploadId,
                                                    const std::string& contentType, int partNumber);
    nubokit::FileInfo commitUpdateUnivBlockRoamingFile(const nubokit::Session& session, const std::string& fileId,
                                                       const nubokit::CommitUnivBlockFileArg& arg);
    // The jv block-store upload plan for the file's block digests.
    nubokit::JVUploadBlocksInfo requestBlockedUploadFile(const nubokit::Session& session, const std::string& groupId,
                                                         const std::string& parentId, const long long& size,
                                                         const std::string& name,
                                                         const nubokit::BlockInfos& blockInfos);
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
    nubokit::DownloadInfo requestHistoryFileDownload(const nubokit::Session& session, const std::string& fileId,
                                                     const std::string& groupId, const std::string& historyId,
                                                     bool isblocks, const char* store);

private:
    // The requests that a blocking member shares with its callback twin.
    std::unique_ptr<SignReqBuilder> univDownloadRequest(const nubokit::Session& session, const char* collection,
                                                        const char* idName, const std::string& id, bool isblocks,
                                                        const std::string& store);
    std::unique_ptr<SignReqBuilder> univUploadRequest(const nubokit::Session& session,
                                                      const nubokit::UnivUploadArg& arg);
    std::unique_ptr<SignReqBuilder> sx3BlockRequest(const nubokit::Session& session, const std::string& objectKey,
                                                    const std::string& stage, const std::string& uploadId,
                                                    const std::string& contentType, int partNumber);
    std::unique_ptr<SignReqBuilder> univBlockRoamingCommitRequest(const nubokit::Session& session,
                                                                  const std::string& fileId,
                                                                  const nubokit::CommitUnivBlockFileArg& arg);
    std::unique_ptr<SignReqBuilder> blockedUploadRequest(const nubokit::Session& session, const std::string& groupId,
                                                         const std::string& parentId, const long long& size,
                                                         const std::string& name,
                                                         const nubokit::BlockInfos& blockInfos);
    std::unique_ptr<SignReqBuilder> s3RoamingCommitRequest(const nubokit::Session& session, const std::string& fileId,
                                                           const nubokit::CommitS3FileArg& arg);
};

#endif
