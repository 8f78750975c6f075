// The membership-privilege operations against the emulator's PDF, document-service and VAS privilege
// servers.
#include <gtest/gtest.h>

#include <QJsonObject>

#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/api/privilege/nuboprivilegeapi.h"
#include "nubokit/model/account/privilegeinfo.h"
#include "nubokit/task/nubotasktype.h"
#include "utils/deployment.h"

#include "../operationtest.h"

using namespace operationtest;
using nubokit::MemberPrivilegeInfos;
using nubokit::PDFPrivilege;
using nubokit::Session;

namespace {

// Joins expiry, presence of the server's time, and times, as in "4102444800|now|3".
std::string showPdf(const PDFPrivilege& privilege)
{
    // The server's clock is not ours to fix: only whether it came through.
    return std::to_string(privilege.expire_time) + "|" + (privilege.now > 0 ? "now" : "0") + "|" +
        std::to_string(privilege.times);
}

// Writes the ids of the current, next and top tier, then their spaces in the same order. Tier 0
// gives "0/20/40:1073741824,10737418240,107374182400", the spaces being 1, 10 and 100 times 2^30.
std::string showTiers(const MemberPrivilegeInfos& infos)
{
    return std::to_string(infos.current.memberid) + "/" + std::to_string(infos.next.memberid) + "/" +
        std::to_string(infos.top.memberid) + ":" + std::to_string(infos.current.user_space) + "," +
        std::to_string(infos.next.user_space) + "," + std::to_string(infos.top.user_space);
}

class NuboPrivilegeApiTest : public OperationTest {
protected:
    void SetUp() override
    {
        OperationTest::SetUp();
        // Taken from Deployment and not written out in the table, so the expected Authorization
        // follows the configured pair.
        vasAccessId = Deployment::vasAccessId();
    }

    // "bo" signed in, with no privileges at all, and "eve", whose PDF package ran out long ago.
    static void SetUpTestSuite()
    {
        // This static function hides the base's of the same name, and GoogleTest calls just the
        // one it finds on the fixture. The base therefore has to be called here, before the
        // emulator is given its extra sessions.
        OperationTest::SetUpTestSuite();
        emulator->addSession(QJsonObject{{"zorv_sid", "sid-bo-0001"},
                                         {"userid", "100002"},
                                         {"accessid", "SKBO00000000000001"},
                                         {"secretkey", "bo-secret"}});
        // The user and the session below are joined by userid 100009. The stored expiry of 100 is
        // long past, and the table expects it to be heard as 0 while the 2 times are kept.
        emulator->addUser(QJsonObject{{"userid", "100009"},
                                      {"account", "eve"},
                                      {"pdfPrivilege", QJsonObject{{"expire_time", 100}, {"times", 2}}}});
        emulator->addSession(QJsonObject{{"zorv_sid", "sid-eve-0001"},
                                         {"userid", "100009"},
                                         {"accessid", "SKEVE0000000000001"},
                                         {"secretkey", "eve-secret"}});
    }

    std::string vasAccessId;
    NuboPrivilegeApi api;
};

// The arguments are access id, secret key, session id and user id. They must stay equal to what
// SetUpTestSuite registers, or the emulator would not recognise the sessions.
const Session bo("SKBO00000000000001", "bo-secret", "sid-bo-0001", "100002");
const Session eve("SKEVE0000000000001", "eve-secret", "sid-eve-0001", "100009");

} // namespace

TEST_F(NuboPrivilegeApiTest, OperationsAgainstTheEmulator)
{
    const Session ada = adaSession();
    // The closing colon belongs to the prefix: without it, a longer access id that begins the same
    // way would match too.
    const std::string vasAuthorization = "ZORV-2:" + vasAccessId + ":";
    // This factory and the three after it return closures for the table. The session is copied
    // because the closure runs later, from runTable; the inner lambda may capture by reference
    // since heardFrom calls it before returning.
    auto pdf = [this](const Session& session) {
        return [this, session] {
            return heardFrom<PDFPrivilege>(showPdf, [&](auto cb) { api.getPDFPackagePrivilege(session, cb); });
        };
    };
    // The tier id is not on the wire: tiers 0, 19 and 20 all request the same target, and the id
    // selects from the reply. That is why tier 19 fails only after a reply with status 200.
    auto tiers = [this](long long memberId) {
        return [this, memberId] {
            return heardFrom<MemberPrivilegeInfos>(
                showTiers, [&](auto cb) { api.getMemberPrivilegeInfos(adaSession(), memberId, cb); });
        };
    };
    auto recover = [this](const Session& session) {
        return [this, session] {
            return heardFrom<bool>(showBool, [&](auto cb) { api.hasDiskRecoverPermission(session, cb); });
        };
    };
    // The session supplies just the user id in the path here; the signature comes from the VAS
    // pair, unlike in recover, where the session's own pair signs.
    auto adsFree = [this](const Session& session) {
        return [this, session] {
            return heardFrom<bool>(showBool, [&](auto cb) { api.getVasApiPrivilege(session, cb); });
        };
    };

    // A Wire lists method, target, body, headers, absent headers and signer, so an empty last
    // member means unsigned and a bare {} means that nothing may be sent. Tier 20 hears 20/40/40
    // because its next tier is also the top one. The slash in "../100001" is sent as %2F, which
    // keeps the id from adding a path level.
    const std::vector<Case> cases = {
        {"the PDF package goes unsigned, with the session cookie and the partner name",
         "pdfPrivilege",
         pdf(ada),
         {"GET", "/partner/invoke/usable/", "", {{"Cookie", "zorv_sid=sid-ada-0001"}, {"partner-name", "pdf"}}, {}, ""},
         "ok:4102444800|now|3"},
        {"a PDF package that ran out reads as no expiry",
         "pdfPrivilege",
         pdf(eve),
         {"GET", "/partner/invoke/usable/", "", {{"Cookie", "zorv_sid=sid-eve-0001"}}, {}, ""},
         "ok:0|now|2"},
        {"an ended session is the server's refusal",
         "pdfPrivilege",
         pdf(Session("AK", "SK", "sid-gone", "100001")),
         {"GET", "/partner/invoke/usable/", "", {{"Cookie", "zorv_sid=sid-gone"}}, {}, ""},
         "failed:403|userNotLogin|the session is unknown or has ended"},
        {"tier 20 reads tiers 20, 40 and 40 from the shared limits",
         "kwel",
         tiers(20),
         {"GET", "/api/config/member_privileges", "", {}, {}, ""},
         "ok:20/40/40:10737418240,107374182400,107374182400"},
        {"tier 0 reads the next tier 20",
         "kwel",
         tiers(0),
         {"GET", "/api/config/member_privileges", "", {}, {}, ""},
         "ok:0/20/40:1073741824,10737418240,107374182400"},
        {"a tier without limits fails with the reply",
         "kwel",
         tiers(19),
         {"GET", "/api/config/member_privileges", "", {}, {}, ""},
         "failed:200||{\"config\":{*"},
        {"the recovery right is signed with the session",
         "kwel",
         recover(ada),
         {"GET", "/api/recover/privilege", "", {}, {}, ada.getKeyPair().getAccessId()},
         "ok:true"},
        {"a user without the recovery right",
         "kwel",
         recover(bo),
         {"GET", "/api/recover/privilege", "", {}, {}, bo.getKeyPair().getAccessId()},
         "ok:false"},
        {"the ad-free service is signed with the VAS pair",
         "vasPrivilege",
         adsFree(ada),
         {"GET", "/privilege/v1/user/0/100001/ads_free", "", {}, {}, vasAccessId},
         "ok:true"},
        {"a user without the ad-free service",
         "vasPrivilege",
         adsFree(bo),
         {"GET", "/privilege/v1/user/0/100002/ads_free", "", {}, {}, vasAccessId},
         "ok:false"},
        {"a user id stays one path segment",
         "vasPrivilege",
         adsFree(Session("AK", "SK", "sid", "../100001")),
         {"GET", "/privilege/v1/user/0/..%2F100001/ads_free", "", {}, {}, vasAccessId},
         "failed:403|UserNotExists|no user ../100001"},
        {"a session without a user id sends nothing",
         "vasPrivilege",
         adsFree(Session("AK", "SK", "sid", "")),
         {},
         "failed:0|InvalidArgument|invalid argument userId*"},
    };
    runTable(cases);

    // Which key pair signed which request.
    emulator->clearRequests();
    // The trailing parentheses run the closure at once. What it heard is dropped, since the table
    // has already checked it; just the recorded requests matter here.
    recover(ada)();
    adsFree(ada)();
    const auto received = emulator->requests();
    // This has to be an ASSERT, because the lines below index both requests and must not run with
    // fewer. The requests are read without a role, so one list holds both servers' requests in the
    // order of the calls.
    ASSERT_EQ(2u, received.size());
    EXPECT_EQ(0u, received[0].header("Authorization")->find("ZORV-2:SKADA0000000000001:"));
    EXPECT_EQ(0u, received[1].header("Authorization")->find(vasAuthorization));
}

TEST_F(NuboPrivilegeApiTest, TheTwoRightsReadTheirMembers)
{
    struct Reply {
        const char* role;
        const char* path;
        const char* body;
        const char* heard;
    };
    // For the recovery right, true and "1" grant it, while 2, "yes" and a missing member are still
    // successes that read false. The ad-free service is stricter: its result must be a string, and
    // a number or a missing member fails with code 200 and the body as message.
    const Reply replies[] = {
        {"kwel", "/api/recover/privilege", R"({"privilege":true})", "ok:true"},
        {"kwel", "/api/recover/privilege", R"({"privilege":"1"})", "ok:true"},
        {"kwel", "/api/recover/privilege", R"({"privilege":2})", "ok:false"},
        {"kwel", "/api/recover/privilege", R"({"privilege":"yes"})", "ok:false"},
        {"kwel", "/api/recover/privilege", R"({})", "ok:false"},
        {"vasPrivilege", "/privilege/v1/user/0/100001/ads_free", R"({"result":"OK"})", "ok:false"},
        {"vasPrivilege", "/privilege/v1/user/0/100001/ads_free", R"({"result":1})", "failed:200||{\"result\":1}"},
        {"vasPrivilege", "/privilege/v1/user/0/100001/ads_free", R"({"msg":"x"})", "failed:200||{\"msg\":\"x\"}"},
    };
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.body);
        // Clears the previous row's rule before adding its own, so rows that share a path do not
        // answer for one another.
        answerWith(reply.role, reply.path, reply.body);
        const bool recover = std::string(reply.role) == "kwel";
        // bool has to be named, because the answer type cannot be deduced from showBool or from a
        // generic lambda.
        EXPECT_EQ(reply.heard, heardFrom<bool>(showBool, [&](auto cb) {
                      if (recover) {
                          api.hasDiskRecoverPermission(adaSession(), cb);
                      } else {
                          // Ada's user id is 100001, which makes the request hit the path written
                          // in the rows.
                          api.getVasApiPrivilege(adaSession(), cb);
                      }
                  }));
    }
}

TEST_F(NuboPrivilegeApiTest, TheApiHasNoServerOfItsOwn)
{
    EXPECT_EQ(nubokit::TASK_TYPE_KWEL, api.taskType());
    // Caught by hand and not with EXPECT_THROW, because the message and the code are checked as
    // well. FAIL is reached when getServer returns normally.
    try {
        api.getServer();
        FAIL() << "answered";
    } catch (const NuboException& e) {
        EXPECT_STREQ("can not getServer", e.what());
        EXPECT_EQ(0, e.getCode());
    }
}

TEST_F(NuboPrivilegeApiTest, ASessionIdThatWouldEndTheCookieIsRefusedBeforeSending)
{
    // The first id would end the cookie's value at the semicolon, the second would start a header
    // line of its own.
    for (const char* sid : {"sid;admin=1", "sid\r\nX-Admin: 1"}) {
        SCOPED_TRACE(sid);
        EXPECT_THROW(api.getPDFPackagePrivilege(Session("AK", "SK", sid, "100001"),
                                                std::weak_ptr<nubokit::INuboCallback<PDFPrivilege>>()),
                     NuboException);
    }
    // Checked after both ids, so neither call may have reached a server before it threw.
    EXPECT_TRUE(emulator->requests().empty());
}
