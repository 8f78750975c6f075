#ifndef APP_CORE_CACHE_PICTURE_READER_H
#define APP_CORE_CACHE_PICTURE_READER_H

#include <QImage>
#include <QSize>

class QIODevice;
class QString;

// Pictures from outside (favicons, avatars) are small: a larger one is refused before anything is decoded,
// whatever its file weighs (a compressed picture of 20000 x 20000 pixels fits in a few hundred KiB and decodes
// to GiB).
constexpr int MAX_PICTURE_SIDE = 1024;

// The picture of the file at `path` (or of `device`), decoded once and scaled to fit `shown` (pixels, aspect
// kept; never enlarged), or a null image when it is no picture, its declared size cannot be read, or either side
// is larger than MAX_PICTURE_SIDE. Never on the GUI thread for a picture from outside; any thread.
QImage readPicture(const QString& path, const QSize& shown);
QImage readPicture(QIODevice* device, const QSize& shown);

#endif
