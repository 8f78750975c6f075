#ifndef APP_CORE_NUBOKIT_QX_API_H
#define APP_CORE_NUBOKIT_QX_API_H

#include "core/login/custom_login_err_code.h"
#include "core/nubokit/qx_response_bean.h"
#include "nubokit/inubocallback.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/session/session.h"

#include <memory>
#include <string>

struct QxSyncFailure {
    // The record's code for the SDK's result text: the text, or "unKnownError" when it is empty.
    static QString code(const std::string& resultText);
};

// A callback that asks the SDK to run the request on the calling thread, so that it has been answered when
// the operation returns, and keeps the answer. A success keeps the value; a failure keeps the server's
// result text ("unKnownError" when there is none) and the message; the numeric code is dropped.
template <typename T> class IQxCallbackSync : public nubokit::INuboCallback<T> {
public:
    bool isCanceled() override { return false; }
    void onSuccessed(const T& value) override
    {
        m_result.data = value;
        m_answered = true;
    }
    void onFailed(int code, const std::string& resultText, const std::string& message) override
    {
        m_result.result = QxSyncFailure::code(resultText);
        m_result.msg = QString::fromStdString(message);
        m_answered = true;
    }
    bool isAsync() override { return false; }

    // The record. A call that the SDK never answered (it was closed already) reads as "unKnownError", not as
    // an empty success.
    QxResponseBean<T> result() const
    {
        QxResponseBean<T> record = m_result;
        if (!m_answered) {
            record.result = CustomLoginErrCode::UnKnownError;
        }
        return record;
    }

private:
    QxResponseBean<T> m_result;
    bool m_answered = false;
};

class IQxCallbackVoidSync : public nubokit::INuboCallbackVoid {
public:
    bool isCanceled() override { return false; }
    void onSuccessed() override { m_answered = true; }
    void onFailed(int code, const std::string& resultText, const std::string& message) override;
    bool isAsync() override { return false; }

    QxResponseBeanVoid result() const;

private:
    QxResponseBeanVoid m_result;
    bool m_answered = false;
};

// The account operations the application uses, as blocking calls on the account facade of
// NuboModuleHolder (brought up by the first call). Each call performs its request on the calling thread and
// returns when it has been answered, failed or timed out (the SDK's transport limits; none of ours), so
// they belong on background threads; the GUI thread calls none of them. Calls may run on several threads
// at once. Texts go to the SDK and come back as UTF-8. Nothing is logged here.
class QxApi {
public:
    static QxApi* getGlobalQxApi();

    // A session for a one-time code (exchange token).
    QxResponseBean<nubokit::Session> getExchange(const std::string& token);
    // Ends the session at the server.
    QxResponseBeanVoid logout(const nubokit::Session& session);
    // The session's user record; fails with the server's code when the session is no longer accepted.
    QxResponseBean<nubokit::UserInfo> getUserInfo(const nubokit::Session& session);
    // An outside provider's login page; the mobile flag is always sent.
    QxResponseBean<std::string> getThirdPartyLoginUrl(const std::string& type, const std::string& action,
                                                      const std::string& callbackUrl, const std::string& from,
                                                      bool mobile);
    // The accounts a login ticket may sign in to, or that it needs a new account.
    QxResponseBean<nubokit::LoginUsersInfo> getAuthedUsers(const std::string& ssid);
    // Which second verifications the ticket's account asks for.
    QxResponseBean<nubokit::AuthedUserInfo> getAuthStatus(const std::string& ssid, const std::string& userid);
    QxResponseBean<nubokit::SessionExt> appLogin(const std::string& ssid);
    // A login ticket for an account and its password. Each pointer may be null: the member is left out.
    QxResponseBean<nubokit::AccountVerify> accountVerify(const char* ssid, const std::string& account,
                                                         const std::string& password, const char* keepOnline,
                                                         const char* from);
    // Registers the ticket's new account and answers its session.
    QxResponseBean<nubokit::Session> appRegister(const std::string& ssid);
    // An address that signs the session's user in on the page at `url`.
    QxResponseBean<std::string> requestRedirectUrlForLogin(const nubokit::Session& session, const std::string& url);

    // The v3 reads of a cloud file, and of one of its versions, into `filePath`: handed to the file facade
    // with the caller's callback, whose isAsync() decides where they run. They return at once for an
    // asynchronous callback, and the outcome reaches the callback alone (an SDK throw while the read is put
    // together as its failure).
    void readCloudFile(const nubokit::Session& session, const std::string& fileId, const std::string& filePath,
                       const std::string& groupId, std::weak_ptr<nubokit::INuboFileCallbackVoid> callback);
    void readHistoryFileV3(const nubokit::Session& session, const std::string& fileId, const std::string& historyId,
                           const std::string& filePath, const std::string& groupId,
                           std::weak_ptr<nubokit::INuboFileCallbackVoid> callback);

    // Shutdown, GUI thread, once nothing new starts: waits at most `msecs` (-1: no limit) for the work on the
    // SDK's pools (the page downloads, task-log writes); whether it has all ended. Closes nothing, so that the
    // program may end without closing the SDK under work that still runs.
    static bool waitForPools(int msecs);
    // Shutdown, GUI thread, after the last wrapper call: closes the SDK module (bringing it up and configuring
    // it first when nothing used it during the run). A second call does nothing. Calls made afterwards are
    // not performed and answer "unKnownError".
    static void uninit();
};

#endif
