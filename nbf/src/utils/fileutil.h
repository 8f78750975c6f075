#ifndef NBF_UTILS_FILEUTIL_H
#define NBF_UTILS_FILEUTIL_H

// The foundation's file layer. Paths are UTF-8. Nothing here throws: failures are a flag, a count or an
// empty text. A read error is a failure, never the end of a file. Callable from any thread; a FileRW
// belongs to one thread at a time.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// A stdio file over a path. Modes: 1 "r", 2 "w", 3 "w+", 4 "a", 7 "a+", plus 0x10 for binary
// (0x11 "rb", 0x12 "wb", 0x14 "ab"); other values open nothing. The modes that write refuse a symbolic link
// at the path instead of following it. Owns its stream.
class FileRW {
public:
    FileRW();
    explicit FileRW(const std::string& path);
    ~FileRW();
    FileRW(const FileRW&) = delete;
    FileRW& operator=(const FileRW&) = delete;

    // False for an empty path or a file that cannot be opened; true, keeping the first mode, when open.
    bool open(int mode);
    // A stream over a duplicate of the open `descriptor` (the caller keeps and closes its own), in one of the
    // modes above that the descriptor allows; the path stays as constructed. False when it cannot be made;
    // true, keeping the first stream, when open.
    bool openDuplicate(int descriptor, int mode);
    // False when closing failed (buffered bytes were lost); true when nothing was open.
    bool close();
    FILE* fileHandle() const { return m_file; }
    // The size on disk of the stored path; 0 while closed, -1 when it cannot be read.
    int64_t size() const;
    // From the start of the file; nothing while closed.
    void seek(long long offset) const;
    // Counts done; 0 while closed, and 0 from read at the end of the file or on a read error
    // (fileHandle() then tells them apart with ferror).
    size_t write(const char* data, size_t length);
    size_t read(char* buffer, size_t length);
    // Closes the stream first.
    void setFileName(const std::string& path);

private:
    FILE* m_file;
    std::string m_path;
};

namespace nubokit {

extern const std::string fileSeparator;

// A path value: reports its size, renames and deletes itself.
class File {
public:
    explicit File(const std::string& path);

    const std::string& path() const { return m_path; }
    // The path as given, unresolved.
    std::string absolutePath() const { return m_path; }
    // The canonical absolute form (links and relative parts resolved), or the path as given when it
    // cannot be resolved (a file that does not exist yet).
    std::string absolutePathLocal8Bit() const;
    // 0 when the file cannot be opened, -1 when its size cannot be read.
    int64_t length() const;
    // Moves onto `target`, replacing the entry of that name (a symbolic link there is replaced, never
    // followed). When the file system cannot rename (another device), copies the content into a new file
    // beside the target and renames that over it, leaving this file in place. False when nothing moved; the
    // target is then as it was.
    bool renameTo(const File& target) const;
    // Removes the entry at the path as given: a link, not the file it points to.
    bool remove() const;

private:
    std::string m_path;
    std::string m_localPath;
};

// Called once per block read with (context, bytes, count); the bytes are valid only during the call.
using ContentVisitor = std::function<void(void* context, const unsigned char* data, size_t length)>;

// Context: a SHA1, an MD5, a std::string.
void sha1Visitor(void* context, const unsigned char* data, size_t length);
void md5Visitor(void* context, const unsigned char* data, size_t length);
void strVisitor(void* context, const unsigned char* data, size_t length);

// Feed the file to the visitor in chunks of 4096 bytes / in blocks of `blockSize` (the last one possibly
// short). False when the file cannot be opened (no call made) or a read fails; an empty file gives true
// without a call. A visitor's exception passes on after the file is closed.
bool travelFileContent(const std::string& path, const ContentVisitor& visitor, void* context);
bool travelFileBlockContent(const std::string& path, size_t blockSize, const ContentVisitor& visitor, void* context);

// Called once per block with its number (from 0), bytes and count; the bytes are valid only during the call.
using BlockVisitor = std::function<void(size_t index, const unsigned char* data, size_t length)>;

// Reads the file once, front to back, in blocks of `blockSize` bytes (the last one possibly short) and hands
// every block to `here` on the calling thread and to each of `alongside` on a thread of its own, each in file
// order, so that several digests of the same bytes run side by side. The next block is read and handed over
// while the other threads still work on the one before: at most two blocks are held. Without `alongside`
// everything stays on the calling thread. False when the file cannot be opened or a read fails; a visitor's
// exception passes on once every thread stopped.
bool travelFileBlockContentAlongside(const std::string& path, size_t blockSize, const BlockVisitor& here,
                                     const std::vector<BlockVisitor>& alongside);

// The count written. When nothing was written (and length is not 0) the open, write and close is tried
// up to 20 more times, 10 ms apart; a short but non-zero write is returned as it is.
int writeFile(const std::string& path, const char* data, size_t length, int mode);
int writeFile(const std::string& path, const std::string& content, int mode);
int writeFile(FileRW* file, const char* data, size_t length);

// 40 lower-case hex digits; the empty text when the file cannot be opened or read.
std::string getFileSHA1(const std::string& path);
std::string getFileSHA1(const File& file);
// The SHA-1 and the MD5 from one read of the file, on two threads: 40 and 32 lower-case hex digits. False,
// with both texts empty, when the file cannot be opened or read.
bool getFileSHA1AndMD5(const std::string& path, std::string& sha1, std::string& md5);

int64_t getFileLength(const std::string& path);
// Creates an empty file at `path` with `permissions` (less the umask), only where no entry of that name exists:
// any entry, a symbolic link included, is left alone and never followed. 0 when the file was made, else the
// errno (EEXIST: the name is taken).
int createNewFile(const std::string& path, unsigned permissions);
// Creates the folder and every missing parent; true when it exists afterwards.
bool mkdirs(const std::string& path);
// Deletes the files directly in `folder` whose suffix (after the last dot) is exactly `suffix`, then
// removes the folder; answers whether the folder was removed.
bool rmdirs(const std::string& folder, const std::string& suffix);
bool isExistLocal8Bit(const std::string& path);
bool isDir(const std::string& path);
bool isDirLocal8Bit(const std::string& path);

} // namespace nubokit

#endif
