/*
 * Checks that AccountBaseApi makes request builders from settings held outside it: the server
 * comes from an account context, the signing pair from the NuboConfig singleton. The fixture plugs
 * its own context into that singleton before a test and unplugs it afterwards, so a test steers
 * the API by changing the context or the pair. What a builder took when it was created is then
 * read back through the request it builds or the ciphertext it gives.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "http/request.h"
#include "nubokit/api/account/accountbaseapi.h"
#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"

namespace {

class SettableAccountContext : public nubokit::INuboAccountContext {
public:
    // The pointer aims into the string held here, so it is good only until server is next assigned
    // or reset; an unset server is reported as null.
    const char* getAccountServer() override { return server ? server->c_str() : nullptr; }
    std::optional<std::string> server;
};

class AccountBaseApiTest : public ::testing::Test {
protected:
    void SetUp() override { NuboConfig::instance()->setAccountContext(context); }
    void TearDown() override
    {
        NuboConfig::instance()->setAccountContext(std::weak_ptr<nubokit::INuboAccountContext>());
    }

    std::shared_ptr<SettableAccountContext> context = std::make_shared<SettableAccountContext>();
    AccountBaseApi api;
};

} // namespace

TEST_F(AccountBaseApiTest, AccountTasksAndTheSessionHeaderName)
{
    EXPECT_EQ(nubokit::TASK_TYPE_ACCOUNT, api.taskType());
    EXPECT_EQ("ZORV-Sid", AccountBaseApi::ZORV_SID_NAME);
}

TEST_F(AccountBaseApiTest, BuildersCarryTheGivenVerb)
{
    context->server = "https://account.test";
    const struct {
        SignReqBuilder::Req verb;
        // The name the built request must report; for DELETE that is the short "DEL".
        const char* method;
    } cases[] = {{SignReqBuilder::GET, "GET"},
                 {SignReqBuilder::PUT, "PUT"},
                 {SignReqBuilder::POST, "POST"},
                 {SignReqBuilder::DELETE, "DEL"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method);
        EXPECT_EQ(c.method, api.create(c.verb)->buildRequest()->getMethodName());
    }
}

TEST_F(AccountBaseApiTest, TheServerIsReadForEveryNewBuilderOnly)
{
    context->server = "https://one.test";
    // Built before the server changes and turned into a request only after, so the first address
    // shows that the builder keeps what it read at creation.
    std::unique_ptr<AccountReqBuilder> before = api.create(SignReqBuilder::GET);
    context->server = "https://two.test";
    EXPECT_EQ("https://two.test", api.getServer());
    std::unique_ptr<AccountReqBuilder> after = api.create(SignReqBuilder::GET);
    EXPECT_EQ("https://one.test", before->buildRequest()->getServer());
    EXPECT_EQ("https://two.test", after->buildRequest()->getServer());

    // A context without a server still gives a builder, for no server at all.
    context->server.reset();
    EXPECT_EQ("", api.getServer());
    EXPECT_EQ("", api.create(SignReqBuilder::GET)->buildRequest()->getServer());
}

TEST_F(AccountBaseApiTest, ASessionIdIsEncipheredUnderTheBuildersOwnSecret)
{
    NuboConfig::instance()->setSignKeyPair("AK-1", "SK-1");
    std::unique_ptr<AccountReqBuilder> first = api.create(SignReqBuilder::GET);
    NuboConfig::instance()->setSignKeyPair("AK-2", "SK-2");
    std::unique_ptr<AccountReqBuilder> second = api.create(SignReqBuilder::GET);
    // The pair is changed again before anything is enciphered. If encipher read the current pair,
    // both builders would give the same text and the inequality below would fail.
    NuboConfig::instance()->setSignKeyPair("", "");

    const std::string cipher = AccountBaseApi::encipher(*first, "sid-1");
    EXPECT_EQ(cipher, AccountBaseApi::encipher(*first, "sid-1"));
    EXPECT_NE(cipher, AccountBaseApi::encipher(*second, "sid-1"));
    // One 16-byte block in padded base64: 16 bytes make six groups of four characters, 24 in all.
    EXPECT_EQ(24u, cipher.size());
    EXPECT_EQ(std::string::npos,
              cipher.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_="));
    // Even an empty id gives a whole block.
    EXPECT_EQ(24u, AccountBaseApi::encipher(*first, "").size());
}
