// The v3 writer against the emulator: the walk over the store list and where it stops, answers that skip or
// rename, the proxy walk, the clean-ups between stores, files that cannot be sent, the points where a cancel is
// seen, the international mode, the events of one write; and for every store, an upload read back with the
// v3 reader, which read the file only once before its transfer.

#include <gtest/gtest.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "http/easyhandlerpool.h"
#include "nubokit/file/v3/reader/filev3reader.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "nubokit/file/v3/writer/filev3writer.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/store/qiniuapi.h"
#include "nubokit/store/sx3api.h"
#include "support/randombytes.h"
#include "support/readpasses.h"

#include "../../../event/eventtest.h"
#include "../../writertest.h"

using storetest::outcomeOf;
using storetest::sha1sum;
using storetest::Tracked;
using testsupport::TempDir;
using writertest::Trace;

namespace {

const std::string GROUP = "300001";

class FileV3WriterTest : public writertest::WriterTest {
protected:
    // Bytes of their own for every name: the emulator's stores keep what earlier tests uploaded.
    std::string file(const std::string& name, size_t size = 1024, unsigned seed = 0)
    {
        const unsigned named = static_cast<unsigned>(std::hash<std::string>()(name + "@" + std::to_string(seed)));
        return dir.writeFile(name, testsupport::randomBytes(size, named));
    }

    // "ok <name>", "empty" or "<code>|<result>|<message>"; the record in `info`.
    std::string write(const std::string& path, ApiProcessResult* progress = nullptr, bool checkName = false,
                      nubokit::FileInfoV3* info = nullptr)
    {
        nubokit::FileInfoV3 written;
        const std::string outcome = outcomeOf([&] {
            CloudFileV3Writer writer(ada, GROUP, "0", "report.bin", "guid-1", path, progress, {}, {}, {}, "",
                                     checkName);
            written = writer.writeFile();
        });
        if (info) {
            *info = written;
        }
        if (outcome != "ok") {
            return outcome;
        }
        return written.id.empty() ? "empty" : "ok " + written.fname;
    }

    // Reads the committed file back with the v3 reader; its bytes.
    std::string readBack(const nubokit::FileInfoV3& info)
    {
        const std::string target = dir.file("read-back-" + info.id);
        const std::string outcome =
            outcomeOf([&] { CloudFileV3Reader(ada, info.id, target, GROUP, nullptr).readFile(); });
        EXPECT_EQ("ok", outcome);
        return testsupport::readFile(target);
    }
};

TEST_F(FileV3WriterTest, EachStoreCommitsWhatReadsBack)
{
    struct Case {
        const char* name;
        const char* sx3Store;
        bool refuseSx3;
        bool i18n;
        size_t size;
        Trace trace;
    };
    const std::string ask = "ask bigsx3_sx3";
    const Case cases[] = {
        {"Sx3, one PUT", "sx3", false, false, 1000, {ask, "sx3 PUT", "commit sx3"}},
        {"Sx3, multipart",
         "bigsx3",
         false,
         false,
         6 * 1024 * 1024,
         {ask, "sx3 POST", "sx3 PUT", "sx3 PUT", "sx3 POST", "commit bigsx3"}},
        {"Qiniu", "", true, false, 5 * 1024 * 1024, {ask, "ask qn", "qn mkblk", "qn mkblk", "qn mkfile", "commit qn"}},
        {"S3 in international mode", "", false, true, 1000, {"ask s3", "s3 PUT", "commit s3"}},
        {"S3, a file of two blocks", "", false, true, 4 * 1024 * 1024 + 1, {"ask s3", "s3 PUT", "commit s3"}},
    };
    unsigned seed = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->reset();
        emulator->setUploadSwitches(QJsonObject{{"sx3Store", c.sx3Store}});
        if (c.refuseSx3) {
            answer("kwel", "/api/files/upload/univ_request", 500, refusal("ServerError"));
        }
        if (c.i18n) {
            international();
        }
        const std::string path = file(std::string("each-") + std::to_string(seed), c.size, seed);
        ++seed;
        nubokit::FileInfoV3 info;
        testsupport::ReadPasses reads(path);
        ASSERT_EQ("ok report.bin", write(path, nullptr, false, &info));
        EXPECT_EQ(c.trace, trace());
        // One read for the digests (S3's MD5 among them), one for the transfer.
        EXPECT_EQ(2, reads.count());
        EXPECT_EQ(testsupport::readFile(path), readBack(info));
        NuboConfig::instance()->setKwelContext(std::weak_ptr<nubokit::INuboKwelContext>());
    }
}

TEST_F(FileV3WriterTest, TheStoreWalkGoesOnOrStops)
{
    const std::string ask = "ask bigsx3_sx3";
    const std::string univ = "/api/files/upload/univ_request";
    const Trace toQiniu = {"ask qn", "qn mkblk", "qn mkfile", "commit qn"};
    auto then = [&](Trace first) {
        first.insert(first.end(), toQiniu.begin(), toQiniu.end());
        return first;
    };
    struct Case {
        const char* name;
        std::function<void()> arrange;
        Trace trace;
        std::string outcome;
    };
    const Case cases[] = {
        {"a refused Sx3 request", [&] { answer("kwel", univ, 500, refusal("ServerError")); }, then({ask}),
         "ok report.bin"},
        {"SpaceFull stops the walk",
         [&] { answer("kwel", univ, 500, refusal("SpaceFull")); },
         {ask},
         "500|SpaceFull|refused"},
        {"in any letter case",
         [&] { answer("kwel", univ, 500, refusal("spacefull")); },
         {ask},
         "500|spacefull|refused"},
        {"another stopping code",
         [&] { answer("kwel", univ, 403, refusal("NotGroupMember")); },
         {ask},
         "403|NotGroupMember|refused"},
        {"a failed Sx3 transfer",
         [&] { answer("sx3", "/u/", 403, "<?xml version=\"1.0\"?><Error><Code>AccessDenied</Code></Error>"); },
         then({ask, "sx3 PUT"}), "ok report.bin"},
        // The store names what it received by its SHA-1: other bytes than the file's are never committed.
        {"an Sx3 PUT whose bytes changed on the way",
         [&] {
             testsupport::FaultRule flip = testsupport::faultRule("sx3", "/u/", "flip");
             flip.prefix = true;
             flip.method = "PUT";
             flip.requestOnly = true;
             flip.times = 1;
             emulator->addFault(flip);
         },
         then({ask, "sx3 PUT"}), "ok report.bin"},
        {"an Sx3 PUT that names no digest", [&] { answer("sx3", "/u/", 200, R"({"newfilename":"../x"})"); },
         then({ask, "sx3 PUT"}), "ok report.bin"},
        {"a failed commit after a whole Sx3 upload",
         [&] { answer("kwel", "/api/v3/groups/", 500, refusal("ServerError")); }, then({ask, "sx3 PUT", "commit sx3"}),
         "ok report.bin"},
        {"an answer naming jv", [&] { answer("kwel", univ, 200, R"({"result":"ok","uploadinfo":{"store":"jv"}})"); },
         then({ask}), "ok report.bin"},
        {"an answer naming no store", [&] { answer("kwel", univ, 200, R"({"result":"ok","uploadinfo":{}})"); },
         then({ask}), "ok report.bin"},
        {"both stores refused: the last failure",
         [&] {
             answer("kwel", univ, 500, refusal("ServerError"));
             answer("kwel", univ, 507, refusal("SpaceFull"));
         },
         {ask, "ask qn"},
         "507|SpaceFull|refused"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->reset();
        c.arrange();
        EXPECT_EQ(c.outcome, write(file(std::string("walk-") + c.name)));
        EXPECT_EQ(c.trace, trace());
    }
}

TEST_F(FileV3WriterTest, AnswersThatSkipTheTransferOrRename)
{
    const std::string path = file("twice.bin");
    ASSERT_EQ("ok report.bin", write(path));
    emulator->reset();
    // The store holds these bytes now.
    EXPECT_EQ("ok report.bin", write(path));
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "commit sx3"}), trace());
    EXPECT_EQ(QString::fromStdString(sha1sum(path)), lastCommit().value("sha1").toString());

    // "exist" counts only for the Sx3 store.
    emulator->reset();
    emulator->setUploadSwitches(QJsonObject{{"exist", true}});
    answer("kwel", "/api/files/upload/univ_request", 500, refusal("ServerError"));
    EXPECT_EQ("ok report.bin", write(file("exists-elsewhere.bin", 1024, 2)));
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "ask qn", "qn mkblk", "qn mkfile", "commit qn"}), trace());

    // The new name stays for the next store and its commit.
    emulator->reset();
    emulator->setUploadSwitches(QJsonObject{{"fname", "report(1).bin"}});
    answer("sx3", "/u/", 500, refusal("ServerError"));
    EXPECT_EQ("ok report(1).bin", write(file("renamed.bin", 1024, 3), nullptr, true));
    std::vector<std::string> asked;
    for (const testsupport::RecordedRequest& request : emulator->requests("kwel")) {
        const QJsonObject body = bodyOf(request);
        if (request.target == "/api/files/upload/univ_request") {
            asked.push_back(body.value("name").toString().toStdString() +
                            " checkname=" + (body.value("checkname").toBool() ? "true" : "false"));
        }
    }
    EXPECT_EQ((std::vector<std::string>{"report.bin checkname=true", "report(1).bin checkname=true"}), asked);
    EXPECT_EQ("report(1).bin", lastCommit().value("name").toString().toStdString());
}

TEST_F(FileV3WriterTest, ARetryableFailureWalksTheProxiesWithTheTransfersOnly)
{
    // Each store's transfer breaks on both of its attempts (the connection closes before the store took the
    // bytes); through the first proxy the Sx3 PUT passes. Each half starts without idle connections: libcurl
    // sends a request once more, unseen by the writer, when a connection that an earlier test left open closes
    // without a reply, which would spend a store's failures on one attempt.
    EasyHandlerPool::instance().clear();
    fail("sx3", "/u/", "close", 0, 2);
    fail("qiniu", "/mkblk/", "close", 0, 2);
    const std::string path = file("proxied.bin");
    EXPECT_EQ("ok report.bin", write(path));
    const Trace walked = trace();
    const Trace expected = {"ask bigsx3_sx3", "sx3 PUT",   "sx3 PUT",        "ask qn",
                            "qn mkblk",       "qn mkblk",  "ask bigsx3_sx3", "proxy sx3.kwel.localhost",
                            "sx3 PUT",        "commit sx3"};
    EXPECT_EQ(expected, walked);
    // The service's requests never went through the proxy.
    for (const testsupport::RecordedRequest& request : emulator->requests("proxy")) {
        EXPECT_EQ(0u, request.target.rfind("sx3.kwel.localhost:", 0)) << request.target;
    }

    // A failure that no route can help (both stores refused through the first proxy) ends the walk there, and
    // the direct attempt's failure is the writer's.
    emulator->reset();
    EasyHandlerPool::instance().clear();
    fail("sx3", "/u/", "close", 0, 2);
    fail("qiniu", "/mkblk/", "close", 0, 2);
    answer("kwel", "/api/files/upload/univ_request", 500, refusal("ServerError"), 2, 2);
    const std::string outcome = write(file("unlucky.bin", 1024, 4));
    EXPECT_EQ(std::string::npos, outcome.find("ServerError")) << outcome;
    EXPECT_NE("ok report.bin", outcome);
    EXPECT_EQ(
        (Trace{"ask bigsx3_sx3", "sx3 PUT", "sx3 PUT", "ask qn", "qn mkblk", "qn mkblk", "ask bigsx3_sx3", "ask qn"}),
        trace());
}

TEST_F(FileV3WriterTest, CleanUpsDropWhatTheOtherStoreKept)
{
    const std::string path = file("kept.bin", 6 * 1024 * 1024, 5);
    const std::string sha1 = sha1sum(path);
    // Qiniu keeps a failed upload; a multipart Sx3 upload of the same file then drops it.
    answer("kwel", "/api/files/upload/univ_request", 500, refusal("ServerError"));
    answer("qiniuUp", "/mkblk/", 500, refusal("ServerError"));
    EXPECT_NE("ok report.bin", write(path));
    EXPECT_TRUE(QiNiuApi().isContinueUpload(sha1));
    emulator->reset();
    emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
    EXPECT_EQ("ok report.bin", write(path));
    EXPECT_FALSE(QiNiuApi().isContinueUpload(sha1));

    // Sx3 keeps a failed multipart upload; a Qiniu upload then aborts it, and a failed abort changes nothing.
    const std::string other = file("kept-at-sx3.bin", 6 * 1024 * 1024, 6);
    emulator->reset();
    emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
    fail("sx3", "/u/", "xml", 0, 1, "PUT");
    answer("kwel", "/api/files/upload/univ_request", 500, refusal("ServerError"), 1, 1);
    EXPECT_NE("ok report.bin", write(other));
    EXPECT_TRUE(Sx3Api().isContinueUpload(sha1sum(other)));
    emulator->reset();
    answer("kwel", "/api/files/upload/univ_request", 500, refusal("ServerError"));
    fail("sx3", "/u/", "xml", 0, 0, "DELETE");
    EXPECT_EQ("ok report.bin", write(other));
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "ask qn", "qn mkblk", "qn mkblk", "qn mkfile", "sx3 DELETE", "commit qn"}),
              trace());
    EXPECT_FALSE(Sx3Api().isContinueUpload(sha1sum(other)));
}

TEST_F(FileV3WriterTest, AFileThatCannotBeSentFailsWithoutAStoreOrAProxy)
{
    for (const std::string& path : {dir.file("missing.bin"), dir.path()}) {
        SCOPED_TRACE(path);
        emulator->reset();
        EXPECT_EQ("0||upload file cannot be read: " + path, write(path));
        EXPECT_TRUE(trace().empty());
    }

    // The file grows while it is sent: no commit, and the next store is not tried.
    emulator->reset();
    const std::string path = file("growing.bin", 300 * 1024, 7);
    Tracked tracked;
    tracked.recorder->onFirstReport = [&] { testsupport::runShell("printf more >> " + path); };
    EXPECT_EQ("0||upload file changed: " + path + " has " + std::to_string(300 * 1024 + 4) + " bytes, not the " +
                  std::to_string(300 * 1024) + " hashed",
              write(path, &tracked.progress));
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "sx3 PUT"}), trace());
}

TEST_F(FileV3WriterTest, ACancelIsSeenAtFourPoints)
{
    std::thread watcher;
    std::atomic<bool> cancelled{false};
    const std::string univ = "/api/files/upload/univ_request";
    struct Case {
        const char* name;
        std::function<void(storetest::Progress&)> arrange;
        Trace trace;
    };
    const Case cases[] = {
        {"before the writer hashes", [](storetest::Progress& progress) { progress.cancel(); }, {}},
        {"during the first store's transfer",
         [](storetest::Progress& progress) { progress.cancelAt = 1; },
         {"ask bigsx3_sx3"}},
        {"during the last store's transfer",
         [&](storetest::Progress& progress) {
             answer("kwel", univ, 500, refusal("ServerError"));
             progress.cancelAt = 1;
         },
         {"ask bigsx3_sx3", "ask qn"}},
        {"after a transfer, before its commit",
         [&](storetest::Progress& progress) {
             answer("kwel", univ, 500, refusal("ServerError"));
             watcher = cancelWhileTheFileRequestWaits([&progress] { progress.cancel(); }, cancelled);
         },
         {"ask bigsx3_sx3", "ask qn"}},
        {"during the only store's transfer, abroad, where no proxy walk follows",
         [&](storetest::Progress& progress) {
             international();
             progress.cancelAt = 1;
         },
         {"ask s3"}},
    };
    unsigned seed = 200;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->reset();
        Tracked tracked;
        c.arrange(*tracked.recorder);
        EXPECT_EQ("empty", write(file("cancel-" + std::to_string(seed), 300 * 1024, seed), &tracked.progress));
        if (watcher.joinable()) {
            watcher.join();
            EXPECT_TRUE(cancelled);
        }
        ++seed;
        // What reached the stores depends on where the transfer was cut; nothing was committed.
        EXPECT_EQ(c.trace, serviceTrace());
        EXPECT_EQ((std::vector<std::string>{"begin", "end"}), tracked.recorder->prepares);
    }
}

TEST_F(FileV3WriterTest, InternationalModeUsesS3AloneAndNoProxy)
{
    international();
    // An S3 reply has no body to cut: the connection closes before it.
    fail("s3", "/", "close");
    const std::string outcome = write(file("abroad.bin"));
    EXPECT_NE(std::string::npos, outcome.find("Empty reply from server")) << outcome;
    EXPECT_EQ((Trace{"ask s3", "s3 PUT", "s3 PUT"}), trace());
}

TEST_F(FileV3WriterTest, OneWriteSendsItsStepsEvents)
{
    const std::string path = file("events.bin", 2000, 9);
    ASSERT_EQ("ok report.bin", write(path));
    NuboThreadPoolManager::instance()->waitForDone();
    std::vector<std::string> names;
    std::vector<std::string> fileStep;
    for (const testsupport::RecordedRequest& request : emulator->requests("usageEvents")) {
        eventtest::Event event;
        event.query = eventtest::decodeD(request.target);
        event.fields = eventtest::fieldsOf(event.query);
        names.push_back(event.name());
        if (event.name() == "public_nubokit_upload_file_success") {
            fileStep = event.params();
        }
    }
    // The event pool sends them side by side.
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{"public_nubokit_upload_commit_success", "public_nubokit_upload_file_success",
                                        "public_nubokit_upload_request_success", "public_nubokit_write_file_success"}),
              names);
    ASSERT_EQ(6u, fileStep.size());
    EXPECT_EQ("false", fileStep[1]);
    EXPECT_EQ("2000", fileStep[3]);
    EXPECT_EQ("sx3", fileStep[4]);
    EXPECT_EQ("false", fileStep[5]);
}

TEST_F(FileV3WriterTest, UploadSecretsNeverReachTheTaskLog)
{
    TempDir logFolder;
    NuboConfig::instance()->setNubokitFolder(logFolder.path());
    NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
    DumpHandlerImplInitor::init();
    NuboConfig::instance()->setNubokitLogDumpAll(true);
    // A multipart Sx3 upload that fails at its part, then Qiniu: authorisations, steps and tokens are dumped.
    emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
    fail("sx3", "/u/", "xml", 0, 1, "PUT");
    const std::string path = file("secret.bin", 6 * 1024 * 1024);
    std::thread([&] { EXPECT_EQ("ok report.bin", write(path)); }).join();
    NuboThreadPoolManager::instance()->waitForDone();
    NuboConfig::instance()->setNubokitLogDumpAll(false);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);

    std::string log;
    const QDir logs(QString::fromStdString(DefaultLogWriter::getLogFileFolderPath(logFolder.path())));
    for (const QString& name : logs.entryList(QDir::Files)) {
        log += testsupport::readFile(logs.filePath(name).toStdString());
    }
    ASSERT_NE(std::string::npos, log.find("univ_request")) << "nothing was dumped";
    std::vector<std::string> secrets;
    for (const testsupport::RecordedRequest& request : emulator->requests()) {
        if (request.role != "sx3" && request.role != "qiniu" && request.role != "qiniuUp") {
            continue;
        }
        for (const char* name : {"authorization", "Authorization"}) {
            const std::string* value = request.header(name);
            if (value && value->size() > 8) {
                secrets.push_back(value->substr(value->find_last_of(" :") + 1));
            }
        }
    }
    ASSERT_FALSE(secrets.empty());
    for (const std::string& secret : secrets) {
        EXPECT_EQ(std::string::npos, log.find(secret)) << secret;
    }
}

} // namespace
