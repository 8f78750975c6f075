#ifndef TESTS_SUPPORT_CONSOLECAPTURE_H
#define TESTS_SUPPORT_CONSOLECAPTURE_H

#include <string>

namespace testsupport {

// Everything the process writes to its standard output and standard error (file descriptors 1 and 2, so
// printf, std::cerr and Qt's message output alike) from construction until text() is called; both are
// restored then, or at destruction. One capture at a time, on the test's thread.
class ConsoleCapture {
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    // Stops capturing and answers what was written.
    std::string text();

private:
    void restore();

    int m_savedOut = -1;
    int m_savedErr = -1;
    int m_file = -1;
};

} // namespace testsupport

#endif
