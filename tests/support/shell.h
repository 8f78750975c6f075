#ifndef TESTS_SUPPORT_SHELL_H
#define TESTS_SUPPORT_SHELL_H

#include <string>

namespace testsupport {

struct ShellResult {
    int exitCode = -1;
    // Everything the command wrote to standard output, byte for byte.
    std::string output;
};

// Runs `command` through /bin/sh and waits for it; standard error goes to the test's own.
ShellResult runShell(const std::string& command);

// `text` as one single-quoted shell word.
std::string shellQuote(const std::string& text);

} // namespace testsupport

#endif
