// The downloaded address list, from an nginx CDN of the test's own over TLS, and the built-in lists.
#include "dns/fixedip.h"
#include "dns/fixedlink.h"
#include "dns/iplist.h"
#include "dns/proxylist.h"
#include "dnstestsupport.h"
#include "http/httpconfig.h"
#include "support/faultserver.h"
#include "support/nginx.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using testsupport::Nginx;
using testsupport::RefusedPort;
using testsupport::TempDir;
using testsupport::TestDeployment;

namespace {

// Checks the two address sources that work without an HTTP-DNS query: the list downloaded through
// FixedLink and the built-in lists of FixedIp. Each test writes a TestDeployment into a temporary
// folder and loads it before it calls a factory, because the factories follow the deployment
// loaded last. Results are compared as sets, since an IPList shuffles its addresses and membership
// is what counts here.
const std::string HOST = "kwel.localhost";

// Asks for up to 10 targets, more than a case here holds, so nothing is cut off. The host itself
// is among the answers, which is why the expected sets hold HOST too.
std::set<std::string> entries(IPList* list)
{
    std::vector<std::string> out;
    list->getIpList(HOST, 10, out);
    return std::set<std::string>(out.begin(), out.end());
}

// The name must equal the loaded deployment's proxyHost: for another host a ProxyList leaves the
// vector as it was, and the set would come back empty.
std::set<std::string> entries(ProxyList* list)
{
    std::vector<std::string> out;
    list->getIpList("proxy.kwel.localhost", 10, out);
    return std::set<std::string>(out.begin(), out.end());
}

TEST(FixedLink, ListShapes)
{
    Nginx cdn({"cdn.kwel.localhost"});
    TempDir dir;
    TestDeployment deployment;
    deployment.ipListUrl = cdn.tlsUrl("cdn.kwel.localhost", "/account/iplist.json");
    deployment.caFile = cdn.caFile();
    deployment.load(dir);

    struct Case {
        const char* name;
        const char* body;
        std::set<std::string> ips;     // empty: no list
        std::set<std::string> proxies; // empty: no list
    };
    // A list of one good address that weighs more than the 1 MiB an address list may: not read at all.
    const std::string heavy = R"({"ips":["127.0.0.2"],"pad":")" + std::string(1 << 20, 'x') + "\"}";
    const Case cases[] = {
        {"both arrays",
         R"({"ips":["127.0.0.2","127.0.0.3"],"proxy":["127.0.0.4:37070"],"other":1})",
         {HOST, "127.0.0.2", "127.0.0.3"},
         {"127.0.0.4:37070"}},
        {"no proxy", R"({"ips":["127.0.0.2"]})", {HOST, "127.0.0.2"}, {}},
        {"empty ips", R"({"ips":[],"proxy":["127.0.0.4:37070"]})", {}, {"127.0.0.4:37070"}},
        {"not strings", R"({"ips":["127.0.0.2",5,true,null],"proxy":"127.0.0.4:37070"})", {HOST, "127.0.0.2"}, {}},
        {"entries that are not IPv4",
         R"({"ips":["kwel.example","127.0.0.2:80","127.0.0.3","1.2.3"],"proxy":["127.0.0.4","proxy.example:80","127.0.0.5:37070","127.0.0.6:99999"]})",
         {HOST, "127.0.0.3"},
         {"127.0.0.5:37070"}},
        {"root array", R"([{"ips":["127.0.0.2"]}])", {}, {}},
        {"not JSON", "ips=127.0.0.2", {}, {}},
        {"over 1 MiB", heavy.c_str(), {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case overwrites the same path, so the deployment loaded above stays valid for the
        // whole loop.
        cdn.putFile("/account/iplist.json", c.body);
        // The factories hand over a raw pointer that the caller owns, null when there is no list.
        std::unique_ptr<IPList> ips(FixedLink::createIPList(HOST));
        std::unique_ptr<ProxyList> proxies(FixedLink::createProxyList());
        // A null pointer counts as the empty set here.
        EXPECT_EQ(c.ips, ips ? entries(ips.get()) : std::set<std::string>());
        EXPECT_EQ(c.proxies, proxies ? entries(proxies.get()) : std::set<std::string>());
        if (ips) {
            // One day in seconds; the downloaded file carries no ttl of its own.
            EXPECT_EQ(86400, ips->getTtl());
        }
    }

    // Not found, and nothing listening: no list, no exception.
    deployment.ipListUrl = cdn.tlsUrl("cdn.kwel.localhost", "/account/missing.json");
    // Changing the field alone has no effect on the factories: the new URL counts from this load
    // on.
    deployment.load(dir);
    EXPECT_EQ(nullptr, std::unique_ptr<IPList>(FixedLink::createIPList(HOST)));
    RefusedPort refused;
    deployment.ipListUrl = refused.url("/account/iplist.json");
    deployment.load(dir);
    EXPECT_EQ(nullptr, std::unique_ptr<IPList>(FixedLink::createIPList(HOST)));
    EXPECT_EQ(nullptr, std::unique_ptr<ProxyList>(FixedLink::createProxyList()));
}

// The list's address follows the rule of every server: plain HTTP only towards this machine.
TEST(FixedLink, PlainHttpOnlyForLoopback)
{
    TempDir dir;
    TestDeployment deployment;
    const std::pair<std::string, std::string> cases[] = {
        {"http://cdn.example.com/account/iplist.json", "https://cdn.example.com/account/iplist.json"},
        {"HTTP://127.0.0.1:8080/account/iplist.json", "HTTP://127.0.0.1:8080/account/iplist.json"},
        {"http://cdn.kwel.localhost/iplist.json", "http://cdn.kwel.localhost/iplist.json"},
        {"https://cdn.example.com/iplist.json", "https://cdn.example.com/iplist.json"},
    };
    for (const auto& c : cases) {
        deployment.ipListUrl = c.first;
        deployment.load(dir);
        // The value has to follow each load: one kept from the first pass would fail the second
        // case.
        EXPECT_EQ(c.second, FixedLink::IPLIST_URL.value());
    }
}

TEST(FixedIp, BuiltInListsForAnyHost)
{
    TempDir dir;
    TestDeployment deployment;
    deployment.load(dir);
    // The same six addresses serve either host, and the host asked for joins them, which makes
    // seven targets, still under the 10 requested.
    for (const std::string host : {"kwel.localhost", "account.kwel.localhost"}) {
        std::unique_ptr<IPList> list(FixedIp::createIPList(host));
        ASSERT_NE(nullptr, list);
        std::vector<std::string> out;
        list->getIpList(host, 10, out);
        std::set<std::string> expected(deployment.fallbackIps.begin(), deployment.fallbackIps.end());
        expected.insert(host);
        EXPECT_EQ(expected, std::set<std::string>(out.begin(), out.end()));
        EXPECT_EQ(86400, list->getTtl());
    }
    // A proxy list has no entry for its own host, so the six endpoints alone are expected.
    std::unique_ptr<ProxyList> proxies(FixedIp::createProxyList());
    EXPECT_EQ(std::set<std::string>(deployment.fallbackProxies.begin(), deployment.fallbackProxies.end()),
              entries(proxies.get()));
}

} // namespace
