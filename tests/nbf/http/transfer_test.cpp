// Transfers against a real nginx with a test CA and against the fault server: the wire as libcurl
// speaks it, the codes and exceptions that reach the caller, and the handle pool's reuse.
#include "exception/nubohttpexception.h"
#include "http/httpconfig.h"
#include "http/reqresdumper.h"
#include "http/request.h"
#include "support/faultserver.h"
#include "support/nginx.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::Exchange;
using testsupport::FaultServer;
using testsupport::Nginx;

namespace {

class Transfer : public ::testing::Test
{
protected:
    void useCa(const Nginx& nginx) { HttpConfig::setCaFile(nginx.caFile()); }
    void TearDown() override { HttpConfig::setCaFile(""); }
};

TEST_F(Transfer, TlsWithHttp2ThroughAlpn)
{
    Nginx nginx({"kwel.localhost"});
    useCa(nginx);
    nginx.putFile("/files/small.txt", "hello over h2");
    Request request("h2");
    const Response response = request.url(nginx.tlsUrl("kwel.localhost", "/files/small.txt")).get().execute();
    ASSERT_EQ(0, response.curlCode()) << request.getCurlError();
    EXPECT_EQ(200, response.httpCode());
    EXPECT_EQ("hello over h2", response.bodyString());
    ASSERT_FALSE(response.responseHeaders().empty());
    EXPECT_EQ(0u, response.responseHeaders()[0].rfind("HTTP/2 200", 0)) << response.responseHeaders()[0];
}

} // namespace
