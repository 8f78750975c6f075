/*
 * Checks how a host name is found in a URL by comparing the finder with a regular expression that
 * defines the rule. Fixed examples show the odd cases, random texts look for disagreement, and a
 * very long URL is tried on the finder alone, because std::regex can exhaust the stack on such
 * input.
 */
#include "http/resethost.h"

#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>

namespace {

// The pattern the host rule is defined by, used here as the oracle on short texts.
std::string hostByRegex(const std::string& url)
{
    // The empty alternative makes the lookahead true everywhere, so "//" is not required. What
    // counts is labels of word characters or hyphens, each with a dot, then a last label without
    // hyphens: "a.b.-c" gives "a.b".
    static const std::regex pattern(R"((?=//|)((\w|-)+\.)+\w+)");
    std::smatch match;
    return std::regex_search(url, match, pattern) ? match.str(0) : std::string();
}

TEST(ResetHost, GetHostFromUrl)
{
    struct Case {
        const char* url;
        const char* host;
    };
    const Case cases[] = {
        {"https://kwel.example.com:8443/api/v3/files?id=1", "kwel.example.com"},
        {"http://intranet/docs/report.pdf", "report.pdf"},
        {"http://intranet/docs", ""},
        {"https://user@a-b.c_d.e/x", "a-b.c_d.e"},
        {"http://-.-.x/", "-.-.x"},
        {"http://a.-b/", ""},
        {"http://a.b.-c/", "a.b"},
        {"a..b.c", "b.c"},
        {"x.y-", "x.y"},
        {"1.2.3.4:80", "1.2.3.4"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(c.host, ResetHost::getHostFromUrl(c.url));
        EXPECT_EQ(c.host, hostByRegex(c.url));
    }
}

TEST(ResetHost, AgreesWithThePatternOnRandomTexts)
{
    // A fixed seed, so a failure comes back with the same texts.
    std::mt19937 generator(17);
    const std::string alphabet = "ab_-..:/9";
    for (int i = 0; i < 20000; ++i) {
        std::string text(generator() % 14, ' ');
        for (char& c : text) {
            c = alphabet[generator() % alphabet.size()];
        }
        ASSERT_EQ(hostByRegex(text), ResetHost::getHostFromUrl(text)) << text;
    }
}

TEST(ResetHost, LongUrlsAreFine)
{
    const std::string url = "https://" + std::string(200000, 'a') + ".example/" + std::string(200000, '-');
    // 200000 letters plus the 8 characters of ".example".
    EXPECT_EQ(200008u, ResetHost::getHostFromUrl(url).size());
}

} // namespace
