// Transfers against a real nginx with a test CA and against the fault server: the wire as libcurl
// speaks it, the codes and exceptions that reach the caller, redirects, ranges, gzip and progress.
#include "dns/dnshook.h"
#include "exception/nubohttpexception.h"
#include "http/bodyobserver.h"
#include "http/httpconfig.h"
#include "http/reqresdumper.h"
#include "http/request.h"
#include "json/jsonqtvalue.h"
#include "recorders.h"
#include "support/faultserver.h"
#include "support/nginx.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QByteArray>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

using testsupport::DumpRecorder;
using testsupport::Exchange;
using testsupport::FaultServer;
using testsupport::Nginx;
using testsupport::ProgressRecorder;
using testsupport::RefusedPort;
using testsupport::TempDir;

namespace {

// Runs each transfer over real sockets. The CA file, the proxy, the dump handler and the DNS hook
// are settings of the whole process, so TearDown resets all four, also after a failed assertion,
// and no test inherits them from the one before.
class Transfer : public ::testing::Test {
protected:
    void useCa(const Nginx& nginx) { HttpConfig::setCaFile(nginx.caFile()); }
    void TearDown() override
    {
        HttpConfig::setCaFile("");
        HttpConfig::setNuboExtProxy("", 0, "", "", HttpConfig::PROXY_NONE);
        ReqResDumper::setDumpHandler(nullptr);
        DNSHook::removeDnsHook();
    }

    static bool hasHeaderLine(const Response& response, const std::string& prefix)
    {
        const auto& lines = response.responseHeaders();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
            // The line is put into lower case but the prefix is not, so callers have to pass the
            // prefix in lower case.
            return QByteArray::fromStdString(line).toLower().startsWith(QByteArray::fromStdString(prefix));
        });
    }

    // One gzip member of `n` bytes: `piece` over and over, so that a large one is made without holding it.
    static std::string gzipOf(const std::string& piece, size_t n)
    {
        z_stream stream;
        // Zeroed allocator fields make zlib use its own allocation functions; deflateInit2 reads
        // them, so this comes first.
        std::memset(&stream, 0, sizeof stream);
        // Level 1 for speed. 31 is the largest window, 15, plus 16, which asks zlib for a gzip
        // header and trailer instead of its own format.
        deflateInit2(&stream, 1, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
        std::string out;
        char buffer[65536];
        // Each round feeds one piece, or what is left of one: 96 MiB from a piece of 1 MiB takes
        // 96 rounds. The exit test stands at the end so that n = 0 still gets one round with
        // Z_FINISH and yields a valid empty member. The piece must not be empty unless n is 0, or
        // the loop would not advance.
        for (size_t left = n;;) {
            const size_t slice = std::min(left, piece.size());
            left -= slice;
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
            stream.avail_in = static_cast<uInt>(slice);
            const int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
            // A full output buffer means that zlib may hold more, so it is called again until it
            // leaves some room.
            do {
                stream.next_out = reinterpret_cast<Bytef*>(buffer);
                stream.avail_out = sizeof buffer;
                deflate(&stream, flush);
                out.append(buffer, sizeof buffer - stream.avail_out);
            } while (stream.avail_out == 0);
            if (left == 0) {
                break;
            }
        }
        deflateEnd(&stream);
        return out;
    }
    static std::string gzipOf(const std::string& text) { return gzipOf(text, text.size()); }
    // Some KiB on the wire, as much as asked once inflated.
    static std::string gzipOfZeros(size_t n) { return gzipOf(std::string(1 << 20, '\0'), n); }

    static std::string bytes(size_t n)
    {
        std::string text(n, '\0');
        for (size_t i = 0; i < n; ++i) {
            // The letters repeat every 26 bytes, so most wrong offsets show: byte 1000 is 'm'
            // (1000 % 26 = 12) where byte 0 is 'a'.
            text[i] = static_cast<char>('a' + i % 26);
        }
        return text;
    }
};

TEST_F(Transfer, TlsWithHttp2ThroughAlpn)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    nginx.putFile("/files/small.txt", "hello over h2");
    Request request("h2");
    const Response response = request.url(nginx.tlsUrl("kwel.localhost", "/files/small.txt")).get().execute();
    ASSERT_EQ(0, response.curlCode()) << request.getCurlError();
    EXPECT_TRUE(response.isSuccessful());
    EXPECT_EQ("hello over h2", response.bodyString());
    ASSERT_FALSE(response.responseHeaders().empty());
    // A search limited to position 0 is a "starts with" test. The status line shows the version
    // that was agreed on, though the request never asked for HTTP/2.
    EXPECT_EQ(0u, response.responseHeaders()[0].rfind("HTTP/2 200", 0)) << response.responseHeaders()[0];
}

TEST_F(Transfer, CertificateForAnotherNameFails)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    nginx.putFile("/files/small.txt", "x");
    Request request("wrong name");
    // nginx answers this name with its fallback certificate, made for another name.
    const Response response = request.url(nginx.tlsUrl("drive.kwel.localhost", "/files/small.txt")).get().execute();
    // A failed certificate check is returned as a code, unlike the timeouts and broken transfers
    // further down, which are thrown.
    EXPECT_EQ(60, response.curlCode()); // CURLE_PEER_FAILED_VERIFICATION
    EXPECT_FALSE(response.isSuccessful());
}

TEST_F(Transfer, GzipReplyWithoutContentLengthIsInflatedAndReportsNoProgress)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    std::string json = "[";
    for (int i = 0; i < 2000; ++i) {
        json += "{\"id\":" + std::to_string(i) + ",\"name\":\"file" + std::to_string(i) + "\"},";
    }
    // Each entry was added with a comma behind it; the last comma becomes the closing bracket,
    // which makes the text valid JSON.
    json.back() = ']';
    nginx.putFile("/gzip/list.json", json);
    ProgressRecorder progress;
    Request request("gzip");
    request.url(nginx.tlsUrl("kwel.localhost", "/gzip/list.json")).get().addHeader("Accept-Encoding", "gzip");
    // The offset and the total are both 0, so the total is left for the reply to supply.
    request.addProcessBar(&progress, false, 0, 0);
    const Response response = request.execute();
    ASSERT_EQ(0, response.curlCode()) << request.getCurlError();
    EXPECT_TRUE(hasHeaderLine(response, "content-encoding: gzip"));
    // nginx compresses while it sends and cannot announce a length, so the reply supplies no total
    // either.
    EXPECT_FALSE(hasHeaderLine(response, "content-length"));
    EXPECT_EQ(json, response.bodyString());
    // With neither a given total nor one from the reply, the callback is asked but told nothing.
    EXPECT_GT(progress.asked, 0);
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(Transfer, GzipBodyThatDoesNotInflateIsAnError)
{
    Nginx nginx;
    Request request("bad gzip");
    const Response response = request.url(nginx.httpUrl("/bad-gzip")).get().execute();
    EXPECT_EQ(200, response.httpCode());
    EXPECT_EQ(61, response.curlCode()); // CURLE_BAD_CONTENT_ENCODING
    EXPECT_FALSE(response.isSuccessful());
    EXPECT_EQ("", response.bodyString());
    // The error text is set as well, so a caller that logs it can see why a reply with status 200
    // counts as failed.
    EXPECT_FALSE(request.getCurlError().empty());
}

// Whatever a peer sends, a body read into memory stops at its cap, counted as it arrives and once more when it
// is inflated; only downloads to files go on, unless a cap was asked for.
TEST_F(Transfer, BodiesStopAtTheirCap)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    // As good as endless: a sparse file of 1 TiB.
    const std::string endless = nginx.putFile("/files/endless.bin", "");
    // Growing the file this way writes no data, so it takes next to no disk space, yet nginx
    // serves it as 1 TiB of zeros.
    ASSERT_EQ(0, truncate(endless.c_str(), 1LL << 40));
    // Compressed, it is far below the default cap of 64 MiB, and inflated it is above it, so only
    // the count taken while inflating can stop it.
    nginx.putFile("/gzipped/bomb.json", gzipOfZeros(96 << 20));
    nginx.putFile("/files/exact.bin", bytes(1000));
    nginx.putFile("/files/over.bin", bytes(1001));
    nginx.putFile("/gzipped/exact.json", gzipOfZeros(1000));
    nginx.putFile("/gzipped/over.json", gzipOfZeros(1001));
    const long long defaultLimit = Request::DEFAULT_MEMORY_BODY_LIMIT;
    EXPECT_EQ(64LL << 20, defaultLimit);

    struct Case {
        const char* name;
        std::string path;
        long long limit; // 0: the default
        bool block;      // downloadBlock rather than execute
        int curlCode;
        size_t length;
    };
    const Case cases[] = {
        {"an endless body, in memory", "/files/endless.bin", 0, false, 63, 0},
        {"an endless body, as a block", "/files/endless.bin", 0, true, 63, 0},
        {"96 MiB inflated from a few KiB", "/gzipped/bomb.json", 0, false, 63, 0},
        {"exactly the cap", "/files/exact.bin", 1000, false, 0, 1000},
        {"one byte over", "/files/over.bin", 1000, false, 63, 0},
        {"inflated to exactly the cap", "/gzipped/exact.json", 1000, false, 0, 1000},
        {"inflated one byte over", "/gzipped/over.json", 1000, false, 63, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request request(c.name);
        request.url(nginx.tlsUrl("kwel.localhost", c.path)).get();
        if (c.limit > 0) {
            // Called only for cases with a cap of their own; the others have to be stopped by the
            // default.
            request.setBodyLimit(c.limit);
        }
        const Response response = c.block ? request.downloadBlock() : request.execute();
        EXPECT_EQ(c.curlCode, response.curlCode()) << request.getCurlError();
        // A body that passes the cap is dropped whole: the result is 0 bytes, not the first 1000.
        EXPECT_EQ(c.length, response.bodyString().size());
        // Tells a reached cap from other failures, and has to be false when the body has exactly
        // the size of the cap.
        EXPECT_EQ(c.curlCode != 0, response.bodyLimitExceeded());
        if (c.curlCode != 0) {
            // The message has to name the cap in bytes: 1000, or 67108864 for the default.
            const std::string named = std::to_string(c.limit > 0 ? c.limit : defaultLimit);
            EXPECT_NE(std::string::npos, request.getCurlError().find(named)) << request.getCurlError();
        }
    }

    // A file is bounded only by a cap of its own.
    TempDir dir;
    Request capped("capped file");
    capped.url(nginx.tlsUrl("kwel.localhost", "/files/over.bin")).get().setBodyLimit(1000);
    EXPECT_EQ(63, capped.download(dir.file("capped.bin")).curlCode());
    // Unlike a body in memory, the part already written stays in the file, but it may not exceed
    // the cap.
    EXPECT_LE(testsupport::readFile(dir.file("capped.bin")).size(), 1000u);
    // One byte more than the default cap for memory, which shows that this cap does not apply to
    // files.
    ASSERT_EQ(0, truncate(nginx.putFile("/files/large.bin", "").c_str(), (64 << 20) + 1));
    Request uncapped("file");
    EXPECT_EQ(0,
              uncapped.url(nginx.tlsUrl("kwel.localhost", "/files/large.bin"))
                  .get()
                  .download(dir.file("large.bin"))
                  .curlCode());
    // The size is asked from the file system, which saves reading 64 MiB back into memory.
    struct stat info;
    ASSERT_EQ(0, stat(dir.file("large.bin").c_str(), &info));
    EXPECT_EQ((64 << 20) + 1, info.st_size);

    // The endless bodies were cut off soon after the cap.
    nginx.stop();
    for (const Nginx::LogEntry& entry : nginx.accessLog()) {
        if (entry.uri == "/files/endless.bin") {
            // Looser than the 64 MiB cap, because nginx also counts what was still in buffers when
            // the client hung up, yet tiny beside 1 TiB.
            EXPECT_LT(entry.bytesSent, 256LL << 20);
        }
    }
}

// A transfer that began over TLS never follows a redirect to plain http; one that began in the clear may.
TEST_F(Transfer, RedirectsNeverLeaveHttps)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    nginx.putFile("/files/small.txt", "in the clear");
    TempDir dir;
    Request file("file");
    const Response refused = file.url(nginx.tlsUrl("kwel.localhost", "/redirect-http")).get().download(dir.file("a"));
    EXPECT_EQ(1, refused.curlCode()); // CURLE_UNSUPPORTED_PROTOCOL
    // Nothing of the refused redirect may end up in the target.
    EXPECT_EQ("", testsupport::readFile(dir.file("a")));
    Request block("block");
    EXPECT_EQ(1, block.url(nginx.tlsUrl("kwel.localhost", "/redirect-http")).get().downloadBlock().curlCode());

    Request plain("plain");
    const Response followed = plain.url(nginx.httpUrl("/redirect-http")).get().downloadBlock();
    EXPECT_EQ(0, followed.curlCode()) << plain.getCurlError();
    EXPECT_EQ("in the clear", followed.bodyString());

    // The server is stopped first, so that nothing more is written to its log while it is read.
    nginx.stop();
    int plainFetches = 0;
    for (const Nginx::LogEntry& entry : nginx.accessLog()) {
        plainFetches += entry.uri == "/files/small.txt" ? 1 : 0;
    }
    // The one fetch belongs to the request that began in the clear. The two that began over TLS
    // gave up before they asked the http address for anything.
    EXPECT_EQ(1, plainFetches);
}

TEST_F(Transfer, ResumedDownloadAppendsTheRangeAndReportsFromTheOffset)
{
    Nginx nginx({"drive.kwel.localhost"});
    useCa(nginx);
    const std::string content = bytes(1500);
    nginx.putFile("/files/part.bin", content);
    TempDir dir;
    const std::string path = dir.writeFile("part.bin", content.substr(0, 1000));
    ProgressRecorder progress;
    Request request("resume");
    // The file already holds bytes 0 to 999, so the range starts at 1000 and the reply brings the
    // other 500.
    request.url(nginx.tlsUrl("drive.kwel.localhost", "/files/part.bin")).get().addHeader("Range", "bytes=1000-");
    // The offset is 1000 and the total is left open. It becomes the offset plus the reply's
    // length, 1000 + 500 = 1500, and progress runs from 1000 rather than from 0.
    request.addProcessBar(&progress, false, 1000, 0);
    const Response response = request.download(path);
    ASSERT_EQ(0, response.curlCode()) << request.getCurlError();
    EXPECT_EQ(206, response.httpCode());
    // The file is closed by the time download returns, so reading it back below sees every byte.
    EXPECT_FALSE(response.isFile());
    EXPECT_EQ(content, testsupport::readFile(path));
    ASSERT_FALSE(progress.reports.empty());
    for (const auto& report : progress.reports) {
        EXPECT_EQ(1500.0, report.first);
        EXPECT_GE(report.second, 1000.0);
        EXPECT_LE(report.second, 1500.0);
    }
    EXPECT_EQ(1500.0, progress.reports.back().second);
}

TEST_F(Transfer, UnsatisfiableRangeIs416WithoutAnException)
{
    Nginx nginx;
    nginx.putFile("/files/part.bin", bytes(100));
    Request request("416");
    const Response response =
        request.url(nginx.httpUrl("/files/part.bin")).get().addHeader("Range", "bytes=5000-").execute();
    // A range beyond the 100 bytes of the file is the server's answer, not a failed transfer: the
    // curl code is 0, and the caller learns of it from the status.
    EXPECT_EQ(0, response.curlCode());
    EXPECT_EQ(416, response.httpCode());
    EXPECT_FALSE(response.isSuccessful());
}

TEST_F(Transfer, RedirectsAreFollowedOnlyByDownloads)
{
    Nginx nginx;
    nginx.putFile("/files/small.txt", "redirected here");
    Request plain("api");
    // execute hands the redirect itself to the caller, while downloadBlock and download below go
    // on to its target.
    EXPECT_EQ(302, plain.url(nginx.httpUrl("/redirect")).get().execute().httpCode());

    Request block("block");
    const Response blockResponse = block.url(nginx.httpUrl("/redirect")).get().downloadBlock();
    EXPECT_EQ(200, blockResponse.httpCode());
    EXPECT_EQ("redirected here", blockResponse.bodyString());

    TempDir dir;
    Request file("file");
    const Response fileResponse = file.url(nginx.httpUrl("/redirect")).get().download(dir.file("small.txt"));
    EXPECT_EQ(200, fileResponse.httpCode());
    EXPECT_EQ("redirected here", testsupport::readFile(dir.file("small.txt")));
    // Set by download itself; the test does nothing else to mark this request.
    EXPECT_TRUE(file.getNonHttpInfo().download);
}

// A block read follows redirects and hands over the last reply's body: that reply's Content-Encoding alone says
// whether the body is inflated, whatever a redirect before it said of its own body.
TEST_F(Transfer, TheFinalReplyDecidesWhetherABlockIsInflated)
{
    const std::string text = "the final reply's own text";
    // /<redirect's encoding>/<final reply's encoding>: redirected once to /final/<final reply's encoding>.
    FaultServer server([&](const Exchange& exchange) {
        const std::string& target = exchange.target;
        if (target.rfind("/final/", 0) == 0) {
            if (target == "/final/gzip") {
                return FaultServer::reply(200, gzipOf(text), {{"Content-Encoding", "gzip"}});
            }
            return FaultServer::reply(200, text);
        }
        // For "/gzip/plain" the second slash is at 5, which gives the redirect's encoding "gzip"
        // and the Location "/final/plain".
        const size_t slash = target.find('/', 1);
        const std::string redirect = target.substr(1, slash - 1);
        const std::string moved = "moved";
        return FaultServer::reply(302, redirect == "gzip" ? gzipOf(moved) : moved,
                                  {{"Location", "/final" + target.substr(slash)}, {"Content-Encoding", redirect}});
    });
    // The mixed pairs are the telling ones. If the redirect's header counted, "/gzip/plain" would
    // try to inflate plain text and "/identity/gzip" would return compressed bytes.
    for (const char* path : {"/identity/plain", "/identity/gzip", "/gzip/plain", "/gzip/gzip"}) {
        SCOPED_TRACE(path);
        Request request(path);
        const Response response = request.url(server.url(path)).get().downloadBlock();
        EXPECT_EQ(0, response.curlCode()) << request.getCurlError();
        EXPECT_EQ(200, response.httpCode());
        EXPECT_EQ(text, response.bodyString());
    }
    // Four paths, each with its redirect and its final reply.
    EXPECT_EQ(8u, server.exchanges().size());
}

TEST_F(Transfer, OnlyHttpAndHttpsWithALimitedNumberOfRedirects)
{
    Nginx nginx;
    struct Case {
        const char* name;
        std::string url;
        int curlCode;
    };
    const Case cases[] = {
        {"redirect to ftp", nginx.httpUrl("/redirect-ftp"), 1}, // CURLE_UNSUPPORTED_PROTOCOL
        {"redirect loop", nginx.httpUrl("/loop"), 47},          // CURLE_TOO_MANY_REDIRECTS
        {"file URL", "file:///etc/hostname", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        Request request(c.name);
        // downloadBlock is used because it follows redirects. The limit on protocols holds for the
        // first URL as well as for a redirect's target, and a loop ends with an error instead of
        // running on.
        const Response response = request.url(c.url).get().downloadBlock();
        EXPECT_EQ(c.curlCode, response.curlCode());
        EXPECT_FALSE(response.isSuccessful());
    }
}

TEST_F(Transfer, NotFoundIsAReplyAndItsConnectionIsReused)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    nginx.putFile("/files/small.txt", "x");
    Request missing("404");
    const Response notFound = missing.url(nginx.tlsUrl("kwel.localhost", "/files/missing.txt")).get().execute();
    EXPECT_EQ(0, notFound.curlCode());
    EXPECT_EQ(404, notFound.httpCode());
    EXPECT_FALSE(notFound.isSuccessful());
    Request found("200");
    EXPECT_EQ(200, found.url(nginx.tlsUrl("kwel.localhost", "/files/small.txt")).get().execute().httpCode());
    nginx.stop();
    const auto log = nginx.accessLog();
    ASSERT_EQ(2u, log.size());
    // The same connection number means that the 404 left the handle fit for reuse: it went back to
    // the pool, and the second request took it with its open connection.
    EXPECT_EQ(log[0].connection, log[1].connection);
    EXPECT_EQ("HTTP/2.0", log[1].protocol);
}

TEST_F(Transfer, PooledHandleIsReusedUntilALibcurlError)
{
    FaultServer server([](const Exchange& exchange) {
        return exchange.target == "/stall" ? FaultServer::fault(FaultServer::Behaviour::Stall)
                                           : FaultServer::reply(200, "ok");
    });
    // Makes a new Request each time, so a shared connection can only come from the pool. The
    // timeout of one second keeps the stalled case short.
    auto run = [&](const std::string& path) {
        Request request(path);
        request.url(server.url(path)).get();
        request.setTimeOut(1);
        return request.execute();
    };
    run("/a");
    run("/b");
    EXPECT_THROW(run("/stall"), NuboHttpException);
    run("/c");
    const std::vector<Exchange> exchanges = server.exchanges();
    ASSERT_EQ(4u, exchanges.size());
    // The server numbers its connections from 1. Even the request that stalls starts out on the
    // shared one, and only its failure ends it.
    EXPECT_EQ(1, exchanges[0].connection);
    EXPECT_EQ(1, exchanges[1].connection);
    EXPECT_EQ(1, exchanges[2].connection);
    // The handle that timed out was destroyed with its connection.
    EXPECT_EQ(2, exchanges[3].connection);
}

TEST_F(Transfer, UrlWithoutADottedNameIsNeverPooled)
{
    FaultServer server;
    for (int i = 0; i < 2; ++i) {
        Request request("single label");
        EXPECT_EQ(200,
                  request.url("http://localhost:" + std::to_string(server.port()) + "/x").get().execute().httpCode());
    }
    // The host finder returns an empty text for a name without a dot, and the pool accepts no
    // handle under an empty name. Each request therefore opens a connection of its own.
    EXPECT_EQ(2, server.connections());
}

TEST_F(Transfer, TransportFailuresBecomeExceptionsOrCodes)
{
    using Behaviour = FaultServer::Behaviour;
    struct Case {
        const char* name;
        Behaviour behaviour;
        int curlCode;
        int kind; // 0: returned, not thrown
    };
    // In libcurl's terms: 28 is a timeout, 18 a body shorter than announced, 56 a failed receive
    // and 52 an empty reply. The first three are thrown, the last is returned, so callers have to
    // handle both ways.
    const Case cases[] = {
        {"accept and stall", Behaviour::Stall, 28, NuboHttpException::SOCKET_TIMEOUT},
        {"short body", Behaviour::ShortBody, 18, NuboHttpException::TRANSFER_FAILURE},
        {"reset mid-body", Behaviour::ResetMidBody, 56, NuboHttpException::TRANSFER_FAILURE},
        {"close without a reply", Behaviour::CloseWithoutReply, 52, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server([&](const Exchange&) { return FaultServer::fault(c.behaviour, std::string(2000, 'b')); });
        Request request(c.name);
        request.url(server.url("/x")).get();
        request.setTimeOut(1);
        if (c.kind == 0) {
            // Nothing is thrown here. A caller who looks at the status alone would find 0, so the
            // curl code has to be checked.
            const Response response = request.execute();
            EXPECT_EQ(c.curlCode, response.curlCode());
            EXPECT_EQ(0, response.httpCode());
            continue;
        }
        try {
            request.execute();
            // Reached when execute returns normally; without it, a missing exception would go
            // unnoticed.
            ADD_FAILURE() << "no exception";
        } catch (const NuboHttpException& e) {
            EXPECT_EQ(c.curlCode, e.getCurlCode());
            EXPECT_EQ(c.kind, e.getErrType());
            // All three failures invite another attempt, whichever of the two kinds they are.
            EXPECT_TRUE(e.needRetry());
            EXPECT_STRNE("", e.what());
        }
    }

    RefusedPort refused;
    Request request("refused");
    try {
        request.url(refused.url("/x")).get().execute();
        ADD_FAILURE() << "no exception";
    } catch (const NuboHttpException& e) {
        // CURLE_COULDNT_CONNECT. The exception keeps it apart from getCode, which stays 0 because
        // no server answered.
        EXPECT_EQ(7, e.getCurlCode());
        EXPECT_TRUE(e.isConnectException());
        EXPECT_EQ(0, e.getCode());
    }
}

TEST_F(Transfer, HeaderLinesGoOutAsNameColonValue)
{
    FaultServer server;
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    Request request("headers");
    request.url(server.url("/h")).get();
    // A repeated name adds a second line instead of replacing the first, and a bool is sent as the
    // word "true".
    request.addHeader("X-A", "1").addHeader("X-Flag", true).addHeader("X-Twice", "one").addHeader("X-Twice", "two");
    request.addHeader("X-Empty", "").addHeader("X-Text", std::string("a b"));
    request.execute();
    const auto records = recorder->records();
    ASSERT_EQ(1u, records.size());
    const auto& lines = records[0].reqHeaders;
    // The lines have no space after the colon, so a search for "X-A: 1" would find nothing.
    for (const char* line : {"X-A:1", "X-Flag:true", "X-Twice:one", "X-Twice:two", "X-Text:a b"}) {
        EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), line)) << line;
    }
    const Exchange exchange = server.exchanges().at(0);
    EXPECT_EQ("true", exchange.header("X-Flag"));
    // libcurl sends no header for a line with an empty value.
    EXPECT_FALSE(exchange.hasHeader("X-Empty"));
}

TEST_F(Transfer, MethodsAndBodiesOnTheWire)
{
    FaultServer server;
    // The first 7 bytes are the JSON text. The body borrows this buffer with length 7, so "tail"
    // must not be sent, and the string has to live until execute has returned.
    const std::string borrowed = "{\"b\":2}tail";
    Request post("post");
    post.url(server.url("/p")).post(RequestBody("application/json", borrowed.data(), 7, RequestBody::BODY_TYPE_DATA));
    EXPECT_EQ("POST", post.getMethodName());
    post.execute();
    Request put("put");
    // This kind counts as a file upload, but the string is the content itself. With
    // BODY_TYPE_FILE_ONLY it would be taken as a path.
    put.url(server.url("/u")).put(RequestBody("text/plain", std::string("block"), RequestBody::BODY_TYPE_FILE));
    EXPECT_TRUE(put.getNonHttpInfo().fileUpload);
    put.execute();
    Request del("delete");
    // A body made from an empty JSON value has no bytes, and the request still states a
    // Content-Length of 0.
    del.url(server.url("/d")).del(RequestBody(JsonQtValue()));
    EXPECT_EQ("DEL", del.getMethodName());
    del.execute();
    Request get("get");
    // The later call wins: it replaces the verb and drops the body that post had set.
    get.url(server.url("/g")).post(RequestBody()).get();
    get.execute();

    const std::vector<Exchange> exchanges = server.exchanges();
    ASSERT_EQ(4u, exchanges.size());
    EXPECT_EQ("POST", exchanges[0].method);
    EXPECT_EQ("{\"b\":2}", exchanges[0].body);
    EXPECT_EQ("PUT", exchanges[1].method);
    EXPECT_EQ("block", exchanges[1].body);
    EXPECT_EQ("DELETE", exchanges[2].method);
    EXPECT_EQ("0", exchanges[2].header("Content-Length"));
    EXPECT_EQ("GET", exchanges[3].method);
    EXPECT_EQ("", exchanges[3].body);
}

TEST_F(Transfer, FileStreamedPutSendsTheFileOnEveryAttempt)
{
    FaultServer server;
    TempDir dir;
    const std::string content = bytes(4096);
    const std::string path = dir.writeFile("upload.bin", content);
    ProgressRecorder progress;
    Request request("put file");
    request.url(server.url("/upload"))
        .put(RequestBody("application/octet-stream", path, RequestBody::BODY_TYPE_FILE_ONLY));
    // True marks an upload. The total of 4096 is given by the caller, since the reply cannot tell
    // how much is to be sent.
    request.addProcessBar(&progress, true, 0, 4096);
    EXPECT_TRUE(request.execute().isSuccessful());
    // The same request again, as in a retry. The file has to be read from its start, or the second
    // PUT would have nothing left to send.
    EXPECT_TRUE(request.execute().isSuccessful());
    const std::vector<Exchange> exchanges = server.exchanges();
    ASSERT_EQ(2u, exchanges.size());
    for (const Exchange& exchange : exchanges) {
        EXPECT_EQ("PUT", exchange.method);
        EXPECT_EQ("4096", exchange.header("Content-Length"));
        // Compared inside EXPECT_TRUE so that a mismatch does not print both bodies of 4096 bytes.
        EXPECT_TRUE(exchange.body == content);
    }
    ASSERT_FALSE(progress.reports.empty());
    EXPECT_EQ(4096.0, progress.reports.back().first);
    EXPECT_EQ(4096.0, progress.reports.back().second);
}

TEST_F(Transfer, UploadOfAFileThatCannotBeOpenedSendsNothing)
{
    FaultServer server;
    TempDir dir;
    Request request("missing file");
    request.url(server.url("/upload"))
        .put(RequestBody("application/octet-stream", dir.file("missing.bin"), RequestBody::BODY_TYPE_FILE_ONLY));
    const Response response = request.execute();
    EXPECT_FALSE(response.isSuccessful());
    // -1 is the code of a fresh response: no transfer was started. The file is opened before any
    // connection is made, so the server sees nobody.
    EXPECT_EQ(-1, response.curlCode());
    EXPECT_NE(std::string::npos, request.getCurlError().find("missing.bin"));
    EXPECT_EQ(0, server.connections());
}

TEST_F(Transfer, CancelledBeforeAnyReport)
{
    Nginx nginx;
    nginx.putFile("/files/big.bin", bytes(1 << 20));
    // This recorder says "cancel" from the first question on. That no report follows shows that
    // the question comes before the report.
    ProgressRecorder progress(true);
    Request request("cancel");
    request.url(nginx.httpUrl("/files/big.bin")).get().addProcessBar(&progress, false, 0, 1 << 20);
    // A cancelled transfer is returned as a code, so this call needs no try block.
    const Response response = request.execute();
    EXPECT_EQ(42, response.curlCode()); // CURLE_ABORTED_BY_CALLBACK
    EXPECT_GT(progress.asked, 0);
    EXPECT_TRUE(progress.reports.empty());
}

TEST_F(Transfer, Http2FramingErrorIsRepeatedOnceWithTwoDumps)
{
    FaultServer server(
        [](const Exchange&) { return FaultServer::fault(FaultServer::Behaviour::Http2GoAway, "partial"); });
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    Request request("h2 error");
    const Response response = request.url(server.url("/x")).get().execute();
    EXPECT_EQ(16, response.curlCode()); // CURLE_HTTP2
    // One call to execute made two requests: the framing error is worth exactly one repeat, and
    // since that fails too, its error reaches the caller. Each attempt leaves a dump record.
    EXPECT_EQ(2u, server.exchanges().size());
    ASSERT_EQ(2u, recorder->records().size());
    EXPECT_EQ(16, recorder->records()[1].curlCode);
}

TEST_F(Transfer, DownloadRepeatAfterHttp2ErrorDropsTheFirstAttemptsBytes)
{
    // By path, and into a descriptor that the caller holds (whose file the path no longer names).
    struct Form {
        const char* name;
        std::function<Response(Request&, const std::string& path)> download;
    };
    const Form forms[] = {
        {"a path", [](Request& request, const std::string& path) { return request.download(path); }},
        {"a held descriptor",
         [](Request& request, const std::string& path) {
             const int held = ::open(path.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
             // The open descriptor still leads to the file after the rename. Code that opened the
             // path again would write to a new file, and the content checks below would fail.
             EXPECT_EQ(0, ::rename(path.c_str(), (path + ".moved").c_str()));
             // download leaves the descriptor open, since it belongs to the caller, who closes it
             // afterwards.
             const Response response = request.download(held);
             ::close(held);
             // Back under its old name, so that the checks shared by both forms can read it by
             // path.
             EXPECT_EQ(0, ::rename((path + ".moved").c_str(), path.c_str()));
             return response;
         }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        // Declared before the server, whose handler uses it by reference, so it outlives the
        // server.
        int calls = 0;
        FaultServer server([&](const Exchange&) {
            return ++calls == 1 ? FaultServer::fault(FaultServer::Behaviour::Http2GoAway, "partial")
                                : FaultServer::reply(200, "complete body");
        });
        TempDir dir;
        const std::string path = dir.writeFile("target.bin", "kept:");
        Request request("repeat");
        const Response response = form.download(request.url(server.url("/file")).get(), path);
        EXPECT_EQ(0, response.curlCode());
        // The bytes "partial" of the first attempt are gone and the 5 bytes "kept:" are still
        // there: the file is cut back to its length before the download, not to zero.
        EXPECT_EQ("kept:complete body", testsupport::readFile(path));

        // Both attempts failing: the file holds one copy of what the last one wrote.
        FaultServer failing(
            [](const Exchange&) { return FaultServer::fault(FaultServer::Behaviour::Http2GoAway, "partial"); });
        Request twice("twice");
        EXPECT_EQ(16, form.download(twice.url(failing.url("/file")).get(), path).curlCode());
        // This download starts with the 18 bytes left by the one before. Without the cut between
        // its two attempts, "partial" would appear twice.
        EXPECT_EQ("kept:complete bodypartial", testsupport::readFile(path));
    }
}

TEST_F(Transfer, ExternalProxyTakesPrecedence)
{
    FaultServer target;
    FaultServer proxy;
    const std::string targetUrl = "http://files.kwel.localhost:" + std::to_string(target.port()) + "/x";
    const std::string proxyAddress = "127.0.0.1:" + std::to_string(proxy.port());

    // A per-request proxy alone: the request goes to it in absolute form.
    Request perRequest("per request");
    perRequest.url(targetUrl).get().setProxy(proxyAddress);
    EXPECT_TRUE(perRequest.hasProxy());
    perRequest.execute();
    ASSERT_EQ(1u, proxy.exchanges().size());
    // A proxy is given the full URL as its target, where a server reached directly is given just
    // the path.
    EXPECT_EQ(targetUrl, proxy.exchanges()[0].target);

    // SOCKS4 from the settings wins over the per-request HTTP proxy.
    HttpConfig::setNuboExtProxy("127.0.0.1", proxy.port(), "", "", HttpConfig::PROXY_SOCKS4);
    Request socks("socks4");
    // Port 1 is not the proxy server's port, so a request sent to this address would not show up
    // in the count below.
    socks.url(targetUrl).get().setProxy("127.0.0.1:1");
    socks.setTimeOut(5);
    // Whether the request succeeds does not matter here; what counts is that it reached the proxy
    // and spoke SOCKS4.
    try {
        socks.execute();
    } catch (const NuboException&) {
    }
    ASSERT_EQ(2u, proxy.exchanges().size());
    EXPECT_EQ("SOCKS4", proxy.exchanges()[1].method);

    // Credentials only when both the user name and the password are set.
    struct Case {
        const char* user;
        const char* password;
        bool credentials;
    };
    // A user name with an empty password must send no Proxy-Authorization at all, rather than half
    // of the credentials.
    for (const Case& c : {Case{"user", "", false}, Case{"user", "secret", true}}) {
        SCOPED_TRACE(c.password);
        HttpConfig::setNuboExtProxy("127.0.0.1", proxy.port(), c.user, c.password, HttpConfig::PROXY_HTTP);
        Request request("credentials");
        request.url(targetUrl).get().execute();
        // The proxy has served earlier requests in this test, so the newest entry is the one to
        // look at.
        const Exchange exchange = proxy.exchanges().back();
        EXPECT_EQ(c.credentials, exchange.hasHeader("Proxy-Authorization"));
        if (c.credentials) {
            EXPECT_EQ("Basic " + QByteArray("user:secret").toBase64().toStdString(),
                      exchange.header("Proxy-Authorization"));
        }
    }

    // A proxy type with an empty host switches every proxy off, the per-request one included.
    HttpConfig::setNuboExtProxy("", 0, "", "", HttpConfig::PROXY_HTTP);
    // Taken before the direct request, so that an unchanged count proves that the proxy was passed
    // by.
    const size_t proxied = proxy.exchanges().size();
    Request direct("direct");
    EXPECT_EQ(200, direct.url(targetUrl).get().setProxy(proxyAddress).execute().httpCode());
    EXPECT_EQ(proxied, proxy.exchanges().size());
    // This is the first request the target gets to see; the ones before it all ended at the proxy.
    EXPECT_EQ(1u, target.exchanges().size());
}

TEST_F(Transfer, HookedRequestKeepsItsNameAndConnectsToTheAddress)
{
    // nginx only on 127.0.0.2: the name alone would reach 127.0.0.1.
    Nginx nginx({"account.kwel.localhost"}, "127.0.0.2");
    useCa(nginx);
    nginx.putFile("/files/small.txt", "through the hook");
    DNSHook::startDnsHook();
    ASSERT_TRUE(DNSHook::dnsHookEnabled());
    // Both names lead to the same nginx, which has a certificate for just the first. The second
    // then fails over its name and not over a missing server.
    DNSHook::addIPToDnsHook("account.kwel.localhost", "127.0.0.2");
    DNSHook::addIPToDnsHook("kwel.localhost", "127.0.0.2");

    Request request("hooked");
    request.url(nginx.tlsUrl("account.kwel.localhost", "/files/small.txt")).get();
    request.setDnsHooked(true);
    const Response response = request.execute();
    ASSERT_EQ(0, response.curlCode()) << request.getCurlError();
    EXPECT_EQ("through the hook", response.bodyString());

    // The certificate is still checked against the name: nginx has none for this one.
    Request wrongName("hooked, wrong certificate");
    wrongName.url(nginx.tlsUrl("kwel.localhost", "/files/small.txt")).get();
    wrongName.setDnsHooked(true);
    EXPECT_EQ(60, wrongName.execute().curlCode());

    // An attempt that names its own address is not moved by what another thread maps meanwhile.
    DNSHook::addIPToDnsHook("account.kwel.localhost", "127.0.0.3");
    Request ownAddress("hooked, own address");
    ownAddress.url(nginx.tlsUrl("account.kwel.localhost", "/files/small.txt")).get();
    ownAddress.setDnsHooked(true, "127.0.0.2");
    const Response owned = ownAddress.execute();
    ASSERT_EQ(0, owned.curlCode()) << ownAddress.getCurlError();
    EXPECT_EQ("through the hook", owned.bodyString());

    nginx.stop();
    const auto log = nginx.accessLog();
    // Two entries for three requests: the one with the wrong certificate failed in the TLS
    // handshake, before any HTTP was sent.
    ASSERT_EQ(2u, log.size());
    // The name and not the address was sent in the handshake, and nginx picks its certificate by
    // it.
    EXPECT_EQ("account.kwel.localhost", log[0].serverName);
}

TEST_F(Transfer, AddressTargetIsCheckedAgainstTheHostHeader)
{
    // On 127.0.0.2, so that a connection made to the name instead of the address would be refused.
    Nginx nginx({"account.kwel.localhost"}, "127.0.0.2");
    useCa(nginx);
    nginx.putFile("/files/small.txt", "by address");
    const std::string addressUrl = "https://127.0.0.2:" + std::to_string(nginx.tlsPort()) + "/files/small.txt";
    struct Case {
        const char* name;
        const char* hostHeader; // null: none
        bool ignoreSSL;
        int curlCode;
    };
    // Despite its name, the flag does not switch the check off. It moves the check from the
    // address in the URL to the name in the Host header, so a missing header or a name without a
    // certificate still fails with 60.
    const Case cases[] = {
        {"host header names the certificate", "account.kwel.localhost", true, 0},
        {"no host header", nullptr, true, 60},
        {"host header naming another certificate", "kwel.localhost", true, 60},
        {"flag not set", "account.kwel.localhost", false, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Request request(c.name);
        request.url(addressUrl).get();
        if (c.hostHeader) {
            // In lower case, so the lookup of the Host header must not depend on case.
            request.addHeader("host", c.hostHeader);
        }
        request.setIgnoreSSL(c.ignoreSSL);
        const Response response = request.execute();
        EXPECT_EQ(c.curlCode, response.curlCode()) << request.getCurlError();
        // The name used for the check must not replace the address in the URL that callers read
        // back.
        EXPECT_EQ(addressUrl, request.getUrl());
    }
}

TEST_F(Transfer, TransferFactsShowTheLastAttempt)
{
    FaultServer first;
    // An empty handler leaves the server with its built-in reply. The other loopback address tells
    // the two attempts apart in the records.
    FaultServer second(FaultServer::Handler(), "127.0.0.3");
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    Request request("two attempts");
    request.url(first.url("/x")).get().execute();
    // The count comes from the caller: it is set between the attempts and appears in the second
    // record.
    request.setRetryTimes(1);
    request.url(second.url("/x"));
    request.execute();
    const auto records = recorder->records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("127.0.0.1", records[0].easyInfo.remoteIp);
    // The same Request served both attempts, so its facts have to be renewed each time, or the
    // first address would show up again.
    EXPECT_EQ("127.0.0.3", records[1].easyInfo.remoteIp);
    EXPECT_EQ(second.port(), records[1].easyInfo.remotePort);
    EXPECT_EQ("127.0.0.1", records[1].easyInfo.localIp);
    EXPECT_EQ(1, records[1].nonHttpInfo.retryTimes);
}

} // namespace

TEST_F(Transfer, BodyGateDecidesEachReplyOfADownload)
{
    // The gate restarts a 200, appends a 206 and drops everything else; it sees each reply once.
    struct Asked {
        int status;
        long long fileLength;
        std::string firstHeader;
    };
    std::vector<Asked> asked;
    // Notes each question before it answers, so the test can check how often the gate was asked
    // and what it was told.
    const BodyGate gate = [&](int status, const std::vector<std::string>& headers, long long length) {
        asked.push_back({status, length, headers.empty() ? std::string() : headers.front()});
        if (status == 200) {
            return BodyAction::Restart;
        }
        if (status == 206) {
            return BodyAction::Append;
        }
        return status == 409 ? BodyAction::Refuse : BodyAction::Discard;
    };
    FaultServer server([](const Exchange& exchange) {
        if (exchange.target == "/moved") {
            return FaultServer::reply(302, "moved body", {{"Location", "/whole"}});
        }
        if (exchange.target == "/whole") {
            return FaultServer::reply(200, "whole");
        }
        if (exchange.target == "/range") {
            return FaultServer::reply(206, "-tail", {{"Content-Range", "bytes 4-8/9"}});
        }
        return FaultServer::reply(exchange.target == "/refused" ? 409 : 403, "error page");
    });
    struct Case {
        const char* name;
        const char* path;
        int curlCode;
        int status;
        const char* file;
        size_t asks;
    };
    // "/moved" is asked about twice, once for the 302 and once for the 200 behind it. Refusing
    // gives 23, CURLE_WRITE_ERROR, while a dropped error page still ends with curl code 0.
    const Case cases[] = {
        {"a redirect's body is dropped, the 200 replaces the file", "/moved", 0, 200, "whole", 2},
        {"a 206 is appended", "/range", 0, 206, "kept-tail", 1},
        {"an error page is dropped", "/denied", 0, 403, "kept", 1},
        {"a refused body ends the transfer", "/refused", 23, 409, "kept", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The gate adds to one list for all cases, so each case has to start with an empty one.
        asked.clear();
        TempDir dir;
        const std::string path = dir.writeFile("target", "kept");
        Request request("gate");
        request.url(server.url(c.path)).get().setBodyGate(gate);
        const Response response = request.download(path);
        EXPECT_EQ(c.curlCode, response.curlCode());
        EXPECT_EQ(c.status, response.httpCode());
        EXPECT_EQ(c.file, testsupport::readFile(path));
        ASSERT_EQ(c.asks, asked.size());
        // 4 is the length of "kept", the file's content when the gate is first asked. The
        // assertion on the size above makes sure that there is a first entry.
        EXPECT_EQ(4, asked.front().fileLength);
        EXPECT_EQ(0u, asked.front().firstHeader.rfind("HTTP/1.1 ", 0));
    }

    // A repeat after HTTP/2's framing error starts from nothing when the first attempt restarted the file.
    int calls = 0;
    FaultServer goAway([&](const Exchange&) {
        return ++calls == 1 ? FaultServer::fault(FaultServer::Behaviour::Http2GoAway, "partial")
                            : FaultServer::reply(206, "tail", {{"Content-Range", "bytes 4-7/8"}});
    });
    TempDir dir;
    const std::string path = dir.writeFile("target", "kept");
    Request request("repeat");
    request.url(goAway.url("/file")).get().setBodyGate(gate);
    EXPECT_EQ(0, request.download(path).curlCode());
    // Not "kepttail": the first attempt had already emptied the file, so the old bytes were gone
    // and the repeat could not bring them back.
    EXPECT_EQ("tail", testsupport::readFile(path));
}

namespace {

// The file as an observer is told of it: what a digest taken while the bytes stream would have been fed.
class FileModel : public BodyObserver {
public:
    // An observer is not told of bytes that were there before the download, so the caller has to
    // pass them in.
    explicit FileModel(std::string held) : content(std::move(held)) {}
    void restart() override { content.clear(); }
    void append(const char* data, size_t length) override { content.append(data, length); }
    void mark() override { marked = content; }
    // Goes back to the last mark and thereby drops what a failed attempt had added. Without a mark
    // so far, the content becomes empty.
    void rewind() override { content = marked; }

    std::string content;
    std::string marked;
};

} // namespace

TEST_F(Transfer, ABodyObserverIsToldExactlyWhatTheFileKeeps)
{
    const BodyGate resume = [](int status, const std::vector<std::string>&, long long) {
        if (status == 200) {
            return BodyAction::Restart;
        }
        if (status == 206) {
            return BodyAction::Append;
        }
        return status == 409 ? BodyAction::Refuse : BodyAction::Discard;
    };
    std::mutex mutex;
    std::map<std::string, int> calls;
    FaultServer server([&](const Exchange& exchange) {
        int call = 0;
        {
            // Requests may be handled on the server's threads, so the map is locked, but only
            // while counting and not while the reply is built.
            const std::lock_guard<std::mutex> lock(mutex);
            call = ++calls[exchange.target];
        }
        const std::string& target = exchange.target;
        if (target == "/moved") {
            return FaultServer::reply(302, "moved body", {{"Location", "/whole"}});
        }
        if (target == "/whole") {
            return FaultServer::reply(200, "whole");
        }
        if (target == "/range") {
            return FaultServer::reply(206, "-tail", {{"Content-Range", "bytes 5-9/10"}});
        }
        // Every "/goaway" target fails on its first call, and "/goaway-twice" on its repeat as
        // well. The branches for the other two are therefore reached on the second call.
        if (target.rfind("/goaway", 0) == 0 && (call == 1 || target == "/goaway-twice")) {
            return FaultServer::fault(FaultServer::Behaviour::Http2GoAway, "partial");
        }
        if (target == "/goaway-then-range") {
            return FaultServer::reply(206, "tail", {{"Content-Range", "bytes 5-8/9"}});
        }
        if (target == "/goaway-then-whole") {
            return FaultServer::reply(200, "complete body");
        }
        return FaultServer::reply(target == "/refused" ? 409 : 403, "error page");
    });
    struct Case {
        const char* name;
        const char* path;
        bool gated;
        std::string file;
    };
    // In "/goaway-then-range" the first attempt restarts the file and breaks off, so the 206 is
    // added to nothing: "tail". In "/goaway-then-whole" no gate restarts it, so the repeat goes on
    // from "kept:".
    const Case cases[] = {
        {"a redirect's body is dropped, the 200 starts afresh", "/moved", true, "whole"},
        {"a 206 is appended", "/range", true, "kept:-tail"},
        {"an error page is dropped", "/denied", true, "kept:"},
        {"a refused body is never written", "/refused", true, "kept:"},
        {"without a gate every body is appended", "/denied", false, "kept:error page"},
        {"a repeat after a restart starts from nothing", "/goaway-then-range", true, "tail"},
        {"a repeat cuts back to what the file held", "/goaway-then-whole", false, "kept:complete body"},
        {"two failed attempts keep the last one's bytes", "/goaway-twice", false, "kept:partial"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.writeFile("target", "kept:");
        // Starts with the same text as the file, or the two would differ before the first byte
        // arrives.
        FileModel observer("kept:");
        Request request("observed");
        // The request gets a bare pointer, so the observer has to outlive the download.
        request.url(server.url(c.path)).get().setBodyObserver(&observer);
        if (c.gated) {
            request.setBodyGate(resume);
        }
        // The result is not looked at, because some of the cases are meant to fail; the file and
        // its observer have to agree even then.
        request.download(path);
        EXPECT_EQ(c.file, testsupport::readFile(path));
        // Held against the same text as the file, so a digest fed by these calls would match the
        // bytes on disk.
        EXPECT_EQ(c.file, observer.content);
    }
}
