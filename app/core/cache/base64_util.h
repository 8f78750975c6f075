#ifndef APP_CORE_CACHE_BASE64_UTIL_H
#define APP_CORE_CACHE_BASE64_UTIL_H

#include "core/cache/picture_use_record.h"

#include <QString>

#include <memory>

// Pictures given inline as data URLs ("data:image/png;base64,..." and "data:image/jpeg;base64,...") are
// decoded and stored as PNG files, named by the MD5 of the decoded bytes, instead of being downloaded.
// Any thread; no state.
class Base64Util {
public:
    // True when `url` starts (case-sensitive) with "data:image/png;base64" or "data:image/jpeg;base64".
    static bool isBase64Icon(const QString& url);

    // The path of the stored PNG in `folder` (made 0700 when missing), or "" when the URL does not split
    // into exactly two parts at ",", or holds more than PICTURE_BODY_LIMIT bytes, or its bytes are not a
    // readable picture of at most MAX_PICTURE_SIDE pixels a side, or the file cannot be written.
    // Equal bytes share one file, whatever the URL's label; an existing file is used again. The file counts
    // towards the folder's bound (PictureUseRecord); `hold`, when given, receives the hold that keeps it there.
    static QString download(const QString& dataUrl, const QString& folder,
                            std::shared_ptr<const PictureHold>* hold = nullptr);
};

#endif
