/*
 * Checks the HTTP client against local servers that answer well, badly or not at all: which
 * outcomes count as success, what is sent, which URLs are accepted and which TLS peers are
 * trusted. Most tests first call useDeployment, which loads the settings and drops the shared
 * network manager, and then post, which sends one request and runs until its callback has come. A
 * response code of -1 means still pending, 0 success and 1 failure.
 */
#include "dzeldeployment.h"
#include "dzelhttpconnect.h"

#include "dzeltest.h"
#include "support/emulator.h"
#include "support/faultserver.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QUrl>

#include <memory>
#include <string>

using dzelsdk::DzelHttpConnect;
using dzelsdk::DzelHttpMgr;
using dzelsdk::DzelRequestParam;
using testsupport::FaultServer;

namespace {

// The callback receives nothing but the connection, so what it saw is passed to post through these
// two variables.
DzelHttpConnect* finished = nullptr;
int callbacks = 0;

void recordCallback(DzelHttpConnect* connection)
{
    finished = connection;
    ++callbacks;
}

// Requests go out with a one-second transfer timeout and, when given, the CA file. The thread's connections
// share one network manager, which keeps the TLS connections it has verified: it starts afresh, so that none
// made under another deployment is reused.
void useDeployment(const testsupport::TempDir& dir, const std::string& caFile = std::string())
{
    // Without a CA file the entry is an empty string. The short timeout keeps the stalled-server
    // case to about a second.
    const std::string path =
        dir.writeFile("deployment.json", "{\"caFile\": \"" + caFile + "\", \"statistics\": {\"timeoutSeconds\": 1}}");
    ASSERT_TRUE(dzelsdk::DzelDeployment::loadFrom(QString::fromStdString(path)));
    DzelHttpMgr::release();
}

// The code starts at -2, a value that no test expects from a connection, so an outcome that was
// never filled in cannot pass for a real one.
struct Outcome {
    int code = -2;
    QString result;
};

// Posts `body` to `url` and waits for the callback.
Outcome post(const std::string& url, const QByteArray& body = QByteArray(), bool compress = false)
{
    dzeltest::ensureApplication();
    // Both are reset for each request; otherwise the wait below would end at once on the previous
    // callback.
    finished = nullptr;
    callbacks = 0;
    DzelRequestParam param;
    param.url = QString::fromStdString(url);
    param.body = body;
    param.callbackTag = "tag";
    param.callback = recordCallback;
    param.compress = compress;
    // The caller owns the connection. It must live until the callback has come and the outcome has
    // been copied.
    std::unique_ptr<DzelHttpConnect> connection(DzelHttpMgr::getInstance()->sendRequest(param));
    // The code must still be pending here: even a request that is refused outright reports its
    // failure later, not from inside sendRequest.
    EXPECT_EQ(-1, connection->getReponseCode());
    EXPECT_TRUE(dzeltest::waitUntil([] { return finished != nullptr; }));
    EXPECT_EQ(connection.get(), finished);
    EXPECT_EQ("tag", connection->callbackTag());
    return Outcome{connection->getReponseCode(), connection->getResponseResult()};
}

TEST(DzelHttpConnect, OnlyA200WithoutANetworkErrorSucceeds)
{
    testsupport::TempDir dir;
    useDeployment(dir);
    FaultServer target;
    // The handler holds a reference to target, which is declared first and so outlives this
    // server.
    FaultServer redirecting([&target](const testsupport::Exchange&) {
        return FaultServer::reply(302, "", {{"Location", target.url("/p")}});
    });
    testsupport::RefusedPort refused;
    const std::string mebibyte(1024 * 1024, 'x');
    struct Case {
        const char* name;
        FaultServer::Reply reply;
        int code;
        QString result;
    };
    // A failure gives code 1 and an empty result, even if a body arrived, and 204 counts as one
    // although it is a 2xx status. The length 7 keeps the NUL inside the literal, and the result
    // ends before it. The limit is exact: 1,048,576 bytes pass and one more fails.
    const Case cases[] = {
        {"200 without a body", FaultServer::reply(200, ""), 0, ""},
        {"200 with a body, cut at its NUL", FaultServer::reply(200, std::string("ok\0rest", 7)), 0, "ok"},
        {"204", FaultServer::reply(204, ""), 1, ""},
        {"500 with a body", FaultServer::reply(500, "{\"ok\": true}"), 1, ""},
        {"200 whose body breaks off", FaultServer::fault(FaultServer::Behaviour::ShortBody, "{}"), 1, ""},
        {"closed without a reply", FaultServer::fault(FaultServer::Behaviour::CloseWithoutReply), 1, ""},
        {"a stalled server, past the timeout", FaultServer::fault(FaultServer::Behaviour::Stall), 1, ""},
        {"200 with a body of 1 MiB", FaultServer::reply(200, mebibyte), 0, QString::fromStdString(mebibyte)},
        {"200 with a body past 1 MiB", FaultServer::reply(200, mebibyte + "x"), 1, ""},
        {"500 with a body past 1 MiB", FaultServer::reply(500, mebibyte + "x"), 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaultServer server([&c](const testsupport::Exchange&) { return c.reply; });
        const Outcome outcome = post(server.url("/upload/x"), "body");
        EXPECT_EQ(c.code, outcome.code);
        EXPECT_EQ(c.result, outcome.result);
        // Timeouts, broken bodies and oversized replies must also report exactly once.
        EXPECT_EQ(1, callbacks);
    }

    SCOPED_TRACE("a redirect is not followed; a refused port fails");
    EXPECT_EQ(1, post(redirecting.url("/r")).code);
    // The failure code alone would not show this: the target must not have seen any request.
    EXPECT_TRUE(target.exchanges().empty());
    EXPECT_EQ(1, post(refused.url("/p")).code);
}

TEST(DzelHttpConnect, PostsJsonAndAnnouncesGzipOnlyWhenCompressed)
{
    testsupport::TempDir dir;
    useDeployment(dir);
    FaultServer server;
    // The length is given because the body contains a NUL, at which a plain literal would end.
    const QByteArray body("\x1f\x8b binary \x00 bytes", 17);
    ASSERT_EQ(0, post(server.url("/plain"), "{\"a\":1}").code);
    ASSERT_EQ(0, post(server.url("/gzip"), body, true).code);

    const std::vector<testsupport::Exchange> exchanges = server.exchanges();
    ASSERT_EQ(2u, exchanges.size());
    EXPECT_EQ("POST", exchanges[0].method);
    EXPECT_EQ("application/json", exchanges[0].header("Content-Type"));
    EXPECT_FALSE(exchanges[0].hasHeader("Content-Encoding"));
    EXPECT_EQ("{\"a\":1}", exchanges[0].body);
    EXPECT_EQ("application/json", exchanges[1].header("Content-Type"));
    EXPECT_EQ("gzip", exchanges[1].header("Content-Encoding"));
    // The bytes arrive as they were passed in: the flag only adds the header, so the caller has to
    // compress the body beforehand.
    EXPECT_EQ(body.toStdString(), exchanges[1].body);
}

TEST(DzelHttpConnect, ARefusedUrlFailsLaterWithoutAConnection)
{
    testsupport::TempDir dir;
    useDeployment(dir);
    FaultServer server;
    std::string url = server.url("/p");
    // Replaces the four letters of "http", which leaves an ftp URL with the same host and port.
    url.replace(0, 4, "ftp");
    EXPECT_EQ(1, post(url).code);
    // The server is listening on that port, so a count of zero shows that the URL was turned down
    // before connecting.
    EXPECT_EQ(0, server.connections());

    SCOPED_TRACE("a type that is neither GET nor POST sends nothing and never ends");
    dzeltest::ensureApplication();
    callbacks = 0;
    DzelHttpConnect connection;
    connection.sendRequest(static_cast<dzelsdk::DcHttpRequestType>(2), QString::fromStdString(server.url("/p")), "",
                           false);
    EXPECT_FALSE(dzeltest::waitUntil([] { return callbacks > 0; }, 300));
    // The code stays at its pending value, so waiting for such a request to finish would never
    // end.
    EXPECT_EQ(-1, connection.getReponseCode());
    EXPECT_EQ(0, server.connections());
}

TEST(DzelHttpConnect, UrlPolicy)
{
    struct Case {
        const char* url;
        bool allowed;
    };
    // https is accepted for a public name and for a bare address, plain http only for loopback
    // hosts. The host is judged as a whole: localhost.example.com and 127.0.0.1.example.com merely
    // begin like loopback hosts and are refused, as are URLs without a scheme or a host.
    const Case cases[] = {
        {"https://stats.example.com/upload", true},
        {"https://203.0.113.7:8443/upload", true},
        {"http://127.0.0.1:8080/upload", true},
        {"http://127.9.9.9/upload", true},
        {"http://localhost:81/upload", true},
        {"http://LocalHost/upload", true},
        {"http://[::1]:81/upload", true},
        {"HTTP://127.0.0.1/upload", true},
        {"http://stats.example.com/upload", false},
        {"http://192.168.1.5/upload", false},
        {"http://localhost.example.com/upload", false},
        {"http://127.0.0.1.example.com/upload", false},
        {"ftp://127.0.0.1/upload", false},
        {"file:///etc/passwd", false},
        {"/upload", false},
        {"127.0.0.1/upload", false},
        {"", false},
        {" https://stats.example.com/upload", false},
        {"https:///upload", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // Tolerant parsing repairs some malformed input, and the URL with a leading space must be
        // refused even so.
        EXPECT_EQ(c.allowed, dzelsdk::isAllowedUrl(QUrl(QString::fromLatin1(c.url), QUrl::TolerantMode)));
    }
}

// TLS peers are checked against the deployment's CA file, which replaces the system's.
TEST(DzelHttpConnect, HttpsTrustsTheDeploymentsCaFileAndNothingElse)
{
    testsupport::EmulatorProcess emulator;
    const std::string url = emulator.url("statisticsTls") + "/upload/tls";
    testsupport::TempDir dir;
    useDeployment(dir, emulator.caFile());
    // Success here means that the emulator's certificate was verified against its own CA file.
    EXPECT_EQ(0, post(url, "e30=").code);

    testsupport::TempDir other;
    useDeployment(other);
    // Same URL and same running server; only the CA file is gone from the deployment, so the
    // certificate is no longer trusted.
    EXPECT_EQ(1, post(url, "e30=").code);
    // The one request is the first post: the second failed before its body could reach the server.
    EXPECT_EQ(1u, emulator.requests("statisticsTls").size());
}

} // namespace
