/*
 * Uploads one local file as the new content of an existing roaming file, one store per call of
 * uploadFile. The service's answer, not the store asked for, decides the branch: bytes the Sx3
 * stores already hold go straight to the commit, while other answers lead to a transfer and then a
 * commit. Sx3 and Qiniu transfers use functions of FileWriterBase, with commitTransferred leading
 * to commitFile; the jv step is written out here, and RoamingFileWriter supplies the S3 step and
 * the commit request. The steps share the digests taken when the file was first read.
 */
#include "nubokit/file/v2/writer/filewriter.h"

#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/event/nubouploadevent.h"
#include "nubokit/file/readersteps.h"
#include "nubokit/model/kwel/blockinfos.h"
#include "nubokit/store/jvapi.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/s3api.h"
#include "nubokit/store/storetype.h"
#include "nubokit/store/sx3api.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

namespace {

const char* const STOPPING_RESULTS[] = {"fileSizeLimit",  "SpaceNotEnough", "folderNotExists",
                                        "GroupNotExists", "NotGroupMember", "groupDeny"};

} // namespace

FileWriter::FileWriter(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                       const std::string& name, const std::string& secureGuid, const std::string& localPath,
                       ApiProcessResult* progress)
    : FileWriterBase<nubokit::FileInfo>(session, groupId, parentId, name, secureGuid, localPath, progress)
{}

FileWriter::~FileWriter() = default;

bool FileWriter::supportCdnRetry(const char* result)
{
    // The division gives the number of entries, 6 now, so a text added to the array counts at
    // once. It works only while STOPPING_RESULTS is a real array: for a pointer, sizeof would give
    // the pointer's own size.
    return isNoneOf(result, STOPPING_RESULTS, sizeof STOPPING_RESULTS / sizeof STOPPING_RESULTS[0]);
}

bool FileWriter::supportsNextStore(const char* result) const
{
    return supportCdnRetry(result);
}

nubokit::FileInfo FileWriter::commitTransferred(const std::string& store, std::string* proxy, const std::string& sha1)
{
    // The three nulls are the store id, the file meta and the commit metas. Only the jv plan and
    // its upload yield them, which is why uploadToJV calls commitFile itself.
    return commitFile(store, proxy, sha1, nullptr, nullptr, nullptr);
}

void FileWriter::uploadFile(nubokit::FileInfo& info, const std::string& store, std::string* proxy)
{
    const nubokit::UnivUploadAuthInfo auth = getUnivUploadAuthInfo(std::string(), store, proxy);
    // The `exist` flag counts only together with an Sx3 store: with Qiniu named, the bytes are
    // sent even when it is set. No transfer runs here to return a digest, so the commit takes
    // m_sha1.
    if (auth.exist && (auth.store == StoreType::SX3 || auth.store == StoreType::BIGSX3)) {
        info = commitFile(auth.store, proxy, m_sha1, nullptr, nullptr, nullptr);
        return;
    }
    if (auth.store == StoreType::SX3) {
        uploadToSX3(info, auth.getSX3UploadAuthInfo(), proxy);
    } else if (auth.store == StoreType::BIGSX3) {
        uploadToBIGSX3(info, auth.getSX3UploadAuthInfo(), proxy);
    } else if (auth.store == StoreType::QI_NIU) {
        uploadToQN(info, auth.getQiNiuUploadInfo(), proxy);
    } else if (auth.store == StoreType::JOVIRA) {
        // No authorisation is passed on, because uploadToJV asks for its own plan, which depends
        // on the block digests.
        uploadToJV(info, proxy);
    } else if (auth.store == StoreType::AMAZON_S3) {
        uploadToS3(info, auth.getS3UploadAuthInfo());
    } else {
        throw NuboException("unknown storage type!");
    }
}

void FileWriter::uploadToJV(nubokit::FileInfo& info, std::string* proxy)
{
    // Taken before the digests, so the time given to either event also covers hashing and the
    // request for the plan.
    const unsigned long start = nubokit::stepStart();
    nubokit::BlockInfos blockInfos;
    // Declared outside the try block because the catch reads its node list and the commit after
    // the block needs its ids.
    nubokit::JVUploadBlocksInfo plan;
    std::vector<std::string> commitMetas;
    try {
        // The first read took the whole file's SHA-1, and its MD5 too when the file is one block: only a
        // longer file is read again, for the digests of its blocks.
        if (!m_md5.empty() && m_size <= static_cast<long long>(nubokit::BlockInfos::kBlockSize)) {
            // A single block's digests are those of the whole file. A file of exactly kBlockSize
            // bytes still comes here; one byte more sends it to parseFile.
            blockInfos = nubokit::BlockInfos::fromOneBlockDigests(m_sha1, m_md5, m_size);
        } else {
            blockInfos = nubokit::BlockInfos::parseFile(m_localPath, m_sha1);
        }
        plan = KwelFileApi().requestBlockedUploadFile(m_session, m_groupId, m_parentId, unchangedLength(), m_name,
                                                      blockInfos);
        // Runs after the plan, which tells where the blocks go, and keeps the returned metas for
        // the commit.
        commitMetas = JVApi(proxy).upload(plan, nubokit::File(m_localPath), m_progress);
        NuboUploadEvent::uploadFileSuccess(m_localPath, StoreType::JOVIRA, start, false, proxy);
        // What the other stores kept of this file can never be completed now.
        Sx3Api(proxy).cancel(m_session, m_sha1);
        QiNiuApi(proxy).cancel(m_sha1);
    } catch (const NuboException& e) {
        // The node list is empty when hashing or the plan request failed, and front() on an empty
        // vector is undefined, so the event then gets an empty URL.
        const std::string url = plan.node_urls.empty() ? std::string() : plan.node_urls.front();
        NuboUploadEvent::uploadFileFail(e, m_localPath, url, StoreType::JOVIRA, start, false, proxy);
        throw;
    }
    // Kept outside the try block so that a failed commit is not reported as a failed transfer;
    // commitFile sends events of its own. The pointers into `plan` stay valid because it lives
    // until this function returns.
    info = commitFile(StoreType::JOVIRA, proxy, blockInfos.getSha1(), plan.stoid.c_str(), plan.file_meta.c_str(),
                      &commitMetas);
}

RoamingFileWriter::RoamingFileWriter(const nubokit::Session& session, const std::string& groupId,
                                     const std::string& parentId, const std::string& name,
                                     const std::string& secureGuid, const std::string& fileId,
                                     const std::string& localPath, ApiProcessResult* progress)
    : FileWriter(session, groupId, parentId, name, secureGuid, localPath, progress), m_fileId(fileId)
{}

void RoamingFileWriter::uploadToS3(nubokit::FileInfo& info, const nubokit::S3UploadAuthInfo& auth)
{
    nubokit::CommitS3FileArg arg;
    arg.name = m_name;
    // The commit carries the digest that the upload returns, not m_sha1, and the key from the same
    // authorisation, so that it names the object just written.
    arg.sha1 = S3Api().upload(auth, nubokit::File(m_localPath), m_progress, m_md5);
    arg.key = auth.key;
    arg.secure_guid = m_secureGuid;
    arg.size = unchangedLength();
    info = KwelFileApi().commitRoamingFileToS3(m_session, m_fileId, arg);
}

nubokit::FileInfo RoamingFileWriter::commitFile(const std::string& store, std::string* proxy, const std::string& sha1,
                                                const char* storId, const char* fileMeta,
                                                std::vector<std::string>* commitMetas)
{
    // The first flag marks the events as a roaming file's. The second is the exist flag, which
    // stays false here even when uploadFile commits bytes the store already held.
    return commitWithEvents(store, proxy, true, false, m_fileId, [&] {
        nubokit::CommitUnivBlockFileArg arg;
        arg.name = m_name;
        arg.secure_guid = m_secureGuid.c_str();
        arg.size = unchangedLength();
        arg.sha1 = sha1;
        arg.store = store;
        arg.storid = storId;
        arg.file_meta = fileMeta;
        // Null for every store but jv; the argument's list of metas is then left as constructed.
        if (commitMetas) {
            arg.commit_metas = *commitMetas;
        }
        return KwelFileApi().commitUpdateUnivBlockRoamingFile(m_session, m_fileId, arg);
    });
}
