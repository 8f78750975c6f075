/*
 * Checks how JSON replies about bound accounts and avatar upload credentials become plain records.
 * Each test parses a reply text with json(), passes it to a fromJsonObject, and compares either
 * the fields or the failure text caught by failureOf. The records differ in strictness, and the
 * tests pin that down: AccountBindStatus and AvatarQiNiuToken turn numbers into text and leave odd
 * members empty, while GetByPhoneEmail, PhoneEmail and S3AuthInfo fail on a missing or wrongly
 * typed value. In all of them a reply that is an array is a failure.
 */
#include "nubokit/model/account/bindinfo.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// The phone value and the qq nickname are JSON numbers on purpose, so one reply also covers number
// to text: 138 must come out as "138".
const std::string kBound = R"({"email":{"value":"x@y","status":"checked"},"phone":{"value":138},"qq":{"nickname":42},)"
                           R"("sina":{"nickname":"s"},"wechat":{"nickname":"w"},"xiaomi":{"nickname":"m"}})";
// Kept flat and starting with its brace, because the S3 test both nests it whole and cuts off the
// first character to splice members in front.
const std::string kS3 =
    R"({"accesskey":"AK","secretkey":"SK","sessiontoken":"ST","bucket":"b","expires":600,"key":"avatars/1"})";

} // namespace

TEST(AccountBindStatus, EachTextFromItsOwnObject)
{
    const AccountBindStatus bound = AccountBindStatus::fromJsonObject(*json(kBound));
    EXPECT_EQ("x@y", bound.email);
    EXPECT_EQ("138", bound.phone);
    EXPECT_EQ("42", bound.qq);
    EXPECT_EQ("s", bound.sina);
    EXPECT_EQ("w", bound.wechat);
    EXPECT_EQ("m", bound.xiaomi);
    EXPECT_TRUE(bound.email_checked);

    struct Case {
        const char* status;
        bool checked;
    };
    // Only the exact text "checked" counts: a capital letter, a trailing space or a bare true
    // leaves the flag false. The null pointer stands for a missing status.
    const Case statuses[] = {
        {"\"Checked\"", false}, {"\"checked \"", false}, {"true", false}, {"null", false}, {nullptr, false}};
    for (const Case& c : statuses) {
        SCOPED_TRACE(c.status ? c.status : "missing");
        EXPECT_EQ(c.checked,
                  AccountBindStatus::fromJsonObject(*json(withMember(kBound, "email/status", c.status))).email_checked);
    }

    // The second reply gives members the wrong shape: null, a text, an array, and an object
    // holding "value" where sina needs "nickname". Each yields an empty text, not a failure.
    for (const char* empty : {"{}", R"({"email":null,"phone":"138","qq":[{"nickname":"q"}],"sina":{"value":"s"}})"}) {
        SCOPED_TRACE(empty);
        const AccountBindStatus none = AccountBindStatus::fromJsonObject(*json(empty));
        EXPECT_EQ("", none.email);
        EXPECT_EQ("", none.phone);
        EXPECT_EQ("", none.qq);
        EXPECT_EQ("", none.sina);
        EXPECT_EQ("", none.wechat);
        EXPECT_EQ("", none.xiaomi);
        EXPECT_FALSE(none.email_checked);
    }
    EXPECT_EQ(kNotObject, failureOf([] { AccountBindStatus::fromJsonObject(*json("[]")); }));
}

TEST(GetByPhoneEmail, BothTextsRequired)
{
    const GetByPhoneEmail found = GetByPhoneEmail::fromJsonObject(*json(R"({"userid":"123","result":"ok"})"));
    EXPECT_EQ("123", found.userid);
    EXPECT_EQ("ok", found.result);
    // The middle column is JSON source, so 123 here is a number and must be refused, although
    // "123" in quotes is accepted.
    expectRequiredKeys(R"({"userid":"123","result":"ok"})",
                       {{"userid", "123", kNotString}, {"result", "true", kNotString}},
                       [](const JsonQtValue& v) { GetByPhoneEmail::fromJsonObject(v); });
}

TEST(PhoneEmail, PresentMembersNeedATextValue)
{
    struct Case {
        const char* name;
        const char* reply;
        const char* failure;
        std::map<std::string, std::string> entries;
    };
    // A member may be absent, but null counts as present and fails for want of its value. Phone is
    // read before email, so a bad email still leaves the phone entry in the map.
    const Case cases[] = {
        {"both",
         R"({"phone":{"value":"138"},"email":{"value":"x@y"}})",
         "<no failure>",
         {{"phone", "138"}, {"email", "x@y"}}},
        {"phone only", R"({"phone":{"value":"138"}})", "<no failure>", {{"phone", "138"}}},
        {"neither", "{}", "<no failure>", {}},
        {"null phone", R"({"phone":null})", kMissingKey, {}},
        {"phone without value", R"({"phone":{}})", kMissingKey, {}},
        {"numeric phone value", R"({"phone":{"value":138}})", kNotString, {}},
        {"phone as text", R"({"phone":"138"})", kNotObject, {}},
        {"email fails after phone", R"({"phone":{"value":"138"},"email":{"value":1}})", kNotString, {{"phone", "138"}}},
        {"reply as array", "[]", kNotObject, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::map<std::string, std::string> out;
        EXPECT_EQ(c.failure, failureOf([&] { PhoneEmail::fromJsonObject(*json(c.reply), out); }));
        EXPECT_EQ(c.entries, out);
    }

    std::map<std::string, std::string> kept{{"phone", "old"}};
    PhoneEmail::fromJsonObject(*json(R"({"phone":{"value":"new"},"email":{"value":"x@y"}})"), kept);
    EXPECT_EQ("old", kept["phone"]) << "an entry already in the map keeps its value";
    EXPECT_EQ("x@y", kept["email"]);
}

TEST(AvatarQiNiuToken, TokenInsideUptokenOnly)
{
    struct Case {
        const char* reply;
        const char* token;
    };
    // A token beside uptoken is never used, even when uptoken is null.
    const Case cases[] = {
        {R"({"uptoken":{"token":"t1"}})", "t1"},
        {R"({"uptoken":{"token":12}})", "12"},
        {R"({"token":"top"})", ""},
        {R"({"uptoken":null,"token":"top"})", ""},
        {R"({"uptoken":{}})", ""},
        {R"({"uptoken":"t"})", ""},
        {"{}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(c.token, AvatarQiNiuToken::fromJsonObject(*json(c.reply)).token);
    }
    EXPECT_EQ(kNotObject, failureOf([] { AvatarQiNiuToken::fromJsonObject(*json("[]")); }));
}

TEST(S3AuthInfo, CredentialsInsideUptokenOrAtTheTop)
{
    // Four layouts give the same record: nested, flat, flat beside a null uptoken, and nested
    // beside an outer accesskey, which must lose. substr(1) drops the opening brace so that the
    // remaining members continue the object already begun.
    for (const std::string& reply : {R"({"uptoken":)" + kS3 + "}", kS3, R"({"uptoken":null,)" + kS3.substr(1),
                                     R"({"accesskey":"outer","uptoken":)" + kS3 + "}"}) {
        SCOPED_TRACE(reply);
        const S3AuthInfo info = S3AuthInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("AK", info.accesskey);
        EXPECT_EQ("SK", info.secretkey);
        EXPECT_EQ("ST", info.sessiontoken);
        EXPECT_EQ("b", info.bucket);
        EXPECT_EQ(600, info.expires);
        EXPECT_EQ("avatars/1", info.key);
    }
    // Digits in quotes are accepted as a number, while "60s" below is not.
    EXPECT_EQ(3600, S3AuthInfo::fromJsonObject(*json(withMember(kS3, "expires", "\"3600\""))).expires);

    expectRequiredKeys(kS3,
                       {{"accesskey", "1", kNotString},
                        {"secretkey", "{}", kNotString},
                        {"sessiontoken", "[]", kNotString},
                        {"bucket", "true", kNotString},
                        {"expires", "\"60s\"", kNotInt64},
                        {"key", "7", kNotString}},
                       [](const JsonQtValue& v) { S3AuthInfo::fromJsonObject(v); });
    EXPECT_EQ(kMissingKey, failureOf([] { S3AuthInfo::fromJsonObject(*json(R"({"uptoken":{"accesskey":"AK"}})")); }))
        << "a present uptoken is the only source";
    // Unlike null, a text uptoken does not fall back to the top level.
    EXPECT_EQ(kNotObject, failureOf([] { S3AuthInfo::fromJsonObject(*json(R"({"uptoken":"x"})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { S3AuthInfo::fromJsonObject(*json("[]")); }));
}
