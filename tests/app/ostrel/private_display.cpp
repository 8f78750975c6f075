/*
 * Runs an Xvfb child process, reads the display number it picked from a pipe, and keeps DISPLAY
 * set to that number until the object is destroyed. The click and key functions build a shell
 * command for a Python script and turn its exit code into a bool. They take no display argument,
 * so the environment at the time of the call decides which server they reach.
 */
#include "app/ostrel/private_display.h"

#include "support/shell.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ostreltest {

namespace {

// Generous: only a broken machine waits this long for Xvfb.
const int START_MS = 30000;

std::string xinput(const std::string& arguments)
{
    return "python3 " + testsupport::shellQuote(std::string(OSTREL_SOURCE_DIR) + "/tests/support/xinput.py") + " " +
        arguments;
}

} // namespace

PrivateDisplay::PrivateDisplay()
{
    int ready[2];
    if (::pipe(ready) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // Xvfb writes the display number it took to the descriptor it is given, then serves.
    const std::string fd = std::to_string(ready[1]);
    const char* const argv[] = {"Xvfb",         "-displayfd", fd.c_str(), "-screen", "0",
                                "1600x1000x24", "-nolisten",  "tcp",      nullptr};
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; one that died before it
        // shows as a changed parent pid.
        if (::getppid() != parent)
            ::_exit(1);
        ::close(ready[0]);
        // It tells of every display number it finds taken on its way to a free one.
        const int quiet = ::open("/dev/null", O_WRONLY);
        ::dup2(quiet, STDERR_FILENO);
        ::execvp("Xvfb", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(ready[1]);
    std::string number;
    pollfd waiter{ready[0], POLLIN, 0};
    // A failed fork skips the loop. Closing the write end above matters: if the server exits
    // early, read then returns 0 instead of poll waiting out its time.
    while (m_pid > 0 && ::poll(&waiter, 1, START_MS) > 0) {
        char c = 0;
        if (::read(ready[0], &c, 1) != 1 || c == '\n')
            break;
        number += c;
    }
    ::close(ready[0]);
    if (number.empty()) {
        ADD_FAILURE() << "Xvfb did not start";
        return;
    }
    // The bytes "99\n" give ":99".
    m_name = ":" + number;
    m_display = std::make_unique<testsupport::ScopedEnv>("DISPLAY", m_name);
}

PrivateDisplay::~PrivateDisplay()
{
    // DISPLAY goes back first, so it never names a server that has ended; waitpid then reaps the
    // child.
    m_display.reset();
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool clickInView(const std::string& title, int viewWidth, int viewHeight, int x, int y)
{
    std::ostringstream arguments;
    arguments << "click-view " << testsupport::shellQuote(title) << " " << viewWidth << " " << viewHeight << " " << x
              << " " << y;
    return testsupport::runShell(xinput(arguments.str())).exitCode == 0;
}

bool pressKeyIn(const std::string& title, const std::string& keys, int seconds)
{
    return testsupport::runShell(xinput("key-in " + testsupport::shellQuote(title) + " " +
                                        testsupport::shellQuote(keys) + " " + std::to_string(seconds)))
               .exitCode == 0;
}

} // namespace ostreltest
