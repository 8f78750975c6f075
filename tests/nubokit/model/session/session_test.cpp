/*
 * Checks how login replies become sessions and how those sessions move. Each test parses a JSON
 * text, hands the value to a reader and looks at the getters. A plain session tolerates a wrong
 * root and comes out empty, while the extended one throws.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "json/jsonqtdoc.h"
#include "nubokit/model/session/session.h"

using nubokit::AccountVerify;
using nubokit::Session;
using nubokit::SessionExt;

namespace {

// A parsed document that lives for the full expression it is made in.
struct Parsed {
    // A text that does not parse is recorded as a failed expectation without stopping the test, so
    // the reader still runs on the document.
    explicit Parsed(const std::string& text) { EXPECT_TRUE(doc.parse(text)) << text; }
    // The reference points into doc and ends with this object. Storing it in a named variable for
    // later use would leave it dangling.
    operator const JsonQtValue&() const { return doc; }
    JsonQtDoc doc;
};

Parsed parsed(const std::string& text)
{
    return Parsed(text);
}

// Takes the base type, so it also checks the session part of a SessionExt.
void expectEmpty(const Session& session)
{
    EXPECT_EQ("", session.getZorvSid());
    EXPECT_EQ("", session.getUserId());
    EXPECT_EQ("", session.getKeyPair().getAccessId());
    EXPECT_EQ("", session.getKeyPair().getSecretKey());
    EXPECT_EQ("", session.getLoginToken());
    EXPECT_FALSE(session.isFirstLogin());
}

} // namespace

TEST(SessionTest, ReadsEveryMember)
{
    const Session session = Session::fromJsonObject(
        parsed(R"({"accessid":"AK","secretkey":"SK","zorv_sid":"sid","userid":12345,"firstlogin":"TRUE",)"
               R"("token":{"b":1,"a":"x"},"loginmode":"pwd"})"));
    EXPECT_EQ("AK", session.getKeyPair().getAccessId());
    EXPECT_EQ("SK", session.getKeyPair().getSecretKey());
    EXPECT_EQ("sid", session.getZorvSid());
    EXPECT_EQ("12345", session.getUserId());
    EXPECT_TRUE(session.isFirstLogin());
    // The token object is kept as compact JSON text with its keys sorted: the reply has b before
    // a, the result a before b.
    EXPECT_EQ(R"({"a":"x","b":1})", session.getLoginToken());
}

TEST(SessionTest, NonObjectsAndMissingMembersGiveAnEmptySession)
{
    expectEmpty(Session::fromJsonObject(parsed("{}")));
    expectEmpty(Session::fromJsonObject(parsed("[1,2]")));
    expectEmpty(Session::fromJsonObject(JsonQtValue()));
    // A number is never a bool.
    EXPECT_FALSE(Session::fromJsonObject(parsed(R"({"firstlogin":1})")).isFirstLogin());
}

TEST(SessionTest, MoveKeepsTheKeyPairOfTheSource)
{
    Session source("AK", "SK", "sid", "uid", true, "tok");
    Session target;
    target = std::move(source);
    EXPECT_EQ("sid", target.getZorvSid());
    EXPECT_EQ("tok", target.getLoginToken());
    EXPECT_TRUE(target.isFirstLogin());
    EXPECT_EQ("AK", target.getKeyPair().getAccessId());
    // The source is read after the move on purpose. Its key pair must still be there, so the move
    // has to copy that member; nothing is expected of the other members of the source.
    EXPECT_EQ("AK", source.getKeyPair().getAccessId());
}

TEST(SessionExtTest, ReadsTheMarkAndTheSessionMember)
{
    const SessionExt onlyMark = SessionExt::fromJsonObject(parsed(R"({"changepwd":true})"));
    EXPECT_TRUE(onlyMark.isChangePwd());
    // Without a "session" member the inherited part stays empty and no failure is raised.
    expectEmpty(onlyMark);

    const SessionExt full =
        SessionExt::fromJsonObject(parsed(R"({"changepwd":"false","session":{"zorv_sid":"s","userid":"u"}})"));
    EXPECT_FALSE(full.isChangePwd());
    EXPECT_EQ("s", full.getZorvSid());
    EXPECT_EQ("u", full.getUserId());
}

TEST(SessionExtTest, AnArrayRootIsRefused)
{
    // The exception is caught by hand because its text is compared too. FAIL leaves the test if
    // nothing was thrown.
    try {
        SessionExt::fromJsonObject(parsed("[]"));
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("must be json object or null!", e.what());
    }
}

TEST(AccountVerifyTest, ReadsTheTicketAsText)
{
    // The number 7 becomes text, and an array as the root gives an empty ticket instead of an
    // exception.
    EXPECT_EQ("7", AccountVerify::fromJsonObject(parsed(R"({"ssid":7})")).getSsid());
    EXPECT_EQ("", AccountVerify::fromJsonObject(parsed("[]")).getSsid());
}
