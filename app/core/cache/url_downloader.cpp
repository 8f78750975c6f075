#include "core/cache/url_downloader.h"

#include "core/nubokit/qx_public_api.h"
#include "core/path_util.h"
#include "nubokit/store/storetransfer.h"
#include "utils/codec.h"

#include <QFileInfo>
#include <QUrl>

#include <exception>
#include <memory>

const QString FAILED_DOWNLOAD_URL = QStringLiteral("failed download url");
const QString DOWNLOAD_URL_CANCELED = QStringLiteral("download url canceled");

namespace {

bool isAsciiLetterOrDigit(QChar c)
{
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
}

bool isWebUrl(const QString& url)
{
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty() && (scheme == "http" || scheme == "https");
}

} // namespace

QString getPicNameFromUrl(const QString& url)
{
    QString name;
    name.reserve(url.size());
    for (const QChar c : url) {
        if (isAsciiLetterOrDigit(c)) {
            name.append(c);
        }
    }
    if (name.size() <= PIC_NAME_MAX_LENGTH) {
        return name;
    }
    return QString::fromStdString(nubokit::getMd5(name.toLatin1().toStdString()));
}

UrlDownloader* UrlDownloader::instance()
{
    static UrlDownloader downloader;
    return &downloader;
}

void UrlDownloader::onProgress(double, double)
{}

void UrlDownloader::download(const QString& url, const QString& folder, QxResponseBean<QString>* bean)
{
    *bean = QxResponseBean<QString>();
    if (!isWebUrl(url)) {
        bean->result = FAILED_DOWNLOAD_URL;
        bean->msg = QStringLiteral("only http and https pictures are fetched");
        return;
    }
    const QString path = folder + PathUtil::FILE_PATH_SEPERATE + getPicNameFromUrl(url);
    const nubokit::TargetLock lock(path.toStdString());
    if (QFileInfo(path).isFile()) {
        bean->data = path;
        return;
    }
    const std::unique_ptr<nubokit::IPublicRequestDownloader> downloader(
        QxPublicApi::getGlobalQxPublicApi()->createDownloader(this));
    if (!downloader) {
        bean->result = FAILED_DOWNLOAD_URL;
        return;
    }
    PathUtil::makePrivateFolder(folder);
    try {
        downloader->download(url.toStdString(), path.toStdString());
    } catch (const std::exception& error) {
        bean->result = FAILED_DOWNLOAD_URL;
        bean->msg = QString::fromUtf8(error.what());
        return;
    }
    const nubokit::PublicRequestDownloadInfo info = downloader->getDownloadInfo();
    if (info.canceled) {
        bean->result = DOWNLOAD_URL_CANCELED;
    } else if (info.success) {
        bean->data = path;
    } else {
        bean->result = FAILED_DOWNLOAD_URL;
        bean->msg = QString::fromStdString(info.message);
    }
}
