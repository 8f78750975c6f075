/*
 * Takes one local file through digesting, store authorisation, transfer and commit. The
 * constructor fixes m_size and m_sha1, and the later steps measure the file against them.
 * uploadFile(info, proxy) loops over the stores and calls the per-store override, for which the
 * uploadTo... steps supply transfer and commit through transferAndCommit. The event wrappers
 * report a NuboException and rethrow it, so that the store loop alone chooses between the next
 * store and giving up; what leaves that loop reaches the proxy retry.
 */
#include "nubokit/file/filewriterbase.h"

#include "nubokit/api/apiprocessresult.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/event/nubouploadevent.h"
#include "nubokit/file/proxywalk.h"
#include "nubokit/file/readersteps.h"
#include "nubokit/file/uploaddigests.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/storetransfer.h"
#include "nubokit/store/storetype.h"
#include "nubokit/store/sx3api.h"
#include "nubokit/task/nubotask.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

// m_size is declared before m_localPath and so is initialised first; it has to be measured from
// the parameter, because the member is not yet constructed at that point.
template <typename Info>
FileWriterBase<Info>::FileWriterBase(const nubokit::Session& session, const std::string& groupId,
                                     const std::string& parentId, const std::string& name,
                                     const std::string& secureGuid, const std::string& localPath,
                                     ApiProcessResult* progress)
    : m_session(session),
      m_size(nubokit::File(localPath).length()),
      m_groupId(groupId),
      m_parentId(parentId),
      m_name(name),
      m_secureGuid(secureGuid),
      m_localPath(localPath),
      m_progress(progress)
{
    if (m_progress) {
        m_progress->onUploadPrepareBegin();
    }
    if (!isCanceled()) {
        std::vector<std::string> stores;
        getSupportStores(stores);
        // The store list matters already here, since it decides whether an MD5 is taken in the
        // same read.
        nubokit::UploadDigests digests = nubokit::takeUploadDigests(localPath, m_size, stores);
        m_sha1 = std::move(digests.sha1);
        m_md5 = std::move(digests.md5);
    }
    // Sent also when a cancel skipped the hashing, so that the begin notice is still answered.
    if (m_progress) {
        m_progress->onUploadPrepareEnd();
    }
}

template <typename Info> FileWriterBase<Info>::~FileWriterBase() = default;

template <typename Info> bool FileWriterBase<Info>::isCanceled() const
{
    return m_progress && m_progress->isCanceled();
}

// The callback fills `info` by reference, whichever attempt succeeds. The result code is not
// handed on, so a caller recognises a cancel only by the empty record.
template <typename Info> Info FileWriterBase<Info>::writeFile()
{
    Info info;
    nubokit::transferWithProxyRetry(nubokit::TransferSide::Write, m_localPath,
                                    [&](std::string* proxy) { return uploadFile(info, proxy); });
    return info;
}

// Starts with the proxies, without a direct attempt and without the file success or failure events
// of writeFile. A NuboException of an attempt ends inside walkProxies, so the caller sees
// TRANSFER_NO_ROUTE instead.
template <typename Info> int FileWriterBase<Info>::writeFileUseProxy(Info& info)
{
    return nubokit::walkProxies([&](std::string* proxy) { return uploadFile(info, proxy); });
}

// With stores A, B and C, a failure at A that supportsNextStore accepts leads to B; if B succeeds,
// C is not asked. If B and C fail too, C's exception is the one thrown. The list is fetched anew
// for each call, so every proxy attempt begins again at the first store.
template <typename Info> int FileWriterBase<Info>::uploadFile(Info& info, std::string* proxy)
{
    std::vector<std::string> stores;
    getSupportStores(stores);
    for (size_t i = 0; i < stores.size(); ++i) {
        // Must come before the digest test: a cancel during preparation leaves m_sha1 empty, and
        // would otherwise be thrown as an unreadable file.
        if (isCanceled()) {
            return nubokit::TRANSFER_CANCELED;
        }
        // Neither another store nor a proxy can help a file that is gone or changed.
        if (m_sha1.empty()) {
            throw NuboException("upload file cannot be read: " + m_localPath);
        }
        // Repeated for each store, because the file may change while an earlier one is tried. It
        // stands outside the try, as does the throw above, so that its exception ends the loop.
        unchangedLength();
        try {
            uploadFile(info, stores[i], proxy);
            return nubokit::TRANSFER_DONE;
        } catch (const NuboException& e) {
            // A cancel aborts the transfer under way, which then fails like any other: it is the cancel, on the
            // last store as on every other, and with or without a proxy walk to follow.
            if (isCanceled()) {
                // A returned code also ends walkProxies, which goes on to another endpoint only
                // after an exception.
                return nubokit::TRANSFER_CANCELED;
            }
            // The last store's exception has to get out: transferWithProxyRetry reads needRetry()
            // from it to decide on the proxy walk.
            if (!supportsNextStore(e.getResult()) || i + 1 == stores.size()) {
                throw;
            }
        }
    }
    // Reached only with an empty list, since the last store's turn either returns or throws.
    return nubokit::TRANSFER_NO_ROUTE;
}

template <typename Info> void FileWriterBase<Info>::getSupportStores(std::vector<std::string>& stores)
{
    StoreType::getSupportStores(stores);
}

template <typename Info>
nubokit::UnivUploadAuthInfo FileWriterBase<Info>::getUnivUploadAuthInfo(const std::string& type,
                                                                        const std::string& store, std::string* proxy)
{
    const unsigned long start = nubokit::stepStart();
    nubokit::UnivUploadArg arg;
    // An empty group ID is handed over as null, while the parent ID is passed even when empty.
    // Both pointers point into members, which outlive the request.
    arg.groupid = m_groupId.empty() ? nullptr : m_groupId.c_str();
    arg.parentid = m_parentId.c_str();
    arg.store = store;
    arg.name = m_name;
    arg.sha1 = m_sha1;
    arg.size = m_size;
    arg.type = type;
    arg.checkname = checksName();
    try {
        const nubokit::UnivUploadAuthInfo auth = KwelFileApi().requestUnivUpload(m_session, arg);
        NuboUploadEvent::uploadRequstSuccess(m_localPath, start, proxy);
        return auth;
    } catch (const NuboException& e) {
        NuboUploadEvent::uploadRequstFail(e, m_localPath, start, proxy);
        throw;
    }
}

template <typename Info>
void FileWriterBase<Info>::transferAndCommit(Info& info, const std::string& storeText, const std::string& url,
                                             bool resumed, std::string* proxy, const std::function<std::string()>& send,
                                             const std::function<void()>& cleanUp)
{
    const unsigned long start = nubokit::stepStart();
    std::string committedSha1;
    try {
        committedSha1 = send();
        NuboUploadEvent::uploadFileSuccess(m_localPath, storeText, start, resumed, proxy);
        // Runs after the success event but inside the try: a NuboException from the clean-up adds
        // a failure event and prevents the commit.
        if (cleanUp) {
            cleanUp();
        }
    } catch (const NuboException& e) {
        NuboUploadEvent::uploadFileFail(e, m_localPath, url, storeText, start, resumed, proxy);
        throw;
    }
    // This return is not a failure: `info` stays as it was passed in, and no exception tells the
    // store loop to try another store.
    if (watchesResumeAndCancel() && isCanceled()) {
        return;
    }
    // Outside the try, so that a failed commit is not reported as a failed transfer. Its exception
    // still reaches the store loop, which may go on to the next store.
    info = commitTransferred(storeText, proxy, committedSha1);
}

template <typename Info>
Info FileWriterBase<Info>::commitWithEvents(const std::string& store, std::string* proxy, bool roaming, bool exist,
                                            const std::string& fileId, const std::function<Info()>& commit)
{
    const unsigned long start = nubokit::stepStart();
    try {
        const Info info = commit();
        NuboUploadEvent::uploadCommitSuccess(store, start, roaming, exist, fileId, m_sha1, proxy);
        return info;
    } catch (const NuboException& e) {
        NuboUploadEvent::uploadCommitFail(e, store, start, roaming, exist, fileId, m_sha1, proxy);
        throw;
    }
}

// With the stopping texts "a" and "b", the result "A" gives false and "c" gives true. A count of
// zero gives true for any result.
template <typename Info>
bool FileWriterBase<Info>::isNoneOf(const char* result, const char* const* stopping, size_t count)
{
    if (!result) {
        return true;
    }
    for (size_t i = 0; i < count; ++i) {
        if (nubokit::isEqualsIgnoreCase(result, stopping[i])) {
            return false;
        }
    }
    return true;
}

// A file hashed at 1000 bytes that now has 1200 throws, with both numbers in the message.
template <typename Info> long long FileWriterBase<Info>::unchangedLength() const
{
    const long long length = nubokit::File(m_localPath).length();
    if (length != m_size) {
        throw NuboException("upload file changed: " + m_localPath + " has " + nubokit::toString(length) +
                            " bytes, not the " + nubokit::toString(m_size) + " hashed");
    }
    return length;
}

template <typename Info>
void FileWriterBase<Info>::uploadToSX3(Info& info, const nubokit::SX3UploadAuthInfo& auth, std::string* proxy)
{
    transferAndCommit(
        info, StoreType::SX3, auth.upload_url, false, proxy,
        [&] {
            const std::string received = Sx3Api(proxy).upload(auth, nubokit::File(m_localPath), m_progress).newfilename;
            // The store names the object by the SHA-1 of the bytes it received: any other name (another digest
            // or no digest at all) means that other bytes arrived, and they are not committed.
            if (!received.empty() && !nubokit::isSameDigest(received, m_sha1)) {
                // Thrown inside `send`, so it goes out as a transfer failure event and the commit
                // is not reached.
                throw NuboException("file sha1 mismatch after upload file!");
            }
            return received;
        },
        nullptr);
}

template <typename Info>
void FileWriterBase<Info>::uploadToBIGSX3(Info& info, const nubokit::SX3UploadAuthInfo& auth, std::string* proxy)
{
    // Asked before the transfer starts, because the event must tell what was on record beforehand.
    // A writer that does not watch for resumes skips the question and reports false.
    const bool resumed = watchesResumeAndCancel() && Sx3Api().isContinueUpload(m_sha1);
    transferAndCommit(
        info, StoreType::BIGSX3, auth.upload_url, resumed, proxy,
        [&] {
            Sx3Api(proxy).uploadBigFile(m_session, auth, nubokit::File(m_localPath), m_sha1, m_progress);
            return m_sha1;
        },
        // What Qiniu kept of this file can never be completed now.
        [&] { QiNiuApi(proxy).cancel(m_sha1); });
}

// Mirrors uploadToBIGSX3 with the roles swapped: each road, once its own transfer is through,
// cancels what the other store may hold under the same SHA-1. The digest committed here is the one
// in the Qiniu client's answer.
template <typename Info>
void FileWriterBase<Info>::uploadToQN(Info& info, const nubokit::QiNiuUploadInfo& auth, std::string* proxy)
{
    const bool resumed = watchesResumeAndCancel() && QiNiuApi().isContinueUpload(m_sha1);
    transferAndCommit(
        info, StoreType::QI_NIU, auth.upload_url, resumed, proxy,
        [&] { return QiNiuApi(proxy).upload(auth, nubokit::File(m_localPath), m_sha1, m_progress).sha1; },
        // A multipart upload of this file at Sx3 can never be completed now.
        [&] { Sx3Api(proxy).cancel(m_session, m_sha1); });
}

// The member bodies live in this source file, so a writer for another record type needs its own
// instantiation here to link.
template class FileWriterBase<nubokit::FileInfo>;
template class FileWriterBase<nubokit::FileInfoV3>;
