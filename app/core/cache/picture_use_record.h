#ifndef APP_CORE_CACHE_PICTURE_USE_RECORD_H
#define APP_CORE_CACHE_PICTURE_USE_RECORD_H

#include <QHash>
#include <QString>

#include <list>
#include <memory>
#include <mutex>

// What the pictures of one cache folder may take together. Favicons and avatars weigh a few KiB, so thousands
// of them fit; the bound is there so that a page that names a new picture again and again cannot fill the disk.
// Beyond it the least recently used pictures go.
constexpr qint64 PICTURE_CACHE_BYTES = 32LL << 20;
constexpr int PICTURE_CACHE_FILES = 2048;

class PictureUseRecord;

// Keeps one cached picture in its folder for as long as it lives: a load holds the file it writes and reads,
// and a window holds the picture it shows. Made by PictureUseRecord::hold; released on any thread.
class PictureHold {
public:
    ~PictureHold();
    PictureHold(const PictureHold&) = delete;
    PictureHold& operator=(const PictureHold&) = delete;

private:
    friend class PictureUseRecord;
    PictureHold(PictureUseRecord& record, const QString& name);

    PictureUseRecord& m_record;
    const QString m_name;
};

// The picture cache's own record of use of one folder: which of its pictures were used last, and what each
// weighs. It knows only the files the cache names itself (the MD5 of a URL, or that of a data URL's bytes and
// ".png"), so nothing else found in the folder is ever counted or removed. It reads the folder once, on its
// first use, taking the pictures already there in the order they were made, and from then on keeps its order
// in memory: the file system's access times play no part.
class PictureUseRecord {
public:
    // The record of `folder`: one for each folder in the process, made on first use and never destroyed (a load
    // may still run while the program exits). Any thread.
    static PictureUseRecord& of(const QString& folder);
    // Whether `name` is a name that the cache gives its files: 32 lower-case hex digits, with or without ".png".
    static bool isPictureFileName(const QString& name);

    // Keeps the picture `name` from removal until the hold and every copy of it are gone. Any thread; never reads
    // the folder.
    std::shared_ptr<const PictureHold> hold(const QString& name);
    // A load found the picture `name` in the folder, or has just put it there: it becomes the most recently used,
    // and the least recently used pictures that nothing holds are removed until the folder is within its bound.
    // A picture pool thread: the first call reads the folder.
    void used(const QString& name);
    // The bound of this folder's pictures: PICTURE_CACHE_BYTES and PICTURE_CACHE_FILES unless set here. It is
    // applied at the next use. Any thread.
    void setBound(qint64 bytes, int files);

private:
    struct Picture {
        QString name;
        qint64 bytes;
    };
    enum class FolderRead { No, Under, Done };

    explicit PictureUseRecord(const QString& folder);
    void readFolderOnce();
    void release(const QString& name);
    // With m_mutex held.
    void forget(std::list<Picture>::iterator picture);
    void removeBeyondBound();

    friend class PictureHold;

    const QString m_folder;
    std::mutex m_mutex;
    // Most recently used first. Guarded by m_mutex, as is everything below.
    std::list<Picture> m_order;
    QHash<QString, std::list<Picture>::iterator> m_pictures;
    qint64 m_bytes = 0;
    QHash<QString, int> m_holds;
    qint64 m_boundBytes = PICTURE_CACHE_BYTES;
    int m_boundFiles = PICTURE_CACHE_FILES;
    FolderRead m_folderRead = FolderRead::No;
};

#endif
