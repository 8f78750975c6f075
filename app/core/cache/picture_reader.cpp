/*
 * Both overloads share one helper, which checks the header's size, lets the format shrink the
 * picture while decoding where it can, and scales afterwards what is still too large.
 */
#include "core/cache/picture_reader.h"

#include <QImageReader>
#include <QString>

namespace {

QImage readFrom(QImageReader& reader, const QSize& shown)
{
    // The declared size comes from the header: nothing has been decoded yet.
    const QSize declared = reader.size();
    if (!declared.isValid() || declared.width() > MAX_PICTURE_SIDE || declared.height() > MAX_PICTURE_SIDE) {
        return QImage();
    }
    // An invalid `shown`, such as QSize(), keeps the picture's own size. With 32 x 32, a picture
    // of 800 x 400 becomes 32 x 16.
    const bool larger = shown.isValid() && (declared.width() > shown.width() || declared.height() > shown.height());
    if (larger && reader.supportsOption(QImageIOHandler::ScaledSize)) {
        reader.setScaledSize(declared.scaled(shown, Qt::KeepAspectRatio));
    }
    QImage image = reader.read();
    // Reached by formats that cannot scale while they decode.
    if (!image.isNull() && shown.isValid() && (image.width() > shown.width() || image.height() > shown.height())) {
        image = image.scaled(shown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

} // namespace

QImage readPicture(const QString& path, const QSize& shown)
{
    QImageReader reader(path);
    return readFrom(reader, shown);
}

QImage readPicture(QIODevice* device, const QSize& shown)
{
    QImageReader reader(device);
    return readFrom(reader, shown);
}
