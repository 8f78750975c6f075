/*
 * Checks how VIP figures, the membership, the list of privileges and the memberships of an account
 * are read. The five figures and the members of a privilege entry are required and fail when
 * missing or of the wrong kind, while a membership is read leniently, with defaults.
 */
#include "nubokit/model/account/vipinfo.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// The smallest reply VipInfo accepts; the tests below add a membership or privileges to it.
const std::string kFigures = R"({"exp":1,"level":2,"wealth":3,"total_buy":4,"total_cost":5})";

} // namespace

TEST(VipInfo, FiguresMembershipAndPrivileges)
{
    const VipInfo top = VipInfo::fromJsonObject(*json(withMember(kFigures, "memberid", "20")));
    EXPECT_EQ(1, top.exp);
    EXPECT_EQ(2, top.level);
    EXPECT_EQ(3, top.wealth);
    EXPECT_EQ(4, top.total_buy);
    EXPECT_EQ(5, top.total_cost);
    EXPECT_EQ(20, top.vip.memberid) << "without \"vip\" the membership is read from the top level";
    EXPECT_FALSE(top.vip.has_ad);
    // A record that was never parsed has the advert flag set, while parsing a reply without
    // "has_ad" clears it, so the two defaults must not be merged.
    EXPECT_TRUE(VipInfo().vip.has_ad);

    // Built in two steps: the inner call adds "vip", the outer one "privilege". The texts "1" and
    // "3" in it must be read as numbers.
    const std::string full = withMember(
        withMember(
            kFigures, "vip",
            R"({"expire_time":9,"memberid":40,"has_ad":"1","name":"gold","enabled":[{"memberid":"1","expire_time":2,"name":"e"}]})"),
        "privilege", R"([{"spid":"s","times":"3","expire_time":8}])");
    const VipInfo info = VipInfo::fromJsonObject(*json(full));
    EXPECT_EQ(9, info.vip.expire_time);
    EXPECT_EQ(40, info.vip.memberid);
    EXPECT_TRUE(info.vip.has_ad);
    EXPECT_EQ("gold", info.vip.name);
    ASSERT_EQ(1u, info.vip.enabled.size());
    EXPECT_EQ(1, info.vip.enabled[0].memberid);
    EXPECT_EQ("e", info.vip.enabled[0].name);
    ASSERT_EQ(1u, info.privilege.size());
    EXPECT_EQ("s", info.privilege[0].spid);
    EXPECT_EQ(3, info.privilege[0].times);
    EXPECT_EQ(8, info.privilege[0].expire_time);

    // This flag counts the number 1 and the text "1" as true, unlike "need_register", where 1 is
    // not accepted. The value 2 is false.
    for (const char* hasAd : {"true", "1", "\"1\""}) {
        EXPECT_TRUE(Vip::fromJsonObject(*json(std::string(R"({"has_ad":)") + hasAd + "}")).has_ad) << hasAd;
    }
    EXPECT_FALSE(Vip::fromJsonObject(*json(R"({"has_ad":2})")).has_ad);

    expectRequiredKeys(kFigures,
                       {{"exp", "\"x\"", kNotInt64},
                        {"level", "{}", kNotInt64},
                        {"wealth", "[]", kNotInt64},
                        {"total_buy", "\"1.5\"", kNotInt64},
                        {"total_cost", "{}", kNotInt64}},
                       [](const JsonQtValue& v) { VipInfo::fromJsonObject(v); });
    // One bad privilege entry fails the whole VipInfo. The number 1 is not turned into a text for
    // "spid", a missing "expire_time" is an error, and an entry must be an object.
    EXPECT_EQ(kNotString, failureOf([&] {
                  VipInfo::fromJsonObject(
                      *json(withMember(full, "privilege", R"([{"spid":1,"times":1,"expire_time":1}])")));
              }));
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  VipInfo::fromJsonObject(*json(withMember(full, "privilege", R"([{"spid":"s","times":1}])")));
              }));
    EXPECT_EQ(kNotObject, failureOf([&] { VipInfo::fromJsonObject(*json(withMember(full, "privilege", "[5]"))); }));
    expectRequiredKeys(R"({"spid":"s","times":1,"expire_time":2})",
                       {{"spid", "1", kNotString}, {"times", "\"x\"", kNotInt64}, {"expire_time", "{}", kNotInt64}},
                       [](const JsonQtValue& v) { Privilege::fromJsonObject(v); });
}

TEST(AccountVips, ServerTimeAndMemberships)
{
    // The time arrives as text and is converted; the empty object in the list still gives a
    // membership.
    const AccountVips vips = AccountVips::fromJsonObject(*json(
        R"({"server_time":"1700000000","vips":[{"memberid":20,"expire_time":9,"has_ad":1,"name":"silver"},{}]})"));
    EXPECT_EQ(1700000000, vips.server_time);
    ASSERT_EQ(2u, vips.vips.size());
    EXPECT_EQ(20, vips.vips[0].memberid);
    EXPECT_EQ(9, vips.vips[0].expire_time);
    EXPECT_TRUE(vips.vips[0].has_ad);
    EXPECT_EQ("silver", vips.vips[0].name);
    EXPECT_FALSE(vips.vips[1].has_ad) << "a parsed membership without \"has_ad\" shows no adverts";

    // No key is required here: an unreadable time is 0, and a "vips" that is null or an object
    // gives an empty list.
    for (const char* reply : {"{}", "[]", R"({"server_time":"soon","vips":{"memberid":20}})", R"({"vips":null})"}) {
        SCOPED_TRACE(reply);
        const AccountVips none = AccountVips::fromJsonObject(*json(reply));
        EXPECT_EQ(0, none.server_time);
        EXPECT_TRUE(none.vips.empty());
    }
}
