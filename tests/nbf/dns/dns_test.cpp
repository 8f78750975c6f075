// The address-list front: sources in order, reports re-ordering the lists, the switch and rebuilds.
// The HTTP-DNS service and the list download are loopback servers of the test's own.
#include "dns/dns.h"
#include "dnstestsupport.h"
#include "exception/nubohttpexception.h"
#include "support/faultserver.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <thread>

using testsupport::Exchange;
using testsupport::FaultServer;
using testsupport::HttpDnsService;
using testsupport::TempDir;
using testsupport::TestDeployment;

namespace {

using Texts = std::vector<std::string>;

const std::string ACCOUNT = "account.kwel.localhost";
const std::string KWEL = "kwel.localhost";
const std::string PROXY = "proxy.kwel.localhost";

// DNS is used through static functions, so its state outlives a test. start() therefore gives it
// new servers, a new deployment and a new cache folder, and TearDown() turns the switch back on.
class DnsFront : public ::testing::Test {
protected:
    DnsFront() : service(dir.path()) {}

    // httpDns: the answer's "ip" per host (missing host: status 500). list: the downloaded file's body
    // (empty: 404).
    void start(std::map<std::string, std::string> httpDns, const std::string& list, const std::string& ttl = "600")
    {
        // The maps and texts are captured by value because the server answers long after start()
        // has returned. A second start() replaces both servers, so their exchange counts begin at
        // 0 again.
        httpDnsServer.reset(new FaultServer([this, httpDns, ttl](const Exchange& query) {
            // The query body is "domain=" and the host, so cutting 7 characters leaves
            // "kwel.localhost" of "domain=kwel.localhost".
            const auto found = httpDns.find(query.body.substr(std::string("domain=").size()));
            if (found == httpDns.end()) {
                return FaultServer::reply(500, "no");
            }
            return FaultServer::reply(200, service.reply(HttpDnsService::answer(found->second, ttl)));
        }));
        listServer.reset(new FaultServer([list](const Exchange&) {
            return list.empty() ? FaultServer::reply(404, "") : FaultServer::reply(200, list);
        }));
        // The addresses are known only once the servers exist, so the deployment is filled in and
        // loaded after them.
        deployment.httpDnsUrl = httpDnsServer->url("/httpdns/v1");
        deployment.httpDnsPrivateKey = service.privateKey();
        deployment.ipListUrl = listServer->url("/account/iplist.json");
        deployment.load(dir);
        // A fresh cache folder for every start.
        folder = dir.path() + "/sdk" + std::to_string(++starts) + "/";
        // The folder has to exist for the cache to work; OneRebuildForThreadsAskingTogether names
        // a missing one to do without it.
        QDir().mkpath(QString::fromStdString(folder));
        DNS::setNubokitFolder(folder);
    }

    static Texts targets(const std::string& host, int n)
    {
        // The entry "stale" shows that getIpList replaces the contents of the vector and does not
        // append to them.
        Texts out = {"stale"};
        DNS::getIpList(host, n, out);
        return out;
    }

    static std::set<std::string> asSet(const Texts& texts) { return std::set<std::string>(texts.begin(), texts.end()); }

    // The switch holds for the whole process, so a test that leaves it off would change the tests
    // after it.
    void TearDown() override { DNS::setUseHttpDnsServer(true); }

    // The order of the members matters: service writes its key into dir while being constructed,
    // and the servers, declared last, are destroyed first, while the service their handler uses
    // still exists.
    TempDir dir;
    HttpDnsService service;
    TestDeployment deployment;
    std::string folder;
    int starts = 0;
    std::unique_ptr<FaultServer> httpDnsServer;
    std::unique_ptr<FaultServer> listServer;
};

TEST_F(DnsFront, UnmanagedHostsAndTheSwitch)
{
    start({{ACCOUNT, "127.0.0.2"}}, "");
    EXPECT_EQ((Texts{"drive.kwel.localhost"}), targets("drive.kwel.localhost", 6));
    EXPECT_EQ((Texts{"drive.kwel.localhost"}), targets("drive.kwel.localhost", 1));
    DNS::setUseHttpDnsServer(false);
    for (const std::string& host : {ACCOUNT, KWEL, PROXY}) {
        EXPECT_EQ((Texts{host}), targets(host, 6));
    }
    // Neither the unmanaged host nor the managed hosts with the switch off may cause a query. The
    // count of 1 further down then belongs to the single lookup after the switch is on again.
    EXPECT_EQ(0u, httpDnsServer->exchanges().size());
    DNS::setUseHttpDnsServer(true);
    EXPECT_EQ(ACCOUNT, targets(ACCOUNT, 6).at(0));
    EXPECT_EQ(1u, httpDnsServer->exchanges().size());
}

TEST_F(DnsFront, SourcesInOrder)
{
    const std::set<std::string> builtIn(deployment.fallbackIps.begin(), deployment.fallbackIps.end());

    // The list server has an address to offer as well, so the count of 0 below shows that it is
    // not asked when HTTP-DNS answers.
    start({{ACCOUNT, "127.0.0.2;127.0.0.3"}, {KWEL, "127.0.0.4"}}, R"({"ips":["127.0.0.9"]})");
    EXPECT_EQ((Texts{ACCOUNT}), Texts{targets(ACCOUNT, 6).at(0)});
    // Compared as sets, since only the host name's first place is fixed and the order of the
    // addresses behind it is not.
    EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.2", "127.0.0.3"}), asSet(targets(ACCOUNT, 6)));
    EXPECT_EQ((std::set<std::string>{KWEL, "127.0.0.4"}), asSet(targets(KWEL, 6)));
    EXPECT_EQ(0u, listServer->exchanges().size());

    // HTTP-DNS has nothing: the downloaded list.
    start({}, R"({"ips":["127.0.0.9","127.0.0.10"]})");
    EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.9", "127.0.0.10"}), asSet(targets(ACCOUNT, 6)));
    EXPECT_EQ(1u, httpDnsServer->exchanges().size());

    // Neither: the built-in addresses.
    start({}, "");
    // The host name counts towards n: 2 gives the name and one address, 6 gives the name and five,
    // so at least five fallback addresses are needed.
    const Texts two = targets(ACCOUNT, 2);
    ASSERT_EQ(2u, two.size());
    EXPECT_EQ(ACCOUNT, two[0]);
    EXPECT_EQ(1u, builtIn.count(two[1]));
    const Texts six = targets(ACCOUNT, 6);
    ASSERT_EQ(6u, six.size());
    EXPECT_EQ(ACCOUNT, six[0]);
    for (size_t i = 1; i < six.size(); ++i) {
        EXPECT_EQ(1u, builtIn.count(six[i])) << six[i];
    }
    // A set of six from a list of six means that no address was given twice.
    EXPECT_EQ(6u, asSet(six).size());
}

TEST_F(DnsFront, ReportsReorderTheList)
{
    start({{ACCOUNT, "127.0.0.2;127.0.0.3;127.0.0.4"}}, "");
    const Texts first = targets(ACCOUNT, 6);
    ASSERT_EQ(4u, first.size());
    // Taken from the middle of four entries, so that a move to the front and a move to the back
    // both show.
    const std::string a = first[2];

    DNS::setOkResult(ACCOUNT, a);
    EXPECT_EQ((Texts{a, ACCOUNT}), targets(ACCOUNT, 2));

    const NuboHttpException transport(NuboHttpException::CONNECT_FAILURE, CURLE_COULDNT_CONNECT, 0, "refused");
    const NuboException notRetryable("rejected");
    // The kind of failure decides: the plain exception leaves the address in front, while the
    // connect failure below sends it to the end and the host name leads again.
    DNS::setFailResult(ACCOUNT, a, notRetryable);
    EXPECT_EQ(a, targets(ACCOUNT, 6).at(0));
    DNS::setFailResult(ACCOUNT, a, transport);
    const Texts after = targets(ACCOUNT, 6);
    EXPECT_EQ(ACCOUNT, after.at(0));
    EXPECT_EQ(a, after.back());
    // All the re-ordering happened in the list already held, without a second query.
    EXPECT_EQ(1u, httpDnsServer->exchanges().size());
}

TEST_F(DnsFront, ReportBeforeTheListExistsIsDropped)
{
    start({{ACCOUNT, "127.0.0.2;127.0.0.3"}}, "");
    DNS::setOkResult(ACCOUNT, "127.0.0.2");
    // Had this failure been kept, the host name would have gone to the end of the list and could
    // not be first below.
    DNS::setFailResult(ACCOUNT, ACCOUNT,
                       NuboHttpException(NuboHttpException::SOCKET_TIMEOUT, CURLE_OPERATION_TIMEDOUT, 0, ""));
    EXPECT_EQ(ACCOUNT, targets(ACCOUNT, 3).at(0));
}

TEST_F(DnsFront, ProxyHostGetsEndpointsOnly)
{
    start({}, "");
    const std::set<std::string> builtIn(deployment.fallbackProxies.begin(), deployment.fallbackProxies.end());
    Texts out;
    // For the proxy host the name itself is not in the answer, so both entries must be built-in
    // endpoints, unlike the lists of the other hosts.
    DNS::getIpList(PROXY, 2, out);
    ASSERT_EQ(2u, out.size());
    for (const std::string& endpoint : out) {
        EXPECT_EQ(1u, builtIn.count(endpoint)) << endpoint;
    }
    DNS::getIpList(PROXY, 6, out);
    EXPECT_EQ(builtIn, asSet(out));
    DNS::setOkResult(PROXY, out[4]);
    // Copied before the next call, which overwrites out. The fifth entry is used because it is not
    // in front already, so the report has to move it there.
    const std::string best = out[4];
    DNS::getIpList(PROXY, 1, out);
    EXPECT_EQ((Texts{best}), out);
}

TEST_F(DnsFront, ExpiredListIsRebuiltAtTheNextRequest)
{
    // A ttl of 0: the list and its cache entry run out at once.
    start({{KWEL, "127.0.0.2;127.0.0.3"}}, "", "0");
    const Texts first = targets(KWEL, 3);
    // Puts an address ahead of the host name. If the old list were still in use, that address and
    // not KWEL would come first below.
    DNS::setOkResult(KWEL, first[1]);
    // The rebuild discards what the report taught the expired list.
    EXPECT_EQ(KWEL, targets(KWEL, 3).at(0));
    // One query for each of the two lookups: the cache entry had run out as well and could not
    // stand in for the service.
    EXPECT_EQ(2u, httpDnsServer->exchanges().size());
}

TEST_F(DnsFront, OneRebuildForThreadsAskingTogether)
{
    start({{ACCOUNT, "127.0.0.2"}}, "");
    // Without a cache folder a second rebuild would have to ask the service again.
    DNS::setNubokitFolder(dir.path() + "/missing/");
    std::vector<std::thread> threads;
    // Sized before the threads start, and each thread writes only its own element, so the vector
    // needs no lock.
    std::vector<Texts> answers(4);
    for (size_t i = 0; i < answers.size(); ++i) {
        threads.emplace_back([&answers, i] { DNS::getIpList(ACCOUNT, 2, answers[i]); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    for (const Texts& answer : answers) {
        EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.2"}), asSet(answer));
    }
    // The threads that did not rebuild must have used the list of the one that did, as each of
    // them has the full answer.
    EXPECT_EQ(1u, httpDnsServer->exchanges().size());
}

} // namespace
