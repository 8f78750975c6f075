// The per-thread task log: which lines a task writes at which set level, how blocks are framed, and what
// happens to lines outside a task. Each case runs on a thread of its own, whose buffer starts empty; the
// blocks are read where the log queue hands them to its writer.
#include <gtest/gtest.h>

#include <QDir>
#include <QThread>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/nubotasktest.h"
#include "support/tempdir.h"

using nubotasktest::framedBlock;
using nubotasktest::ScopedCapture;
using Texts = std::vector<std::string>;

namespace {

const int DEBUG = nubokit::NUBOTASK_LOG_DEBUG;
const int ERR = nubokit::NUBOTASK_LOG_ERR;

class NuboTaskLogTest : public ::testing::Test {
protected:
    // Runs `calls` on a new thread, then a marker task on that thread; answers the blocks written from the
    // start of the call up to the marker's (blocks of one thread reach the writer in order).
    Texts blocksOf(const std::function<void()>& calls)
    {
        const size_t before = capture.writer->blocks().size();
        const std::string marker = "marker " + std::to_string(++markers);
        std::thread thread([&] {
            calls();
            NuboTaskLog::onTaskBegin(990000 + markers, "marker", false);
            NuboTaskLog::onTaskDetail(marker, nubokit::NUBOTASK_LOG_MAX_LEVEL);
            NuboTaskLog::onTaskEnd();
        });
        thread.join();
        EXPECT_FALSE(capture.writer->waitForBlock(marker).empty());
        const Texts all = capture.writer->blocks();
        Texts blocks;
        for (size_t i = before; i < all.size() && all[i].find(marker) == std::string::npos; ++i) {
            blocks.push_back(all[i]);
        }
        return blocks;
    }

    ScopedCapture capture;
    int markers = 0;
};

} // namespace

TEST_F(NuboTaskLogTest, ATaskIsWrittenWholeWhenOneLineReachesTheSetLevel)
{
    const struct {
        const char* name;
        int setLevel;
        std::vector<std::pair<std::string, int>> lines;
        bool written;
    } cases[] = {
        {"error level, debug lines only", ERR, {{"d1", DEBUG}, {"d2", DEBUG}}, false},
        {"error level, one error among debug lines", ERR, {{"d1", DEBUG}, {"e1", ERR}, {"d2", DEBUG}}, true},
        {"debug level, debug lines", DEBUG, {{"d1", DEBUG}}, true},
        {"off", nubokit::NUBOTASK_LOG_MAX_LEVEL, {{"e1", ERR}}, false},
        {"no lines", DEBUG, {}, false},
        {"a line of several lines", ERR, {{"dump\nof two lines", ERR}}, true},
    };
    unsigned long id = 5000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ++id;
        const Texts blocks = blocksOf([&] {
            NuboTaskLog::setLogLevel(c.setLevel);
            NuboTaskLog::onTaskBegin(id, "task_kwel", false);
            for (const auto& line : c.lines) {
                NuboTaskLog::onTaskDetail(line.first, line.second);
            }
            NuboTaskLog::onTaskEnd();
            NuboTaskLog::setLogLevel(DEBUG);
        });
        Texts texts;
        for (const auto& line : c.lines) {
            texts.push_back(line.first);
        }
        EXPECT_EQ(c.written ? Texts{framedBlock(std::to_string(id), "task_kwel", texts)} : Texts(), blocks);
    }
}

TEST_F(NuboTaskLogTest, LinesOutsideATaskAreFramedWithTheLastTaskName)
{
    const Texts blocks = blocksOf([] {
        NuboTaskLog::onTaskDetail("before any task", ERR);
        NuboTaskLog::onTaskDetailDone();
        NuboTaskLog::onTaskBegin(6001, "task_account", false);
        NuboTaskLog::onTaskDetail("inside", ERR);
        // Inside a task it marks nothing.
        NuboTaskLog::onTaskDetailDone();
        NuboTaskLog::onTaskEnd();
        NuboTaskLog::onTaskDetail("after it", ERR);
        NuboTaskLog::onTaskDetail("and more", DEBUG);
        // Flushed by the next begin, under the last name.
        NuboTaskLog::onTaskBegin(6002, "task_download", false);
        NuboTaskLog::onTaskEnd();
    });
    EXPECT_EQ((Texts{framedBlock("-1", "unknown", {"before any task"}), framedBlock("6001", "task_account", {"inside"}),
                     framedBlock("-1", "task_account", {"after it", "and more"})}),
              blocks);
}

TEST_F(NuboTaskLogTest, BeginningTheCurrentTaskAgainContinuesItAndAnotherFlushesIt)
{
    const Texts blocks = blocksOf([] {
        NuboTaskLog::onTaskBegin(7001, "task_kwel", false);
        NuboTaskLog::onTaskDetail("one", ERR);
        NuboTaskLog::onTaskBegin(7001, "task_upload", false);
        NuboTaskLog::onTaskDetail("two", DEBUG);
        NuboTaskLog::onTaskBegin(7002, "task_download", false);
        NuboTaskLog::onTaskDetail("three", ERR);
        NuboTaskLog::onTaskEnd();
    });
    EXPECT_EQ(
        (Texts{framedBlock("7001", "task_upload", {"one", "two"}), framedBlock("7002", "task_download", {"three"})}),
        blocks);
}

TEST_F(NuboTaskLogTest, AFilteredTaskDropsItsLinesAndTheThreadStaysFilteredUntilTheNextBegin)
{
    const Texts blocks = blocksOf([] {
        NuboTaskLog::onTaskBegin(8001, "task_infocollect", true);
        NuboTaskLog::onTaskDetail("event line", ERR);
        NuboTaskLog::onTaskEnd();
        NuboTaskLog::onTaskDetail("outside, still filtered", ERR);
        NuboTaskLog::onTaskDetailDone();
        NuboTaskLog::onTaskBegin(8002, "task_kwel", false);
        NuboTaskLog::onTaskDetail("kept", ERR);
        NuboTaskLog::onTaskEnd();
    });
    EXPECT_EQ((Texts{framedBlock("8002", "task_kwel", {"kept"})}), blocks);
}

// Only the first thing a process does shows it: the block's log task makes the event pool, whose size comes
// from the configuration, whose making installs the writer into the queue that is handing the block over.
TEST(NuboTaskLogStart, TheFirstBlockOfAProcessMayComeBeforeTheConfigurationExists)
{
    // As in the program, Qt knows the main thread before any other.
    QThread::currentThread();
    testsupport::TempDir dir;
    const QString working = QDir::currentPath();
    // The configuration's default folder is relative to the working folder.
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    std::thread([] {
        NuboTaskLog::onTaskBegin(4242, "task_account", false);
        NuboTaskLog::onTaskDetail("first words", nubokit::NUBOTASK_LOG_ERR);
        NuboTaskLog::onTaskEnd();
    }).join();
    NuboThreadPoolManager::instance()->waitForDone();
    const QString folder = QString::fromStdString(NuboConfig::instance()->getNubokitFolder());
    QDir::setCurrent(working);

    QDir logs(QDir(QString::fromStdString(dir.path())).filePath(folder + "nubokitlog"));
    const QStringList files = logs.entryList(QDir::Files);
    if (files.isEmpty()) {
        // Another test of this process made the configuration elsewhere first.
        GTEST_SKIP() << "the configuration existed before this test";
    }
    const std::string text = testsupport::readFile(logs.filePath(files.at(0)).toStdString());
    EXPECT_NE(std::string::npos, text.find(framedBlock("4242", "task_account", {"first words"}))) << text;
}

TEST(NuboTaskLogLevel, TheConfigurationsLevelReachesTheTaskLog)
{
    NuboConfig* config = NuboConfig::instance();
    const struct {
        int setting;
        int level;
    } cases[] = {
        {nubokit::INuboConfig::NUBOKIT_LOG_DEBUG, nubokit::NUBOTASK_LOG_DEBUG},
        {nubokit::INuboConfig::NUBOKIT_LOG_ERROR, nubokit::NUBOTASK_LOG_ERR},
        {7, nubokit::NUBOTASK_LOG_MAX_LEVEL},
    };
    for (const auto& c : cases) {
        config->setNubokitLogLevel(static_cast<nubokit::INuboConfig::NubokitLogLevel>(c.setting));
        EXPECT_EQ(c.level, NuboTaskLog::logLevel()) << c.setting;
    }
    config->setNubokitLogLevel(nubokit::INuboConfig::NUBOKIT_LOG_ERROR);
}
