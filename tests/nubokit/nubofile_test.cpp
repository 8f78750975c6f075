// The file facade as the application uses it: every operation reaches its task kind and pool, inline or on a
// pool thread; uploads read back the bytes they sent; the upload tasks' log lines and cancel reports; the v2
// tasks report a cancel after their work as the v3 ones do.

#include <gtest/gtest.h>

#include <QJsonObject>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"
#include "nubokit/nubofile.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "nubokitmodule.h"
#include "support/nubotasktest.h"
#include "support/randombytes.h"

#include "file/writertest.h"

namespace {

const std::string GROUP = "300001";

// What a callback heard, on which thread, and a cancel at a given progress.
struct Heard {
    // Guards calls and thread, which a pool thread may write while the test thread reads.
    std::mutex mutex;
    std::vector<std::string> calls;
    std::thread::id thread;
    nubotasktest::Latch done;

    // The call is stored before the latch opens, so whoever wakes from the latch finds it in the
    // list. The latch is opened after the lock is released, so the woken thread does not run
    // straight into a held mutex. With several calls, the thread kept is that of the last one.
    void record(const std::string& call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
            thread = std::this_thread::get_id();
        }
        done.open();
    }
    // Joins every call heard, so a second report cannot go unnoticed: "success /
    // failed:0|cancel|cancel" no longer equals "success". Silence gets a text of its own, which
    // shows up readably in a failed expectation.
    std::string outcome()
    {
        std::lock_guard<std::mutex> lock(mutex);
        std::string joined;
        for (const std::string& call : calls) {
            joined += (joined.empty() ? "" : " / ") + call;
        }
        return joined.empty() ? "(nothing heard)" : joined;
    }
};

// The part shared by read and write callbacks, put on top of whichever callback interface is given
// as Base. The results go into a shared Heard, so the test can read them independently of the
// callback's own lifetime.
template <typename Base> class Recorder : public Base {
public:
    Recorder(std::shared_ptr<Heard> heard, bool async) : m_heard(std::move(heard)), m_async(async) {}
    // Stays false even after cancel(), so a cancel in these tests reaches the task through the
    // token alone.
    bool isCanceled() override { return false; }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        // Code, result and message are divided by bars. A cancel reads "failed:0|cancel|cancel",
        // and a failure with an empty result shows two bars in a row.
        m_heard->record("failed:" + std::to_string(code) + "|" + result + "|" + msg);
    }
    bool isAsync() override { return m_async; }
    void onProcess(double, double done) override
    {
        // Zero turns this off. With cancelAt = 1 the first progress report of at least 1 cancels,
        // and later reports merely set the same flag again.
        if (cancelAt > 0 && done >= cancelAt) {
            cancel();
        }
    }
    void cancel()
    {
        // The token is held weakly, so cancel() does nothing once its owner has gone or if none
        // was attached. The explicit this is needed because the member comes from a base that
        // depends on the template parameter.
        if (auto token = this->m_cancelLife.lock()) {
            token->canceled = true;
        }
    }
    // Has to be set before the operation starts, since onProcess reads it without a lock, possibly
    // on a pool thread.
    double cancelAt = 0;

protected:
    std::shared_ptr<Heard> m_heard;
    bool m_async;
};

class ReadCallback : public Recorder<nubokit::INuboFileCallbackVoid> {
public:
    using Recorder::Recorder;
    void onSuccessed() override { m_heard->record("success"); }
};

template <typename Info> class WriteCallback : public Recorder<nubokit::INuboFileCallback<Info>> {
public:
    using Recorder<nubokit::INuboFileCallback<Info>>::Recorder;
    void onSuccessed(const Info& info) override
    {
        // Stored before record() opens the latch, so a test that has waited for the report can
        // read the complete info.
        written = info;
        this->m_heard->record("success");
    }
    Info written;
};

class NuboFileFacade : public writertest::WriterTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, and only then is the facade requested from the module.
        WriterTest::SetUp();
        facade = GetNuboModule()->createNuboFile();
        ASSERT_NE(nullptr, facade);
    }

    // The random seed is taken from the name, so a given name and size yield the same bytes again
    // within a run, while different names give different content.
    std::string file(const std::string& name, size_t size = 1000)
    {
        return dir.writeFile(name,
                             testsupport::randomBytes(size, static_cast<unsigned>(std::hash<std::string>()(name))));
    }

    // Runs `call` and waits for its one report.
    static std::string heard(const std::shared_ptr<Heard>& heard)
    {
        EXPECT_TRUE(heard->done.wait());
        // Waiting for the pool to drain after the first report gives a stray second report time to
        // arrive, and outcome() would then show it.
        NuboThreadPoolManager::instance()->waitForDone();
        return heard->outcome();
    }

    std::unique_ptr<nubokit::INuboFile> facade;
};

TEST_F(NuboFileFacade, EachOperationReachesItsTaskKindAndPool)
{
    // Two entries share the id 400001: the current content and a version with the history id h-1.
    // They sit in different stores, so the read and history operations below also take different
    // download paths.
    emulator->addCloudFile(QJsonObject{
        {"fileid", "400001"}, {"groupid", QString::fromStdString(GROUP)}, {"store", "sx3"}, {"bytes", "a cloud file"}});
    emulator->addCloudFile(
        QJsonObject{{"fileid", "400001"}, {"historyid", "h-1"}, {"store", "qn"}, {"bytes", "an older version"}});
    const std::string source = file("source.bin");
    struct Case {
        const char* name;
        // The name that begins the task's log block. Its prefix also tells uploads from downloads
        // when the expected path is chosen below.
        const char* line;
        const char* kind;
        // Answers the callback, which the caller keeps until it heard.
        std::function<std::shared_ptr<void>(std::shared_ptr<Heard>, bool, const std::string&)> run;
    };
    nubokit::INuboFile& files = *facade;
    const Case cases[] = {
        {"readRoamingFile", "download_cloud_file", "task_download",
         [&](std::shared_ptr<Heard> h, bool async, const std::string& path) {
             auto callback = std::make_shared<ReadCallback>(h, async);
             files.readRoamingFile(ada, "400001", path, callback);
             return callback;
         }},
        {"readHistoryFile", "download_history_file", "task_download",
         [&](std::shared_ptr<Heard> h, bool async, const std::string& path) {
             auto callback = std::make_shared<ReadCallback>(h, async);
             files.readHistoryFile(ada, "h-1", path, callback);
             return callback;
         }},
        {"writeRoamingFile", "upload_roaming_file", "task_upload",
         [&](std::shared_ptr<Heard> h, bool async, const std::string&) {
             auto callback = std::make_shared<WriteCallback<nubokit::FileInfo>>(h, async);
             // The upload cases ignore the target path they are handed and send the common source
             // file.
             files.writeRoamingFile(ada, GROUP, "0", "roaming.bin", "", "400002", source, callback);
             return callback;
         }},
        {"readCloudFileV3", "download_cloud_file_v3", "task_download",
         [&](std::shared_ptr<Heard> h, bool async, const std::string& path) {
             auto callback = std::make_shared<ReadCallback>(h, async);
             files.readCloudFileV3(ada, "400001", path, GROUP, callback);
             return callback;
         }},
        {"readHistoryFileV3", "download_history_file_v3", "task_download",
         [&](std::shared_ptr<Heard> h, bool async, const std::string& path) {
             auto callback = std::make_shared<ReadCallback>(h, async);
             files.readHistoryFileV3(ada, "400001", "h-1", path, GROUP, callback);
             return callback;
         }},
        {"writeCloudFileV3", "upload_cloud_file_v3", "task_upload",
         [&](std::shared_ptr<Heard> h, bool async, const std::string&) {
             auto callback = std::make_shared<WriteCallback<nubokit::FileInfoV3>>(h, async);
             files.writeCloudFileV3(ada, GROUP, "0", "cloud.bin", "", source, {}, callback, {}, {}, "", false);
             return callback;
         }},
        {"writeRoamingFileV3", "upload_roaming_file_v3", "task_upload",
         [&](std::shared_ptr<Heard> h, bool async, const std::string&) {
             auto callback = std::make_shared<WriteCallback<nubokit::FileInfoV3>>(h, async);
             files.writeRoamingFileV3(ada, GROUP, "0", "roaming.bin", "", "400003", source, callback, {}, {});
             return callback;
         }},
    };
    for (const Case& c : cases) {
        // Every case runs once on the calling thread and once on a pool, each time with a new
        // recorder, target and log capture, so nothing from the previous round can satisfy a
        // check.
        for (const bool async : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (async ? " on a pool" : " inline"));
            nubotasktest::ScopedCapture capture;
            auto reports = std::make_shared<Heard>();
            const std::string target = dir.file(std::string(c.name) + (async ? "-async" : "-inline"));
            // rfind with position 0 is a prefix test: "upload_cloud_file_v3" expects the source in
            // its log line, "download_cloud_file" the target.
            const std::string path = std::string(c.line).rfind("upload", 0) == 0 ? source : target;
            // Held until the end of the round, past the wait for the report, so the callback is
            // still there when a pool thread calls it.
            const std::shared_ptr<void> callback = c.run(reports, async, target);
            if (!async) {
                EXPECT_TRUE(reports->done.isOpen()) << "an inline operation reports before it returns";
            }
            EXPECT_EQ("success", heard(reports));
            // The thread that reported must be this one for an inline run and another one for a
            // pool run.
            EXPECT_EQ(!async, reports->thread == std::this_thread::get_id());
            // For a cloud read the block begins with download_cloud_file[target path], and the
            // check after it looks for ](task_download) in the same block.
            const std::string block = capture.writer->waitForBlock(std::string(c.line) + "[" + path + "]");
            EXPECT_NE(std::string::npos, block.find(std::string("](") + c.kind + ")")) << block;
        }
    }
}

TEST_F(NuboFileFacade, AnUploadReadsBackTheSameBytes)
{
    // 3 MiB and 5 bytes, 3145733 in all, so the size is no round multiple and a lost or padded
    // tail would show.
    const std::string source = file("round-trip.bin", 3 * 1024 * 1024 + 5);
    auto written = std::make_shared<Heard>();
    auto v3 = std::make_shared<WriteCallback<nubokit::FileInfoV3>>(written, true);
    facade->writeCloudFileV3(ada, GROUP, "0", "trip.bin", "", source, {}, v3, {}, {}, "", false);
    // A fatal check, because the read that follows needs the id the upload brought back in
    // v3->written.
    ASSERT_EQ("success", heard(written));
    auto read = std::make_shared<Heard>();
    const std::string target = dir.file("trip-v3");
    auto reader = std::make_shared<ReadCallback>(read, true);
    facade->readCloudFileV3(ada, v3->written.id, target, GROUP, reader);
    ASSERT_EQ("success", heard(read));
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both contents, megabytes of random
    // bytes, on a mismatch.
    EXPECT_TRUE(testsupport::readFile(source) == testsupport::readFile(target));

    auto writtenV2 = std::make_shared<Heard>();
    auto v2 = std::make_shared<WriteCallback<nubokit::FileInfo>>(writtenV2, false);
    // Here the caller names the file id, 400010, and the read uses the same id instead of one
    // taken from the reply.
    facade->writeRoamingFile(ada, GROUP, "0", "trip.bin", "", "400010", source, v2);
    ASSERT_EQ("success", heard(writtenV2));
    auto readV2 = std::make_shared<Heard>();
    const std::string targetV2 = dir.file("trip-v2");
    auto readerV2 = std::make_shared<ReadCallback>(readV2, false);
    facade->readRoamingFile(ada, "400010", targetV2, readerV2);
    ASSERT_EQ("success", heard(readV2));
    EXPECT_TRUE(testsupport::readFile(source) == testsupport::readFile(targetV2));
}

TEST_F(NuboFileFacade, UploadTasksLogTheFileSize)
{
    nubotasktest::ScopedCapture capture;
    const std::string source = dir.writeFile("a.txt", std::string(1024, 'a'));
    auto reports = std::make_shared<Heard>();
    auto written = std::make_shared<WriteCallback<nubokit::FileInfoV3>>(reports, false);
    facade->writeCloudFileV3(ada, GROUP, "0", "a.txt", "", source, {}, written, {}, {}, "", false);
    EXPECT_EQ("success", heard(reports));
    EXPECT_NE("", capture.writer->waitForBlock("upload_cloud_file_v3[" + source + "], size: 1024bytes\n"));

    // Only a path; nothing is written there. The log line is still expected, with a size of 0,
    // next to the failure report.
    const std::string missing = dir.file("missing.txt");
    auto failed = std::make_shared<Heard>();
    auto refused = std::make_shared<WriteCallback<nubokit::FileInfoV3>>(failed, false);
    facade->writeRoamingFileV3(ada, GROUP, "0", "m.txt", "", "400004", missing, refused, {}, {});
    EXPECT_EQ("failed:0||upload file cannot be read: " + missing, heard(failed));
    EXPECT_NE("", capture.writer->waitForBlock("upload_roaming_file_v3[" + missing + "], size: 0bytes\n"));
}

TEST_F(NuboFileFacade, ACancelAfterTheWorkIsReportedByBothGenerations)
{
    // v3: the commit is under way when the cancel comes; the service keeps the file all the same.
    const std::string source = file("late.bin");
    testsupport::FaultRule slow = testsupport::faultRule("kwel", "/api/v3/groups/", "delay");
    // The rule applies to every path that begins with /api/v3/groups/, not just to that exact one.
    slow.prefix = true;
    slow.delayMs = 1500;
    emulator->addFault(slow);
    auto reports = std::make_shared<Heard>();
    auto callback = std::make_shared<WriteCallback<nubokit::FileInfoV3>>(reports, true);
    facade->writeCloudFileV3(ada, GROUP, "0", "late.bin", "", source, {}, callback, {}, {}, "", false);
    // Polls for at most 500 times 20 ms, ten seconds, until the service has seen two steps. The
    // second is the commit, whose reply is held back for 1.5 seconds, and that leaves room for the
    // cancel.
    for (int i = 0; i < 500 && serviceTrace().size() < 2; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    callback->cancel();
    EXPECT_EQ("failed:0|cancel|cancel", heard(reports));
    // The trace holds the question and the commit and nothing after them: the cancel changes what
    // is reported, not what was sent.
    EXPECT_EQ((writertest::Trace{"ask bigsx3_sx3", "commit sx3"}), serviceTrace());

    // v2: reads cancelled in their transfer (jv's between its blocks: its second block is never asked for), and a
    // jv write, which sees no cancel until its commit is done.
    struct Read {
        const char* store;
        const char* fileId;
        size_t size;
    };
    // The jv file has 4194305 bytes, one more than 4 MiB, so that it does not fit into a single
    // block.
    for (const Read& r : {Read{"sx3", "400020", 2 * 1024 * 1024}, Read{"jv", "400022", 4 * 1024 * 1024 + 1}}) {
        SCOPED_TRACE(r.store);
        emulator->reset();
        emulator->addCloudFile(
            QJsonObject{{"fileid", r.fileId},
                        {"store", r.store},
                        {"bytesBase64", QByteArray::fromStdString(std::string(r.size, 'x')).toBase64().data()}});
        auto read = std::make_shared<Heard>();
        auto reader = std::make_shared<ReadCallback>(read, false);
        // Any progress of one byte or more triggers the cancel, so it comes from within the
        // transfer, on the thread doing the work.
        reader->cancelAt = 1;
        // The target exists beforehand. A cancelled read must leave its old content in place,
        // neither emptied nor partly overwritten.
        const std::string target = dir.writeFile(std::string("kept-") + r.store, "kept");
        facade->readRoamingFile(ada, r.fileId, target, reader);
        EXPECT_EQ("failed:0|cancel|cancel", heard(read));
        EXPECT_TRUE("kept" == testsupport::readFile(target));
        if (std::string(r.store) == "jv") {
            EXPECT_EQ(1u, emulator->requests("jv").size());
        }
    }

    // Makes the service choose the jv store for the upload that follows.
    answer("kwel", "/api/files/upload/univ_request", 200, R"({"result":"ok","uploadinfo":{"store":"jv"}})");
    auto jv = std::make_shared<Heard>();
    auto writer = std::make_shared<WriteCallback<nubokit::FileInfo>>(jv, false);
    writer->cancelAt = 1;
    facade->writeRoamingFile(ada, GROUP, "0", "jv.bin", "", "400021", file("jv.bin", 5 * 1024 * 1024), writer);
    EXPECT_EQ("failed:0|cancel|cancel", heard(jv));
    // The commit is in the trace although the cancel was set during the transfer, and the report
    // is a cancel all the same.
    EXPECT_EQ((writertest::Trace{"ask bigsx3_sx3", "plan", "commit jv"}), serviceTrace());
}

} // namespace
