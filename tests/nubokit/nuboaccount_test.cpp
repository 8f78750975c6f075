// The account facade from the module's factory: what it lends out and where its requests go.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "nubokit/api/account/iaccountloginapi.h"
#include "nubokit/api/account/iaccountoauthapi.h"
#include "nubokit/api/account/iaccountqueryapi.h"
#include "nubokit/api/account/iaccountthirdapi.h"
#include "nubokit/api/account/iaccountupdateapi.h"
#include "nubokit/inuboaccount.h"
#include "nubokit/inubocontext.h"
#include "nubokit/model/account/oauthtoken.h"
#include "nubokitmodule.h"

#include "api/operationtest.h"

using namespace operationtest;

namespace {

// Gives out one server address set at construction. The returned pointer refers to m_server, so it
// is valid only while the context lives.
class FixedAccountContext : public nubokit::INuboAccountContext {
public:
    explicit FixedAccountContext(std::string server) : m_server(std::move(server)) {}
    const char* getAccountServer() override { return m_server.c_str(); }

private:
    std::string m_server;
};

class NuboAccountTest : public OperationTest {
protected:
    // The configuration is shared by the whole process, so the context is replaced by an empty one
    // here. Otherwise a later test would start with the setting of this one.
    void TearDown() override
    {
        NuboConfig::instance()->setAccountContext(std::weak_ptr<nubokit::INuboAccountContext>());
        OperationTest::TearDown();
    }
};

} // namespace

TEST_F(NuboAccountTest, TheFactoryMakesAFacadeThatLendsEachApiForItsLife)
{
    std::unique_ptr<nubokit::INuboAccount> facade = GetNuboModule()->createNuboAccount();
    std::unique_ptr<nubokit::INuboAccount> other = GetNuboModule()->createNuboAccount();
    ASSERT_NE(nullptr, facade);
    ASSERT_NE(nullptr, other);

    // The five APIs have unrelated types. As untyped pointers they fit into one array and can be
    // compared by address; the three arrays must keep the same order.
    const void* lent[] = {facade->getLoginApi(), facade->getQueryApi(), facade->getThirdApi(), facade->getUpdateApi(),
                          facade->getOAuthApi()};
    const void* again[] = {facade->getLoginApi(), facade->getQueryApi(), facade->getThirdApi(), facade->getUpdateApi(),
                           facade->getOAuthApi()};
    // Both facades are alive at this point, so an equal address would mean that they share an API
    // and not that memory was used again.
    const void* others[] = {other->getLoginApi(), other->getQueryApi(), other->getThirdApi(), other->getUpdateApi(),
                            other->getOAuthApi()};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(nullptr, lent[i]);
        EXPECT_EQ(lent[i], again[i]);
        EXPECT_NE(lent[i], others[i]);
    }
}

TEST_F(NuboAccountTest, EveryLentApiReachesTheAccountServerOfTheMomentOfTheRequest)
{
    // Made before the application names its account server.
    std::unique_ptr<nubokit::INuboAccount> facade = GetNuboModule()->createNuboAccount();
    // The emulator's account role also listens on 127.0.0.5.
    const std::string server = "https://127.0.0.5:" + std::to_string(emulator->port("account"));
    // The configuration is handed the context as a weak pointer, so this local variable has to
    // keep it alive until the last request is made.
    auto context = std::make_shared<FixedAccountContext>(server);
    NuboConfig::instance()->setAccountContext(context);

    // Each row pairs one call with the path and query it must produce. The lambdas capture the
    // facade by reference and run only in the loop below, after the account server has been set.
    const struct {
        const char* name;
        std::function<std::string()> call;
        std::string target;
    } calls[] = {
        {"login",
         [&] { return heardFrom<bool>(showBool, [&](auto cb) { facade->getLoginApi()->checkServerConnected(cb); }); },
         "/api/server_ok"},
        {"query",
         [&] {
             return heardFrom<std::string>(showText,
                                           [&](auto cb) { facade->getQueryApi()->requestUploadAvatar("100001", cb); });
         },
         "/api/user/100001/avatar/uptoken"},
        {"third",
         [&] {
             return heardFrom<nubokit::Session>(
                 showSession, [&](auto cb) { facade->getThirdApi()->getExchange("token-ada-0001", cb); });
         },
         "/api/session/exchange/token-ada-0001"},
        {"update",
         [&] {
             return heardFromVoid([&](auto cb) { facade->getUpdateApi()->updateGender("sid-ada-0001", "female", cb); });
         },
         "/api/v3/mine"},
        {"oauth",
         [&] {
             // The token's content does not matter here, so a fixed text stands for it.
             return heardFrom<nubokit::OAuthToken>(
                 [](const nubokit::OAuthToken&) { return std::string("token"); },
                 [&](auto cb) { facade->getOAuthApi()->getToken("a", "k", "c", cb); });
         },
         "/oauthapi/token?grant_type=authorization_code&appid=a&appkey=k&code=c"},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        // Drops what earlier rows have sent, so that the count below belongs to this call alone.
        emulator->clearRequests();
        // The returned text is ignored. The test looks at the request that arrived, not at the
        // answer.
        c.call();
        const auto received = emulator->requests("account");
        // Stops the test when the count is wrong, because the next lines read the first element.
        ASSERT_EQ(1u, received.size());
        // The facade was made before this address was set, so a match shows that the server is
        // looked up for the request and not kept from construction.
        EXPECT_EQ("127.0.0.5", received[0].address);
        EXPECT_EQ(c.target, received[0].target);
    }
}
