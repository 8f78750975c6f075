/*
 * Checks how an IPList and a ProxyList order their targets and how reports change that order. A
 * list is built from a vector, read for a host with a maximum count, and told of successes, which
 * move a target to the front, and failures, which move it to the back. The reports add up on one
 * list, so each expected order rests on the calls before it.
 */
#include "dns/iplist.h"
#include "dns/proxylist.h"
#include "dnstestsupport.h"
#include "exception/nuboexception.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>

using testsupport::TempDir;
using testsupport::TestDeployment;

namespace {

using Texts = std::vector<std::string>;

// Starts from a stale entry, so each comparison also shows that old content is cleared.
Texts answer(IPList& list, const std::string& host, int n)
{
    Texts out = {"stale"};
    list.getIpList(host, n, out);
    return out;
}

TEST(IPList, OrderAndReports)
{
    Texts given = {"a", "b", "c"};
    IPList list("H", given, 86400);
    // The constructor shuffled the caller's vector into the list's order.
    Texts sorted = given;
    std::sort(sorted.begin(), sorted.end());
    ASSERT_EQ((Texts{"a", "b", "c"}), sorted);
    // Named by position after the shuffle, so the expectations below hold for whichever order came
    // out.
    const std::string x = given[0], y = given[1], z = given[2];

    EXPECT_EQ((Texts{"H", x}), answer(list, "H", 2));
    EXPECT_EQ((Texts{"H", x, y, z}), answer(list, "H", 6));
    EXPECT_EQ((Texts{"H"}), answer(list, "H", 1));
    EXPECT_EQ((Texts{"other"}), answer(list, "other", 6));

    // Puts y ahead of the host itself, which gives [y, H, x, z].
    list.setOkResult("H", y);
    EXPECT_EQ((Texts{y, "H"}), answer(list, "H", 2));
    EXPECT_EQ((Texts{y, "H", x}), answer(list, "H", 3));

    const NuboException e("failed");
    list.setFailResult("H", "H", e);
    // [y, x, z, H]: the host takes the last place of a short answer.
    EXPECT_EQ((Texts{y, "H"}), answer(list, "H", 2));
    EXPECT_EQ((Texts{y, x, "H"}), answer(list, "H", 3));
    EXPECT_EQ((Texts{y, x, z, "H"}), answer(list, "H", 5));

    // Reports for a target it does not hold, or for another host, change nothing.
    list.setOkResult("H", "unknown");
    list.setOkResult("other", z);
    list.setFailResult("other", y, e);
    EXPECT_EQ((Texts{y, x, z, "H"}), answer(list, "H", 5));
    EXPECT_FALSE(list.needReset());
}

TEST(IPList, Lifetime)
{
    Texts none;
    EXPECT_TRUE(IPList("H", none, 0).needReset());
    // A negative life counts as run out, just like zero.
    EXPECT_TRUE(IPList("H", none, -5).needReset());
    EXPECT_FALSE(IPList("H", none, 60).needReset());
}

TEST(ProxyList, OrderAndReports)
{
    TempDir dir;
    TestDeployment deployment;
    deployment.load(dir);
    const std::string proxy = deployment.proxyHost;
    Texts given = {"p1:1", "p2:2", "p3:3", "p4:4", "p5:5", "p6:6"};
    ProxyList list(given, 86400);
    Texts out;
    list.getIpList(proxy, 6, out);
    // given is read after the constructor has had it, so the comparison holds even if it was
    // reordered there.
    EXPECT_EQ(given, out);
    list.getIpList(proxy, 2, out);
    EXPECT_EQ((Texts{given[0], given[1]}), out);

    list.setOkResult(proxy, given[3]);
    list.getIpList(proxy, 1, out);
    EXPECT_EQ((Texts{given[3]}), out);
    list.setFailResult(proxy, given[3], NuboException("failed"));
    list.getIpList(proxy, 6, out);
    EXPECT_EQ(given[3], out.back());

    Texts untouched = {"kept"};
    // A host other than the proxy's leaves the vector alone, whereas the empty list below clears
    // it.
    list.getIpList("kwel.localhost", 6, untouched);
    EXPECT_EQ((Texts{"kept"}), untouched);

    Texts empty;
    ProxyList none(empty, 86400);
    Texts result = {"stale"};
    none.getIpList(proxy, 6, result);
    EXPECT_TRUE(result.empty());
    // Having no proxies calls for a reset despite the day of life left; an IPList without
    // addresses does not.
    EXPECT_TRUE(none.needReset());
}

} // namespace
