#ifndef APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H
#define APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H

#include <QString>

// Where a file that a page asks for lands, named as desktop browsers name downloads: never over a file that is
// there already, never as a hidden file, never with characters that change how the name reads. Any thread.
namespace DownloadTarget {

// The name of a page's file name: its leaf ("\" read as "/"), with format characters (bidirectional overrides
// and the rest of Unicode category Cf) replaced by "_", then leading dots and surrounding spaces removed. ""
// when nothing is left, or when the leaf holds a control character or the name is longer than 255 bytes.
QString name(const QString& fileName);

// `name` with " (n)" before its last dot (at its end when it has none); the part before that dot is shortened,
// a whole character at a time, so that the name stays within 255 bytes.
QString numbered(const QString& name, int n);

// `folder` (ending in the separator) followed by name(fileName), or "" when the name is refused or would not be
// a file of the folder itself. Pure.
QString path(const QString& folder, const QString& fileName);

// Claims the first free one of path(folder, fileName) and its numbered names in `folder` by creating an empty
// file there (mode 0600), so that two downloads of one name get two files. An entry of any kind, a symbolic
// link included, takes a name. The claimed path, or "" when the name is refused or no file could be made.
QString reserve(const QString& folder, const QString& fileName);

// Removes a claimed file that is still empty: the claim of a download that ended without its file.
void release(const QString& path);

} // namespace DownloadTarget

#endif
