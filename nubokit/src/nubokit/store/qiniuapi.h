#ifndef NUBOKIT_STORE_QINIUAPI_H
#define NUBOKIT_STORE_QINIUAPI_H

// The Qiniu object store's client. A reader or writer makes one for each transfer, on the stack, on the thread
// that runs it; every operation blocks that thread.

#include <string>

#include "nubokit/api/apirequest.h"
#include "nubokit/store/storetransfer.h"

class ApiProcessResult;

class QiNiuApi : public ApiRequest {
public:
    QiNiuApi();
    // `proxy` (host:port) is borrowed and may be null: the transfers then go direct.
    explicit QiNiuApi(std::string* proxy);
    ~QiNiuApi() override;

    // Fetches `url` into `path`, resuming a partial download of the object `sha1` from an earlier call
    // (nubokit::resumableDownload). The finished file replaces `path` only after `check` passed; without one
    // its SHA-1 must be `sha1`. Returns when the file is in place or `progress` (borrowed, may be null)
    // reported a cancel; throws NuboHttpException for connection, time-out and broken-transfer failures and
    // NuboException "QN DownLoad Fail." for the rest.
    void download(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress,
                  const nubokit::DownloadCheck& check = nubokit::DownloadCheck());

private:
    std::string* m_proxy;
};

#endif
