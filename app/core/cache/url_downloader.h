#ifndef APP_CORE_CACHE_URL_DOWNLOADER_H
#define APP_CORE_CACHE_URL_DOWNLOADER_H

#include "core/cache/picture_use_record.h"
#include "core/nubokit/qx_response_bean.h"
#include "nubokit/public/nubo_public_module.h"

#include <QString>

#include <functional>
#include <memory>

// The cache file name of a picture URL: the lower-case hex MD5 of the whole URL (UTF-8), so that no two URLs
// share a file, whatever their letters and punctuation; the empty URL's is the MD5 of no bytes. Any thread.
QString getPicNameFromUrl(const QString& url);

// What one picture fetch may take: a picture is small, and a server that sends more, or takes longer, is not
// serving a picture.
constexpr long long PICTURE_BODY_LIMIT = 2LL << 20;
constexpr int PICTURE_TIME_LIMIT_SECONDS = 30;

// Error codes of a picture load, in QxResponseBean::result.
extern const QString FAILED_DOWNLOAD_URL;   // "failed download url"
extern const QString DOWNLOAD_URL_CANCELED; // "download url canceled"

// A picture load's outcome; on success also the hold that keeps its file in the cache while the load's owner needs
// it.
struct PictureFileBean : QxResponseBean<QString> {
    std::shared_ptr<const PictureHold> hold;
};

// Fetches http and https pictures into a cache folder through the SDK's public downloader, each within
// PICTURE_BODY_LIMIT and PICTURE_TIME_LIMIT_SECONDS. Stateless: one shared instance serves every thread.
class UrlDownloader {
public:
    static UrlDownloader* instance();

    // Blocking, on a picture pool thread. Fills `bean`: the local path as data and its hold on success (a file
    // still cached is used again without a request; beyond the folder's bound the least recently used go, see
    // PictureUseRecord), else result FAILED_DOWNLOAD_URL with the reason as message, or DOWNLOAD_URL_CANCELED
    // once `cancelled` (asked at every progress report of the transfer, on this thread; may be empty) answers
    // true. Only http and https URLs are fetched. Two calls for one file run one after the other, so the second
    // finds the first's file.
    void download(const QString& url, const QString& folder, PictureFileBean* bean,
                  const std::function<bool()>& cancelled = std::function<bool()>());

private:
    UrlDownloader() = default;
};

#endif
