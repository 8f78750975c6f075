/*
 * Checks the records that the HTTP layer hands to a dump handler for each attempt, by running real
 * requests against a local fault server or a refused port. A test installs a handler in one
 * process-wide slot, executes requests and then reads what the handler collected. The slot shares
 * ownership of its handler, so a test can keep a pointer to its recorder, and a handler can be
 * replaced while another thread is sending.
 */
#include "exception/nuboexception.h"
#include "http/reqresdumper.h"
#include "http/request.h"
#include "recorders.h"
#include "support/faultserver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

using testsupport::DumpRecorder;
using testsupport::Exchange;
using testsupport::FaultServer;
using testsupport::RefusedPort;

namespace {

class Dumper : public ::testing::Test {
protected:
    // The slot outlives a test; without this, the test that expects no handler would depend on the
    // order in which tests run.
    void TearDown() override { ReqResDumper::setDumpHandler(nullptr); }
};

TEST_F(Dumper, NothingWithoutAHandler)
{
    FaultServer server;
    EXPECT_EQ(nullptr, ReqResDumper::getDumpHandler());
    Request request("no handler");
    EXPECT_EQ(200, request.url(server.url("/x")).get().execute().httpCode());
}

TEST_F(Dumper, RecordOfAnErrorReply)
{
    FaultServer server([](const Exchange&) { return FaultServer::reply(404, "{\"result\":\"NotFound\"}"); });
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    EXPECT_EQ(recorder.get(), ReqResDumper::getDumpHandler());
    Request request("lookup");
    request.url(server.url("/api/x?zorv_sid=s1"))
        .post(RequestBody("application/json", std::string("{\"a\":1}"), RequestBody::BODY_TYPE_DATA));
    request.addHeader("Authorization", "ZORV-2:id:hash");
    request.execute();
    const auto records = recorder->records();
    ASSERT_EQ(1u, records.size());
    const ReqResDumper::DumpInfo& info = records[0];
    // A dump counts a 404 as a failure, although curlCode below is 0 because the transfer itself
    // went well.
    EXPECT_FALSE(info.success);
    EXPECT_EQ(server.url("/api/x?zorv_sid=s1"), info.url);
    EXPECT_EQ("POST", info.method);
    ASSERT_FALSE(info.reqHeaders.empty());
    // The request line comes first and without a line end, whereas reply lines such as
    // resHeaders[0] below keep theirs.
    EXPECT_EQ("POST /api/x?zorv_sid=s1 HTTP/1.1", info.reqHeaders[0]);
    // Unmasked: masking is the handler's work.
    EXPECT_NE(info.reqHeaders.end(),
              std::find(info.reqHeaders.begin(), info.reqHeaders.end(), "Authorization:ZORV-2:id:hash"));
    EXPECT_EQ("{\"a\":1}", info.reqBody);
    EXPECT_EQ("lookup", info.nonHttpInfo.name);
    EXPECT_FALSE(info.nonHttpInfo.download);
    EXPECT_EQ("127.0.0.1", info.easyInfo.remoteIp);
    EXPECT_EQ(0, info.curlCode);
    EXPECT_EQ(404, info.httpCode);
    ASSERT_FALSE(info.resHeaders.empty());
    EXPECT_EQ("HTTP/1.1 404 Not Found\r\n", info.resHeaders[0]);
    EXPECT_EQ("{\"result\":\"NotFound\"}", info.resBody);
    EXPECT_EQ("", info.curlErrBufferData);
    // The debug text stays empty here: libcurl reported no error, and dumping everything was not
    // asked for.
    EXPECT_EQ("", info.debugInfo);
}

// The record holds of each body what the handler keeps, asked with the whole body once the rest of the record
// is filled: the base keeps the first 4 KiB and the length, a handler of its own whatever it answers.
TEST_F(Dumper, EachBodyIsKeptAsTheHandlerAsks)
{
    // Both bodies are longer than the 4096 bytes kept, and their lengths differ, so a cut text or
    // a mixed-up length would show.
    const std::string requestBody(10000, 'q');
    const std::string replyBody(20000, 'r');
    FaultServer server([&](const Exchange&) { return FaultServer::reply(500, replyBody); });
    // Sends the same exchange each time, so the two handlers below are compared on equal input.
    auto post = [&] {
        Request request("bodies");
        request.url(server.url("/x")).post(RequestBody("text/plain", requestBody, RequestBody::BODY_TYPE_DATA));
        request.execute();
    };

    auto base = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(base);
    post();
    ASSERT_EQ(1u, base->records().size());
    const ReqResDumper::DumpInfo whole = base->records()[0];
    EXPECT_EQ(requestBody.substr(0, 4096), whole.reqBody);
    EXPECT_EQ(requestBody.size(), whole.reqBodyLength);
    EXPECT_EQ(replyBody.substr(0, 4096), whole.resBody);
    EXPECT_EQ(replyBody.size(), whole.resBodyLength);

    struct Asked {
        bool reply;
        size_t bodySize;
        int httpCode;
    };
    // Answers with fixed values that fit neither body: a length of 7 in the record can come from
    // nowhere but this answer.
    class Keeper : public DumpRecorder {
    public:
        ReqResDumper::KeptBody keepBody(const ReqResDumper::DumpInfo& record, bool reply,
                                        const std::string& body) const override
        {
            asked.push_back({reply, body.size(), record.httpCode});
            ReqResDumper::KeptBody kept;
            kept.head = reply ? "reply" : "";
            kept.length = 7;
            return kept;
        }
        // Mutable because keepBody is const. It needs no lock, since it is read after the one
        // request has returned.
        mutable std::vector<Asked> asked;
    };
    auto keeper = std::make_shared<Keeper>();
    ReqResDumper::setDumpHandler(keeper);
    post();
    // One question for each body, the request's first. The status is already in the record by the
    // time the reply's body is asked about.
    ASSERT_EQ(2u, keeper->asked.size());
    EXPECT_FALSE(keeper->asked[0].reply);
    EXPECT_EQ(requestBody.size(), keeper->asked[0].bodySize);
    EXPECT_TRUE(keeper->asked[1].reply);
    EXPECT_EQ(replyBody.size(), keeper->asked[1].bodySize);
    EXPECT_EQ(500, keeper->asked[1].httpCode);
    ASSERT_EQ(1u, keeper->records().size());
    const ReqResDumper::DumpInfo kept = keeper->records()[0];
    EXPECT_EQ("", kept.reqBody);
    EXPECT_EQ(7u, kept.reqBodyLength);
    EXPECT_EQ("reply", kept.resBody);
    EXPECT_EQ(7u, kept.resBodyLength);
}

TEST_F(Dumper, RecordOfARefusedConnection)
{
    RefusedPort refused;
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    Request request("refused");
    // The record is delivered although execute throws, so a failed connection is not lost to the
    // dump.
    EXPECT_THROW(request.url(refused.url("/x")).get().execute(), NuboException);
    const auto records = recorder->records();
    ASSERT_EQ(1u, records.size());
    EXPECT_FALSE(records[0].success);
    // CURLE_COULDNT_CONNECT. No reply arrived, hence status 0 below, and the debug text is there
    // without setDumpAll because the transfer failed.
    EXPECT_EQ(7, records[0].curlCode);
    EXPECT_EQ(0, records[0].httpCode);
    EXPECT_NE("", records[0].debugInfo);
    EXPECT_NE("", records[0].curlErrBufferData);
}

TEST_F(Dumper, DebugTextOfASuccessOnlyWithDumpAll)
{
    FaultServer server;
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    Request quiet("quiet");
    quiet.url(server.url("/x")).get().execute();
    // Set on the handler in use, so it affects the second request and leaves the first record
    // without debug text.
    ReqResDumper::getDumpHandler()->setDumpAll(true);
    Request verbose("verbose");
    verbose.url(server.url("/x")).get().execute();
    const auto records = recorder->records();
    ASSERT_EQ(2u, records.size());
    EXPECT_EQ("", records[0].debugInfo);
    EXPECT_NE("", records[1].debugInfo);
}

TEST_F(Dumper, BaseHandlerAndReplacement)
{
    FaultServer server;
    // The base class can serve as a handler by itself; the request has to go through as if none
    // were set.
    ReqResDumper::setDumpHandler(std::make_shared<ReqResDumper::IDumpHandler>());
    Request first("base");
    EXPECT_EQ(200, first.url(server.url("/x")).get().execute().httpCode());

    auto one = std::make_shared<DumpRecorder>();
    auto two = std::make_shared<DumpRecorder>();
    // Watches the first handler without keeping it alive: once the test drops its own pointer, it
    // expires only if the slot has let go of it too.
    std::weak_ptr<DumpRecorder> released = one;
    ReqResDumper::setDumpHandler(one);
    ReqResDumper::setDumpHandler(two);
    one.reset();
    EXPECT_TRUE(released.expired());
    Request second("second");
    second.url(server.url("/x")).get().execute();
    EXPECT_EQ(1u, two->records().size());
}

TEST_F(Dumper, HandlerSwappedWhileTransfersRun)
{
    FaultServer server;
    // Written by the sending thread and polled by this one, so it has to be atomic.
    std::atomic<bool> done(false);
    std::thread transfers([&] {
        for (int i = 0; i < 200; ++i) {
            Request request("concurrent");
            request.url(server.url("/x")).get().execute();
        }
        done = true;
    });
    // Each replaced handler is released at once while the other thread may be using it.
    while (!done) {
        ReqResDumper::setDumpHandler(std::make_shared<DumpRecorder>());
    }
    // Joined before the count is read, and before the server and the flag, which the thread uses
    // by reference, go out of scope.
    transfers.join();
    EXPECT_EQ(200u, server.exchanges().size());
}

} // namespace
