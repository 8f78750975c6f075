#ifndef APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H
#define APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H

#include <QString>

// Where a file that a page asks for lands: the leaf of the page's name in the folder the user chose. Pure; any
// thread.
namespace DownloadTarget {

// `folder` ends in the separator. The folder followed by the leaf of `fileName` ("\" read as "/"), or "" when the
// leaf is "", "." or "..", holds a control character, is longer than 255 bytes, or would not be a file of the
// folder itself.
QString path(const QString& folder, const QString& fileName);

} // namespace DownloadTarget

#endif
