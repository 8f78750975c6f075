#include "core/download/download_target.h"

#include "nubokit/store/storetransfer.h"
#include "utils/fileutil.h"

#include <QDir>
#include <QFileInfo>
#include <QVector>

#include <algorithm>
#include <cerrno>
#include <iterator>

namespace {

// A file name has 255 bytes, and the download puts names longer than its target's beside it (the longest
// "<leaf>.<40 hex>.sha1", when its side folder cannot be made): those must fit too.
const int MAX_NAME_BYTES = 255 - nubokit::LONGEST_BESIDE_TARGET_BYTES;
// An extension (its dot included) up to this long stays when a name is shortened, as desktop browsers keep it.
const int MAX_EXTENSION_BYTES = 16;
// Desktop browsers stop looking for a free name at about this many.
const int MAX_NUMBER = 999;

int utf8Size(const QString& text)
{
    return text.toUtf8().size();
}

bool isLeadingJunk(QChar c)
{
    return c == QLatin1Char('.') || c.isSpace();
}

// The leaf ("\" read as "/") with every control and format character replaced.
QString readableLeaf(const QString& fileName)
{
    const QString path = QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString leaf = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    QString readable;
    for (const uint code : leaf.toUcs4()) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Other_Format) {
            readable += QLatin1Char('_');
        } else {
            readable += QString::fromUcs4(&code, 1);
        }
    }
    return readable;
}

// The longest start of `text` that fits `bytes` in UTF-8, whole characters only. One pass: a page's name
// may be of any length.
QString shortened(const QString& text, int bytes)
{
    int used = 0;
    int end = 0;
    while (end < text.size()) {
        const QChar c = text.at(end);
        const bool pair = c.isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate();
        const uint code = pair ? QChar::surrogateToUcs4(c, text.at(end + 1)) : c.unicode();
        // A lone surrogate is written as a replacement character, of three bytes.
        const int size = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (used + size > bytes) {
            break;
        }
        used += size;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

QString withoutTrailingSpaces(QString text)
{
    while (!text.isEmpty() && text.back().isSpace()) {
        text.chop(1);
    }
    return text;
}

// `name` with `insert` before its extension (its last dot on; a leading dot starts none), within
// MAX_NAME_BYTES: what is too long is cut from the end of the part before the extension. An extension longer
// than MAX_EXTENSION_BYTES is then no extension: the whole name is cut and `insert` ends it.
QString fitted(const QString& name, const QString& insert)
{
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    QString stem = dot > 0 ? name.left(dot) : name;
    QString extension = dot > 0 ? name.mid(dot) : QString();
    const int room = MAX_NAME_BYTES - utf8Size(insert);
    if (utf8Size(name) > room) {
        if (utf8Size(extension) > MAX_EXTENSION_BYTES) {
            stem = name;
            extension.clear();
        }
        stem = withoutTrailingSpaces(shortened(stem, room - utf8Size(extension)));
    }
    return stem + insert + extension;
}

// A name as a folder that ignores case compares it.
QString folded(const QString& leaf)
{
    return leaf.toCaseFolded();
}

// The folded target that a folded name would be the side folder or a partial file of; "" for none.
QString besideOwner(const QString& foldedLeaf)
{
    return QString::fromStdString(nubokit::targetOfBesideName(foldedLeaf.toStdString()));
}

// One text per folder, however the page spelled it.
QString canonicalFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString canonical = info.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

} // namespace

namespace DownloadTarget {

QString name(const QString& fileName)
{
    const QString name = readableLeaf(fileName);
    int start = 0;
    while (start < name.size() && isLeadingJunk(name.at(start))) {
        ++start;
    }
    int end = name.size();
    while (end > start && name.at(end - 1).isSpace()) {
        --end;
    }
    return fitted(name.mid(start, end - start), QString());
}

QString numbered(const QString& name, int n)
{
    return fitted(name, QStringLiteral(" (%1)").arg(n));
}

QString path(const QString& folder, const QString& fileName)
{
    const QString leaf = name(fileName);
    const QString path = folder + leaf;
    if (leaf.isEmpty() || QDir::cleanPath(QFileInfo(path).absolutePath()) != QDir::cleanPath(folder)) {
        return QString();
    }
    return path;
}

void release(const QString& path)
{
    const QFileInfo file(path);
    if (!file.isSymLink() && file.isFile() && file.size() == 0) {
        nubokit::File(path.toStdString()).remove();
    }
}

QString Claims::claim(const QString& key, const QString& folder, const QString& fileName)
{
    const QString first = path(folder, fileName);
    if (first.isEmpty()) {
        return QString();
    }
    const QString leaf = first.mid(folder.size());
    const QString folderKey = canonicalFolder(folder);
    Folder& held = m_folders[folderKey];
    // Names whose numbered names are the same (long names that differ only where they are cut) share one
    // search: each of them would otherwise try every number the others took.
    int& next = held.nextNumber[folded(numbered(leaf, 1))];
    next = std::max(next, 1);
    for (int n = 0; n <= MAX_NUMBER; n = n == 0 ? next : n + 1) {
        const QString candidate = n == 0 ? leaf : numbered(leaf, n);
        if (!isHeld(held, candidate)) {
            const int error = nubokit::createNewFile((folder + candidate).toStdString(), 0600);
            if (error == 0) {
                hold(held, candidate);
                m_held[key] = Held{folderKey, candidate};
                next = std::max(next, n + 1);
                return folder + candidate;
            }
            if (error != EEXIST) {
                return QString();
            }
        }
        next = std::max(next, n + 1);
    }
    return QString();
}

void Claims::forget(const QString& key)
{
    const auto found = m_held.find(key);
    if (found == m_held.end()) {
        return;
    }
    const auto folder = m_folders.find(found->second.folder);
    if (folder != m_folders.end()) {
        const QString name = folded(found->second.leaf);
        folder->second.targets.erase(name);
        const QString owner = besideOwner(name);
        if (!owner.isEmpty()) {
            folder->second.besideOwners.erase(folder->second.besideOwners.find(owner));
        }
        if (folder->second.targets.empty()) {
            m_folders.erase(folder);
        }
    }
    m_held.erase(found);
}

void Claims::forgetIdleFolders()
{
    for (auto folder = m_folders.begin(); folder != m_folders.end();) {
        folder = folder->second.targets.empty() ? m_folders.erase(folder) : std::next(folder);
    }
}

bool Claims::isHeld(const Folder& folder, const QString& leaf) const
{
    const QString name = folded(leaf);
    if (folder.targets.count(name) != 0 || folder.besideOwners.count(name) != 0) {
        return true;
    }
    const QString owner = besideOwner(name);
    return !owner.isEmpty() && folder.targets.count(owner) != 0;
}

void Claims::hold(Folder& folder, const QString& leaf)
{
    const QString name = folded(leaf);
    folder.targets.insert(name);
    const QString owner = besideOwner(name);
    if (!owner.isEmpty()) {
        folder.besideOwners.insert(owner);
    }
}

} // namespace DownloadTarget
