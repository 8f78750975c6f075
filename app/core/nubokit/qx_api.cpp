/*
 * Turns the SDK's callback-style account operations into blocking calls that return a record, and
 * hands cloud file reads to the file facade. An account call goes through callSync or
 * callSyncVoid, which owns a callback for the length of the call, lends the SDK a weak reference
 * to it and then reads the record out of it. Standard and SDK exceptions thrown by the operation
 * are fed into that same callback, so callers handle one form of failure. The facades come from
 * NuboModuleHolder, so the first call also brings the SDK up, and uninit later takes the module
 * out of that holder.
 */
#include "core/nubokit/qx_api.h"

#include "core/nubokit/nubo_module_holder.h"
#include "exception/nuboexception.h"
#include "nubokit/api/account/iaccountloginapi.h"
#include "nubokit/api/account/iaccountoauthapi.h"
#include "nubokit/api/account/iaccountqueryapi.h"
#include "nubokit/api/account/iaccountthirdapi.h"
#include "nubokitmodule.h"

#include <memory>

namespace {

nubokit::INuboAccount& facade()
{
    // uninit clears the holder's module pointer but leaves this facade in place, so the
    // dereference also holds after shutdown.
    return *NuboModuleHolder::instance().account;
}

// An operation may throw while it puts its request together (a text that cannot go into a header); that
// reaches the caller as the failure the callback would have heard.
template <typename Callback, typename Operation> void perform(Callback& callback, Operation operation)
{
    try {
        operation();
    } catch (const NuboException& error) {
        // The SDK's exception has its own handler because it carries a numeric code and a result
        // text; the general handler below has only what() to pass on.
        callback.onFailed(error.getCode(), error.getResult(), error.what());
    } catch (const std::exception& error) {
        // The empty result text becomes "unKnownError" in the sync callbacks. A
        // std::runtime_error("bad header") thus ends as result "unKnownError" with msg "bad
        // header".
        callback.onFailed(0, std::string(), error.what());
    }
}

template <typename T, typename Operation> QxResponseBean<T> callSync(Operation operation)
{
    // This is the only strong reference made here, and it lasts until the record has been read.
    // That is enough because isAsync() answers false, which asks the SDK to answer before the
    // operation returns.
    auto callback = std::make_shared<IQxCallbackSync<T>>();
    // The conversion to the SDK's interface type is spelled out because the operations take the
    // callback as auto and would otherwise receive the concrete class.
    perform(*callback, [&] { operation(std::weak_ptr<nubokit::INuboCallback<T>>(callback)); });
    return callback->result();
}

template <typename Operation> QxResponseBeanVoid callSyncVoid(Operation operation)
{
    auto callback = std::make_shared<IQxCallbackVoidSync>();
    perform(*callback, [&] { operation(std::weak_ptr<nubokit::INuboCallbackVoid>(callback)); });
    return callback->result();
}

} // namespace

QString QxSyncFailure::code(const std::string& resultText)
{
    // An empty result means success in the record, so a failure must get a non-empty code. The
    // text "expired" is kept as it is, while "" becomes "unKnownError".
    return resultText.empty() ? CustomLoginErrCode::UnKnownError : QString::fromStdString(resultText);
}

void IQxCallbackVoidSync::onFailed(int code, const std::string& resultText, const std::string& message)
{
    m_result.result = QxSyncFailure::code(resultText);
    m_result.msg = QString::fromStdString(message);
    // Set on failure as well as on success; otherwise result() would overwrite the server's code
    // with "unKnownError".
    m_answered = true;
}

QxResponseBeanVoid IQxCallbackVoidSync::result() const
{
    QxResponseBeanVoid record = m_result;
    if (!m_answered) {
        // Neither callback has run in this case, so msg stays empty and the code is all the caller
        // gets.
        record.result = CustomLoginErrCode::UnKnownError;
    }
    return record;
}

QxApi* QxApi::getGlobalQxApi()
{
    // The class has no fields, so one object can serve several threads at once, and C++ builds the
    // local static once even when they race to it.
    static QxApi api;
    return &api;
}

QxResponseBean<nubokit::Session> QxApi::getExchange(const std::string& token)
{
    // Here and in the calls below, the lambda may capture the arguments by reference because
    // callSync runs it before returning.
    return callSync<nubokit::Session>([&](auto callback) { facade().getThirdApi()->getExchange(token, callback); });
}

QxResponseBeanVoid QxApi::logout(const nubokit::Session& session)
{
    return callSyncVoid([&](auto callback) { facade().getLoginApi()->loginOut(session.getZorvSid(), callback); });
}

QxResponseBean<nubokit::UserInfo> QxApi::getUserInfo(const nubokit::Session& session)
{
    return callSync<nubokit::UserInfo>(
        [&](auto callback) { facade().getQueryApi()->checkUserAuth(session.getZorvSid(), false, callback); });
}

QxResponseBean<std::string> QxApi::getThirdPartyLoginUrl(const std::string& type, const std::string& action,
                                                         const std::string& callbackUrl, const std::string& from,
                                                         bool mobile)
{
    return callSync<std::string>([&](auto callback) {
        // The flag goes by address, so false is passed as a value and not as null. The address and
        // the c_str() pointers stay valid because the call blocks until the request is over.
        facade().getThirdApi()->getThirdPartyLoginUrl(type, action.c_str(), callbackUrl.c_str(), nullptr, from.c_str(),
                                                      &mobile, callback);
    });
}

QxResponseBean<nubokit::LoginUsersInfo> QxApi::getAuthedUsers(const std::string& ssid)
{
    return callSync<nubokit::LoginUsersInfo>(
        [&](auto callback) { facade().getLoginApi()->getAuthedUsers(ssid, callback); });
}

QxResponseBean<nubokit::AuthedUserInfo> QxApi::getAuthStatus(const std::string& ssid, const std::string& userid)
{
    return callSync<nubokit::AuthedUserInfo>(
        [&](auto callback) { facade().getLoginApi()->getAuthStatus(ssid, userid, nullptr, callback); });
}

QxResponseBean<nubokit::SessionExt> QxApi::appLogin(const std::string& ssid)
{
    return callSync<nubokit::SessionExt>([&](auto callback) { facade().getLoginApi()->appLogin(ssid, callback); });
}

QxResponseBean<nubokit::AccountVerify> QxApi::accountVerify(const char* ssid, const std::string& account,
                                                            const std::string& password, const char* keepOnline,
                                                            const char* from)
{
    return callSync<nubokit::AccountVerify>([&](auto callback) {
        // The three raw pointers are passed on as they are, so the caller must keep their texts
        // alive until the call returns.
        facade().getLoginApi()->accountVerify(ssid, account, password, keepOnline, from, callback);
    });
}

QxResponseBean<nubokit::Session> QxApi::appRegister(const std::string& ssid)
{
    return callSync<nubokit::Session>([&](auto callback) { facade().getOAuthApi()->appRegister(ssid, callback); });
}

QxResponseBean<std::string> QxApi::requestRedirectUrlForLogin(const nubokit::Session& session, const std::string& url)
{
    return callSync<std::string>([&](auto callback) {
        facade().getQueryApi()->reqestRedirectUrlForLogin(session.getZorvSid(), url, 0, false, callback);
    });
}

namespace {

// A read that throws while it is put together reaches the callback as the failure the task would have
// reported.
template <typename Read> void startRead(const std::weak_ptr<nubokit::INuboFileCallbackVoid>& callback, Read read)
{
    // With an expired callback nobody could hear the outcome, so the read is not started. The
    // strong reference lasts only while the read is being started; for an asynchronous read the
    // caller has to keep the callback alive itself.
    if (const std::shared_ptr<nubokit::INuboFileCallbackVoid> alive = callback.lock()) {
        // The holder is reached inside perform, so an exception during the SDK's first bring-up is
        // reported to the callback too.
        perform(*alive, [&] { read(*NuboModuleHolder::instance().file); });
    }
}

} // namespace

void QxApi::readCloudFile(const nubokit::Session& session, const std::string& fileId, const std::string& filePath,
                          const std::string& groupId, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    startRead(callback,
              [&](nubokit::INuboFile& file) { file.readCloudFileV3(session, fileId, filePath, groupId, callback); });
}

void QxApi::readHistoryFileV3(const nubokit::Session& session, const std::string& fileId, const std::string& historyId,
                              const std::string& filePath, const std::string& groupId,
                              std::weak_ptr<nubokit::INuboFileCallbackVoid> callback)
{
    startRead(callback, [&](nubokit::INuboFile& file) {
        file.readHistoryFileV3(session, fileId, historyId, filePath, groupId, callback);
    });
}

// Bypassing the holder also means that this call does not build and configure it when nothing has
// used the SDK.
bool QxApi::waitForPools(int msecs)
{
    // The module itself rather than the holder's: work may still run on its pools once it is closed.
    return GetNuboModule()->waitForPools(msecs);
}

void QxApi::uninit()
{
    // Reading and clearing in one atomic step gives the pointer to one caller at most, so unInit()
    // cannot run twice.
    nubokit::INuboModule* module = NuboModuleHolder::instance().module.exchange(nullptr);
    if (module) {
        module->unInit();
    }
}
