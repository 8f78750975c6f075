#include <gtest/gtest.h>

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exception/nuboexception.h"
#include "http/httpconfig.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/sign/signreqbuilder.h"
#include "support/nubokittest.h"
#include "support/emulator.h"

using nubokittest::ScopedContext;
using nubokittest::TestContext;
using nubokittest::toolDigest;
using testsupport::EmulatorProcess;
using testsupport::RecordedRequest;

namespace {

using Headers = std::vector<std::pair<std::string, std::string>>;

const nubokit::SignKeyPair PAIR("AKOSTRELTEST00000001", "6f1d2c3b4a5968778695a4b3c2d1e0f1");

// Every built request goes to a real server on loopback, which records the target, the header lines in the
// order they came and the body.
class SignReqBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        emulator = new EmulatorProcess();
        HttpConfig::setCaFile(emulator->caFile());
    }
    static void TearDownTestSuite()
    {
        HttpConfig::setCaFile("");
        delete emulator;
        emulator = nullptr;
    }

    static std::string server() { return emulator->url("kwel"); }

    static RecordedRequest send(SignReqBuilder& builder)
    {
        emulator->clearRequests();
        std::unique_ptr<Request> request = builder.buildRequest();
        const Response response = request->execute();
        EXPECT_EQ(0, response.curlCode());
        const std::vector<RecordedRequest> received = emulator->requests();
        EXPECT_EQ(1u, received.size());
        return received.empty() ? RecordedRequest() : received.back();
    }

    // The header lines as sent, without the two that libcurl adds of its own.
    static Headers ours(const RecordedRequest& received)
    {
        Headers lines;
        for (const auto& line : received.headers) {
            if (line.first != "Accept" && line.first != "Content-Length") {
                lines.push_back(line);
            }
        }
        return lines;
    }

    static std::string headerValue(const RecordedRequest& received, const char* name)
    {
        const std::string* value = received.header(name);
        return value ? *value : std::string();
    }

    static EmulatorProcess* emulator;
};

EmulatorProcess* SignReqBuilderTest::emulator = nullptr;

// The lines that signing adds under TestContext::full().
Headers signingLines(const std::string& contentMd5, const std::string& date)
{
    const std::string type = "application/json; charset=utf-8";
    const std::string hash = toolDigest("sha1sum", PAIR.getSecretKey() + contentMd5 + type + date);
    return {
        {"Content-Type", type},
        {"Content-MD5", contentMd5},
        {"Date", date},
        {"Authorization", "ZORV-2:" + PAIR.getAccessId() + ":" + hash},
        {"X-Sdk-Ver", "PC-1.1"},
        {"X-App-Name", "ostrel"},
        {"X-App-Version", "1.1"},
        {"X-App-Channel", "stable"},
        {"X-Client-Ver", "cv9"},
        {"Device-Id", "dev-1"},
        {"Device-Name", "desk"},
        {"Device-Type", "pc"},
        {"Accept-Language", "en-GB"},
        {"X-Platform", "linux"},
        {"X-Platform-Language", "en-GB"},
        {"User-Agent", "kwel/1.1 (linux;U;en-GB) Version/1.1 App/re_dodadivu"},
        {"Cookie", "zarovo=Zm9v"},
    };
}

struct BuilderCase {
    const char* name;
    SignReqBuilder::Req method;
    std::function<void(SignReqBuilder&)> fill;
    std::string method_;
    std::string target;
    // The lines between "host" and "Content-Type": the caller's headers and the cookie line.
    Headers callerLines;
    std::string body;
    // What Content-MD5 hashes: the body text, or the target when empty.
    std::string signedBody;
};

} // namespace

TEST_F(SignReqBuilderTest, BuiltRequestsCarryTargetHeaderLinesInOrderAndBody)
{
    ScopedContext context(TestContext::full());
    const std::vector<long long> noNumbers;
    const std::vector<std::string> texts = {"x", "y z"};
    const std::string members =
        R"({"c":"","f":false,"i":-3,"items":[{"id":"p"},{"id":"q"}],"j":{"k":[1,"2"]},"l":1099511627776,)"
        R"("n":[],"s":["x","y z"],"v":[12,0]})";
    JsonQtDoc nested;
    nested.parse(std::string(R"({"k":[1,"2"]})"));

    const BuilderCase cases[] = {
        {"GET without members signs the target",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) { b.addPath("/api/files/").addPathSegment("fileId", "12").addPath("/versions"); },
         "GET",
         "/api/files/12/versions",
         {{"cookie", ""}},
         "",
         ""},
        {"empty and present query values",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) {
             const long long* none = nullptr;
             const long long five = 5;
             b.addPath("/p")
                 .addParameter("a", std::string())
                 .addParameter("b", "")
                 .addParameter("c", none)
                 .addParameter("d", &five)
                 .addParameter("e", true)
                 .addParameter("f", -3)
                 .addParameter("g", 7L)
                 .addParameter("h", 1LL << 40);
         },
         "GET",
         "/p?b=&d=5&e=true&f=-3&g=7&h=1099511627776",
         {{"cookie", ""}},
         "",
         ""},
        {"std::string values are encoded, const char* ones are not",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) {
             b.addPath("/p").addParameter("s", std::string("a b&c=d/e?#%")).addParameter("t", "a&b=c");
         },
         "GET",
         "/p?s=a%20b%26c=d%2fe%3f%23%25&t=a&b=c",
         {{"cookie", ""}},
         "",
         ""},
        {"an id with / ? # & space % stays one segment",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) { b.addPath("/api/files/").addPathSegment("fileId", "a/b?c#d&e f%g.."); },
         "GET",
         "/api/files/a%2Fb%3Fc%23d%26e%20f%25g..",
         {{"cookie", ""}},
         "",
         ""},
        {"caller query values: null left out, empty sent, commas kept, the rest encoded",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) {
             b.addPath("/p")
                 .addQueryValue("n", static_cast<const char*>(nullptr))
                 .addQueryValue("e", "")
                 .addQueryValue("s", std::string())
                 .addQueryValue("l", "1,2,a b")
                 .addQueryValue("t", std::string("a&b=c#d?/.~"));
         },
         "GET",
         "/p?e=&s=&l=1,2,a%20b&t=a%26b%3Dc%23d%3F%2F.~",
         {{"cookie", ""}},
         "",
         ""},
        {"headers in call order, empty ones not sent, cookies sorted",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) {
             b.addPath("/p")
                 .addHeader("X-Empty", std::string())
                 .addHeader("X-Null", nullptr)
                 .addHeader("X-Twice", "1")
                 .addHeader("X-Twice", std::string("2"))
                 .addCookies("zorv_sid", "S1")
                 .addCookies("b", "2")
                 .addCookies("zorv_sid", "ignored");
         },
         "GET",
         "/p",
         {{"X-Twice", "1"}, {"X-Twice", "2"}, {"cookie", "b=2;zorv_sid=S1;"}},
         "",
         ""},
        {"POST body members",
         SignReqBuilder::POST,
         [&](SignReqBuilder& b) {
             b.addPath("/api/v3/x")
                 .addBody("skipped", std::string())
                 .addBody("c", "")
                 .addBody("nullText", static_cast<const char*>(nullptr))
                 .addBody("f", false)
                 .addBody("i", -3)
                 .addBody("l", 1LL << 40)
                 .addBody("n", noNumbers)
                 .addBody("s", texts)
                 .addBody("v", std::vector<std::string>{"12", "x"}, SignReqBuilder::INT64)
                 .addBody("none", "id", std::vector<std::string>())
                 .addBody("items", "id", {"p", "q"})
                 .addBody("j", static_cast<const JsonQtValue&>(nested));
         },
         "POST",
         "/api/v3/x",
         {{"cookie", ""}},
         members,
         members},
        {"PUT with one member",
         SignReqBuilder::PUT,
         [](SignReqBuilder& b) { b.addPath("/x").addBody("a", 1); },
         "PUT",
         "/x",
         {{"cookie", ""}},
         R"({"a":1})",
         R"({"a":1})"},
        {"DELETE without members signs the target",
         SignReqBuilder::DELETE,
         [](SignReqBuilder& b) { b.addPath("/x/").addPath(42LL); },
         "DELETE",
         "/x/42",
         {{"cookie", ""}},
         "",
         ""},
        {"GET with members is signed over JSON it does not send",
         SignReqBuilder::GET,
         [](SignReqBuilder& b) { b.addPath("/x").addBody("a", "b"); },
         "GET",
         "/x",
         {{"cookie", ""}},
         "",
         R"({"a":"b"})"},
    };
    for (const BuilderCase& c : cases) {
        SCOPED_TRACE(c.name);
        SignReqBuilder builder(server(), PAIR, c.method);
        c.fill(builder);
        const RecordedRequest received = send(builder);
        EXPECT_EQ(c.method_, received.method);
        EXPECT_EQ(c.target, received.target);
        EXPECT_EQ(c.body, received.body);

        // libcurl sends the builder's "host" line first, as its own Host line.
        Headers expected = {{"Host", "kwel.localhost"}, {"Accept-Encoding", "gzip"}};
        expected.insert(expected.end(), c.callerLines.begin(), c.callerLines.end());
        const std::string md5 = toolDigest("md5sum", c.signedBody.empty() ? c.target : c.signedBody);
        const Headers signing = signingLines(md5, headerValue(received, "Date"));
        expected.insert(expected.end(), signing.begin(), signing.end());
        // A line without a value is not sent.
        Headers sent;
        for (const auto& line : expected) {
            if (!line.second.empty()) {
                sent.push_back(line);
            }
        }
        expected.swap(sent);
        EXPECT_EQ(expected, ours(received));
    }
}

TEST_F(SignReqBuilderTest, TheDefaultContextAndAnEmptyPairSendOnlyTheFixedParts)
{
    SignReqBuilder builder(server(), nubokit::SignKeyPair(), SignReqBuilder::GET);
    builder.addPath("/p");
    const RecordedRequest received = send(builder);
    const std::string date = headerValue(received, "Date");
    const Headers expected = {
        {"Host", "kwel.localhost"},
        {"Accept-Encoding", "gzip"},
        {"Content-Type", "application/json; charset=utf-8"},
        {"Content-MD5", toolDigest("md5sum", "/p")},
        {"Date", date},
        {"User-Agent", "kwel/ (;U;) Version/ App/"},
    };
    EXPECT_EQ(expected, ours(received));
}

TEST_F(SignReqBuilderTest, TheDateIsNowInGmt)
{
    const auto utcNow = [] {
        const testsupport::ShellResult result = testsupport::runShell("date -u +%s");
        EXPECT_EQ(0, result.exitCode);
        return std::stoll(result.output);
    };
    const long long before = utcNow();
    SignReqBuilder builder(server(), PAIR, SignReqBuilder::GET);
    const RecordedRequest received = send(builder.addPath("/p"));
    const long long after = utcNow();

    const std::string date = headerValue(received, "Date");
    const testsupport::ShellResult parsed =
        testsupport::runShell("LC_ALL=C date -u -d " + testsupport::shellQuote(date) + " +%s");
    ASSERT_EQ(0, parsed.exitCode) << date;
    const long long sent = std::stoll(parsed.output);
    EXPECT_LE(before, sent);
    EXPECT_LE(sent, after);
    // The exact form is part of the signature.
    const testsupport::ShellResult formatted =
        testsupport::runShell("LC_ALL=C date -u -d @" + std::to_string(sent) + " '+%a, %d %b %Y %H:%M:%S GMT'");
    EXPECT_EQ(formatted.output, date + "\n");
}

TEST_F(SignReqBuilderTest, RefusedIdsSendNothing)
{
    for (const char* id : {"", ".", ".."}) {
        SCOPED_TRACE(std::string("id \"") + id + "\"");
        emulator->clearRequests();
        SignReqBuilder builder(server(), PAIR, SignReqBuilder::GET);
        builder.addPath("/api/files/").addPathSegment("fileId", id).addPath("/versions");
        EXPECT_NE(std::string::npos, builder.refusal().find("fileId"));
        try {
            builder.buildRequest();
            FAIL() << "built";
        } catch (const NuboException& e) {
            EXPECT_EQ(0, e.getCode());
            EXPECT_STREQ("InvalidArgument", e.getResult());
            EXPECT_EQ(builder.refusal(), e.what());
            EXPECT_FALSE(e.needRetry());
        }
        EXPECT_TRUE(emulator->requests().empty());
    }
    // The first refusal is the one reported.
    SignReqBuilder builder(server(), PAIR, SignReqBuilder::GET);
    builder.addPathSegment("groupId", "..").addPathSegment("fileId", "");
    EXPECT_NE(std::string::npos, builder.refusal().find("groupId"));
}

TEST_F(SignReqBuilderTest, LineBreaksInHeadersAndCookiesAreRefused)
{
    struct Case {
        const char* name;
        std::function<void(SignReqBuilder&)> fill;
    };
    const Case cases[] = {
        {"header with LF", [](SignReqBuilder& b) { b.addHeader("X-A", std::string("a\nInjected: 1")); }},
        {"header with CR", [](SignReqBuilder& b) { b.addHeader("X-A", "a\rb"); }},
        {"header with NUL", [](SignReqBuilder& b) { b.addHeader("X-A", std::string("a\0b", 3)); }},
        {"cookie value with ;", [](SignReqBuilder& b) { b.addCookies("zorv_sid", "a;admin=1"); }},
        {"cookie value with LF", [](SignReqBuilder& b) { b.addCookies("zorv_sid", "a\nb"); }},
        {"cookie name with ;", [](SignReqBuilder& b) { b.addCookies("a;b", "c"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SignReqBuilder builder(server(), PAIR, SignReqBuilder::GET);
        EXPECT_THROW(c.fill(builder), NuboException);
    }

    // Context values are checked as they are signed in; the "zarovo" cookie value refuses ";" as every
    // cookie value does.
    const std::function<void(TestContext&)> spoil[] = {
        [](TestContext& context) { context.deviceName = "desk\r\nX-Evil: 1"; },
        [](TestContext& context) { context.zarovoCookie = "Zm9v; zorv_sid=planted"; },
    };
    for (const auto& change : spoil) {
        auto context = TestContext::full();
        change(*context);
        ScopedContext installed(context);
        SignReqBuilder builder(server(), PAIR, SignReqBuilder::GET);
        emulator->clearRequests();
        EXPECT_THROW(builder.buildRequest(), NuboException);
        EXPECT_TRUE(emulator->requests().empty());
    }
}
