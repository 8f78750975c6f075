// The request dump: which lines each transfer writes and at which level, and how secrets are masked in
// header lines, cookies, query values, session path segments and bodies. Each record is dumped on a thread
// of its own, outside any task, so it arrives as one block of its own (id -1); the blocks are read where
// the log queue hands them to its writer. Real request text is in defaultdumphandler_wire_test.cpp.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "http/reqresdumper.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "support/nubotasktest.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

using nubotasktest::framedBlock;
using nubotasktest::ScopedCapture;
using Texts = std::vector<std::string>;

namespace {

const std::string APP_ACCESS_ID = "AKOSTRELTEST00000001";
const std::string SESSION_ACCESS_ID = "SKADA0000000000001";
const std::string HASH = "0123456789abcdef0123456789abcdef01234567";

class DumpHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The application and HTTP-DNS access ids decide which signatures are masked whole.
        const std::string deployment =
            folder.writeFile("deployment.json",
                             R"({"appKeyPair": {"accessId": ")" + APP_ACCESS_ID +
                                 R"(", "secretKey": "s"}, "httpDns": {"accessId": "ostrl"}})");
        ASSERT_TRUE(Deployment::loadFrom(deployment));
        NuboConfig::instance()->setSignKeyPair(APP_ACCESS_ID, "s");
    }

    // A record as the transport fills it for request `name`, with fixed stamps.
    static ReqResDumper::DumpInfo record(const std::string& name, bool success)
    {
        ReqResDumper::DumpInfo info;
        info.url = "https://kwel.localhost:8444/api/x?k=1";
        info.method = success ? "GET" : "POST";
        info.nonHttpInfo.name = name;
        info.nonHttpInfo.start = TimeStamp(QDateTime::fromMSecsSinceEpoch(1700000000045));
        info.nonHttpInfo.end = TimeStamp(QDateTime::fromMSecsSinceEpoch(1700000000290));
        info.easyInfo.remoteIp = "127.0.0.1";
        info.easyInfo.remotePort = 8444;
        info.easyInfo.localIp = "127.0.0.1";
        info.easyInfo.localPort = 50100;
        info.httpCode = success ? 200 : 500;
        info.success = success;
        info.reqHeaders = {"GET /api/x?k=1 HTTP/1.1", "Host: kwel.localhost:8444"};
        info.resBody = success ? "{}" : "{\"result\":\"Busy\"}";
        return info;
    }

    // The block that dumping `info` writes; `unique` is a text that only this block holds.
    std::string dump(const ReqResDumper::DumpInfo& info, const std::string& unique, bool dumpAll = false)
    {
        DefaultDumpHandlerImpl handler;
        handler.setDumpAll(dumpAll);
        std::thread([&] { handler.handleDumpInfo(info); }).join();
        return capture.writer->waitForBlock(unique);
    }

    // The lines of a block between its frame lines.
    static Texts linesOf(const std::string& block)
    {
        Texts lines;
        size_t begin = block.find('\n') + 1;
        while (begin < block.size()) {
            const size_t end = block.find('\n', begin);
            lines.push_back(block.substr(begin, end - begin));
            begin = end + 1;
        }
        // The closing frame and the blank line after it.
        lines.resize(lines.size() - 2);
        return lines;
    }

    // The lines between `title` and the next "}-".
    static Texts section(const std::string& block, const std::string& title)
    {
        const Texts lines = linesOf(block);
        Texts found;
        bool inside = false;
        for (const std::string& line : lines) {
            if (inside && line == "}-") {
                break;
            }
            if (inside) {
                found.push_back(line);
            }
            inside = inside || line == title;
        }
        return found;
    }

    static std::string begin(const ReqResDumper::DumpInfo& info) { return info.nonHttpInfo.start.toReadableTime(); }
    static std::string end(const ReqResDumper::DumpInfo& info)
    {
        return "<--req, end(" + info.nonHttpInfo.end.toReadableTime() +
            "), time:" + info.nonHttpInfo.start.toReadablePassedTime(info.nonHttpInfo.end) + "ms";
    }

    testsupport::TempDir folder;
    ScopedCapture capture;
};

} // namespace

TEST_F(DumpHandlerTest, ASuccessWithoutDumpAllWritesTheSummaryOnly)
{
    const ReqResDumper::DumpInfo info = record("summary", true);
    const std::string block = dump(info, "from[summary]");
    EXPECT_EQ(framedBlock("-1", "unknown",
                          {"-->req, from[summary], begin(" + begin(info) + ")", "-SUCCESS-",
                           "url:https://kwel.localhost:8444/api/x?k=1", "method: GET", "remote:127.0.0.1:8444",
                           "local:127.0.0.1:50100", "", "res:-{", "httpCode:200", "}-", end(info), ""}),
              block);
}

TEST_F(DumpHandlerTest, AFailureWritesEveryDetail)
{
    ReqResDumper::DumpInfo info = record("", false);
    info.url = "https://kwel.localhost:8444/api/failure";
    info.nonHttpInfo.retryTimes = 1;
    info.debugInfo = "\n  *   Trying 127.0.0.1:8444...\n* Connected\n\n";
    info.reqBody = "{\"parentid\":7}";
    info.curlCode = 0;
    info.curlErrBufferData = "The requested URL returned error: 500";
    info.resHeaders = {"HTTP/1.1 500 Internal Server Error\r\n", "  Content-Type: application/json \r\n", "  \r\n", ""};
    info.resBody = "\n  {\"result\":\"Busy\"}  \n";
    const std::string block = dump(info, "/api/failure");
    EXPECT_EQ(framedBlock("-1", "unknown",
                          {"-->req, begin(" + begin(info) + ")",
                           "-FAIL-",
                           "retry times:1",
                           "debug_info:-{",
                           "*   Trying 127.0.0.1:8444...\n* Connected",
                           "}-",
                           "",
                           "url:https://kwel.localhost:8444/api/failure",
                           "method: POST",
                           "remote:127.0.0.1:8444",
                           "local:127.0.0.1:50100",
                           "",
                           "headers:-{",
                           "GET /api/x?k=1 HTTP/1.1\nHost: kwel.localhost:8444",
                           "}-",
                           "",
                           "body:-{",
                           "{\"parentid\":7}",
                           "}-",
                           "",
                           "res:-{",
                           "httpCode:500",
                           "curlCode:0",
                           "curlErrBufferData:The requested URL returned error: 500",
                           "",
                           "res_headers:-{",
                           "HTTP/1.1 500 Internal Server Error\nContent-Type: application/json",
                           "}-",
                           "",
                           "res_body:-{",
                           "{\"result\":\"Busy\"}",
                           "}-",
                           "}-",
                           end(info),
                           ""}),
              block);
}

// At the default level only blocks with an error line reach the file: a failure always does, a success
// never does.
TEST_F(DumpHandlerTest, OnlyTheFailureReachesTheErrorLevel)
{
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
    DefaultDumpHandlerImpl handler;
    std::thread([&] {
        handler.handleDumpInfo(record("quiet-success", true));
        handler.handleDumpInfo(record("loud-failure", false));
    }).join();
    ASSERT_FALSE(capture.writer->waitForBlock("from[loud-failure]").empty());
    EXPECT_TRUE(capture.writer->blocksWith("quiet-success").empty());
}

TEST_F(DumpHandlerTest, WhatEachKindOfTransferLeavesOut)
{
    struct Case {
        const char* name;
        bool success;
        bool dumpAll;
        bool download;
        bool fileUpload;
        Texts present;
        Texts absent;
    };
    const Case cases[] = {
        {"success-with-dump-all",
         true,
         true,
         false,
         false,
         {"-SUCCESS-", "headers:-{", "body:-{", "curlCode:0", "res_body:-{"},
         {"retry times:0"}},
        {"failed-download", false, false, true, false, {"-FAIL-", "retry times:0", "body:-{"}, {"res_body:-{"}},
        {"failed-file-upload", false, false, false, true, {"-FAIL-", "res_body:-{"}, {"body:-{"}},
        {"download-with-dump-all", true, true, true, false, {"-SUCCESS-", "body:-{"}, {"res_body:-{"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReqResDumper::DumpInfo info = record(c.name, c.success);
        info.reqBody = c.fileUpload ? "/home/u/a.docx" : "{\"k\":1}";
        info.nonHttpInfo.download = c.download;
        info.nonHttpInfo.fileUpload = c.fileUpload;
        const std::string block = dump(info, std::string("from[") + c.name + "]", c.dumpAll);
        const Texts lines = linesOf(block);
        for (const std::string& line : c.present) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        }
        for (const std::string& line : c.absent) {
            EXPECT_EQ(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        }
        EXPECT_EQ(block.find("/home/u/a.docx"), std::string::npos);
    }
}

// Header lines of a failed transfer as the dump writes them: the session id masked whole, signatures under
// the application's or HTTP-DNS's access id masked whole, others down to (part of) their access id, secret
// cookies and query values masked, lines without a usable colon untouched.
TEST_F(DumpHandlerTest, HeaderLinesAreMasked)
{
    const std::string sessionSignature = "ZORV-2:" + SESSION_ACCESS_ID + ":" + HASH;
    const std::string hashMask(HASH.size() + 1, '#');
    const std::vector<std::pair<std::string, std::string>> headers = {
        {"ZORV-Sid:sid-ada-0001", "ZORV-Sid:############"},
        {"zorv-sid:short", "zorv-sid:#####"},
        {"Authorization:ZORV-2:" + APP_ACCESS_ID + ":" + HASH,
         "Authorization:" + std::string(7 + APP_ACCESS_ID.size() + 1 + HASH.size(), '#')},
        {"Authorization:ostrl:" + HASH, "Authorization:" + std::string(6 + HASH.size(), '#')},
        {"Authorization:" + sessionSignature, "Authorization:" + std::string(7 + 8, '#') + "0000000001" + hashMask},
        {"Authorization: Basic dXNlcjpwYXNz", "Authorization:" + std::string(19, '#')},
        {"Proxy-Authorization: Basic dXNlcjpwYXNz", "Proxy-Authorization:" + std::string(19, '#')},
        {"Cookie: a=1; zorv_sid=sid-ada-0001; token=t0k", "Cookie: a=1; zorv_sid=############; token=###"},
        {"x-amz-security-token: FQoGZXIvYXdz", "x-amz-security-token:#############"},
        {"GET /api/session/c2Vzc2lvbg==/detail?ssid=abc&keep=1 HTTP/1.1",
         "GET /api/session/############/detail?ssid=###&keep=1 HTTP/1.1"},
        {"DELETE /api/session/exchange/ex%2Ftoken HTTP/1.1", "DELETE /api/session/exchange/########## HTTP/1.1"},
        {"POST /api/session/redirect/c2lk HTTP/1.1", "POST /api/session/redirect/#### HTTP/1.1"},
        {"POST /api/users/redirect/sid-ada-0001 HTTP/1.1", "POST /api/users/redirect/############ HTTP/1.1"},
        {"GET /oauthapi/token?grant_type=authorization_code&appid=a&appkey=K1&code=C0DE HTTP/1.1",
         "GET /oauthapi/token?grant_type=authorization_code&appid=a&appkey=##&code=#### HTTP/1.1"},
        {"Host: account.kwel.localhost", "Host: account.kwel.localhost"},
        {":authority", ":authority"},
        {"trailing:", "trailing:"},
    };
    ReqResDumper::DumpInfo info = record("headers", false);
    info.reqHeaders.clear();
    Texts expected;
    for (const auto& header : headers) {
        info.reqHeaders.push_back(header.first);
        expected.push_back(header.second);
    }
    const std::string block = dump(info, "from[headers]");
    const Texts written = section(block, "headers:-{");
    ASSERT_EQ(expected.size(), written.size()) << block;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(expected[i], written[i]) << headers[i].first;
    }

    // A reply that names an invalid access id leaves the session signature's whole access id readable,
    // never its hash nor the session id.
    info.nonHttpInfo.name = "invalid-access";
    info.reqHeaders = {"Authorization:" + sessionSignature, "ZORV-Sid:sid-ada-0001"};
    info.resBody = "{\"result\":\"invalidAccessID\"}";
    EXPECT_EQ((Texts{"Authorization:#######" + SESSION_ACCESS_ID + hashMask, "ZORV-Sid:############"}),
              section(dump(info, "from[invalid-access]"), "headers:-{"));
}

TEST_F(DumpHandlerTest, BodiesLoseTheirSecretMembers)
{
    const std::vector<std::pair<std::string, std::string>> bodies = {
        {R"({"account":"ada","password":"x","encrypt":true})", R"({"account":"ada","encrypt":true})"},
        {R"({"password":"a\"b,\"c","k":1})", R"({"k":1})"},
        {R"({"secretkey":12345,"k":1})", R"({"k":1})"},
        {R"({"token":{"a":"}","b":[1]},"k":1})", R"({"k":1})"},
        {R"({"uptoken":["x","y"],"mac_key":null})", R"({})"},
        {R"({"k":1,"token":"t"})", R"({"k":1})"},
        {R"([{"k":1,"ssid":"s"},{"ssid":"s","k":2}])", R"([{"k":1},{"k":2}])"},
        {R"({ "Access_Token" : "abc" , "k" : true })", R"({  "k" : true })"},
        {R"({"msg":"{\"zorv_sid\":\"sid-1\",\"k\":1}"})", R"({"msg":"{\"k\":1}"})"},
        {R"({"msg":"{\"smscode\":\"24\\\"68\",\"k\":1}"})", R"({"msg":"{\"k\":1}"})"},
        {R"({"\u0074oken":"t","k":1})", R"({"k":1})"},
        {R"({"a":"{\"b\":\"{\\\"sid\\\":\\\"s\\\",\\\"k\\\":1}\"}"})", R"({"a":"{\"b\":\"{\\\"k\\\":1}\"}"})"},
        {R"({"k":1,"token":"token":"t","n":2})", R"({"k":1,"n":2})"},
        {R"({"k":1,"refresh_token":"abc)", R"({"k":1)"},
        {R"({"name":"token","kind":"password"})", R"({"name":"token","kind":"password"})"},
        {"grant_type=authorization_code&appkey=K1&code=C0DE", "grant_type=authorization_code&appkey=##&code=####"},
    };
    int n = 0;
    for (const auto& body : bodies) {
        SCOPED_TRACE(body.first);
        ReqResDumper::DumpInfo info = record("body-" + std::to_string(++n), false);
        info.reqBody = body.first;
        info.resBody = body.first;
        const std::string block = dump(info, "from[body-" + std::to_string(n) + "]");
        EXPECT_EQ(Texts{body.second}, section(block, "body:-{"));
        EXPECT_EQ(Texts{body.second}, section(block, "res_body:-{"));
        // What was valid JSON stays valid JSON.
        if (!QJsonDocument::fromJson(QByteArray::fromStdString(body.first)).isNull()) {
            EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(body.second)).isNull());
        }
    }
}

// A reply of any size leaves its first 4 KiB, cleaned of secrets, and its length: a secret member cut by the
// end of that head goes with it.
TEST_F(DumpHandlerTest, ALargeReplyLeavesItsHeadAndLength)
{
    const std::string head = R"({"k":")" + std::string(4096 - 22, 'x') + R"(","token":"s3cr3t-that-goes-on)";
    const std::string body = head + std::string(1 << 20, 'y') + "\"}";
    ReqResDumper::DumpInfo info = record("large", false);
    info.resBody = body;
    const Texts written = section(dump(info, "from[large]"), "res_body:-{");
    ASSERT_EQ(1u, written.size());
    EXPECT_EQ(R"({"k":")" + std::string(4096 - 22, 'x') + "\" ... (" + std::to_string(body.size()) + " bytes)",
              written[0]);
}

// The transport gives a record only what keepBody takes of each body: the lines are those of the whole bodies,
// with heads cut inside a character, after white space and inside a secret value, and a body that the lines
// leave out is not taken at all. A request body is cut as a reply is, but keeps its white space.
TEST_F(DumpHandlerTest, WhatIsKeptOfABodyWritesAsTheWholeBody)
{
    // The trimmed reply's bytes 4094-4096 are one character, after a run of blanks.
    const std::string reply = "\n\t " + std::string(4000, 'r') + std::string(94, ' ') + "\xe5\x9b\xbe" +
        R"(,"token":"s3cr3t")" + std::string(1 << 16, 'y') + " \r\n";
    // The password's value begins 6 bytes before the cut.
    const std::string request = R"({"k":")" + std::string(4070, 'q') + R"(","password":"pa55word"} )";
    struct Case {
        const char* name;
        bool success;
        bool dumpAll;
        bool download;
        bool fileUpload;
        bool requestKept;
        bool replyKept;
    };
    const Case cases[] = {
        {"failure", false, false, false, false, true, true},
        {"success", true, false, false, false, false, false},
        {"success-with-dump-all", true, true, false, false, true, true},
        {"failed-download", false, false, true, false, true, false},
        {"failed-file-upload", false, false, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DefaultDumpHandlerImpl handler;
        handler.setDumpAll(c.dumpAll);
        ReqResDumper::DumpInfo whole = record(std::string("whole-") + c.name, c.success);
        whole.reqBody = request;
        whole.resBody = reply;
        whole.nonHttpInfo.download = c.download;
        whole.nonHttpInfo.fileUpload = c.fileUpload;
        ReqResDumper::DumpInfo kept = whole;
        kept.nonHttpInfo.name = std::string("kept-") + c.name;
        const ReqResDumper::KeptBody requestHead = handler.keepBody(kept, false, request);
        const ReqResDumper::KeptBody replyHead = handler.keepBody(kept, true, reply);
        EXPECT_EQ(c.requestKept, !requestHead.head.empty());
        EXPECT_EQ(c.replyKept, !replyHead.head.empty());
        EXPECT_LE(requestHead.head.size(), 4096u);
        EXPECT_LE(replyHead.head.size(), 4096u);
        kept.reqBody = requestHead.head;
        kept.reqBodyLength = requestHead.length;
        kept.resBody = replyHead.head;
        kept.resBodyLength = replyHead.length;

        const std::string wholeBlock = dump(whole, "from[whole-" + std::string(c.name) + "]", c.dumpAll);
        const std::string keptBlock = dump(kept, "from[kept-" + std::string(c.name) + "]", c.dumpAll);
        // Past the first line, which names the request.
        EXPECT_EQ(wholeBlock.substr(wholeBlock.find("-->req, from[whole-") + 19 + std::strlen(c.name)),
                  keptBlock.substr(keptBlock.find("-->req, from[kept-") + 18 + std::strlen(c.name)));
        if (c.requestKept && !c.fileUpload) {
            EXPECT_EQ(
                (Texts{R"({"k":")" + std::string(4070, 'q') + "\" ... (" + std::to_string(request.size()) + " bytes)"}),
                section(keptBlock, "body:-{"));
        }
        if (c.replyKept && !c.download) {
            EXPECT_EQ((Texts{std::string(4000, 'r') + std::string(94, ' ') + " ... (" +
                             std::to_string(reply.size() - 6) + " bytes)"}),
                      section(keptBlock, "res_body:-{"));
        }
    }
}

TEST_F(DumpHandlerTest, ResponseHeadersAndUrlsAreMasked)
{
    ReqResDumper::DumpInfo info = record("response", false);
    info.url = "https://account.kwel.localhost/api/session/c2lk?access_token=abc&k=1";
    info.resHeaders = {"HTTP/1.1 302 Found", "Set-Cookie: zorv_sid=sid-ada-0001; Path=/; HttpOnly",
                       "Location: https://kwel.localhost/cb?token=t0k#top"};
    const std::string block = dump(info, "from[response]");
    const Texts lines = linesOf(block);
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "url:https://account.kwel.localhost/api/session/####?access_token=###&k=1"),
              lines.end())
        << block;
    EXPECT_EQ((Texts{"HTTP/1.1 302 Found", "Set-Cookie: zorv_sid=############; Path=/; HttpOnly",
                     "Location: https://kwel.localhost/cb?token=####top"}),
              section(block, "res_headers:-{"));
}

TEST_F(DumpHandlerTest, InitorInstallsAHandlerWithDumpAllOff)
{
    ReqResDumper::getDumpHandler()->setDumpAll(true);
    DumpHandlerImplInitor::init();
    ReqResDumper::IDumpHandler* installed = ReqResDumper::getDumpHandler();
    ASSERT_NE(nullptr, dynamic_cast<DefaultDumpHandlerImpl*>(installed));
    EXPECT_FALSE(installed->isDumpAll());
    NuboConfig::instance()->setNubokitLogDumpAll(true);
    EXPECT_TRUE(installed->isDumpAll());
    NuboConfig::instance()->setNubokitLogDumpAll(false);
    EXPECT_FALSE(installed->isDumpAll());
}

// The switch holds its own reference to the handler, as a transfer's dump does: a handler replaced meanwhile
// is never touched after it was freed (which the sanitizer builds report).
TEST_F(DumpHandlerTest, SwitchingDumpAllWhileTheHandlerIsReplaced)
{
    std::thread replacer([] {
        for (int i = 0; i < 2000; ++i) {
            DumpHandlerImplInitor::init();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        NuboTaskLog::setDumpAllLog(i % 2 == 0);
    }
    replacer.join();
    NuboTaskLog::setDumpAllLog(true);
    EXPECT_TRUE(ReqResDumper::getDumpHandler()->isDumpAll());
    NuboTaskLog::setDumpAllLog(false);
}

// libcurl's HTTP/2 verbose lines repeat every request header, in this libcurl's form and in later ones'.
TEST_F(DumpHandlerTest, Http2VerboseLinesAreMasked)
{
    ReqResDumper::DumpInfo info = record("verbose", false);
    info.debugInfo = "using HTTP/2\n"
                     "h2h3 [:path: /api/session/c2lk?token=t0k]\n"
                     "h2h3 [zorv-sid: sid-ada-0001]\n"
                     "h2h3 [cookie: a=1; zorv_sid=sid-ada-0001]\n"
                     "[HTTP/2] [1] [authorization: Basic dXNlcjpwYXNz]\n"
                     "[HTTP/2] [1] [x-amz-security-token: FQoGZXIvYXdz]\n"
                     "[HTTP/2] [1] [accept: */*]\n";
    EXPECT_EQ((Texts{"using HTTP/2", "h2h3 [:path: /api/session/####?token=###]", "h2h3 [zorv-sid: ############]",
                     "h2h3 [cookie: a=1; zorv_sid=############]", "[HTTP/2] [1] [authorization: ##################]",
                     "[HTTP/2] [1] [x-amz-security-token: ############]", "[HTTP/2] [1] [accept: */*]"}),
              section(dump(info, "from[verbose]"), "debug_info:-{"));
}
