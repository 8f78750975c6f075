/*
 * Checks a group of small verification records and the AuthedUsers list, which are read leniently.
 * Values of other kinds are turned into texts, flags or numbers where a conversion exists and fall
 * back to defaults where it does not. The same replies that are errors for stricter account
 * records, such as an array at the root, must give empty records here.
 */
#include "nubokit/model/account/verifyinfo.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

TEST(VerifyRecords, KeysAsTexts)
{
    // One reply mixes a number, a text, an object and a boolean, and each must come out as text;
    // the object keeps its compact JSON form.
    const TwiceVerifyStatus twice = TwiceVerifyStatus::fromJsonObject(*json(
        R"({"userid":12345678901,"twice_verify_status":"on","qq_verify_status":{"a":1},"wechat_verify_status":false})"));
    EXPECT_EQ("12345678901", twice.userid) << "an id beyond 32 bits keeps all its digits";
    EXPECT_EQ("on", twice.twice_verify_status);
    EXPECT_EQ(R"({"a":1})", twice.qq_verify_status);
    EXPECT_EQ("false", twice.wechat_verify_status);
    // A fraction is written with six decimals, as std::to_string does for a double, so 1.5 does
    // not come back in its short form.
    EXPECT_EQ("1.500000", TwiceVerifyStatus::fromJsonObject(*json(R"({"userid":1.5})")).userid);

    // "open" is a text field, so false becomes the word "false" and 1 stays "1"; neither is
    // reduced to a flag.
    EXPECT_EQ("false", WechatRemminde::fromJsonObject(*json(R"({"open":false})")).open);
    EXPECT_EQ("1", WechatRemminde::fromJsonObject(*json(R"({"open":1})")).open);

    const UnRegisterInfo unregistered =
        UnRegisterInfo::fromJsonObject(*json(R"({"nickname":"n","avatar":"https://a/p.png","auth_type":3})"));
    EXPECT_EQ("n", unregistered.nickname);
    EXPECT_EQ("https://a/p.png", unregistered.avatar);
    EXPECT_EQ("3", unregistered.auth_type);

    const IdentifyStatus identity = IdentifyStatus::fromJsonObject(
        *json(R"({"idnumber":"110","name":"N","need_verify":true,"result":"ok","verified":1})"));
    EXPECT_EQ("110", identity.idnumber);
    EXPECT_EQ("N", identity.name);
    EXPECT_TRUE(identity.need_verify);
    EXPECT_EQ("ok", identity.result);
    EXPECT_EQ(1, identity.verified);
}

TEST(VerifyRecords, IdentityFlagAndNumberConversions)
{
    struct Case {
        const char* reply;
        bool needVerify;
        int verified;
    };
    // The flag accepts true or that word in capitals, but not 1 or "yes". The number is cut when
    // it arrives as 2.9, which gives 2, while the text "2.5" is no whole integer and gives 0.
    // Arrays and null give 0 too.
    const Case cases[] = {
        {R"({"need_verify":1})", false, 0},     {R"({"need_verify":"TRUE"})", true, 0},
        {R"({"need_verify":"yes"})", false, 0}, {R"({"verified":"2"})", false, 2},
        {R"({"verified":true})", false, 1},     {R"({"verified":2.9})", false, 2},
        {R"({"verified":"2.5"})", false, 0},    {R"({"verified":[1]})", false, 0},
        {R"({"verified":null})", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const IdentifyStatus identity = IdentifyStatus::fromJsonObject(*json(c.reply));
        EXPECT_EQ(c.needVerify, identity.need_verify);
        EXPECT_EQ(c.verified, identity.verified);
    }
}

TEST(VerifyRecords, NoReplyFails)
{
    for (const char* reply : {"{}", "[]", "[1,2]"}) {
        SCOPED_TRACE(reply);
        // Parsed once and read by five record types in turn, each of which must accept a root that
        // is an empty object or an array.
        const auto document = json(reply);
        const TwiceVerifyStatus twice = TwiceVerifyStatus::fromJsonObject(*document);
        EXPECT_EQ("", twice.userid);
        EXPECT_EQ("", twice.wechat_verify_status);
        EXPECT_EQ("", WechatRemminde::fromJsonObject(*document).open);
        const IdentifyStatus identity = IdentifyStatus::fromJsonObject(*document);
        EXPECT_EQ("", identity.idnumber);
        EXPECT_FALSE(identity.need_verify);
        EXPECT_EQ(0, identity.verified);
        EXPECT_EQ("", UnRegisterInfo::fromJsonObject(*document).auth_type);
        const AuthedUsers users = AuthedUsers::fromJsonObject(*document);
        EXPECT_EQ("", users.need_register);
        EXPECT_TRUE(users.login_users.empty());
    }
}

TEST(AuthedUsers, NeedRegisterAsTextAndTheUserList)
{
    struct Case {
        const char* value;
        const char* text;
    };
    // Here "need_register" is kept as text, so "yes" and 1 survive as they came, while
    // LoginUsersInfo reads the same key as a flag. Null becomes an empty text.
    const Case cases[] = {{"true", "true"}, {"false", "false"}, {"1", "1"}, {"null", ""}, {"\"yes\"", "yes"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(
            c.text,
            AuthedUsers::fromJsonObject(*json(std::string(R"({"need_register":)") + c.value + "}")).need_register);
    }

    // The text in the middle is not an object but still takes a place in the list, so the third
    // user stays at index 2 instead of moving up.
    const AuthedUsers users = AuthedUsers::fromJsonObject(*json(
        R"({"login_users":[{"userid":1,"account":"a","nickname":"n1","company_name":"c","avatar_url":"u"},"x",{"nickname":"n"}]})"));
    // Stops the test before the entries are indexed if one of them was dropped.
    ASSERT_EQ(3u, users.login_users.size());
    EXPECT_EQ("1", users.login_users[0].userid);
    EXPECT_EQ("a", users.login_users[0].account);
    EXPECT_EQ("n1", users.login_users[0].nickname);
    EXPECT_EQ("c", users.login_users[0].company_name);
    EXPECT_EQ("u", users.login_users[0].avatar_url);
    EXPECT_EQ("", users.login_users[1].userid);
    EXPECT_EQ("", users.login_users[1].nickname);
    EXPECT_EQ("", users.login_users[2].userid);
    EXPECT_EQ("n", users.login_users[2].nickname);

    // A list that is null or of another kind gives no users. LoginUsersInfo fails on the same null
    // or object, so the two parsers are not interchangeable.
    for (const char* other :
         {R"({"login_users":{"userid":"1"}})", R"({"login_users":"x"})", R"({"login_users":null})"}) {
        SCOPED_TRACE(other);
        EXPECT_TRUE(AuthedUsers::fromJsonObject(*json(other)).login_users.empty());
    }
}
