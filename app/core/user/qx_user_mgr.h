#ifndef APP_CORE_USER_QX_USER_MGR_H
#define APP_CORE_USER_QX_USER_MGR_H

#include "core/nubokit/qx_response_bean.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/session/session.h"

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Whether a user is signed in.
enum UserState { STATE_NOT_LOGIN = 0, STATE_LOGINED = 2 };

// What a login-state notice tells.
enum UserTaskState {
    EVENT_NONE = 0,
    // A user is signed in: restored from the stored session or adopted from a sign-in reply.
    EVENT_LOGIN = 1,
    // The user signed out; the stored session was removed.
    EVENT_LOGOUT = 2,
    // A sign-in reply reported an error.
    EVENT_LOGIN_FAILED = 3,
    // The stored session could not be restored.
    EVENT_LOGIN_LAST_USER_FAILED = 7,
    // The service signed the user out; nothing here announces it, listeners treat it as a sign-out.
    EVENT_KICKED_OUT = 8,
};

// A login-state notice.
struct QxUserStateInfo {
    UserState state = STATE_NOT_LOGIN;
    UserTaskState event = EVENT_NONE;
    QString message;
};

// A user-information notice: `error` is the reply's error code, or a text of ours, empty on success.
struct QxUserRefreshInfo {
    bool success = false;
    QString error;
};

// The cached information of the signed-in user. The nickname is at most NICKNAME_MAX_LENGTH UTF-16 units: the
// service sends whatever the user set, and a name of megabytes would hold up every widget that lays it out.
struct QxUserInfo {
    static const int NICKNAME_MAX_LENGTH = 256;
    // The first NICKNAME_MAX_LENGTH units of `nickname`, one less when the cut would split a surrogate pair.
    static QString cutNickname(const QString& nickname);

    QString nickname;
    QString email;
    QString phoneNumber;
    QString avatarUrl;
};

Q_DECLARE_METATYPE(UserState)
Q_DECLARE_METATYPE(UserTaskState)
Q_DECLARE_METATYPE(QxUserStateInfo)
Q_DECLARE_METATYPE(QxUserRefreshInfo)

// Listeners belong to their caller, who unregisters them before destroying them.
class IQxCoreLoginStateListener {
public:
    virtual ~IQxCoreLoginStateListener() = default;
    virtual void onLoginStateChanged(const QxUserStateInfo& userStateInfo) = 0;
};

class IQxCoreUserInfoListener {
public:
    virtual void onRefreshUserInfo(const QxUserRefreshInfo& userRefreshInfo) = 0;

protected:
    ~IQxCoreUserInfoListener() = default;
};

// One per registered listener, living on the thread that registered it, so that notices reach the listener
// through that thread's event loop.
class LoginStateListenerWrapper : public QObject {
    Q_OBJECT
public:
    explicit LoginStateListenerWrapper(IQxCoreLoginStateListener* listener) : m_listener(listener) {}
    IQxCoreLoginStateListener* listener() const { return m_listener; }

public slots:
    void receLoginState(const QxUserStateInfo& userStateInfo) { m_listener->onLoginStateChanged(userStateInfo); }

private:
    IQxCoreLoginStateListener* const m_listener;
};

class UserInfoListenerWrapper : public QObject {
    Q_OBJECT
public:
    explicit UserInfoListenerWrapper(IQxCoreUserInfoListener* listener) : m_listener(listener) {}
    IQxCoreUserInfoListener* listener() const { return m_listener; }

public slots:
    void receUserInfosRefreshed(const QxUserRefreshInfo& userRefreshInfo)
    {
        m_listener->onRefreshUserInfo(userRefreshInfo);
    }

private:
    IQxCoreUserInfoListener* const m_listener;
};

namespace QxCore {

class QxRefreshUserInfoWorker;

// The current user. The session stays after a sign-out or a failed sign-in; only `stateInfo.state` says
// whether it is current.
struct QxUser {
    nubokit::Session session;
    QxUserStateInfo stateInfo;
    QxUserInfo userInfo;
};

// The one signed-in user of the application: it alone adopts, stores, restores and drops the session, and
// it keeps the user's information fresh through the refresh worker.
//
// Threads: built on the GUI thread. Every operation may be called from any thread unless it says otherwise;
// one process-wide recursive lock guards the state. The lock is never held while a request is on its way or a
// keyring is asked: sign-in, registration and exchange ask the server unlocked and lock only to adopt the
// reply, the server sign-out runs in the background, and the stored session is loaded, saved and removed on a
// queue of the user manager's own, one at a time in call order (a save never overtakes a later removal). So
// GUI-thread calls (loginLastUserLocally, getSession, getUserInfo, refreshUserInfo, logout) wait neither for
// the network nor for the keyring. The notices are emitted under the lock; login-state listeners always hear
// them later, through the event loop of the thread that registered them; user-information listeners hear
// them at once when emitted on their own thread, else through their event loop.
// Lock order: this lock comes before the refresh queue's lock and the preference store's; the stored
// session's lock is never taken under it.
class QxUserMgr : public QObject {
    Q_OBJECT
public:
    QxUserMgr();
    // Stops the refresh worker and waits for it, for a server sign-out on its way and for the stored session's
    // queue; deletes the wrappers.
    ~QxUserMgr() override;

    // How long the start waits for the stored session before it shows the login window.
    static const int RESTORE_WAIT_MS = 2000;

    // Restores the stored session in the background and returns at once; no request. The answer is event 1
    // when a valid session is stored, else event 7 ("... no session", or "... not valid session" when it lacks
    // a value: the stored text then stays). A store that has not answered within RESTORE_WAIT_MS gives event 7
    // ("... no answer"); a session that it finds later is still adopted (event 1) unless a sign-in has started
    // meanwhile. After a sign-out that was marked (SignOutMark) nothing is restored and the stored session is
    // removed again. GUI thread: the wait is timed by its event loop.
    void loginLastUserLocally();
    // Signs in with a login ticket, registers the ticket's new account and signs it in, or exchanges a
    // one-time code for a session. Blocking: background threads only. On success the session is adopted
    // and stored (in the background; a store that holds it ends the sign-out mark) and event 1 announced; an
    // error reply announces event 3 and sets the state to 0, even when a user was signed in. The reply's code
    // and message come back unchanged; `data` says whether a user is now signed in. Starting one drops a
    // restore that has not answered yet.
    QxResponseBean<bool> appLogin(const QString& ssid);
    QxResponseBean<bool> appRegister(const QString& ssid);
    QxResponseBean<bool> getExchange(const QString& code);
    // Signs out at once (event 2, the user information dropped, the sign-out marked in preference.json and the
    // stored session's removal queued). Unless `skipServerLogout`, the server is told in the background with
    // a copy of the session; its answer is not waited for and not used. Nothing happens when nobody is signed
    // in.
    void logout(bool skipServerLogout);

    QxUserStateInfo getUserStateInfo();
    // Each true with the value while signed in; false otherwise, leaving the argument unchanged.
    bool getUserId(QString* userId) const;
    bool getSession(nubokit::Session* session);
    bool getUserInfo(QxUserInfo* userInfo);
    // Asks the worker for fresh information; the answer comes as a user-information notice. Signed out:
    // the notice {false, "user not available yet!"} at once.
    void refreshUserInfo();
    // The refresh worker's thread: a reply for the session `asked`, queued as `session`. Applied and
    // announced only while that user is signed in with that same session id.
    void handleUserInfoResponse(nubokit::Session* session, const nubokit::Session& asked,
                                const QxResponseBean<nubokit::UserInfo>& userInfo);

    // Registering a listener twice keeps one registration; unregistering an unknown one does nothing.
    void listenLoginState(IQxCoreLoginStateListener* listener);
    void unlistenLoginState(IQxCoreLoginStateListener* listener);
    void listenUserInfos(IQxCoreUserInfoListener* listener);
    void unlistenUserInfos(IQxCoreUserInfoListener* listener);

    // Shutdown, GUI thread, before the SDK closes: stops the refresh worker and waits for a fetch, a server
    // sign-out and the stored session's queue that are on their way.
    void uninit();
    // Shutdown, GUI thread, once the windows are gone: from now on a sign-in reply is not adopted (its caller
    // hears the reply with `data` false), nothing more is stored, removed or restored, and no refresh starts;
    // the refresh worker stops (a fetch in flight runs to its end). For good.
    void close();
    // Waits at most `msecs` in all for the work on its way: a user-information fetch, server sign-outs and the
    // stored session's queue; whether all of it has ended.
    bool waitForWork(int msecs);
    // Waits up to `msecs` (-1: no limit) until the stored session's queued loads, saves and removals are done;
    // whether they are. Each may wait for the keyring (up to 20 s).
    bool waitForStoredSession(int msecs = -1);

signals:
    void sendLoginState(const QxUserStateInfo& userStateInfo);
    void sendUserInfosRefreshed(const QxUserRefreshInfo& userRefreshInfo);

private:
    friend class QxRefreshUserInfoWorker;

    enum class Restore {
        None,
        // Asked for, not answered yet.
        Waiting,
        // Not answered in time: event 7 announced, a session that comes later is still taken.
        Late,
    };

    // A sign-in is starting: a restore that has not answered is dropped.
    void signInStarting();
    void takeRestored(int round, const std::string& stored);
    void restoreTimedOut(int round);
    QxResponseBean<bool> adoptLoginResp(const QxResponseBean<nubokit::Session>& loginResp);
    // Queues `work` on the stored session's queue unless closed. Under the lock.
    void queueStoreWork_noLock(std::function<void()> work);
    QxResponseBean<bool> handleLoginResp_noLock(const QxResponseBean<nubokit::Session>& loginResp);
    void setUserLogined_noLock(const nubokit::Session& session, const QxUserStateInfo& stateInfo, bool store);
    void announce_noLock(const QxUserStateInfo& stateInfo);
    // For the refresh worker: a copy of `session` when it is the current, signed-in session.
    bool copySessionToRefresh(const nubokit::Session* session, nubokit::Session* copy);
    static QString getResponseError(const QxResponseBeanVoid& response);

    std::vector<LoginStateListenerWrapper*> m_loginStateWrappers;
    std::vector<UserInfoListenerWrapper*> m_userInfoWrappers;
    std::unique_ptr<QxRefreshUserInfoWorker> m_refreshWorker;
    QxUser m_user;
    // Server sign-outs on their way.
    QThreadPool m_signOutRequests;
    Restore m_restore = Restore::None;
    int m_restoreRound = 0;
    // Sign-outs so far: a save queued before the last of them leaves its mark.
    int m_signOuts = 0;
    // The stored session's loads, saves and removals: one thread, in call order.
    QThreadPool m_storeQueue;
    bool m_closed = false;
};

} // namespace QxCore

#endif
