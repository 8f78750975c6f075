#include "nubokit/file/v3/reader/filev3reader.h"

#include <exception>
#include <vector>

#include "dns/dns.h"
#include "dns/proxylist.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/event/nubodownloadevent.h"
#include "nubokit/event/nuboreaderwriterevent.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/s3api.h"
#include "nubokit/store/storetransfer.h"
#include "nubokit/store/storetype.h"
#include "nubokit/store/sx3api.h"
#include "nubokit/task/nubotask.h"
#include "utils/fileutil.h"

namespace {

const int PROXY_ATTEMPTS = 6;
const int DONE = 1;
const int CANCELED = -2;
const int NO_ROUTE = -1;

unsigned long now()
{
    return static_cast<unsigned long>(NuboTaskEcho::getTickCount());
}

} // namespace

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
    try {
        int result = NO_ROUTE;
        try {
            result = downloadFile(nullptr);
        } catch (const NuboException& e) {
            if (e.needRetry() && NuboConfig::instance()->supportHttpProxy()) {
                result = readFileUseProxy();
            }
            if (result == NO_ROUTE) {
                NuboReaderWriterEvent::readFileFail(m_localPath, e);
                throw;
            }
        }
        if (result == DONE) {
            NuboReaderWriterEvent::readFileSuccess(m_localPath);
        } else {
            NuboReaderWriterEvent::readFileFail(m_localPath, result);
        }
    } catch (const NuboException&) {
        throw;
    } catch (const std::exception& e) {
        NuboReaderWriterEvent::readerWriterThrowable("readFile", e);
        throw;
    }
}

int FileV3Reader::readFileUseProxy()
{
    std::vector<std::string> endpoints;
    const std::string proxyHost = ProxyList::PROXY_DOMAIN.value();
    DNS::getIpList(proxyHost, PROXY_ATTEMPTS, endpoints);
    for (std::string& endpoint : endpoints) {
        try {
            const int result = downloadFile(&endpoint);
            if (result == DONE) {
                DNS::setOkResult(proxyHost, endpoint);
            }
            return result;
        } catch (const NuboException& e) {
            DNS::setFailResult(proxyHost, endpoint, e);
            if (!e.needRetry()) {
                break;
            }
        }
    }
    return NO_ROUTE;
}

int FileV3Reader::downloadFile(std::string* proxy)
{
    if (isCanceled()) {
        return CANCELED;
    }
    const nubokit::DownloadInfo info = getUnivDownloadFile(proxy);
    if (info.store == StoreType::SX3) {
        downloadFromSX3(info, proxy);
    } else if (info.store == StoreType::QI_NIU) {
        downloadFromQN(info, proxy);
    } else if (info.store == StoreType::AMAZON_S3) {
        downloadFromS3(info);
    } else {
        throw NuboException("unknown storage type!");
    }
    return DONE;
}

nubokit::DownloadInfo FileV3Reader::askWhere(std::string* proxy, const std::function<nubokit::DownloadInfo()>& request)
{
    const unsigned long start = now();
    try {
        const nubokit::DownloadInfo info = request();
        NuboDownloadEvent::downloadRequestSuccess(m_localPath, start, proxy);
        return info;
    } catch (const NuboException& e) {
        NuboDownloadEvent::downloadRequestFail(e, m_localPath, start, proxy);
        throw;
    }
}

void FileV3Reader::downloadFrom(const std::string& storeType, const nubokit::DownloadInfo& info, std::string* proxy,
                                const StoreTransfer& transfer)
{
    const unsigned long start = now();
    const bool existed = nubokit::getFileLength(m_localPath) > 0;
    // The store checks the finished file before it replaces the target; a refused check is the check's
    // failure, not the transfer's.
    bool checkFailed = false;
    const nubokit::DownloadCheck check = [&](std::string& path) {
        try {
            verifyFile(info.sha1, storeType, path, existed);
        } catch (...) {
            checkFailed = true;
            throw;
        }
    };
    try {
        transfer(check);
    } catch (const NuboException& e) {
        if (checkFailed) {
            NuboDownloadEvent::downloadFileSuccess(m_localPath, existed, storeType, start, proxy);
        } else {
            NuboDownloadEvent::downloadFileFail(e, m_localPath, existed, storeType, start, info.url, proxy);
        }
        throw;
    }
    NuboDownloadEvent::downloadFileSuccess(m_localPath, existed, storeType, start, proxy);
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
    downloadFrom(StoreType::AMAZON_S3, info, nullptr, [&](const nubokit::DownloadCheck& check) {
        S3Api().download(info.url, m_localPath, m_progress, check);
    });
}

void FileV3Reader::verifyFile(const std::string& sha1, const std::string& storeType, std::string& localPath,
                              bool existed)
{
    if (isCanceled()) {
        return;
    }
    try {
        nubokit::checkFileSha1(localPath, sha1);
    } catch (const NuboException&) {
        NuboDownloadEvent::verifyFileFail(storeType, existed);
        throw;
    }
    NuboDownloadEvent::verifyFileSuccess(storeType, existed);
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
        return KwelFileApi().requestHistoryFileDownload(m_session, m_fileId, m_groupId, m_historyId, false, nullptr);
    });
}
