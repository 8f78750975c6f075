// The task log's files: the day's file under the SDK folder, named by the local date (checked under a fixed
// time zone against date(1)), the seven newest files kept, and whole blocks from concurrent tasks.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <QDir>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "support/consolecapture.h"
#include "support/nubotasktest.h"
#include "support/shell.h"
#include "support/tempdir.h"

using nubotasktest::Counter;
using nubotasktest::Latch;
using testsupport::TempDir;
using Texts = std::vector<std::string>;

namespace {

// Fourteen hours east of UTC: for most of the day the local date is not the UTC date. A POSIX rule, so no
// time-zone database is needed.
const char* const FIXED_TZ = "OST-14";

class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone)
    {
        const char* was = std::getenv("TZ");
        m_had = was != nullptr;
        if (m_had) {
            m_was = was;
        }
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had) {
            ::setenv("TZ", m_was.c_str(), 1);
        } else {
            ::unsetenv("TZ");
        }
        ::tzset();
    }

private:
    bool m_had = false;
    std::string m_was;
};

std::string dateInZone(const char* zone)
{
    return testsupport::runShell(std::string("TZ='") + zone + "' date +%Y-%m-%d | tr -d '\\n'").output;
}

Texts fileNames(const std::string& folder)
{
    Texts names;
    for (const QString& name : QDir(QString::fromStdString(folder)).entryList(QDir::Files | QDir::Hidden, QDir::Name)) {
        names.push_back(name.toStdString());
    }
    return names;
}

void setModified(const std::string& path, time_t when)
{
    struct utimbuf times;
    times.actime = when;
    times.modtime = when;
    ASSERT_EQ(0, ::utime(path.c_str(), &times)) << path;
}

NuboLogTask::LogInfo block(const Texts& texts)
{
    NuboLogTask::LogInfo info;
    info.logs = texts;
    return info;
}

class DefaultLogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        NuboConfig::instance()->setNubokitFolder(dir.path() + "/sdk");
        logFolder = dir.path() + "/sdk/nubokitlog/";
    }

    TempDir dir;
    std::string logFolder;
};

// Passes every drained pass to the default writer, then counts its blocks.
class CountingWriter : public DefaultLogWriter {
public:
    void writeLogs(const std::vector<NuboLogTask::LogInfo>& batches) override
    {
        DefaultLogWriter::writeLogs(batches);
        written.add(static_cast<int>(batches.size()));
    }
    Counter written;
};

} // namespace

TEST_F(DefaultLogWriterTest, BlocksGoByteForByteIntoTheFileOfTheLocalDay)
{
    ScopedTimeZone zone(FIXED_TZ);
    const std::string before = dateInZone(FIXED_TZ);
    DefaultLogWriter writer;
    writer.writeLogs({block({"-->task [1](task_kwel)", "\n", "a\xe4\n", "\n"}), block({"second", "\n"})});
    writer.writeLogs({block({"appended\n"})});
    const std::string after = dateInZone(FIXED_TZ);

    const Texts names = fileNames(logFolder);
    ASSERT_EQ(1u, names.size());
    // Around midnight the date may have turned between the two readings.
    EXPECT_TRUE(names[0] == before + ".log" || names[0] == after + ".log") << names[0];
    EXPECT_EQ("-->task [1](task_kwel)\na\xe4\n\nsecond\nappended\n", testsupport::readFile(logFolder + names[0]));
}

TEST_F(DefaultLogWriterTest, TheLogFolderFollowsTheSdkFolderText)
{
    EXPECT_EQ(dir.path() + "/x/nubokitlog/", DefaultLogWriter::getLogFileFolderPath(dir.path() + "/x"));
    EXPECT_EQ(dir.path() + "/y/nubokitlog/", DefaultLogWriter::getLogFileFolderPath(dir.path() + "/y/"));
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path() + "/y/nubokitlog")).exists());

    // An empty text is the working folder.
    const QString working = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    const std::string relative = DefaultLogWriter::getLogFileFolderPath("");
    QDir::setCurrent(working);
    EXPECT_EQ("./nubokitlog/", relative);
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path() + "/nubokitlog")).exists());
}

TEST_F(DefaultLogWriterTest, TheSevenMostRecentlyModifiedFilesStay)
{
    const std::string folder = dir.path() + "/logs";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder + "/sub")));
    const time_t now = std::time(nullptr);
    // Nine files whose names run against their ages: "a" is the oldest, "i" the newest; any name counts.
    const Texts names = {"a.log", "b.log", "c.txt", "d.log", "e.log", "f.log", "g", "h.log", "i.log"};
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = folder + "/" + names[i];
        testsupport::writeFile(path, names[i]);
        setModified(path, now - 86400 * static_cast<time_t>(names.size() - i));
    }
    const std::string hidden = folder + "/.old";
    testsupport::writeFile(hidden, "hidden");
    setModified(hidden, now - 86400 * 30);

    NuboTaskLogClear::checkClearLogs(folder + "/");
    EXPECT_EQ((Texts{".old", "c.txt", "d.log", "e.log", "f.log", "g", "h.log", "i.log"}), fileNames(folder));
    EXPECT_TRUE(QDir(QString::fromStdString(folder + "/sub")).exists());

    // Seven or fewer: nothing goes.
    NuboTaskLogClear::checkClearLogs(folder + "/");
    EXPECT_EQ(8u, fileNames(folder).size());
}

TEST_F(DefaultLogWriterTest, CreatingTheDaysFileClearsTheOldestAndAnExistingOneDoesNot)
{
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logFolder)));
    const time_t now = std::time(nullptr);
    for (int i = 1; i <= 8; ++i) {
        const std::string path = logFolder + "2000-01-0" + std::to_string(i) + ".log";
        testsupport::writeFile(path, "old");
        // The older the date in the name, the newer the file: the age decides, not the name.
        setModified(path, now - 3600 * i);
    }
    DefaultLogWriter writer;
    writer.writeLogs({block({"today\n"})});
    Texts names = fileNames(logFolder);
    EXPECT_EQ(7u, names.size());
    EXPECT_EQ(0, std::count(names.begin(), names.end(), "2000-01-08.log"));
    EXPECT_EQ(0, std::count(names.begin(), names.end(), "2000-01-07.log"));

    // The day's file exists now: further writes clear nothing.
    testsupport::writeFile(logFolder + "2000-02-01.log", "old");
    setModified(logFolder + "2000-02-01.log", now - 86400 * 300);
    writer.writeLogs({block({"again\n"})});
    EXPECT_EQ(8u, fileNames(logFolder).size());
}

TEST_F(DefaultLogWriterTest, AFolderThatCannotBeMadeLosesThePassAndNothingElse)
{
    // A plain file where the log folder would be.
    testsupport::writeFile(dir.path() + "/sdk/nubokitlog", "in the way");
    DefaultLogWriter writer;
    writer.writeLogs({block({"lost\n"})});
    EXPECT_EQ("in the way", testsupport::readFile(dir.path() + "/sdk/nubokitlog"));
}

// A long run writes many passes: the library says nothing on the console about them.
TEST_F(DefaultLogWriterTest, WritingSaysNothingOnTheConsole)
{
    DefaultLogWriter writer;
    testsupport::ConsoleCapture console;
    for (int i = 0; i < 50; ++i) {
        writer.writeLogs({block({"pass " + std::to_string(i) + "\n"})});
    }
    EXPECT_EQ("", console.text());
    EXPECT_EQ(1u, fileNames(logFolder).size());
}

TEST_F(DefaultLogWriterTest, TwoTasksOnTwoThreadsAreWrittenAsWholeBlocks)
{
    auto writer = std::make_shared<CountingWriter>();
    NuboLogTask::setLogWrite(writer);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
    const int lines = 400;
    Latch go;
    auto task = [&](unsigned long id) {
        go.wait();
        NuboTaskLog::onTaskBegin(id, "task_kwel", false);
        for (int i = 0; i < lines; ++i) {
            NuboTaskLog::onTaskDetail("line of " + std::to_string(id) + " #" + std::to_string(i),
                                      nubokit::NUBOTASK_LOG_DEBUG);
        }
        NuboTaskLog::onTaskEnd();
    };
    std::thread first(task, 91001UL);
    std::thread second(task, 91002UL);
    go.open();
    first.join();
    second.join();
    const bool drained = writer->written.waitAtLeast(2);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
    NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
    ASSERT_TRUE(drained);

    const Texts names = fileNames(logFolder);
    ASSERT_EQ(1u, names.size());
    const std::string text = testsupport::readFile(logFolder + names[0]);
    for (const std::string id : {"91001", "91002"}) {
        SCOPED_TRACE(id);
        const std::string open = "-->task [" + id + "](task_kwel)\n";
        const std::string close = "<--task [" + id + "](task_kwel)\n\n";
        const size_t begin = text.find(open);
        const size_t end = text.find(close);
        ASSERT_NE(std::string::npos, begin);
        ASSERT_NE(std::string::npos, end);
        std::string expected = open;
        for (int i = 0; i < lines; ++i) {
            expected += "line of " + id + " #" + std::to_string(i) + "\n";
        }
        EXPECT_EQ(expected + close, text.substr(begin, end + close.size() - begin));
    }
}
