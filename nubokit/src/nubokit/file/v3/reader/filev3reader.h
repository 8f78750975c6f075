#ifndef NUBOKIT_FILE_V3_READER_FILEV3READER_H
#define NUBOKIT_FILE_V3_READER_FILEV3READER_H

// The v3 reader downloads one cloud file, or one history version, to a local path: it asks the file API
// where the file lives (the service picks the store), fetches it from that store, which moves it onto the
// path only after its SHA-1 check, and reports each step as a usage event. A failure that may pass on
// another route is tried again through each endpoint of the proxy list, when proxies are allowed.
//
// A reader serves one download on the thread of its task and keeps no state between attempts.

#include <functional>
#include <string>

#include "exception/nuboexception.h"
#include "nubokit/file/readersteps.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/session/session.h"

class ApiProcessResult;

class FileV3Reader {
public:
    // `progress` is borrowed for the reader's life and may be null: no cancel is then seen and no progress
    // reported.
    FileV3Reader(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                 const std::string& groupId, ApiProcessResult* progress);
    virtual ~FileV3Reader();
    FileV3Reader(const FileV3Reader&) = delete;
    FileV3Reader& operator=(const FileV3Reader&) = delete;

    // Where the file can be fetched; `proxy` only names the attempt in the events (the request goes direct).
    virtual nubokit::DownloadInfo getUnivDownloadFile(std::string* proxy) = 0;

    // Returns when the file is in place or the download was cancelled; else throws the failure of the direct
    // attempt unchanged.
    void readFile();
    // One attempt: ask, download, check. 1 done, -2 cancelled before asking.
    int downloadFile(std::string* proxy);
    // The attempts through up to six proxy endpoints: 1 done, -2 cancelled, -1 no endpoint worked.
    int readFileUseProxy();
    void downloadFromSX3(const nubokit::DownloadInfo& info, std::string* proxy);
    void downloadFromQN(const nubokit::DownloadInfo& info, std::string* proxy);
    void downloadFromS3(const nubokit::DownloadInfo& info);
    // Checks the SHA-1 that the download took of its bytes against `sha1` (letter case aside) and sends the
    // check's event; throws NuboException "file sha1 mismatch after download file!". Does nothing once
    // cancelled.
    void verifyFile(const std::string& sha1, const std::string& storeType, const nubokit::DownloadedFile& file,
                    bool existed);

protected:
    // Runs the file API's `request` with the download-information events.
    nubokit::DownloadInfo askWhere(std::string* proxy, const std::function<nubokit::DownloadInfo()>& request);

    nubokit::Session m_session;
    std::string m_fileId;
    std::string m_localPath;
    std::string m_groupId;
    ApiProcessResult* m_progress;

private:
    bool isCanceled() const;
    // One store's transfer with its events; `transfer` runs the store client with the check it is given.
    void downloadFrom(const std::string& storeType, const nubokit::DownloadInfo& info, std::string* proxy,
                      const nubokit::StoreTransfer& transfer);
};

class CloudFileV3Reader : public FileV3Reader {
public:
    CloudFileV3Reader(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                      const std::string& groupId, ApiProcessResult* progress);

    nubokit::DownloadInfo getUnivDownloadFile(std::string* proxy) override;
};

class HistoryFileV3Reader : public FileV3Reader {
public:
    HistoryFileV3Reader(const nubokit::Session& session, const std::string& fileId, const std::string& historyId,
                        const std::string& localPath, const std::string& groupId, ApiProcessResult* progress);

    nubokit::DownloadInfo getUnivDownloadFile(std::string* proxy) override;

private:
    std::string m_historyId;
};

#endif
