/*
 * Downloads a file by asking the service where it lies and handing the answer to the matching
 * store client. The subclasses supply only that question, through getUnivDownloadFile; the choice
 * of store, the transfer and the check are shared. readFile runs downloadFile directly and then,
 * if allowed, through the proxies. Each store's check is passed into its client and runs on the
 * finished download before it replaces the target.
 */
#include "nubokit/file/v2/reader/filereader.h"

#include "exception/nuboexception.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/event/nubodownloadevent.h"
#include "nubokit/file/proxywalk.h"
#include "nubokit/file/readersteps.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/store/jvapi.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/s3api.h"
#include "nubokit/store/storetransfer.h"
#include "nubokit/store/storetype.h"
#include "nubokit/store/sx3api.h"
#include "utils/codec.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

namespace {

// The length must match exactly, and letters of either case are accepted.
bool isHexDigest(const std::string& text, size_t length)
{
    return text.size() == length && text.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
}

// The answer's MD5 is the S3 object's; anything else than 32 hex digits names nothing to compare with.
// `actual` is the MD5 that the download took of its bytes.
void checkMd5(const std::string& actual, const std::string& md5)
{
    // For example, 32 hex digits followed by "-2" make 34 characters, so no comparison takes
    // place.
    if (!isHexDigest(md5, 32)) {
        return;
    }
    // Once a usable MD5 is expected, a download that brings none of its own counts as a mismatch.
    if (actual.empty() || !nubokit::isEqualsIgnoreCase(actual, md5)) {
        throw NuboException("file md5 mismatch after download file!");
    }
}

} // namespace

FileReader::FileReader(const nubokit::Session& session, const std::string& localPath, ApiProcessResult* progress)
    : m_session(session), m_localPath(localPath), m_progress(progress)
{}

FileReader::~FileReader() = default;

std::string FileReader::downloadStoreType()
{
    return StoreType::downloadStoreType();
}

void FileReader::readFile()
{
    // A cancel seen here returns without an event. One seen later, in downloadFile, comes back as
    // TRANSFER_CANCELED and is reported as a file failure with that code.
    if (m_progress && m_progress->isCanceled()) {
        return;
    }
    nubokit::transferWithProxyRetry(nubokit::TransferSide::Read, m_localPath,
                                    [this](std::string* proxy) { return downloadFile(proxy); });
}

// Goes straight to the proxy list, without a direct attempt or the file events of readFile.
// Failures show only in the result code.
int FileReader::readFileUseProxy()
{
    return nubokit::walkProxies([this](std::string* proxy) { return downloadFile(proxy); });
}

int FileReader::downloadFile(std::string* proxy)
{
    if (m_progress && m_progress->isCanceled()) {
        return nubokit::TRANSFER_CANCELED;
    }
    // Asked again on every attempt, so a proxy attempt works with a fresh answer and may even be
    // sent to another store.
    const nubokit::UnivDownloadInfo info = getUnivDownloadFile(proxy);
    if (info.store == StoreType::SX3) {
        downloadFromSX3(info.getSX3DownloadInfo(), proxy);
    } else if (info.store == StoreType::QI_NIU) {
        downloadFromQN(info.getQiNiuDownloadInfo(), proxy);
    } else if (info.store == StoreType::JOVIRA) {
        downloadFromJV(info.getJVDownloadLBlocksInfo(), proxy);
    } else if (info.store == StoreType::AMAZON_S3) {
        // This road takes no proxy argument: its client is built without one, whichever attempt is
        // running.
        downloadFromS3(info.getS3DownloadInfo());
    } else {
        throw NuboException("unknown storage type!");
    }
    return nubokit::TRANSFER_DONE;
}

// The expected SHA-1 goes to the client and to the check alike. The lambdas capture by reference,
// which holds because transferWithEvents runs them before it returns.
void FileReader::downloadFromSX3(const nubokit::SX3DownloadInfo& info, std::string* proxy)
{
    nubokit::transferWithEvents(
        m_localPath, StoreType::SX3, info.url, proxy,
        [&](const nubokit::DownloadedFile& file, bool existed) {
            verifyFile(info.sha1, StoreType::SX3, file, existed);
        },
        [&](const nubokit::DownloadCheck& check) {
            Sx3Api(proxy).download(info.url, m_localPath, info.sha1, m_progress, check);
        });
}

void FileReader::downloadFromQN(const nubokit::QiNiuDownloadInfo& info, std::string* proxy)
{
    nubokit::transferWithEvents(
        m_localPath, StoreType::QI_NIU, info.url, proxy,
        [&](const nubokit::DownloadedFile& file, bool existed) {
            verifyFile(info.sha1, StoreType::QI_NIU, file, existed);
        },
        [&](const nubokit::DownloadCheck& check) {
            QiNiuApi(proxy).download(info.url, m_localPath, info.sha1, m_progress, check);
        });
}

void FileReader::downloadFromJV(const nubokit::JVDownloadBlocksInfo& info, std::string* proxy)
{
    // Serves only the failure event, while the client gets the whole block list. The empty tests
    // come first because front() on an empty vector is undefined.
    const std::string url =
        info.blocks.empty() || info.blocks.front().urls.empty() ? std::string() : info.blocks.front().urls.front();
    nubokit::transferWithEvents(
        m_localPath, StoreType::JOVIRA, url, proxy,
        [&](const nubokit::DownloadedFile& file, bool existed) {
            verifyFile(info.sha1, StoreType::JOVIRA, file, existed);
        },
        [&](const nubokit::DownloadCheck& check) { JVApi(proxy).download(info, m_localPath, m_progress, check); });
}

// Asks the client for an MD5 because checkMd5 compares file.md5. The call does not pass through
// transferWithEvents, so this class sends no download-file or verify-file events for S3.
void FileReader::downloadFromS3(const nubokit::S3DownloadInfo& info)
{
    S3Api().download(
        info.url, m_localPath, m_progress,
        [&info](const nubokit::DownloadedFile& file) { checkMd5(file.md5, info.md5); }, nubokit::DigestKind::Md5);
}

// A mismatch throws out of the running transfer; transferWithEvents then still counts the transfer
// as a success, and the verify event carries the failure.
void FileReader::verifyFile(const std::string& sha1, const std::string& storeType, const nubokit::DownloadedFile& file,
                            bool existed)
{
    nubokit::verifyWithEvents(sha1, storeType, file, existed);
}

CloudFileReader::CloudFileReader(const nubokit::Session& session, const std::string& fileId,
                                 const std::string& localPath, ApiProcessResult* progress)
    : FileReader(session, localPath, progress), m_fileId(fileId)
{}

// The proxy goes only into the request events; the request itself is made without it.
nubokit::UnivDownloadInfo CloudFileReader::getUnivDownloadFile(std::string* proxy)
{
    return nubokit::askWithEvents<nubokit::UnivDownloadInfo>(m_localPath, proxy, [this] {
        // Block answers are requested unless the configuration is I18N; the setting is read anew
        // for each request.
        const bool isblocks = !NuboConfig::instance()->isI18N();
        return KwelFileApi().requestUnivDownloadFile(m_session, isblocks, downloadStoreType(), m_fileId);
    });
}

HistoryFileReader::HistoryFileReader(const nubokit::Session& session, const std::string& historyId,
                                     const std::string& localPath, ApiProcessResult* progress)
    : FileReader(session, localPath, progress), m_historyId(historyId)
{}

nubokit::UnivDownloadInfo HistoryFileReader::getUnivDownloadFile(std::string* proxy)
{
    return nubokit::askWithEvents<nubokit::UnivDownloadInfo>(m_localPath, proxy, [this] {
        // Unlike CloudFileReader, this asks for blocks whatever the configuration says.
        return KwelFileApi().requestUnivDownloadHistoryFile(m_session, true, downloadStoreType(), m_historyId);
    });
}
