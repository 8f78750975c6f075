#include "utils/fileutil.h"

#include "utils/md5.h"
#include "utils/stringutil.h"

#include "support/randombytes.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace nubokit;
using testsupport::randomBytes;
using testsupport::readFile;

namespace {

void recordSizes(void* context, const unsigned char*, size_t length)
{
    static_cast<std::vector<size_t>*>(context)->push_back(length);
}

TEST(FileRW, OpenModes)
{
    testsupport::TempDir dir;
    const std::string path = dir.writeFile("f", "content");

    EXPECT_FALSE(FileRW().open(0x11));
    EXPECT_FALSE(FileRW(dir.file("missing")).open(0x11));
    for (int mode : {0, 5, 6, 0x10, 0x15, 0x16, 8}) {
        EXPECT_FALSE(FileRW(path).open(mode)) << mode;
    }

    FileRW file(path);
    EXPECT_EQ(0, file.size());
    EXPECT_EQ(0u, file.write("x", 1));
    ASSERT_TRUE(file.open(0x11));
    EXPECT_TRUE(file.open(0x12)); // already open: the first mode stays, nothing is truncated
    EXPECT_EQ(7, file.size());
    EXPECT_EQ(0u, file.write("x", 1));
    file.seek(4);
    char buffer[8] = {0};
    EXPECT_EQ(3u, file.read(buffer, sizeof buffer));
    EXPECT_STREQ("ent", buffer);
    EXPECT_TRUE(file.close());
    EXPECT_TRUE(file.close());
    EXPECT_EQ(0u, file.read(buffer, 1));

    file.setFileName(dir.file("new"));
    ASSERT_TRUE(file.open(0x12));
    EXPECT_EQ(3u, file.write("abc", 3));
    file.close();
    ASSERT_TRUE(file.open(0x14));
    EXPECT_EQ(2u, file.write("de", 2));
    file.close();
    EXPECT_EQ("abcde", readFile(dir.file("new")));
}

TEST(Files, TraversalBlocksAndReadErrors)
{
    testsupport::TempDir dir;
    const std::string data = randomBytes(10000, 1);
    const std::string path = dir.writeFile("data", data);

    std::vector<size_t> sizes;
    EXPECT_TRUE(travelFileBlockContent(path, 4096, recordSizes, &sizes));
    EXPECT_EQ((std::vector<size_t>{4096, 4096, 1808}), sizes);
    sizes.clear();
    EXPECT_TRUE(travelFileContent(path, recordSizes, &sizes));
    EXPECT_EQ((std::vector<size_t>{4096, 4096, 1808}), sizes);

    std::string content;
    EXPECT_TRUE(travelFileContent(path, strVisitor, &content));
    EXPECT_TRUE(content == data);

    MD5 md5;
    EXPECT_TRUE(travelFileBlockContent(path, 4194304, md5Visitor, &md5));
    EXPECT_EQ(testsupport::runShell("md5sum " + testsupport::shellQuote(path)).output.substr(0, 32),
              toHexString(md5.digest(), 16));

    sizes.clear();
    EXPECT_TRUE(travelFileContent(dir.writeFile("empty", ""), recordSizes, &sizes));
    EXPECT_FALSE(travelFileContent(dir.file("missing"), recordSizes, &sizes));
    EXPECT_TRUE(sizes.empty());

    // A folder opens for reading but every read fails: that is an error, not an empty file.
    EXPECT_FALSE(travelFileContent(dir.path(), recordSizes, &sizes));
    EXPECT_FALSE(travelFileBlockContent(dir.path(), 4096, recordSizes, &sizes));
    EXPECT_EQ("", getFileSHA1(dir.path()));

    // A visitor's exception passes on.
    EXPECT_THROW(travelFileContent(
                     path, [](void*, const unsigned char*, size_t) { throw 7; }, nullptr),
                 int);
}

TEST(Files, TraversalAlongsideGivesEverySideEveryBlockInOrderFromTwoBuffers)
{
    testsupport::TempDir dir;
    const std::string data = randomBytes(10000, 2);
    const std::string path = dir.writeFile("data", data);

    struct Side {
        std::vector<size_t> indexes;
        std::string bytes;
        std::set<const unsigned char*> buffers;
        std::thread::id thread;
        int delayMs = 0;
    };
    const auto recorder = [](Side& side) {
        return [&side](size_t index, const unsigned char* bytes, size_t length) {
            // A slow side must hold the reader back rather than see its block overwritten.
            std::this_thread::sleep_for(std::chrono::milliseconds(side.delayMs));
            side.indexes.push_back(index);
            side.bytes.append(reinterpret_cast<const char*>(bytes), length);
            side.buffers.insert(bytes);
            side.thread = std::this_thread::get_id();
        };
    };
    const std::vector<size_t> inOrder = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // No side slow, then each side in turn.
    for (const int slowSide : {-1, 0, 1, 2}) {
        SCOPED_TRACE("slow side " + std::to_string(slowSide));
        Side sides[3];
        if (slowSide >= 0) {
            sides[slowSide].delayMs = 5;
        }
        EXPECT_TRUE(
            travelFileBlockContentAlongside(path, 1000, recorder(sides[0]), {recorder(sides[1]), recorder(sides[2])}));
        for (const Side& side : sides) {
            EXPECT_EQ(inOrder, side.indexes);
            EXPECT_TRUE(side.bytes == data);
            EXPECT_EQ(sides[0].buffers, side.buffers);
        }
        EXPECT_EQ(2u, sides[0].buffers.size());
        EXPECT_EQ(std::this_thread::get_id(), sides[0].thread);
        EXPECT_NE(std::this_thread::get_id(), sides[1].thread);
        EXPECT_NE(std::this_thread::get_id(), sides[2].thread);
        EXPECT_NE(sides[1].thread, sides[2].thread);
    }

    // With nothing alongside everything stays on the calling thread.
    Side alone;
    EXPECT_TRUE(travelFileBlockContentAlongside(path, 4096, recorder(alone), {}));
    EXPECT_EQ((std::vector<size_t>{0, 1, 2}), alone.indexes);
    EXPECT_TRUE(alone.bytes == data);
    EXPECT_EQ(std::this_thread::get_id(), alone.thread);
}

TEST(Files, TraversalAlongsideFailuresStopEverySide)
{
    testsupport::TempDir dir;
    const std::string path = dir.writeFile("data", randomBytes(10000, 3));
    int calls = 0;
    const BlockVisitor count = [&](size_t, const unsigned char*, size_t) { ++calls; };
    std::atomic<int> besideCalls{0};
    const BlockVisitor countBeside = [&](size_t, const unsigned char*, size_t) { ++besideCalls; };

    EXPECT_TRUE(travelFileBlockContentAlongside(dir.writeFile("empty", ""), 100, count, {countBeside}));
    EXPECT_FALSE(travelFileBlockContentAlongside(dir.file("missing"), 100, count, {countBeside}));
    // A folder opens for reading but every read fails: that is an error, not an empty file.
    EXPECT_FALSE(travelFileBlockContentAlongside(dir.path(), 100, count, {countBeside}));
    EXPECT_EQ(0, calls);
    EXPECT_EQ(0, besideCalls);

    // Either side's exception passes on, and the reading stops soon after it: the other side gets at most the
    // block read ahead.
    const BlockVisitor throwAtThird = [](size_t index, const unsigned char*, size_t) {
        if (index == 2) {
            throw std::runtime_error("third block");
        }
    };
    EXPECT_THROW(travelFileBlockContentAlongside(path, 100, throwAtThird, {countBeside}), std::runtime_error);
    EXPECT_GE(4, besideCalls);
    calls = 0;
    EXPECT_THROW(travelFileBlockContentAlongside(path, 100, count, {throwAtThird}), std::runtime_error);
    EXPECT_GE(3, calls);
}

TEST(Files, Sha1AndMd5FromOneReadMatchTheTools)
{
    testsupport::TempDir dir;
    std::string sha1 = "old";
    std::string md5 = "old";
    EXPECT_FALSE(getFileSHA1AndMD5(dir.file("missing"), sha1, md5));
    EXPECT_EQ("", sha1);
    EXPECT_EQ("", md5);
    EXPECT_FALSE(getFileSHA1AndMD5(dir.path(), sha1, md5));
    for (size_t size : {0u, 1u, 4194304u, 2u * 4194304u + 17u}) {
        SCOPED_TRACE(size);
        const std::string path = dir.writeFile("data", randomBytes(size, static_cast<unsigned>(size)));
        ASSERT_TRUE(getFileSHA1AndMD5(path, sha1, md5));
        EXPECT_EQ(testsupport::runShell("sha1sum " + testsupport::shellQuote(path)).output.substr(0, 40), sha1);
        EXPECT_EQ(testsupport::runShell("md5sum " + testsupport::shellQuote(path)).output.substr(0, 32), md5);
    }
}

TEST(Files, Sha1OfFilesMatchesSha1sum)
{
    testsupport::TempDir dir;
    EXPECT_EQ("", getFileSHA1(dir.file("missing")));
    EXPECT_EQ("da39a3ee5e6b4b0d3255bfef95601890afd80709", getFileSHA1(dir.writeFile("empty", "")));
    for (size_t size : {1u, 1048576u, 3u * 1048576u + 17u}) {
        SCOPED_TRACE(size);
        const std::string path = dir.writeFile("data", randomBytes(size, static_cast<unsigned>(size)));
        const auto sha1sum = testsupport::runShell("sha1sum " + testsupport::shellQuote(path));
        ASSERT_EQ(0, sha1sum.exitCode);
        EXPECT_EQ(sha1sum.output.substr(0, 40), getFileSHA1(path));
        EXPECT_EQ(sha1sum.output.substr(0, 40), getFileSHA1(File(path)));
    }
}

TEST(Files, WriteFileCountsAndRetries)
{
    testsupport::TempDir dir;
    EXPECT_EQ(5, writeFile(dir.file("a"), "hello", 5, 0x12));
    EXPECT_EQ(3, writeFile(dir.file("a"), std::string("!!!"), 0x14));
    EXPECT_EQ("hello!!!", readFile(dir.file("a")));
    EXPECT_EQ(0, writeFile(dir.file("a"), "", 0, 0x12));
    // A folder that does not exist: 21 attempts, nothing written.
    EXPECT_EQ(0, writeFile(dir.file("no/such/folder/file"), "x", 1, 0x12));

    FileRW file(dir.file("b"));
    ASSERT_TRUE(file.open(0x12));
    EXPECT_EQ(4, writeFile(&file, "data", 4));
    file.close();
    EXPECT_EQ("data", readFile(dir.file("b")));
    FileRW closed(dir.file("c"));
    EXPECT_EQ(0, writeFile(&closed, "x", 1));
}

TEST(Files, LengthsPathsAndFolders)
{
    testsupport::TempDir dir;
    EXPECT_EQ(0, File(dir.file("missing")).length());
    EXPECT_EQ(0, getFileLength(dir.writeFile("empty", "")));
    EXPECT_EQ(6, getFileLength(dir.writeFile("six", "123456")));

    EXPECT_EQ(dir.file("missing"), File(dir.file("missing")).absolutePathLocal8Bit());
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(dir.path())));
    const std::string resolved = File("./six").absolutePathLocal8Bit();
    QDir::setCurrent(previous);
    char real[PATH_MAX];
    ASSERT_NE(nullptr, realpath(dir.file("six").c_str(), real));
    EXPECT_EQ(real, resolved);
    EXPECT_EQ("./six", File("./six").absolutePath());
    EXPECT_EQ("./six", File("./six").path());

    const std::string nested = dir.file("x/y/z");
    EXPECT_TRUE(mkdirs(nested));
    EXPECT_TRUE(mkdirs(nested));
    EXPECT_TRUE(isDir(nested));
    EXPECT_TRUE(isDirLocal8Bit(nested));
    EXPECT_FALSE(isDir(dir.file("six")));
    EXPECT_TRUE(isExistLocal8Bit(dir.file("six")));
    EXPECT_FALSE(isExistLocal8Bit(dir.file("missing")));
    EXPECT_EQ("/", fileSeparator);

    // Only *.tmp files go; the folder stays while it still holds something.
    const std::string folder = dir.file("parts");
    ASSERT_TRUE(mkdirs(folder + "/sub"));
    testsupport::writeFile(folder + "/a.tmp", "1");
    testsupport::writeFile(folder + "/b.TMP", "2");
    EXPECT_FALSE(rmdirs(folder, "tmp"));
    EXPECT_FALSE(isExistLocal8Bit(folder + "/a.tmp"));
    EXPECT_TRUE(isExistLocal8Bit(folder + "/b.TMP"));
    EXPECT_TRUE(isDir(folder + "/sub"));

    const std::string clean = dir.file("clean");
    ASSERT_TRUE(mkdirs(clean));
    testsupport::writeFile(clean + "/c.tmp", "3");
    testsupport::writeFile(clean + "/d.x.tmp", "4");
    EXPECT_TRUE(rmdirs(clean, "tmp"));
    EXPECT_FALSE(isExistLocal8Bit(clean));

    EXPECT_TRUE(File(dir.file("six")).remove());
    EXPECT_FALSE(File(dir.file("six")).remove());
}

TEST(FileRename, ReplacesTheTargetAndFailsForAMissingSource)
{
    testsupport::TempDir dir;
    const std::string source = dir.writeFile("source", "new content");
    const std::string target = dir.writeFile("target", "old");
    EXPECT_TRUE(File(source).renameTo(File(target)));
    EXPECT_EQ("new content", readFile(target));
    EXPECT_FALSE(isExistLocal8Bit(source));
    EXPECT_FALSE(File(dir.file("missing")).renameTo(File(dir.file("other"))));
    EXPECT_FALSE(isExistLocal8Bit(dir.file("other")));
}

TEST(FileRename, AMoveThatFailsLeavesTheTargetAsItWas)
{
    testsupport::TempDir dir;
    // A folder cannot be renamed onto a file.
    const std::string folder = dir.file("folder");
    ASSERT_TRUE(mkdirs(folder));
    const std::string target = dir.writeFile("target", "old");
    EXPECT_FALSE(File(folder).renameTo(File(target)));
    EXPECT_EQ("old", readFile(target));
    EXPECT_TRUE(isDir(folder));
}

// Whether `path` is a symbolic link (not followed).
bool isLink(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 && S_ISLNK(status.st_mode);
}

// A link at a path that we write replaces the link or refuses it; the file it points to never changes.
TEST(FileLinks, WritesReplaceOrRefuseALinkAndNeverReachWhatItPointsTo)
{
    testsupport::TempDir dir;
    const std::string pointee = dir.writeFile("pointee", "the user's own file");
    struct Case {
        const char* name;
        std::function<bool(const std::string& link)> write;
        bool linkReplaced; // else refused, the link stays
    };
    const Case cases[] = {
        {"a move onto the link",
         [&](const std::string& link) { return File(dir.writeFile("source", "new")).renameTo(File(link)); }, true},
        {"mode wb", [](const std::string& link) { return FileRW(link).open(0x12); }, false},
        {"mode ab", [](const std::string& link) { return FileRW(link).open(0x14); }, false},
        {"mode w+", [](const std::string& link) { return FileRW(link).open(3); }, false},
        {"writeFile", [](const std::string& link) { return writeFile(link, std::string("new"), 0x12) > 0; }, false},
        {"remove", [](const std::string& link) { return File(link).remove(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string link = dir.file("link");
        ::unlink(link.c_str());
        ASSERT_EQ(0, ::symlink(pointee.c_str(), link.c_str()));
        const bool done = c.write(link);
        EXPECT_EQ("the user's own file", readFile(pointee));
        if (std::string(c.name) == "remove") {
            EXPECT_TRUE(done);
            EXPECT_FALSE(isLink(link));
        } else if (c.linkReplaced) {
            EXPECT_TRUE(done);
            EXPECT_FALSE(isLink(link));
            EXPECT_EQ("new", readFile(link));
        } else {
            EXPECT_FALSE(done);
            EXPECT_TRUE(isLink(link));
        }
    }
}

// A second folder on another file system, where rename answers EXDEV, or skip.
class CrossDeviceRename : public ::testing::Test {
protected:
    void SetUp() override
    {
        struct stat here, there;
        if (!other.isValid() || stat(dir.path().c_str(), &here) != 0 ||
            stat(other.path().toStdString().c_str(), &there) != 0 || here.st_dev == there.st_dev) {
            GTEST_SKIP() << "no second file system under /dev/shm";
        }
    }

    testsupport::TempDir dir;
    QTemporaryDir other{QStringLiteral("/dev/shm/ostrel-test-XXXXXX")};
};

TEST_F(CrossDeviceRename, CopiesTheContentAndLeavesTheSource)
{
    const std::string data = randomBytes(100000, 3);
    const std::string source = dir.writeFile("source", data);
    const std::string target = other.path().toStdString() + "/target";
    EXPECT_TRUE(File(source).renameTo(File(target)));
    EXPECT_TRUE(readFile(target) == data);
    EXPECT_TRUE(isExistLocal8Bit(source));
}

TEST_F(CrossDeviceRename, ReplacesALinkAtTheTargetWithoutWritingThroughIt)
{
    const std::string pointee = other.path().toStdString() + "/pointee";
    testsupport::writeFile(pointee, "the user's own file");
    const std::string target = other.path().toStdString() + "/target";
    ASSERT_EQ(0, ::symlink(pointee.c_str(), target.c_str()));
    EXPECT_TRUE(File(dir.writeFile("source", "new")).renameTo(File(target)));
    EXPECT_EQ("new", readFile(target));
    EXPECT_EQ("the user's own file", readFile(pointee));
    struct stat status;
    ASSERT_EQ(0, lstat(target.c_str(), &status));
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(2u, QDir(other.path()).entryList(QDir::Files | QDir::System | QDir::Hidden).size());
}

TEST_F(CrossDeviceRename, ACopyThatCannotWriteLeavesTheTargetAndNothingElseAndAnswersFalse)
{
    const std::string source = dir.writeFile("source", randomBytes(100000, 4));
    const std::string target = other.path().toStdString() + "/target";
    const std::string kept = other.path().toStdString() + "/kept";
    testsupport::writeFile(kept, "old");

    // Writes past 8 KiB fail with EFBIG while the limit holds.
    struct rlimit saved;
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8192;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const bool renamed = File(source).renameTo(File(target));
    const bool replaced = File(source).renameTo(File(kept));
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(renamed);
    EXPECT_FALSE(replaced);
    EXPECT_FALSE(isExistLocal8Bit(target));
    EXPECT_EQ("old", readFile(kept));
    EXPECT_EQ(QStringList{"kept"}, QDir(other.path()).entryList(QDir::Files | QDir::System | QDir::Hidden));
    EXPECT_EQ(100000, getFileLength(source));
}

} // namespace
