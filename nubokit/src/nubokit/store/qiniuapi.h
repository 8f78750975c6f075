#ifndef NUBOKIT_STORE_QINIUAPI_H
#define NUBOKIT_STORE_QINIUAPI_H

// The Qiniu object store's client. A reader or writer makes one for each transfer, on the stack, on the thread
// that runs it; every operation blocks that thread. An upload goes in blocks of 4 MiB ("mkblk"), each to the
// host that the previous block's reply named, and ends with the file request ("mkfile") that joins the
// blocks' contexts; a failed upload is remembered per key, so that the next one goes on at the first block the
// store did not confirm.

#include <string>

#include "nubokit/api/apirequest.h"
#include "nubokit/model/kwel/qiniuupload.h"
#include "nubokit/store/storetransfer.h"
#include "utils/fileutil.h"

class ApiProcessResult;

class QiNiuApi : public ApiRequest {
public:
    QiNiuApi();
    // `proxy` (host:port) is borrowed and may be null: the transfers then go direct.
    explicit QiNiuApi(std::string* proxy);
    ~QiNiuApi() override;

    // Fetches `url` into `path`, resuming a partial download of the object `sha1` from an earlier call
    // (nubokit::resumableDownload). The finished file replaces `path` only after `check` passed, which is
    // handed the SHA-1 of the bytes, taken as they streamed; without one that SHA-1 must be `sha1`. Returns
    // when the file is in place or `progress` (borrowed, may be null) reported a cancel; throws
    // NuboHttpException for connection, time-out and broken-transfer failures and NuboException
    // "QN DownLoad Fail." for the rest.
    void download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                  const nubokit::DownloadCheck& check = nubokit::DownloadCheck());

    // Uploads the file with the authorisation's token, resuming the key's record (the writers pass the file's
    // SHA-1), and answers the store's "hash" and "sha1". A file that cannot be opened fails before any request;
    // a block whose CRC-32 the store does not confirm fails with "upload block failed". Any NuboException
    // stores the record of the blocks confirmed so far and passes on; success removes it. The file is read at
    // the length it had when the call began: a shorter read fails. `progress` (borrowed, may be null) sees the
    // bytes of the whole file and may cancel, which then throws.
    nubokit::QiNiuUploadResult upload(const nubokit::QiNiuUploadInfo& info, const nubokit::File& file, std::string key,
                                      ApiProcessResult* progress);
    // The store requests: one block of `size` bytes at `data` (progress at `offset` of `total`), and the file
    // of `size` bytes from the joined contexts. A reply that lacks a key fails as NuboJsonException.
    nubokit::CreateBlockResponse createBlock(std::string host, std::string token, long long size, const char* data,
                                             ApiProcessResult* progress, long long offset, long long total);
    nubokit::QiNiuUploadResult createFile(std::string host, std::string token, long long size, std::string ctxs);

    // Drops the key's resume record; sends nothing.
    void cancel(std::string key);
    bool isContinueUpload(std::string key);

    static constexpr long long BLOCK_SIZE = 0x400000;

private:
    std::string* m_proxy;
};

#endif
