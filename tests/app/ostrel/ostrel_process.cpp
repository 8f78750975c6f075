/*
 * Runs the program as a child process for a test, with its output in a log file, and reports
 * trouble as test failures. The methods share m_pid: while it is positive, a child is still to be
 * collected with waitpid. Once running() or waitForExit() has collected it, m_pid becomes -1, so
 * that no later call signals a process that has been given the same number.
 */
#include "app/ostrel/ostrel_process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace ostreltest {

OstrelProcess::OstrelProcess(const std::string& logPath)
{
    // Everything the child needs is made before fork: after it only async-signal-safe calls are made.
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (log < 0) {
        ADD_FAILURE() << "cannot open " << logPath << ": " << std::strerror(errno);
        return;
    }
    char* const argv[] = {const_cast<char*>(OSTREL_PROGRAM_PATH), nullptr};
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // The death signal covers only a parent that dies after prctl; a changed parent id shows
        // that it died before.
        if (::getppid() != parent)
            ::_exit(1);
        ::dup2(log, STDOUT_FILENO);
        ::dup2(log, STDERR_FILENO);
        const int nothing = ::open("/dev/null", O_RDONLY);
        ::dup2(nothing, STDIN_FILENO);
        ::execv(OSTREL_PROGRAM_PATH, argv);
        ::_exit(127);
    }
    if (m_pid < 0)
        ADD_FAILURE() << "cannot start " << OSTREL_PROGRAM_PATH << ": " << std::strerror(errno);
    ::close(log);
}

OstrelProcess::~OstrelProcess()
{
    // running() also reports a child that ended unnoticed during the test.
    if (running()) {
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
}

bool OstrelProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) == 0)
        return true;
    ADD_FAILURE() << "the program ended by itself, status " << status;
    m_pid = -1;
    return false;
}

int OstrelProcess::terminate(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    ::kill(m_pid, SIGTERM);
    return waitForExit(timeoutMs);
}

int OstrelProcess::waitForExit(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t ended = 0;
    // The child is polled before the clock is read, so even a timeout of 0 collects one that has
    // already ended.
    while ((ended = ::waitpid(m_pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ADD_FAILURE() << "the program did not end within " << timeoutMs << " ms";
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
    // Exit code 3 gives 3; an end by a signal or a timeout gives -1.
    return ended > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace ostreltest
