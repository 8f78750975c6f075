// The stores' upload side and the commits against the curl, openssl and python3 tools: the Sx3 authorisations
// the service signs and the store checks, the exact complete body, Qiniu's CRC-32 and etag, jv blocks
// enciphered by `openssl enc -rc4`, and commits that pass only for what a store holds.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// Only requests that go through kwel() are signed with these keys. Requests to a store go out
// through runCurl without them and carry what an upload plan handed out.
const KeyPair ADA{"SKADA0000000000001", "a1d2a3s4e5s6s7i8o9n0s1e2c3r4e5t6"};
// The text is 22 bytes long, and the Qiniu test writes that length by hand in /mkblk/22 and
// /mkfile/22, so a change of length here must be made there too.
const std::string CONTENT = "the bytes of an upload";

// Signs a JSON request to the service as ADA. The body is serialised before signedCurl sees the
// request, so the signature and the transfer work from the same bytes.
CurlReply kwel(const EmulatorProcess& emulator, const std::string& method, const std::string& target,
               const QJsonObject& body)
{
    CurlRequest request;
    request.method = method;
    request.url = emulator.url("kwel") + target;
    request.body = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    request.contentType = "application/json";
    return signedCurl(emulator, request, ADA);
}

// Asks the service for an upload plan. Digest and length are taken from the bytes themselves, the
// digest by openssl, so the plan fits exactly this content. The size goes in as a double because
// QJsonValue has no constructor for size_t. Callers take "uploadinfo" from the returned object.
QJsonObject univ(const EmulatorProcess& emulator, const std::string& store, const std::string& bytes)
{
    return kwel(emulator, "POST", "/api/files/upload/univ_request",
                QJsonObject{{"store", QString::fromStdString(store)},
                            {"parentid", "0"},
                            {"name", "a.txt"},
                            {"sha1", QString::fromStdString(opensslSha1Hex(bytes))},
                            {"size", static_cast<double>(bytes.size())}})
        .json();
}

// A request to a store with the authorisation's header values, as the client sends it.
CurlReply toStore(const EmulatorProcess& emulator, const std::string& method, const QJsonObject& auth,
                  const std::string& url, const std::string& body, const std::string& extraHeader = {})
{
    CurlRequest request;
    request.method = method;
    request.url = url;
    request.body = body;
    // A key missing from auth turns into an empty string here, not an error, so a plan without
    // these fields shows up as the store's refusal.
    request.contentType = auth.value("content_type").toString().toStdString();
    request.headers = {"date: " + auth.value("date").toString().toStdString(),
                       "authorization: " + auth.value("authorization").toString().toStdString()};
    // An empty extraHeader means no header, so that no blank header line is handed to curl.
    if (!extraHeader.empty())
        request.headers.push_back(extraHeader);
    return runCurl(emulator, request);
}

// Returns only what the script prints. The scripts print with end='' so that the result compares
// equal without a trailing newline. The exit code is not looked at: a script that fails shows up
// as a mismatch in the caller.
std::string python(const std::string& script, const std::string& input)
{
    return runTool({"python3", "-c", script}, input).out;
}

// Commits an upload as a.txt in a fixed group. The HTTP status comes back through status, which
// must not be null and is overwritten by each call, so one variable can serve several commits in a
// row.
QJsonObject commitV3(const EmulatorProcess& emulator, const std::string& store, const std::string& sha1, size_t size,
                     int* status)
{
    const CurlReply reply = kwel(emulator, "POST", "/api/v3/groups/300001/files",
                                 QJsonObject{{"parentid", "0"},
                                             {"name", "a.txt"},
                                             {"size", static_cast<double>(size)},
                                             {"sha1", QString::fromStdString(sha1)},
                                             {"store", QString::fromStdString(store)}});
    *status = reply.status;
    return reply.json();
}

} // namespace

// The steps share one emulator and build on each other: a single PUT and its refusals, the same
// PUT with a changed byte, a multipart upload after the switch, and last the commit of the
// multipart object.
TEST(EmulatorStoreUploads, Sx3ChecksItsSignaturesAndTheCompleteBodyExactly)
{
    EmulatorProcess emulator;
    const QJsonObject single = univ(emulator, "bigsx3_sx3", CONTENT).value("uploadinfo").toObject();
    ASSERT_EQ("sx3", single.value("store").toString());
    const QJsonObject auth = single.value("put_auth").toObject();
    const std::string url = auth.value("upload_url").toString().toStdString();

    // Signed for a PUT of this object: another method, target or date is refused.
    EXPECT_EQ(403, toStore(emulator, "POST", auth, url, "").status);
    // The added "x" names another object, while the authorisation still covers the original
    // target.
    EXPECT_EQ(403, toStore(emulator, "PUT", auth, url + "x", CONTENT).status);
    // Only the copy gets the old date, because auth is needed unchanged for the two good uploads
    // below. The authorization value stays as signed, so a date one hour back no longer matches
    // it.
    QJsonObject moved = auth;
    moved["date"] = QString::fromStdString(httpDate(std::time(nullptr) - 3600));
    EXPECT_EQ(403, toStore(emulator, "PUT", moved, url, CONTENT).status);
    // The refused attempts have not used up the authorisation, and neither does this success: the
    // PUT after the fault rule sends the same one again. The extra header asks for the digest in
    // the reply body, where the next check reads it.
    const CurlReply put = toStore(emulator, "PUT", auth, url, CONTENT, "x-sxs-newfilename-in-body: true");
    EXPECT_EQ(200, put.status);
    EXPECT_EQ(QString::fromStdString(opensslSha1Hex(CONTENT)), put.json().value("newfilename").toString());

    // Bytes changed on the way: the store names what it received, and its reply reaches the client as made.
    testsupport::FaultRule flip = testsupport::faultRule("sx3", "/", "flip");
    // With prefix set, "/" covers every path of the store, so the rule needs no object name.
    flip.prefix = true;
    flip.method = "PUT";
    flip.bytes = 0;
    flip.requestOnly = true;
    // The rule is spent after one PUT. Without this limit it would also change the multipart parts
    // below, whose expected etags are computed from the unchanged text.
    flip.times = 1;
    emulator.addFault(flip);
    std::string received = CONTENT;
    // Repeats the fault by hand: 't' is 0x74, and 0x74 ^ 0x20 is 0x54, 'T', so the store should
    // report the digest of "The bytes of an upload".
    received[0] = static_cast<char>(received[0] ^ 0x20);
    const CurlReply altered = toStore(emulator, "PUT", auth, url, CONTENT, "x-sxs-newfilename-in-body: true");
    EXPECT_EQ(200, altered.status);
    EXPECT_EQ(QString::fromStdString(opensslSha1Hex(received)), altered.json().value("newfilename").toString());

    // Multipart: start, two parts with their step authorisations, then the list of parts.
    emulator.setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
    // From here on the same store name leads to a multipart plan, because the switch has been set.
    // The text is 22 bytes and is sent below as two parts of 11 bytes, the first including the
    // bar.
    const std::string bytes = "first part|second part";
    const QJsonObject multi = univ(emulator, "bigsx3_sx3", bytes).value("uploadinfo").toObject();
    const QJsonObject start = multi.value("put_auth").toObject();
    const CurlReply started = toStore(emulator, "POST", start, start.value("upload_url").toString().toStdString(), "");
    ASSERT_EQ(200, started.status);
    // The reply must end with its closing tag; a newline after the XML would fail here.
    EXPECT_EQ('>', started.body.back());
    // "<UploadId>" is 10 characters long, so open points at the first character of the id, and the
    // substring stops just before the closing tag.
    const size_t open = started.body.find("<UploadId>") + 10;
    const std::string uploadId = started.body.substr(open, started.body.find("</UploadId>") - open);
    // Each multipart step needs its own authorisation from the service, bound to the object key
    // and the upload id. The result has the shape toStore() reads, but its address is under "url",
    // not "upload_url" as in put_auth.
    auto step = [&](const char* stage, int part) {
        return kwel(emulator, "POST", "/api/files/upload/sx3_block",
                    QJsonObject{{"objectkey", start.value("object_key")},
                                {"stage", stage},
                                {"uploadid", QString::fromStdString(uploadId)},
                                {"content_type", "application/octet-stream"},
                                {"part_number", part}})
            .json()
            .value("uploadinfo")
            .toObject();
    };
    std::string etags[2];
    const std::string parts[2] = {"first part|", "second part"};
    for (int i = 0; i < 2; ++i) {
        // Part numbers start at 1 while the arrays start at 0, so i = 0 uploads part 1.
        const QJsonObject uploading = step("uploading", i + 1);
        EXPECT_EQ(
            200, toStore(emulator, "PUT", uploading, uploading.value("url").toString().toStdString(), parts[i]).status);
        // The expected etag is the MD5 of the part, computed by openssl and not copied from the
        // store's reply, so the completion below also checks how the store derives it.
        etags[i] = opensslMd5Hex(parts[i]);
    }
    // The complete stage concerns the whole upload, so it passes 0, which no part uses.
    const QJsonObject complete = step("complete", 0);
    const std::string completeUrl = complete.value("url").toString().toStdString();
    // The list must match byte for byte: parts in ascending order, each ETag in double quotes, and
    // no white space between the tags.
    const std::string exact = "<CompleteMultipartUpload><Part><PartNumber>1</PartNumber><ETag>\"" + etags[0] +
        "\"</ETag></Part><Part><PartNumber>2</PartNumber><ETag>\"" + etags[1] +
        "\"</ETag></Part>"
        "</CompleteMultipartUpload>";
    // Each variant differs from the accepted body by one character: a space before the first
    // <Part>, or the opening quote of the first ETag taken away with its closing quote left in
    // place.
    std::string spaced = exact;
    spaced.insert(spaced.find("<Part>"), " ");
    std::string unquoted = exact;
    unquoted.erase(unquoted.find('"'), 1);
    // The refused bodies come first on purpose. The exact body then passes with the same
    // authorisation, which shows that a refused completion leaves the upload open; after a success
    // there would be nothing left to complete.
    EXPECT_EQ(400, toStore(emulator, "POST", complete, completeUrl, spaced).status);
    EXPECT_EQ(400, toStore(emulator, "POST", complete, completeUrl, unquoted).status);
    EXPECT_EQ(200, toStore(emulator, "POST", complete, completeUrl, exact).status);

    // The commit passes for the held digest and size only.
    int status = 0;
    // Only the size is wrong, 23 instead of 22, so the 400 cannot come from the digest. The next
    // commit changes nothing but the size.
    commitV3(emulator, "bigsx3", opensslSha1Hex(bytes), bytes.size() + 1, &status);
    EXPECT_EQ(400, status);
    const QJsonObject file = commitV3(emulator, "bigsx3", opensslSha1Hex(bytes), bytes.size(), &status);
    EXPECT_EQ(200, status);
    EXPECT_EQ(QString::fromStdString(opensslSha1Hex(bytes)), file.value("fsha").toString());
}

// Uploads one block with mkblk and makes a file of it with mkfile. The expected checksum and etag
// come from Python's zlib, hashlib and base64, independent of the emulator's own arithmetic.
TEST(EmulatorStoreUploads, QiniuComputesItsOwnCrcAndEtag)
{
    EmulatorProcess emulator;
    const QJsonObject info = univ(emulator, "qn", CONTENT).value("uploadinfo").toObject();
    const std::string token = info.value("token").toString().toStdString();
    // Takes the token as a parameter so that a spoilt one can be sent through the same path as the
    // real one.
    auto post = [&](const std::string& url, const std::string& body, const std::string& upToken) {
        CurlRequest request;
        request.method = "POST";
        request.url = url;
        request.body = body;
        request.contentType = "application/octet-stream";
        request.headers = {"Authorization: UpToken " + upToken};
        return runCurl(emulator, request);
    };
    const std::string base = info.value("upload_url").toString().toStdString();
    EXPECT_EQ(401, post(base + "/mkblk/22", CONTENT, token + "x").status);
    const CurlReply block = post(base + "/mkblk/22", CONTENT, token);
    ASSERT_EQ(200, block.status);
    const QJsonObject reply = block.json();
    // Python prints the CRC-32 as an unsigned decimal, which can reach 4294967295 and so not fit
    // an int. The JSON number is a double, and the step through long long keeps std::to_string
    // from printing decimals.
    EXPECT_EQ(python("import sys,zlib;print(zlib.crc32(sys.stdin.buffer.read()),end='')", CONTENT),
              std::to_string(static_cast<long long>(reply.value("crc32").toDouble())));
    EXPECT_EQ(QString::fromStdString(emulator.url("qiniuUp")), reply.value("host").toString());
    // The body of mkfile is the ctx from the mkblk reply, which ties the file to the block; the
    // bytes themselves are not sent again.
    const CurlReply file = post(base + "/mkfile/22", reply.value("ctx").toString().toStdString(), token);
    ASSERT_EQ(200, file.status);
    // The etag of a file that fits in one block is the byte 0x16 followed by the SHA-1, in
    // URL-safe base64. That byte is part of the format and only by chance equals the length of
    // CONTENT, 22.
    EXPECT_EQ(python("import sys,hashlib,base64;d=sys.stdin.buffer.read();"
                     "print(base64.urlsafe_b64encode(b'\\x16'+hashlib.sha1(d).digest()).decode(),end='')",
                     CONTENT),
              file.json().value("hash").toString().toStdString());
    // A file of length 0 is made without any block, so the body holds no ctx and mkblk is not
    // called first.
    EXPECT_EQ("Fto5o-5ea0sNMlW_75VgGJCv2AcJ", post(base + "/mkfile/0", "", token).json().value("hash").toString());
}

TEST(EmulatorStoreUploads, JvTakesBlocksEncipheredByOpenssl)
{
    EmulatorProcess emulator;
    // The plan supplies all that later steps need: the key, the metas for the file and its block,
    // and the node address. The whole content is declared as a single block, so file and block
    // share digest and size.
    const QJsonObject plan =
        kwel(emulator, "POST", "/api/files/upload/request",
             QJsonObject{{"parentid", "0"},
                         {"name", "a.txt"},
                         {"size", static_cast<double>(CONTENT.size())},
                         {"blockinfos",
                          QJsonArray{QJsonObject{{"sha1", QString::fromStdString(opensslSha1Hex(CONTENT))},
                                                 {"md5", QString::fromStdString(opensslMd5Hex(CONTENT))},
                                                 {"size", static_cast<double>(CONTENT.size())}}}}})
            .json();
    const std::string key = plan.value("secure_key").toString().toStdString();
    // openssl's -K takes the key as hex, the form in which it is passed on here. RC4 lives in the
    // legacy provider of OpenSSL 3, and naming one provider stops the default one from being
    // loaded by itself, so both are named.
    const std::string cipher =
        runTool({"openssl", "enc", "-rc4", "-K", key, "-nosalt", "-provider", "legacy", "-provider", "default"},
                CONTENT)
            .out;
    // RC4 is a stream cipher, so the lengths must agree; a salt header or padding would make the
    // output longer.
    ASSERT_EQ(CONTENT.size(), cipher.size());
    // body_sum is sent as a signed 32-bit number while Python's value is unsigned, so values from
    // 2^31 up are lowered by 2^32: 4294967295 becomes -1.
    const std::string sum = python(
        "import sys,zlib;c=zlib.crc32(sys.stdin.buffer.read());print(c-(1<<32) if c>=1<<31 else c,end='')", cipher);
    const std::string fileMeta = plan.value("file_meta").toString().toStdString();
    const std::string blockMeta =
        plan.value("block_metas").toArray().at(0).toObject().value("block_meta").toString().toStdString();
    auto chunk = [&](const std::string& bodySum, const std::string& body) {
        CurlRequest request;
        request.method = "POST";
        request.url = plan.value("node_urls").toArray().at(0).toString().toStdString() +
            "/upload_block_chunk?chunk_pos=0&body_sum=" + bodySum + "&file_meta=" + fileMeta +
            "&block_meta=" + blockMeta;
        request.body = body;
        request.contentType = "application/octet-stream";
        return runCurl(emulator, request);
    };
    // The "1" is appended as a digit, so the number itself changes while the body stays right.
    EXPECT_EQ(400, chunk(sum + "1", cipher).status);
    EXPECT_EQ(400, chunk(sum, CONTENT).status) << "the plain block has another CRC-32";
    // The metas still work after two refusals. The one chunk starts at position 0 and holds the
    // whole block, so the reply already reports the block as complete.
    const CurlReply done = chunk(sum, cipher);
    ASSERT_EQ(200, done.status);
    EXPECT_EQ("BLOCK_COMPLETED", done.json().value("stat").toString());

    // The commit joins file_meta from the plan with commit_meta from the chunk reply, so it can
    // only follow a finished block. The file id in the path must come back in the reply, there as
    // a string.
    const CurlReply commit =
        kwel(emulator, "PUT", "/api/roamingfiles/blocked/500900",
             QJsonObject{{"name", "a.txt"},
                         {"size", static_cast<double>(CONTENT.size())},
                         {"sha1", QString::fromStdString(opensslSha1Hex(CONTENT))},
                         {"store", "jv"},
                         {"file_meta", QString::fromStdString(fileMeta)},
                         {"commit_metas", QJsonArray{QJsonObject{{"commit_meta", done.json().value("commit_meta")}}}}});
    EXPECT_EQ(200, commit.status);
    EXPECT_EQ("500900", commit.json().value("fileinfo").toObject().value("fileid").toString());
}

// A long transfer run must not grow the emulator with what it took: the objects go to files under the state
// folder, named by their SHA-1, and only the request being served is in memory.
TEST(EmulatorStoreUploads, UploadedObjectsLiveInFilesNotInMemory)
{
    // One recorded request at a time, so that the request record holds no more than the last body.
    EmulatorProcess emulator("", {"--max-requests", "1"});
    // Reads the emulator's resident memory from Linux's /proc. "VmRSS:" is 6 characters; std::stol
    // skips the blanks after it and stops before the unit. The result is -1 if the line is not
    // found.
    auto residentKiB = [&emulator] {
        std::ifstream status("/proc/" + std::to_string(emulator.pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return -1L;
    };
    emulator.setUploadSwitches(QJsonObject{{"sx3Store", "sx3"}}); // one PUT each, whatever the size
    const size_t objectBytes = 16 * 1024 * 1024;
    const int objects = 6;
    std::vector<std::string> digests;
    const long before = residentKiB();
    for (int i = 0; i < objects; ++i) {
        // Each object gets its own fill letter and number, so the six digests differ and no upload
        // can be answered from an earlier file.
        std::string bytes(objectBytes, static_cast<char>('a' + i));
        // "object " and one digit make exactly the 8 characters they replace, so the length stays
        // at 16 MiB. From i = 10 on the text would be one longer and the file size check below
        // would fail.
        bytes.replace(0, 8, "object " + std::to_string(i));
        const QJsonObject auth =
            univ(emulator, "bigsx3_sx3", bytes).value("uploadinfo").toObject().value("put_auth").toObject();
        ASSERT_EQ(200, toStore(emulator, "PUT", auth, auth.value("upload_url").toString().toStdString(), bytes).status);
        digests.push_back(opensslSha1Hex(bytes));
    }
    // The limit below is 16384 KiB * 6 / 3 = 32768 KiB, the size of two objects. Keeping all six
    // in memory would add 98304 KiB, while buffers for the request in progress still have room.
    const long grown = residentKiB() - before;
#if !defined(__SANITIZE_THREAD__) && !defined(__SANITIZE_ADDRESS__)
    // Under ThreadSanitizer resident memory also holds the sanitizer's shadow of the memory the bodies passed
    // through, and under AddressSanitizer its quarantine of freed blocks; neither says what the emulator keeps.
    EXPECT_LT(grown, static_cast<long>(objectBytes * objects / 1024 / 3)) << grown << " KiB more after the uploads";
#endif
    for (const std::string& digest : digests) {
        const std::string path = emulator.stateDir() + "/objects/" + digest;
        // ASSERT and not EXPECT, because file_size throws for a path that does not exist.
        ASSERT_TRUE(std::filesystem::exists(path)) << path;
        EXPECT_EQ(objectBytes, std::filesystem::file_size(path));
    }
}
