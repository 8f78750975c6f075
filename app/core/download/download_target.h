#ifndef APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H
#define APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H

#include <QString>

// Where a file that a page asks for lands, named as desktop browsers name downloads: never over a file that is
// there already, never as a hidden file, never with characters that change how the name reads. Any thread.
namespace DownloadTarget {

// The name of a page's file name: its leaf ("\" read as "/"), with control and format characters (Unicode
// categories Cc and Cf: line ends, bidirectional overrides and the like) replaced by "_", then leading dots and
// surrounding spaces removed, then shortened to 209 bytes: 255 less the 46 bytes that the longest name the
// download puts beside its target adds. The cut keeps whole characters and comes before the extension (from
// the last dot on) when that is up to 16 bytes, else at the end. "" when nothing is left.
QString name(const QString& fileName);

// `name` with " (n)" before its last dot (at its end when it has none), shortened as `name` is, so that the
// numbered name stays within the same 209 bytes.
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
