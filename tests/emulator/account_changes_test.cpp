// The emulated account server's changes to a user (profile fields, avatar, bound phone, outside accounts)
// show in what its record queries and sign-ins answer afterwards, as on the service.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// Sends requests to one emulator's account server, signed with the app key pair taken at
// construction. It holds a reference to the emulator, so the emulator must be declared first and
// outlive it.
class AccountServer {
public:
    explicit AccountServer(const EmulatorProcess& emulator) : emulator_(emulator), app_(appKeyPair(emulator)) {}

    CurlReply send(const std::string& method, const std::string& target, const QJsonObject* body,
                   std::vector<std::string> headers = {}) const
    {
        CurlRequest request;
        request.method = method;
        request.url = emulator_.url("account") + target;
        // A null pointer means no body and no content type, as get() needs; an empty object would
        // still be sent, as "{}".
        if (body) {
            request.body = QJsonDocument(*body).toJson(QJsonDocument::Compact).toStdString();
            request.contentType = "application/json";
        }
        request.headers = std::move(headers);
        return signedCurl(emulator_, request, app_);
    }
    CurlReply get(const std::string& target, std::vector<std::string> headers = {}) const
    {
        return send("GET", target, nullptr, std::move(headers));
    }
    CurlReply post(const std::string& target, const QJsonObject& body, std::vector<std::string> headers = {}) const
    {
        return send("POST", target, &body, std::move(headers));
    }

private:
    const EmulatorProcess& emulator_;
    KeyPair app_;
};

const char* const ADA = "ZORV-Sid: sid-ada-0001";

} // namespace

TEST(EmulatorAccountChanges, ProfileAvatarAndPhoneShowInTheRecords)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);

    ASSERT_EQ(200, account.post("/api/v3/mine", QJsonObject{{"nickname", "Ada L."}, {"hobbies", "go"}}, {ADA}).status);
    // This second write carries one field alone. The checks below find the nickname and hobbies of
    // the first write still there, so an update must not clear what it leaves out.
    ASSERT_EQ(200, account.post("/api/v3/mine", QJsonObject{{"birth_time", 86400}}, {ADA}).status);
    const QJsonObject mine = account.get("/api/v3/mine?attrs=profile", {ADA}).json();
    EXPECT_EQ("Ada L.", mine.value("nickname").toString());
    const QJsonObject profile = mine.value("extends").toObject().value("profile").toObject();
    // The hobby was posted as a plain string and comes back as a list of one.
    EXPECT_EQ(QJsonArray{"go"}, profile.value("hobbies").toArray());
    EXPECT_EQ(86400, profile.value("birth_time").toInt());
    // Neither write touched the job title, so the value the emulator started with must survive
    // both.
    EXPECT_EQ("Analyst", profile.value("job_title").toString());

    // Only an object that the user's own upload credentials name becomes the avatar.
    const std::string key = account.get("/api/user/100001/avatar/uptoken")
                                .json()
                                .value("uptoken")
                                .toObject()
                                .value("key")
                                .toString()
                                .toStdString();
    // Both commits share these members and differ in the key alone, so the refusal of the first
    // can be put down to its key.
    const QJsonObject crop{{"userid", "100001"}, {"height", 10}, {"width", 10}, {"x", 0}, {"y", 0}};
    QJsonObject foreign = crop;
    // The path names user 100001, but the key lies in the folder of 100002.
    foreign["key"] = "avatar/100002/x";
    EXPECT_EQ(403, account.post("/api/user/100001/avatar", foreign).status);
    QJsonObject own = crop;
    own["key"] = QString::fromStdString(key);
    const CurlReply committed = account.post("/api/user/100001/avatar", own);
    ASSERT_EQ(200, committed.status) << committed.body;
    // The picture in the commit's reply must be the one a later record query answers, which shows
    // that the change was stored and not just echoed.
    EXPECT_EQ(committed.json().value("pic"),
              account.get("/api/user/100001").json().value("user").toObject().value("pic"));

    // A phone is bound with the code sent to it, and not when another account holds it.
    ASSERT_EQ(200, account.post("/p/bind/phone/sms", QJsonObject{{"phone", "13900000009"}}, {ADA}).status);
    const QJsonObject bind{{"phone", "13900000009"}, {"smscode", "246810"}};
    // PUT goes through send() directly, which takes the body by pointer; that is why `bind` is a
    // named object. The code must have been requested for the same number first.
    ASSERT_EQ(200, account.send("PUT", "/p/bind/phone", &bind, {ADA}).status);
    EXPECT_EQ(
        "13900000009",
        account.get("/api/v3/bind/status?userid=100001").json().value("phone").toObject().value("value").toString());
    // The steps are those of the successful bind, with the number alone changed.
    const QJsonObject taken{{"phone", "13800000002"}, {"smscode", "246810"}};
    account.post("/p/bind/phone/sms", QJsonObject{{"phone", "13800000002"}}, {ADA});
    EXPECT_EQ(403, account.send("PUT", "/p/bind/phone", &taken, {ADA}).status);
}

TEST(EmulatorAccountChanges, ABoundOutsideAccountSignsInAndItsTicketVerifies)
{
    EmulatorProcess emulator;
    AccountServer account(emulator);

    // These three members go unchanged into the bind, the sign-in and the verification, so that
    // all three speak of the same outside account.
    const QJsonObject outside{{"utype", "wechat"}, {"thirdid", "wx-ada"}, {"access_token", "wx-token"}};
    QJsonObject bind = outside;
    // The session travels in the body here, not in a header, and tells which user the outside
    // account is bound to.
    bind["zorv_sid"] = "sid-ada-0001";
    ASSERT_EQ("ok", account.post("/api/v3/oauth/bind", bind).json().value("result").toString());

    QJsonObject login = outside;
    login["skip_register"] = false;
    const QJsonObject session = account.post("/api/v3/oauth/mobile", login).json();
    // The user of the binding session comes back, so the sign-in found the binding and made no new
    // account.
    EXPECT_EQ("100001", session.value("userid").toString());
    EXPECT_FALSE(session.value("secretkey").toString().isEmpty());
    // The sign-in road of the login API knows the binding too.
    EXPECT_EQ(200, account.post("/api/v3/app/oauth/verify", outside).status);

    // The new session's login token trades for another session of the same user.
    const CurlReply traded = account.get("/api/session/exchange/" + session.value("token").toString().toStdString());
    ASSERT_EQ(200, traded.status) << traded.body;
    EXPECT_EQ("100001", traded.json().value("userid").toString());
    // Same user but another session id: the exchange must open a session of its own instead of
    // handing back the first.
    EXPECT_NE(session.value("zorv_sid"), traded.json().value("zorv_sid"));
}
