#ifndef TESTS_APP_OSTREL_OSTREL_PROCESS_H
#define TESTS_APP_OSTREL_OSTREL_PROCESS_H

// The real program, out of process: started with the test's environment (its home, deployment and session
// bus), its output kept in a log file, and stopped as a session manager stops it.

#include <string>
#include <sys/types.h>

namespace ostreltest {

class OstrelProcess {
public:
    // Starts OSTREL_PROGRAM_PATH with the current environment; standard output and error go to `logPath`. A
    // start failure is a test failure. The program dies with the test program, however that ends.
    explicit OstrelProcess(const std::string& logPath);
    // Kills the program when it still runs.
    ~OstrelProcess();
    OstrelProcess(const OstrelProcess&) = delete;
    OstrelProcess& operator=(const OstrelProcess&) = delete;

    bool running();
    // Sends SIGTERM and waits up to `timeoutMs` for the end: the exit status, or -1 when the program was
    // killed by a signal or had to be killed after the wait.
    int terminate(int timeoutMs);
    // Waits up to `timeoutMs` for the program to end by itself; the same answer.
    int waitForExit(int timeoutMs);

private:
    pid_t m_pid = -1;
};

} // namespace ostreltest

#endif
