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

using testsupport::DumpRecorder;
using testsupport::Exchange;
using testsupport::FaultServer;
using testsupport::RefusedPort;

namespace {

class Dumper : public ::testing::Test {
protected:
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
    EXPECT_FALSE(info.success);
    EXPECT_EQ(server.url("/api/x?zorv_sid=s1"), info.url);
    EXPECT_EQ("POST", info.method);
    ASSERT_FALSE(info.reqHeaders.empty());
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
    EXPECT_EQ("", info.debugInfo);
}

TEST_F(Dumper, RecordOfARefusedConnection)
{
    RefusedPort refused;
    auto recorder = std::make_shared<DumpRecorder>();
    ReqResDumper::setDumpHandler(recorder);
    Request request("refused");
    EXPECT_THROW(request.url(refused.url("/x")).get().execute(), NuboException);
    const auto records = recorder->records();
    ASSERT_EQ(1u, records.size());
    EXPECT_FALSE(records[0].success);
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
    ReqResDumper::setDumpHandler(std::make_shared<ReqResDumper::IDumpHandler>());
    Request first("base");
    EXPECT_EQ(200, first.url(server.url("/x")).get().execute().httpCode());

    auto one = std::make_shared<DumpRecorder>();
    auto two = std::make_shared<DumpRecorder>();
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
    transfers.join();
    EXPECT_EQ(200u, server.exchanges().size());
}

} // namespace
