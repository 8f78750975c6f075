// The login family against the emulator's Kwel operation table, and the session id's absence from the task
// log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelloginapi.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/model/session/session.h"

#include "../../log/tasklog/tasklogtext.h"
#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::NOTHING_SENT;
using operationtest::adaSession;

namespace nk = nubokit;

namespace {

// The action is the value checked from a QR login reply; the canned answer gives "confirm".
std::string showAction(const nk::QrLoginInfo& info)
{
    return info.action;
}

class KwelLoginApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelLoginApi api;
    // This session's id is "sid-ada-0001", the value expected in the redirect path and searched
    // for in the log.
    const nk::Session ada = adaSession();
    // The same pair, without a session id.
    const nk::Session sidless{ada.getKeyPair().getAccessId(), ada.getKeyPair().getSecretKey(), "", ada.getUserId()};
};

} // namespace

TEST_F(KwelLoginApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // Redirect puts the session id itself into the path, so its rows expect it as a path
    // parameter. The other operations in the table have no path parameters.
    const std::map<std::string, std::string> onSession = {{"sid", "sid-ada-0001"}};
    // In the last row NOTHING_SENT takes the place of the query. Without a session id the path
    // can't be filled, so redirect refuses locally: the status is 0 because there was no HTTP
    // reply, and the error is InvalidArgument. An empty callback address is no error and only
    // leaves out the body.
    const std::vector<Case> cases = {
        {"QR login: the text is not sent",
         "KwelLoginApi.loginByQrcode",
         "callback",
         record(showAction, [&](auto cb) { api.loginByQrcode(ada, "qr-7", cb); }),
         {},
         "",
         "",
         "ok:confirm"},
        {"logout", "KwelLoginApi.logout", "callback", none([&](auto cb) { api.logout(ada, cb); }), {}, "", "", "ok:"},
        {"a session id by single sign-on",
         "KwelLoginApi.getZorvSid",
         "callback",
         text([&](auto cb) { api.getZorvSid(ada, cb); }),
         {},
         "",
         "",
         "ok:sid-sso-0002"},
        {"redirect with a callback address", "KwelLoginApi.redirect", "callback",
         text([&](auto cb) { api.redirect(ada, "https://kwel.localhost/back?x=1", cb); }), onSession, "",
         R"({"cb":"https://kwel.localhost/back?x=1"})", "ok:https://kwel.localhost/landing?from=redirect"},
        {"redirect without one: no body", "KwelLoginApi.redirect", "callback",
         text([&](auto cb) { api.redirect(ada, "", cb); }), onSession, "", "",
         "ok:https://kwel.localhost/landing?from=redirect"},
        {"redirect without a session id sends nothing",
         "KwelLoginApi.redirect",
         "callback",
         text([&](auto cb) { api.redirect(sidless, "https://kwel.localhost/back", cb); }),
         {},
         NOTHING_SENT,
         "",
         "failed:0|InvalidArgument|invalid argument session id: an id or name must not be empty, \".\" or \"..\""},
    };
    runCases(cases, {"KwelLoginApi"});
}

TEST_F(KwelLoginApiTest, RepliesOtherThanTheCannedOnes)
{
    // The operations differ in how strict they are. A missing session id becomes empty text, and a
    // url of 42 is accepted and delivered as the text "42". A QR answer without its action fails,
    // with the body as the message. Logout reads nothing from the reply, so an empty body is a
    // success.
    runReplyCases({
        {"no session id", "/api/users/auth/sso", "{}", text([&](auto cb) { api.getZorvSid(ada, cb); }), "ok:"},
        {"an address that is a number", "/api/users/redirect/sid-ada-0001", R"({"url":42})",
         text([&](auto cb) { api.redirect(ada, "", cb); }), "ok:42"},
        {"a QR answer without its action", "/api/auth/qrcode_login", R"({"result":"ok"})",
         record(showAction, [&](auto cb) { api.loginByQrcode(ada, "", cb); }), R"(failed:200||{"result":"ok"})"},
        {"a logout answered with an empty body", "/api/users/logout", "", none([&](auto cb) { api.logout(ada, cb); }),
         "ok:"},
    });
}

namespace {

// With the task log written at the debug level; failed transfers are dumped in detail.
class KwelLoginApiLogTest : public KwelLoginApiTest {
protected:
    void SetUp() override
    {
        // Base set-up comes before the log changes, and TearDown undoes the level before handing
        // back to the base.
        KwelLoginApiTest::SetUp();
        NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
        DumpHandlerImplInitor::init();
    }
    void TearDown() override
    {
        // The level is set through a static call, so without this line debug logging would carry
        // on into later tests.
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
        KwelLoginApiTest::TearDown();
    }
};

} // namespace

// The session id is part of the address and not of a query or body, so the log has to mask a path
// segment while keeping the rest of the address readable.
TEST_F(KwelLoginApiLogTest, AFailedRedirectLeavesNoSessionIdInTheLog)
{
    // The rule names the full path with the real session id, since that is what the request sends;
    // only the log may hide it.
    testsupport::FaultRule rule = testsupport::faultRule("kwel", "/api/users/redirect/sid-ada-0001", "status");
    rule.status = 403;
    rule.body = R"({"result":"userNotLogin","msg":"session ended"})";
    emulator->addFault(rule);
    EXPECT_EQ("failed:403|userNotLogin|session ended",
              text([&](auto cb) { api.redirect(ada, "https://kwel.localhost/back", cb); })());

    const std::string log = tasklogtest::writtenTaskLog(folder->path());
    // The address up to the id and the reply's error name must both be present. They show that the
    // failed transfer was dumped, without which the last check would hold for an empty log too.
    EXPECT_NE(std::string::npos, log.find("/api/users/redirect/")) << log;
    EXPECT_NE(std::string::npos, log.find("userNotLogin")) << log;
    EXPECT_EQ(std::string::npos, log.find("sid-ada-0001")) << log;
}
