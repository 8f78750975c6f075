/*
 * Checks how storage figures, the limits of membership tiers and a PDF allowance with an expiry
 * are read from JSON. For the tiers, config builds a reply whose limits encode the tier number,
 * and sourceTier works back from a parsed record to that number, so a record filled from the wrong
 * entry is noticed even if its memberid is right. Failures are compared by kind: missing key, not
 * an object, not a 64-bit integer.
 */
#include "nubokit/model/account/privilegeinfo.h"
#include "nubokit/model/account/spaceinfo.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

#include <set>

using namespace recordtest;
using namespace nubokit;

namespace {

// Limits of tier n are n*100+1 ... n*100+5, so every record shows which entry it came from.
std::string tier(long long n)
{
    // For tier 20 the five limits are 2001 to 2005, so a swap of two limits shows as well as a
    // wrong tier.
    const auto limit = [n](int k) { return std::to_string(n * 100 + k); };
    return R"({"user_space":)" + limit(1) + R"(,"file_size_limit":)" + limit(2) + R"(,"group_member_num":)" + limit(3) +
        R"(,"user_free_group_num":)" + limit(4) + R"(,"corp_free_group_num":)" + limit(5) + "}";
}

// Each tier once: a reply names a tier once, and Qt 5.15's parser leaks the values of repeated keys.
std::string config(std::initializer_list<long long> tiers)
{
    std::string entries;
    std::set<long long> written;
    for (long long n : tiers) {
        if (!written.insert(n).second) {
            continue;
        }
        // The parentheses around the second part build a std::string first; without them the
        // separator and the quote would be two plain character pointers, which cannot be added.
        entries += (entries.empty() ? "" : ",") + ("\"" + std::to_string(n) + "\":" + tier(n));
    }
    return R"({"config":{)" + entries + "}}";
}

// The tier whose entry a record was read from, checked against all five limits.
long long sourceTier(const MemberPrivilegeInfo& info)
{
    // Taking off 1 first makes the division exact for negative tiers too: tier -5 has user_space
    // -499, and -500 / 100 is -5, while -499 / 100 would be cut to -4.
    const long long base = (info.user_space - 1) / 100;
    EXPECT_EQ(base * 100 + 1, info.user_space);
    EXPECT_EQ(base * 100 + 2, info.file_size_limit);
    EXPECT_EQ(base * 100 + 3, info.group_member_num);
    EXPECT_EQ(base * 100 + 4, info.user_free_group_num);
    EXPECT_EQ(base * 100 + 5, info.corp_free_group_num);
    return base;
}

} // namespace

TEST(SpaceInfo, ThreeRequiredFigures)
{
    const std::string valid = R"({"used":1,"available":"2","total":3})";
    const SpaceInfo space = SpaceInfo::fromJsonObject(*json(valid));
    EXPECT_EQ(1, space.used);
    EXPECT_EQ(2, space.available);
    EXPECT_EQ(3, space.total);
    // Each row gives a key, a bad value and the failure expected from it. The text "2" above is
    // accepted as a number, but "1e3" is not.
    expectRequiredKeys(valid,
                       {{"used", "\"a\"", kNotInt64}, {"available", "{}", kNotInt64}, {"total", "\"1e3\"", kNotInt64}},
                       [](const JsonQtValue& v) { SpaceInfo::fromJsonObject(v); });
    EXPECT_EQ(kMissingKey, failureOf([] { SpaceInfo::fromJsonObject(*json("{}")); }));
}

TEST(MemberPrivilegeInfos, TierRule)
{
    struct Case {
        long long memberid;
        long long current;
        long long next;
    };
    // The current tier is the memberid itself. The next is 20 below 20, 40 from 20 to 39, and the
    // memberid itself from 40 on, so 55 gives 55. The top tier is 40 even for members above it.
    const Case cases[] = {{0, 0, 20},   {-5, -5, 20}, {19, 19, 20}, {20, 20, 40}, {25, 25, 40},
                          {39, 39, 40}, {40, 40, 40}, {55, 55, 55}, {60, 60, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memberid);
        // The reply holds just the tiers the rule should look up, so a lookup of a different one
        // would fail on a missing key. Repeats such as 40, 40, 40 are written once by config.
        const auto reply = json(config({c.current, c.next, 40}));
        const MemberPrivilegeInfos infos = MemberPrivilegeInfos::fromJsonObject(*reply, c.memberid);
        EXPECT_EQ(c.current, infos.current.memberid);
        EXPECT_EQ(c.current, sourceTier(infos.current));
        EXPECT_EQ(c.next, infos.next.memberid);
        EXPECT_EQ(c.next, sourceTier(infos.next));
        EXPECT_EQ(40, infos.top.memberid);
        EXPECT_EQ(40, sourceTier(infos.top));
    }
}

TEST(MemberPrivilegeInfos, MissingConfigIsAllZerosAndMissingEntriesFail)
{
    // Without a config the records are zeroed, memberid included, although the call asks for tier
    // 25.
    for (const char* reply : {"{}", R"({"config":null})"}) {
        SCOPED_TRACE(reply);
        const MemberPrivilegeInfos infos = MemberPrivilegeInfos::fromJsonObject(*json(reply), 25);
        for (const MemberPrivilegeInfo* info : {&infos.current, &infos.next, &infos.top}) {
            EXPECT_EQ(0, info->memberid);
            EXPECT_EQ(0, info->user_space);
            EXPECT_EQ(0, info->corp_free_group_num);
        }
    }

    struct Case {
        const char* name;
        std::string reply;
        long long memberid;
        const char* failure;
    };
    // Once a config is there, the current, next and top entries must exist. For member 25 the next
    // tier is 40 as well, so that row lacks both. A null entry counts as missing, while one of
    // another kind is "not an object". Passing nullptr to withMember leaves the member out.
    const Case cases[] = {
        {"no entry for the tier", config({20, 40}), 19, kMissingKey},
        {"no entry for the next tier", config({19, 40}), 19, kMissingKey},
        {"no entry for tier 40", config({25}), 25, kMissingKey},
        {"null entry", R"({"config":{"0":null,"20":)" + tier(20) + R"(,"40":)" + tier(40) + "}}", 0, kMissingKey},
        {"entry as text", R"({"config":{"0":"x","20":)" + tier(20) + R"(,"40":)" + tier(40) + "}}", 0, kNotObject},
        {"config as array", R"({"config":[1]})", 0, kNotObject},
        {"config as text", R"({"config":"x"})", 0, kNotObject},
        {"reply as array", "[]", 0, kNotObject},
        {"limit missing", withMember(config({0, 20, 40}), "config/20/group_member_num", nullptr), 0, kMissingKey},
        {"limit not a number", withMember(config({0, 20, 40}), "config/40/user_space", "\"big\""), 0, kNotInt64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure, failureOf([&] { MemberPrivilegeInfos::fromJsonObject(*json(c.reply), c.memberid); }));
    }

    // Texts must be whole integers to the last character: "1.0" and "1 " with its trailing space
    // both fail.
    expectRequiredKeys(tier(3),
                       {{"user_space", "\"a\"", kNotInt64},
                        {"file_size_limit", "[]", kNotInt64},
                        {"group_member_num", "{}", kNotInt64},
                        {"user_free_group_num", "\"1.0\"", kNotInt64},
                        {"corp_free_group_num", "\"1 \"", kNotInt64}},
                       [](const JsonQtValue& v) { MemberPrivilegeInfo::fromJsonObject(v, 3); });
}

TEST(PDFPrivilege, ExpiryClampAndDataWrapper)
{
    struct Case {
        const char* reply;
        long long expireTime;
        long long now;
        long long times;
    };
    // An expiry that is not later than "now" becomes 0: 100 against 100 is cleared, 101 is kept,
    // and -5 against -6 is kept too. A missing "now" counts as 0, so 5 stays. A "data" of a kind
    // other than null is the one source, even a text, which gives zeros; the root's expiry of 101
    // is then not read.
    const Case cases[] = {
        {R"({"data":{"expire_time":100,"now":100,"times":3}})", 0, 100, 3},
        {R"({"data":{"expire_time":101,"now":100,"times":3}})", 101, 100, 3},
        {R"({"data":{"expire_time":99,"now":100}})", 0, 100, 0},
        {R"({"expire_time":100,"now":100,"times":3})", 0, 100, 3},
        {R"({"data":null,"expire_time":101,"now":100,"times":"3"})", 101, 100, 3},
        {R"({"data":{"times":1},"expire_time":101,"now":100})", 0, 0, 1},
        {R"({"data":{"expire_time":-5,"now":-6}})", -5, -6, 0},
        {R"({"data":{"expire_time":5}})", 5, 0, 0},
        {R"({"data":{"expire_time":"later","now":"x","times":[]}})", 0, 0, 0},
        {R"({"data":"x","expire_time":101})", 0, 0, 0},
        {"{}", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const PDFPrivilege pdf = PDFPrivilege::fromJsonObject(*json(c.reply));
        EXPECT_EQ(c.expireTime, pdf.expire_time);
        EXPECT_EQ(c.now, pdf.now);
        EXPECT_EQ(c.times, pdf.times);
    }
    EXPECT_EQ(kNotObject, failureOf([] { PDFPrivilege::fromJsonObject(*json("[]")); }));
}
