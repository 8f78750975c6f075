// The Qiniu client's block upload against the emulated store, which checks the upload token, computes its own
// CRC-32 of every block, names a second listener as the next block's host, and answers the file's hash by the
// public Qiniu etag definition (computed here with python3's hashlib).

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "nubokit/store/qiniuapi.h"
#include "support/randombytes.h"

#include "storeuploadtest.h"

using storetest::outcomeOf;
using storetest::sha1sum;
using storetest::Tracked;

namespace {

// Uploads files of chosen sizes through QiNiuApi and compares the outcome text, the store requests
// the emulator recorded, and the returned hash with one worked out separately in python. The
// fixture's upload() gets an authorisation, hands it to a new client object and turns the end of
// the call into a string, "ok" on success. Because the client object is new each time, resuming
// rests on state that outlives it and is found again by the file's SHA-1. storeCalls() returns
// what the emulator has recorded so far, so earlier requests are cleared before a test looks at
// those of one upload.
const long long BLOCK = 4 * 1024 * 1024;

// Qiniu's etag of the file, by its published definition.
std::string qiniuEtag(const std::string& path)
{
    // One block gives 0x16 followed by its SHA-1; several give 0x96 followed by the SHA-1 of the
    // joined block digests. An empty file yields no blocks, so the `or` puts in the digest of no
    // bytes. The 21 bytes encode to 28 characters without padding, and end='' keeps a newline out
    // of the comparison.
    const std::string script = "import hashlib,base64,sys\n"
                               "d=open(sys.argv[1],'rb').read();B=4<<20\n"
                               "b=[hashlib.sha1(d[i:i+B]).digest() for i in range(0,len(d),B)] or "
                               "[hashlib.sha1(b'').digest()]\n"
                               "r=b'\\x16'+b[0] if len(b)==1 else b'\\x96'+hashlib.sha1(b''.join(b)).digest()\n"
                               "print(base64.urlsafe_b64encode(r).decode(),end='')\n";
    return testsupport::runShell("python3 -c " + testsupport::shellQuote(script) + " " + testsupport::shellQuote(path))
        .output;
}

class QiniuUpload : public storetest::StoreUploadTest {
protected:
    // Authorises afresh on each call, so a resumed upload runs on a new authorisation. `result` is
    // written once the client has returned; when it throws, the caller's object keeps its earlier
    // value.
    std::string upload(const std::string& path, ApiProcessResult* progress = nullptr,
                       nubokit::QiNiuUploadResult* result = nullptr)
    {
        const nubokit::UnivUploadAuthInfo answer = authorise(path, "qn");
        EXPECT_EQ("qn", answer.store);
        const nubokit::QiNiuUploadInfo info = answer.getQiNiuUploadInfo();
        return outcomeOf([&] {
            const nubokit::QiNiuUploadResult done =
                QiNiuApi().upload(info, nubokit::File(path), sha1sum(path), progress);
            if (result) {
                *result = done;
            }
        });
    }

    // The store requests as "<role> <method> <path>", and the file request's body.
    static std::vector<std::string> storeCalls(std::string* fileBody = nullptr)
    {
        std::vector<std::string> lines;
        for (const testsupport::RecordedRequest& request : emulator->requests()) {
            if (request.role == "qiniu" || request.role == "qiniuUp") {
                lines.push_back(request.role + " " + request.method + " " + request.target);
                // rfind from position 0 is a prefix test. Without a file request `fileBody` is
                // left as it was.
                if (fileBody && request.target.rfind("/mkfile/", 0) == 0) {
                    *fileBody = request.body;
                }
            }
        }
        return lines;
    }
};

// The sizes sit on the block border: 4194304 bytes are one block with no empty one after it, one
// byte more makes a second block of 1, and an empty file goes straight to the file request.
TEST_F(QiniuUpload, BlocksGoToTheHostOfTheLastReplyAndTheFileToTheAuthorisedOne)
{
    struct Case {
        const char* name;
        long long size;
        std::vector<std::string> calls;
        size_t contexts;
    };
    const Case cases[] = {
        {"exactly 4 MiB", BLOCK, {"qiniu POST /mkblk/4194304", "qiniu POST /mkfile/4194304"}, 1},
        {"4 MiB and one byte",
         BLOCK + 1,
         {"qiniu POST /mkblk/4194304", "qiniuUp POST /mkblk/1", "qiniu POST /mkfile/4194305"},
         2},
        {"empty", 0, {"qiniu POST /mkfile/0"}, 0},
    };
    unsigned seed = 20;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearRequests();
        const std::string path = dir.writeFile("qn-" + std::to_string(seed), testsupport::randomBytes(c.size, seed));
        ++seed;
        Tracked tracked;
        nubokit::QiNiuUploadResult result;
        ASSERT_EQ("ok", upload(path, &tracked.progress, &result));
        std::string fileBody;
        EXPECT_EQ(c.calls, storeCalls(&fileBody));
        const size_t commas = static_cast<size_t>(std::count(fileBody.begin(), fileBody.end(), ','));
        // The body lists the contexts separated by commas, so two contexts have one comma. The
        // empty body needs its own branch, as 0 commas would otherwise count as one context.
        EXPECT_EQ(c.contexts, fileBody.empty() ? 0 : commas + 1) << fileBody;
        EXPECT_EQ(sha1sum(path), result.sha1);
        EXPECT_EQ(qiniuEtag(path), result.hash);
        EXPECT_FALSE(QiNiuApi().isContinueUpload(sha1sum(path)));
        if (c.size > 0) {
            EXPECT_TRUE(tracked.recorder->reported(c.size, c.size));
        }
    }
    // A fixed value checks the python helper itself, as a mistake there would otherwise distort
    // the expected hashes above.
    EXPECT_EQ("Fto5o-5ea0sNMlW_75VgGJCv2AcJ", qiniuEtag(dir.writeFile("none", "")));
}

// Such a CRC, from 2147483648 up, does not fit a signed 32-bit integer, so a client that read the
// reply's number as signed would see a mismatch. The loop tries seeds until the bytes have one.
TEST_F(QiniuUpload, ACrcOfTwoToTheThirtyFirstOrMoreMatches)
{
    std::string bytes;
    for (unsigned seed = 30;; ++seed) {
        bytes = testsupport::randomBytes(1000, seed);
        if (crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) >= 0x80000000u) {
            break;
        }
    }
    EXPECT_EQ("ok", upload(dir.writeFile("high-crc", bytes)));
}

// The 9437184 bytes make blocks of 4, 4 and 1 MiB. The first two are accepted, so the second
// attempt sends 1048576 bytes alone.
TEST_F(QiniuUpload, AFailureAtTheThirdBlockResumesAtEightMebibytes)
{
    const long long size = 2 * BLOCK + 1024 * 1024;
    const std::string path = dir.writeFile("resume.bin", testsupport::randomBytes(size, 40));
    // Blocks 2 and 3 go to the host the first reply named.
    fail("qiniuUp", "/mkblk/", "status", 1, 1);
    EXPECT_NE("ok", upload(path));
    EXPECT_TRUE(QiNiuApi().isContinueUpload(sha1sum(path)));

    emulator->reset();
    Tracked tracked;
    nubokit::QiNiuUploadResult result;
    ASSERT_EQ("ok", upload(path, &tracked.progress, &result));
    std::string fileBody;
    // The remaining block still goes to qiniuUp, so the host named by the earlier reply is kept
    // together with the contexts.
    EXPECT_EQ((std::vector<std::string>{"qiniuUp POST /mkblk/1048576", "qiniu POST /mkfile/9437184"}),
              storeCalls(&fileBody));
    EXPECT_EQ(2, std::count(fileBody.begin(), fileBody.end(), ','));
    ASSERT_FALSE(tracked.recorder->reports.empty());
    // Progress counts the blocks already held: the first report starts at 8388608 or more, not at
    // 0.
    EXPECT_GE(tracked.recorder->reports.front().second, 2 * BLOCK);
    EXPECT_EQ(qiniuEtag(path), result.hash);
    EXPECT_FALSE(QiNiuApi().isContinueUpload(sha1sum(path)));
}

// Both replies have status 200 and carry crc32 1. Without a host the message is the reply itself
// with its keys sorted, which shows that the missing host is noticed before the CRC is compared.
TEST_F(QiniuUpload, BlockRepliesThatCannotBeTaken)
{
    const std::string path = dir.writeFile("refused.bin", testsupport::randomBytes(1000, 50));
    const std::string host = emulator->url("qiniuUp");
    struct Case {
        const char* name;
        std::string reply;
        std::string outcome;
    };
    const Case cases[] = {
        {"another CRC-32", R"({"ctx":"c1","host":")" + host + R"(","crc32":1,"checksum":"x"})",
         "0||upload block failed"},
        {"no host", R"({"ctx":"c1","crc32":1,"checksum":"x"})", R"(0||{"checksum":"x","crc32":1,"ctx":"c1"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearFaults();
        testsupport::FaultRule rule = testsupport::faultRule("qiniu", "/mkblk/", "status");
        // The request path ends in the block's size, here /mkblk/1000, so the rule has to match by
        // prefix.
        rule.prefix = true;
        rule.status = 200;
        rule.body = c.reply;
        emulator->addFault(rule);
        EXPECT_EQ(c.outcome, upload(path));
        // Kept, so that the next upload sends the block again; dropped on request.
        EXPECT_TRUE(QiNiuApi().isContinueUpload(sha1sum(path)));
        QiNiuApi().cancel(sha1sum(path));
        EXPECT_FALSE(QiNiuApi().isContinueUpload(sha1sum(path)));
    }

    emulator->clearRequests();
    // The authorisation is for the existing file and just the upload gets the missing path. It
    // must fail before the first store request and leave nothing to resume.
    const nubokit::QiNiuUploadInfo info = authorise(path, "qn").getQiNiuUploadInfo();
    EXPECT_EQ("0||upload file cannot be read: " + dir.file("gone"),
              outcomeOf([&] { QiNiuApi().upload(info, nubokit::File(dir.file("gone")), "gone", nullptr); }));
    EXPECT_TRUE(storeCalls().empty());
    EXPECT_FALSE(QiNiuApi().isContinueUpload("gone"));
}

} // namespace
