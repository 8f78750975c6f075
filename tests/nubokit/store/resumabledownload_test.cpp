// The resumable download of the Sx3 and Qiniu clients against nginx over HTTP/2: what reaches the disk and the
// wire (nginx's log of ranges and bytes sent) in each scenario, for both clients.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "exception/nubohttpexception.h"
#include "http/httpconfig.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/sx3api.h"
#include "support/nginx.h"
#include "support/shell.h"
#include "support/randombytes.h"
#include "support/readpasses.h"
#include "support/tempdir.h"

using testsupport::Nginx;
using testsupport::TempDir;

namespace {

// Downloads objects through both clients and judges each call by three things: the text it ended
// with, the files left at and around the target, and the requests nginx logged. The CLIENTS table
// is the suite's parameter, so each test runs once per client with a fixture, server and folder of
// its own. A partial file lives at `<target>.dl/<sha1>.sha1`, or beside the target when that
// folder cannot be made, and tests lay one out by hand to start from a chosen state. logOf() stops
// nginx, so a test finishes its downloads before it reads the log.
const std::string HOST = "sx3.kwel.localhost";
// 307200 bytes, the number that shows up in the scenarios as "bytes=307200-" when the whole length
// is already held.
const size_t SIZE = 300 * 1024;

// `failure` is the message this client throws for a failed transfer; the scenarios write it as
// "client" because the two texts differ.
struct Client {
    const char* name;
    const char* failure;
    std::function<void(const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult*)> download;
};

// Each call builds a new client object, so a resume cannot lean on anything kept in the object of
// the call before.
const Client CLIENTS[] = {
    {"Sx3Api", "SX3 DownLoad Fail.",
     [](const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress) {
         Sx3Api().download(url, path, sha1, progress);
     }},
    {"QiNiuApi", "QN DownLoad Fail.",
     [](const std::string& url, std::string& path, const std::string& sha1, ApiProcessResult* progress) {
         QiNiuApi().download(url, path, sha1, progress);
     }},
};

// Records progress and cancels the transfer once `cancelAt` bytes are done.
class Progress : public nubokit::INuboProcessCallback {
public:
    // Reports are kept as (total, done), which is why the tests read `second` for the bytes done.
    // With cancelAt at 0 the transfer is left to run.
    void onProcess(double total, double done) override
    {
        reports.emplace_back(total, done);
        if (cancelAt > 0 && done >= cancelAt) {
            // The token is held weakly: when its owner is gone, lock() gives null and the cancel
            // does nothing.
            if (auto token = m_cancelLife.lock()) {
                token->canceled = true;
            }
        }
    }
    // Cancels from outside the callback. A download still waiting for its target has reported
    // nothing, so cancelAt could not stop it.
    void cancel()
    {
        if (auto token = m_cancelLife.lock()) {
            token->canceled = true;
        }
    }
    std::vector<std::pair<double, double>> reports;
    double cancelAt = 0;
};

bool exists(const std::string& path)
{
    return QFileInfo::exists(QString::fromStdString(path));
}

// QFileInfo gives 0 for a file that does not exist, so the polling loops may ask before the
// partial file is there. A new QFileInfo each time avoids a cached size.
long long sizeOf(const std::string& path)
{
    return QFileInfo(QString::fromStdString(path)).size();
}

// sha1sum's digest of the bytes.
std::string sha1Of(const std::string& bytes)
{
    TempDir scratch;
    const testsupport::ShellResult result =
        testsupport::runShell("sha1sum " + testsupport::shellQuote(scratch.writeFile("bytes", bytes)));
    EXPECT_EQ(0, result.exitCode);
    // sha1sum prints 40 hex digits and then the file name, which is cut off here.
    return result.output.substr(0, 40);
}

// Whether the file holds exactly `bytes`, without printing megabytes when it does not.
::testing::AssertionResult holds(const std::string& path, const std::string& bytes)
{
    const std::string content = testsupport::readFile(path);
    if (content == bytes) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << path << " holds " << content.size() << " other bytes, not " << bytes.size();
}

class ResumableDownload : public ::testing::TestWithParam<Client> {
protected:
    // The CA file is a static setting of HttpConfig, not of one client, so TearDown has to take it
    // back for tests that run later in the same process.
    void SetUp() override { HttpConfig::setCaFile(nginx.caFile()); }
    void TearDown() override { HttpConfig::setCaFile(""); }

    // The object at nginx's path `name` under /files, /whole and /slow.
    std::string object(const std::string& name, unsigned seed)
    {
        const std::string bytes = testsupport::randomBytes(SIZE, seed);
        for (const char* folder : {"/files/", "/whole/", "/slow/"}) {
            nginx.putFile(folder + name, bytes);
        }
        return bytes;
    }
    std::string url(const std::string& path) const { return nginx.tlsUrl(HOST, path); }

    // "" when the download returned, else the message of what it threw.
    std::string download(const std::string& url, const std::string& target, const std::string& sha1,
                         ApiProcessResult* progress = nullptr)
    {
        // The client takes the path by a mutable reference, so it gets a copy and the caller's
        // `target` stays usable for the checks that follow.
        std::string path = target;
        try {
            GetParam().download(url, path, sha1, progress);
        } catch (const NuboHttpException& e) {
            // The prefix keeps a transport exception from passing as a client's message: a test
            // that expects `failure` also checks that the client turned the transport error into
            // its own.
            return std::string("transport: ") + e.what();
        } catch (const NuboException& e) {
            return e.what();
        }
        return std::string();
    }

    // nginx's log entries of one path, in order; nginx stops first.
    std::vector<Nginx::LogEntry> logOf(const std::string& path)
    {
        // nginx logs a request when it ends, so the log is complete once the server has stopped.
        // The flag lets a test ask for several paths in a row, but no download can succeed after
        // the first call.
        if (!stopped) {
            nginx.stop();
            stopped = true;
        }
        std::vector<Nginx::LogEntry> entries;
        for (const Nginx::LogEntry& entry : nginx.accessLog()) {
            if (entry.uri == path) {
                entries.push_back(entry);
            }
        }
        return entries;
    }

    Nginx nginx{{HOST}};
    bool stopped = false;
    TempDir dir;
};

// Runs in two passes, because reading the log stops the server: first all downloads with their
// checks on disk, then the log. Each scenario has a URL path of its own, by which its entries are
// found again.
TEST_P(ResumableDownload, Scenarios)
{
    const std::string old = "the version already on disk";
    struct Scenario {
        const char* name;
        std::string path; // nginx's; the object is put at /files/<file>, /whole/<file> and /slow/<file>
        std::string sha1; // "" for the object's own
        // Lays out the disk before the download (the target holds `old` unless this changes it).
        std::function<void(const std::string& target, const std::string& object, const std::string& sha1)> before;
        std::string failure;             // "" when it succeeds; "client" for the client's failure message
        std::vector<std::string> ranges; // nginx's log: each request's Range header, in order
        std::vector<long long> sent;     // and its body bytes (-1: not looked at)
        // Paths that must exist and paths that must not, relative to the target ("" is the target itself).
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // A resume from here asks for "bytes=100000-" and is sent 307200 - 100000 = 207200 bytes.
    const long long held = 100000;
    // Well formed as a SHA-1 but not the object's, so the transfer itself succeeds and the check
    // after it fails.
    const std::string other(40, 'e');
    auto put = [](const std::string& path, const std::string& content) { testsupport::writeFile(path, content); };
    // Also creates the side folder, since the file could not be written without it.
    auto partialOf = [](const std::string& target, const std::string& sha1) {
        QDir().mkpath(QString::fromStdString(target + ".dl"));
        return target + ".dl/" + sha1 + ".sha1";
    };
    const std::vector<Scenario> scenarios = {
        {"first download", "/files/first.bin", "", nullptr, "", {"bytes=0-"}, {SIZE}, {}, {".dl"}},
        {"resume asks only for the missing bytes",
         "/files/resume.bin",
         "",
         [&](const std::string& target, const std::string& object, const std::string& sha1) {
             put(partialOf(target, sha1), object.substr(0, held));
         },
         "",
         {"bytes=100000-"},
         {SIZE - held},
         {},
         {".dl"}},
        // A failure that received no bytes leaves nothing to resume: no empty partial file, no empty folder.
        {"403", "/status/403", "", nullptr, "client", {"bytes=0-"}, {-1}, {}, {".dl"}},
        {"200 to a range starts afresh",
         "/whole/restart.bin",
         "",
         [&](const std::string& target, const std::string& object, const std::string& sha1) {
             // /whole ignores the range and sends all 307200 bytes. The held prefix must be
             // dropped: appending to it would give 407200 bytes.
             put(partialOf(target, sha1), object.substr(0, held));
         },
         "",
         {"bytes=100000-"},
         {SIZE},
         {},
         {".dl"}},
        {"416 with the whole object held",
         "/files/held.bin",
         "",
         [&](const std::string& target, const std::string& object, const std::string& sha1) {
             // The range starts one past the last byte, which nginx answers with 416. The held
             // bytes have the right SHA-1, so they become the target without a second request.
             put(partialOf(target, sha1), object);
         },
         "",
         {"bytes=307200-"},
         {-1},
         {},
         {".dl"}},
        {"416 with wrong bytes held starts once more from nothing",
         "/files/wrong.bin",
         "",
         [&](const std::string& target, const std::string&, const std::string& sha1) {
             // The length is right but the content is not, so the 416 cannot end the download. The
             // partial file is thrown away and a second request starts at 0.
             put(partialOf(target, sha1), std::string(SIZE, 'w'));
         },
         "",
         {"bytes=307200-", "bytes=0-"},
         {-1, SIZE},
         {},
         {".dl"}},
        {"SHA-1 mismatch",
         "/files/mismatch.bin",
         other,
         nullptr,
         "file sha1 mismatch after download file!",
         {"bytes=0-"},
         {SIZE},
         {},
         {".dl"}},
        {"an upper-case SHA-1", "/files/upper.bin", "upper", nullptr, "", {"bytes=0-"}, {SIZE}, {}, {".dl"}},
        {"folder name taken: the partial file goes beside the target",
         "/files/taken.bin",
         "",
         [&](const std::string& target, const std::string&, const std::string&) { put(target + ".dl", "in the way"); },
         "",
         {"bytes=0-"},
         {SIZE},
         {".dl"},
         {}},
        {"folder name taken, resumed",
         "/files/taken2.bin",
         "",
         [&](const std::string& target, const std::string& object, const std::string& sha1) {
             // A plain file where the folder should be makes the client use
             // `<target>.<sha1>.sha1`. The partial file put there must be resumed, and the file in
             // the way must stay.
             put(target + ".dl", "in the way");
             put(target + "." + sha1 + ".sha1", object.substr(0, held));
         },
         "",
         {"bytes=100000-"},
         {SIZE - held},
         {".dl"},
         {}},
        {"move onto a directory fails and keeps the partial file",
         "/files/ontodir.bin",
         "",
         [&](const std::string& target, const std::string&, const std::string&) {
             // The loop has already written `old` here as a file, and mkpath cannot make a
             // directory in its place. The directory is then filled, so the finished file cannot
             // replace it and its content can be checked afterwards.
             QFile::remove(QString::fromStdString(target));
             QDir().mkpath(QString::fromStdString(target));
             put(target + "/inside", "kept");
         },
         "client",
         {"bytes=0-"},
         {SIZE},
         {"/inside", ".dl"},
         {}},
        {"other versions are cleared",
         "/files/versions.bin",
         "",
         [&](const std::string& target, const std::string&, const std::string&) {
             // A partial file for another SHA-1 of the same target. Success removes it with the
             // folder; the scenario that ends in status 500 lays out the same file and expects it
             // to survive.
             put(partialOf(target, std::string(40, '0')), "an older version");
         },
         "",
         {"bytes=0-"},
         {SIZE},
         {},
         {".dl"}},
        {"a SHA-1 text that is a path stays a name",
         "/files/path.bin",
         "../x",
         nullptr,
         "file sha1 mismatch after download file!",
         {"bytes=0-"},
         {SIZE},
         {},
         {".dl/../x", "/../x"}},
        {"a redirect to file://", "/redirect-file", "", nullptr, "client", {"bytes=0-"}, {-1}, {}, {".dl"}},
        {"a failure keeps the partial files of other versions",
         "/status/500",
         "",
         [&](const std::string& target, const std::string&, const std::string&) {
             put(partialOf(target, std::string(40, '0')), "an older version");
         },
         "client",
         {"bytes=0-"},
         {-1},
         {".dl/" + std::string(40, '0') + ".sha1"},
         {}},
    };

    unsigned seed = 1;
    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const std::string file = s.path.substr(s.path.rfind('/') + 1);
        const std::string bytes = object(file, seed++);
        std::string sha1 = s.sha1.empty() ? sha1Of(bytes) : s.sha1;
        // "upper" is a marker, not a digest: the object's own SHA-1 is passed in capitals and must
        // still match the computed one.
        if (s.sha1 == "upper") {
            sha1 = QString::fromStdString(sha1Of(bytes)).toUpper().toStdString();
        }
        const std::string target = dir.file(std::string(s.name).substr(0, 12) + "-" + file);
        put(target, old);
        if (s.before) {
            // `before` gets the object's real digest in lower case, even where the download is
            // given another one.
            s.before(target, bytes, sha1Of(bytes));
        }
        const std::string outcome = download(url(s.path), target, sha1);
        EXPECT_EQ(s.failure == "client" ? GetParam().failure : s.failure, outcome);
        // Skipped where the scenario has made the target a directory. Otherwise a success must
        // show the new bytes and a failure the untouched `old`.
        if (QFileInfo(QString::fromStdString(target)).isFile()) {
            EXPECT_TRUE(holds(target, s.failure.empty() ? bytes : old));
        }
        for (const std::string& path : s.present) {
            EXPECT_TRUE(exists(target + path)) << path;
        }
        for (const std::string& path : s.absent) {
            EXPECT_FALSE(exists(target + path)) << path;
        }
    }
    EXPECT_FALSE(exists(dir.file("x")));

    for (const Scenario& s : scenarios) {
        SCOPED_TRACE(s.name);
        const std::vector<Nginx::LogEntry> entries = logOf(s.path);
        // An assertion, because the loop below indexes `ranges` and `sent` by the position of the
        // log entry.
        ASSERT_EQ(s.ranges.size(), entries.size());
        for (size_t i = 0; i < entries.size(); ++i) {
            EXPECT_EQ(s.ranges[i], entries[i].range);
            EXPECT_EQ("HTTP/2.0", entries[i].protocol);
            if (s.sent[i] >= 0) {
                EXPECT_EQ(s.sent[i], entries[i].bytesSent);
            }
        }
    }
}

// The check takes the SHA-1 of the bytes as they were written: the finished file is never read back, and
// what a partial file already holds is read once, before the rest is asked for.
TEST_P(ResumableDownload, TheFileIsReadOnlyForThePrefixItHeld)
{
    const long long held = 100000;
    struct Case {
        const char* name;
        std::string path; // nginx's
        // What the partial file holds before the download.
        std::function<std::string(const std::string& object)> partial;
        // How often the files in the side folder are read through during one download.
        int passes;
    };
    // One pass is enough for the 416 cases too: the digest taken before the request already tells
    // whether the held bytes are the object. A restart drops that digest and hashes the new bytes
    // as they arrive.
    const Case cases[] = {
        {"first download", "/files/read-first.bin", nullptr, 0},
        {"resumed", "/files/read-resumed.bin", [&](const std::string& object) { return object.substr(0, held); }, 1},
        {"200 to a range starts afresh", "/whole/read-restart.bin",
         [&](const std::string& object) { return object.substr(0, held); }, 1},
        {"416 with the whole object held", "/files/read-held.bin", [](const std::string& object) { return object; }, 1},
        {"416 with wrong bytes held starts once more from nothing", "/files/read-wrong.bin",
         [](const std::string&) { return std::string(SIZE, 'w'); }, 1},
    };
    unsigned seed = 60;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = object(c.path.substr(c.path.rfind('/') + 1), seed++);
        const std::string sha1 = sha1Of(bytes);
        const std::string target = dir.writeFile(std::string("read") + std::to_string(seed), "old");
        // Made for the first download as well, so that there is a folder to watch before the
        // client would create it.
        QDir().mkpath(QString::fromStdString(target + ".dl"));
        if (c.partial) {
            testsupport::writeFile(target + ".dl/" + sha1 + ".sha1", c.partial(bytes));
        }
        // Counting begins after the partial file has been laid out, so the test's own access to it
        // stays out of the number.
        testsupport::ReadPasses reads(target + ".dl");
        EXPECT_EQ("", download(url(c.path), target, sha1));
        EXPECT_EQ(c.passes, reads.count());
        EXPECT_TRUE(holds(target, bytes));
    }
}

// Another user's or the user's own files that a link at one of the download's paths points to.
TEST_P(ResumableDownload, LinksAtTheTargetTheSideFolderAndThePartialFileAreNeverFollowed)
{
    const std::string elsewhere = dir.file("elsewhere");
    QDir().mkpath(QString::fromStdString(elsewhere));
    // ASSERT_EQ leaves the lambda, not the test, so after a failed link the case still runs on.
    auto link = [](const std::string& to, const std::string& at) { ASSERT_EQ(0, ::symlink(to.c_str(), at.c_str())); };
    struct Case {
        const char* name;
        std::string path; // nginx's
        // Lays out the links; `elsewhere` then holds what must stay as it is.
        std::function<void(const std::string& target, const std::string& object, const std::string& sha1)> before;
        bool succeeds;
        std::string range; // of the one request
    };
    // Each case expects a request from byte 0. Two of them put a valid 1000-byte prefix behind the
    // link, so a client that followed it would give itself away with "bytes=1000-".
    const Case cases[] = {
        {"the target is a link", "/files/link-target.bin",
         [&](const std::string& target, const std::string&, const std::string&) {
             testsupport::writeFile(elsewhere + "/user.txt", "the user's own file");
             QFile::remove(QString::fromStdString(target));
             // symlink() fails where something already exists, so the old target is removed first.
             link(elsewhere + "/user.txt", target);
         },
         true, "bytes=0-"},
        {"the side folder is a link", "/files/link-folder.bin",
         [&](const std::string& target, const std::string& object, const std::string& sha1) {
             testsupport::writeFile(elsewhere + "/other.sha1", "a file that a clean-up would take");
             // Carries the very name the client looks for, so following the folder link would
             // resume from it. The other file beside it shows whether the clean-up after a success
             // reaches through the link.
             testsupport::writeFile(elsewhere + "/" + sha1 + ".sha1", object.substr(0, 1000));
             link(elsewhere, target + ".dl");
         },
         true, "bytes=0-"},
        {"the side folder is a link and the download fails", "/status/500",
         [&](const std::string& target, const std::string&, const std::string&) {
             // The same link on the failing path, where tidying up after the error must not empty
             // the linked folder either.
             testsupport::writeFile(elsewhere + "/other.sha1", "a file that a clean-up would take");
             link(elsewhere, target + ".dl");
         },
         false, "bytes=0-"},
        {"the partial file is a link", "/files/link-partial.bin",
         [&](const std::string& target, const std::string& object, const std::string& sha1) {
             testsupport::writeFile(elsewhere + "/prefix.bin", object.substr(0, 1000));
             QDir().mkpath(QString::fromStdString(target + ".dl"));
             link(elsewhere + "/prefix.bin", target + ".dl/" + sha1 + ".sha1");
         },
         true, "bytes=0-"},
    };
    unsigned seed = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share this folder, so it is emptied to keep one case's files out of the next
        // one's snapshot.
        QDir(QString::fromStdString(elsewhere)).removeRecursively();
        QDir().mkpath(QString::fromStdString(elsewhere));
        const std::string file = c.path.substr(c.path.rfind('/') + 1);
        const std::string bytes = object(file, seed++);
        // `seed` was raised just above, so the first target is t41. The search for left-over
        // partial files further down builds its pattern from the same number.
        const std::string target = dir.file(std::string("t") + std::to_string(seed));
        testsupport::writeFile(target, "old");
        c.before(target, bytes, sha1Of(bytes));
        // Taken after `before`, so it includes the files laid out there. Comparing names and
        // contents catches a file that was removed, added or changed.
        std::map<std::string, std::string> untouched;
        for (const QString& name : QDir(QString::fromStdString(elsewhere)).entryList(QDir::Files)) {
            untouched[name.toStdString()] = testsupport::readFile(elsewhere + "/" + name.toStdString());
        }

        const std::string outcome = download(url(c.path), target, sha1Of(bytes));
        EXPECT_EQ(c.succeeds ? "" : GetParam().failure, outcome);
        std::map<std::string, std::string> after;
        for (const QString& name : QDir(QString::fromStdString(elsewhere)).entryList(QDir::Files)) {
            after[name.toStdString()] = testsupport::readFile(elsewhere + "/" + name.toStdString());
        }
        EXPECT_EQ(untouched, after);
        if (c.succeeds) {
            // Reading the target would follow a link and could still find the right bytes, so it
            // is checked separately that a plain file has replaced it.
            EXPECT_FALSE(QFileInfo(QString::fromStdString(target)).isSymLink());
            EXPECT_TRUE(holds(target, bytes));
        }
        // Nothing of the download stays beside the target either.
        const QStringList beside =
            QDir(QString::fromStdString(dir.path()))
                .entryList(QDir::Files | QDir::Hidden)
                .filter(QRegularExpression(QString::fromStdString("^t" + std::to_string(seed) + "\\..*sha1$")));
        EXPECT_TRUE(beside.isEmpty()) << beside.join(' ').toStdString();
    }
    // A partial file that was followed would have been resumed from its length.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Nginx::LogEntry> entries = logOf(c.path);
        ASSERT_EQ(1u, entries.size());
        EXPECT_EQ(c.range, entries[0].range);
    }
}

// The scheme is refused before the side folder is made. In the redirect scenario the same kind of
// URL turns up after a first request, which is why that one has a log entry.
TEST_P(ResumableDownload, AUrlOtherThanHttpFailsBeforeAnything)
{
    const std::string target = dir.writeFile("doc", "kept");
    EXPECT_EQ(GetParam().failure, download("file:///etc/hostname", target, std::string(40, 'a')));
    EXPECT_EQ("kept", testsupport::readFile(target));
    EXPECT_FALSE(exists(target + ".dl"));
}

TEST_P(ResumableDownload, CancelledTransferKeepsItsPartialFileAndTheNextCallResumes)
{
    const std::string bytes = object("cancel.bin", 7);
    const std::string target = dir.writeFile("doc", "kept");
    auto first = std::make_shared<Progress>();
    first->cancelAt = 64 * 1024;
    ApiProcessResult cancelling(first);
    // A cancelled download returns without throwing, just like a finished one. That the target
    // still holds "kept" is what tells them apart here.
    EXPECT_EQ("", download(url("/slow/cancel.bin"), target, sha1Of(bytes), &cancelling));
    EXPECT_EQ("kept", testsupport::readFile(target));
    const std::string partial = target + ".dl/" + sha1Of(bytes) + ".sha1";
    const long long held = sizeOf(partial);
    EXPECT_GE(held, 64 * 1024);
    // Below the full size, so the cancel took effect during the transfer and there is something
    // left to resume.
    EXPECT_LT(held, static_cast<long long>(SIZE));

    auto second = std::make_shared<Progress>();
    ApiProcessResult resuming(second);
    EXPECT_EQ("", download(url("/slow/cancel.bin"), target, sha1Of(bytes), &resuming));
    EXPECT_TRUE(holds(target, bytes));
    ASSERT_FALSE(second->reports.empty());
    // The resumed call counts the held bytes as done from its first report and ends at the full
    // size, not at the size of the missing part.
    EXPECT_GE(second->reports.front().second, held);
    EXPECT_EQ(std::make_pair(double(SIZE), double(SIZE)), second->reports.back());

    const std::vector<Nginx::LogEntry> entries = logOf("/slow/cancel.bin");
    ASSERT_EQ(2u, entries.size());
    // With 70000 bytes held, for example, the second request would be "bytes=70000-" and nginx
    // would send 237200.
    EXPECT_EQ("bytes=" + std::to_string(held) + "-", entries[1].range);
    EXPECT_EQ(static_cast<long long>(SIZE) - held, entries[1].bytesSent);
}

TEST_P(ResumableDownload, AProcessKilledInTheBodyLeavesAPrefixThatTheNextCallResumes)
{
    const std::string bytes = testsupport::randomBytes(1024 * 1024, 9);
    nginx.putFile("/slow/killed.bin", bytes);
    const std::string sha1 = sha1Of(bytes);
    const std::string target = dir.writeFile("doc", "kept");
    const std::string partial = target + ".dl/" + sha1 + ".sha1";
    const pid_t child = fork();
    if (child == 0) {
        download(url("/slow/killed.bin"), target, sha1);
        // _exit skips destructors, so the child does not tear down the server and the folder that
        // the parent still uses.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    // Waits up to 60 seconds for 128 KiB. The object is 1 MiB, which leaves room to kill the child
    // before it is done.
    for (int i = 0; i < 6000 && sizeOf(partial) < 128 * 1024; ++i) {
        usleep(10 * 1000);
    }
    // SIGKILL cannot be caught, so no clean-up runs in the child. It is waited for before the size
    // is read, as the file could still grow until then.
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    const long long held = sizeOf(partial);
    ASSERT_GE(held, 128 * 1024);
    ASSERT_LT(held, static_cast<long long>(bytes.size()));
    // The partial file must be an exact prefix: the next call continues at its length, so a gap or
    // stray bytes would end up in the middle of the object.
    EXPECT_TRUE(holds(partial, bytes.substr(0, static_cast<size_t>(held))));

    EXPECT_EQ("", download(url("/slow/killed.bin"), target, sha1));
    EXPECT_TRUE(holds(target, bytes));
    const std::vector<Nginx::LogEntry> entries = logOf("/slow/killed.bin");
    ASSERT_EQ(2u, entries.size());
    EXPECT_EQ("bytes=" + std::to_string(held) + "-", entries[1].range);
    EXPECT_EQ(static_cast<long long>(bytes.size()) - held, entries[1].bytesSent);
}

// Both calls use the same partial file, so running together they would write over each other. The
// second asks for the whole object again although the target already holds it.
TEST_P(ResumableDownload, OneTargetTwiceAtOnceRunsOneAfterTheOther)
{
    const std::string bytes = testsupport::randomBytes(512 * 1024, 11);
    nginx.putFile("/slow/twice.bin", bytes);
    const std::string target = dir.writeFile("doc", "kept");
    std::string outcomes[2];
    std::thread first([&] { outcomes[0] = download(url("/slow/twice.bin"), target, sha1Of(bytes)); });
    std::thread second([&] { outcomes[1] = download(url("/slow/twice.bin"), target, sha1Of(bytes)); });
    first.join();
    second.join();
    EXPECT_EQ("", outcomes[0]);
    EXPECT_EQ("", outcomes[1]);
    EXPECT_TRUE(holds(target, bytes));
    // The second found nothing held: the first had finished, its partial file moved into place.
    const std::vector<Nginx::LogEntry> entries = logOf("/slow/twice.bin");
    ASSERT_EQ(2u, entries.size());
    for (const Nginx::LogEntry& entry : entries) {
        EXPECT_EQ("bytes=0-", entry.range);
        EXPECT_EQ(static_cast<long long>(bytes.size()), entry.bytesSent);
    }
}

TEST_P(ResumableDownload, ACancelReachesADownloadThatWaitsForItsTarget)
{
    const std::string bytes = testsupport::randomBytes(4 * 1024 * 1024, 12);
    nginx.putFile("/slow/waited.bin", bytes);
    const std::string sha1 = sha1Of(bytes);
    const std::string target = dir.writeFile("doc", "kept");
    // Written by the running thread and read by the test while that thread is still at work.
    std::atomic<bool> firstEnded{false};
    auto firstProgress = std::make_shared<Progress>();
    ApiProcessResult first(firstProgress);
    std::thread running([&] {
        download(url("/slow/waited.bin"), target, sha1, &first);
        firstEnded = true;
    });
    // The first holds the target once its partial file has bytes.
    const std::string partial = target + ".dl/" + sha1 + ".sha1";
    for (int i = 0; i < 6000 && sizeOf(partial) <= 0; ++i) {
        usleep(10 * 1000);
    }
    ASSERT_GT(sizeOf(partial), 0);

    auto waitingProgress = std::make_shared<Progress>();
    ApiProcessResult waiting(waitingProgress);
    std::string outcome = "(running)";
    std::thread second([&] { outcome = download(url("/slow/waited.bin"), target, sha1, &waiting); });
    // Gives the second call time to reach its wait for the target, which the first holds
    // throughout.
    usleep(200 * 1000);
    waitingProgress->cancel();
    // Without a working cancel this join would last until the first download gave up the target,
    // and firstEnded would show it.
    second.join();
    // Ended by its cancel, while the first still runs.
    EXPECT_FALSE(firstEnded.load());
    EXPECT_EQ("", outcome);
    EXPECT_TRUE(waitingProgress->reports.empty());
    // Spares the test the rest of the 4 MiB. Both calls are now cancelled, so the target must be
    // unchanged, and the single log entry shows that the waiting one sent no request.
    firstProgress->cancel();
    running.join();
    EXPECT_EQ("kept", testsupport::readFile(target));
    EXPECT_EQ(1u, logOf("/slow/waited.bin").size());
}

TEST_P(ResumableDownload, ARestartFromTheWholeObjectReportsProgressWithinItsSize)
{
    const std::string bytes = object("restarted.bin", 14);
    const std::string target = dir.writeFile("doc", "kept");
    QDir().mkpath(QString::fromStdString(target + ".dl"));
    testsupport::writeFile(target + ".dl/" + sha1Of(bytes) + ".sha1", bytes.substr(0, 100000));
    auto recorder = std::make_shared<Progress>();
    ApiProcessResult progress(recorder);
    EXPECT_EQ("", download(url("/whole/restarted.bin"), target, sha1Of(bytes), &progress));
    EXPECT_TRUE(holds(target, bytes));
    ASSERT_FALSE(recorder->reports.empty());
    for (const auto& report : recorder->reports) {
        // The 100000 held bytes must drop out of the count when the server sends everything: added
        // to the new ones they would reach 407200 of 307200.
        EXPECT_EQ(double(SIZE), report.first);
        EXPECT_LE(report.second, double(SIZE));
    }
    EXPECT_EQ(std::make_pair(double(SIZE), double(SIZE)), recorder->reports.back());
}

TEST_P(ResumableDownload, AWriteThatFailsPartWayIsAFailureAndTheTargetStays)
{
    const std::string bytes = object("full-disk.bin", 13);
    const std::string sha1 = sha1Of(bytes);
    const std::string target = dir.writeFile("doc", "kept");
    // The limit holds for a whole process and an ordinary one cannot raise its hard limit again,
    // so it is set in a child. An expectation failing there would not reach the parent, hence the
    // verdict by exit code.
    const pid_t child = fork();
    if (child == 0) {
        // A disk that fills up: writes beyond 100 KB fail with EFBIG instead of ending the process.
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{100 * 1000, 100 * 1000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const std::string outcome = download(url("/files/full-disk.bin"), target, sha1);
        _exit(outcome == GetParam().failure ? 0 : 1);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    waitpid(child, &status, 0);
    // A child ended by a signal has no exit code to read, so this is asserted before the code is
    // looked at.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(0, WEXITSTATUS(status));
    EXPECT_EQ("kept", testsupport::readFile(target));
}

// The client's name becomes part of the test name. gtest accepts letters, digits and underscores
// there and wants each name to be unique, which a new row in CLIENTS has to respect.
INSTANTIATE_TEST_SUITE_P(BothClients, ResumableDownload, ::testing::ValuesIn(CLIENTS),
                         [](const ::testing::TestParamInfo<Client>& info) { return std::string(info.param.name); });

} // namespace
