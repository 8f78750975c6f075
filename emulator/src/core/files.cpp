/*
 * Reads whole files, tests paths and replaces files in one step, turning read and write failures
 * into exceptions.
 */
#include "core/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace emulator {

void writeFileAtomically(const std::string& path, const std::string& content, mode_t mode)
{
    std::string temporary = path + ".tmp";
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + temporary + ": " + std::strerror(errno));
    ::fchmod(fd, mode);
    // write() may take just part of the data: after 4 of 10 bytes, the loop goes on at byte 4 with
    // 6 left.
    const char* data = content.data();
    size_t left = content.size();
    while (left > 0) {
        ssize_t written = ::write(fd, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            // Saved first, because close() and unlink() may change errno.
            int error = errno;
            ::close(fd);
            ::unlink(temporary.c_str());
            throw std::runtime_error("cannot write " + temporary + ": " + std::strerror(error));
        }
        data += written;
        left -= static_cast<size_t>(written);
    }
    // The data is flushed before the rename, so the new name doesn't get ahead of its content.
    // close() runs even when fsync() failed, so the descriptor isn't leaked.
    bool synced = ::fsync(fd) == 0;
    bool closed = ::close(fd) == 0;
    if (!synced || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        int error = errno;
        ::unlink(temporary.c_str());
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
    }
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream content;
    content << in.rdbuf();
    // Tests the input, not `content`: an empty file sets the output stream's fail bit, yet is a
    // valid read that returns "".
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return content.str();
}

// True for directories as well; any stat() failure reads as false.
bool fileExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace emulator
