/*
 * Starts other programs for the tests in two ways: a shell command that is waited for and whose
 * output is collected, and a direct child that keeps running and is left to the caller to reap.
 * Text put into a command for the first goes through shellQuote; the second takes separate
 * arguments and needs no quoting.
 */
#include "support/shell.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

extern char** environ;

namespace testsupport {

ShellResult runShell(const std::string& command)
{
    ShellResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return result;
    }
    char buffer[65536];
    size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
        result.output.append(buffer, count);
    }
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code and gives -1, like a failed pclose.
    result.exitCode = (status != -1 && WIFEXITED(status)) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string shellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            // A single quote cannot stand inside single quotes, so it closes them, adds an escaped
            // one and reopens: it's becomes 'it'\''s'.
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    quoted += "'";
    return quoted;
}

pid_t spawnChild(std::vector<std::string> arguments, const std::vector<std::string>& extra,
                 const std::vector<std::string>& unset, int inputFd, int outputFd)
{
    // Everything the child needs is built before fork: after it only async-signal-safe calls are made.
    std::vector<char*> argv;
    for (std::string& argument : arguments) {
        argv.push_back(&argument[0]);
    }
    argv.push_back(nullptr);
    std::vector<std::string> environment = extra;
    for (char** variable = environ; *variable; ++variable) {
        bool keep = true;
        for (const std::string& name : unset) {
            keep = keep && std::strncmp(*variable, (name + "=").c_str(), name.size() + 1) != 0;
        }
        for (const std::string& replaced : extra) {
            // The name keeps its "=", so that replacing PATH= leaves PATHS= alone.
            const std::string name = replaced.substr(0, replaced.find('=') + 1);
            keep = keep && std::strncmp(*variable, name.c_str(), name.size()) != 0;
        }
        if (keep) {
            environment.emplace_back(*variable);
        }
    }
    std::vector<char*> envp;
    // Pointers are taken only once the list is complete, since growing it could move the strings.
    for (std::string& variable : environment) {
        envp.push_back(&variable[0]);
    }
    envp.push_back(nullptr);
    const pid_t parent = getpid();

    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before prctl took effect, no signal would come, so the child ends
        // itself.
        if (getppid() != parent) {
            _exit(1);
        }
        if (inputFd >= 0) {
            dup2(inputFd, 0);
        }
        if (outputFd >= 0) {
            dup2(outputFd, 1);
        }
        execvpe(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    return pid;
}

} // namespace testsupport
