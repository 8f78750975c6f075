/*
 * Checks the HTTP state that the whole process shares: static settings for speed limits, proxy and
 * CA file, and the single pool of idle curl handles. Both outlive a test, so each test puts back
 * what it changed, or later tests in the same process would run with it. The pool queues handles
 * by host name: put adds at the end, get takes the oldest out.
 */
#include "http/easyhandlerpool.h"
#include "http/httpconfig.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

namespace {

TEST(HttpConfig, SettingsAndProxy)
{
    EXPECT_FALSE(HttpConfig::hasNuboExtProxy());
    EXPECT_EQ(0, HttpConfig::getDownloadLimitSpeedKb());
    HttpConfig::setDownloadLimitSpeedKb(100);
    HttpConfig::setUploadLimitSpeedKb(7);
    EXPECT_EQ(100, HttpConfig::getDownloadLimitSpeedKb());
    EXPECT_EQ(7, HttpConfig::getUploadLimitSpeedKb());

    HttpConfig::setNuboExtProxy("proxy.kwel.localhost", 1080, "user", "secret", HttpConfig::PROXY_SOCKS4);
    EXPECT_TRUE(HttpConfig::hasNuboExtProxy());
    const HttpConfig::Proxy proxy = HttpConfig::getNuboExtProxy();
    EXPECT_EQ(HttpConfig::PROXY_SOCKS4, proxy.type);
    EXPECT_EQ("proxy.kwel.localhost", proxy.host);
    EXPECT_EQ(1080, proxy.port);
    EXPECT_EQ("user", proxy.userName);
    EXPECT_EQ("secret", proxy.password);
    HttpConfig::setNuboExtProxy("proxy.kwel.localhost", 1080, "", "", HttpConfig::PROXY_NONE);
    EXPECT_FALSE(HttpConfig::hasNuboExtProxy());
    // The type alone decides whether a proxy counts as set: NONE above switched it off despite a
    // host, and 9 with an empty host switches it on.
    HttpConfig::setNuboExtProxy("", 0, "", "", static_cast<HttpConfig::ProxyType>(9));
    EXPECT_TRUE(HttpConfig::hasNuboExtProxy());
    HttpConfig::setNuboExtProxy("", 0, "", "", HttpConfig::PROXY_NONE);
    HttpConfig::setDownloadLimitSpeedKb(0);
    HttpConfig::setUploadLimitSpeedKb(0);

    HttpConfig::setCaFile("/tmp/ca.pem");
    EXPECT_EQ("/tmp/ca.pem", HttpConfig::getCaFile());
    HttpConfig::setCaFile("");
}

TEST(EasyHandlerPool, OldestFirstPerHostAndClear)
{
    EasyHandlerPool& pool = EasyHandlerPool::instance();
    CURL* first = curl_easy_init();
    CURL* second = curl_easy_init();
    CURL* other = curl_easy_init();
    EXPECT_FALSE(pool.put("", first));
    EXPECT_FALSE(pool.put("a.kwel.localhost", nullptr));
    EXPECT_TRUE(pool.put("a.kwel.localhost", first));
    EXPECT_TRUE(pool.put("a.kwel.localhost", second));
    EXPECT_TRUE(pool.put("b.kwel.localhost", other));
    EXPECT_EQ(first, pool.get("a.kwel.localhost"));
    EXPECT_EQ(nullptr, pool.get(""));
    EXPECT_EQ(nullptr, pool.get("c.kwel.localhost"));
    // The first handle now queues behind the second, so the next get returns the second.
    EXPECT_TRUE(pool.put("a.kwel.localhost", first));
    EXPECT_EQ(second, pool.get("a.kwel.localhost"));
    // With this, all three handles are back in the pool when it is cleared.
    EXPECT_TRUE(pool.put("a.kwel.localhost", second));
    pool.clear();
    EXPECT_EQ(nullptr, pool.get("a.kwel.localhost"));
    EXPECT_EQ(nullptr, pool.get("b.kwel.localhost"));
}

} // namespace
