// The attempts of signed requests against the emulator, whose managed hosts listen on 127.0.0.1-127.0.0.9:
// which targets are tried in which order, which failures move on, how the address list is re-ordered, and
// where a cancel stops. The emulator's hit counts and recorded requests show where each attempt went.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "dns/dnshook.h"
#include "exception/nubohttpexception.h"
#include "exception/nuboexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/api/apirequest.h"
#include "nubokit/model/session/session.h"
#include "nubokit/strategy/retrystrategy.h"
#include "support/nginx.h"
#include "support/nubotasktest.h"

#include "apitestsupport.h"

using apitest::ACCOUNT_HOST;
using apitest::ATTEMPTS_PATH;
using apitest::NAME_ADDRESS;
using apitest::TestApi;
using Texts = std::vector<std::string>;

namespace {

const char* const EIGHT_ADDRESSES = "127.0.0.2;127.0.0.3;127.0.0.4;127.0.0.5;127.0.0.6;127.0.0.7;127.0.0.8;127.0.0.9";

// Answers false for its first `falseAnswers` questions, then true.
class CountingRooter : public nubokit::ICancelRooter {
public:
    explicit CountingRooter(int falseAnswers) : m_falseAnswers(falseAnswers) {}
    bool isCanceled() override { return m_asked++ >= m_falseAnswers; }

private:
    int m_falseAnswers;
    int m_asked = 0;
};

class ApiRequestTest : public apitest::EmulatorTest {
protected:
    // A signed GET of the attempts path; the fault rules answer it.
    void get(const std::string& role, bool ipListRetry, nubokit::ICancelRooter& rooter, JsonQtDoc& doc)
    {
        TestApi api(emulator->url(role));
        std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
        builder->addPath(ATTEMPTS_PATH);
        api.execute(*builder, ipListRetry, rooter, doc);
    }

    std::string hostOf(const std::string& role) { return ResetHost::getHostFromUrl(emulator->url(role)); }
};

} // namespace

TEST_F(ApiRequestTest, AttemptsGoToTheFirstTargetTwiceThenToTheRestUpToTheLimit)
{
    const struct {
        const char* name;
        std::string role;
        bool ipListRetry;
        bool asTask;
        size_t attempts;
    } cases[] = {
        {"managed host, address-list retry", "account", true, false, 7},
        {"managed host, address-list retry, as a task", "account", true, true, 7},
        {"managed host", "account", false, false, 3},
        {"unmanaged host, address-list retry", "drive", true, false, 2},
        {"unmanaged host", "drive", false, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        answerAddresses(EIGHT_ADDRESSES);
        fault(c.role, "reset");
        const Texts expected = expectedAddresses(hostOf(c.role), c.ipListRetry ? 6 : 2);
        ASSERT_EQ(c.attempts, expected.size());

        if (c.asTask) {
            TestApi api(emulator->url(c.role));
            std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
            builder->addPath(ATTEMPTS_PATH);
            auto heard = std::make_shared<nubotasktest::Heard>();
            api.execute(*builder, c.ipListRetry, new nubotasktest::RecordingAdapter(heard, false));
            ASSERT_EQ(1u, heard->snapshot().size());
            EXPECT_EQ(0u, heard->snapshot()[0].find("failed:")) << heard->snapshot()[0];
        } else {
            JsonQtDoc doc;
            EXPECT_THROW(get(c.role, c.ipListRetry, gDefaultRooter, doc), NuboHttpException);
        }
        EXPECT_EQ(expected, addresses(c.role));
    }
}

TEST_F(ApiRequestTest, OnlyRetryableFailuresMoveOnToTheNextTarget)
{
    const struct {
        const char* action;
        int status;
        const char* body;
        size_t attempts;
        int code;
        const char* result;
    } cases[] = {
        {"reset", 0, nullptr, 3, -1, ""},                                   // transport failure
        {"html", 502, "<html><body>Bad Gateway</body></html>", 3, 502, ""}, // error page without a result
        {"status", 400, R"({"result":"Denied","msg":"no"})", 1, 400, "Denied"},
        {"xml", 403, nullptr, 1, 403, "AccessDenied"},
        {"status", 200, "not json", 1, 200, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.action) + " " + std::to_string(c.status));
        fresh();
        answerAddresses(EIGHT_ADDRESSES);
        fault("account", c.action, c.status, c.body);
        JsonQtDoc doc;
        try {
            get("account", false, gDefaultRooter, doc);
            ADD_FAILURE() << "accepted";
        } catch (const NuboException& e) {
            if (c.code >= 0) {
                EXPECT_EQ(c.code, e.getCode());
            }
            EXPECT_STREQ(c.result, e.getResult());
        }
        EXPECT_EQ(c.attempts, addresses("account").size());
    }
}

TEST_F(ApiRequestTest, EachOutcomeReordersTheHostsList)
{
    answerAddresses(EIGHT_ADDRESSES);
    Texts start;
    DNS::getIpList(ACCOUNT_HOST, 9, start);
    ASSERT_EQ(9u, start.size());
    ASSERT_EQ(ACCOUNT_HOST, start[0]);

    // Seven retryable failures: each target tried goes to the back, in the order tried.
    fault("account", "reset");
    JsonQtDoc doc;
    EXPECT_THROW(get("account", true, gDefaultRooter, doc), NuboHttpException);
    Texts afterFailures;
    DNS::getIpList(ACCOUNT_HOST, 9, afterFailures);
    EXPECT_EQ((Texts{start[6], start[7], start[8], ACCOUNT_HOST, start[1], start[2], start[3], start[4], start[5]}),
              afterFailures);

    // The new first target answers.
    emulator->reset();
    succeed("account");
    get("account", false, gDefaultRooter, doc);
    EXPECT_EQ((Texts{start[6]}), addresses("account"));
    Texts afterSuccess;
    DNS::getIpList(ACCOUNT_HOST, 9, afterSuccess);
    EXPECT_EQ(afterFailures, afterSuccess);

    // It fails twice; the name, tried third, works and moves to the front.
    emulator->reset();
    fault("account", "reset", 0, nullptr, start[6]);
    succeed("account");
    get("account", false, gDefaultRooter, doc);
    EXPECT_EQ((Texts{start[6], start[6], NAME_ADDRESS}), addresses("account"));
    Texts last;
    DNS::getIpList(ACCOUNT_HOST, 9, last);
    EXPECT_EQ((Texts{ACCOUNT_HOST, start[7], start[8], start[1], start[2], start[3], start[4], start[5], start[6]}),
              last);

    // A failure that may not be retried leaves the list as it is.
    emulator->reset();
    fault("account", "status", 400, R"({"result":"Denied","msg":"no"})");
    EXPECT_THROW(get("account", false, gDefaultRooter, doc), NuboResultException);
    Texts unchanged;
    DNS::getIpList(ACCOUNT_HOST, 9, unchanged);
    EXPECT_EQ(last, unchanged);
}

TEST_F(ApiRequestTest, ACancelBeforeTheFirstAttemptSendsNothingAndOneBetweenAttemptsStopsThere)
{
    answerAddresses(EIGHT_ADDRESSES);
    fault("account", "reset");
    JsonQtDoc doc;

    CountingRooter cancelled(0);
    try {
        get("account", true, cancelled, doc);
        FAIL() << "no failure";
    } catch (const NuboException& e) {
        EXPECT_STREQ("retry strategy failed", e.what());
        EXPECT_EQ(0, e.getCode());
    }
    EXPECT_TRUE(emulator->requests("account").empty());

    // Asked before attempt 0 (no), then after its failure (yes): that failure is what the caller gets.
    CountingRooter afterFirst(1);
    EXPECT_THROW(get("account", true, afterFirst, doc), NuboHttpException);
    EXPECT_EQ((Texts{NAME_ADDRESS}), addresses("account"));
}

TEST_F(ApiRequestTest, EveryAttemptSendsTheSameSignatureAndAnAddressTargetKeepsTheName)
{
    answerAddresses(EIGHT_ADDRESSES);
    fault("account", "reset");
    nubokit::Session session("AK-ATTEMPTS", "SK-ATTEMPTS", "sid-attempts", "1");
    TestApi api(emulator->url("account"));
    std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, &session);
    builder->addPath(ATTEMPTS_PATH);
    JsonQtDoc doc;
    EXPECT_THROW(api.execute(*builder, true, gDefaultRooter, doc), NuboHttpException);

    const std::vector<testsupport::RecordedRequest> received = emulator->requests("account");
    ASSERT_EQ(7u, received.size());
    std::set<std::string> dates, signatures, hosts, reached;
    for (const testsupport::RecordedRequest& request : received) {
        // Each arrived over TLS whose certificate names the host, whichever address it went to.
        EXPECT_TRUE(request.tls);
        dates.insert(*request.header("Date"));
        signatures.insert(*request.header("Authorization"));
        hosts.insert(*request.header("Host"));
        reached.insert(request.address);
    }
    EXPECT_EQ(1u, dates.size());
    EXPECT_EQ(1u, signatures.size());
    EXPECT_EQ(0u, signatures.begin()->find("ZORV-2:AK-ATTEMPTS:"));
    EXPECT_EQ(0u, hosts.begin()->find(ACCOUNT_HOST));
    EXPECT_EQ(1u, hosts.size());
    EXPECT_EQ(6u, reached.size());
}

TEST_F(ApiRequestTest, AnAddressTargetWorksThroughTheHookAndWithoutIt)
{
    answerAddresses("127.0.0.4");
    succeed("account");
    TestApi api(emulator->url("account"));
    const std::string url = emulator->url("account") + ATTEMPTS_PATH;

    const struct {
        const char* name;
        bool hook;
        std::string urlAfter;
    } cases[] = {
        // The hook maps the name to the address: the URL keeps the name.
        {"resolver hook", true, url},
        // Without it the address goes into the URL; the certificate is still checked against the name.
        {"host rewrite", false, "https://127.0.0.4:" + std::to_string(emulator->port("account")) + ATTEMPTS_PATH},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearRequests();
        if (!c.hook) {
            DNSHook::removeDnsHook();
        }
        std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
        builder->addPath(ATTEMPTS_PATH);
        std::unique_ptr<Request> request = builder->buildRequest();
        IPStrategy strategy(ACCOUNT_HOST, "127.0.0.4", {"127.0.0.4"});
        JsonQtDoc doc;
        const Response response = ApiRequest::execute(*request, &strategy, gDefaultRooter, doc);
        DNSHook::startDnsHook();
        EXPECT_EQ(200, response.httpCode());
        EXPECT_EQ(1, nubokit::getInt(doc, "n"));
        EXPECT_EQ(c.urlAfter, request->getUrl());
        EXPECT_EQ((Texts{"127.0.0.4"}), addresses("account"));
        EXPECT_EQ(ACCOUNT_HOST, *emulator->requests("account").at(0).header("Host"));
    }
}

// A transfer that breaks reaches the caller as a failure naming libcurl's code and text: a reset inside the
// body, which the transport throws, and a body that does not inflate, which it hands back.
TEST_F(ApiRequestTest, ATransportFailureNamesLibcurlsCodeAndText)
{
    testsupport::Nginx nginx;
    const struct {
        const char* name;
        std::string server;
        std::string path;
        std::vector<std::string> messages; // what the message begins with, one of these
    } cases[] = {
        {"a reset in the middle of the body",
         emulator->url("drive"),
         ATTEMPTS_PATH,
         {"libcurl error 56: Recv failure", "libcurl error 18: "}},
        {"a body that does not inflate", nginx.httpUrl(""), "/bad-gzip", {"libcurl error 61: "}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fresh();
        fault("drive", "reset");
        TestApi api(c.server);
        std::unique_ptr<SignReqBuilder> builder = api.createReqBuilder(SignReqBuilder::GET, nullptr);
        builder->addPath(c.path);
        auto heard = std::make_shared<nubotasktest::Heard>();
        api.execute(*builder, false, new nubotasktest::RecordingAdapter(heard, false));
        ASSERT_EQ(1u, heard->snapshot().size());
        const std::string line = heard->snapshot()[0];
        ASSERT_EQ(0u, line.find("failed:")) << line;
        const std::string message = line.substr(line.find('|', line.find('|') + 1) + 1);
        EXPECT_TRUE(std::any_of(c.messages.begin(), c.messages.end(), [&](const std::string& start) {
            return message.rfind(start, 0) == 0;
        })) << message;
    }
}
