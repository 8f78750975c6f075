#include "support/readpasses.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace testsupport {

ReadPasses::ReadPasses(const std::string& path) : m_inotify(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (m_inotify < 0 || inotify_add_watch(m_inotify, path.c_str(), IN_ACCESS | IN_CLOSE_NOWRITE) < 0) {
        ADD_FAILURE() << "cannot watch " << path << ": " << std::strerror(errno);
    }
    struct stat status;
    m_folder = stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

ReadPasses::~ReadPasses()
{
    if (m_inotify >= 0) {
        close(m_inotify);
    }
}

int ReadPasses::count()
{
    // The kernel queues an event when the read or close happens, so everything done before this call is
    // there; repeated reads of one open come as one event.
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t length = read(m_inotify, buffer, sizeof buffer);
        if (length <= 0) {
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            if (event->mask & IN_Q_OVERFLOW) {
                ADD_FAILURE() << "inotify lost events";
            }
            // Events of a file in a watched folder carry its name; the folder's own carry none.
            const std::string name = event->len > 0 ? std::string(event->name) : std::string();
            if (!(m_folder && name.empty())) {
                if (event->mask & IN_ACCESS) {
                    m_read[name] = true;
                }
                if (event->mask & IN_CLOSE_NOWRITE) {
                    m_passes += m_read[name] ? 1 : 0;
                    m_read[name] = false;
                }
            }
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return m_passes;
}

} // namespace testsupport
