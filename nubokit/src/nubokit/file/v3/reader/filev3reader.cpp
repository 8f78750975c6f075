/*
 * Fetches a cloud file or one of its history versions to a local path. readFile hands downloadFile
 * to a shared helper that repeats it over other routes; each attempt asks the subclass for a
 * DownloadInfo and branches on the store it names. downloadFrom then joins the store client to the
 * events and passes it a check that leads back to verifyFile, so the digest is compared while the
 * client still holds the finished file apart from the target. The subclasses differ only in the
 * request they send.
 */
#include "nubokit/file/v3/reader/filev3reader.h"

#include "nubokit/api/apiprocessresult.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/event/nubodownloadevent.h"
#include "nubokit/file/proxywalk.h"
#include "nubokit/file/readersteps.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/s3api.h"
#include "nubokit/store/storetransfer.h"
#include "nubokit/store/storetype.h"
#include "nubokit/store/sx3api.h"
#include "utils/fileutil.h"

// Session and strings are copied, so the caller's may go once the reader is built; only `progress`
// must outlive it.
FileV3Reader::FileV3Reader(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                           const std::string& groupId, ApiProcessResult* progress)
    : m_session(session), m_fileId(fileId), m_localPath(localPath), m_groupId(groupId), m_progress(progress)
{}

FileV3Reader::~FileV3Reader() = default;

bool FileV3Reader::isCanceled() const
{
    return m_progress && m_progress->isCanceled();
}

void FileV3Reader::readFile()
{
    // The helper repeats the whole of downloadFile, not just the transfer, so each attempt asks
    // the service anew and may be sent to another store or URL.
    nubokit::transferWithProxyRetry(nubokit::TransferSide::Read, m_localPath,
                                    [this](std::string* proxy) { return downloadFile(proxy); });
}

int FileV3Reader::readFileUseProxy()
{
    return nubokit::walkProxies([this](std::string* proxy) { return downloadFile(proxy); });
}

int FileV3Reader::downloadFile(std::string* proxy)
{
    // Tested before the request so that a cancelled task asks the service nothing. A later cancel
    // reaches the store client through m_progress.
    if (isCanceled()) {
        return nubokit::TRANSFER_CANCELED;
    }
    const nubokit::DownloadInfo info = getUnivDownloadFile(proxy);
    if (info.store == StoreType::SX3) {
        downloadFromSX3(info, proxy);
    } else if (info.store == StoreType::QI_NIU) {
        downloadFromQN(info, proxy);
    } else if (info.store == StoreType::AMAZON_S3) {
        // The proxy is dropped here: an attempt made through a proxy but answered with S3 fetches
        // the file directly.
        downloadFromS3(info);
    } else {
        // Without this, a store that matches no branch would end as TRANSFER_DONE with nothing
        // fetched.
        throw NuboException("unknown storage type!");
    }
    return nubokit::TRANSFER_DONE;
}

nubokit::DownloadInfo FileV3Reader::askWhere(std::string* proxy, const std::function<nubokit::DownloadInfo()>& request)
{
    return nubokit::askWithEvents(m_localPath, proxy, request);
}

// Two callbacks are nested: the first wraps verifyFile with this download's digest and store, and
// `transfer` receives it as the check to hand to its client. The wrapper captures by reference, so
// a client must not keep the check after downloadFrom returns.
void FileV3Reader::downloadFrom(const std::string& storeType, const nubokit::DownloadInfo& info, std::string* proxy,
                                const nubokit::StoreTransfer& transfer)
{
    // The store checks the finished file before it replaces the target.
    nubokit::transferWithEvents(
        m_localPath, storeType, info.url, proxy,
        [&](const nubokit::DownloadedFile& file, bool existed) { verifyFile(info.sha1, storeType, file, existed); },
        transfer);
}

void FileV3Reader::downloadFromSX3(const nubokit::DownloadInfo& info, std::string* proxy)
{
    downloadFrom(StoreType::SX3, info, proxy, [&](const nubokit::DownloadCheck& check) {
        Sx3Api(proxy).download(info.url, m_localPath, info.sha1, m_progress, check);
    });
}

void FileV3Reader::downloadFromQN(const nubokit::DownloadInfo& info, std::string* proxy)
{
    downloadFrom(StoreType::QI_NIU, info, proxy, [&](const nubokit::DownloadCheck& check) {
        QiNiuApi(proxy).download(info.url, m_localPath, info.sha1, m_progress, check);
    });
}

void FileV3Reader::downloadFromS3(const nubokit::DownloadInfo& info)
{
    // The S3 client is given no digest, unlike the Sx3 and Qiniu ones, so info.sha1 is compared
    // only in the check. The null proxy keeps the events in line with the direct fetch.
    downloadFrom(StoreType::AMAZON_S3, info, nullptr, [&](const nubokit::DownloadCheck& check) {
        S3Api().download(info.url, m_localPath, m_progress, check);
    });
}

void FileV3Reader::verifyFile(const std::string& sha1, const std::string& storeType,
                              const nubokit::DownloadedFile& file, bool existed)
{
    // A cancelled download may hold only part of the bytes, whose digest would not match; checking
    // it would turn a cancel into a mismatch failure.
    if (!isCanceled()) {
        nubokit::verifyWithEvents(sha1, storeType, file, existed);
    }
}

CloudFileV3Reader::CloudFileV3Reader(const nubokit::Session& session, const std::string& fileId,
                                     const std::string& localPath, const std::string& groupId,
                                     ApiProcessResult* progress)
    : FileV3Reader(session, fileId, localPath, groupId, progress)
{}

nubokit::DownloadInfo CloudFileV3Reader::getUnivDownloadFile(std::string* proxy)
{
    return askWhere(proxy, [this] {
        // No store: the service chooses it.
        return KwelFileApi().requestFileDownload(m_session, m_groupId, m_fileId, false, nullptr);
    });
}

HistoryFileV3Reader::HistoryFileV3Reader(const nubokit::Session& session, const std::string& fileId,
                                         const std::string& historyId, const std::string& localPath,
                                         const std::string& groupId, ApiProcessResult* progress)
    : FileV3Reader(session, fileId, localPath, groupId, progress), m_historyId(historyId)
{}

nubokit::DownloadInfo HistoryFileV3Reader::getUnivDownloadFile(std::string* proxy)
{
    return askWhere(proxy, [this] {
        // The file id comes before the group id here, while requestFileDownload takes the group
        // first. Both are strings, so a swap would still compile.
        return KwelFileApi().requestHistoryFileDownload(m_session, m_fileId, m_groupId, m_historyId, false, nullptr);
    });
}
