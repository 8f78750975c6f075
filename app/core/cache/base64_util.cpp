#include "core/cache/base64_util.h"

#include "core/cache/picture_reader.h"
#include "core/cache/url_downloader.h"
#include "core/path_util.h"
#include "nubokit/store/storetransfer.h"
#include "utils/codec.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QStringList>

namespace {

// Written whole or not at all, so a reader never takes a half-written picture for a cached one.
bool savePng(const QImage& image, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    QImageWriter writer(&file, "png");
    if (!writer.write(image)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

bool Base64Util::isBase64Icon(const QString& url)
{
    return url.startsWith(QLatin1String("data:image/png;base64")) ||
        url.startsWith(QLatin1String("data:image/jpeg;base64"));
}

QString Base64Util::download(const QString& dataUrl, const QString& folder, std::shared_ptr<const PictureHold>* hold)
{
    const QStringList parts = dataUrl.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (parts.size() != 2) {
        return QString();
    }
    // The cap of a fetched picture holds for one given inline too.
    if (parts.at(1).size() / 4 * 3 > PICTURE_BODY_LIMIT) {
        return QString();
    }
    QByteArray bytes = QByteArray::fromBase64(parts.at(1).toLatin1());
    const QString name = QString::fromStdString(nubokit::getMd5(bytes.toStdString())) + QStringLiteral(".png");
    const QString path = folder + PathUtil::FILE_PATH_SEPERATE + name;
    PictureUseRecord& record = PictureUseRecord::of(folder);
    const std::shared_ptr<const PictureHold> held = record.hold(name);
    const nubokit::TargetLock lock(path.toStdString());
    if (!QFileInfo(path).isFile()) {
        // Any format the image reader knows, within the size of a picture; the file is PNG whatever the label
        // said.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        const QImage image = readPicture(&buffer, QSize());
        if (image.isNull() || !PathUtil::makePrivateFolder(folder) || !savePng(image, path)) {
            return QString();
        }
    }
    record.used(name);
    if (hold) {
        *hold = held;
    }
    return path;
}
