#include "utils/fileutil.h"

#include "utils/md5.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"
#include "utils/nbflog.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <random>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

std::string parserMode(int mode)
{
    std::string text;
    switch (mode & ~0x10) {
    case 1:
        text = "r";
        break;
    case 2:
        text = "w";
        break;
    case 3:
        text = "w+";
        break;
    case 4:
        text = "a";
        break;
    case 7:
        text = "a+";
        break;
    default:
        return std::string();
    }
    if (mode & 0x10) {
        text += "b";
    }
    return text;
}

const int kWriteRetries = 20;
const std::chrono::milliseconds kWriteRetryPause(10);

// Reads of up to `size` bytes until the end; false when a read fails.
template <typename Buffer>
bool feedVisitor(FileRW& file, Buffer* buffer, size_t size, const nubokit::ContentVisitor& visitor, void* context)
{
    for (;;) {
        const size_t count = file.read(reinterpret_cast<char*>(buffer), size);
        if (count == 0) {
            break;
        }
        visitor(context, reinterpret_cast<const unsigned char*>(buffer), count);
    }
    return !std::ferror(file.fileHandle());
}

// One thread of travelFileBlockContentAlongside. It takes the posted blocks in order and counts each one done
// as soon as its visitor returned, which frees that block's buffer for the reader once every thread is done.
class BesideThread {
public:
    explicit BesideThread(const nubokit::BlockVisitor& visitor) : m_visitor(visitor), m_thread([this] { run(); }) {}

    // Abandons what is still queued: the reader only leaves early when it failed itself.
    ~BesideThread()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_abandoned = true;
        }
        m_changed.notify_all();
        m_thread.join();
    }

    BesideThread(const BesideThread&) = delete;
    BesideThread& operator=(const BesideThread&) = delete;

    void post(size_t index, const unsigned char* data, size_t length)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_queue.push_back(Block{index, data, length});
        }
        m_changed.notify_all();
    }

    // Waits until `count` blocks are done; false when the visitor failed, which ends the reading.
    bool waitUntilDone(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_done >= count || m_error; });
        return !m_error;
    }

    // Waits for every posted block, then passes on the visitor's exception, if any.
    void finish()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_queue.empty() || m_error; });
        if (m_error) {
            std::rethrow_exception(m_error);
        }
    }

private:
    struct Block {
        size_t index;
        const unsigned char* data;
        size_t length;
    };

    void run()
    {
        for (;;) {
            Block block;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_changed.wait(lock, [&] { return !m_queue.empty() || m_abandoned; });
                if (m_abandoned) {
                    return;
                }
                block = m_queue.front();
            }
            // Nothing may escape a thread; the reader rethrows it.
            try {
                m_visitor(block.index, block.data, block.length);
            } catch (...) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_error = std::current_exception();
                m_changed.notify_all();
                return;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_queue.pop_front();
                ++m_done;
            }
            m_changed.notify_all();
        }
    }

    const nubokit::BlockVisitor& m_visitor;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Block> m_queue;
    size_t m_done = 0;
    bool m_abandoned = false;
    std::exception_ptr m_error;
    std::thread m_thread;
};

// The flags of open(2) for a stdio mode that writes. A file we write never follows a link at its path: the link
// itself is refused (ELOOP), so bytes never land in a file that the link points to.
int writeFlags(int mode)
{
    int flags = O_CREAT | O_NOFOLLOW | O_CLOEXEC;
    switch (mode & ~0x10) {
    case 2:
        return flags | O_WRONLY | O_TRUNC;
    case 3:
        return flags | O_RDWR | O_TRUNC;
    case 4:
        return flags | O_WRONLY | O_APPEND;
    case 7:
        return flags | O_RDWR | O_APPEND;
    default:
        return 0;
    }
}

// A stream over `fd`, which it then owns; `fd` is closed when no stream could be made over it.
FILE* streamOver(int fd, const std::string& modeText)
{
    FILE* const stream = ::fdopen(fd, modeText.c_str());
    if (!stream) {
        ::close(fd);
    }
    return stream;
}

// A new file beside `target`, made by this call (O_EXCL: no entry of that name, a link included, is ever
// opened); its name goes into `path`. -1 when none could be made.
int createBeside(const std::string& target, std::string& path)
{
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".%08x%04x.part", random(), (counter++ & 0xffffu));
        path = target + suffix;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

bool writeAll(int fd, const char* data, size_t length)
{
    while (length > 0) {
        const ssize_t written = ::write(fd, data, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        data += written;
        length -= static_cast<size_t>(written);
    }
    return true;
}

// Copies source into a new file beside the target and renames that over the target's entry, so that the target
// is replaced whole or not at all, and a link at its path is replaced, not written through. Both paths are
// local forms.
bool copyContent(const std::string& sourcePath, const std::string& targetPath)
{
    FileRW source(sourcePath);
    if (!source.open(0x11)) {
        return false;
    }
    std::string copyPath;
    const int fd = createBeside(targetPath, copyPath);
    if (fd < 0) {
        return false;
    }
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const size_t count = source.read(buffer, sizeof buffer);
        if (count == 0) {
            ok = !std::ferror(source.fileHandle());
            break;
        }
        if (!writeAll(fd, buffer, count)) {
            ok = false;
            break;
        }
    }
    // Closing can report a write that failed late (a full disk on a network file system).
    ok = ::close(fd) == 0 && ok;
    ok = ok && std::rename(copyPath.c_str(), targetPath.c_str()) == 0;
    if (!ok) {
        ::unlink(copyPath.c_str());
    }
    return ok;
}

} // namespace

FileRW::FileRW() : m_file(nullptr)
{}

FileRW::FileRW(const std::string& path) : m_file(nullptr), m_path(path)
{}

FileRW::~FileRW()
{
    close();
}

bool FileRW::open(int mode)
{
    if (m_path.empty()) {
        return false;
    }
    if (m_file) {
        return true;
    }
    const std::string local = nubokit::utf8ToLocal(m_path);
    if (local.empty()) {
        return false;
    }
    const std::string modeText = parserMode(mode);
    if (modeText.empty()) {
        return false;
    }
    const int flags = writeFlags(mode);
    if (flags == 0) {
        m_file = std::fopen(local.c_str(), modeText.c_str());
        return m_file != nullptr;
    }
    const int fd = ::open(local.c_str(), flags, 0666);
    if (fd < 0) {
        return false;
    }
    m_file = streamOver(fd, modeText);
    return m_file != nullptr;
}

bool FileRW::openDuplicate(int descriptor, int mode)
{
    if (m_file) {
        return true;
    }
    const std::string modeText = parserMode(mode);
    if (modeText.empty() || descriptor < 0) {
        return false;
    }
    const int duplicate = ::fcntl(descriptor, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0) {
        return false;
    }
    m_file = streamOver(duplicate, modeText);
    return m_file != nullptr;
}

bool FileRW::close()
{
    if (!m_file) {
        return true;
    }
    const bool ok = std::fclose(m_file) == 0;
    m_file = nullptr;
    return ok;
}

int64_t FileRW::size() const
{
    if (!m_file) {
        return 0;
    }
    struct stat status;
    if (::stat(nubokit::utf8ToLocal(m_path).c_str(), &status) != 0) {
        return -1;
    }
    return static_cast<int64_t>(status.st_size);
}

void FileRW::seek(long long offset) const
{
    if (m_file) {
        fseeko(m_file, static_cast<off_t>(offset), SEEK_SET);
    }
}

size_t FileRW::write(const char* data, size_t length)
{
    return m_file ? std::fwrite(data, 1, length, m_file) : 0;
}

size_t FileRW::read(char* buffer, size_t length)
{
    return m_file ? std::fread(buffer, 1, length, m_file) : 0;
}

void FileRW::setFileName(const std::string& path)
{
    close();
    m_path = path;
}

namespace nubokit {

const std::string fileSeparator = "/";

File::File(const std::string& path) : m_path(path), m_localPath(utf8ToLocal(path))
{}

std::string File::absolutePathLocal8Bit() const
{
    char resolved[PATH_MAX];
    if (::realpath(m_localPath.c_str(), resolved)) {
        return resolved;
    }
    return m_localPath;
}

int64_t File::length() const
{
    FileRW file(m_path);
    if (!file.open(0x11)) {
        return 0;
    }
    return file.size();
}

bool File::renameTo(const File& target) const
{
    // The paths as given, never resolved: the entry named by the target is replaced, and a link there is
    // replaced rather than followed to the file it points to.
    if (std::rename(m_localPath.c_str(), target.m_localPath.c_str()) == 0) {
        return true;
    }
    // There is no long-path form of a path here to try a second rename with; what remains is the copy
    // that a move between devices needs.
    if (errno != EXDEV) {
        return false;
    }
    return copyContent(m_localPath, target.m_localPath);
}

bool File::remove() const
{
    // The entry itself: a link goes, the file it points to stays.
    return ::unlink(m_localPath.c_str()) == 0;
}

void sha1Visitor(void* context, const unsigned char* data, size_t length)
{
    static_cast<SHA1*>(context)->update(data, length);
}

void md5Visitor(void* context, const unsigned char* data, size_t length)
{
    static_cast<MD5*>(context)->update(data, length);
}

void strVisitor(void* context, const unsigned char* data, size_t length)
{
    static_cast<std::string*>(context)->append(reinterpret_cast<const char*>(data), length);
}

bool travelFileContent(const std::string& path, const ContentVisitor& visitor, void* context)
{
    FileRW file(path);
    if (!file.open(0x11)) {
        return false;
    }
    unsigned char buffer[4096];
    return feedVisitor(file, buffer, sizeof buffer, visitor, context);
}

bool travelFileBlockContent(const std::string& path, size_t blockSize, const ContentVisitor& visitor, void* context)
{
    FileRW file(path);
    if (!file.open(0x11)) {
        return false;
    }
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[blockSize > 0 ? blockSize : 1]);
    return feedVisitor(file, buffer.get(), blockSize, visitor, context);
}

bool travelFileBlockContentAlongside(const std::string& path, size_t blockSize, const BlockVisitor& here,
                                     const std::vector<BlockVisitor>& alongside)
{
    FileRW file(path);
    if (!file.open(0x11)) {
        return false;
    }
    const size_t size = blockSize > 0 ? blockSize : 1;
    if (alongside.empty()) {
        std::unique_ptr<unsigned char[]> buffer(new unsigned char[size]);
        size_t index = 0;
        return feedVisitor(
            file, buffer.get(), size,
            [&](void*, const unsigned char* data, size_t length) { here(index++, data, length); }, nullptr);
    }
    // Declared before the threads, so that they outlive them whatever way this function is left.
    std::unique_ptr<unsigned char[]> buffers[2] = {std::unique_ptr<unsigned char[]>(new unsigned char[size]),
                                                   std::unique_ptr<unsigned char[]>(new unsigned char[size])};
    std::vector<std::unique_ptr<BesideThread>> threads;
    for (const BlockVisitor& visitor : alongside) {
        threads.emplace_back(new BesideThread(visitor));
    }
    const auto post = [&](size_t index, const unsigned char* data, size_t length) {
        for (const auto& thread : threads) {
            thread->post(index, data, length);
        }
    };
    const auto waitUntilDone = [&](size_t count) {
        for (const auto& thread : threads) {
            if (!thread->waitUntilDone(count)) {
                return false;
            }
        }
        return true;
    };
    size_t length = file.read(reinterpret_cast<char*>(buffers[0].get()), size);
    if (length > 0) {
        post(0, buffers[0].get(), length);
    }
    for (size_t index = 0; length > 0; ++index) {
        const unsigned char* const current = buffers[index % 2].get();
        const size_t currentLength = length;
        // The next block is read and handed over before this one's visit here, so that the other threads
        // find it waiting. It goes into the buffer of the block before this one, once that is done.
        if (index >= 1 && !waitUntilDone(index)) {
            break;
        }
        unsigned char* const next = buffers[(index + 1) % 2].get();
        length = file.read(reinterpret_cast<char*>(next), size);
        if (length > 0) {
            post(index + 1, next, length);
        }
        here(index, current, currentLength);
    }
    for (const auto& thread : threads) {
        thread->finish();
    }
    return !std::ferror(file.fileHandle());
}

int writeFile(const std::string& path, const char* data, size_t length, int mode)
{
    auto attempt = [&] {
        FileRW file(path);
        const int written = file.open(mode) ? static_cast<int>(file.write(data, length)) : 0;
        file.close();
        return written;
    };
    int written = attempt();
    if (written == static_cast<int>(length) || written != 0) {
        return written;
    }
    for (int retry = 0; retry < kWriteRetries; ++retry) {
        std::this_thread::sleep_for(kWriteRetryPause);
        written = attempt();
        if (written != 0) {
            break;
        }
    }
    return written;
}

int writeFile(const std::string& path, const std::string& content, int mode)
{
    return writeFile(path, content.data(), content.size(), mode);
}

int writeFile(FileRW* file, const char* data, size_t length)
{
    int written = static_cast<int>(file->write(data, length));
    if (written != 0 || length == 0) {
        return written;
    }
    for (int retry = 0; retry < kWriteRetries; ++retry) {
        std::this_thread::sleep_for(kWriteRetryPause);
        written = static_cast<int>(file->write(data, length));
        if (written != 0) {
            break;
        }
    }
    return written;
}

std::string getFileSHA1(const std::string& path)
{
    // Gigabyte downloads are checked with this: large reads straight into one buffer, no copies per chunk.
    const size_t blockSize = 1 << 20;
    SHA1 sha1;
    if (!travelFileBlockContent(path, blockSize, sha1Visitor, &sha1)) {
        return std::string();
    }
    return toHexString(sha1.digest(), 20);
}

std::string getFileSHA1(const File& file)
{
    return getFileSHA1(file.absolutePath());
}

bool getFileSHA1AndMD5(const std::string& path, std::string& sha1, std::string& md5)
{
    sha1.clear();
    md5.clear();
    // The block size of uploads: large reads straight into the buffers, and few hand-overs between threads.
    const size_t blockSize = 4 << 20;
    SHA1 sha1Digest;
    MD5 md5Digest;
    if (!travelFileBlockContentAlongside(
            path, blockSize, [&](size_t, const unsigned char* data, size_t length) { sha1Digest.update(data, length); },
            {[&](size_t, const unsigned char* data, size_t length) { md5Digest.update(data, length); }})) {
        return false;
    }
    sha1 = toHexString(sha1Digest.digest(), 20);
    md5 = toHexString(md5Digest.digest(), 16);
    return true;
}

int64_t getFileLength(const std::string& path)
{
    return File(path).length();
}

int createNewFile(const std::string& path, unsigned permissions)
{
    const int fd = ::open(utf8ToLocal(path).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          static_cast<mode_t>(permissions));
    if (fd < 0) {
        return errno;
    }
    ::close(fd);
    return 0;
}

bool mkdirs(const std::string& path)
{
    QDir dir(QString::fromUtf8(path.c_str()));
    const QString absolute = dir.absolutePath();
    qCDebug(lcNbf).noquote() << "mkdirs" << absolute;
    return dir.mkpath(absolute);
}

bool rmdirs(const std::string& folder, const std::string& suffix)
{
    QDir dir(QString::fromUtf8(folder.c_str()));
    const QString wanted = QString::fromUtf8(suffix.c_str());
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        if (entry.isFile() && entry.suffix() == wanted) {
            QFile::remove(entry.absoluteFilePath());
        }
    }
    return dir.rmdir(dir.absolutePath());
}

bool isExistLocal8Bit(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0;
}

bool isDir(const std::string& path)
{
    return isDirLocal8Bit(utf8ToLocal(path));
}

bool isDirLocal8Bit(const std::string& path)
{
    struct stat status;
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace nubokit
