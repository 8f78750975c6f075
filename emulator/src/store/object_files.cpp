/*
 * Keeps byte strings as files named by their SHA-1, so equal contents share one file, and hands
 * out StoredBytes records holding path, size and digests. open must succeed before write or join,
 * which put their files into its folder; describe makes a record for a file elsewhere. New
 * contents are built under a temporary name and renamed, so a digest name refers to complete
 * bytes. read and slice need only the record, and the destructor deletes the folder, after which
 * records pointing into it no longer work.
 */
#include "store/object_files.h"

#include "core/crypto.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace emulator {

namespace {

constexpr size_t pieceBytes = 1024 * 1024;

// Reads errno, so it has to be called before another system call can change it.
std::runtime_error failure(const std::string& what, const std::string& path)
{
    return std::runtime_error("cannot " + what + " " + path + ": " + std::strerror(errno));
}

// Owns one descriptor and closes it on every way out, exceptions included. It may hold a negative
// value, so callers can wrap the result of an open first and test it afterwards. Copying is
// disabled because two owners would close the same number twice.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

void writeAll(int fd, const char* data, size_t size, const std::string& path)
{
    while (size > 0) {
        const ssize_t count = ::write(fd, data, size);
        if (count < 0 && errno == EINTR)
            continue;
        // A short write is no error: if 6 of 10 bytes are taken, the next pass offers the other 4.
        // Zero counts as a failure, or the loop could run forever.
        if (count <= 0)
            throw failure("write", path);
        data += count;
        size -= static_cast<size_t>(count);
    }
}

// Calls `take` with the file's bytes from `offset`, a piece at a time, `length` bytes in all.
template <typename Take> void readPieces(const std::string& path, long long offset, long long length, Take take)
{
    Descriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        throw failure("open", path);
    // Memory use stays at one piece however long the range is. `length` must not be negative,
    // since it sets the string's size; read clamps it for that reason.
    std::string piece(std::min<long long>(static_cast<long long>(pieceBytes), length), '\0');
    while (length > 0) {
        const ssize_t count =
            ::pread(file.get(), piece.data(), static_cast<size_t>(std::min<long long>(length, piece.size())), offset);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            throw failure("read", path);
        // End of file before `length` is used up: the file has shrunk since its size was recorded.
        if (count == 0)
            throw std::runtime_error(path + " is shorter than it was");
        take(piece.data(), static_cast<size_t>(count));
        offset += count;
        length -= count;
    }
}

long long sizeOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0)
        throw failure("read", path);
    return static_cast<long long>(info.st_size);
}

} // namespace

ObjectFiles::~ObjectFiles()
{
    // Empty unless open succeeded, in which case there is nothing to delete.
    if (folder_.empty())
        return;
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void ObjectFiles::open(const std::string& folder)
{
    std::error_code ignored;
    // Whatever an earlier run left in the folder is deleted. An error here is ignored because
    // mkdir then fails on the existing folder and reports it.
    std::filesystem::remove_all(folder, ignored);
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw failure("make", folder);
    // Set last, so that after a failed open the destructor leaves the path alone.
    folder_ = folder;
}

StoredBytes ObjectFiles::write(const std::string& bytes)
{
    StoredBytes stored;
    stored.size = static_cast<long long>(bytes.size());
    stored.sha1 = sha1Hex(bytes);
    stored.md5 = md5Hex(bytes);
    stored.path = folder_ + "/" + stored.sha1;
    struct stat existing {};
    if (::stat(stored.path.c_str(), &existing) == 0)
        return stored; // the same bytes: files come into place whole, by a rename
    // mkostemp replaces the X's in place, so `temporary` then holds the real name. Being in the
    // same folder keeps the rename within one file system, where it is atomic.
    std::string temporary = folder_ + "/.new-XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        throw failure("write", temporary);
    try {
        writeAll(file.get(), bytes.data(), bytes.size(), temporary);
        if (::rename(temporary.c_str(), stored.path.c_str()) != 0)
            throw failure("write", stored.path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return stored;
}

StoredBytes ObjectFiles::join(const std::vector<StoredBytes>& pieces)
{
    std::string temporary = folder_ + "/.new-XXXXXX";
    Descriptor file(::mkostemp(temporary.data(), O_CLOEXEC));
    if (file.get() < 0)
        throw failure("write", temporary);
    StoredBytes stored;
    try {
        // The digests are taken while copying, so the final name is known only at the end. Pieces
        // of 5 and 3 bytes give size 8 and the digests of all 8 bytes; an existing file of that
        // name is replaced by equal bytes.
        StreamDigests digests;
        for (const StoredBytes& piece : pieces) {
            readPieces(piece.path, 0, piece.size, [&](const char* data, size_t size) {
                digests.add(data, size);
                writeAll(file.get(), data, size, temporary);
            });
            stored.size += piece.size;
        }
        stored.sha1 = digests.sha1Hex();
        stored.md5 = digests.md5Hex();
        stored.path = folder_ + "/" + stored.sha1;
        if (::rename(temporary.c_str(), stored.path.c_str()) != 0)
            throw failure("write", stored.path);
    } catch (...) {
        ::unlink(temporary.c_str());
        throw;
    }
    return stored;
}

// The file stays where it is and must not change afterwards, because later reads rely on the size
// recorded here.
StoredBytes ObjectFiles::describe(const std::string& path)
{
    StoredBytes stored;
    stored.path = path;
    stored.size = sizeOf(path);
    StreamDigests digests;
    readPieces(path, 0, stored.size, [&](const char* data, size_t size) { digests.add(data, size); });
    stored.sha1 = digests.sha1Hex();
    stored.md5 = digests.md5Hex();
    return stored;
}

std::string ObjectFiles::read(const StoredBytes& stored, long long offset, long long length)
{
    std::string bytes;
    // Cuts the range at the end of the object: with size 10, offset 8 and length 4 give 2 bytes,
    // and offset 12 gives none.
    length = std::max(0LL, std::min(length, stored.size - offset));
    readPieces(stored.path, offset, length, [&](const char* data, size_t size) { bytes.append(data, size); });
    return bytes;
}

std::optional<FileSlice> ObjectFiles::slice(const StoredBytes& stored, long long offset, long long length)
{
    length = std::max(0LL, std::min(length, stored.size - offset));
    // Passes on the same clamped range as read, but without loading the bytes into a string here.
    return openFileSlice(stored.path, offset, length);
}

} // namespace emulator
