#ifndef NUBOKIT_FILE_V2_READER_FILEREADER_H
#define NUBOKIT_FILE_V2_READER_FILEREADER_H

// The v2 reader, the older generation of FileV3Reader: it asks the file API's univ download request, naming
// the stores this client handles, and fetches the file from the store the answer names, the jv block store
// included. Every store's download is checked before it replaces the target: the SHA-1 of Sx3, Qiniu and jv
// downloads (letter case aside), the MD5 of an S3 download when the answer gives one of 32 hex digits. A
// failure that may pass on another route is tried again through the proxy list, when proxies are allowed.
//
// A reader serves one download on the thread of its task and keeps no state between attempts.

#include <string>

#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/store/storetransfer.h"

class ApiProcessResult;

class FileReader {
public:
    // `progress` is borrowed for the reader's life and may be null: no cancel is then seen and no progress
    // reported.
    FileReader(const nubokit::Session& session, const std::string& localPath, ApiProcessResult* progress);
    virtual ~FileReader();
    FileReader(const FileReader&) = delete;
    FileReader& operator=(const FileReader&) = delete;

    // Where the file can be fetched; `proxy` only names the attempt in the events (the request goes direct).
    virtual nubokit::UnivDownloadInfo getUnivDownloadFile(std::string* proxy) = 0;

    // Returns at once, asking nothing, when the download was cancelled before; else returns when the file is
    // in place or the transfer was cancelled, or throws the failure of the direct attempt unchanged.
    void readFile();
    // One attempt: ask, download, check. 1 done, -2 cancelled before asking.
    int downloadFile(std::string* proxy);
    // The attempts through up to six proxy endpoints: 1 done, -2 cancelled, -1 no endpoint worked.
    int readFileUseProxy();
    void downloadFromSX3(const nubokit::SX3DownloadInfo& info, std::string* proxy);
    void downloadFromQN(const nubokit::QiNiuDownloadInfo& info, std::string* proxy);
    void downloadFromJV(const nubokit::JVDownloadBlocksInfo& info, std::string* proxy);
    // No events; checked against the answer's MD5 when that is 32 hex digits, any case ("file md5 mismatch
    // after download file!").
    void downloadFromS3(const nubokit::S3DownloadInfo& info);
    // Checks the SHA-1 that the download took of its bytes against `sha1` (letter case aside) and sends the
    // check's event; throws NuboException "file sha1 mismatch after download file!".
    void verifyFile(const std::string& sha1, const std::string& storeType, const nubokit::DownloadedFile& file,
                    bool existed);

    // What the univ request asks for: "s3" in international mode, else any store ("bigsx3_sx3_qn_jv").
    static std::string downloadStoreType();

protected:
    nubokit::Session m_session;
    std::string m_localPath;
    ApiProcessResult* m_progress;
};

class CloudFileReader : public FileReader {
public:
    CloudFileReader(const nubokit::Session& session, const std::string& fileId, const std::string& localPath,
                    ApiProcessResult* progress);

    // Asks for the blocks too, except in international mode.
    nubokit::UnivDownloadInfo getUnivDownloadFile(std::string* proxy) override;

private:
    std::string m_fileId;
};

class HistoryFileReader : public FileReader {
public:
    HistoryFileReader(const nubokit::Session& session, const std::string& historyId, const std::string& localPath,
                      ApiProcessResult* progress);

    // Always asks for the blocks too.
    nubokit::UnivDownloadInfo getUnivDownloadFile(std::string* proxy) override;

private:
    std::string m_historyId;
};

#endif
