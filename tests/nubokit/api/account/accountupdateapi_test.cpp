// Changes to a signed-in user against the emulator's account server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/api/account/accountupdateapi.h"

#include "../operationtest.h"

using namespace operationtest;

namespace {

// withSession expects this id unless it is given another. The rows that succeed with a session
// pass it, while "sid-gone" and an empty id are refused by the server.
const std::string ADA = "sid-ada-0001";

// Wraps each operation in a closure that returns what its callback heard as text, "ok:" with the
// answer or "failed:code|result|message". That lets operations with different signatures share one
// table and one comparison.
class AccountUpdateApiTest : public OperationTest {
protected:
    // The crop goes height before width, as in commitAvatar: 100, 120, -5, 0 becomes height 100,
    // width 120, x -5, y 0 in the body. No session id is passed.
    std::function<std::string()> avatar(const std::string& userId, const std::string& key, int height, int width, int x,
                                        int y)
    {
        // Captures by value, because the strings may be temporaries of the calling expression
        // while the closure runs later. It also holds this through api, so it must not outlive the
        // fixture.
        return [=] {
            return heardFrom<std::string>(showText,
                                          [&](auto cb) { api.commitAvatar(userId, key, height, width, x, y, cb); });
        };
    }
    // Any of the operations without an answer.
    template <typename Operation> std::function<std::string()> call(Operation operation)
    {
        // The operation is copied into the closure and gets api as an argument, so the lambdas in
        // the table need no captures. ADA is reachable from them because it is a namespace-scope
        // constant.
        return [=] { return heardFromVoid([&](auto cb) { operation(api, cb); }); };
    }

    // Constructed after the OperationTest base and destroyed before it. The rows of a table share
    // this one object, so an operation may not depend on being the first call.
    AccountUpdateApi api;
};

using Callback = std::weak_ptr<nubokit::INuboCallbackVoid>;

// Signed by the application, with the user's session in its header.
Wire withSession(const char* method, const std::string& target, const std::string& body, const std::string& sid = ADA)
{
    // The first braces give headers with their values, the second give headers that must be
    // absent: the session id travels in ZORV-Sid and not in a cookie.
    return {method, target, body, {{"ZORV-Sid", sid}}, {"Cookie"}, Deployment::appAccessId()};
}

} // namespace

// Each row holds a name, a server role, the call, the request expected on the wire and the answer
// expected from the callback. An empty request means that nothing may be sent, and a trailing *
// leaves the end of the answer open.
TEST_F(AccountUpdateApiTest, OperationsAgainstTheEmulator)
{
    // Bodies are compared as text, so their members stand in alphabetical order whatever the order
    // of the arguments: updateJobHobbies takes title, job, hobbies, yet "hobbies" comes first.
    // Empty profile texts are left out, and a nickname of "" gives an empty body rather than {}.
    // Numbers have no such rule, so a birthday of 0 is sent. 4102444800123 does not fit 32 bits
    // and would come out changed if it were narrowed on the way. The user id "../1" is escaped to
    // ..%2F1 in the path but stays as it is in the body.
    const std::vector<Case> cases = {
        {"an uploaded avatar is committed with its crop, without a session",
         "account",
         avatar("100001", "avatar/100001/abc", 100, 120, -5, 0),
         {"POST",
          "/api/user/100001/avatar",
          R"({"height":100,"key":"avatar/100001/abc","userid":"100001","width":120,"x":-5,"y":0})",
          {},
          {"ZORV-Sid"},
          Deployment::appAccessId()},
         "ok:https://kwel.localhost/avatar/100001/abc"},
        {"an avatar's user id stays one path segment",
         "account",
         avatar("../1", "k", 0, 0, 0, 0),
         {"POST",
          "/api/user/..%2F1/avatar",
          R"({"height":0,"key":"k","userid":"../1","width":0,"x":0,"y":0})",
          {},
          {},
          Deployment::appAccessId()},
         "failed:403|UserNotExists|no user ../1"},
        {"an empty user id sends nothing",
         "account",
         avatar("", "k", 0, 0, 0, 0),
         {},
         "failed:0|InvalidArgument|invalid argument userId*"},
        {"the nickname", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateUserNickName(ADA, "Ada L.", cb); }),
         withSession("POST", "/api/v3/mine", R"({"nickname":"Ada L."})"), "ok:"},
        {"an empty nickname leaves the body empty", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateUserNickName(ADA, "", cb); }),
         withSession("POST", "/api/v3/mine", ""), "ok:"},
        {"the address without a postal code", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateAddressInfo(ADA, "138", "", "Ada", "1 Road", cb); }),
         withSession("POST", "/api/v3/mine", R"({"address":"1 Road","contact_name":"Ada","contact_phone":"138"})"),
         "ok:"},
        {"the gender", "account", call([](AccountUpdateApi& api, Callback cb) { api.updateGender(ADA, "female", cb); }),
         withSession("POST", "/api/v3/mine", R"({"sex":"female"})"), "ok:"},
        {"job and hobbies", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateJobHobbies(ADA, "Lead", "Eng", "chess", cb); }),
         withSession("POST", "/api/v3/mine", R"({"hobbies":"chess","job":"Eng","job_title":"Lead"})"), "ok:"},
        {"a birthday of 0 is still sent", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateBirthday(ADA, 0, cb); }),
         withSession("POST", "/api/v3/mine", R"({"birth_time":0})"), "ok:"},
        {"a birthday needs 64 bits", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateBirthday(ADA, 4102444800123L, cb); }),
         withSession("POST", "/api/v3/mine", R"({"birth_time":4102444800123})"), "ok:"},
        {"an ended session is the server's refusal", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateGender("sid-gone", "male", cb); }),
         withSession("POST", "/api/v3/mine", R"({"sex":"male"})", "sid-gone"),
         "failed:403|userNotLogin|the session is unknown or has ended"},
        {"an empty session id is sent and left to the server",
         "account",
         call([](AccountUpdateApi& api, Callback cb) { api.updateGender("", "male", cb); }),
         {"POST", "/api/v3/mine", R"({"sex":"male"})", {}, {}, Deployment::appAccessId()},
         "failed:403|userNotLogin|no session id"},
        {"a code for the new phone", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.sendBindSms(ADA, "bind", "13900000009", cb); }),
         withSession("POST", "/p/bind/phone/sms", R"({"action":"bind","phone":"13900000009"})"), "ok:"},
        {"a wrong code binds nothing", "account", call([](AccountUpdateApi& api, Callback cb) {
             // A null password leaves the member out of the body, unlike "", which is sent as an
             // empty string. The wrong code still goes out, since the server is the one that
             // judges it.
             api.bindPhone(ADA, "bind", "13900000009", "000000", nullptr, cb);
         }),
         withSession("PUT", "/p/bind/phone", R"({"action":"bind","phone":"13900000009","smscode":"000000"})"),
         "failed:403|InvalidCaptcha*"},
        {"the phone is bound with the code and the password", "account", call([](AccountUpdateApi& api, Callback cb) {
             // With a password the body gains one more member, sorted between action and phone.
             api.bindPhone(ADA, "bind", "13900000009", "246810", "Ada-passw0rd", cb);
         }),
         withSession("PUT", "/p/bind/phone",
                     R"({"action":"bind","password":"Ada-passw0rd","phone":"13900000009","smscode":"246810"})"),
         "ok:"},
        {"an e-mail without a password", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.bindEmail(ADA, "ada@new.example", nullptr, cb); }),
         withSession("POST", "/p/bind/email", R"({"email":"ada@new.example"})"), "ok:"},
        {"an empty password is sent as such", "account",
         call([](AccountUpdateApi& api, Callback cb) { api.bindEmail(ADA, "ada@other.example", "", cb); }),
         withSession("POST", "/p/bind/email", R"({"email":"ada@other.example","password":""})"),
         "failed:403|wrongPassword|the password is wrong"},
    };
    // The calls run only here; building the table has sent nothing.
    runTable(cases);
}

// The answer is the reply's "pic" as text, whatever its JSON type, and a reply without it still
// counts as success.
TEST_F(AccountUpdateApiTest, TheAvatarAnswerIsThePicText)
{
    answerWith("account", "/api/user/100001/avatar", R"({"pic":12})");
    EXPECT_EQ("ok:12", avatar("100001", "k", 1, 1, 1, 1)());
    // This answer has to replace the one set above for the same path, or the second call would
    // hear 12 again.
    answerWith("account", "/api/user/100001/avatar", R"({"result":"ok"})");
    EXPECT_EQ("ok:", avatar("100001", "k", 1, 1, 1, 1)());
}

// A line break in the id would end the ZORV-Sid header and turn the rest into a header of its own,
// such as X-Admin.
TEST_F(AccountUpdateApiTest, ASessionIdThatWouldEndTheHeaderIsRefusedBeforeSending)
{
    // The length of 5 keeps the zero byte and the x behind it. Without it the string would stop at
    // "sid", an acceptable id, and the zero byte would go untested.
    for (const std::string& sid : {std::string("sid\r\nX-Admin: 1"), std::string("sid\nx"), std::string("sid\0x", 5)}) {
        // The refusal is thrown out of the call itself, so an empty callback is enough here.
        EXPECT_THROW(api.updateGender(sid, "male", Callback()), NuboException);
    }
    // A lone carriage return is refused too, and by an operation other than updateGender.
    EXPECT_THROW(api.bindPhone("a\rb", "bind", "1", "2", nullptr, Callback()), NuboException);
    EXPECT_TRUE(emulator->requests().empty());
}

// Three attempts are what a managed host gets without the address-list retry: the first target
// twice, then one more. With that retry there would be seven.
TEST_F(AccountUpdateApiTest, NoOperationTriesTheAddressList)
{
    EXPECT_EQ(3u,
              attemptsWhenConnectionsBreak("account", "/api/user/100001/avatar", avatar("100001", "k", 1, 1, 1, 1)));
    // A PUT is repeated after a broken connection just like the POST above. The argument values do
    // not matter, because no attempt gets an answer.
    EXPECT_EQ(3u, attemptsWhenConnectionsBreak("account", "/p/bind/phone", call([](AccountUpdateApi& api, Callback cb) {
                                                   api.bindPhone(ADA, "a", "1", "2", nullptr, cb);
                                               })));
}
