// The object stores and the transfer proxy: objects with ranges, the store faults, S3's upload checks and the
// jv cipher, each against the curl and openssl tools.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <string>

using namespace emulatortest;
using testsupport::EmulatorProcess;
using testsupport::FaultRule;
using testsupport::faultRule;

namespace {

// Twenty different bytes, so a piece of it shows where it came from: offset 3 holds '3' and offset
// 15 holds 'f'.
const std::string CONTENT = "0123456789abcdefghij";

// With -i curl writes head and body into one output, so curl.body holds both. Tests should read
// the two split members instead.
struct Reply {
    CurlReply curl;
    std::string head;
    std::string body;
};

// The reply with its head, through curl's -i.
Reply fetch(const EmulatorProcess& emulator, CurlRequest request)
{
    // The request is taken by value, so the added option does not reach the caller's copy.
    request.options.push_back("-i");
    Reply reply;
    reply.curl = runCurl(emulator, request);
    // The head ends at the first blank line, and the line break that closes its last header is cut
    // off with it. If there is no blank line, substr with npos makes everything the head, and the
    // body stays empty.
    const size_t end = reply.curl.body.find("\r\n\r\n");
    reply.head = reply.curl.body.substr(0, end);
    reply.body = end == std::string::npos ? std::string() : reply.curl.body.substr(end + 4);
    return reply;
}

// An empty range sends no Range header at all.
Reply get(const EmulatorProcess& emulator, const std::string& url, const std::string& range = {})
{
    CurlRequest request;
    request.url = url;
    if (!range.empty())
        request.headers.push_back("Range: " + range);
    return fetch(emulator, request);
}

// The file id is derived from the store's name, so two calls for the same store in one emulator
// use the same id.
std::string cloudFileUrl(const EmulatorProcess& emulator, const std::string& store, const std::string& bytes)
{
    return emulator
        .addCloudFile(QJsonObject{{"fileid", QString::fromStdString("f-" + store)},
                                  {"store", QString::fromStdString(store)},
                                  {"bytes", QString::fromStdString(bytes)}})
        .value("url")
        .toString()
        .toStdString();
}

// A header line is found between two line breaks. The last one has no break after it, because
// fetch cuts that off, and is compared with the end of the head instead.
bool hasLine(const std::string& head, const std::string& line)
{
    return head.find("\r\n" + line + "\r\n") != std::string::npos ||
        (head.size() >= line.size() && head.compare(head.size() - line.size(), line.size(), line) == 0);
}

std::string base64Of(const std::string& bytes)
{
    // -A puts the result on one line without a line break, so it can stand in a header.
    return runTool({"openssl", "base64", "-A"}, bytes).out;
}

} // namespace

TEST(EmulatorStores, ObjectsAnswerRangesAsAStoreDoes)
{
    EmulatorProcess emulator;
    for (const char* store : {"sx3", "qn", "s3"}) {
        SCOPED_TRACE(store);
        const QJsonObject file = emulator.addCloudFile(
            QJsonObject{{"fileid", "doc"}, {"store", store}, {"bytes", QString::fromStdString(CONTENT)}});
        EXPECT_EQ(file.value("sha1").toString().toStdString(), opensslSha1Hex(CONTENT));
        const std::string url = file.value("url").toString().toStdString();

        Reply whole = get(emulator, url);
        EXPECT_EQ(whole.curl.status, 200);
        EXPECT_EQ(whole.body, CONTENT);
        // Of the 20 bytes, 15 to 19 remain. Content-Range gives the last offset, 19, and the full
        // size, 20.
        Reply tail = get(emulator, url, "bytes=15-");
        EXPECT_EQ(tail.curl.status, 206);
        EXPECT_EQ(tail.body, "fghij");
        EXPECT_TRUE(hasLine(tail.head, "Content-Range: bytes 15-19/20")) << tail.head;
        // Offset 20 is one past the last byte and so the first that cannot be served; the reply
        // still tells the size.
        Reply beyond = get(emulator, url, "bytes=20-");
        EXPECT_EQ(beyond.curl.status, 416);
        EXPECT_TRUE(hasLine(beyond.head, "Content-Range: bytes */20")) << beyond.head;
        EXPECT_EQ(get(emulator, url + "x").curl.status, 404);
    }
    // An empty object has no byte to start a range at.
    EXPECT_EQ(get(emulator, cloudFileUrl(emulator, "sx3", ""), "bytes=0-").curl.status, 416);
}

TEST(EmulatorStores, FaultsBreakObjectsAsAskedOnce)
{
    EmulatorProcess emulator;
    const std::string url = cloudFileUrl(emulator, "sx3", CONTENT);
    // Each rule applies to one request, so every fetch below uses up the rule set just before it.
    // The plain fetch at the end of the test would show a rule left over.
    auto rule = [](const std::string& action) {
        FaultRule fault = faultRule("sx3", "/o/", action);
        fault.prefix = true;
        fault.times = 1;
        return fault;
    };

    emulator.addFault(rule("whole"));
    // The range is asked for and must be ignored: status 200 and the whole content, as from a
    // server without range support.
    Reply whole = get(emulator, url, "bytes=15-");
    EXPECT_EQ(whole.curl.status, 200);
    EXPECT_EQ(whole.body, CONTENT);

    emulator.addFault(rule("416"));
    // No range is sent, so the 416 can come only from the fault.
    EXPECT_EQ(get(emulator, url).curl.status, 416);

    FaultRule cut = rule("cut");
    // Here bytes is the number of bytes sent before the connection breaks. curl exits with 18
    // because fewer arrived than were announced.
    cut.bytes = 7;
    emulator.addFault(cut);
    Reply cutReply = get(emulator, url);
    EXPECT_EQ(cutReply.curl.exitCode, 18);
    EXPECT_EQ(cutReply.body, CONTENT.substr(0, 7));

    FaultRule flip = rule("flip");
    // Here bytes is the offset of the byte to change. The length has to stay the same, and the
    // content from offset 4 on must be untouched.
    flip.bytes = 3;
    emulator.addFault(flip);
    Reply flipped = get(emulator, url);
    ASSERT_EQ(flipped.body.size(), CONTENT.size());
    EXPECT_NE(flipped.body[3], CONTENT[3]);
    EXPECT_EQ(flipped.body.substr(4), CONTENT.substr(4));

    FaultRule redirect = rule("redirect");
    redirect.location = "file:///etc/passwd";
    emulator.addFault(redirect);
    Reply moved = get(emulator, url);
    // The redirect itself is what is checked, so the reply must be the 302 and not the result of
    // following it.
    EXPECT_EQ(moved.curl.status, 302);
    EXPECT_TRUE(hasLine(moved.head, "Location: file:///etc/passwd")) << moved.head;

    // A range from a stored file, sent slowly: 10 bytes a second in tenths, the bytes whole and in order.
    FaultRule trickle = rule("trickle");
    // Here bytes is a rate per second. Sent in tenths of a second, that is one byte at a time.
    trickle.bytes = 10;
    emulator.addFault(trickle);
    const auto started = std::chrono::steady_clock::now();
    Reply slow = get(emulator, url, "bytes=5-");
    // The range leaves 15 bytes. Sent one by one they have 14 gaps of 100 ms between them, hence
    // 1400 ms. There is no upper limit, so a slow machine does not fail the test.
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1400));
    EXPECT_EQ(slow.curl.status, 206);
    EXPECT_EQ(slow.body, CONTENT.substr(5));

    EXPECT_EQ(get(emulator, url).body, CONTENT);
}

TEST(EmulatorStores, JvBlocksAreEncipheredWithRc4)
{
    EmulatorProcess emulator;
    const QJsonObject file = emulator.addCloudFile(
        QJsonObject{{"fileid", "jv"}, {"store", "jv"}, {"bytes", QString::fromStdString(CONTENT)}});
    const std::string key = file.value("secure_key").toString().toStdString();
    // The key is written in hex: 32 digits are the 128 bits that openssl's -K takes for this
    // cipher.
    ASSERT_EQ(key.size(), 32u);
    // In OpenSSL 3, RC4 is in the legacy provider, which has to be named. Naming one provider
    // stops the default one from loading by itself, so that is named too.
    const ToolResult expected = runTool(
        {"openssl", "enc", "-rc4", "-K", key, "-nosalt", "-provider", "legacy", "-provider", "default"}, CONTENT);
    ASSERT_EQ(expected.exitCode, 0) << expected.err;
    // The content fits into block 0, so block 1 does not exist. A range that covers everything is
    // still answered with 206.
    Reply block = get(emulator, file.value("url").toString().toStdString() + "/0", "bytes=0-");
    EXPECT_EQ(block.curl.status, 206);
    EXPECT_EQ(block.body, expected.out);
    EXPECT_EQ(get(emulator, file.value("url").toString().toStdString() + "/1").curl.status, 404);
}

TEST(EmulatorStores, S3TakesAnUploadOnlyWithItsSignatureTokenDateAndDigest)
{
    EmulatorProcess emulator;
    const std::string body = "uploaded bytes";
    // The header carries the digest's 16 raw bytes in base64, not its hex form.
    const std::string contentMd5 = base64Of(runTool({"openssl", "dgst", "-md5", "-binary"}, body).out);

    // Each case departs from a correct upload in one respect, so the expected error code names the
    // check that has to catch it.
    struct Case {
        const char* name;
        bool wrongSecret = false;
        bool wrongToken = false;
        bool wrongMd5 = false;
        long skewSeconds = 0;
        bool flipped = false;
        int status;
        const char* code;
    };
    const Case cases[] = {
        {"a signed upload", false, false, false, 0, false, 200, ""},
        {"another secret key", true, false, false, 0, false, 403, "SignatureDoesNotMatch"},
        {"another session token", false, true, false, 0, false, 403, "InvalidToken"},
        {"a digest of other bytes", false, false, true, 0, false, 400, "BadDigest"},
        {"a date 20 minutes old", false, false, false, -20 * 60, false, 403, "RequestTimeTooSkewed"},
        {"a byte changed on the way", false, false, false, 0, true, 400, "BadDigest"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The object's name has a space and a plus. In the signed resource and in the URL they are
        // written %20 and %2B, and the emulator has to match both forms to the same object.
        const QJsonObject credentials = emulator.issueS3Credentials("dir/a b+.txt");
        const std::string bucket = credentials.value("bucket").toString().toStdString();
        const std::string token = credentials.value("sessiontoken").toString().toStdString();
        const std::string secret = credentials.value("secretkey").toString().toStdString() + (c.wrongSecret ? "x" : "");
        // Sixteen bytes, the length of a real MD5 digest, so the value is well formed and merely
        // wrong. It is signed as well, which leaves the digest as the one thing to refuse.
        const std::string md5 = c.wrongMd5 ? base64Of(std::string(16, 'x')) : contentMd5;
        // The same shifted date is signed and sent, so the signature holds and only the clock
        // check can object.
        const std::string date = httpDate(std::time(nullptr) + c.skewSeconds);
        // The bucket is part of the signed resource although the URL has it in the host name and
        // not in the path.
        const std::string resource = "/" + bucket + "/dir/a%20b%2B.txt";
        // The order and the line breaks are part of what is signed. The real token is used here
        // even when another is sent, so the expected InvalidToken means that the token is judged
        // before the signature.
        const std::string stringToSign =
            "PUT\n" + md5 + "\ntext/plain\n" + date + "\nx-amz-security-token:" + token + "\n" + resource;
        const std::string signature =
            base64Of(runTool({"openssl", "dgst", "-sha1", "-hmac", secret, "-binary"}, stringToSign).out);
        // The change is made after curl has sent the request. The signature covers the Content-MD5
        // header and not the body itself, so it still holds, and the digest reveals the change.
        if (c.flipped) {
            FaultRule flip = faultRule("s3", "/dir/", "flip");
            flip.prefix = true;
            flip.times = 1;
            emulator.addFault(flip);
        }
        CurlRequest put;
        put.method = "PUT";
        put.url =
            "https://" + bucket + ".s3.kwel.localhost:" + std::to_string(emulator.port("s3")) + "/dir/a%20b%2B.txt";
        put.body = body;
        put.contentType = "text/plain";
        put.headers = {"Date: " + date, "Content-MD5: " + md5,
                       "Authorization: AWS " + credentials.value("accesskey").toString().toStdString() + ":" +
                           signature,
                       "x-amz-security-token: " + (c.wrongToken ? "other" : token)};
        Reply reply = fetch(emulator, put);
        EXPECT_EQ(reply.curl.status, c.status) << reply.body;
        if (c.status == 200) {
            // The ETag is the MD5 of the body in hex, within quotes. The upload is then read back
            // to show that the bytes were stored.
            EXPECT_TRUE(hasLine(reply.head, "ETag: \"" + opensslMd5Hex(body) + "\"")) << reply.head;
            EXPECT_EQ(get(emulator, put.url).body, body);
        } else {
            EXPECT_NE(reply.body.find("<Code>" + std::string(c.code) + "</Code>"), std::string::npos) << reply.body;
        }
    }
}

TEST(EmulatorStores, ProxyTunnelsAndForwardsOnEachAddressAndFailsPerAddress)
{
    EmulatorProcess emulator;
    const std::string url = cloudFileUrl(emulator, "sx3", CONTENT);
    const std::string port = std::to_string(emulator.port("proxy"));
    // Sends a request through the proxy at the given address; all the addresses share one port.
    auto through = [&](const std::string& address, const std::string& target,
                       const std::vector<std::string>& headers = {}) {
        CurlRequest request;
        request.url = target;
        request.options = {"--noproxy", "", "-x", address + ":" + port};
        request.headers = headers;
        return runCurl(emulator, request);
    };
    for (const char* address : {"127.0.0.2", "127.0.0.7"}) {
        SCOPED_TRACE(address);
        // The URL is https, so curl asks the proxy for a tunnel with CONNECT and speaks TLS with
        // the store through it.
        CurlReply tunnelled = through(address, url);
        EXPECT_EQ(tunnelled.status, 200);
        EXPECT_EQ(tunnelled.body, CONTENT);
    }
    const auto connects = emulator.requests("proxy");
    // One entry per tunnel: the requests inside it are not listed under the proxy.
    ASSERT_EQ(connects.size(), 2u);
    EXPECT_EQ(connects[0].method, "CONNECT");
    EXPECT_EQ(connects[0].address, "127.0.0.2");
    EXPECT_EQ(connects[0].target, url.substr(8, url.find('/', 8) - 8));

    // An absolute-form request goes on to the server it names.
    const std::string control = "http://127.0.0.1:" + std::to_string(emulator.controlPort()) + "/hits";
    // The control address is plain http, so curl sends the full URL to the proxy without a tunnel.
    // The hit list that comes back already counts this very request, hence the 1 for 127.0.0.3.
    CurlReply forwarded = through("127.0.0.3", control, {"Authorization: Bearer " + emulator.controlToken()});
    EXPECT_EQ(forwarded.status, 200);
    EXPECT_EQ(forwarded.json().value("hits").toObject().value("proxy").toObject().value("127.0.0.3").toInt(), 1);

    FaultRule closed = faultRule("proxy", "sx3.kwel.localhost", "close");
    // The target of a CONNECT goes on with the port after the host name, so the rule has to match
    // by prefix.
    closed.prefix = true;
    closed.address = "127.0.0.4";
    emulator.addFault(closed);
    EXPECT_EQ(through("127.0.0.4", url).exitCode, 56);
    EXPECT_EQ(through("127.0.0.5", url).body, CONTENT);

    const QJsonObject deployment = emulator.deployment();
    // The deployment must offer the proxy under the port it really listens on, beginning with
    // 127.0.0.2.
    EXPECT_EQ(deployment.value("fallbackProxies").toArray().first().toString().toStdString(), "127.0.0.2:" + port);
    EXPECT_EQ(deployment.value("s3Endpoint").toString().toStdString(),
              "s3.kwel.localhost:" + std::to_string(emulator.port("s3")));
}
