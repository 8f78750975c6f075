// The SDK module entry: one module per process, its configuration, and closing it with its last unInit.
// Closing is for good, so the test that closes brings the process-wide services back up for the tests that
// may follow it in the same process.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "dns/dnshook.h"
#include "http/httpconfig.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/nubomodule.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "nubokitmodule.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "support/nubotasktest.h"
#include "support/shell.h"
#include "support/tempdir.h"

using nubotasktest::Counter;
using nubotasktest::FunctionTask;
using nubotasktest::Heard;
using nubotasktest::ScopedCapture;

TEST(NuboModule, OneModuleHandsOutTheConfiguration)
{
    nubokit::INuboModule* module = GetNuboModule();
    EXPECT_EQ(module, GetNuboModule());
    EXPECT_EQ(module, NuboModule::get());
    EXPECT_EQ(static_cast<nubokit::INuboConfig*>(NuboConfig::instance()), module->nuboConfig());
    EXPECT_EQ(NuboConfig::instance(), NuboModule::getNuboConfig());
    // The module starts the resolver hook that address targets go through.
    EXPECT_TRUE(DNSHook::dnsHookEnabled());
}

// An application that returns from main without closing the SDK while pool threads still write the task
// log: every static those threads use outlives them (the sanitizer builds report a use after destruction).
TEST(NuboModule, ReturningFromMainWhileTheLogIsWrittenExitsCleanly)
{
    testsupport::TempDir folder;
    const testsupport::ShellResult run = testsupport::runShell(testsupport::shellQuote(NUBOKIT_EXIT_PROBE_PATH) + " " +
                                                               testsupport::shellQuote(folder.path()) + " 2>&1");
    EXPECT_EQ(0, run.exitCode) << run.output;
    EXPECT_EQ("", run.output);
    const std::string log = testsupport::readFile(DefaultLogWriter::getLogFilePath(folder.path()));
    EXPECT_NE(std::string::npos, log.find("a line of the exit probe"));
}

// The application's bounded shutdown: the wait answers at its bound while a task runs, and closes nothing.
TEST(NuboModule, WaitingForThePoolsKeepsItsBoundAndClosesNothing)
{
    nubokit::INuboModule* module = GetNuboModule();
    auto heard = std::make_shared<Heard>();
    Counter destroyed;
    nubotasktest::Latch started;
    nubotasktest::Latch release;
    NuboThreadPoolManager::instance()->start(new FunctionTask(
        nubokit::TASK_TYPE_DOWNLOAD,
        [&] {
            started.open();
            release.wait();
        },
        heard, nullptr, &destroyed));
    ASSERT_TRUE(started.wait());

    const auto begin = std::chrono::steady_clock::now();
    EXPECT_FALSE(module->waitForPools(300));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));
    EXPECT_FALSE(NuboTask::m_abort.load());
    // Another pool's task still runs to its end.
    nubotasktest::Latch ran;
    NuboThreadPoolManager::instance()->start(new FunctionTask(
        nubokit::TASK_TYPE_KWEL, [&ran] { ran.open(); }, heard));
    EXPECT_TRUE(ran.wait());

    release.open();
    EXPECT_TRUE(module->waitForPools(-1));
    EXPECT_EQ(1, destroyed.value());
}

TEST(NuboModule, TheLastUnInitClosesThePoolsForGood)
{
    ScopedCapture capture(nubokit::NUBOTASK_LOG_ERR);
    nubokit::INuboModule* module = GetNuboModule();
    // A task that runs while unInit is called: it is not interrupted, and unInit waits for it.
    auto before = std::make_shared<Heard>();
    Counter destroyed;
    nubotasktest::Latch started;
    nubotasktest::Latch release;
    NuboThreadPoolManager::instance()->start(new FunctionTask(
        nubokit::TASK_TYPE_KWEL,
        [&] {
            started.open();
            release.wait();
            before->record("performed");
        },
        before, nullptr, &destroyed));
    ASSERT_TRUE(started.wait());
    std::thread releaser([&] {
        while (!NuboTask::m_abort.load()) {
            std::this_thread::yield();
        }
        release.open();
    });
    EXPECT_TRUE(module->unInit());
    releaser.join();
    EXPECT_EQ(1, destroyed.value());
    EXPECT_EQ((std::vector<std::string>{"performed"}), before->snapshot());
    EXPECT_FALSE(DNSHook::dnsHookEnabled());
    EXPECT_EQ(static_cast<nubokit::INuboConfig*>(NuboConfig::instance()), module->nuboConfig());

    // A task that starts now ends as cancelled, calls nothing, and is deleted.
    auto after = std::make_shared<Heard>();
    auto* task = new FunctionTask(
        nubokit::TASK_TYPE_ACCOUNT, [after] { after->record("performed"); }, after, nullptr, &destroyed);
    const std::string frame = "-->task [" + std::to_string(task->taskId()) + "](task_account)";
    NuboThreadPoolManager::instance()->start(task);
    NuboThreadPoolManager::instance()->waitForDone();
    EXPECT_EQ(2, destroyed.value());
    EXPECT_TRUE(after->snapshot().empty());

    // Nothing more happens on a second call.
    EXPECT_TRUE(module->unInit());

    // Back up for what follows in this process; the task's cancel lines then reach the log.
    NuboThreadPoolManager::instance()->prepare();
    HttpConfig::init();
    DNSHook::startDnsHook();
    NuboThreadPoolManager::instance()->start(new FunctionTask(
        nubokit::TASK_TYPE_ACCOUNT, [] { throw NuboException("reopened", 1); }, after));
    const std::string block = capture.writer->waitForBlock(frame);
    EXPECT_NE(std::string::npos, block.find("on task cancel:-{")) << block;
}
