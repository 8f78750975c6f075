// The jv client against the emulated block store, which deciphers every block with OpenSSL's legacy RC4 and
// checks it against the plan's digests: what goes on the wire (against `openssl enc -rc4`), the node's
// answers, and downloads that replace their target only once checked.

#include <gtest/gtest.h>

#include <QFileInfo>

#include <QJsonObject>

#include <zlib.h>

#include <string>
#include <vector>

#include "nubokit/model/kwel/blockinfos.h"
#include "nubokit/store/jvapi.h"
#include "support/randombytes.h"

#include "storeuploadtest.h"

using storetest::outcomeOf;
using storetest::sha1sum;
using storetest::Tracked;

namespace {

const long long BLOCK = 4 * 1024 * 1024;

// What `openssl enc -rc4` makes of the bytes under the hex key.
std::string opensslRc4(testsupport::TempDir& dir, const std::string& keyHex, const std::string& plain)
{
    const std::string in = dir.writeFile("rc4-in", plain);
    const std::string out = dir.file("rc4-out");
    const testsupport::ShellResult result =
        testsupport::runShell("openssl enc -rc4 -K " + keyHex + " -nosalt -provider legacy -provider default -in " +
                              testsupport::shellQuote(in) + " -out " + testsupport::shellQuote(out));
    EXPECT_EQ(0, result.exitCode) << result.output;
    return testsupport::readFile(out);
}

class JvStore : public storetest::StoreUploadTest {
protected:
    nubokit::JVUploadBlocksInfo plan(const std::string& path)
    {
        return KwelFileApi().requestBlockedUploadFile(ada, "300001", "0", nubokit::File(path).length(), "upload.bin",
                                                      nubokit::BlockInfos::parseFile(path));
    }

    static std::vector<testsupport::RecordedRequest> chunks() { return emulator->requests("jv"); }

    // Answers every block with `reply`.
    static void answerBlocks(const std::string& reply)
    {
        emulator->clearFaults();
        testsupport::FaultRule rule = testsupport::faultRule("jv", "/upload_block_chunk", "status");
        rule.status = 200;
        rule.body = reply;
        emulator->addFault(rule);
    }
};

TEST_F(JvStore, EveryBlockIsEncipheredAfreshAndSentWhole)
{
    // Two equal blocks and a last byte.
    const std::string block = testsupport::randomBytes(BLOCK, 60);
    const std::string path = dir.writeFile("blocks.bin", block + block + "x");
    const nubokit::JVUploadBlocksInfo info = plan(path);
    ASSERT_EQ(3u, info.block_metas.size());
    Tracked tracked;
    std::vector<std::string> metas;
    ASSERT_EQ("ok", outcomeOf([&] { metas = JVApi(nullptr).upload(info, nubokit::File(path), &tracked.progress); }));
    EXPECT_EQ(3u, metas.size());

    const std::vector<testsupport::RecordedRequest> sent = chunks();
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(opensslRc4(dir, info.secure_key, block), sent[0].body);
    EXPECT_EQ(sent[0].body, sent[1].body);
    EXPECT_EQ(opensslRc4(dir, info.secure_key, "x"), sent[2].body);
    for (size_t i = 0; i < sent.size(); ++i) {
        const int sum = static_cast<int>(
            crc32(0, reinterpret_cast<const Bytef*>(sent[i].body.data()), static_cast<uInt>(sent[i].body.size())));
        EXPECT_EQ("/upload_block_chunk?chunk_pos=0&body_sum=" + std::to_string(sum) + "&file_meta=" + info.file_meta +
                      "&block_meta=" + info.block_metas[i].block_meta,
                  sent[i].target);
        EXPECT_EQ("application/octet-stream", *sent[i].header("Content-Type"));
        EXPECT_EQ(nullptr, sent[i].header("Authorization"));
    }
    const long long total = 2 * BLOCK + 1;
    EXPECT_EQ(
        (std::vector<std::pair<long long, long long>>{{total, 0}, {total, BLOCK}, {total, 2 * BLOCK}, {total, total}}),
        tracked.recorder->reports);
}

TEST_F(JvStore, ABlockWhoseCrcIsTwoToTheThirtyFirstOrMoreGoesNegative)
{
    // The key is the store's, so the enciphered CRC-32 comes out high for about every other plan.
    const std::string path = dir.writeFile("small.bin", "a small file of one block");
    bool negative = false;
    for (int attempt = 0; attempt < 40 && !negative; ++attempt) {
        emulator->clearRequests();
        const nubokit::JVUploadBlocksInfo info = plan(path);
        ASSERT_EQ("ok", outcomeOf([&] { JVApi(nullptr).upload(info, nubokit::File(path), nullptr); }));
        const std::string target = chunks().at(0).target;
        negative = target.find("body_sum=-") != std::string::npos;
    }
    EXPECT_TRUE(negative);
}

TEST_F(JvStore, NodeAnswers)
{
    const std::string path = dir.writeFile("one.bin", "one block");
    struct Case {
        const char* name;
        std::string reply;
        std::string outcome;
    };
    const Case cases[] = {
        {"complete in lower case", R"({"stat":"block_completed","commit_meta":"cm-1"})", "ok"},
        {"not complete", R"({"stat":"BLOCK_UPLOADING","next_pos":4,"left_bytes":5,"upload_id":"u"})",
         "0||upload block failed"},
        {"complete without its meta", R"({"stat":"BLOCK_COMPLETED"})", R"(0||{"stat":"BLOCK_COMPLETED"})"},
        {"no stat", R"({"commit_meta":"cm-1"})", R"(0||{"commit_meta":"cm-1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nubokit::JVUploadBlocksInfo info = plan(path);
        answerBlocks(c.reply);
        std::vector<std::string> metas;
        EXPECT_EQ(c.outcome, outcomeOf([&] { metas = JVApi(nullptr).upload(info, nubokit::File(path), nullptr); }));
        if (c.outcome == "ok") {
            EXPECT_EQ(std::vector<std::string>{"cm-1"}, metas);
        }
    }
}

TEST_F(JvStore, PlansThatCannotBeFollowedSendNothing)
{
    const std::string path = dir.writeFile("plan.bin", "bytes");
    const nubokit::JVUploadBlocksInfo good = plan(path);
    struct Case {
        const char* name;
        std::function<void(nubokit::JVUploadBlocksInfo&)> change;
        std::string path;
        std::string outcome;
    };
    const Case cases[] = {
        {"no node", [](nubokit::JVUploadBlocksInfo& p) { p.node_urls.clear(); }, path,
         "0||the upload plan names no storage node"},
        {"a key under two digits", [](nubokit::JVUploadBlocksInfo& p) { p.secure_key = "a"; }, path,
         "0||RC4 key text holds no key byte"},
        {"more blocks than the file", [](nubokit::JVUploadBlocksInfo& p) { p.block_metas.push_back(p.block_metas[0]); },
         path, "0||the upload plan has 2 blocks for a file of 5 bytes"},
        {"an unreadable file", [](nubokit::JVUploadBlocksInfo&) {}, dir.file("gone"),
         "0||upload file cannot be read: " + dir.file("gone")},
    };
    emulator->clearRequests();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nubokit::JVUploadBlocksInfo info = good;
        c.change(info);
        EXPECT_EQ(c.outcome, outcomeOf([&] { JVApi(nullptr).upload(info, nubokit::File(c.path), nullptr); }));
    }
    EXPECT_TRUE(chunks().empty());
}

TEST_F(JvStore, DownloadReplacesTheTargetOnlyWithACheckedWhole)
{
    const std::string bytes = testsupport::randomBytes(BLOCK + 1, 70);
    const std::string path = dir.writeFile("source", bytes);
    emulator->addCloudFile(QJsonObject{
        {"fileid", "jv-1"}, {"store", "jv"}, {"bytesBase64", QByteArray::fromStdString(bytes).toBase64().data()}});
    const nubokit::JVDownloadBlocksInfo info =
        KwelFileApi().requestUnivDownloadFile(ada, true, "bigsx3_sx3_qn_jv", "jv-1").getJVDownloadLBlocksInfo();
    ASSERT_EQ(2u, info.blocks.size());
    std::string target = dir.writeFile("target", "old");
    const nubokit::DownloadCheck refuse = [](const nubokit::DownloadedFile&) { throw NuboException("refused"); };
    std::string checked;
    std::string streamed;
    const nubokit::DownloadCheck accept = [&](const nubokit::DownloadedFile& file) {
        checked = sha1sum(file.path);
        streamed = file.sha1;
    };

    EXPECT_EQ("0||refused", outcomeOf([&] { JVApi(nullptr).download(info, target, nullptr, refuse); }));
    EXPECT_EQ("old", testsupport::readFile(target));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));

    Tracked tracked;
    ASSERT_EQ("ok", outcomeOf([&] { JVApi(nullptr).download(info, target, &tracked.progress, accept); }));
    EXPECT_EQ(sha1sum(path), checked);
    EXPECT_EQ(sha1sum(path), streamed);
    EXPECT_EQ(sha1sum(path), sha1sum(target));
    EXPECT_EQ((std::vector<std::pair<long long, long long>>{{BLOCK + 1, BLOCK}, {BLOCK + 1, BLOCK + 1}}),
              tracked.recorder->reports);

    // A block shorter than the plan says, a missing one, a plan without URLs or with an oversized block.
    testsupport::writeFile(target, "old");
    struct Case {
        const char* name;
        std::string action;
        std::function<void(nubokit::JVDownloadBlocksInfo&)> change;
    };
    const Case cases[] = {
        {"a short block", "short-body", [](nubokit::JVDownloadBlocksInfo&) {}},
        {"a missing block", "404", [](nubokit::JVDownloadBlocksInfo&) {}},
        {"a block without URLs", "", [](nubokit::JVDownloadBlocksInfo& p) { p.blocks[1].urls.clear(); }},
        {"a block over 4 MiB", "", [](nubokit::JVDownloadBlocksInfo& p) { p.blocks[1].size = BLOCK + 1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearFaults();
        if (!c.action.empty()) {
            testsupport::FaultRule rule = testsupport::faultRule("jv", "/blocks/", "status");
            rule.prefix = true;
            rule.skip = 1;
            rule.status = c.action == "404" ? 404 : 200;
            rule.body = "short";
            emulator->addFault(rule);
        }
        nubokit::JVDownloadBlocksInfo changed = info;
        c.change(changed);
        EXPECT_EQ("0||JV DownLoad Fail.",
                  outcomeOf([&] { JVApi(nullptr).download(changed, target, nullptr, accept); }));
        EXPECT_EQ("old", testsupport::readFile(target));
        // Blocks are fetched whole, never resumed: nothing of a failed download stays.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));
    }
}

// A read reported as cancelled has not replaced the user's file: the cancel is asked between blocks and before
// the move.
TEST_F(JvStore, ACancelBetweenBlocksOrBeforeTheMoveLeavesTheTarget)
{
    const std::string bytes = testsupport::randomBytes(BLOCK + 1, 71);
    emulator->addCloudFile(QJsonObject{
        {"fileid", "jv-2"}, {"store", "jv"}, {"bytesBase64", QByteArray::fromStdString(bytes).toBase64().data()}});
    const nubokit::JVDownloadBlocksInfo info =
        KwelFileApi().requestUnivDownloadFile(ada, true, "bigsx3_sx3_qn_jv", "jv-2").getJVDownloadLBlocksInfo();
    ASSERT_EQ(2u, info.blocks.size());
    struct Case {
        const char* name;
        long long cancelAt;
        size_t fetched;
    };
    const Case cases[] = {
        {"after the first block", BLOCK, 1},
        {"after the last block", BLOCK + 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearRequests();
        std::string target = dir.writeFile("cancelled", "old");
        Tracked tracked;
        tracked.recorder->cancelAt = static_cast<double>(c.cancelAt);
        EXPECT_EQ("ok", outcomeOf([&] { JVApi(nullptr).download(info, target, &tracked.progress); }));
        EXPECT_TRUE("old" == testsupport::readFile(target));
        EXPECT_EQ(c.fetched, chunks().size());
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));
    }
}

} // namespace
