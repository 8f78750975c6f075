/*
 * Runs JSON replies through OAuthToken::fromJsonObject and compares the three fields of the result
 * with what each reply should give, then checks that an array at the root fails.
 */
#include "nubokit/model/account/oauthtoken.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::OAuthToken;

TEST(OAuthToken, TokenWrapperOrTheRoot)
{
    struct Case {
        const char* reply;
        const char* accessToken;
        const char* refreshToken;
        long long expiresIn;
    };
    // A "token" of a kind other than null becomes the one source: with a text there, the
    // "access_token" beside it is not read. Null counts as absent, so the root is read. The number
    // 7200.9 is cut to 7200, but the text "7200.5" gives 0.
    const Case cases[] = {
        {R"({"token":{"access_token":"a","refresh_token":"r","expires_in":7200}})", "a", "r", 7200},
        {R"({"access_token":"a","refresh_token":"r","expires_in":7200})", "a", "r", 7200},
        {R"({"token":null,"access_token":"a"})", "a", "", 0},
        {R"({"token":"t","access_token":"a"})", "", "", 0},
        {R"({"token":{"refresh_token":"inner"},"access_token":"outer"})", "", "inner", 0},
        {R"({"access_token":123,"refresh_token":{"k":[1]}})", "123", R"({"k":[1]})", 0},
        {R"({"expires_in":7200.9})", "", "", 7200},
        {R"({"expires_in":"7200"})", "", "", 7200},
        {R"({"expires_in":"7200.5"})", "", "", 0},
        {R"({"expires_in":true})", "", "", 1},
        {"{}", "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const OAuthToken token = OAuthToken::fromJsonObject(*json(c.reply));
        EXPECT_EQ(c.accessToken, token.access_token);
        EXPECT_EQ(c.refreshToken, token.refresh_token);
        EXPECT_EQ(c.expiresIn, token.expires_in);
    }
    EXPECT_EQ(kNotObject, failureOf([] { OAuthToken::fromJsonObject(*json(R"(["access_token"])")); }));
}
