/*
 * Turns each sign-in operation into one signed request to the account server. An operation takes a
 * fresh builder from create, adds its path, headers and body, and passes it to execute with a new
 * adapter that turns the answer into the model type of the caller's callback. The builder is
 * destroyed when the operation returns, so execute must have taken what it needs from it by then.
 * Only login builds the request and the task itself, because it has to mark the task before
 * handing it over.
 */
#include "nubokit/api/account/accountloginapi.h"

#include <functional>

#include "http/request.h"
#include "json/jsonutil.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/account/verifyinfo.h"
#include "nubokit/model/session/session.h"
#include "nubokit/task/nubotask.h"

namespace {

using TextGetter = std::function<std::string(const JsonQtValue&, const char*)>;
using ServerOkParser = JsonEQParser<TextGetter, std::string>;

// Sent by the two SMS operations, with the account server's address as its value.
const char* const ORIGIN_HEADER = "origin";

} // namespace

// The flag is const, so it holds for the object's whole life. Operations that pass a literal true
// to execute do not follow it: changing it here would alter only the server check, login and
// loginOut.
AccountLoginApi::AccountLoginApi() : m_retry(true)
{}

AccountLoginApi::~AccountLoginApi() = default;

// The answer is judged by its content: the parser is set up with the key "result", the expected
// text "ok" and optString as the getter, and its verdict is the bool that the callback receives.
void AccountLoginApi::checkServerConnected(std::weak_ptr<nubokit::INuboCallback<bool>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/server_ok");
    execute(*builder, m_retry,
            new ApiTaskJsonResult<bool, ServerOkParser>(callback, ServerOkParser("result", "ok", nubokit::optString)));
}

// Expects the password in plain form. The body carries only its enciphered form, with "encrypt"
// set to true beside it. The key is taken from this builder rather than from the configuration, so
// cipher and signature stay on one key pair even if the configured pair changes in the meantime.
void AccountLoginApi::login(const std::string& account, const std::string& password,
                            std::weak_ptr<nubokit::INuboCallback<nubokit::Session>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    // The password is enciphered under the same secret that signs the request.
    builder->addPath("/api/signin")
        .addSecretValue(password)
        .addBody("account", account)
        .addBody("password", encipher(*builder, password))
        .addBody("encrypt", true);
    // Held by a unique_ptr because several steps follow before execute takes the adapter; an
    // exception in one of them would otherwise leak it.
    std::unique_ptr<ApiTaskCallback<JsonQtValue>> adapter(new ApiTaskResultFromJson<nubokit::Session>(callback));
    std::unique_ptr<Request> request = builder->buildRequest();
    // createTask gets plain pointers while both objects are still owned here. The request is let
    // go only after the call has returned, since from then on it belongs to the task; keeping it
    // in the unique_ptr would delete it at the end of this function under a task still using it.
    NuboTask* task = createTask(request.get(), m_retry, adapter.get());
    request.release();
    // The sub type marks the task whose end reports a sign-in.
    task->setSubType(nubokit::TASK_SUB_TYPE_ACCOUNT_LOGIN);
    // Ownership of the adapter passes on here. The sub type has to be set before this call, so
    // that the task carries it from the start of its run.
    execute(task, adapter.release());
}

// The session to end is named by the path alone, "/api/session/" followed by the enciphered id,
// and no session header is sent. The fixed part must be added first, because addSessionSegment
// appends to the path built so far.
void AccountLoginApi::loginOut(const std::string& sessionId, std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::DELETE);
    addSessionSegment(builder->addPath("/api/session"), sessionId);
    execute(*builder, m_retry, new ApiTaskResultVoid(callback));
}

// As a GET this carries the ssid as a request parameter; the POST operations put it into the body.
void AccountLoginApi::getAuthedUsers(const std::string& ssid,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::LoginUsersInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/api/v3/authed/users").addParameter("ssid", ssid);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::LoginUsersInfo>(callback));
}

// Joins two identities in one request: the session id in the header and the ssid in the body. The
// email is passed on as the pointer it came as, so how a null is sent is for addBody to settle.
void AccountLoginApi::binding(const std::string& sessionId, const std::string& ssid, const std::string& authType,
                              const char* email, std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/binding")
        .addHeader(ZORV_SID_NAME, sessionId)
        .addBody("ssid", ssid)
        .addBody("auth_type", authType)
        .addBody("email", email);
    execute(*builder, true, new ApiTaskResultVoid(callback));
}

// Sent as a POST although it asks for a status, so ssid, user id and check type travel in the body
// and not in the URL.
void AccountLoginApi::getAuthStatus(const std::string& ssid, const std::string& userid, const char* checkType,
                                    std::weak_ptr<nubokit::INuboCallback<nubokit::AuthedUserInfo>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/authed/select_user")
        .addBody("ssid", ssid)
        .addBody("userid", userid)
        .addBody("check_type", checkType);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::AuthedUserInfo>(callback));
}

// The ssid is all that identifies the user here; the answer is read as a SessionExt, where login
// gives a Session. The task does not get the sub type that login sets.
void AccountLoginApi::appLogin(const std::string& ssid,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::SessionExt>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/app/login").addBody("ssid", ssid);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::SessionExt>(callback));
}

// The keeponline text goes out just as the caller gives it, whereas smsVerify makes its own from a
// bool.
void AccountLoginApi::accountVerify(const char* ssid, const std::string& account, const std::string& password,
                                    const char* keeponline, const char* from,
                                    std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVerify>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/account/verify")
        .addBody("ssid", ssid)
        .addBody("account", account)
        .addBody("password", password)
        .addBody("keeponline", keeponline)
        .addBody("from", from);
    execute(*builder, true, new ApiTaskResultFromJson<nubokit::AccountVerify>(callback));
}

// Uses the execute overload without a retry flag, as do the operations below, so the address-list
// behaviour is whatever that overload chooses. The answer has the same model as those of
// accountVerify and smsVerify, so a caller can handle all three alike.
void AccountLoginApi::oauthVerify(const std::string& ssid, const std::string& utype, const std::string& accessToken,
                                  const std::string& thirdId, const std::string& macKey, const std::string& appId,
                                  const std::string& from,
                                  std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVerify>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/api/v3/app/oauth/verify")
        .addBody("ssid", ssid)
        .addBody("utype", utype)
        .addBody("access_token", accessToken)
        .addBody("thirdid", thirdId)
        .addBody("mac_key", macKey)
        .addBody("app_id", appId)
        .addBody("from", from);
    execute(*builder, new ApiTaskResultFromJson<nubokit::AccountVerify>(callback));
}

// The session id goes into the header as it is; only ids placed in a path, as in loginOut, are
// enciphered.
void AccountLoginApi::twiceVerifyStatus(const std::string& sessionId,
                                        std::weak_ptr<nubokit::INuboCallback<nubokit::TwiceVerifyStatus>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/p/signin/login_twice_verify/status").addHeader(ZORV_SID_NAME, sessionId);
    execute(*builder, new ApiTaskResultFromJson<nubokit::TwiceVerifyStatus>(callback));
}

void AccountLoginApi::wechatRemminde(const std::string& sessionId,
                                     std::weak_ptr<nubokit::INuboCallback<nubokit::WechatRemminde>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::GET);
    builder->addPath("/p/wechat/mp/sigin_remminde").addHeader(ZORV_SID_NAME, sessionId);
    execute(*builder, new ApiTaskResultFromJson<nubokit::WechatRemminde>(callback));
}

// The origin header is filled by a new call of getServer, apart from the one create made for the
// request's own address.
void AccountLoginApi::sms(const std::string& phone, const std::string& action,
                          std::weak_ptr<nubokit::INuboCallbackVoid> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    builder->addPath("/p/sms").addHeader(ORIGIN_HEADER, getServer()).addBody("phone", phone).addBody("action", action);
    execute(*builder, new ApiTaskResultVoid(callback));
}

void AccountLoginApi::smsVerify(const std::string& ssid, const std::string& phone, const std::string& smsCode,
                                bool keepOnline, const std::string& from,
                                std::weak_ptr<nubokit::INuboCallback<nubokit::AccountVerify>> callback)
{
    std::unique_ptr<AccountReqBuilder> builder = create(SignReqBuilder::POST);
    // The server wants the flag as the text "1" or "0".
    builder->addPath("/api/v3/sms/verify")
        .addHeader(ORIGIN_HEADER, getServer())
        .addBody("ssid", ssid)
        .addBody("phone", phone)
        .addBody("smscode", smsCode)
        .addBody("keeponline", keepOnline ? "1" : "0")
        .addBody("from", from);
    execute(*builder, new ApiTaskResultFromJson<nubokit::AccountVerify>(callback));
}
