// The emulated usage-event server: a plain, unsigned GET whose "d" decodes to an event query is answered
// with success and recorded as sent; anything else is refused as the service refuses bad arguments.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QByteArray>

#include <gtest/gtest.h>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

const char* const EVENT_QUERY =
    "p0=dev-1&p1=re_dodadivu&p2=1.1&p3=public_nubokit_login_success&p4=12&pnum=5&action=nubokit"
    "&dm=/zorv/client/drive";

std::string encodedD(const std::string& query)
{
    return QByteArray::fromStdString(query).toBase64().toPercentEncoding().toStdString();
}

CurlReply send(const EmulatorProcess& emulator, const std::string& query, const std::string& method = "GET")
{
    CurlRequest request;
    request.method = method;
    request.url = emulator.url("usageEvents") + "/zorvv6internet/infos.ads" + query;
    return runCurl(emulator, request);
}

} // namespace

TEST(UsageEventServer, TakesAnEventAndRefusesWhatIsNotOne)
{
    EmulatorProcess emulator;
    ASSERT_EQ(0u, emulator.url("usageEvents").find("http://127.0.0.1:"));

    const std::string query = "?v=D1S1E1&d=" + encodedD(EVENT_QUERY);
    const CurlReply accepted = send(emulator, query);
    EXPECT_EQ(200, accepted.status) << accepted.body;
    EXPECT_EQ("ok", accepted.json().value("result").toString());
    const std::vector<testsupport::RecordedRequest> recorded = emulator.requests("usageEvents");
    ASSERT_EQ(1u, recorded.size());
    EXPECT_EQ("/zorvv6internet/infos.ads" + query, recorded[0].target);

    struct Case {
        const char* name;
        std::string query;
        std::string method;
        int status;
    };
    const Case refusals[] = {
        {"another version", "?v=D1S1E2&d=" + encodedD(EVENT_QUERY), "GET", 400},
        {"no d", "?v=D1S1E1", "GET", 400},
        {"d not Base64", "?v=D1S1E1&d=%21%21%21", "GET", 400},
        {"no event count", "?v=D1S1E1&d=" + encodedD("p0=a&p1=b&p2=c&p3=ev&action=nubokit&dm=/zorv/client/drive"),
         "GET", 400},
        {"a POST", query, "POST", 405},
    };
    for (const Case& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        const CurlReply reply = send(emulator, refusal.query, refusal.method);
        EXPECT_EQ(refusal.status, reply.status) << reply.body;
    }
}
