#ifndef DZELSDK_DZELSESSION_H
#define DZELSDK_DZELSESSION_H

#include "dzeldatahandle.h"
#include "dzeldeviceinfo.h"
#include "dzeldynamicparam.h"
#include "dzelevent.h"
#include "dzelsender.h"

#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>

class QThread;
class QTimer;

namespace dzelsdk {

class DzelHttpConnect;
class DzelSession;

extern const QString PROTOCOL_VERSION;
extern const QString SDK_LANGUAGE_TYPE;
extern const QString SDK_VERSION;
extern const QString URLPATH_DYNAMIC_PARAM;
extern const QString DYNAMIC_PARAM_FINISH_CALLBACK_TAG;

// The one session; null before the first getInstance and again once dc_Uninit has destroyed it.
extern std::atomic<DzelSession*> g_session;
// The library's thread, "dzelsdk thread", and its three timers (the last is never started). Made with the
// session and kept for the process; never deleted, since a host may unload the library.
extern QThread* g_thread;
extern QTimer* g_timer_DynamicParam;
extern QTimer* g_timer_DcEventCache;
extern QTimer* g_timer_UpdateDeviceinfo;
// Guards the session's account id.
extern std::mutex g_mtx_accountID;

// The callback of every request of the library: hands the finished connection to the session, if one exists.
void httpCallbackResponse(DzelHttpConnect* connection);

// At most this many event uploads run at once; the events of the others wait in the session's cache groups, in
// order, until one ends.
extern const int MAX_UPLOADS_IN_FLIGHT;

// The session for one export call, any thread: while one of these lives, dc_Uninit does not free the session,
// and once dc_Uninit has begun to free it, a new one finds none (null), so the call does nothing.
class DzelSessionUse {
public:
    DzelSessionUse();
    ~DzelSessionUse();
    DzelSessionUse(const DzelSessionUse&) = delete;
    DzelSessionUse& operator=(const DzelSessionUse&) = delete;

    // The session, made on first use; null once it has ended or was refused.
    DzelSession* get() const { return m_session; }

private:
    DzelSession* m_session;
};

// The statistics session: one per process, living on g_thread, which owns its timers, senders and connections.
// It takes events in from the host's threads, fetches the server's parameters at start and then periodically,
// groups events by send-URL expression and account and uploads them in batches, keeps what cannot be sent yet
// in memory or in the encrypted event store, and quits in order, storing whatever was not sent.
class DzelSession : public QObject {
    Q_OBJECT

public:
    // Any thread. The session, made once per process (the first call makes it); null after destroyInstance.
    // Export calls reach it through DzelSessionUse, which keeps it from being freed under them.
    static DzelSession* getInstance();
    // Host thread, after unInit (or instead of init): waits for the export calls still using the session, then
    // deletes it. Later calls of getInstance answer null, so the library does nothing from then on.
    static void destroyInstance();
    ~DzelSession() override;

    // Host thread, once: records the identity, builds the common header and starts g_thread. The custom
    // header's object members (null for none) are laid over the header. Test hooks are read from the
    // environment here (docs/statistics.md).
    void init(const QString& appToken, const QString& appVersion, const QString& channel, const QString& gid,
              const QString& did, const QString& accountID, const DzelDataHandle* customHeader, bool debug);
    // Host thread: asks the session to quit and waits for g_thread to end. Uploads still running get the
    // deployment's transfer timeout from then on, in all; those that have not ended by then are aborted and
    // their events stored, so the wait is that timeout at most, plus the store's write.
    void unInit();

    // Any thread.
    QString getAccountID() const;
    void updateAccountID(const QString& accountID);
    bool checkABTestTagExist(const QString& tag) const;
    // Any thread: hands the event to the session thread (counted until it is taken in).
    void sendEventInfoC(const DzelEvent& event);

signals:
    // Events from other threads wait in the incoming list; queued to g_thread, which takes them in.
    void asyncSendEvent();
    void aboutToQuit();

private:
    friend void httpCallbackResponse(DzelHttpConnect* connection);
    friend class SessionThread;

    DzelSession();

    // Everything below runs on g_thread.
    void takeIncoming();
    void start();
    void prepareQuit();
    void updateDynamicParam();
    void sendCachedEvent();
    void sendMultiEventInfoc(const QList<DzelEvent>& events);
    QString getEventSendUrls(const DzelEvent& event) const;
    void sendEventGroupInfoC(const DzelEventGroup& group);
    // Starts uploads of the cache groups, front first, while fewer than MAX_UPLOADS_IN_FLIGHT run.
    void sendWaitingGroups();
    int uploadsInFlight() const;
    void appendEventToCacheGroup(const DzelEventGroup& group);
    void storedCacheEvents();
    void sendStoredEvents();
    void storedEvents(const QList<DzelEvent>& events);
    void storedEventGroup(const DzelEventGroup& group);
    void updateDeviceInfo();
    void deviceInfoChange(const DzelDataHandle& info);
    void onHttpCallbackResponse(DzelHttpConnect* connection);
    // What follows a sender's end: the parameter outcome, the next URL group or the store, then its removal.
    void senderFinished(DzelSender* sender, bool succeeded, const QString& reply);
    void send(const DzelSendParam& param);
    void appendSender(DzelSender* sender);
    void removeSender(DzelSender* sender);
    DzelSender* getSender(const DzelHttpConnect* connection) const;
    // Ends g_thread when no event is on its way and no upload is running.
    bool tryToQuit();
    // Quit's time is up: the uploads still running are aborted and their events stored, and g_thread ends.
    void abandonUploads();
    void endThread();
    // Last, on g_thread once its event loop has ended: stores what is left and lets go of the thread's store and
    // network manager.
    void threadFinished();
    void readTestHooks();

    DzelDataHandle header;
    QString sessionId;
    QString appToken;
    QString appVersion;
    QString channel;
    QString gid;
    QString did;
    QString accountID;
    bool debug = false;
    QList<DzelEventGroup> cacheGroups;
    QList<DzelSender*> senders;
    QList<DzelEvent> cachedEvents;
    long long syncTime = 0;
    std::unique_ptr<DzelDynamicParam> dynamicParam;
    std::unique_ptr<DzelDeviceInfo> deviceInfo;
    DzelDeviceInfoData deviceInfoData;
    bool quitFlag = false;
    std::atomic<uint32_t> pendingSends{0};
    // Events that other threads hand over, in order, until g_thread takes them in. Handed over under a lock of
    // ours rather than as a queued signal's argument, whose copy Qt makes where ThreadSanitizer cannot see it.
    std::mutex incomingMutex;
    QList<DzelEvent> incoming;
    // Bounds the quit: started by prepareQuit with the deployment's transfer timeout.
    QTimer* quitTimer;
    bool ending = false;
    // sendWaitingGroups is running (an upload that fails at once comes back into it).
    bool draining = false;

    bool initialised = false;
    // The timers' intervals in milliseconds: the parameter request after a success and after a failure, and
    // the cache flush.
    int paramInterval;
    int paramRetryInterval;
    int cacheInterval;
};

} // namespace dzelsdk

#endif
