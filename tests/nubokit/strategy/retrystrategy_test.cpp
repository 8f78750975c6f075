// Candidates of the address strategies and how one attempt is pointed at its target. The attempts
// themselves, against the emulator, are in tests/nubokit/api/apirequest_test.cpp.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "dns/dns.h"
#include "dns/dnshook.h"
#include "http/request.h"
#include "nubokit/strategy/retrystrategy.h"

namespace {

using Texts = std::vector<std::string>;

// Walks the strategy to its end and returns the targets in order. Each step changes the request,
// so afterwards it points at the last target.
Texts walk(RetryStrategy& strategy, Request& request)
{
    std::unique_ptr<RsSniffer> sniffer(strategy.sniffer());
    // The walker stands before the first target until sniff() is called, so there is no current
    // target yet.
    EXPECT_EQ(std::string(), sniffer->knife());
    Texts targets;
    while (sniffer->canSniff()) {
        sniffer->sniff(request);
        targets.push_back(sniffer->knife());
    }
    return targets;
}

// Leaves the resolver hook as the test found it.
class HookState {
public:
    // The hook is a setting of the whole process. Its state is read in the initialiser, before
    // set() changes it, and the destructor puts it back even when a failed ASSERT leaves the test
    // early.
    explicit HookState(bool enabled) : m_was(DNSHook::dnsHookEnabled()) { set(enabled); }
    ~HookState() { set(m_was); }

private:
    static void set(bool enabled)
    {
        if (enabled) {
            DNSHook::startDnsHook();
        } else {
            DNSHook::removeDnsHook();
        }
    }
    bool m_was;
};

} // namespace

TEST(RetryStrategy, LiteralAddressTestLooksOnlyAtLengthAndTheEndCharacters)
{
    const struct {
        const char* text;
        bool address;
    } cases[] = {
        {"127.0.0.2", true},       {"1.2.3.4", true}, // seven characters
        {"1.2.34", false},                            // six
        {"1.2.3", false},                             // five
        {"10.0.0.x", false},                          // ends in a letter
        {"a.0.0.10", false},                          // begins with a letter
        {"1234567", true},                            // nothing but the ends matters
        {"kwel.localhost", false}, {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.address, IpItr::isSpIpAddress(c.text));
    }
}

TEST(RetryStrategy, AnUnmanagedHostIsTriedTwiceAtItsOwnName)
{
    const std::unique_ptr<RetryStrategy> withRetry(nubokit::createCircleMixIp("https://drive.kwel.localhost"));
    const std::unique_ptr<RetryStrategy> plain(nubokit::createDefault("https://drive.kwel.localhost"));
    for (RetryStrategy* strategy : {withRetry.get(), plain.get()}) {
        EXPECT_EQ(IPStrategy::TYPE, strategy->type());
        Request request("strategy");
        request.url("https://drive.kwel.localhost:8446/api/x");
        // The name appears as the first target and again as the only entry of the list, which
        // gives two attempts. Port and path of the URL stay as they were.
        EXPECT_EQ((Texts{"drive.kwel.localhost", "drive.kwel.localhost"}), walk(*strategy, request));
        EXPECT_EQ("https://drive.kwel.localhost:8446/api/x", request.getUrl());
    }
}

TEST(RetryStrategy, CandidatesAreTheFirstTargetFollowedByTheWholeList)
{
    IPStrategy strategy("kwel.localhost", "kwel.localhost", {"kwel.localhost", "127.0.0.4"});
    // The first target is not removed from the list that follows, so it is tried twice before the
    // next address.
    EXPECT_EQ((Texts{"kwel.localhost", "kwel.localhost", "127.0.0.4"}), strategy.candidates());
    std::unique_ptr<RsSniffer> sniffer(strategy.sniffer());
    EXPECT_EQ(IPStrategy::TYPE, sniffer->rsType());

    // No candidates at all (only the proxy host can get an empty list): the walk has nothing to try.
    IPStrategy empty("proxy.kwel.localhost");
    std::unique_ptr<RsSniffer> none(empty.sniffer());
    EXPECT_FALSE(none->canSniff());
}

TEST(RetryStrategy, WithTheHookAnAddressTargetKeepsTheNameInTheUrl)
{
    HookState hook(true);
    IPStrategy strategy("kwel.localhost", "127.0.0.5", {"127.0.0.5", "kwel.localhost"});
    Request request("strategy");
    request.url("https://kwel.localhost:8444/api/x");
    std::unique_ptr<RsSniffer> sniffer(strategy.sniffer());

    // The address goes into the resolver map and the URL keeps the name, so the Host header and
    // the certificate check still see the name.
    sniffer->sniff(request);
    EXPECT_EQ("https://kwel.localhost:8444/api/x", request.getUrl());
    std::string mapped;
    ASSERT_TRUE(findInDnsResolverMap("kwel.localhost", mapped));
    EXPECT_EQ("127.0.0.5", mapped);

    // The first of these two steps is the same address again; the second reaches the name.
    sniffer->sniff(request);
    sniffer->sniff(request);
    // The name target takes the mapping away again.
    EXPECT_EQ("https://kwel.localhost:8444/api/x", request.getUrl());
    EXPECT_FALSE(findInDnsResolverMap("kwel.localhost", mapped));
    EXPECT_FALSE(sniffer->canSniff());
}

TEST(RetryStrategy, WithoutTheHookAnAddressTargetReplacesTheHostAndTheNameComesBack)
{
    HookState hook(false);
    IPStrategy strategy("kwel.localhost", "127.0.0.5", {"127.0.0.5", "kwel.localhost"});
    Request request("strategy");
    request.url("https://kwel.localhost:8444/api/x?a=1");
    std::unique_ptr<RsSniffer> sniffer(strategy.sniffer());

    sniffer->sniff(request);
    EXPECT_EQ("https://127.0.0.5:8444/api/x?a=1", request.getUrl());
    // The URL already holds the address at this step, and setting the same one again must leave it
    // unchanged.
    sniffer->sniff(request);
    EXPECT_EQ("https://127.0.0.5:8444/api/x?a=1", request.getUrl());
    // By now the name is gone from the URL, so it has to be restored from what was remembered
    // elsewhere. Port, path and query are kept.
    sniffer->sniff(request);
    EXPECT_EQ("kwel.localhost", sniffer->knife());
    EXPECT_EQ("https://kwel.localhost:8444/api/x?a=1", request.getUrl());

    // A request through a proxy never uses the hook either.
    HookState on(true);
    Request proxied("strategy");
    proxied.url("https://kwel.localhost:8444/api/x").setProxy("127.0.0.1:3128");
    // A proxy resolves the host itself, so a mapping in this process would have no effect and the
    // address must stand in the URL.
    IpItr::sniffPrey(proxied, "127.0.0.6");
    EXPECT_EQ("https://127.0.0.6:8444/api/x", proxied.getUrl());
}
