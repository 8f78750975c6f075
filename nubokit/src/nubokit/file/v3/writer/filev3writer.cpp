/*
 * Uploads a local file into a group and commits it as a cloud or roaming file. uploadFile serves
 * one store: it gets an authorisation, takes over a name the service may answer, then either
 * commits bytes already held or runs the transfer for the store named. commitFile makes the commit
 * request from the writer's current members, so what uploadFile changes in m_name shows there. The
 * small overrides answer questions that FileWriterBase asks during its walk, and the two
 * subclasses only fix constructor arguments.
 */
#include "nubokit/file/v3/writer/filev3writer.h"

#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/store/s3api.h"
#include "nubokit/store/storetype.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

namespace {

// One entry more than the v2 writer's list: "SpaceFull" ends the walk here. The count is taken
// from the array, so adding a text is enough to make it stop the walk.
const char* const STOPPING_RESULTS[] = {"fileSizeLimit",  "SpaceNotEnough", "folderNotExists", "GroupNotExists",
                                        "NotGroupMember", "groupDeny",      "SpaceFull"};

} // namespace

FileV3Writer::FileV3Writer(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                           const std::string& name, const std::string& secureGuid, const std::string& localPath,
                           const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
                           bool checkName, ApiProcessResult* progress, const std::string& fileId,
                           const std::vector<std::string>& parentPath, bool roaming)
    : FileWriterBase<nubokit::FileInfoV3>(session, groupId, parentId, name, secureGuid, localPath, progress),
      m_labelIds(labelIds),
      m_labelNames(labelNames),
      m_checkName(checkName),
      m_fileId(fileId),
      m_parentPath(parentPath),
      m_roaming(roaming)
{}

FileV3Writer::~FileV3Writer() = default;

bool FileV3Writer::supportCdnRetry(const char* result)
{
    return isNoneOf(result, STOPPING_RESULTS, sizeof STOPPING_RESULTS / sizeof STOPPING_RESULTS[0]);
}

bool FileV3Writer::supportsNextStore(const char* result) const
{
    return supportCdnRetry(result);
}

bool FileV3Writer::checksName() const
{
    // Only a cloud writer can turn this on, since RoamingFileV3Writer passes false.
    return m_checkName;
}

bool FileV3Writer::watchesResumeAndCancel() const
{
    // The v2 writer does not override this, so a change here affects v3 uploads alone.
    return true;
}

nubokit::FileInfoV3 FileV3Writer::commitTransferred(const std::string& store, std::string* proxy,
                                                    const std::string& sha1)
{
    // The bytes were just sent, so `exist` is false; only the shortcut in uploadFile passes true.
    return commitFile(store, proxy, sha1, false, nullptr);
}

nubokit::FileInfoV3 FileV3Writer::commitFile(const std::string& store, std::string* proxy, const std::string& sha1,
                                             bool exist, const char* storeId)
{
    // The lambda reads m_name and unchangedLength() when the commit runs, after any transfer. It
    // therefore sends the name last answered by the service, and a file whose length changed
    // meanwhile is noticed. `exist` goes only to the events, not into the request.
    return commitWithEvents(store, proxy, m_roaming, exist, m_fileId, [&] {
        return KwelFileApi().createOrUpdateFile(m_session, m_groupId, m_parentId, m_name.c_str(), unchangedLength(),
                                                sha1.c_str(), storeId, m_fileId, store.c_str(), m_secureGuid,
                                                m_labelIds, m_labelNames, m_parentPath);
    });
}

void FileV3Writer::uploadFile(nubokit::FileInfoV3& info, const std::string& store, std::string* proxy)
{
    const nubokit::UnivUploadAuthInfo auth = getUnivUploadAuthInfo(std::string(), store, proxy);
    // Must come before both ways to the commit, which read m_name. With m_name "a.txt" and an
    // answer of "a(1).txt", the file is committed as "a(1).txt", and later stores start from that
    // name too. An empty answer keeps the old name.
    if (auth.exist_fname && !auth.fname.empty()) {
        m_name = auth.fname;
    }
    if (auth.exist && (auth.store == StoreType::SX3 || auth.store == StoreType::BIGSX3)) {
        // Commits under the store the answer names, which may differ from `store`, and with the
        // digest of the first read because no upload returns one.
        info = commitFile(auth.store, proxy, m_sha1, true, nullptr);
        return;
    }
    if (auth.store == StoreType::SX3) {
        // Both Sx3 branches read the same authorisation; only the upload function differs.
        uploadToSX3(info, auth.getSX3UploadAuthInfo(), proxy);
    } else if (auth.store == StoreType::BIGSX3) {
        uploadToBIGSX3(info, auth.getSX3UploadAuthInfo(), proxy);
    } else if (auth.store == StoreType::QI_NIU) {
        uploadToQN(info, auth.getQiNiuUploadInfo(), proxy);
    } else if (auth.store == StoreType::AMAZON_S3) {
        uploadToS3(info, auth.getS3UploadAuthInfo());
    } else {
        // There is no jv branch in this writer, so an answer naming that store ends here as well.
        throw NuboException("unknown storage type!");
    }
}

void FileV3Writer::uploadToS3(nubokit::FileInfoV3& info, const nubokit::S3UploadAuthInfo& auth)
{
    // Unlike the v2 S3 step, which commits with a request of its own, this one uses the shared
    // transfer and commit. The lambda returns the SHA-1 that the S3 client reports for the upload.
    transferAndCommit(
        info, StoreType::AMAZON_S3, std::string(), false, nullptr,
        [&] { return S3Api().upload(auth, nubokit::File(m_localPath), m_progress, m_md5); }, nullptr);
}

// The argument order differs from the base's: `fileId` and `checkName` come last here, and
// `parentPath` precedes the labels. The closing false means not roaming.
CloudFileV3Writer::CloudFileV3Writer(const nubokit::Session& session, const std::string& groupId,
                                     const std::string& parentId, const std::string& name,
                                     const std::string& secureGuid, const std::string& localPath,
                                     ApiProcessResult* progress, const std::vector<std::string>& parentPath,
                                     const std::vector<long long>& labelIds, const std::vector<std::string>& labelNames,
                                     const std::string& fileId, bool checkName)
    : FileV3Writer(session, groupId, parentId, name, secureGuid, localPath, labelIds, labelNames, checkName, progress,
                   fileId, parentPath, false)
{}

// The closing true reaches only the commit's events, through m_roaming; the commit request is the
// same createOrUpdateFile that a cloud file uses.
RoamingFileV3Writer::RoamingFileV3Writer(const nubokit::Session& session, const std::string& groupId,
                                         const std::string& parentId, const std::string& name,
                                         const std::string& secureGuid, const std::string& fileId,
                                         const std::string& localPath, ApiProcessResult* progress,
                                         const std::vector<long long>& labelIds,
                                         const std::vector<std::string>& labelNames)
    : FileV3Writer(session, groupId, parentId, name, secureGuid, localPath, labelIds, labelNames, false, progress,
                   fileId, std::vector<std::string>(), true)
{}
