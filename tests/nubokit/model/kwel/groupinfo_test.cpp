/*
 * Checks how JSON replies about groups and their members become records, in the plain and the V3
 * form. Sample replies are parsed with json and handed to a record's static fromJsonObject;
 * withMember derives variants by swapping one key, and failureOf turns a failure into text to
 * compare. The readers differ in strictness: GroupInfo falls back to empty text or 0, GroupInfoV3
 * insists that "default" and "creator" are present, and GroupUserInfo insists on all its keys.
 * Wrapper objects, where accepted, replace the outer keys completely.
 */
#include "nubokit/model/kwel/groupinfo.h"
#include "nubokit/model/kwel/groupuserinfo.h"
#include "nubokit/model/kwel/v3/groupinfov3.h"
#include "nubokit/model/kwel/v3/groupuserinfov3.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// Mixes value types on purpose: "status" and "creator" are numbers read into text fields, "price"
// is text read into a number, and "member_count" is true, which must read as 1.
const std::string kGroup =
    R"({"status":1,"groupid":"g1","name":"Team","creator":42,"ctime":11,"mtime":12,"price":"12",)"
    R"("group_type":"free","creator_nickname":"Ann","utime":13,"member_count":true,"file_count":4,)"
    R"("note_count":5,"remain_file_count":6,"leftday":7,"warning_msg":"w","help_link":"h"})";

// Covers the V3 conversions in one reply: numeric ids become text, "TRUE" becomes a boolean, the
// text "1" becomes a number, and the null in "recent_members" must still take up a place in the
// list.
const std::string kGroupV3 = R"({"id":42,"corpid":7,"name":"Team","type":"corp","default_type":"d","default":"TRUE",)"
                             R"("ctime":11,"mtime":12,"creator":{"id":7,"name":"Ann","avatar":"a.png","corpid":9},)"
                             R"("member_count":3,"member_count_limit":50,"recent_members":[{"id":1},null],)"
                             R"("user_role":2,"event_alert":"1"})";

const std::string kMember =
    R"({"utype":"u","pic":"p.png","userid":"u1","regtime":100,"role":"admin","nickname":"Ann"})";

} // namespace

TEST(GroupInfo, EveryKeyOptionalFromTheGroupWrapperOrTheValue)
{
    const GroupInfo group = GroupInfo::fromJsonObject(*json(kGroup));
    EXPECT_EQ("1", group.status);
    EXPECT_EQ("g1", group.groupid);
    EXPECT_EQ("Team", group.name);
    EXPECT_EQ("42", group.creator);
    EXPECT_EQ(11, group.ctime);
    EXPECT_EQ(12, group.mtime);
    EXPECT_EQ(12, group.price);
    EXPECT_EQ("free", group.group_type);
    EXPECT_EQ("Ann", group.creator_nickname);
    EXPECT_EQ(13, group.utime);
    EXPECT_EQ(1, group.member_count);
    EXPECT_EQ(4, group.file_count);
    EXPECT_EQ(5, group.note_count);
    EXPECT_EQ(6, group.remain_file_count);
    EXPECT_EQ(7, group.leftday);
    EXPECT_EQ("w", group.warning_msg);
    EXPECT_EQ("h", group.help_link);

    // When "group" holds an object, that object alone is read. The outer "price" of 3 in the next
    // check is therefore not used to fill the gap, and the result is 0.
    EXPECT_EQ("inner", GroupInfo::fromJsonObject(*json(R"({"name":"outer","group":{"name":"inner"}})")).name);
    EXPECT_EQ(0, GroupInfo::fromJsonObject(*json(R"({"price":3,"group":{"name":"inner"}})")).price)
        << "outer keys ignored";
    // A null wrapper counts as absent, so the outer keys are read. A text wrapper neither fails
    // nor falls back to the outer keys: the record simply stays empty.
    EXPECT_EQ("outer", GroupInfo::fromJsonObject(*json(R"({"name":"outer","group":null})")).name);
    EXPECT_EQ("", GroupInfo::fromJsonObject(*json(R"({"name":"outer","group":"text"})")).name);
    // A default-built value gives an empty group, while an array is refused. The lenient keys do
    // not make the reader accept every kind of value.
    EXPECT_EQ("", GroupInfo::fromJsonObject(JsonQtValue()).name);
    EXPECT_EQ(kNotObject, failureOf([] { GroupInfo::fromJsonObject(*json("[]")); }));

    struct Case {
        const char* value;
        long long price;
    };
    // A bare 12.9 is cut to 12, but the text "12.5" is not a whole number and gives 0. Text that
    // is no number and an object also give 0 rather than a failure.
    for (const Case& c : {Case{"\"12.5\"", 0}, Case{"12.9", 12}, Case{"\"x\"", 0}, Case{"{}", 0}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.price, GroupInfo::fromJsonObject(*json(withMember(kGroup, "price", c.value))).price);
    }
}

TEST(GroupInfoV3, ReadsTheGroupObject)
{
    const GroupInfoV3 group = GroupInfoV3::fromJsonObject(*json(kGroupV3));
    EXPECT_EQ("42", group.id);
    EXPECT_EQ("7", group.corpid);
    EXPECT_EQ("Team", group.name);
    EXPECT_EQ("corp", group.type);
    EXPECT_EQ("d", group.default_type);
    EXPECT_TRUE(group.is_default);
    EXPECT_EQ(11, group.ctime);
    EXPECT_EQ(12, group.mtime);
    EXPECT_EQ("7", group.creator.id);
    EXPECT_EQ("Ann", group.creator.name);
    EXPECT_EQ("a.png", group.creator.avatar);
    EXPECT_EQ("9", group.creator.corpid);
    EXPECT_EQ(3, group.member_count);
    EXPECT_EQ(50, group.member_count_limit);
    // Stops the test on a wrong size, since the lines below index the vector without a bounds
    // check.
    ASSERT_EQ(2u, group.recent_members.size());
    EXPECT_EQ("1", group.recent_members[0].id);
    EXPECT_EQ("", group.recent_members[1].id) << "a null member reads as an empty one";
    EXPECT_EQ("2", group.user_role);
    EXPECT_EQ(1, group.event_alert);
}

TEST(GroupInfoV3, RequiredKeysAndDefaults)
{
    const auto read = [](const JsonQtValue& v) { GroupInfoV3::fromJsonObject(v); };
    // "creator" has to be present, but its type is not checked, hence the expected "<no failure>"
    // for a text. "default" is checked for both: the number 1 is not accepted as a boolean.
    expectRequiredKeys(kGroupV3, {{"default", "1", kNotBool}, {"creator", "\"Ann\"", "<no failure>"}}, read);
    EXPECT_EQ(kMissingKey, failureOf([] { GroupInfoV3::fromJsonObject(*json("{}")); }));
    EXPECT_EQ(kNotBool,
              failureOf([] { GroupInfoV3::fromJsonObject(*json(withMember(kGroupV3, "default", "\"yes\""))); }));
    EXPECT_EQ("", GroupInfoV3::fromJsonObject(*json(withMember(kGroupV3, "creator", "[1]"))).creator.id);

    // A constructed record and a parsed one have different defaults. Built directly, the limit is
    // 10 and the alert 1; parsed from a reply without those keys, both become 0, so parsing does
    // not leave the constructed values in place.
    const GroupInfoV3 constructed;
    EXPECT_EQ(10, constructed.member_count_limit);
    EXPECT_EQ(1, constructed.event_alert);
    const GroupInfoV3 parsed = GroupInfoV3::fromJsonObject(*json(R"({"default":false,"creator":{}})"));
    EXPECT_EQ(0, parsed.member_count_limit);
    EXPECT_EQ(0, parsed.event_alert);
    EXPECT_FALSE(parsed.is_default);
    // Text that is no number gives 0 too, not the constructed value of 1.
    EXPECT_EQ(0, GroupInfoV3::fromJsonObject(*json(withMember(kGroupV3, "event_alert", "\"on\""))).event_alert);

    // Anything but an array gives an empty member list without failing. Inside an array the rule
    // is tighter: the element 5 fails as no object, while a null element was accepted as an empty
    // member.
    for (const char* members : {"null", "{}", "\"x\""}) {
        SCOPED_TRACE(members);
        EXPECT_TRUE(
            GroupInfoV3::fromJsonObject(*json(withMember(kGroupV3, "recent_members", members))).recent_members.empty());
    }
    EXPECT_EQ(kNotObject,
              failureOf([] { GroupInfoV3::fromJsonObject(*json(withMember(kGroupV3, "recent_members", "[5]"))); }));
    EXPECT_EQ("42", GroupInfoV3::fromJsonObject(*json(withMember(kGroupV3, "id", "\"42\""))).id);
}

TEST(GroupCreatorV3, AcceptsAnyValue)
{
    // The creator reader takes even an array or a bare number and returns an empty creator, which
    // is why a mistyped "creator" does not fail the group.
    EXPECT_EQ("", GroupCreatorV3::fromJsonObject(*json("[]")).name);
    EXPECT_EQ("", GroupCreatorV3::fromJsonObject(JsonQtValue(5)).name);
}

TEST(GroupUserInfo, RequiredKeysFromTheMemberWrapperOrTheValue)
{
    // Both levels carry a "utype", so reading "u" rather than "outer" proves that the wrapped
    // object wins.
    const GroupUserInfo member = GroupUserInfo::fromJsonObject(*json(R"({"utype":"outer","member":)" + kMember + "}"));
    EXPECT_EQ("u", member.utype);
    EXPECT_EQ("p.png", member.pic);
    EXPECT_EQ("u1", member.userid);
    EXPECT_EQ(100, member.regtime);
    EXPECT_EQ("admin", member.role);
    EXPECT_EQ("Ann", member.nickname);
    // With "member" set to null the keys beside it are used, just as if there were no wrapper.
    EXPECT_EQ("u1", GroupUserInfo::fromJsonObject(*json(withMember(kMember, "member", "null"))).userid);
    EXPECT_EQ(7, GroupUserInfo::fromJsonObject(*json(withMember(kMember, "regtime", "\"7\""))).regtime);

    // Unlike the V3 member, whose id may be a number, "userid" here must be text, so 42 is
    // refused.
    expectRequiredKeys(kMember,
                       {{"utype", "1", kNotString},
                        {"pic", "1", kNotString},
                        {"userid", "42", kNotString},
                        {"regtime", "\"1.5\"", kNotInt64},
                        {"role", "1", kNotString},
                        {"nickname", "1", kNotString}},
                       [](const JsonQtValue& v) { GroupUserInfo::fromJsonObject(v); });
    // A default-built value gets past the object check and fails on its first absent key, whereas
    // an array fails as no object. A text under "member" fails too, where GroupInfo would return
    // an empty record for a text under "group".
    EXPECT_EQ(kMissingKey, failureOf([] { GroupUserInfo::fromJsonObject(JsonQtValue()); }));
    EXPECT_EQ(kNotObject, failureOf([] { GroupUserInfo::fromJsonObject(*json("[]")); }));
    EXPECT_EQ(kNotObject, failureOf([] { GroupUserInfo::fromJsonObject(*json(R"({"member":"text"})")); }));
}

TEST(GroupUserInfoV3, OptionalKeysAndTheExtendsObject)
{
    // "email" appears both at the top and inside "extends". The expected "ann@x" shows that the
    // nested one is used and "outer@x" is ignored.
    const GroupUserInfoV3 member = GroupUserInfoV3::fromJsonObject(
        *json(R"({"id":42,"name":"Ann","avatar":"a.png","corpid":9,"role":1,"status":0,"account":"ann@x",)"
              R"("email":"outer@x","extends":{"email":"ann@x","phone":"123"}})"));
    EXPECT_EQ("42", member.id);
    EXPECT_EQ("Ann", member.name);
    EXPECT_EQ("a.png", member.avatar);
    EXPECT_EQ("9", member.corpid);
    EXPECT_EQ("1", member.role);
    EXPECT_EQ("0", member.status);
    EXPECT_EQ("ann@x", member.account);
    EXPECT_EQ("ann@x", member.email);
    EXPECT_EQ("123", member.phone);

    const GroupUserInfoV3 emailOnly = GroupUserInfoV3::fromJsonObject(*json(R"({"extends":{"email":"e"}})"));
    EXPECT_EQ("e", emailOnly.email);
    EXPECT_EQ("", emailOnly.phone);
    // An "extends" that is text or null is treated like an absent one and leaves email and phone
    // empty instead of failing the member.
    for (const char* reply : {"{}", R"({"extends":"text"})", R"({"extends":null})"}) {
        SCOPED_TRACE(reply);
        const GroupUserInfoV3 empty = GroupUserInfoV3::fromJsonObject(*json(reply));
        EXPECT_EQ("", empty.id);
        EXPECT_EQ("", empty.email);
        EXPECT_EQ("", empty.phone);
    }
    // Only the default-built value is let through as an empty member; a bare number or text at the
    // root is refused.
    EXPECT_EQ("", GroupUserInfoV3::fromJsonObject(JsonQtValue()).name);
    EXPECT_EQ(kNotObject, failureOf([] { GroupUserInfoV3::fromJsonObject(JsonQtValue(5)); }));
    EXPECT_EQ(kNotObject, failureOf([] { GroupUserInfoV3::fromJsonObject(JsonQtValue("text")); }));
}
