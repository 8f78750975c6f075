#ifndef APP_CORE_CACHE_URL_DOWNLOADER_H
#define APP_CORE_CACHE_URL_DOWNLOADER_H

#include "core/nubokit/qx_response_bean.h"
#include "nubokit/public/nubo_public_module.h"

#include <QString>

// The cache file name of a picture URL: the URL without every character outside 0-9, a-z and A-Z, so URLs
// that differ only in punctuation share a file. A name longer than PIC_NAME_MAX_LENGTH becomes the MD5 hex
// of that stripped text (file systems refuse names over 255 bytes). Any thread.
QString getPicNameFromUrl(const QString& url);
constexpr int PIC_NAME_MAX_LENGTH = 200;

// Error codes of a picture load, in QxResponseBean::result.
extern const QString FAILED_DOWNLOAD_URL;   // "failed download url"
extern const QString DOWNLOAD_URL_CANCELED; // "download url canceled"

// Fetches http and https pictures into a cache folder through the SDK's public downloader. Stateless:
// one shared instance serves every thread.
class UrlDownloader : public nubokit::IPublicRequestDownloadProgress {
public:
    static UrlDownloader* instance();

    // Pictures are small: progress is not reported anywhere.
    void onProgress(double total, double current) override;

    // Blocking, on a pool thread. Fills `bean`: the local path as data on success (a file already cached is
    // used again without a request; nothing expires), else result FAILED_DOWNLOAD_URL with the reason as
    // message, or DOWNLOAD_URL_CANCELED. Only http and https URLs are fetched. Two calls for one file run one
    // after the other, so the second finds the first's file.
    void download(const QString& url, const QString& folder, QxResponseBean<QString>* bean);

private:
    UrlDownloader() = default;
};

#endif
