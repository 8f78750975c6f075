// What scripts/run installs and builds: the Debian packages that building and running need, never the test
// and fuzz tools (those come with scripts/test, through scripts/bootstrap --test), and a build folder without
// the tests and benchmarks, which is all that GoogleTest and benchmark are for.

#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

const std::string SOURCE = OSTREL_SOURCE_DIR;

std::set<std::string> lines(const std::string& text)
{
    std::set<std::string> found;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty())
            found.insert(line);
    return found;
}

std::set<std::string> bootstrapList(const std::string& options)
{
    const testsupport::ShellResult listed = testsupport::runShell(SOURCE + "/scripts/bootstrap --list" + options);
    EXPECT_EQ(0, listed.exitCode);
    return lines(listed.output);
}

// The tools that only the tests, benchmarks and fuzz targets use, by their Debian names.
const char* const TEST_TOOLS[] = {
    "clang",        "libclang-rt-14-dev", "nginx-light",      "gnome-keyring", "libgtest-dev",
    "libgmock-dev", "googletest",         "libbenchmark-dev", "nodejs",        "npm"};

} // namespace

TEST(Bootstrap, RunningListsNoTestToolAndTheTestsListEverything)
{
    const std::set<std::string> run = bootstrapList("");
    const std::set<std::string> test = bootstrapList(" --test");
    for (const char* needed : {"qtwebengine5-dev", "libnss3-tools", "fonts-wqy-microhei", "cmake", "ninja-build"})
        EXPECT_TRUE(run.count(needed)) << needed;
    for (const std::string& package : run)
        EXPECT_TRUE(test.count(package)) << package;
    for (const char* tool : TEST_TOOLS) {
        EXPECT_FALSE(run.count(tool)) << tool;
        if (std::string(tool) != "googletest" && std::string(tool) != "npm") {
            EXPECT_TRUE(test.count(tool)) << tool;
        }
    }

    // scripts/run asks for the running list only, and makes its build folder without tests and benchmarks.
    std::ifstream script(SOURCE + "/scripts/run");
    std::stringstream text;
    text << script.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("\"$root/scripts/bootstrap\"\n"));
    EXPECT_EQ(std::string::npos, text.str().find("bootstrap\" --test"));
    EXPECT_NE(std::string::npos, text.str().find("-DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF"));
}

// On a machine without any of them, installing the running list pulls in none of the test tools: apt's own
// simulation, from an empty package state.
TEST(Bootstrap, InstallingTheRunningListOnAnEmptyMachinePullsInNoTestTool)
{
    if (testsupport::runShell("apt-cache policy qtwebengine5-dev 2>/dev/null | grep -q 'Candidate: [0-9]'").exitCode !=
        0)
        GTEST_SKIP() << "apt has no package lists here";
    const testsupport::TempDir folder;
    const std::string empty = folder.writeFile("status", "");
    std::string names;
    for (const std::string& package : bootstrapList(""))
        names += " " + package;
    const testsupport::ShellResult simulated = testsupport::runShell(
        "apt-get -s -o Dir::State::status=" + empty + " install --no-install-recommends" + names + " 2>&1");
    ASSERT_EQ(0, simulated.exitCode) << simulated.output;
    std::set<std::string> installed;
    for (const std::string& line : lines(simulated.output))
        if (line.rfind("Inst ", 0) == 0)
            installed.insert(line.substr(5, line.find(' ', 5) - 5));
    EXPECT_TRUE(installed.count("qtwebengine5-dev"));
    for (const char* tool : TEST_TOOLS)
        EXPECT_FALSE(installed.count(tool)) << tool;
}

// The build folder that scripts/run makes configures without GoogleTest and benchmark.
TEST(Bootstrap, TheRunningBuildConfiguresWithoutGoogleTestOrBenchmark)
{
    const testsupport::TempDir folder;
    const testsupport::ShellResult configured = testsupport::runShell(
        "cmake -S " + testsupport::shellQuote(SOURCE) + " -B " + testsupport::shellQuote(folder.path()) +
        " -G Ninja -DOSTREL_BUILD_TESTS=OFF -DOSTREL_BUILD_BENCH=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON"
        " -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON 2>&1");
    EXPECT_EQ(0, configured.exitCode) << configured.output;
    const testsupport::ShellResult targets =
        testsupport::runShell("ninja -C " + testsupport::shellQuote(folder.path()) + " -t targets all 2>&1");
    EXPECT_NE(std::string::npos, targets.output.find("app/ostrel:"));
    EXPECT_NE(std::string::npos, targets.output.find("emulator/kwel-emulator:"));
    EXPECT_EQ(std::string::npos, targets.output.find("_tests:"));
}
