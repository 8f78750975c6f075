/*
 * Turns a picture URL into a file of the cache folder, fetching it only when it is not there yet.
 * The URL's digest names the file; the name is held against removal and the path is locked before
 * the folder is looked at, and both last through the transfer. A file that is found and one that
 * is fetched end alike: the use is recorded, and the path and hold go into the bean.
 */
#include "core/cache/url_downloader.h"

#include "core/nubokit/qx_public_api.h"
#include "core/path_util.h"
#include "nubokit/store/storetransfer.h"
#include "utils/md5.h"
#include "utils/stringutil.h"

#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <memory>

const QString FAILED_DOWNLOAD_URL = QStringLiteral("failed download url");
const QString DOWNLOAD_URL_CANCELED = QStringLiteral("download url canceled");

namespace {

// One fetch's sink: pictures are small, so progress goes nowhere; the owner's cancel is heard at every report.
class FetchProgress : public nubokit::IPublicRequestDownloadProgress {
public:
    explicit FetchProgress(const std::function<bool()>& cancelled) : m_cancelled(cancelled) {}
    void onProgress(double, double) override {}
    bool isCanceled() override { return m_cancelled && m_cancelled(); }

private:
    // A reference, not a copy: the function must outlive this object, as download()'s parameter
    // does.
    const std::function<bool()>& m_cancelled;
};

bool isWebUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

} // namespace

QString getPicNameFromUrl(const QString& url)
{
    // The digest itself rather than getMd5, which answers "" for no bytes: the empty URL too names a file, never
    // the folder.
    const QByteArray bytes = url.toUtf8();
    MD5 digest(reinterpret_cast<const unsigned char*>(bytes.constData()), static_cast<size_t>(bytes.size()));
    return QString::fromStdString(nubokit::toHexString(digest.digest(), static_cast<size_t>(digest.digestSize())));
}

UrlDownloader* UrlDownloader::instance()
{
    static UrlDownloader downloader;
    return &downloader;
}

void UrlDownloader::download(const QString& url, const QString& folder, PictureFileBean* bean,
                             const std::function<bool()>& cancelled)
{
    *bean = PictureFileBean();
    if (!isWebUrl(url)) {
        bean->result = FAILED_DOWNLOAD_URL;
        bean->msg = QStringLiteral("only http and https pictures are fetched");
        return;
    }
    const QString name = getPicNameFromUrl(url);
    const QString path = folder + PathUtil::FILE_PATH_SEPERATE + name;
    // Held from before the look, so that the file found or written is not removed under the load.
    PictureUseRecord& record = PictureUseRecord::of(folder);
    std::shared_ptr<const PictureHold> hold = record.hold(name);
    const nubokit::TargetLock lock(path.toStdString());
    // Looked at only under the lock: a call that waited for another fetch of this path finds that
    // fetch's file here and makes no request.
    if (QFileInfo(path).isFile()) {
        record.used(name);
        bean->data = path;
        bean->hold = hold;
        return;
    }
    FetchProgress progress(cancelled);
    const std::unique_ptr<nubokit::IPublicRequestDownloader> downloader(
        QxPublicApi::getGlobalQxPublicApi()->createDownloader(&progress));
    if (!downloader) {
        bean->result = FAILED_DOWNLOAD_URL;
        return;
    }
    downloader->setLimits(PICTURE_TIME_LIMIT_SECONDS, PICTURE_BODY_LIMIT);
    PathUtil::makePrivateFolder(folder);
    try {
        downloader->download(url.toStdString(), path.toStdString());
    } catch (const std::exception& error) {
        bean->result = FAILED_DOWNLOAD_URL;
        bean->msg = QString::fromUtf8(error.what());
        return;
    }
    const nubokit::PublicRequestDownloadInfo info = downloader->getDownloadInfo();
    // Asked before success, so a cancelled transfer is reported as cancelled whatever else the
    // info says.
    if (info.canceled) {
        bean->result = DOWNLOAD_URL_CANCELED;
    } else if (info.success) {
        record.used(name);
        bean->data = path;
        // Only the two successful ends copy the hold into the bean; on every other way out the
        // local one is dropped at return.
        bean->hold = hold;
    } else {
        bean->result = FAILED_DOWNLOAD_URL;
        bean->msg = QString::fromStdString(info.message);
    }
}
