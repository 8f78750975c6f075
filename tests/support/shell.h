#ifndef TESTS_SUPPORT_SHELL_H
#define TESTS_SUPPORT_SHELL_H

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct ShellResult {
    int exitCode = -1;
    // Everything the command wrote to standard output, byte for byte.
    std::string output;
};

// Runs `command` through /bin/sh and waits for it; standard error goes to the test's own.
ShellResult runShell(const std::string& command);

// Starts `arguments` (found on PATH) with the test program's environment less `unset` plus `extra`
// ("NAME=value"), standard input from `inputFd` and standard output to `outputFd` (-1: unchanged), and
// answers its pid (-1 when fork failed). The child goes down with the test program; the caller waits for it.
pid_t spawnChild(std::vector<std::string> arguments, const std::vector<std::string>& extra,
                 const std::vector<std::string>& unset, int inputFd, int outputFd);

// `text` as one single-quoted shell word.
std::string shellQuote(const std::string& text);

} // namespace testsupport

#endif
