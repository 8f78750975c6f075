/*
 * Checks how replies from the server are parsed into the parameters the SDK keeps, and how a later
 * reply changes what earlier ones left. Most tests feed JSON text to one `DzelDynamicParam` and
 * read it back through the getters, often starting from `FULL_REPLY`. The four sections keep their
 * old values when a reply has nothing usable for them, while the plain values at the top level
 * follow each reply that parses. Event entries pile up, and a reply that does not parse changes
 * nothing.
 */
#include "dzeldynamicparam.h"

#include "dzeltest.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

using dzelsdk::DzelDynamicParam;

namespace {

// Fills the four sections and the three plain values. The number among `encryptAttrs` is
// deliberate: it shows what becomes of an entry that is not a string.
const char FULL_REPLY[] = R"({
    "uploadStrategy": {"version": 3, "transportControl": {"gzipSize": 4096, "splitSize": 50}},
    "abTestTag": {"version": 2, "name": "blue", "groupId": "g7"},
    "events": {"version": 5, "data": [
        {"name": "a", "disable": false, "sendTimely": true, "sendUrls": "http://one", "encryptAttrs": ["x", 1, "y"]}
    ]},
    "sendUrls": {"version": 4, "urls": "u1 or u2", "debugUrls": "d1"},
    "dnsParseIp": "127.0.0.1",
    "serverTime": 1700000000123,
    "dynamicUrl": "https://next.example"
})";

// The values that FULL_REPLY leaves, section by section.
void expectFullReply(const DzelDynamicParam& param)
{
    // The reply has its versions as numbers, but they are kept and returned as text.
    EXPECT_EQ("3", param.getUploadStrategy().version);
    EXPECT_EQ(4096, param.getTransportControl().gzipSize);
    EXPECT_EQ(50, param.getTransportControl().splitSize);
    EXPECT_EQ("2", param.getABTest().version);
    EXPECT_EQ("blue", param.getABTest().name);
    EXPECT_EQ("g7", param.getABTest().groupId);
    EXPECT_EQ("5", param.getEvents().version);
    EXPECT_EQ("4", param.getSendUrls().version);
    EXPECT_EQ("u1 or u2", param.getSendUrls().urls);
    EXPECT_EQ("d1", param.getSendUrls().debugUrls);
}

TEST(DzelDynamicParam, AFullReplyIsKept)
{
    DzelDynamicParam param;
    EXPECT_FALSE(param.isValid());
    // Before a reply arrives the version already reads as the text 0, not as an empty one.
    EXPECT_EQ("0", param.getSendUrls().version);
    ASSERT_TRUE(param.parseParam(FULL_REPLY));
    EXPECT_TRUE(param.isValid());
    expectFullReply(param);
    EXPECT_EQ("127.0.0.1", param.getDnsParseIp());
    EXPECT_EQ(1700000000123, param.getServerTimeStamp());
    EXPECT_EQ("https://next.example", param.getDynamicServerUrl());

    const dzelsdk::DzelEventParam a = param.getEventParam("a");
    EXPECT_EQ("a", a.name);
    EXPECT_FALSE(a.disable);
    EXPECT_TRUE(a.sendTimely);
    EXPECT_EQ("http://one", a.sendUrls);
    // The number 1 turns into an empty string instead of being left out, so the entries after it
    // keep their positions.
    EXPECT_EQ((QStringList{"x", "", "y"}), a.encryptAttrs);
}

TEST(DzelDynamicParam, EmptySectionsKeepTheirValuesAndPlainValuesFollowEveryReply)
{
    DzelDynamicParam fresh;
    // An empty object is a complete reply: it makes the parameters valid though the sections keep
    // their starting values.
    ASSERT_TRUE(fresh.parseParam("{}"));
    EXPECT_TRUE(fresh.isValid());
    EXPECT_EQ("0", fresh.getUploadStrategy().version);
    EXPECT_EQ("0", fresh.getABTest().version);
    EXPECT_EQ("0", fresh.getEvents().version);
    EXPECT_EQ("0", fresh.getSendUrls().version);

    // Three kinds of reply without usable sections: an empty object, an array in place of the
    // object, and sections that are empty or of the wrong type.
    for (const char* reply : {"{}", "[]", R"({"uploadStrategy": {}, "abTestTag": [], "events": "x", "sendUrls": 1})"}) {
        SCOPED_TRACE(reply);
        DzelDynamicParam param;
        ASSERT_TRUE(param.parseParam(FULL_REPLY));
        ASSERT_TRUE(param.parseParam(reply));
        expectFullReply(param);
        // The plain values are absent from these replies and fall back to empty or 0, unlike the
        // sections checked just before.
        EXPECT_EQ("", param.getDnsParseIp());
        EXPECT_EQ(0, param.getServerTimeStamp());
        EXPECT_EQ("", param.getDynamicServerUrl());
    }
}

TEST(DzelDynamicParam, SectionsMergeMemberByMember)
{
    DzelDynamicParam param;
    ASSERT_TRUE(param.parseParam(FULL_REPLY));
    // This section has no `transportControl`, so the sizes of the full reply stay while the
    // version changes.
    ASSERT_TRUE(param.parseParam(R"({"uploadStrategy": {"version": 7}})"));
    EXPECT_EQ("7", param.getUploadStrategy().version);
    EXPECT_EQ(4096, param.getTransportControl().gzipSize);
    EXPECT_EQ(50, param.getTransportControl().splitSize);

    // Now the version is missing from a section that has content, so it falls back to 0. Inside
    // `transportControl` a size given as a string and a missing size both read as 0.
    ASSERT_TRUE(param.parseParam(R"({"uploadStrategy": {"transportControl": {"gzipSize": "100"}}})"));
    EXPECT_EQ("0", param.getUploadStrategy().version);
    EXPECT_EQ(0, param.getTransportControl().gzipSize);
    EXPECT_EQ(0, param.getTransportControl().splitSize);

    // Members of the wrong type are not converted: the text 9 is no version and the number 5 is no
    // name. The missing group id becomes empty as well.
    ASSERT_TRUE(param.parseParam(R"({"abTestTag": {"version": "9", "name": 5}})"));
    EXPECT_EQ("0", param.getABTest().version);
    EXPECT_EQ("", param.getABTest().name);
    EXPECT_EQ("", param.getABTest().groupId);
}

TEST(DzelDynamicParam, NumbersAreTruncatedAndSaturated)
{
    const int64_t maxLong = std::numeric_limits<int64_t>::max();
    const int64_t minLong = std::numeric_limits<int64_t>::min();
    struct Case {
        const char* number;
        QString version;
        // The version and the server time are 64-bit: fractions are cut towards zero, so -3.9
        // gives -3, and values out of range stop at the limit.
        int64_t serverTime;
        // The sizes are 32-bit and treat fractions differently: 3.9 gives 0, not 3. Whole numbers
        // out of range stop at the limit, as 5000000000 does at INT32_MAX.
        int32_t size;
    };
    const Case cases[] = {
        {"3.9", "3", 3, 0},
        {"-3.9", "-3", -3, 0},
        {"42", "42", 42, 42},
        {"9223372036854775807", QString::number(maxLong), maxLong, INT32_MAX},
        {"1e30", QString::number(maxLong), maxLong, INT32_MAX},
        {"-1e30", QString::number(minLong), minLong, INT32_MIN},
        {"5000000000", "5000000000", 5000000000LL, INT32_MAX},
        {"-5000000000.0", "-5000000000", -5000000000LL, INT32_MIN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        DzelDynamicParam param;
        const QString number = QString::fromLatin1(c.number);
        // One `arg` call fills every %1, so the same number is tried in three places at once.
        ASSERT_TRUE(param.parseParam(QStringLiteral(R"({"sendUrls": {"version": %1}, "serverTime": %1,
                              "uploadStrategy": {"transportControl": {"gzipSize": %1, "splitSize": 1}}})")
                                         .arg(number)));
        EXPECT_EQ(c.version, param.getSendUrls().version);
        EXPECT_EQ(c.serverTime, param.getServerTimeStamp());
        EXPECT_EQ(c.size, param.getTransportControl().gzipSize);
    }
}

TEST(DzelDynamicParam, EventEntriesAccumulateAndTheNewestWins)
{
    DzelDynamicParam param;
    ASSERT_TRUE(param.parseParam(R"({"events": {"version": 1, "data": [{"name": "a", "disable": false}]}})"));
    // The second entry for the same name must win the lookup, although the first one stays in the
    // list.
    ASSERT_TRUE(param.parseParam(R"({"events": {"version": 2, "data": [{"name": "a", "disable": true}]}})"));
    EXPECT_TRUE(param.getEventParam("a").disable);
    ASSERT_TRUE(param.parseParam(R"({"events": {"version": 3, "data": [{"name": "b"}]}})"));
    EXPECT_TRUE(param.getEventParam("a").disable);
    // Two entries for a and one for b: a new reply adds to the list instead of replacing it.
    EXPECT_EQ(3, param.getEvents().events.size());
    EXPECT_FALSE(param.getEventParam("b").sendTimely) << "a listed entry without the member reads false";

    // Names are compared with case, so A is not found and gives the defaults. There `sendTimely`
    // is true, while a listed entry without that member has false.
    const dzelsdk::DzelEventParam unknown = param.getEventParam("A");
    EXPECT_EQ("", unknown.name);
    EXPECT_FALSE(unknown.disable);
    EXPECT_TRUE(unknown.sendTimely);
    EXPECT_TRUE(unknown.encryptAttrs.isEmpty());
    EXPECT_EQ("", unknown.sendUrls);

    DzelDynamicParam mixed;
    // Of the four entries just the object with a name is kept; the number, the empty object and
    // the string are skipped. A text in place of the `encryptAttrs` list gives an empty list.
    ASSERT_TRUE(mixed.parseParam(R"({"events": {"data": [5, {}, {"name": "c", "encryptAttrs": "x"}, "d"]}})"));
    ASSERT_EQ(1, mixed.getEvents().events.size());
    EXPECT_EQ("c", mixed.getEvents().events.first().name);
    EXPECT_TRUE(mixed.getEvents().events.first().encryptAttrs.isEmpty());
}

TEST(DzelDynamicParam, TheABTestQuestion)
{
    DzelDynamicParam param;
    // Before a valid reply the answer is no for both tags, even for the empty one that equals the
    // unset name.
    for (const char* tag : {"", "blue"}) {
        EXPECT_FALSE(param.checkABTestTagExist(tag)) << tag;
    }
    // This reply has no test section, so the name stays empty, and now that the parameters are
    // valid the empty tag matches it.
    ASSERT_TRUE(param.parseParam(R"({"serverTime": 1})"));
    EXPECT_TRUE(param.checkABTestTagExist(""));
    ASSERT_TRUE(param.parseParam(FULL_REPLY));
    EXPECT_TRUE(param.checkABTestTagExist("blue"));
    // The tag must equal the name exactly, including its case.
    EXPECT_FALSE(param.checkABTestTagExist("Blue"));
    EXPECT_FALSE(param.checkABTestTagExist(""));
}

TEST(DzelDynamicParam, AMalformedReplyChangesNothing)
{
    DzelDynamicParam param;
    // An empty text is no reply, so the parameters stay invalid.
    param.updateDynamicParam("");
    EXPECT_FALSE(param.isValid());
    {
        dzeltest::WarningCapture warnings;
        // The closing brace is missing. The time 5 must not be taken although it stands before the
        // error, and one warning is expected.
        EXPECT_FALSE(param.parseParam(R"({"serverTime": 5)"));
        EXPECT_EQ(1, warnings.messages().size());
    }
    EXPECT_FALSE(param.isValid());

    param.updateDynamicParam(FULL_REPLY);
    ASSERT_TRUE(param.isValid());
    // A trailing comma, plain text, and a number too large for a double. Each must fail as a
    // whole, so the earlier reply stays in force.
    for (const char* reply : {R"({"serverTime": 5,})", "not json", R"({"c": 1e400})"}) {
        SCOPED_TRACE(reply);
        param.updateDynamicParam(reply);
        expectFullReply(param);
        EXPECT_EQ(1700000000123, param.getServerTimeStamp());
        EXPECT_EQ("https://next.example", param.getDynamicServerUrl());
        // A count of one shows that the failed replies did not add to the event list.
        EXPECT_EQ(1, param.getEvents().events.size());
    }
}

} // namespace
