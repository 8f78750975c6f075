// Outside accounts and exchange tokens against the emulator's account server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/account/accountthirdapi.h"
#include "nubokit/model/session/session.h"

#include "../operationtest.h"

using namespace operationtest;
using nubokit::Session;

namespace {

// The helpers wrap one call of `api` each in a closure and do not run it, so a table can hold the
// call next to its expected request and outcome. The closures also capture the fixture's `this`
// and must run while the test object is alive.
class AccountThirdApiTest : public OperationTest {
protected:
    std::function<std::string()> exchange(const std::string& token)
    {
        // The outer lambda copies the token because it runs after this helper has returned. The
        // inner one may refer to that copy, which lives in the closure.
        return [=] { return heardFrom<Session>(showSession, [&](auto cb) { api.getExchange(token, cb); }); };
    }
    std::function<std::string()> loginUrl(const std::string& utype, const char* action, const char* cbUrl,
                                          const char* ssid, const char* from, const bool* zorvmobile)
    {
        // Only the pointers are copied, not what they point to, so arguments must outlive the
        // closure; literals and NO do. Null and empty differ on purpose: a null action leaves the
        // parameter out, while "" is sent as "action=".
        return [=] {
            return heardFrom<std::string>(showText, [&](auto cb) {
                api.getThirdPartyLoginUrl(utype, action, cbUrl, ssid, from, zorvmobile, cb);
            });
        };
    }
    std::function<std::string()> login(const std::string& utype, const std::string& thirdid,
                                       const std::string& accessToken, bool skipRegister)
    {
        return [=] {
            return heardFrom<Session>(showSession, [&](auto cb) {
                // The first argument is a marker text that appears in none of the expected bodies,
                // so a request that did carry it would not match. The fixed empty text after the
                // access token likewise has no member in those bodies.
                api.loginFromThirdParty("carried nowhere", utype, thirdid, accessToken, "", skipRegister, cb);
            });
        };
    }
    std::function<std::string()> bind(const std::string& sid, const std::string& utype, const std::string& thirdid,
                                      const std::string& accessToken, const std::string& macKey)
    {
        // The answer is plain text taken from the server's result, which is why a successful bind
        // reads "ok:ok": the first part is the outcome, the second the answer.
        return [=] {
            return heardFrom<std::string>(
                showText, [&](auto cb) { api.bindAccount(sid, utype, thirdid, accessToken, macKey, cb); });
        };
    }
    std::function<std::string()> nickname(const std::string& sid, const std::string& utype,
                                          const std::string& accessToken, const char* thirdid, const char* appId)
    {
        return [=] {
            // The argument between thirdid and appId is fixed to null here, so no case covers a
            // value for it. Both thirdid and appId may be null, which leaves their members out of
            // the body, while an empty appId is still sent.
            return heardFromVoid(
                [&](auto cb) { api.bindNickName(sid, utype, accessToken, thirdid, nullptr, appId, cb); });
        };
    }

    AccountThirdApi api;
};

// Both builders fill in the same header name and the application's access id, so the cases differ
// only in method, target and body.
Wire get(const std::string& target)
{
    return {"GET", target, "", {}, {"ZORV-Sid"}, Deployment::appAccessId()};
}

Wire post(const std::string& target, const std::string& body)
{
    return {"POST", target, body, {}, {"ZORV-Sid"}, Deployment::appAccessId()};
}

// A named object because loginUrl takes a pointer: false itself has no address, and this one stays
// valid until the closure runs.
const bool NO = false;

} // namespace

TEST_F(AccountThirdApiTest, OperationsAgainstTheEmulator)
{
    // Built at run time from the emulator's own address. The login page cases append the encoded
    // user type and the state to it.
    const std::string urlPrefix = emulator->url("provider") + "/oauth/authorize?utype=";
    // Escaping differs by place. In the path, "a/b?c#d" becomes "a%2Fb%3Fc%23d", and a dot is
    // encoded only when the token is all dots. The callback address uses lower-case escapes,
    // encodes its dots and keeps its colon, while the user type uses upper-case ones, so
    // "qq&lt=web//x" cannot add a second lt parameter. The expected bodies list their members
    // alphabetically. The nickname cases use the wechat account bound by an earlier case, and the
    // dingtalk sign-in that must register precedes the one that skips it, so keep that order if
    // the cases share an emulator.
    const std::vector<Case> cases = {
        {"an exchange token trades for a new session of its user", "account", exchange("token-ada-0001"),
         get("/api/session/exchange/token-ada-0001"), "ok:100001|session|later"},
        {"an exchange token stays one path segment", "account", exchange("a/b?c#d"),
         get("/api/session/exchange/a%2Fb%3Fc%23d"), "failed:403|userNotLogin|the exchange token is unknown*"},
        {"an exchange token's reserved bytes go upper-case, its dots stay", "account", exchange("a.b=c"),
         get("/api/session/exchange/a.b%3Dc"), "failed:403|userNotLogin*"},
        {"a token of dots only has its dots encoded too", "account", exchange("..."),
         get("/api/session/exchange/%2E%2E%2E"), "failed:403|userNotLogin*"},
        {"an empty exchange token sends nothing",
         "account",
         exchange(""),
         {},
         "failed:0|InvalidArgument|invalid argument token*"},
        {"the login page of an outside service", "account",
         loginUrl("qq", "verify", "https://x.example/cb.html", nullptr, "pclogin", nullptr),
         get("/api/v3/oauth/url?keeponline=1&lt=applogin&utype=qq&action=verify"
             "&cb=https:%2f%2fx%2eexample%2fcb%2ehtml&from=pclogin"),
         "ok:" + urlPrefix + "qq&state=*"},
        {"an empty action is sent empty, and the mobile flag when given", "account",
         loginUrl("qq", "", nullptr, "ssid-1", nullptr, &NO),
         get("/api/v3/oauth/url?keeponline=1&lt=applogin&utype=qq&action=&ssid=ssid-1&zorvmobile=false"),
         "ok:" + urlPrefix + "qq&state=*"},
        {"the user type is one query value", "account",
         loginUrl("qq&lt=web//x", nullptr, nullptr, nullptr, nullptr, nullptr),
         get("/api/v3/oauth/url?keeponline=1&lt=applogin&utype=qq%26lt%3Dweb%2F%2Fx"),
         "ok:" + urlPrefix + "qq%26lt%3Dweb%2F%2Fx&state=*"},
        {"signing in with a known outside account", "account", login("qq", "qq-ada", "qq-token-ada", false),
         post("/api/v3/oauth/mobile",
              R"({"access_token":"qq-token-ada","skip_register":false,"thirdid":"qq-ada","utype":"qq"})"),
         "ok:100001|session|later"},
        {"a wrong outside token is refused", "account", login("qq", "qq-ada", "stolen", false),
         post("/api/v3/oauth/mobile",
              R"({"access_token":"stolen","skip_register":false,"thirdid":"qq-ada","utype":"qq"})"),
         "failed:403|InvalidAccount|the outside account's access token is not valid"},
        {"an empty outside id is left out", "account", login("qq", "", "t", true),
         post("/api/v3/oauth/mobile", R"({"access_token":"t","skip_register":true,"utype":"qq"})"),
         "failed:400|InvalidArgument|\"thirdid\" is required"},
        {"an unknown outside account must register", "account", login("dingtalk", "dt-1", "dt-token", false),
         post("/api/v3/oauth/mobile",
              R"({"access_token":"dt-token","skip_register":false,"thirdid":"dt-1","utype":"dingtalk"})"),
         "failed:403|UserNotExists*"},
        {"or skips the registration", "account", login("dingtalk", "dt-1", "dt-token", true),
         post("/api/v3/oauth/mobile",
              R"({"access_token":"dt-token","skip_register":true,"thirdid":"dt-1","utype":"dingtalk"})"),
         "ok:9*"},
        {"binding an outside account answers the server's result", "account",
         bind("sid-ada-0001", "wechat", "wx-ada", "wx-token", ""),
         post("/api/v3/oauth/bind",
              R"({"access_token":"wx-token","thirdid":"wx-ada","utype":"wechat","zorv_sid":"sid-ada-0001"})"),
         "ok:ok"},
        {"five empty texts send an empty body", "account", bind("", "", "", "", ""), post("/api/v3/oauth/bind", ""),
         "failed:403|userNotLogin*"},
        {"the nickname of the bound account, with an empty application id", "account",
         nickname("sid-ada-0001", "wechat", "wx-token", "wx-ada", ""),
         post(
             "/api/v3/oauth/nickname",
             R"({"access_token":"wx-token","app_id":"","thirdid":"wx-ada","utype":"wechat","zorv_sid":"sid-ada-0001"})"),
         "ok:"},
        {"a null application id and outside id are left out", "account",
         nickname("sid-ada-0001", "wechat", "wx-token", nullptr, nullptr),
         post("/api/v3/oauth/nickname", R"({"access_token":"wx-token","utype":"wechat","zorv_sid":"sid-ada-0001"})"),
         "ok:"},
        {"an outside account that is not bound", "account", nickname("sid-ada-0001", "weibo", "t", nullptr, nullptr),
         post("/api/v3/oauth/nickname", R"({"access_token":"t","utype":"weibo","zorv_sid":"sid-ada-0001"})"),
         "failed:403|InvalidAccount|no such outside account is bound to the account"},
    };
    runTable(cases);
}

TEST_F(AccountThirdApiTest, RepliesWithoutTheirMembersAreEmptyAnswers)
{
    // An empty object still counts as a success: the user id before the first bar is empty and the
    // next part says "no session", where a full reply gives "ok:100001|session|later". The
    // trailing () runs the closure.
    answerWith("account", "/api/session/exchange/t", "{}");
    EXPECT_EQ("ok:|no session|later", exchange("t")());
    // The reply has a member, but not the one the answer is read from, so the text is empty rather
    // than "x".
    answerWith("account", "/api/v3/oauth/bind", R"({"msg":"x"})");
    EXPECT_EQ("ok:", bind("sid-ada-0001", "qq", "q", "t", "")());
    // A number in place of the text is turned into text, 12 becoming "12", and is not treated as
    // missing.
    answerWith("account", "/api/v3/oauth/url", R"({"url":12})");
    EXPECT_EQ("ok:12", loginUrl("qq", nullptr, nullptr, nullptr, nullptr, nullptr)());
    // An array has no members to look up, so the answer is empty and still no failure. This reply
    // has to take over from the one set for the same path just before.
    answerWith("account", "/api/v3/oauth/url", "[1]");
    EXPECT_EQ("ok:", loginUrl("qq", nullptr, nullptr, nullptr, nullptr, nullptr)());
}

TEST_F(AccountThirdApiTest, NoOperationTriesTheAddressList)
{
    // Three attempts are expected in all when connections break, for this GET as well as for the
    // POST below. A higher count would mean that further addresses were tried after the usual
    // attempts.
    EXPECT_EQ(3u, attemptsWhenConnectionsBreak("account", "/api/session/exchange/t", exchange("t")));
    EXPECT_EQ(3u, attemptsWhenConnectionsBreak("account", "/api/v3/oauth/bind", bind("s", "qq", "q", "t", "")));
}
