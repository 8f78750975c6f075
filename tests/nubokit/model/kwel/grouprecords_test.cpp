/*
 * Checks the group replies that carry counts, join links, group kinds and upgrade results, and
 * then the lists of groups and members in both forms. Single records go through fromJsonObject,
 * which for counts, links and upgrades reads either a wrapper object or the root; GroupTypeInfo
 * knows no wrapper. The shared helpers then vary one key at a time and compare the failure text.
 * Lists are filled through an output vector, and a bad element fails the whole list, so the list
 * tests pair each good element with one its record reader rejects.
 */
#include "nubokit/model/kwel/groupcountinfo.h"
#include "nubokit/model/kwel/groupinfo.h"
#include "nubokit/model/kwel/groupjoininfo.h"
#include "nubokit/model/kwel/grouptypeinfo.h"
#include "nubokit/model/kwel/groupuserinfo.h"
#include "nubokit/model/kwel/upgradegroup.h"
#include "nubokit/model/kwel/v3/groupinfov3.h"
#include "nubokit/model/kwel/v3/groupuserinfov3.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// "advanced" is a number in text and "team" is a boolean, so the expected 4 and 1 cover both
// conversions to a count.
const std::string kCount = R"({"super":1,"normal":2,"total":3,"advanced":"4","team":true})";
const std::string kJoin = R"({"url":"https://kwel.localhost/join/g1","chkcode":"A1b2"})";
const std::string kType =
    R"({"group_type":"team","created_count":1,"free_count":2,"member_limit":50,"file_limit":1000,"price":30})";
const std::string kUpgrade = R"({"msg":"upgraded","cost_per_month":30,"wealth":"970"})";
const std::string kMember =
    R"({"utype":"u","pic":"p.png","userid":"u1","regtime":100,"role":"admin","nickname":"Ann"})";

// Joins the text as it stands, without escaping the key or checking the object, so callers must
// pass a plain key and valid JSON. It also serves to wrap an array, as in the test of other list
// names.
std::string wrapped(const char* key, const std::string& object)
{
    return "{\"" + std::string(key) + "\":" + object + "}";
}

} // namespace

TEST(GroupCountInfo, FiveRequiredCountsFromTheCountWrapperOrTheRoot)
{
    // The same counts must come out of the bare object, the wrapped one and the bare one with a
    // null "count", which is treated as no wrapper.
    for (const std::string& reply : {kCount, wrapped("count", kCount), withMember(kCount, "count", "null")}) {
        SCOPED_TRACE(reply);
        const GroupCountInfo count = GroupCountInfo::fromJsonObject(*json(reply));
        EXPECT_EQ(1, count.super);
        EXPECT_EQ(2, count.normal);
        EXPECT_EQ(3, count.total);
        EXPECT_EQ(4, count.advanced);
        EXPECT_EQ(1, count.team);
    }
    // The root says 9 and the wrapper says 0. Getting 0 shows that a zero inside the wrapper is a
    // real value and does not trigger a fallback to the root.
    EXPECT_EQ(
        0,
        GroupCountInfo::fromJsonObject(*json(R"({"super":9,"count":)" + withMember(kCount, "super", "0") + "}")).super)
        << "root keys ignored";

    const auto read = [](const JsonQtValue& v) { GroupCountInfo::fromJsonObject(v); };
    const std::vector<RequiredKey> keys = {{"super", "\"1.5\"", kNotInt64},
                                           {"normal", "{}", kNotInt64},
                                           {"total", "[]", kNotInt64},
                                           {"advanced", "\"x\"", kNotInt64},
                                           {"team", "\"x1\"", kNotInt64}};
    expectRequiredKeys(kCount, keys, read);
    // A slash in the key leads into the nested object, so "count/super" replaces "super" inside
    // "count". The wrapped form must be as strict as the bare one.
    expectRequiredKeys(wrapped("count", kCount), {{"count/super", "{}", kNotInt64}, {"count/team", "\"x\"", kNotInt64}},
                       read);
    // A wrapper that is there but is neither null nor an object fails, even though the root itself
    // is a valid object.
    EXPECT_EQ(kNotObject, failureOf([] { GroupCountInfo::fromJsonObject(*json(R"({"count":5})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { GroupCountInfo::fromJsonObject(*json("[]")); }));
}

TEST(GroupJoinInfo, UrlAndCodeFromTheLinkWrapperOrTheRoot)
{
    for (const std::string& reply : {kJoin, wrapped("link", kJoin), withMember(kJoin, "link", "null")}) {
        SCOPED_TRACE(reply);
        const GroupJoinInfo join = GroupJoinInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("https://kwel.localhost/join/g1", join.url);
        EXPECT_EQ("A1b2", join.chkcode);
    }
    // The code has to arrive as text: the bare number 1234 is refused, not converted.
    expectRequiredKeys(kJoin, {{"url", "1", kNotString}, {"chkcode", "1234", kNotString}},
                       [](const JsonQtValue& v) { GroupJoinInfo::fromJsonObject(v); });
    EXPECT_EQ(kNotObject, failureOf([] { GroupJoinInfo::fromJsonObject(*json(R"({"link":"text"})")); }));
}

TEST(GroupTypeInfo, SixRequiredKeysAndTheCreationInfosList)
{
    const GroupTypeInfo type = GroupTypeInfo::fromJsonObject(*json(kType));
    EXPECT_EQ("team", type.group_type);
    EXPECT_EQ(1, type.created_count);
    EXPECT_EQ(2, type.free_count);
    EXPECT_EQ(50, type.member_limit);
    EXPECT_EQ(1000, type.file_limit);
    EXPECT_EQ(30, type.price);

    struct Case {
        const char* price;
        const char* failure;
        long long value;
    };
    // The text "30" and the number 30.5 both give 30, the latter by dropping the fraction, but the
    // text "30.5" fails. In that case the assignment is never reached, so price keeps the 0 it was
    // set to before the call.
    for (const Case& c :
         {Case{"\"30\"", "<no failure>", 30}, Case{"30.5", "<no failure>", 30}, Case{"\"30.5\"", kNotInt64, 0}}) {
        SCOPED_TRACE(c.price);
        long long price = 0;
        EXPECT_EQ(c.failure, failureOf([&] {
                      price = GroupTypeInfo::fromJsonObject(*json(withMember(kType, "price", c.price))).price;
                  }));
        EXPECT_EQ(c.value, price);
    }
    // Text is read as plain whole digits, so "1e3" is refused for "file_limit" although it would
    // be a valid number in JSON.
    expectRequiredKeys(kType,
                       {{"group_type", "1", kNotString},
                        {"created_count", "\"x\"", kNotInt64},
                        {"free_count", "{}", kNotInt64},
                        {"member_limit", "[]", kNotInt64},
                        {"file_limit", "\"1e3\"", kNotInt64},
                        {"price", "[1]", kNotInt64}},
                       [](const JsonQtValue& v) { GroupTypeInfo::fromJsonObject(v); });
    EXPECT_EQ(kMissingKey, failureOf([] { GroupTypeInfo::fromJsonObject(*json(R"({"group":)" + kType + "}")); }))
        << "no wrapper: a wrapped kind misses its keys";

    expectRequiredList("creationinfos", kType, withMember(kType, "price", "\"free\""), kNotInt64,
                       listReader<GroupTypeInfos, GroupTypeInfo>());
    // The list is found under its exact key only. Another capitalisation, an underscore or a
    // related word counts as a missing list and fails, instead of giving an empty result.
    for (const char* key : {"creationInfos", "creation_infos", "types", "groups"}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(kMissingKey, failureOf([&] {
                      std::vector<GroupTypeInfo> kinds;
                      GroupTypeInfos::fromJsonObject(*json(wrapped(key, "[" + kType + "]")), kinds);
                  }));
    }
}

TEST(UpgradeGroup, MessageAndChargeFromTheDataWrapperOrTheRoot)
{
    // As with the counts, the three shapes must agree, and "wealth" given as the text "970" must
    // read as a number.
    for (const std::string& reply : {kUpgrade, wrapped("data", kUpgrade), withMember(kUpgrade, "data", "null")}) {
        SCOPED_TRACE(reply);
        const UpgradeGroup upgrade = UpgradeGroup::fromJsonObject(*json(reply));
        EXPECT_EQ("upgraded", upgrade.msg);
        EXPECT_EQ(30, upgrade.cost_per_month);
        EXPECT_EQ(970, upgrade.wealth);
    }
    expectRequiredKeys(
        kUpgrade, {{"msg", "0", kNotString}, {"cost_per_month", "\"3.5\"", kNotInt64}, {"wealth", "{}", kNotInt64}},
        [](const JsonQtValue& v) { UpgradeGroup::fromJsonObject(v); });
    EXPECT_EQ(kNotObject, failureOf([] { UpgradeGroup::fromJsonObject(*json("[]")); }));
    EXPECT_EQ(kNotObject, failureOf([] { UpgradeGroup::fromJsonObject(*json(R"({"data":[1]})")); }));
}

TEST(GroupLists, GroupsAndMembersOfBothGenerations)
{
    // Each call pairs a good element with one that breaks that record's own rule: a number where a
    // group object belongs, a V3 group without "default", a member without "nickname" and a text
    // in place of a V3 member.
    expectRequiredList("groups", R"({"group":{"groupid":"g1"}})", "5", kNotObject, listReader<GroupInfos, GroupInfo>());
    expectRequiredList("groups", R"({"default":true,"creator":{}})", R"({"creator":{}})", kMissingKey,
                       listReader<GroupInfosV3, GroupInfoV3>());
    expectRequiredList("members", kMember, withMember(kMember, "nickname", nullptr), kMissingKey,
                       listReader<GroupUserInfos, GroupUserInfo>());
    expectRequiredList("members", R"({"id":"u1"})", "\"u2\"", kNotObject,
                       listReader<GroupUserInfosV3, GroupUserInfoV3>());

    // Whether a wrapper is present is decided for each element, so bare and wrapped groups can
    // share a list. The ids must keep the order of the reply.
    std::vector<GroupInfo> groups;
    GroupInfos::fromJsonObject(*json(R"({"groups":[{"groupid":"g1"},{"group":{"groupid":"g2"}},{"groupid":"g3"}]})"),
                               groups);
    ASSERT_EQ(3u, groups.size());
    EXPECT_EQ("g1", groups[0].groupid);
    EXPECT_EQ("g2", groups[1].groupid);
    EXPECT_EQ("g3", groups[2].groupid);

    // The bare "u2" comes first and the wrapped "u1" second, so the check would notice both a
    // sorted result and a wrapper that is not opened.
    std::vector<GroupUserInfo> members;
    GroupUserInfos::fromJsonObject(
        *json(R"({"members":[)" + withMember(kMember, "userid", "\"u2\"") + "," + wrapped("member", kMember) + "]}"),
        members);
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ("u2", members[0].userid);
    EXPECT_EQ("u1", members[1].userid);

    // The first member has a phone inside "extends" and the second has none, which shows that
    // nested details are read within a list too.
    std::vector<GroupUserInfoV3> membersV3;
    GroupUserInfosV3::fromJsonObject(*json(R"({"members":[{"id":"a","extends":{"phone":"1"}},{"id":"b"}]})"),
                                     membersV3);
    ASSERT_EQ(2u, membersV3.size());
    EXPECT_EQ("1", membersV3[0].phone);
    EXPECT_EQ("b", membersV3[1].id);
}
