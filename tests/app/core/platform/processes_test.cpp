// Platform::endGrandchildProcess signals the process it is given only when that is a descendant of this process
// below its children, of the name given: never a child, a process of another name, or one that is not this
// process's at all.

#include "core/platform/platform.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Starts `script` under sh with its standard output into a pipe; the shell's PID, and the first line it wrote.
pid_t startShell(const std::string& script, std::string* firstLine)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return -1;
    const pid_t shell = testsupport::spawnChild({"sh", "-c", script}, {}, {}, -1, pipeFds[1]);
    ::close(pipeFds[1]);
    FILE* output = ::fdopen(pipeFds[0], "r");
    char line[64] = {};
    if (!output || !std::fgets(line, sizeof line, output))
        line[0] = '\0';
    if (output)
        std::fclose(output);
    *firstLine = line;
    return shell;
}

bool alive(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

TEST(EndGrandchildProcess, EndsOnlyADescendantBelowTheChildrenThatHasTheNameGiven)
{
    // A shell that starts a sleep, says its PID and waits for it: a child and a grandchild.
    std::string line;
    const pid_t shell = startShell("sleep 60 >/dev/null & echo $!; wait", &line);
    ASSERT_GT(shell, 0);
    const pid_t grandchild = std::stoi(line);
    // A sleep whose shell has gone: it is no longer this process's.
    const pid_t orphanShell = startShell("sleep 60 >/dev/null & echo $!", &line);
    ASSERT_GT(orphanShell, 0);
    const pid_t orphan = std::stoi(line);
    ASSERT_EQ(orphanShell, ::waitpid(orphanShell, nullptr, 0));

    const struct {
        const char* what;
        pid_t pid;
        const char* name;
    } refused[] = {
        {"a grandchild of another name", grandchild, "sleeper"},
        {"a child", shell, "sh"},
        {"a process that is no longer this process's", orphan, "sleep"},
        {"this process", ::getpid(), "app_core_tests"},
        {"no process", 0, "sleep"},
    };
    for (const auto& row : refused) {
        SCOPED_TRACE(row.what);
        EXPECT_FALSE(Platform::endGrandchildProcess(row.pid, row.name));
    }
    EXPECT_TRUE(alive(grandchild));
    EXPECT_TRUE(alive(orphan));

    EXPECT_TRUE(Platform::endGrandchildProcess(grandchild, "sleep"));
    // The shell's wait ends with its sleep.
    int status = 0;
    ASSERT_EQ(shell, ::waitpid(shell, &status, 0));
    EXPECT_FALSE(alive(grandchild));
    ::kill(orphan, SIGKILL);
}
