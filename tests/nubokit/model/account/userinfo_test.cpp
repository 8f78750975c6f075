/*
 * Checks the account records read from JSON: the detailed profile, the user info, the list of
 * users for a login and the authentication options. Two shared replies hold a value for nearly
 * each field; tests parse them whole or use withMember to swap a single key and see what changes.
 * The records differ in strictness, and the tests pin that down: some wrong kinds fall back to an
 * empty text, 0 or false, while others make the whole parse fail.
 */
#include "nubokit/model/account/userinfo.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// The same key appears at more than one level with different values: "loginmode" at the top and in
// "extends", "contact_phone" in "extends" and in "profile". A parser that looks at the wrong level
// therefore returns a text the test does not expect.
const std::string kProfile =
    R"({"userid":"u1","email":"e@x","companyid":7,"phonenumber":"138","status":"active","firstname":"F","lastname":"L",)"
    R"("nickname":"nick","country":"cn","city":"gz","province":"gd","address":"street 1","postal":"510000","regtime":99,)"
    R"("role":["a",2,null],"pic":"p.png","sex":"m","loginmode":"top-level is not read",)"
    R"("extends":{"loginmode":"pwd","contact_phone":"not read here","profile":{"contact_phone":"139","contact_name":"C",)"
    R"("birth_time":"123","job_title":"T","job":"J","hobbies":["h1",true]}}})";

// It has neither "user" nor "result", so it reads as a flat reply until a test adds one of them.
const std::string kUser =
    R"({"userid":"u1","account":"acc","email":"e@x","companyid":"42","phonenumber":"138","status":"s","firstname":"F",)"
    R"("lastname":"L","nickname":"n","country":"cn","province":"gd","city":"gz","address":"a","postal":"p","regtime":5,)"
    R"("pic":"p","sex":"f","role":["admin"],"comes_from":"web","departmentid":9,"loginmode":"sms"})";

} // namespace

TEST(UserProfile, TopLevelExtendsAndProfileKeys)
{
    const UserProfile p = UserProfile::fromJsonObject(*json(kProfile));
    EXPECT_EQ("u1", p.userid);
    EXPECT_EQ("e@x", p.email);
    EXPECT_EQ(7, p.companyid);
    EXPECT_EQ("138", p.phonenumber);
    EXPECT_EQ("active", p.status);
    EXPECT_EQ("F", p.firstname);
    EXPECT_EQ("L", p.lastname);
    EXPECT_EQ("nick", p.nickname);
    EXPECT_EQ("cn", p.country);
    EXPECT_EQ("gz", p.city);
    EXPECT_EQ("gd", p.province);
    EXPECT_EQ("street 1", p.address);
    EXPECT_EQ("510000", p.postal);
    EXPECT_EQ(99, p.regtime);
    // Elements are turned into texts one by one: 2 becomes "2", and null becomes an empty text
    // that keeps its place in the list.
    EXPECT_EQ((std::vector<std::string>{"a", "2", ""}), p.role);
    EXPECT_EQ("p.png", p.pic);
    EXPECT_EQ("m", p.sex);
    EXPECT_EQ("pwd", p.loginmode) << "the login mode is read from \"extends\" only";
    EXPECT_EQ("139", p.contact_phone) << "the contact keys are read from \"extends\"/\"profile\" only";
    EXPECT_EQ("C", p.contact_name);
    // The reply has the text "123" here; whole-number texts are converted for numeric fields.
    EXPECT_EQ(123, p.birth_time);
    EXPECT_EQ("T", p.job_title);
    EXPECT_EQ("J", p.job);
    EXPECT_EQ((std::vector<std::string>{"h1", "true"}), p.hobbies);
}

TEST(UserProfile, ExtendsAndProfileOfOtherKinds)
{
    struct Case {
        const char* name;
        const char* extends;
        const char* loginmode;
        const char* job;
    };
    // A missing or null "extends" gives defaults, and so does a "profile" that is not an object.
    // In the last row "extends" has no login mode, which is why that text is empty as well.
    const Case cases[] = {
        {"no extends", nullptr, "", ""},
        {"null extends", "null", "", ""},
        {"profile as text", R"({"loginmode":"pwd","profile":"x"})", "pwd", ""},
        {"null profile", R"({"loginmode":"pwd","profile":null})", "pwd", ""},
        {"profile as array", R"({"profile":[{"job":"J"}]})", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Just "extends" is replaced, so the top-level keys must still be read; the userid check
        // below confirms it.
        const UserProfile p = UserProfile::fromJsonObject(*json(withMember(kProfile, "extends", c.extends)));
        EXPECT_EQ(c.loginmode, p.loginmode);
        EXPECT_EQ(c.job, p.job);
        EXPECT_EQ("", p.contact_phone);
        EXPECT_EQ(0, p.birth_time);
        EXPECT_TRUE(p.hobbies.empty());
        EXPECT_EQ("u1", p.userid);
    }
    // Unlike "profile", an "extends" that is a text or an array fails the whole parse instead of
    // giving defaults.
    EXPECT_EQ(kNotObject,
              failureOf([] { UserProfile::fromJsonObject(*json(withMember(kProfile, "extends", "\"x\""))); }));
    EXPECT_EQ(kNotObject, failureOf([] { UserProfile::fromJsonObject(*json(withMember(kProfile, "extends", "[]"))); }));
    EXPECT_EQ(kNotObject, failureOf([] { UserProfile::fromJsonObject(*json("[1]")); }));

    // An empty object is accepted: no top-level key is required, and the fields keep an empty
    // text, 0 or an empty list.
    const UserProfile empty = UserProfile::fromJsonObject(*json("{}"));
    EXPECT_EQ("", empty.userid);
    EXPECT_EQ(0, empty.companyid);
    EXPECT_TRUE(empty.role.empty());
    EXPECT_TRUE(UserProfile::fromJsonObject(*json(R"({"role":"solo"})")).role.empty())
        << "a \"role\" that is not an array gives no roles";
}

TEST(UserInfo, ResultFromTheTopAndTheRestFromUserOrTheTop)
{
    // Without a "user" member the whole record comes from the top level, next to "result".
    const UserInfo flat = UserInfo::fromJsonObject(*json(withMember(kUser, "result", "\"ok\"")));
    EXPECT_EQ("ok", flat.result);
    EXPECT_EQ("u1", flat.userid);
    EXPECT_EQ("acc", flat.account);
    EXPECT_EQ("e@x", flat.email);
    EXPECT_EQ(42, flat.companyid);
    EXPECT_EQ("138", flat.phonenumber);
    EXPECT_EQ("s", flat.status);
    EXPECT_EQ("F", flat.firstname);
    EXPECT_EQ("L", flat.lastname);
    EXPECT_EQ("n", flat.nickname);
    EXPECT_EQ("cn", flat.country);
    EXPECT_EQ("gd", flat.province);
    EXPECT_EQ("gz", flat.city);
    EXPECT_EQ("a", flat.address);
    EXPECT_EQ("p", flat.postal);
    EXPECT_EQ(5, flat.regtime);
    EXPECT_EQ("p", flat.pic);
    EXPECT_EQ("f", flat.sex);
    EXPECT_EQ(R"(["admin"])", flat.role) << "a role array is kept as its compact JSON";
    EXPECT_EQ("web", flat.comes_from);
    // The reply has the number 9 here and the text "42" for the company; the field's own type
    // decides the conversion, so one ends as a text and the other as a number.
    EXPECT_EQ("9", flat.departmentid);
    EXPECT_EQ("sms", flat.loginmode);

    // A null "user" counts as absent, so the top level is read again.
    const UserInfo nullUser = UserInfo::fromJsonObject(*json(withMember(kUser, "user", "null")));
    EXPECT_EQ("u1", nullUser.userid);
    EXPECT_EQ("sms", nullUser.loginmode);

    // The outer nickname is a decoy: once "user" is an object, a key it lacks is not looked up at
    // the top level.
    const UserInfo wrapped =
        UserInfo::fromJsonObject(*json(R"({"result":"ok","nickname":"outer","user":{"userid":123}})"));
    EXPECT_EQ("ok", wrapped.result);
    EXPECT_EQ("123", wrapped.userid);
    EXPECT_EQ("", wrapped.nickname) << "top-level keys other than \"result\" are ignored beside \"user\"";

    const UserInfo textUser = UserInfo::fromJsonObject(*json(R"({"result":"ok","userid":"outer","user":"x"})"));
    EXPECT_EQ("ok", textUser.result);
    EXPECT_EQ("", textUser.userid) << "a \"user\" of another kind is the source, and gives defaults";
    EXPECT_EQ(0, textUser.companyid);

    EXPECT_EQ(kNotObject, failureOf([] { UserInfo::fromJsonObject(*json("[]")); }));
}

TEST(UserInfo, CompanyIdConversions)
{
    struct Case {
        const char* value;
        long long companyid;
    };
    // A number loses its fraction, so 4.9 gives 4, and true counts as 1. A text must be a whole
    // integer that fits 64 bits: "4.2" and the twenty-digit text both give 0, without a failure.
    const Case cases[] = {{"\"42\"", 42}, {"\"4.2\"", 0}, {"4.9", 4}, {"-3", -3},
                          {"true", 1},    {"\"x\"", 0},   {"{}", 0},  {"\"99999999999999999999\"", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // The value goes into both shared replies, because the two record types must convert the
        // company id by the same rule.
        EXPECT_EQ(c.companyid, UserInfo::fromJsonObject(*json(withMember(kUser, "companyid", c.value))).companyid);
        EXPECT_EQ(c.companyid,
                  UserProfile::fromJsonObject(*json(withMember(kProfile, "companyid", c.value))).companyid);
    }
}

TEST(LoginUsersInfo, LoginUsersRequiredUnlessRegistrationIsNeeded)
{
    const LoginUsersInfo two = LoginUsersInfo::fromJsonObject(
        *json(R"({"login_users":[{"userid":1,"account":"a","nickname":"n","company_name":"c","avatar_url":"u"},5]})"));
    EXPECT_FALSE(two.need_register);
    // The size is asserted, not just expected, because the lines below index both entries.
    ASSERT_EQ(2u, two.login_users.size()) << "an element that is not an object still gives an entry";
    EXPECT_EQ("1", two.login_users[0].userid);
    EXPECT_EQ("a", two.login_users[0].account);
    EXPECT_EQ("n", two.login_users[0].nickname);
    EXPECT_EQ("c", two.login_users[0].company_name);
    EXPECT_EQ("u", two.login_users[0].avatar_url);
    EXPECT_EQ("", two.login_users[1].userid);
    EXPECT_EQ("", two.login_users[1].avatar_url);

    struct Case {
        const char* name;
        const char* reply;
        const char* failure;
        bool needRegister;
    };
    // When "need_register" is true, or that text in capitals, the list is not looked at, even if
    // it is the number 5. Otherwise the list must be there: 1 does not count as true, so that row
    // fails on the missing list and not on the flag itself.
    const Case cases[] = {
        {"registration needed, no list", R"({"need_register":true})", "<no failure>", true},
        {"registration needed, list ignored", R"({"need_register":"TRUE","login_users":[{"userid":"1"}]})",
         "<no failure>", true},
        {"registration needed, list of another kind", R"({"need_register":true,"login_users":5})", "<no failure>",
         true},
        {"empty reply", "{}", kMissingKey, false},
        {"null list", R"({"login_users":null})", kMissingKey, false},
        {"list as object", R"({"login_users":{"userid":"1"}})", kNotArray, false},
        {"need_register 1 is not a bool", R"({"need_register":1})", kMissingKey, false},
        {"reply as array", "[]", kNotObject, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh record for each row, so that nothing is left over from the row before.
        LoginUsersInfo info;
        // When the parse throws, the assignment does not happen and info keeps its defaults. That
        // is why the two checks below also hold for the failing rows: the flag is false and the
        // list is empty.
        EXPECT_EQ(c.failure, failureOf([&] { info = LoginUsersInfo::fromJsonObject(*json(c.reply)); }));
        EXPECT_EQ(c.needRegister, info.need_register);
        EXPECT_TRUE(info.login_users.empty());
    }
}

TEST(AuthedUserInfo, KeysAndDefaults)
{
    // The phone number arrives as a number and the check types as an array; both are kept as
    // texts, the array in its compact JSON form. The flag is accepted as a text in mixed case.
    const AuthedUserInfo info = AuthedUserInfo::fromJsonObject(
        *json(R"({"phone":138,"double_check_types":["sms","email"],"auth_type_avaliable":"True"})"));
    EXPECT_EQ("138", info.phone);
    EXPECT_EQ(R"(["sms","email"])", info.double_check_types);
    EXPECT_TRUE(info.auth_type_avaliable);

    // This record has no failing replies here: even an array at the root gives defaults, where
    // LoginUsersInfo reports that it is not an object. The number 1 does not set the flag, and a
    // null phone is an empty text.
    for (const char* reply : {"{}", "[]", R"({"auth_type_avaliable":1,"phone":null})"}) {
        SCOPED_TRACE(reply);
        const AuthedUserInfo empty = AuthedUserInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("", empty.phone);
        EXPECT_EQ("", empty.double_check_types);
        EXPECT_FALSE(empty.auth_type_avaliable);
    }
}
