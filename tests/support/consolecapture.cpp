/*
 * Points descriptors 1 and 2 at an unlinked temporary file and keeps duplicates of the originals,
 * so that restore() can put them back and text() can then read the file from its start.
 */
#include "support/consolecapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace testsupport {

ConsoleCapture::ConsoleCapture()
{
    // Flushed first, or output buffered before the capture would land in the file.
    std::fflush(stdout);
    std::fflush(stderr);
    char name[] = "/tmp/ostrel-console-XXXXXX";
    m_file = ::mkstemp(name);
    if (m_file < 0) {
        ADD_FAILURE() << "no file to capture the console into";
        return;
    }
    ::unlink(name);
    m_savedOut = ::dup(STDOUT_FILENO);
    m_savedErr = ::dup(STDERR_FILENO);
    ::dup2(m_file, STDOUT_FILENO);
    ::dup2(m_file, STDERR_FILENO);
}

ConsoleCapture::~ConsoleCapture()
{
    restore();
    if (m_file >= 0) {
        ::close(m_file);
    }
}

void ConsoleCapture::restore()
{
    // -1 means nothing is redirected: no file could be made, or restore() already ran, as when the
    // destructor follows text().
    if (m_savedOut < 0) {
        return;
    }
    std::fflush(stdout);
    std::fflush(stderr);
    ::dup2(m_savedOut, STDOUT_FILENO);
    ::dup2(m_savedErr, STDERR_FILENO);
    ::close(m_savedOut);
    ::close(m_savedErr);
    m_savedOut = -1;
    m_savedErr = -1;
}

std::string ConsoleCapture::text()
{
    restore();
    std::string captured;
    if (m_file < 0) {
        return captured;
    }
    ::lseek(m_file, 0, SEEK_SET);
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(m_file, buffer, sizeof buffer)) > 0) {
        captured.append(buffer, static_cast<size_t>(n));
    }
    return captured;
}

} // namespace testsupport
