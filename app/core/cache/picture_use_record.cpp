/*
 * Bounds the disk space of each picture folder by removing the pictures used longest ago. A record
 * keeps a list ordered by use, a hash from name into that list and a running byte total, and the
 * three change together under the record's mutex. used() measures a file, moves it to the front
 * and trims from the back. Holds are counted by name apart from the list, so a load can hold a
 * picture before its file exists, and should do so before used() trims.
 */
#include "core/cache/picture_use_record.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>

#include <cerrno>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace {

Q_LOGGING_CATEGORY(lcPictureCache, "ostrel.core.cache")

bool isLowerHex(const QString& text, int count)
{
    if (text.size() < count) {
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(i);
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f')))) {
            return false;
        }
    }
    return true;
}

const int NAME_DIGITS = 32;

} // namespace

PictureHold::PictureHold(PictureUseRecord& record, const QString& name) : m_record(record), m_name(name)
{}

PictureHold::~PictureHold()
{
    m_record.release(m_name);
}

PictureUseRecord::PictureUseRecord(const QString& folder) : m_folder(folder)
{}

PictureUseRecord& PictureUseRecord::of(const QString& folder)
{
    // Two spellings of one folder share a record, or one could remove what the other holds.
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    static std::mutex* const mutex = new std::mutex;
    static auto* const records = new std::map<QString, std::unique_ptr<PictureUseRecord>>;
    std::lock_guard<std::mutex> lock(*mutex);
    // A new key yields an empty pointer here, filled below. The map owns the record through a
    // pointer and drops none, so the returned reference stays valid after the lock is gone.
    std::unique_ptr<PictureUseRecord>& record = (*records)[key];
    if (!record) {
        record.reset(new PictureUseRecord(key));
    }
    return *record;
}

bool PictureUseRecord::isPictureFileName(const QString& name)
{
    // isLowerHex looks at the first 32 characters alone, so the rest is checked here: 32 digits
    // plus ".png" pass, while a temporary name with a further suffix does not.
    return isLowerHex(name, NAME_DIGITS) &&
        (name.size() == NAME_DIGITS || name.midRef(NAME_DIGITS) == QLatin1String(".png"));
}

std::shared_ptr<const PictureHold> PictureUseRecord::hold(const QString& name)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_holds[name];
    }
    // Built after the lock is released: ~PictureHold locks the same non-recursive mutex, and would
    // run here if making the shared pointer failed.
    return std::shared_ptr<const PictureHold>(new PictureHold(*this, name));
}

void PictureUseRecord::release(const QString& name)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto held = m_holds.find(name);
    // The entry goes with the last hold, because removeBeyondBound takes the mere presence of a
    // name as held. The file itself stays until a later trim.
    if (held != m_holds.end() && --held.value() <= 0) {
        m_holds.erase(held);
    }
}

void PictureUseRecord::setBound(qint64 bytes, int files)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_boundBytes = bytes;
    m_boundFiles = files;
}

void PictureUseRecord::used(const QString& name)
{
    // Before the lock below, since it takes m_mutex itself.
    readFolderOnce();
    const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + name);
    struct stat status {};
    // lstat does not follow links, so a symbolic link under a picture's name is not counted.
    const bool isFile = ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode);
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto known = m_pictures.find(name);
    // The old weight comes off before the new one is added: with 100 bytes in total, a picture
    // that went from 10 to 12 gives 90, then 102. If the file has gone, its entry just disappears.
    if (known != m_pictures.end()) {
        forget(known.value());
    }
    if (isFile) {
        m_order.push_front(Picture{name, static_cast<qint64>(status.st_size)});
        m_pictures.insert(name, m_order.begin());
        m_bytes += status.st_size;
    }
    removeBeyondBound();
}

void PictureUseRecord::readFolderOnce()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // A thread that arrives while another reads the folder goes on at once and records its use
        // without waiting.
        if (m_folderRead != FolderRead::No) {
            return;
        }
        m_folderRead = FolderRead::Under;
    }
    // Read without the lock, so that nobody waits for the disk to take or drop a hold; uses recorded meanwhile
    // are more recent than anything found here.
    const QFileInfoList found =
        QDir(m_folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks, QDir::Time);
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const QFileInfo& file : found) {
        const QString name = file.fileName();
        if (isPictureFileName(name) && !m_pictures.contains(name)) {
            // QDir::Time lists the newest first, so appending leaves the oldest at the back,
            // behind the uses recorded meanwhile.
            m_order.push_back(Picture{name, file.size()});
            m_pictures.insert(name, std::prev(m_order.end()));
            m_bytes += file.size();
        }
    }
    m_folderRead = FolderRead::Done;
    removeBeyondBound();
}

void PictureUseRecord::forget(std::list<Picture>::iterator picture)
{
    m_bytes -= picture->bytes;
    m_pictures.remove(picture->name);
    // Last, because it frees the node whose size and name are read above; `picture` is invalid
    // from here on.
    m_order.erase(picture);
}

void PictureUseRecord::removeBeyondBound()
{
    // `next` is the element behind the one to look at, so the walk goes from the back to the
    // front. Held pictures are passed over but still count: with a bound of two files and the
    // order A, B, C, where C is held, B goes and A and C stay. If too much is held, the folder
    // stays beyond its bound.
    auto next = m_order.end();
    while ((m_bytes > m_boundBytes || m_pictures.size() > m_boundFiles) && next != m_order.begin()) {
        const auto picture = std::prev(next);
        if (m_holds.contains(picture->name)) {
            next = picture;
            continue;
        }
        // Only the name goes: a reader that has the file open reads it to its end. A file that cannot be
        // removed is no longer counted, so that it never keeps the rest beyond the bound.
        const QByteArray path = QFile::encodeName(m_folder + QLatin1Char('/') + picture->name);
        if (::unlink(path.constData()) != 0 && errno != ENOENT) {
            qCWarning(lcPictureCache) << "a cached picture could not be removed, errno" << errno;
        }
        // Taken before forget() erases the node; erasing from a std::list leaves the other
        // iterators valid.
        next = std::next(picture);
        forget(picture);
    }
}
