#include "nubokit/api/kwel/kwelfileapi.h"

#include "nubokit/model/kwel/blockinfos.h"

namespace {

// A secure GUID that points to an empty text is no GUID.
void addSecureGuid(SignReqBuilder& builder, const char* secureGuid)
{
    if (secureGuid && *secureGuid) {
        builder.addBody("secure_guid", secureGuid);
    }
}

void addCommitMetas(SignReqBuilder& builder, const std::vector<std::string>& commitMetas)
{
    builder.addBody("commit_metas", "commit_meta", commitMetas);
}

// The members of a univ block commit.
void addUnivBlockCommit(SignReqBuilder& builder, const nubokit::CommitUnivBlockFileArg& arg)
{
    builder.addBody("name", arg.name)
        .addBody("size", arg.size)
        .addBody("sha1", arg.sha1)
        .addBody("store", arg.store)
        .addBody("storid", arg.storid)
        .addBody("file_meta", arg.file_meta)
        .addBody("object_key", arg.object_key);
    addSecureGuid(builder, arg.secure_guid);
    addCommitMetas(builder, arg.commit_metas);
}

void addS3Commit(SignReqBuilder& builder, const nubokit::CommitS3FileArg& arg)
{
    builder.addBody("name", arg.name)
        .addBody("size", arg.size)
        .addBody("sha1", arg.sha1)
        .addBody("key", arg.key)
        .addBody("secure_guid", arg.secure_guid);
}

} // namespace

KwelFileApi::KwelFileApi() = default;

KwelFileApi::~KwelFileApi() = default;

// Blocking members.

nubokit::UnivDownloadInfo KwelFileApi::requestUnivDownloadFile(const nubokit::Session& session, bool isblocks,
                                                               const std::string& store, const std::string& fileId)
{
    auto builder = univDownloadRequest(session, "/api/files", "fileId", fileId, isblocks, store);
    return fetchRecord<nubokit::UnivDownloadInfo>(*builder, Targets::IpList, store);
}

nubokit::UnivDownloadInfo KwelFileApi::requestUnivDownloadHistoryFile(const nubokit::Session& session, bool isblocks,
                                                                      const std::string& store,
                                                                      const std::string& historyId)
{
    auto builder = univDownloadRequest(session, "/api/history", "historyId", historyId, isblocks, store);
    return fetchRecord<nubokit::UnivDownloadInfo>(*builder, Targets::IpList, store);
}

nubokit::UnivUploadAuthInfo KwelFileApi::requestUnivUpload(const nubokit::Session& session,
                                                           const nubokit::UnivUploadArg& arg)
{
    auto builder = univUploadRequest(session, arg);
    builder->addBody("checkname", arg.checkname);
    return fetchRecord<nubokit::UnivUploadAuthInfo>(*builder, Targets::IpList, arg.store);
}

nubokit::Sx3BlockUploadInfo KwelFileApi::requestSx3BlockInfo(const nubokit::Session& session,
                                                             const std::string& objectKey, const std::string& stage,
                                                             const std::string& uploadId,
                                                             const std::string& contentType, int partNumber)
{
    auto builder = sx3BlockRequest(session, objectKey, stage, uploadId, contentType, partNumber);
    return fetchRecord<nubokit::Sx3BlockUploadInfo>(*builder, Targets::IpList);
}

nubokit::FileInfo KwelFileApi::commitUpdateUnivBlockRoamingFile(const nubokit::Session& session,
                                                                const std::string& fileId,
                                                                const nubokit::CommitUnivBlockFileArg& arg)
{
    auto builder = univBlockRoamingCommitRequest(session, fileId, arg);
    return fetchRecord<nubokit::FileInfo>(*builder, Targets::IpList);
}

nubokit::JVUploadBlocksInfo KwelFileApi::requestBlockedUploadFile(const nubokit::Session& session,
                                                                  const std::string& groupId,
                                                                  const std::string& parentId, const long long& size,
                                                                  const std::string& name,
                                                                  const nubokit::BlockInfos& blockInfos)
{
    auto builder = blockedUploadRequest(session, groupId, parentId, size, name, blockInfos);
    return fetchRecord<nubokit::JVUploadBlocksInfo>(*builder, Targets::IpList);
}

nubokit::FileInfo KwelFileApi::commitRoamingFileToS3(const nubokit::Session& session, const std::string& fileId,
                                                     const nubokit::CommitS3FileArg& arg)
{
    auto builder = s3RoamingCommitRequest(session, fileId, arg);
    return fetchRecord<nubokit::FileInfo>(*builder, Targets::Default);
}

nubokit::FileInfoV3 KwelFileApi::createOrUpdateFile(const nubokit::Session& session, const std::string& groupId,
                                                    const std::string& parentId, const char* name, long long size,
                                                    const char* sha1, const char* storeId, const std::string& fileId,
                                                    const char* store, const std::string& secureGuid,
                                                    const std::vector<long long>& labelIds,
                                                    const std::vector<std::string>& labelNames,
                                                    const std::vector<std::string>& parentPath)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/v3/groups").addPathSegment("groupId", groupId).addPath("/files");
    builder->addBody("parentid", parentId).addBody("name", name).addBody("size", size).addBody("sha1", sha1);
    if (!parentPath.empty()) {
        builder->addBody("parent_path", parentPath);
    }
    builder->addBody("storeid", storeId)
        .addBody("fileid", fileId)
        .addBody("store", store)
        .addBody("secure_guid", secureGuid);
    if (!labelIds.empty()) {
        builder->addBody("label_ids", labelIds);
    }
    if (!labelNames.empty()) {
        builder->addBody("label_names", labelNames);
    }
    return fetchRecord<nubokit::FileInfoV3>(*builder, Targets::IpList);
}

nubokit::DownloadInfo KwelFileApi::requestFileDownload(const nubokit::Session& session, const std::string& groupId,
                                                       const std::string& fileId, bool isblocks, const char* store)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/groups")
        .addPathSegment("groupId", groupId)
        .addPath("/files")
        .addPathSegment("fileId", fileId)
        .addPath("/download");
    builder->addParameter("isblocks", isblocks).addQueryValue("store", store);
    return fetchRecord<nubokit::DownloadInfo>(*builder, Targets::IpList);
}

nubokit::DownloadInfo KwelFileApi::requestHistoryFileDownload(const nubokit::Session& session,
                                                              const std::string& fileId, const std::string& groupId,
                                                              const std::string& historyId, bool isblocks,
                                                              const char* store)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/files")
        .addPathSegment("fileId", fileId)
        .addPath("/histories")
        .addPathSegment("historyId", historyId)
        .addPath("/download");
    builder->addParameter("groupid", groupId).addParameter("isblocks", isblocks).addQueryValue("store", store);
    return fetchRecord<nubokit::DownloadInfo>(*builder, Targets::IpList);
}

// Requests shared by the two forms.

std::unique_ptr<SignReqBuilder> KwelFileApi::univDownloadRequest(const nubokit::Session& session,
                                                                 const char* collection, const char* idName,
                                                                 const std::string& id, bool isblocks,
                                                                 const std::string& store)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(collection).addPathSegment(idName, id).addPath("/download");
    builder->addParameter("store", store).addParameter("isblocks", isblocks ? 1 : 0);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::univUploadRequest(const nubokit::Session& session,
                                                               const nubokit::UnivUploadArg& arg)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/files/upload/univ_request");
    builder->addBody("store", arg.store)
        .addBody("groupid", arg.groupid)
        .addBody("parentid", arg.parentid)
        .addBody("name", arg.name)
        .addBody("sha1", arg.sha1)
        .addBody("size", arg.size)
        .addBody("type", arg.type)
        .addBody("check_exist", arg.check_exist);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::sx3BlockRequest(const nubokit::Session& session,
                                                             const std::string& objectKey, const std::string& stage,
                                                             const std::string& uploadId,
                                                             const std::string& contentType, int partNumber)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/files/upload/sx3_block");
    builder->addBody("objectkey", objectKey)
        .addBody("stage", stage)
        .addBody("uploadid", uploadId)
        .addBody("content_type", contentType);
    if (partNumber > 0) {
        builder->addBody("part_number", partNumber);
    }
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::univBlockRoamingCommitRequest(const nubokit::Session& session,
                                                                           const std::string& fileId,
                                                                           const nubokit::CommitUnivBlockFileArg& arg)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/roamingfiles/blocked").addPathSegment("fileId", fileId);
    addUnivBlockCommit(*builder, arg);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::blockedUploadRequest(const nubokit::Session& session,
                                                                  const std::string& groupId,
                                                                  const std::string& parentId, const long long& size,
                                                                  const std::string& name,
                                                                  const nubokit::BlockInfos& blockInfos)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/files/upload/request");
    builder->addBody("groupid", groupId)
        .addBody("parentid", parentId)
        .addBody("size", size)
        .addBody("name", name)
        .addBody("blockinfos", blockInfos.getBlocks());
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelFileApi::s3RoamingCommitRequest(const nubokit::Session& session,
                                                                    const std::string& fileId,
                                                                    const nubokit::CommitS3FileArg& arg)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    builder->addPath("/api/roamingfiles").addPathSegment("fileId", fileId).addPath("/commit");
    addS3Commit(*builder, arg);
    builder->addBody("hash", arg.sha1);
    return builder;
}
