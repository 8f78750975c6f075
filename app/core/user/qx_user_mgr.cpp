/*
 * Keeps the one current user behind a process-wide lock and turns restores, sign-in replies,
 * sign-outs and user-information replies into changes of that state, followed by a signal.
 * Restored sessions and successful sign-ins meet in setUserLogined_noLock(); failures and
 * sign-outs go through announce_noLock(). Methods ending in _noLock expect the caller to hold the
 * lock. Keyring work runs on a one-thread queue and server sign-outs on a second pool, both
 * outside the lock. For shutdown, close() bars new store work and refreshes, while waitForWork()
 * and uninit() wait for what is already on its way.
 */
#include "core/user/qx_user_mgr.h"

#include "core/nubokit/qx_api.h"
#include "core/preference/session_json.h"
#include "core/session/sign_out_mark.h"
#include "core/session/stored_session.h"
#include "core/text_util.h"
#include "core/thread/qx_core_mutex.h"
#include "core/user/qx_refresh_userinfo_worker.h"
#include "thread/poolhandoff.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>

QString QxUserInfo::cutNickname(const QString& nickname)
{
    return leftWholeCharacters(nickname, NICKNAME_MAX_LENGTH);
}

namespace QxCore {

namespace {

Q_LOGGING_CATEGORY(lcUserMgr, "ostrel.core.usermgr")

// Guards every user manager's state.
QxCoreMutex s_userMgrMutex(true);

const char NO_SESSION[] = "login last user locally failed, no session";
const char NOT_VALID_SESSION[] = "login last user locally failed, not valid session";
const char NO_ANSWER[] = "login last user locally failed, no answer";
const char LOGGED_OUT[] = "user already logout";
const char USER_NOT_AVAILABLE[] = "user not available yet!";

// Searches by listener address and gives null for an unregistered one. The caller holds the lock,
// since the lists change under it.
template <typename Wrapper, typename Listener>
Wrapper* findWrapper(const std::vector<Wrapper*>& wrappers, Listener* listener)
{
    const auto found = std::find_if(wrappers.begin(), wrappers.end(),
                                    [listener](const Wrapper* wrapper) { return wrapper->listener() == listener; });
    return found == wrappers.end() ? nullptr : *found;
}

// Deleting the wrapper also disconnects it and discards queued notices still waiting for it, so
// these do not reach a listener that has been unregistered.
template <typename Wrapper, typename Listener> void removeWrapper(std::vector<Wrapper*>& wrappers, Listener* listener)
{
    Wrapper* wrapper = findWrapper(wrappers, listener);
    if (wrapper) {
        wrappers.erase(std::find(wrappers.begin(), wrappers.end(), wrapper));
        delete wrapper;
    }
}

} // namespace

QxUserMgr::QxUserMgr()
{
    // A queued connection copies the signal's argument into an event, which needs the type
    // registered at run time.
    qRegisterMetaType<UserState>("UserState");
    qRegisterMetaType<UserTaskState>("UserTaskState");
    qRegisterMetaType<QxUserStateInfo>("QxUserStateInfo");
    qRegisterMetaType<QxUserRefreshInfo>("QxUserRefreshInfo");
    // One thread keeps a save and the removal queued after it from running side by side or
    // changing places.
    m_storeQueue.setMaxThreadCount(1);
}

QxUserMgr::~QxUserMgr()
{
    // The worker goes first, because it calls back into this object and refers to m_user.session.
    m_refreshWorker.reset();
    nubokit::waitForPool(m_signOutRequests);
    // Its work refers to this object.
    nubokit::waitForPool(m_storeQueue);
    // The wrappers have no QObject parent, so nothing else deletes them.
    for (LoginStateListenerWrapper* wrapper : m_loginStateWrappers) {
        delete wrapper;
    }
    for (UserInfoListenerWrapper* wrapper : m_userInfoWrappers) {
        delete wrapper;
    }
}

// Starts a numbered round with two possible answers: the store queue's through takeRestored() and
// the timer's through restoreTimedOut(). Both carry the number, so a leftover of round 1 is
// ignored once round 2 has begun.
void QxUserMgr::loginLastUserLocally()
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (m_closed) {
        return;
    }
    const int round = ++m_restoreRound;
    m_restore = Restore::Waiting;
    // This work runs without the lock; takeRestored() takes it only after the keyring has
    // answered.
    queueStoreWork_noLock([this, round] {
        std::string stored;
        if (SignOutMark::isSet()) {
            // The last sign-out may not have reached a locked keyring: it is carried out now, nothing restored.
            StoredSession::instance().remove();
        } else {
            stored = StoredSession::instance().load();
        }
        // After a marked sign-out the text is still empty, so the round ends as one without a
        // session.
        takeRestored(round, stored);
    });
    // With this object as the timer's context, the callback is dropped if the object is destroyed
    // first.
    QTimer::singleShot(RESTORE_WAIT_MS, this, [this, round] { restoreTimedOut(round); });
}

// Settles a round on the store queue's thread. None means that a sign-in or close() came first,
// and the text is dropped. Late means that event 7 has already gone out: a second failure stays
// silent, but a valid session is still adopted, for instance one that arrives after 3000 ms
// against the wait of 2000 ms.
void QxUserMgr::takeRestored(int round, const std::string& stored)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (round != m_restoreRound || m_restore == Restore::None) {
        return;
    }
    const bool late = m_restore == Restore::Late;
    // This also disarms the timer, since restoreTimedOut() acts only while the state is Waiting.
    m_restore = Restore::None;
    if (stored.empty()) {
        if (!late) {
            announce_noLock({STATE_NOT_LOGIN, EVENT_LOGIN_LAST_USER_FAILED, NO_SESSION});
        }
        return;
    }
    const nubokit::Session session = SessionJson::fromJsonStr(stored);
    if (!SessionJson::checkSessionValid(session)) {
        // Left stored: the next start fails the same way, and nothing is lost that a newer version might read.
        if (!late) {
            announce_noLock({STATE_NOT_LOGIN, EVENT_LOGIN_LAST_USER_FAILED, NOT_VALID_SESSION});
        }
        return;
    }
    // Not stored again, as the text has just come from the store.
    setUserLogined_noLock(session, {STATE_LOGINED, EVENT_LOGIN, QString()}, false);
}

void QxUserMgr::restoreTimedOut(int round)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (round != m_restoreRound || m_restore != Restore::Waiting) {
        return;
    }
    qCWarning(lcUserMgr) << "the stored session did not come in time; the login window shows meanwhile";
    // Late rather than None keeps the round open, so that takeRestored() can still sign the user
    // in.
    m_restore = Restore::Late;
    announce_noLock({STATE_NOT_LOGIN, EVENT_LOGIN_LAST_USER_FAILED, NO_ANSWER});
}

// Without this, a slow restore could land after the sign-in's reply and put the stored user in
// place of the new one.
void QxUserMgr::signInStarting()
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    m_restore = Restore::None;
}

QxResponseBean<bool> QxUserMgr::appLogin(const QString& ssid)
{
    signInStarting();
    // The lock is free during the request: signInStarting() has released it, and adoptLoginResp()
    // takes it again for the reply.
    const QxResponseBean<nubokit::SessionExt> reply = QxApi::getGlobalQxApi()->appLogin(ssid.toStdString());
    return adoptLoginResp({reply.result, reply.msg, reply.data});
}

QxResponseBean<bool> QxUserMgr::appRegister(const QString& ssid)
{
    signInStarting();
    return adoptLoginResp(QxApi::getGlobalQxApi()->appRegister(ssid.toStdString()));
}

QxResponseBean<bool> QxUserMgr::getExchange(const QString& code)
{
    signInStarting();
    return adoptLoginResp(QxApi::getGlobalQxApi()->getExchange(code.toStdString()));
}

QxResponseBean<bool> QxUserMgr::adoptLoginResp(const QxResponseBean<nubokit::Session>& loginResp)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    // Read only now, under the lock, because close() may have run while the request was on its
    // way.
    if (m_closed) {
        // The program is ending: a session that nobody will use is not stored either.
        qCDebug(lcUserMgr) << "a sign-in that ended during shutdown was not adopted";
        return {loginResp.result, loginResp.msg, false};
    }
    return handleLoginResp_noLock(loginResp);
}

void QxUserMgr::queueStoreWork_noLock(std::function<void()> work)
{
    // close() sets the flag under the same lock, so no store work is queued once it has returned.
    if (!m_closed) {
        nubokit::startOnPool(m_storeQueue, std::move(work));
    }
}

// A non-empty result code is a refusal and is announced. An empty code with an incomplete session
// changes no state and sends no notice. An empty code with a valid session is adopted and stored,
// and only then is the returned `data` true.
QxResponseBean<bool> QxUserMgr::handleLoginResp_noLock(const QxResponseBean<nubokit::Session>& loginResp)
{
    if (!loginResp.result.isEmpty()) {
        qCDebug(lcUserMgr) << "sign-in refused:" << loginResp.result;
        announce_noLock({STATE_NOT_LOGIN, EVENT_LOGIN_FAILED, getResponseError({loginResp.result, loginResp.msg})});
        return {loginResp.result, loginResp.msg, false};
    }
    // A success that carries no usable session signs nobody in; the caller reports that the sign-in failed.
    if (!SessionJson::checkSessionValid(loginResp.data)) {
        qCWarning(lcUserMgr) << "a sign-in reply without a complete session was not adopted";
        return {QString(), QString(), false};
    }
    setUserLogined_noLock(loginResp.data, {STATE_LOGINED, EVENT_LOGIN, QString()}, true);
    return {QString(), QString(), true};
}

void QxUserMgr::setUserLogined_noLock(const nubokit::Session& session, const QxUserStateInfo& stateInfo, bool store)
{
    // The comparison is with the last session held, even after a sign-out. The same user getting a
    // new session while signed in keeps the cached information; a different user must not see it.
    if (session.getUserId() != m_user.session.getUserId()) {
        m_user.userInfo = QxUserInfo();
    }
    m_user.session = session;
    m_user.stateInfo = stateInfo;
    if (store) {
        const std::string text = SessionJson::toJsonStr(session);
        // The count is captured together with the session. Example: the sign-in captures 0, a
        // sign-out raises the count to 1 and sets the mark, then the save ends, finds 0 against 1
        // and leaves the mark; the queued removal follows.
        const int signOuts = m_signOuts;
        queueStoreWork_noLock([this, text, signOuts] {
            // A failed save leaves an earlier mark set, so the next start removes what is stored
            // instead of restoring an older session.
            if (!StoredSession::instance().save(text)) {
                return;
            }
            // Locked only after the save, so that the keyring is not asked under the lock.
            QxCoreMutexGuard guard(&s_userMgrMutex);
            // A sign-out after this sign-in keeps its mark.
            if (signOuts == m_signOuts) {
                SignOutMark::clear();
            }
        });
    }
    emit sendLoginState(stateInfo);
}

// Records and sends a state in which nobody is signed in. Only a sign-out touches the store: a
// refused sign-in or a failed restore leaves the stored session and the mark as they are.
void QxUserMgr::announce_noLock(const QxUserStateInfo& stateInfo)
{
    m_user.stateInfo = stateInfo;
    if (stateInfo.event == EVENT_LOGOUT) {
        ++m_signOuts;
        // Written at once: the removal may wait behind the keyring, or not take effect at all.
        SignOutMark::set();
        queueStoreWork_noLock([] { StoredSession::instance().remove(); });
    }
    emit sendLoginState(stateInfo);
}

void QxUserMgr::logout(bool skipServerLogout)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    // A second call stops here, so one sign-out gives one notice and at most one server request.
    if (m_user.stateInfo.state != STATE_LOGINED) {
        return;
    }
    if (!skipServerLogout) {
        // Copied because the task may run after the lock is released, when a new sign-in can
        // already have replaced m_user.session.
        const nubokit::Session session = m_user.session;
        nubokit::startOnPool(m_signOutRequests, [session] {
            // The local sign-out stands whatever the server does, so an exception ends here.
            try {
                QxApi::getGlobalQxApi()->logout(session);
            } catch (...) {
                qCDebug(lcUserMgr) << "the server sign-out broke off";
            }
        });
    }
    m_user.userInfo = QxUserInfo();
    announce_noLock({STATE_NOT_LOGIN, EVENT_LOGOUT, LOGGED_OUT});
}

QxUserStateInfo QxUserMgr::getUserStateInfo()
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    // The copy is made under the lock, so state, event and message come from the same change.
    return m_user.stateInfo;
}

bool QxUserMgr::getUserId(QString* userId) const
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    // The session still holds the last user after a sign-out, so the state has to be asked first.
    if (m_user.stateInfo.state != STATE_LOGINED) {
        return false;
    }
    *userId = QString::fromStdString(m_user.session.getUserId());
    return true;
}

bool QxUserMgr::getSession(nubokit::Session* session)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (m_user.stateInfo.state != STATE_LOGINED) {
        return false;
    }
    *session = m_user.session;
    return true;
}

bool QxUserMgr::getUserInfo(QxUserInfo* userInfo)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (m_user.stateInfo.state != STATE_LOGINED) {
        return false;
    }
    *userInfo = m_user.userInfo;
    return true;
}

void QxUserMgr::refreshUserInfo()
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (m_closed) {
        return;
    }
    // Built on the first refresh, under the lock, so that two callers cannot each make one.
    if (!m_refreshWorker) {
        m_refreshWorker = std::make_unique<QxRefreshUserInfoWorker>(this);
    }
    if (m_user.stateInfo.state == STATE_LOGINED) {
        // The address serves as an identity; the worker gets the contents through
        // copySessionToRefresh().
        m_refreshWorker->addUserInfoToRefresh(&m_user.session);
    } else {
        emit sendUserInfosRefreshed({false, USER_NOT_AVAILABLE});
    }
}

// Only the address of `session` is compared, never read through. The contents are copied under the
// lock, so the worker can make its request without holding it.
bool QxUserMgr::copySessionToRefresh(const nubokit::Session* session, nubokit::Session* copy)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (session != &m_user.session || m_user.stateInfo.state != STATE_LOGINED) {
        return false;
    }
    *copy = m_user.session;
    return true;
}

// The address cannot tell two sign-ins apart, because m_user.session is the same object
// throughout; the session id in `asked` can. If user A's fetch is answered after B has signed in,
// the ids differ and A's data is dropped.
void QxUserMgr::handleUserInfoResponse(nubokit::Session* session, const nubokit::Session& asked,
                                       const QxResponseBean<nubokit::UserInfo>& userInfo)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    // A reply that arrives after a sign-out or a change of session belongs to nobody current.
    if (session != &m_user.session || m_user.stateInfo.state != STATE_LOGINED ||
        asked.getZorvSid() != m_user.session.getZorvSid()) {
        return;
    }
    if (!userInfo.result.isEmpty()) {
        // A failed fetch leaves the cached information as it was.
        emit sendUserInfosRefreshed({false, userInfo.result});
        return;
    }
    const nubokit::UserInfo& user = userInfo.data;
    // This is the only place that fills the cache, so cutting the nickname here keeps its limit
    // for every reader.
    m_user.userInfo = {QxUserInfo::cutNickname(QString::fromStdString(user.nickname)),
                       QString::fromStdString(user.email), QString::fromStdString(user.phonenumber),
                       QString::fromStdString(user.pic)};
    emit sendUserInfosRefreshed({true, QString()});
}

void QxUserMgr::listenLoginState(IQxCoreLoginStateListener* listener)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (findWrapper(m_loginStateWrappers, listener)) {
        return;
    }
    auto* wrapper = new LoginStateListenerWrapper(listener);
    m_loginStateWrappers.push_back(wrapper);
    // Queued even on the emitting thread: the signal goes out under the lock, and the listener
    // runs later without that hold on it.
    connect(this, &QxUserMgr::sendLoginState, wrapper, &LoginStateListenerWrapper::receLoginState,
            Qt::QueuedConnection);
}

void QxUserMgr::unlistenLoginState(IQxCoreLoginStateListener* listener)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    removeWrapper(m_loginStateWrappers, listener);
}

void QxUserMgr::listenUserInfos(IQxCoreUserInfoListener* listener)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    if (findWrapper(m_userInfoWrappers, listener)) {
        return;
    }
    auto* wrapper = new UserInfoListenerWrapper(listener);
    m_userInfoWrappers.push_back(wrapper);
    // The default connection calls a listener on the emitting thread directly, while the lock is
    // held. The lock is recursive, so such a listener can call getUserInfo() from its notice.
    connect(this, &QxUserMgr::sendUserInfosRefreshed, wrapper, &UserInfoListenerWrapper::receUserInfosRefreshed);
}

void QxUserMgr::unlistenUserInfos(IQxCoreUserInfoListener* listener)
{
    QxCoreMutexGuard guard(&s_userMgrMutex);
    removeWrapper(m_userInfoWrappers, listener);
}

void QxUserMgr::uninit()
{
    QxRefreshUserInfoWorker* worker = nullptr;
    {
        QxCoreMutexGuard guard(&s_userMgrMutex);
        // The plain pointer stays valid after unlocking, because the worker, once built, is
        // destroyed only in the destructor.
        worker = m_refreshWorker.get();
    }
    // Unlocked: the fetch in flight must still be able to hand its reply in.
    if (worker) {
        worker->stopAndWaitWorks();
    }
    nubokit::waitForPool(m_signOutRequests);
    waitForStoredSession();
}

bool QxUserMgr::waitForStoredSession(int msecs)
{
    return nubokit::waitForPool(m_storeQueue, msecs);
}

void QxUserMgr::close()
{
    QxRefreshUserInfoWorker* worker = nullptr;
    {
        QxCoreMutexGuard guard(&s_userMgrMutex);
        m_closed = true;
        // A restore already on its way is then discarded by takeRestored(), and its timer finds
        // nothing to do.
        m_restore = Restore::None;
        worker = m_refreshWorker.get();
    }
    if (worker) {
        // No waiting here; waitForWork() waits for the fetch in flight.
        worker->stopAndWaitWorks(0);
    }
}

// One deadline covers all three waits. With 3000 ms, a worker that needs 1000 leaves 2000 for the
// sign-outs, and the store queue gets what remains after them. The first wait that fails ends the
// chain. A passed deadline yields 0, not the -1 that would mean no limit.
bool QxUserMgr::waitForWork(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    QxRefreshUserInfoWorker* worker = nullptr;
    {
        QxCoreMutexGuard guard(&s_userMgrMutex);
        worker = m_refreshWorker.get();
    }
    // Unlocked: a fetch in flight must still be able to hand its reply in.
    return (!worker || worker->stopAndWaitWorks(int(deadline.remainingTime()))) &&
        nubokit::waitForPool(m_signOutRequests, int(deadline.remainingTime())) &&
        waitForStoredSession(int(deadline.remainingTime()));
}

QString QxUserMgr::getResponseError(const QxResponseBeanVoid& response)
{
    return QStringLiteral("error-> result:") + response.result + QStringLiteral(", message:") + response.msg;
}

} // namespace QxCore
