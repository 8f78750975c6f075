// The v2 reader and writer against the emulator: reads from every store, the jv store and S3's MD5 included,
// the checks before the target, what the univ request asks for in each mode; the writer's jv and S3 steps read
// back, and where it parts from v3 (SpaceFull, renames, a cancel after the transfer).

#include <gtest/gtest.h>

#include <QByteArray>
#include <QDir>
#include <QFileInfo>
#include <QJsonObject>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "nubokit/file/v2/reader/filereader.h"
#include "nubokit/file/v2/writer/filewriter.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/randombytes.h"
#include "support/readpasses.h"

#include "../writertest.h"

using storetest::outcomeOf;
using storetest::sha1sum;
using storetest::Tracked;
using writertest::Trace;

namespace {

const std::string GROUP = "300001";

class FileV2 : public writertest::WriterTest {
protected:
    std::string bytesFor(const std::string& name, size_t size)
    {
        return testsupport::randomBytes(size, static_cast<unsigned>(std::hash<std::string>()(name)));
    }

    // A cloud file in the emulated stores, with `fields` laid over its record; answers its bytes.
    std::string cloudFile(const std::string& fileId, const std::string& store, size_t size = 1000,
                          QJsonObject fields = {})
    {
        const std::string bytes = bytesFor(fileId + store, size);
        fields["fileid"] = QString::fromStdString(fileId);
        fields["store"] = QString::fromStdString(store);
        fields["bytesBase64"] = QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64());
        emulator->addCloudFile(fields);
        return bytes;
    }

    std::string read(const std::string& fileId, std::string target, ApiProcessResult* progress = nullptr)
    {
        return outcomeOf([&] { CloudFileReader(ada, fileId, target, progress).readFile(); });
    }

    // "ok <fileid>", "empty" or "<code>|<result>|<message>".
    std::string write(const std::string& path, const std::string& fileId, ApiProcessResult* progress = nullptr)
    {
        nubokit::FileInfo info;
        const std::string outcome = outcomeOf(
            [&] { info = RoamingFileWriter(ada, GROUP, "0", "roaming.bin", "", fileId, path, progress).writeFile(); });
        return outcome != "ok" ? outcome : info.fileid.empty() ? "empty" : "ok " + info.fileid;
    }

    // The query of the last download-information request.
    static std::string askedFor()
    {
        std::string query;
        for (const testsupport::RecordedRequest& request : emulator->requests()) {
            if (request.target.find("/download?") != std::string::npos) {
                query = request.target.substr(request.target.find('?') + 1);
            }
        }
        return query;
    }
};

TEST_F(FileV2, ReadsFromEveryStoreAreCheckedBeforeTheTarget)
{
    struct Case {
        const char* store;
        size_t size;
    };
    const Case cases[] = {{"sx3", 1000}, {"qn", 1000}, {"jv", 4 * 1024 * 1024 + 1}, {"s3", 1000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.store);
        emulator->reset();
        const std::string fileId = std::string("read-") + c.store;
        const std::string bytes = cloudFile(fileId, c.store, c.size);
        const std::string target = dir.writeFile(fileId, "old");
        EXPECT_EQ("ok", read(fileId, target));
        EXPECT_TRUE(bytes == testsupport::readFile(target));
        EXPECT_EQ("store=bigsx3_sx3_qn_jv&isblocks=1", askedFor());

        // A changed byte on the way is caught before it reaches the target.
        testsupport::writeFile(target, "old");
        testsupport::FaultRule flip =
            testsupport::faultRule(std::string(c.store) == "qn" ? "qiniu" : c.store, "/", "flip");
        flip.prefix = true;
        emulator->addFault(flip);
        const std::string mismatch = std::string(c.store) == "s3" ? "0||file md5 mismatch after download file!"
                                                                  : "0||file sha1 mismatch after download file!";
        EXPECT_EQ(mismatch, read(fileId, target));
        EXPECT_EQ("old", testsupport::readFile(target));
    }
}

// Each store's check takes its digest of the bytes as they were written: nothing is read back.
TEST_F(FileV2, ReadsFromEveryStoreNeverReadTheirFileBack)
{
    for (const char* store : {"sx3", "qn", "jv", "s3"}) {
        SCOPED_TRACE(store);
        emulator->reset();
        const std::string fileId = std::string("unread-") + store;
        const std::string bytes = cloudFile(fileId, store, std::string(store) == "jv" ? 4 * 1024 * 1024 + 1 : 1000);
        const std::string target = dir.writeFile(fileId, "old");
        // Where the download waits until it is checked.
        QDir().mkpath(QString::fromStdString(target + ".dl"));
        testsupport::ReadPasses reads(target + ".dl");
        EXPECT_EQ("ok", read(fileId, target));
        EXPECT_EQ(0, reads.count());
        EXPECT_TRUE(bytes == testsupport::readFile(target));
    }
}

// A folder of the user's may have the side folder's name, "<target>.dl": the download uses it, and whichever
// way it ends, takes out of it only partial files (a finished one those of every version).
TEST_F(FileV2, AFolderOfTheUsersWithTheSideFoldersNameKeepsEverythingOfTheUsers)
{
    const std::map<std::string, std::string> mine = {
        {"photos.sha1", "my list of photos"},
        {"notes.txt", "my notes"},
        {"album/cover.sha1", "in a folder of mine"},
    };
    const char* const outcomes[] = {"success", "failure", "cancel"};
    for (const std::string store : {"sx3", "qn", "s3", "jv"}) {
        for (const std::string outcome : outcomes) {
            SCOPED_TRACE(store + ", " + outcome);
            emulator->reset();
            const std::string fileId = "beside-" + store + "-" + outcome;
            const std::string bytes = cloudFile(fileId, store, 300 * 1024);
            const std::string target = dir.writeFile(fileId, "old");
            for (const auto& entry : mine) {
                QDir().mkpath(QFileInfo(QString::fromStdString(target + ".dl/" + entry.first)).path());
                testsupport::writeFile(target + ".dl/" + entry.first, entry.second);
            }
            const std::string olderVersion = std::string(40, 'e') + ".sha1";
            testsupport::writeFile(target + ".dl/" + olderVersion, "the start of an older version");
            if (outcome == "failure") {
                testsupport::FaultRule flip = testsupport::faultRule(store == "qn" ? "qiniu" : store, "/", "flip");
                flip.prefix = true;
                emulator->addFault(flip);
            }
            Tracked tracked;
            tracked.recorder->cancelAt = outcome == "cancel" ? 1 : 0;
            const std::string heard = read(fileId, target, &tracked.progress);
            EXPECT_EQ(outcome == "failure", heard != "ok") << heard;
            EXPECT_TRUE((outcome == "success" ? bytes : "old") == testsupport::readFile(target));

            QStringList left = QDir(QString::fromStdString(target + ".dl"))
                                   .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            // What a resumable download received before its cancel stays for the next call.
            if (outcome == "cancel" && (store == "sx3" || store == "qn")) {
                const std::string partial = sha1sum(dir.writeFile("whole", bytes)) + ".sha1";
                EXPECT_TRUE(left.removeOne(QString::fromStdString(partial))) << left.join(", ").toStdString();
            }
            EXPECT_EQ(outcome != "success", left.removeOne(QString::fromStdString(olderVersion)));
            EXPECT_EQ("album, notes.txt, photos.sha1", left.join(", ").toStdString());
            for (const auto& entry : mine) {
                EXPECT_EQ(entry.second, testsupport::readFile(target + ".dl/" + entry.first)) << entry.first;
            }
            EXPECT_EQ(QStringList{"cover.sha1"},
                      QDir(QString::fromStdString(target + ".dl/album"))
                          .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
                << "album";
        }
    }
}

TEST_F(FileV2, AnS3DownloadIsCheckedOnlyAgainstAHexMd5)
{
    const std::string bytes = bytesFor("md5", 1000);
    const std::string realUrl =
        emulator
            ->addCloudFile(
                QJsonObject{{"fileid", "md5"},
                            {"store", "s3"},
                            {"bytesBase64", QString::fromLatin1(QByteArray::fromStdString(bytes).toBase64())}})
            .value("url")
            .toString()
            .toStdString();
    struct Case {
        const char* name;
        std::string md5;
        std::string outcome;
    };
    const std::string md5 = storetest::md5sum(dir.writeFile("md5-source", bytes));
    std::string upper = md5;
    for (char& c : upper) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    const Case cases[] = {
        {"upper-case hex", upper, "ok"},
        {"another digest", std::string(32, '0'), "0||file md5 mismatch after download file!"},
        {"not 32 hex digits: unchecked", "not-an-md5", "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearFaults();
        answer("kwel", "/api/files/md5/download", 200,
               R"({"result":"ok","fileinfo":{"store":"s3","url":")" + realUrl + R"(","md5":")" + c.md5 + R"("}})");
        const std::string target = dir.writeFile("md5-target", "old");
        EXPECT_EQ(c.outcome, read("md5", target));
        EXPECT_EQ(c.outcome == "ok" ? bytes : "old", testsupport::readFile(target));
    }
}

TEST_F(FileV2, WhatTheUnivRequestAsksForInEachMode)
{
    cloudFile("asked", "sx3", 100);
    cloudFile("asked", "sx3", 200, QJsonObject{{"historyid", "h-2"}});
    EXPECT_EQ("ok", read("asked", dir.file("a")));
    EXPECT_EQ("store=bigsx3_sx3_qn_jv&isblocks=1", askedFor());
    EXPECT_EQ("ok", outcomeOf([&] { HistoryFileReader(ada, "h-2", dir.file("h"), nullptr).readFile(); }));
    EXPECT_EQ("store=bigsx3_sx3_qn_jv&isblocks=1", askedFor());

    international();
    cloudFile("abroad", "s3");
    EXPECT_EQ("ok", read("abroad", dir.file("b")));
    EXPECT_EQ("store=s3&isblocks=0", askedFor());
    EXPECT_EQ("ok", outcomeOf([&] { HistoryFileReader(ada, "h-2", dir.file("h2"), nullptr).readFile(); }));
    EXPECT_EQ("store=s3&isblocks=1", askedFor());

    // A cancel before the read asks for nothing. The usage events of the reads before it go out from the SDK's
    // pools after their reads: they are sent before the record is cleared.
    NuboThreadPoolManager::instance()->waitForDone();
    emulator->reset();
    Tracked tracked;
    tracked.recorder->cancel();
    EXPECT_EQ("ok", read("abroad", dir.file("c"), &tracked.progress));
    EXPECT_TRUE(emulator->requests().empty());
}

TEST_F(FileV2, TheWritersJvAndS3StepsReadBack)
{
    // jv: the service's answer names the block store. A file of one block gets its block list from the read
    // that took its SHA-1; a longer one is read once more, for the digests of its blocks.
    struct JvCase {
        const char* name;
        size_t size;
        Trace trace;
        int reads;
    };
    const JvCase jvCases[] = {
        {"one block", 4 * 1024 * 1024, {"ask bigsx3_sx3", "plan", "jv chunk", "commit jv"}, 2},
        {"two blocks", 4 * 1024 * 1024 + 10, {"ask bigsx3_sx3", "plan", "jv chunk", "jv chunk", "commit jv"}, 3},
    };
    long long fileId = 410010;
    for (const JvCase& c : jvCases) {
        SCOPED_TRACE(c.name);
        emulator->reset();
        const std::string id = std::to_string(++fileId);
        const std::string jvFile = dir.writeFile("jv-" + id, bytesFor("jv-" + id, c.size));
        answer("kwel", "/api/files/upload/univ_request", 200, R"({"result":"ok","uploadinfo":{"store":"jv"}})");
        testsupport::ReadPasses reads(jvFile);
        EXPECT_EQ("ok " + id, write(jvFile, id));
        EXPECT_EQ(c.reads, reads.count());
        EXPECT_EQ(c.trace, trace());
        const QJsonObject commit = lastCommit();
        EXPECT_EQ(static_cast<int>(c.trace.size()) - 3, commit.value("commit_metas").toArray().size());
        EXPECT_FALSE(commit.value("file_meta").toString().isEmpty());
        EXPECT_EQ(QString::fromStdString(sha1sum(jvFile)), commit.value("sha1").toString());
        const std::string jvTarget = dir.file("jv-back-" + id);
        EXPECT_EQ("ok", read(id, jvTarget));
        EXPECT_TRUE(testsupport::readFile(jvFile) == testsupport::readFile(jvTarget));
    }

    // S3: the step commits by itself, with the ETag as hash and SHA-1; its Content-MD5 comes from the read
    // that took the SHA-1.
    emulator->reset();
    international();
    const std::string s3File = dir.writeFile("s3.bin", bytesFor("s3.bin", 5000));
    testsupport::ReadPasses reads(s3File);
    EXPECT_EQ("ok 410013", write(s3File, "410013"));
    EXPECT_EQ(2, reads.count());
    EXPECT_EQ((Trace{"ask s3", "s3 PUT", "commit s3"}), trace());
    const std::string md5 = storetest::md5sum(s3File);
    EXPECT_EQ(QString::fromStdString(md5), lastCommit().value("hash").toString());
    EXPECT_EQ(QString::fromStdString(md5), lastCommit().value("sha1").toString());
    const std::string s3Target = dir.file("s3-back");
    EXPECT_EQ("ok", read("410013", s3Target));
    EXPECT_TRUE(testsupport::readFile(s3File) == testsupport::readFile(s3Target));
}

TEST_F(FileV2, WhereTheWriterPartsFromV3)
{
    const std::string univ = "/api/files/upload/univ_request";
    // SpaceFull moves on to the next store.
    answer("kwel", univ, 500, refusal("SpaceFull"));
    EXPECT_EQ("ok 410003", write(dir.writeFile("full.bin", bytesFor("full.bin", 900)), "410003"));
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "ask qn", "qn mkblk", "qn mkfile", "commit qn"}), trace());

    // An answer with a new name changes nothing; bytes already in the Sx3 store are committed at once.
    emulator->reset();
    const std::string twice = dir.writeFile("twice.bin", bytesFor("twice.bin", 700));
    emulator->setUploadSwitches(QJsonObject{{"fname", "other.bin"}});
    EXPECT_EQ("ok 410004", write(twice, "410004"));
    EXPECT_EQ("roaming.bin", lastCommit().value("name").toString().toStdString());
    emulator->reset();
    EXPECT_EQ("ok 410004", write(twice, "410004"));
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "commit sx3"}), trace());
    EXPECT_EQ(QString::fromStdString(sha1sum(twice)), lastCommit().value("sha1").toString());
    EXPECT_FALSE(lastCommit().contains("file_meta"));
    EXPECT_FALSE(lastCommit().contains("commit_metas"));

    // A cancel after a transfer does not stop its commit.
    emulator->reset();
    answer("kwel", univ, 500, refusal("ServerError"));
    Tracked tracked;
    std::atomic<bool> cancelled{false};
    std::thread watcher = cancelWhileTheFileRequestWaits([&] { tracked.recorder->cancel(); }, cancelled);
    EXPECT_EQ("ok 410005", write(dir.writeFile("late.bin", bytesFor("late.bin", 800)), "410005", &tracked.progress));
    watcher.join();
    EXPECT_TRUE(cancelled);
    EXPECT_EQ((Trace{"ask bigsx3_sx3", "ask qn", "commit qn"}), serviceTrace());
}

} // namespace
