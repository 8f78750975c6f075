/*
 * Checks the JSON text form of a session in both directions. One test writes a session and reads
 * it back; the other feeds hand-written texts to fromJsonStr, compares the values that come out,
 * and asks checkSessionValid whether they make a usable session.
 */
#include "core/preference/session_json.h"

#include <gtest/gtest.h>

namespace {

void expectSession(const nubokit::Session& session, const std::string& accessId, const std::string& secretKey,
                   const std::string& sessionId, const std::string& userId, bool firstLogin, const std::string& token)
{
    EXPECT_EQ(accessId, session.getKeyPair().getAccessId());
    EXPECT_EQ(secretKey, session.getKeyPair().getSecretKey());
    EXPECT_EQ(sessionId, session.getZorvSid());
    EXPECT_EQ(userId, session.getUserId());
    EXPECT_EQ(firstLogin, session.isFirstLogin());
    EXPECT_EQ(token, session.getLoginToken());
}

TEST(SessionJson, RoundTripKeepsEveryStoredValueAsCompactJson)
{
    // The values hold a quote, a backslash, a slash, a non-ASCII letter and a line break, so they
    // survive only if escaping and unescaping match.
    const nubokit::Session session("AK\"1", "sk\\2/é", "sid-3", "42", false, "tok\n4");
    const std::string json = SessionJson::toJsonStr(session);
    // The token itself contains a line break, so this shows both that the JSON is not indented and
    // that the break was escaped.
    EXPECT_EQ(std::string::npos, json.find('\n')) << json;
    EXPECT_EQ(std::string::npos, json.find(": ")) << json;
    expectSession(SessionJson::fromJsonStr(json), "AK\"1", "sk\\2/é", "sid-3", "42", false, "tok\n4");
    EXPECT_TRUE(SessionJson::checkSessionValid(SessionJson::fromJsonStr(json)));
}

TEST(SessionJson, MissingOrWrongTypedMembersReadAsEmptyAndFirstLoginAsTrue)
{
    struct Case {
        const char* name;
        const char* json;
        const char* accessId;
        const char* userId;
        bool firstLogin;
        bool valid;
    };
    const char* full = R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":"u","first_login":false,)"
                       R"("login_token":"t"})";
    // A wrong type is not converted: the number 42 gives an empty user id and so an invalid
    // session, and the text "false" leaves first_login at true. Validity needs the access id,
    // secret key, session id and user id; the row without first_login also lacks login_token and
    // is still valid.
    const Case cases[] = {
        {"complete", full, "a", "u", false, true},
        {"no first_login", R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":"u"})", "a", "u", true, true},
        {"first_login as a text",
         R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":"u",)"
         R"("first_login":"false"})",
         "a", "u", true, true},
        {"user id as a number", R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":42})", "a", "", true,
         false},
        {"empty user id", R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":""})", "a", "", true, false},
        {"no access id", R"({"secret_key":"s","zorv_id":"z","user_id":"u"})", "", "u", true, false},
        {"no secret key", R"({"access_id":"a","zorv_id":"z","user_id":"u"})", "a", "u", true, false},
        {"no session id", R"({"access_id":"a","secret_key":"s","zorv_id":null,"user_id":"u"})", "a", "u", true, false},
        {"an array", "[1,2]", "", "", true, false},
        {"not JSON", "\x01garbage", "", "", true, false},
        {"empty", "", "", "", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unusable input such as an array or an empty text raises no error here; it gives a
        // session with empty values, which the validity check then refuses.
        const nubokit::Session session = SessionJson::fromJsonStr(c.json);
        EXPECT_EQ(c.accessId, session.getKeyPair().getAccessId());
        EXPECT_EQ(c.userId, session.getUserId());
        EXPECT_EQ(c.firstLogin, session.isFirstLogin());
        EXPECT_EQ(c.valid, SessionJson::checkSessionValid(session));
    }
}

} // namespace
