#include "utils/stringutil.h"

#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <iterator>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace nubokit;

namespace {

TEST(StringUtil, NumberAndBooleanTexts)
{
    struct Case {
        const char* text;
        bool number;
    };
    const Case cases[] = {
        {"", true},      {"+", true},    {"-", true},      {".5", true},   {"-0.25", true}, {"0012", true},
        {"12", true},    {"+7", true},   {"5.", false},    {"1e5", false}, {" 5", false},   {"5 ", false},
        {"0x10", false}, {"1,5", false}, {"1.2.3", false}, {"--1", false}, {"a", false},    {".", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.number, isNumber(c.text));
    }
    EXPECT_TRUE(isNumber(std::string(1000000, '7'))); // long texts from the network do not exhaust the stack

    EXPECT_TRUE(isTrue("tRuE"));
    EXPECT_FALSE(isTrue(" true"));
    EXPECT_FALSE(isTrue("yes"));
    EXPECT_TRUE(isFalse("FaLsE"));
    EXPECT_FALSE(isFalse("false "));

    EXPECT_EQ(12, str2Int("12abc"));
    EXPECT_EQ(0, str2Int("abc"));
    EXPECT_EQ(-7, str2Int64("  -7"));
    EXPECT_EQ(9007199254740993LL, str2Int64("9007199254740993"));
    EXPECT_EQ((std::vector<long long>{1, 0, -3, 1}), toIntVector({"1", "x", " -3", "1"}));
}

TEST(StringUtil, DecimalTexts)
{
    EXPECT_EQ("true", toString(true));
    EXPECT_EQ("false", toString(false));
    EXPECT_EQ("0.100000", toString(0.1));
    EXPECT_EQ("1.500000", toString(1.5));
    EXPECT_EQ("-2.000000", toString(-2.0));
    EXPECT_EQ("-9223372036854775808", toString(static_cast<long long>(-9223372036854775807LL - 1)));
    EXPECT_EQ("18446744073709551615", toString(18446744073709551615ULL));
    EXPECT_EQ("-1", toString(-1));
    EXPECT_EQ("4294967295", toString(4294967295u));
    EXPECT_EQ("-5", toString(-5L));
    EXPECT_EQ("5", toString(5UL));
    EXPECT_EQ("abc", toString("abc"));

    // The whole integer part of large doubles, as printf writes it in the C locale.
    for (double value : {1e300, -1.7976931348623157e308, 123456789.1234565, 5e-7}) {
        char expected[400];
        std::snprintf(expected, sizeof expected, "%f", value);
        EXPECT_EQ(expected, toString(value));
    }
    EXPECT_EQ(301u + 7u, toString(1e300).size());
}

TEST(StringUtil, ComparisonAndEditing)
{
    EXPECT_TRUE(isEqualsIgnoreCase(std::string("Gzip"), std::string("gZIP")));
    EXPECT_FALSE(isEqualsIgnoreCase(std::string("ab"), std::string("abc")));
    EXPECT_FALSE(isEqualsIgnoreCase(std::string("\xC4"), std::string("\xE4"))); // ASCII only
    EXPECT_TRUE(isEqualsIgnoreCase(std::string("Content-Type"), 8, std::string("TYPE")));
    EXPECT_FALSE(isEqualsIgnoreCase(std::string("Content-Type"), 11, std::string("ex")));
    EXPECT_TRUE(isEqualsIgnoreCase(std::string("abc"), 3, std::string()));
    EXPECT_FALSE(isEqualsIgnoreCase(std::string("abc"), 4, std::string()));
    EXPECT_TRUE(isEqualsIgnoreCase(static_cast<const char*>(nullptr), nullptr, 5));
    EXPECT_FALSE(isEqualsIgnoreCase("a", nullptr, 1));
    EXPECT_TRUE(isEqualsIgnoreCase("A\0b", "a\0B", 3));
    EXPECT_TRUE(findIgnoreCase("Set-COOKIE", "cookie"));
    EXPECT_TRUE(findIgnoreCase("res: InvalidAccessId", "invalidaccessid"));
    EXPECT_FALSE(findIgnoreCase("Cooki", "cookie"));
    EXPECT_TRUE(findIgnoreCase("", ""));

    EXPECT_TRUE(strStartsWith("HTTP/1.1", "HTTP"));
    EXPECT_FALSE(strStartsWith("HT", "HTTP"));
    EXPECT_FALSE(strStartsWith("http", "HTTP"));
    EXPECT_TRUE(strStartsWith("x", nullptr));

    std::string text = "a\nb\n";
    EXPECT_TRUE(eraseChar(text, '\n'));
    EXPECT_EQ("ab", text);
    EXPECT_FALSE(eraseChar(text, '\n'));

    EXPECT_EQ("gzip", subStrlowerCase("GZIP, deflate", 0, 4));
    EXPECT_EQ("late", subStrlowerCase("DefLATE", 3, 100));
    EXPECT_EQ("", subStrlowerCase("abc", 3, 1));

    struct TrimCase {
        const char* in;
        const char* out;
    };
    for (const TrimCase& c :
         {TrimCase{"  a b  ", "a b"}, TrimCase{"  a ", "a"}, TrimCase{"a   ", "a"}, TrimCase{"   ", "   "},
          TrimCase{"", ""}, TrimCase{"\t\r\n\v\fx\f", "x"}, TrimCase{"\xA0x\xA0", "\xA0x\xA0"}}) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(c.out, trim(c.in));
    }
    EXPECT_TRUE(isEmpty("  \t", true));
    EXPECT_FALSE(isEmpty("  \t", false));
    EXPECT_TRUE(isEmpty("", false));
    EXPECT_FALSE(isEmpty(" x", true));
}

TEST(StringUtil, HexAndMd5Texts)
{
    const unsigned char data[] = {0x00, 0xAB, 0x10};
    EXPECT_EQ("00ab10", toHexString(data, 3));
    EXPECT_EQ("", toHexString(nullptr, 3));
    EXPECT_EQ("", toHexString(data, 0));
    std::string bytes = "kept";
    EXPECT_TRUE(fromHexString("00aB10", bytes));
    EXPECT_EQ(std::string("\x00\xab\x10", 3), bytes);
    for (const char* bad : {"0", "0g", "zz", "0 "}) {
        bytes = "kept";
        EXPECT_FALSE(fromHexString(bad, bytes)) << bad;
        EXPECT_EQ("kept", bytes) << bad;
    }
    EXPECT_TRUE(fromHexString("", bytes));
    EXPECT_EQ("", bytes);
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", md5(""));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5("abc"));
    EXPECT_EQ("900150983cd24fb0d6963f7d28e17f72", md5(std::string("abc\0def", 7)));
}

TEST(StringUtil, SplitLikeGetline)
{
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {"a;b", {"a", "b"}}, {"a;;b", {"a", "", "b"}}, {"a;", {"a"}}, {";a", {"", "a"}}, {";", {""}}, {"", {}},
        {"abc", {"abc"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::vector<std::string> pieces;
        split(c.text, ';', std::back_inserter(pieces));
        EXPECT_EQ(c.pieces, pieces);
    }
}

TEST(StringUtil, MakeGMTNowIsAnHttpDateOfNow)
{
    const std::time_t before = std::time(nullptr);
    const std::string date = makeGMTNow();
    const std::time_t after = std::time(nullptr);
    ASSERT_EQ(29u, date.size());
    ASSERT_TRUE(std::regex_match(
        date,
        std::regex(
            R"((Sun|Mon|Tue|Wed|Thu|Fri|Sat), \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d{4} \d\d:\d\d:\d\d GMT)")))
        << date;
    std::tm parsed{};
    ASSERT_NE(nullptr, strptime(date.c_str(), "%a, %d %b %Y %H:%M:%S GMT", &parsed));
    const int weekDay = parsed.tm_wday;
    const std::time_t when = timegm(&parsed);
    EXPECT_GE(when, before);
    EXPECT_LE(when, after);
    EXPECT_EQ(weekDay, parsed.tm_wday); // timegm recomputes the day: the name matched the date
}

TEST(StringUtil, TempDirNameAndLocalForms)
{
    std::string path;
    EXPECT_TRUE(getTempDir(path));
    EXPECT_EQ("nubokit_temp_dir", path);
    std::string prefixed = "base/";
    EXPECT_TRUE(getTempDirLocal8Bit(prefixed));
    EXPECT_EQ("base/nubokit_temp_dir", prefixed);
    EXPECT_EQ("\xE6\x96\x87/x", utf8ToLocal("\xE6\x96\x87/x"));
    EXPECT_EQ("\xE6\x96\x87/x", localToUtf8("\xE6\x96\x87/x"));
    EXPECT_EQ("\n", NEW_LINE);
    EXPECT_EQ("\n", NEW_LINE_NO_RETURN);
}

class Gunzip : public ::testing::Test {
protected:
    // `content` compressed by the gzip tool.
    std::string gzipped(const std::string& content)
    {
        const std::string path = dir.writeFile("plain", content);
        const auto result = testsupport::runShell("gzip -n -c " + testsupport::shellQuote(path));
        EXPECT_EQ(0, result.exitCode);
        return result.output;
    }

    testsupport::TempDir dir;
};

TEST_F(Gunzip, InflatesWhatTheGzipToolMade)
{
    std::mt19937 generator(5);
    std::string big;
    for (int i = 0; i < 300000; ++i) {
        big += "line " + std::to_string(generator() % 1000) + "\n";
    }
    ASSERT_GT(big.size(), 3u * 65536u);
    EXPECT_TRUE(big == uncompressGzip(gzipped(big)));
    EXPECT_EQ("", uncompressGzip(gzipped("")));
    EXPECT_EQ("{\"result\":\"ok\"}", uncompressGzip(gzipped("{\"result\":\"ok\"}")));
}

TEST_F(Gunzip, StopsAfterTheFirstMemberAndKeepsWhatACutMemberGave)
{
    const std::string first(100000, 'x');
    EXPECT_TRUE(first == uncompressGzip(gzipped(first) + gzipped("second member")));

    std::mt19937 generator(9);
    std::string content;
    for (int i = 0; i < 200000; ++i) {
        content += static_cast<char>('a' + generator() % 26);
    }
    const std::string whole = gzipped(content);
    const std::string inflated = uncompressGzip(whole.substr(0, whole.size() / 2));
    EXPECT_GT(inflated.size(), 0u);
    EXPECT_LT(inflated.size(), content.size());
    EXPECT_TRUE(content.compare(0, inflated.size(), inflated) == 0);
}

TEST_F(Gunzip, RefusesWhatIsNotGzip)
{
    EXPECT_EQ("", uncompressGzip("plain text, not compressed"));
    EXPECT_EQ("", uncompressGzip(""));
    // A zlib-wrapped stream (RFC 1950) of "hello": not accepted.
    const std::string zlibWrapped("\x78\x9c\xcb\x48\xcd\xc9\xc9\x07\x00\x06\x2c\x02\x15", 13);
    EXPECT_EQ("", uncompressGzip(zlibWrapped));
    // Without a name the deflate data starts at byte 10; block type 3 is reserved.
    std::string corrupt = gzipped(std::string(70000, 'q'));
    corrupt[10] = static_cast<char>(0xFF);
    EXPECT_EQ(0u, uncompressGzip(corrupt).size());
}

} // namespace
