// Every operation of the account login and query APIs against the emulator: what goes on the wire (verb,
// raw target, the headers that matter, the body), how many attempts its retry flag allows, and what its
// callback hears. The emulator checks every signature with its own code, so an answer other than 401
// "InvalidAccessId" shows that the request was signed as the service expects.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "exception/nuboexception.h"

#include "../operationtest.h"
#include "accountemulatortest.h"

using operationtest::outcomeOf;
using operationtest::voidOutcomeOf;
using testsupport::RecordedRequest;
using Headers = std::vector<std::pair<std::string, std::string>>;
using StringMap = std::map<std::string, std::string>;

namespace nk = nubokit;

namespace {

const std::string ADA_SID = "sid-ada-0001";
const std::string REFUSED_USER_ID = "invalid argument userId: an id or name must not be empty, \".\" or \"..\"";

// `text` as a regular expression that matches only itself.
std::string lit(const std::string& text)
{
    static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
    return std::regex_replace(text, special, R"(\$&)");
}

// One operation call and what it must do.
struct Row {
    std::string name;
    // Calls the operation with a callback that is asynchronous or not and gives the outcome line.
    std::function<std::string(bool async)> call;
    std::string method;
    std::string target;
    Headers headers;                 // must each be there with exactly this value
    std::vector<std::string> absent; // must not be there
    std::string body;                // JSON, or empty for a request without content
    bool ipListRetry;
    std::string outcome; // a regular expression over the whole outcome line
};

class AccountApiTest : public accounttest::AccountEmulatorTest {
protected:
    // The one request of a row, checked against the row.
    void expectWire(const Row& row, const RecordedRequest& sent) const
    {
        EXPECT_EQ(row.method, sent.method);
        EXPECT_EQ(row.target, sent.target);
        for (const auto& header : row.headers) {
            const std::string* value = sent.header(header.first);
            if (!value) {
                ADD_FAILURE() << "no header " << header.first;
            } else {
                EXPECT_EQ(header.second, *value) << header.first;
            }
        }
        for (const std::string& name : row.absent) {
            EXPECT_EQ(nullptr, sent.header(name)) << name;
        }
        if (row.body.empty()) {
            EXPECT_EQ("", sent.body);
        } else {
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(row.body)),
                      QJsonDocument::fromJson(QByteArray::fromStdString(sent.body)))
                << sent.body;
        }
        // Every account request is signed with the application key pair.
        const std::string* authorization = sent.header("Authorization");
        ASSERT_NE(nullptr, authorization);
        EXPECT_EQ(0u, authorization->find("ZORV-2:" + appAccessId + ":")) << *authorization;
    }
};

} // namespace

TEST_F(AccountApiTest, EveryOperationSendsItsRequestAndHearsTheServersAnswer)
{
    // Run-time state for the operations that use something up.
    const std::string signOutSid =
        emulator->addSession(QJsonObject{{"userid", "100001"}}).value("zorv_sid").toString().toStdString();
    const std::string deeSid =
        emulator->addSession(QJsonObject{{"userid", "100004"}}).value("zorv_sid").toString().toStdString();
    emulator->addTicket(QJsonObject{{"ssid", "ssid-table-applogin"}, {"userids", QJsonArray{"100004"}}});
    // Texts that only arrive intact when they are encoded.
    emulator->addTicket(QJsonObject{{"ssid", "t+1 2&ssid=x"}, {"userids", QJsonArray{"100002"}}});
    emulator->addUser(QJsonObject{{"userid", "12/34"}, {"account", "slash"}, {"phonenumber", "13900000001"}});
    emulator->addUser(
        QJsonObject{{"userid", "u 1&userid=100001"}, {"account", "odd"}, {"email", "p+q r@acme.example"}});
    emulator->addTicket(
        QJsonObject{{"ssid", "ssid-table-binding"},
                    {"needRegister", true},
                    {"unregister", QJsonObject{{"nickname", "Dee-wx"}, {"avatar", ""}, {"auth_type", "wechat"}}}});

    const std::string sid = ADA_SID;
    const std::string sidCipher = cipher(sid);
    const std::string adaUsers = "users=\\[100001:ada:Ada::https://kwel\\.localhost:[0-9]+/avatar/100001\\.png,"
                                 "100002:bo:Bo:Acme Works:\\]";
    const std::string sessionPattern = "user=100001 sid=\\S+ pair=set/set first=false token=set";
    const Headers adaSession{{"ZORV-Sid", sid}};
    const std::vector<std::string> noSession{"ZORV-Sid"};
    const Headers origin{{"origin", accountUrl}};

    const std::vector<Row> rows = {
        // The login API.
        {"checkServerConnected",
         [&](bool async) { return outcomeOf<bool>(async, [&](auto cb) { login.checkServerConnected(cb); }); },
         "GET",
         "/api/server_ok",
         {},
         noSession,
         "",
         true,
         "ok true"},
        {"login",
         [&](bool async) {
             return outcomeOf<nk::Session>(async, [&](auto cb) { login.login("ada", "Ada-passw0rd", cb); });
         },
         "POST",
         "/api/signin",
         {},
         noSession,
         R"({"account":"ada","encrypt":true,"password":")" + cipher("Ada-passw0rd") + R"("})",
         true,
         "ok " + sessionPattern},
        {"login with a wrong password",
         [&](bool async) { return outcomeOf<nk::Session>(async, [&](auto cb) { login.login("ada", "wrong", cb); }); },
         "POST",
         "/api/signin",
         {},
         {},
         R"({"account":"ada","encrypt":true,"password":")" + cipher("wrong") + R"("})",
         true,
         lit("failed 403|wrongPassword|the password is wrong")},
        {"login of a banned account",
         [&](bool async) {
             return outcomeOf<nk::Session>(async, [&](auto cb) { login.login("cy", "Cy-passw0rd", cb); });
         },
         "POST",
         "/api/signin",
         {},
         {},
         R"({"account":"cy","encrypt":true,"password":")" + cipher("Cy-passw0rd") + R"("})",
         true,
         lit("failed 403|UserIsBanned|the account is banned")},
        {"login with an empty password still sends one cipher block",
         [&](bool async) { return outcomeOf<nk::Session>(async, [&](auto cb) { login.login("ada", "", cb); }); },
         "POST",
         "/api/signin",
         {},
         {},
         R"({"account":"ada","encrypt":true,"password":")" + cipher("") + R"("})",
         true,
         lit("failed 403|wrongPassword|the password is wrong")},
        {"loginOut",
         [&](bool async) { return voidOutcomeOf(async, [&](auto cb) { login.loginOut(signOutSid, cb); }); },
         "DELETE",
         "/api/session/" + cipher(signOutSid),
         {},
         noSession,
         "",
         true,
         "ok"},
        {"loginOut of an ended session",
         [&](bool async) { return voidOutcomeOf(async, [&](auto cb) { login.loginOut(signOutSid, cb); }); },
         "DELETE",
         "/api/session/" + cipher(signOutSid),
         {},
         {},
         "",
         true,
         lit("failed 403|userNotLogin|the session is unknown or has ended")},
        {"getAuthedUsers (login)",
         [&](bool async) {
             return outcomeOf<nk::LoginUsersInfo>(async,
                                                  [&](auto cb) { login.getAuthedUsers("ssid-two-accounts", cb); });
         },
         "GET",
         "/api/v3/authed/users?ssid=ssid-two-accounts",
         {},
         noSession,
         "",
         true,
         "ok need_register=false " + adaUsers},
        {"getAuthedUsers (login) encodes the ticket",
         [&](bool async) {
             return outcomeOf<nk::LoginUsersInfo>(async, [&](auto cb) { login.getAuthedUsers("t+1 2&ssid=x", cb); });
         },
         "GET",
         "/api/v3/authed/users?ssid=t%2b1%202%26ssid=x",
         {},
         {},
         "",
         true,
         "ok need_register=false users=\\[100002:bo:Bo:Acme Works:\\]"},
        {"getAuthedUsers (login) without a ticket",
         [&](bool async) {
             return outcomeOf<nk::LoginUsersInfo>(async, [&](auto cb) { login.getAuthedUsers("", cb); });
         },
         "GET",
         "/api/v3/authed/users",
         {},
         {},
         "",
         true,
         lit("failed 400|InvalidArgument|\"ssid\" is required")},
        {"binding",
         [&](bool async) {
             return voidOutcomeOf(
                 async, [&](auto cb) { login.binding(deeSid, "ssid-table-binding", "", "dee@example.org", cb); });
         },
         "POST",
         "/api/v3/binding",
         {{"ZORV-Sid", deeSid}},
         {},
         R"({"ssid":"ssid-table-binding","email":"dee@example.org"})",
         true,
         "ok"},
        {"getAuthStatus",
         [&](bool async) {
             return outcomeOf<nk::AuthedUserInfo>(
                 async, [&](auto cb) { login.getAuthStatus("ssid-two-accounts", "100002", "sms", cb); });
         },
         "POST",
         "/api/v3/authed/select_user",
         {},
         noSession,
         R"({"ssid":"ssid-two-accounts","userid":"100002","check_type":"sms"})",
         true,
         lit(R"(ok phone=138****0002 double_check_types=["sms"] auth_type_avaliable=true)")},
        {"getAuthStatus without a check type",
         [&](bool async) {
             return outcomeOf<nk::AuthedUserInfo>(
                 async, [&](auto cb) { login.getAuthStatus("ssid-two-accounts", "100001", nullptr, cb); });
         },
         "POST",
         "/api/v3/authed/select_user",
         {},
         {},
         R"({"ssid":"ssid-two-accounts","userid":"100001"})",
         true,
         lit("ok phone=138****0001 double_check_types=[] auth_type_avaliable=false")},
        {"appLogin",
         [&](bool async) {
             return outcomeOf<nk::SessionExt>(async, [&](auto cb) { login.appLogin("ssid-table-applogin", cb); });
         },
         "POST",
         "/api/v3/app/login",
         {},
         noSession,
         R"({"ssid":"ssid-table-applogin"})",
         true,
         "ok changepwd=true user=100004 sid=\\S+ pair=set/set first=true token=set"},
        {"appLogin of an account that asks for a second verification",
         [&](bool async) {
             return outcomeOf<nk::SessionExt>(async, [&](auto cb) { login.appLogin("ssid-bo-0001", cb); });
         },
         "POST",
         "/api/v3/app/login",
         {},
         {},
         R"({"ssid":"ssid-bo-0001"})",
         true,
         lit("failed 403|SecondVerifyFail|the account asks for a second verification first")},
        {"accountVerify with null texts",
         [&](bool async) {
             return outcomeOf<nk::AccountVerify>(
                 async, [&](auto cb) { login.accountVerify(nullptr, "ada", "Ada-passw0rd", nullptr, nullptr, cb); });
         },
         "POST",
         "/api/v3/account/verify",
         {},
         noSession,
         R"({"account":"ada","password":"Ada-passw0rd"})",
         true,
         "ok ssid=\\S+"},
        {"accountVerify with empty texts",
         [&](bool async) {
             return outcomeOf<nk::AccountVerify>(
                 async, [&](auto cb) { login.accountVerify("", "bo", "Bo-passw0rd", "", "", cb); });
         },
         "POST",
         "/api/v3/account/verify",
         {},
         {},
         R"({"ssid":"","account":"bo","password":"Bo-passw0rd","keeponline":"","from":""})",
         true,
         "ok ssid=\\S+"},
        {"oauthVerify",
         [&](bool async) {
             return outcomeOf<nk::AccountVerify>(async, [&](auto cb) {
                 login.oauthVerify("", "qq", "qq-token-ada", "qq-ada", "", "app-1", "desktop", cb);
             });
         },
         "POST",
         "/api/v3/app/oauth/verify",
         {},
         noSession,
         R"({"utype":"qq","access_token":"qq-token-ada","thirdid":"qq-ada","app_id":"app-1","from":"desktop"})",
         false,
         "ok ssid=\\S+"},
        {"oauthVerify with a wrong token",
         [&](bool async) {
             return outcomeOf<nk::AccountVerify>(
                 async, [&](auto cb) { login.oauthVerify("", "qq", "stale", "qq-ada", "mk", "", "", cb); });
         },
         "POST",
         "/api/v3/app/oauth/verify",
         {},
         {},
         R"({"utype":"qq","access_token":"stale","thirdid":"qq-ada","mac_key":"mk"})",
         false,
         lit("failed 403|InvalidAccount|the outside account's access token is not valid")},
        {"twiceVerifyStatus",
         [&](bool async) {
             return outcomeOf<nk::TwiceVerifyStatus>(async, [&](auto cb) { login.twiceVerifyStatus(sid, cb); });
         },
         "GET",
         "/p/signin/login_twice_verify/status",
         adaSession,
         {},
         "",
         false,
         "ok userid=100001 twice=off qq=off wechat=off"},
        {"twiceVerifyStatus without a session",
         [&](bool async) {
             return outcomeOf<nk::TwiceVerifyStatus>(async, [&](auto cb) { login.twiceVerifyStatus("", cb); });
         },
         "GET",
         "/p/signin/login_twice_verify/status",
         {},
         noSession,
         "",
         false,
         lit("failed 403|userNotLogin|no session id")},
        {"wechatRemminde",
         [&](bool async) {
             return outcomeOf<nk::WechatRemminde>(async, [&](auto cb) { login.wechatRemminde(sid, cb); });
         },
         "GET",
         "/p/wechat/mp/sigin_remminde",
         adaSession,
         {},
         "",
         false,
         "ok open=true"},
        {"sms",
         [&](bool async) { return voidOutcomeOf(async, [&](auto cb) { login.sms("13800000001", "login", cb); }); },
         "POST", "/p/sms", origin, noSession, R"({"phone":"13800000001","action":"login"})", false, "ok"},
        {"smsVerify",
         [&](bool async) {
             return outcomeOf<nk::AccountVerify>(
                 async, [&](auto cb) { login.smsVerify("", "13800000001", "246810", false, "desktop", cb); });
         },
         "POST", "/api/v3/sms/verify", origin, noSession,
         R"({"phone":"13800000001","smscode":"246810","keeponline":"0","from":"desktop"})", false, "ok ssid=\\S+"},
        {"smsVerify with a wrong code",
         [&](bool async) {
             return outcomeOf<nk::AccountVerify>(
                 async, [&](auto cb) { login.smsVerify("ssid-x", "13800000001", "000000", true, "", cb); });
         },
         "POST",
         "/api/v3/sms/verify",
         origin,
         {},
         R"({"ssid":"ssid-x","phone":"13800000001","smscode":"000000","keeponline":"1"})",
         false,
         lit("failed 403|InvalidCaptcha|the code is wrong or was not sent to this phone")},

        // The query API.
        {"requestUploadAvatar",
         [&](bool async) {
             return outcomeOf<std::string>(async, [&](auto cb) { query.requestUploadAvatar("100001", cb); });
         },
         "GET",
         "/api/user/100001/avatar/uptoken",
         {},
         noSession,
         "",
         true,
         "ok QN[0-9a-f]{32}"},
        {"requestUploadAvatarS3",
         [&](bool async) {
             return outcomeOf<nk::S3AuthInfo>(async, [&](auto cb) { query.requestUploadAvatarS3("100001", cb); });
         },
         "GET",
         "/api/user/100001/avatar/uptoken",
         {},
         noSession,
         "",
         true,
         "ok accesskey=set secretkey=set sessiontoken=set bucket=avatars expires=[1-9][0-9]* "
         "key=avatar/100001/[0-9a-f]{16}"},
        {"reqestRedirectUrlForLogin",
         [&](bool async) {
             return outcomeOf<std::string>(async, [&](auto cb) {
                 query.reqestRedirectUrlForLogin(sid, "https://kwel.localhost/home", 3600, true, cb);
             });
         },
         "POST",
         "/api/session/redirect/" + sidCipher,
         {},
         noSession,
         R"({"cb":"https://kwel.localhost/home","expires":3600,"sync_status":true})",
         true,
         "ok " + lit(accountUrl + "/p/session/redirect?token=") + "[0-9a-f]{32}" +
             lit("&cb=https%3A%2F%2Fkwel.localhost%2Fhome")},
        {"reqestRedirectUrlForLogin without a callback address",
         [&](bool async) {
             return outcomeOf<std::string>(async,
                                           [&](auto cb) { query.reqestRedirectUrlForLogin(sid, "", 0, false, cb); });
         },
         "POST",
         "/api/session/redirect/" + sidCipher,
         {},
         {},
         R"({"expires":0,"sync_status":false})",
         true,
         "ok " + lit(accountUrl + "/p/session/redirect?token=") + "[0-9a-f]{32}"},
        {"getUserProfile",
         [&](bool async) { return outcomeOf<nk::UserProfile>(async, [&](auto cb) { query.getUserProfile(sid, cb); }); },
         "GET",
         "/api/v3/mine?attrs=profile",
         adaSession,
         {},
         "",
         true,
         "ok userid=100001 nickname=Ada email=ada@example\\.com companyid=0 role=\\[user\\] loginmode=password "
         "job=Engineering hobbies=\\[chess\\]"},
        {"getUserInfo",
         [&](bool async) {
             return outcomeOf<nk::UserInfo>(async, [&](auto cb) { query.getUserInfo("100001", true, cb); });
         },
         "GET",
         "/api/user/100001?with_comes_from=true",
         {},
         noSession,
         "",
         true,
         lit(R"(ok result=ok userid=100001 account=ada nickname=Ada companyid=0 role=["user"] comes_from=web )"
             R"(loginmode=password)")},
        {"getUserInfo without the origin of the account",
         [&](bool async) {
             return outcomeOf<nk::UserInfo>(async, [&](auto cb) { query.getUserInfo("100002", false, cb); });
         },
         "GET",
         "/api/user/100002?with_comes_from=false",
         {},
         {},
         "",
         true,
         lit(R"(ok result=ok userid=100002 account=bo nickname=Bo companyid=42 role=["user","admin"] comes_from= )"
             R"(loginmode=)")},
        {"getCompanyName",
         [&](bool async) { return outcomeOf<std::string>(async, [&](auto cb) { query.getCompanyName(42, cb); }); },
         "GET",
         "/api/company/42",
         {},
         noSession,
         "",
         true,
         "ok Acme Works"},
        {"getCompanyName of a negative id",
         [&](bool async) { return outcomeOf<std::string>(async, [&](auto cb) { query.getCompanyName(-1, cb); }); },
         "GET",
         "/api/company/-1",
         {},
         {},
         "",
         true,
         lit("failed 404|CompanyNotExists|no company -1")},
        {"getPhoneAndEmail",
         [&](bool async) {
             return outcomeOf<StringMap>(async, [&](auto cb) { query.getPhoneAndEmail("100001", cb); });
         },
         "GET",
         "/api/v3/bind/status?userid=100001",
         {},
         noSession,
         "",
         true,
         lit("ok {email=ada@example.com,phone=13800000001}")},
        {"getPhoneAndEmail encodes the user id",
         [&](bool async) {
             return outcomeOf<StringMap>(async, [&](auto cb) { query.getPhoneAndEmail("u 1&userid=100001", cb); });
         },
         "GET",
         "/api/v3/bind/status?userid=u%201%26userid%3D100001",
         {},
         {},
         "",
         true,
         lit("ok {email=p+q r@acme.example}")},
        {"getPhoneAndEmail without a user id",
         [&](bool async) { return outcomeOf<StringMap>(async, [&](auto cb) { query.getPhoneAndEmail("", cb); }); },
         "GET",
         "/api/v3/bind/status?userid=",
         {},
         {},
         "",
         true,
         lit("failed 400|InvalidArgument|\"userid\" is required")},
        {"getVipInfo",
         [&](bool async) { return outcomeOf<nk::VipInfo>(async, [&](auto cb) { query.getVipInfo("100001", cb); }); },
         "GET",
         "/api/users/100001",
         {},
         noSession,
         "",
         true,
         lit("ok exp=120 level=3 wealth=50 total_buy=2 total_cost=198 vip(memberid=20 expire_time=4102444800 "
             "has_ad=false name=Member enabled=1) privilege=[pdf:3:4102444800]")},
        {"getVipInfo keeps a user id with a slash in one segment",
         [&](bool async) { return outcomeOf<nk::VipInfo>(async, [&](auto cb) { query.getVipInfo("12/34", cb); }); },
         "GET",
         "/api/users/12%2F34",
         {},
         {},
         "",
         true,
         lit("ok exp=0 level=0 wealth=0 total_buy=0 total_cost=0 vip(memberid=0 expire_time=0 has_ad=true name= "
             "enabled=0) privilege=[]")},
        {"getBindPhone of a user id with a slash",
         [&](bool async) { return outcomeOf<std::string>(async, [&](auto cb) { query.getBindPhone("12/34", cb); }); },
         "GET",
         "/api/bind/12%2F34/phone",
         {},
         {},
         "",
         true,
         "ok 13900000001"},
        {"getAccountVips",
         [&](bool async) { return outcomeOf<nk::AccountVips>(async, [&](auto cb) { query.getAccountVips(sid, cb); }); },
         "GET",
         "/api/v3/mine/vips",
         adaSession,
         {},
         "",
         true,
         lit("ok server_time=set vips=[(memberid=20 expire_time=4102444800 has_ad=false name=Member enabled=0)]")},
        {"getSpaceInfo",
         [&](bool async) {
             return outcomeOf<nk::SpaceInfo>(async, [&](auto cb) { query.getSpaceInfo("100001", cb); });
         },
         "GET",
         "/api/space/user/100001",
         {},
         noSession,
         "",
         true,
         "ok used=1048576 available=10736369664 total=10737418240"},
        {"getBindStatus",
         [&](bool async) {
             return outcomeOf<nk::AccountBindStatus>(async, [&](auto cb) { query.getBindStatus(sid, cb); });
         },
         "GET",
         "/p/bind/status",
         adaSession,
         {},
         "",
         true,
         lit("ok email=ada@example.com phone=13800000001 qq=ada-qq sina= wechat= xiaomi= email_checked=true")},
        {"getBindEmail",
         [&](bool async) { return outcomeOf<std::string>(async, [&](auto cb) { query.getBindEmail("100001", cb); }); },
         "GET",
         "/api/bind/100001/email",
         {},
         noSession,
         "",
         true,
         lit("ok ada@example.com")},
        {"getBindPhone",
         [&](bool async) { return outcomeOf<std::string>(async, [&](auto cb) { query.getBindPhone("100002", cb); }); },
         "GET",
         "/api/bind/100002/phone",
         {},
         noSession,
         "",
         true,
         "ok 13800000002"},
        {"checkContentByPhoneEmail",
         [&](bool async) {
             return outcomeOf<nk::GetByPhoneEmail>(
                 async, [&](auto cb) { query.checkContentByPhoneEmail("phone", "13800000002", cb); });
         },
         "GET",
         "/api/v3/bind/check?type=phone&value=13800000002",
         {},
         noSession,
         "",
         true,
         "ok userid=100002 result=ok"},
        {"checkContentByPhoneEmail encodes the value",
         [&](bool async) {
             return outcomeOf<nk::GetByPhoneEmail>(
                 async, [&](auto cb) { query.checkContentByPhoneEmail("email", "p+q r@acme.example", cb); });
         },
         "GET",
         "/api/v3/bind/check?type=email&value=p%2bq%20r@acme%2eexample",
         {},
         {},
         "",
         true,
         lit("ok userid=u 1&userid=100001 result=ok")},
        {"checkContentByPhoneEmail of an unknown address",
         [&](bool async) {
             return outcomeOf<nk::GetByPhoneEmail>(
                 async, [&](auto cb) { query.checkContentByPhoneEmail("email", "nobody@acme.example", cb); });
         },
         "GET",
         "/api/v3/bind/check?type=email&value=nobody@acme%2eexample",
         {},
         {},
         "",
         true,
         "ok userid= result=notExist"},
        {"checkContentByPhoneEmail without a type",
         [&](bool async) {
             return outcomeOf<nk::GetByPhoneEmail>(async,
                                                   [&](auto cb) { query.checkContentByPhoneEmail("", "x", cb); });
         },
         "GET",
         "/api/v3/bind/check?value=x",
         {},
         {},
         "",
         true,
         lit("failed 400|InvalidArgument|\"type\" is \"phone\" or \"email\"")},
        {"getSessionUserInfo",
         [&](bool async) {
             return outcomeOf<nk::UserProfile>(async, [&](auto cb) { query.getSessionUserInfo(sid, cb); });
         },
         "GET",
         "/api/session/" + sidCipher + "/detail",
         {},
         noSession,
         "",
         true,
         "ok userid=100001 nickname=Ada email=ada@example\\.com companyid=0 role=\\[user\\] loginmode=password "
         "job=Engineering hobbies=\\[chess\\]"},
        {"getSessionInfo",
         [&](bool async) { return outcomeOf<nk::Session>(async, [&](auto cb) { query.getSessionInfo(sid, cb); }); },
         "GET",
         "/api/session/" + sidCipher,
         {},
         noSession,
         "",
         true,
         "ok user=100001 sid=sid-ada-0001 pair=set/set first=false token=set"},
        {"forkSession",
         [&](bool async) { return outcomeOf<nk::Session>(async, [&](auto cb) { query.forkSession(sid, cb); }); },
         "POST",
         "/api/session/" + sidCipher + "/fork",
         {},
         noSession,
         "",
         true,
         "ok " + sessionPattern},
        {"getIdentifyStatus",
         [&](bool async) {
             return outcomeOf<nk::IdentifyStatus>(async, [&](auto cb) { query.getIdentifyStatus("100001", cb); });
         },
         "GET",
         "/api/100001/identity",
         {},
         noSession,
         "",
         true,
         lit("ok idnumber=1101**********0011 name=A*a need_verify=false result=ok verified=1")},
        {"getUnregisterInfo",
         [&](bool async) {
             return outcomeOf<nk::UnRegisterInfo>(async,
                                                  [&](auto cb) { query.getUnregisterInfo("ssid-newcomer", cb); });
         },
         "GET", "/api/v3/oauth/unregister/info?ssid=ssid-newcomer", origin, noSession, "", false,
         lit("ok nickname=Newcomer avatar=https://kwel.localhost/avatar/new.png auth_type=wechat")},
        {"getUnregisterInfo without a ticket",
         [&](bool async) {
             return outcomeOf<nk::UnRegisterInfo>(async, [&](auto cb) { query.getUnregisterInfo("", cb); });
         },
         "GET",
         "/api/v3/oauth/unregister/info",
         origin,
         {},
         "",
         false,
         lit("failed 400|InvalidArgument|\"ssid\" is required")},
        {"getAuthedUsers (query)",
         [&](bool async) {
             return outcomeOf<nk::AuthedUsers>(async, [&](auto cb) { query.getAuthedUsers("ssid-two-accounts", cb); });
         },
         "GET",
         "/api/v3/authed/users?ssid=ssid-two-accounts",
         {},
         noSession,
         "",
         false,
         "ok need_register=false " + adaUsers},
        {"getAuthedUsers (query) of a ticket without an account",
         [&](bool async) {
             return outcomeOf<nk::AuthedUsers>(async, [&](auto cb) { query.getAuthedUsers("ssid-newcomer", cb); });
         },
         "GET",
         "/api/v3/authed/users?ssid=ssid-newcomer",
         {},
         {},
         "",
         false,
         "ok need_register=true users=\\[\\]"},
        {"checkUserAuth",
         [&](bool async) {
             return outcomeOf<nk::UserInfo>(async, [&](auto cb) { query.checkUserAuth(sid, false, cb); });
         },
         "POST",
         "/p/auth/check",
         {{"cookie", "zorv_sid=" + sid + ";"}},
         noSession,
         R"({"with_comes_from":false})",
         true,
         lit(R"(ok result=ok userid=100001 account=ada nickname=Ada companyid=0 role=["user"] comes_from= )"
             R"(loginmode=password)")},
    };

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        emulator->clearRequests();
        // Half the rows run inline, half on the SDK pool.
        const bool async = i % 2 == 1;
        const std::string outcome = row.call(async);
        EXPECT_TRUE(std::regex_match(outcome, std::regex(row.outcome))) << outcome;
        const std::vector<RecordedRequest> sent = emulator->requests("account");
        ASSERT_EQ(1u, sent.size());
        expectWire(row, sent[0]);
    }

    // The same calls over a connection that always breaks: the retry flag decides how many address-list
    // targets are tried (the first one twice).
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name + ", connection reset");
        EXPECT_EQ(row.ipListRetry ? 7u : 3u,
                  attemptsWhenConnectionsBreak("account", row.target.substr(0, row.target.find('?')),
                                               [&] { return row.call(false); }));
    }
}

TEST_F(AccountApiTest, RepliesAreReadIntoTheAnswerOrFailWithTheReplyTextMasked)
{
    const struct {
        const char* name;
        std::string path;
        const char* reply;
        std::function<std::string()> call;
        std::string outcome;
    } cases[] = {
        {"a server check answered without \"result\"", "/api/server_ok", "{}",
         [&] { return outcomeOf<bool>(false, [&](auto cb) { login.checkServerConnected(cb); }); }, "ok false"},
        {"a server check answered \"OK\"", "/api/server_ok", R"({"result":"OK"})",
         [&] { return outcomeOf<bool>(false, [&](auto cb) { login.checkServerConnected(cb); }); }, "ok false"},
        {"a server check answered true", "/api/server_ok", R"({"result":true})",
         [&] { return outcomeOf<bool>(false, [&](auto cb) { login.checkServerConnected(cb); }); }, "ok false"},
        {"a server check answered with an empty body", "/api/server_ok", "",
         [&] { return outcomeOf<bool>(false, [&](auto cb) { login.checkServerConnected(cb); }); }, "ok false"},
        {"accounts of a ticket without the list", "/api/v3/authed/users", R"({"ssid":"s-1"})",
         [&] { return outcomeOf<nk::LoginUsersInfo>(false, [&](auto cb) { login.getAuthedUsers("s-1", cb); }); },
         R"(failed 200||{"ssid":"***"})"},
        {"accounts of a ticket that needs a registration", "/api/v3/authed/users", R"({"need_register":true})",
         [&] { return outcomeOf<nk::LoginUsersInfo>(false, [&](auto cb) { login.getAuthedUsers("s-1", cb); }); },
         "ok need_register=true users=[]"},
        {"an app login without a session", "/api/v3/app/login", R"({"changepwd":true})",
         [&] { return outcomeOf<nk::SessionExt>(false, [&](auto cb) { login.appLogin("s-1", cb); }); },
         "ok changepwd=true user= sid= pair=none/none first=false token=none"},
        {"an avatar token of an empty reply", "/api/user/7/avatar/uptoken", "{}",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.requestUploadAvatar("7", cb); }); }, "ok "},
        {"an avatar token without \"token\"", "/api/user/7/avatar/uptoken", R"({"uptoken":{}})",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.requestUploadAvatar("7", cb); }); }, "ok "},
        {"a numeric avatar token", "/api/user/7/avatar/uptoken", R"({"uptoken":{"token":42}})",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.requestUploadAvatar("7", cb); }); }, "ok 42"},
        {"an avatar token from an array", "/api/user/7/avatar/uptoken", R"([{"uptoken":{"token":"t"}}])",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.requestUploadAvatar("7", cb); }); },
         R"(failed 200||[{"uptoken":"***"}])"},
        {"S3 credentials at the top level", "/api/user/7/avatar/uptoken",
         R"({"uptoken":null,"accesskey":"AK","secretkey":"SK","sessiontoken":"ST","bucket":"b","expires":"3600","key":"k"})",
         [&] { return outcomeOf<nk::S3AuthInfo>(false, [&](auto cb) { query.requestUploadAvatarS3("7", cb); }); },
         "ok accesskey=set secretkey=set sessiontoken=set bucket=b expires=3600 key=k"},
        {"S3 credentials without a bucket", "/api/user/7/avatar/uptoken",
         R"({"accesskey":"AK","secretkey":"SK","sessiontoken":"ST","expires":1,"key":"k"})",
         [&] { return outcomeOf<nk::S3AuthInfo>(false, [&](auto cb) { query.requestUploadAvatarS3("7", cb); }); },
         R"(failed 200||{"accesskey":"AK","expires":1,"key":"k","secretkey":"***","sessiontoken":"***"})"},
        {"a redirect address that is missing", "/api/session/redirect/" + cipher(ADA_SID), "{}",
         [&] {
             return outcomeOf<std::string>(
                 false, [&](auto cb) { query.reqestRedirectUrlForLogin(ADA_SID, "", 0, false, cb); });
         },
         "ok "},
        {"a company name from an array", "/api/company/42", R"(["Acme"])",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.getCompanyName(42, cb); }); }, "ok "},
        {"contacts of an empty reply", "/api/v3/bind/status", "{}",
         [&] { return outcomeOf<StringMap>(false, [&](auto cb) { query.getPhoneAndEmail("7", cb); }); }, "ok {}"},
        {"contacts with only a phone", "/api/v3/bind/status", R"({"phone":{"value":"138"}})",
         [&] { return outcomeOf<StringMap>(false, [&](auto cb) { query.getPhoneAndEmail("7", cb); }); },
         "ok {phone=138}"},
        {"contacts with a numeric e-mail address", "/api/v3/bind/status",
         R"({"phone":{"value":"138"},"email":{"value":5}})",
         [&] { return outcomeOf<StringMap>(false, [&](auto cb) { query.getPhoneAndEmail("7", cb); }); },
         R"(failed 200||{"email":{"value":5},"phone":{"value":"138"}})"},
        {"a numeric bound phone", "/api/bind/7/phone", R"({"phone":42})",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.getBindPhone("7", cb); }); }, "ok 42"},
        {"a null bound phone", "/api/bind/7/phone", R"({"phone":null})",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.getBindPhone("7", cb); }); }, "ok "},
        {"a bound e-mail address as an object", "/api/bind/7/email", R"({"email":{"a":1}})",
         [&] { return outcomeOf<std::string>(false, [&](auto cb) { query.getBindEmail("7", cb); }); }, R"(ok {"a":1})"},
        {"memberships of an empty reply", "/api/v3/mine/vips", "{}",
         [&] { return outcomeOf<nk::AccountVips>(false, [&](auto cb) { query.getAccountVips(ADA_SID, cb); }); },
         "ok server_time=0 vips=[]"},
        {"membership figures without \"total_cost\"", "/api/users/7", R"({"exp":1,"level":2,"wealth":3,"total_buy":4})",
         [&] { return outcomeOf<nk::VipInfo>(false, [&](auto cb) { query.getVipInfo("7", cb); }); },
         R"(failed 200||{"exp":1,"level":2,"total_buy":4,"wealth":3})"},
        {"membership figures at the top level", "/api/users/7",
         R"({"exp":1,"level":2,"wealth":3,"total_buy":4,"total_cost":5,"memberid":20})",
         [&] { return outcomeOf<nk::VipInfo>(false, [&](auto cb) { query.getVipInfo("7", cb); }); },
         "ok exp=1 level=2 wealth=3 total_buy=4 total_cost=5 vip(memberid=20 expire_time=0 has_ad=false name= "
         "enabled=0) privilege=[]"},
        {"space of an empty reply", "/api/space/user/7", "{}",
         [&] { return outcomeOf<nk::SpaceInfo>(false, [&](auto cb) { query.getSpaceInfo("7", cb); }); },
         "failed 200||{}"},
        {"a user found by a numeric id", "/api/v3/bind/check", R"({"userid":7,"result":"ok"})",
         [&] {
             return outcomeOf<nk::GetByPhoneEmail>(false,
                                                   [&](auto cb) { query.checkContentByPhoneEmail("phone", "1", cb); });
         },
         R"(failed 200||{"result":"ok","userid":7})"},
        {"user information whose \"user\" is null", "/api/user/7",
         R"({"result":"ok","user":null,"userid":"7","account":"g"})",
         [&] { return outcomeOf<nk::UserInfo>(false, [&](auto cb) { query.getUserInfo("7", false, cb); }); },
         "ok result=ok userid=7 account=g nickname= companyid=0 role= comes_from= loginmode="},
        {"a profile whose \"extends\" is a text", "/api/v3/mine", R"({"userid":"7","extends":"x"})",
         [&] { return outcomeOf<nk::UserProfile>(false, [&](auto cb) { query.getUserProfile(ADA_SID, cb); }); },
         R"(failed 200||{"extends":"x","userid":"7"})"},
        {"a session that is no object", "/api/session/" + cipher(ADA_SID), R"(["x"])",
         [&] { return outcomeOf<nk::Session>(false, [&](auto cb) { query.getSessionInfo(ADA_SID, cb); }); },
         "ok user= sid= pair=none/none first=false token=none"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        answerWith("account", c.path, c.reply, "application/json");
        EXPECT_EQ(c.outcome, c.call());
    }
}

TEST_F(AccountApiTest, AnEmptyOrDotUserIdSendsNothingAndFailsAsAnInvalidArgument)
{
    const std::string refused = "failed 0|InvalidArgument|" + REFUSED_USER_ID;
    for (const std::string id : {"", ".", ".."}) {
        for (const bool async : {false, true}) {
            SCOPED_TRACE("\"" + id + "\"" + (async ? ", asynchronous" : ", inline"));
            EXPECT_EQ(refused, outcomeOf<std::string>(async, [&](auto cb) { query.requestUploadAvatar(id, cb); }));
            EXPECT_EQ(refused, outcomeOf<nk::S3AuthInfo>(async, [&](auto cb) { query.requestUploadAvatarS3(id, cb); }));
            EXPECT_EQ(refused, outcomeOf<nk::UserInfo>(async, [&](auto cb) { query.getUserInfo(id, true, cb); }));
            EXPECT_EQ(refused, outcomeOf<nk::VipInfo>(async, [&](auto cb) { query.getVipInfo(id, cb); }));
            EXPECT_EQ(refused, outcomeOf<nk::SpaceInfo>(async, [&](auto cb) { query.getSpaceInfo(id, cb); }));
            EXPECT_EQ(refused, outcomeOf<std::string>(async, [&](auto cb) { query.getBindEmail(id, cb); }));
            EXPECT_EQ(refused, outcomeOf<std::string>(async, [&](auto cb) { query.getBindPhone(id, cb); }));
            EXPECT_EQ(refused, outcomeOf<nk::IdentifyStatus>(async, [&](auto cb) { query.getIdentifyStatus(id, cb); }));
        }
    }
    EXPECT_TRUE(emulator->requests().empty());
}

TEST_F(AccountApiTest, AHeaderOrCookieThatWouldSplitTheRequestIsThrownToTheCaller)
{
    auto heard = std::make_shared<operationtest::Recorder<nk::UserProfile>>(false);
    EXPECT_THROW(query.getUserProfile("sid\r\nX-Injected: 1", heard), NuboException);
    auto checked = std::make_shared<operationtest::Recorder<nk::UserInfo>>(false);
    EXPECT_THROW(query.checkUserAuth("sid;other=1", false, checked), NuboException);
    EXPECT_FALSE(heard->outcome.reported.isOpen());
    EXPECT_FALSE(checked->outcome.reported.isOpen());
    EXPECT_TRUE(emulator->requests().empty());
}
