// The notice settings against the emulator's notice server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/api/notice/nubonoticeapi.h"
#include "nubokit/model/notice/noticeconfig.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/nubotasktype.h"

#include "../operationtest.h"

using namespace operationtest;
using nubokit::NoticeConfig;

namespace {

// Gives the result and then " key=value" for each setting, so result 0 with daily on reads "0
// daily=on". The expected texts rely on the iteration order of values: "a&b c" comes before
// "daily" although daily was stored first.
std::string showConfig(const NoticeConfig& config)
{
    std::string text = std::to_string(config.result);
    for (const auto& entry : config.values) {
        text += " " + entry.first + "=" + entry.second;
    }
    return text;
}

// The helpers build closures and send nothing themselves. The request goes out when runTable calls
// the closure, after it has cleared the recorded requests.
class NuboNoticeApiTest : public OperationTest {
protected:
    std::function<std::string()> get(const std::string& sid, long long appId, const std::string& group, const char* key)
    {
        // A std::string cannot be built from a null pointer, so hasKey keeps null apart from
        // empty: null leaves the key parameter out, while "" sends "key=".
        const std::string keyText = key ? key : "";
        const bool hasKey = key != nullptr;
        // The strings are captured by value because the closure runs after get has returned. It
        // reaches api through this, so it must not outlive the fixture.
        return [=] {
            return heardFrom<NoticeConfig>(showConfig, [&](auto cb) {
                api.getSetting(sid, appId, group, hasKey ? keyText.c_str() : nullptr, cb);
            });
        };
    }
    std::function<std::string()> put(const std::string& sid, long long appId, const std::string& group,
                                     const std::string& key, const std::string& value)
    {
        return [=] { return heardFromVoid([&](auto cb) { api.putSetting(sid, appId, group, key, value, cb); }); };
    }

    NuboNoticeApi api;
};

// Unsigned, with the session only in the cookie.
Wire noticeWire(const char* method, const std::string& target, const std::string& sid = "sid-ada-0001")
{
    // The cookie is compared whole, closing semicolon included, and the empty last member demands
    // that no Authorization header is sent.
    return {method, target, "", {{"cookie", "zorv_sid=" + sid + ";"}}, {"ZORV-Sid"}, ""};
}

} // namespace

TEST_F(NuboNoticeApiTest, OperationsAgainstTheEmulator)
{
    // The order matters because the rows share the emulator's stored settings: the writes supply
    // what later reads expect, and the empty write must precede the read that finds daily gone. In
    // the targets & becomes %26 and a space %20, while = inside a value stays, so "x=1&y" is sent
    // as "x=1%26y".
    const std::vector<Case> cases = {
        {"a value is stored", "notice", put("sid-ada-0001", 7, "mail", "daily", "on"),
         noticeWire("PUT", "/p/setting?app_id=7&group=mail&key=daily&value=on"), "ok:"},
        {"a key and value from outside are encoded", "notice", put("sid-ada-0001", 7, "mail", "a&b c", "x=1&y"),
         noticeWire("PUT", "/p/setting?app_id=7&group=mail&key=a%26b%20c&value=x=1%26y"), "ok:"},
        {"the group's settings", "notice", get("sid-ada-0001", 7, "mail", nullptr),
         noticeWire("GET", "/p/setting?app_id=7&group=mail"), "ok:0 a&b c=x=1&y daily=on"},
        {"one key's setting", "notice", get("sid-ada-0001", 7, "mail", "daily"),
         noticeWire("GET", "/p/setting?app_id=7&group=mail&key=daily"), "ok:0 daily=on"},
        {"the key of a read is encoded as well", "notice", get("sid-ada-0001", 7, "mail", "a&b c"),
         noticeWire("GET", "/p/setting?app_id=7&group=mail&key=a%26b%20c"), "ok:0 a&b c=x=1&y"},
        {"an empty key is still sent", "notice", get("sid-ada-0001", 7, "mail", ""),
         noticeWire("GET", "/p/setting?app_id=7&group=mail&key="), "ok:0"},
        {"a value left empty is not sent and clears the setting", "notice", put("sid-ada-0001", 7, "mail", "daily", ""),
         noticeWire("PUT", "/p/setting?app_id=7&group=mail&key=daily"), "ok:"},
        {"the cleared setting is gone", "notice", get("sid-ada-0001", 7, "mail", "daily"),
         noticeWire("GET", "/p/setting?app_id=7&group=mail&key=daily"), "ok:0"},
        {"a negative application id is sent in decimal", "notice", get("sid-ada-0001", -12, "mail", nullptr),
         noticeWire("GET", "/p/setting?app_id=-12&group=mail"), "ok:0"},
        {"an empty group is left out", "notice", get("sid-ada-0001", 0, "", "daily"),
         noticeWire("GET", "/p/setting?app_id=0&key=daily"), "failed:400|InvalidArgument|\"group\" is required"},
        {"an empty session id still sends the cookie", "notice", get("", 7, "mail", nullptr),
         noticeWire("GET", "/p/setting?app_id=7&group=mail", ""), "failed:403|userNotLogin|no session id"},
    };
    runTable(cases);
}

TEST_F(NuboNoticeApiTest, RepliesOfTheNoticeServer)
{
    struct Reply {
        const char* body;
        const char* heard;
    };
    // A number, boolean, null or object among the values reads as empty but keeps its key. A
    // result of "3" passes as 3, and an array for values gives no settings. Without a numeric
    // result the operation fails with code 200 and the raw body as message.
    const Reply replies[] = {
        {R"({"result":0,"values":{"a":"1","b":2,"c":true,"d":null,"e":{"x":1}}})", "ok:0 a=1 b= c= d= e="},
        {R"({"result":"3","values":{}})", "ok:3"},
        {R"({"result":1,"values":["a"]})", "ok:1"},
        {R"({"values":{"a":"1"}})", R"(failed:200||{"values":{"a":"1"}})"},
        {R"({"result":"ok"})", R"(failed:200||{"result":"ok"})"},
    };
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.body);
        answerWith("notice", "/p/setting", reply.body);
        EXPECT_EQ(reply.heard, get("sid-ada-0001", 7, "mail", nullptr)());
    }
}

TEST_F(NuboNoticeApiTest, NoticeTasksOnTheConfiguredNoticeServer)
{
    EXPECT_EQ(nubokit::TASK_TYPE_NOTICE, api.taskType());
    EXPECT_EQ(emulator->url("notice"), api.getServer());
    EXPECT_EQ("", api.createBuilder(SignReqBuilder::GET)->getKeyPair().getAccessId());
}

TEST_F(NuboNoticeApiTest, ASessionIdThatWouldEndTheCookieIsRefusedBeforeSending)
{
    // A semicolon would end the cookie's value early, and the line break below would end the
    // header line. The refusal is thrown by the call itself, so an empty callback will do.
    EXPECT_THROW(api.getSetting("sid;x=1", 7, "mail", nullptr, std::weak_ptr<nubokit::INuboCallback<NoticeConfig>>()),
                 NuboException);
    EXPECT_THROW(api.putSetting("sid\r\nX: 1", 7, "mail", "k", "v", std::weak_ptr<nubokit::INuboCallbackVoid>()),
                 NuboException);
    EXPECT_TRUE(emulator->requests().empty());
}
