#ifndef APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H
#define APP_CORE_DOWNLOAD_DOWNLOAD_TARGET_H

#include <QString>

#include <map>
#include <set>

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

// Removes a claimed file that is still empty: the claim of a download that ended without its file.
void release(const QString& path);

// The names that the running downloads hold, so that two downloads of one folder never share a path: neither
// a target, nor the side folder and partial files that a download puts beside its target (see
// nubokit::targetOfBesideName), in either direction. Names are compared as a folder that ignores case would
// compare them, and a folder by its canonical path. While downloads of a folder run, the numbered names of
// each name are looked for from where the last search stopped, so that many downloads of one name cost as
// many tries as names, and a name with no numbers left is refused at once. GUI thread only.
class Claims {
public:
    // Claims the first free one of path(folder, fileName) and its numbered names in `folder` for the download
    // `key` by creating an empty file there (mode 0600), so that two downloads of one name get two files. An
    // entry of any kind, a symbolic link included, takes a name, and so does a name that another running
    // download holds or would touch. The claimed path, or "" when the name is refused, no number is left or no
    // file could be made.
    QString claim(const QString& key, const QString& folder, const QString& fileName);
    // The download `key` has ended: its names are free again. Anything else is ignored.
    void forget(const QString& key);
    // Forgets what the searches of folders where no download runs remembered. Meant for the end of a request,
    // so that its entries of one name share what their searches found.
    void forgetIdleFolders();

private:
    struct Folder {
        // Folded leaves of the running downloads' targets.
        std::set<QString> targets;
        // Folded leaves of the targets that running downloads' targets are side folders or partial files of.
        std::multiset<QString> besideOwners;
        // By folded numbered name (numbered(leaf, 1)): the number that its next search starts at.
        std::map<QString, int> nextNumber;
    };
    struct Held {
        QString folder;
        QString leaf;
    };

    bool isHeld(const Folder& folder, const QString& leaf) const;
    void hold(Folder& folder, const QString& leaf);

    // By canonical folder.
    std::map<QString, Folder> m_folders;
    // By download key.
    std::map<QString, Held> m_held;
};

} // namespace DownloadTarget

#endif
