#include "dzelsession.h"

#include "dzelbatch.h"
#include "dzeldeployment.h"
#include "dzeleventstore.h"
#include "dzelhttpconnect.h"
#include "dzellog.h"
#include "platform/deviceplatform.h"
#include "utils/crypt/dzelmd5.h"
#include "utils/dzelutils.h"

#include <QJsonObject>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <mutex>
#include <thread>
#include <utility>

#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
#endif

namespace dzelsdk {

const QString PROTOCOL_VERSION = QStringLiteral("10");
const QString SDK_LANGUAGE_TYPE = QStringLiteral("C++");
const QString SDK_VERSION = QStringLiteral("1.0");
const QString URLPATH_DYNAMIC_PARAM = QStringLiteral("/api/dynamicParam/v1/app/");
const QString DYNAMIC_PARAM_FINISH_CALLBACK_TAG = QStringLiteral("dynamicParamFinishCallBack");

std::atomic<DzelSession*> g_session{nullptr};
QThread* g_thread = nullptr;
QTimer* g_timer_DynamicParam = nullptr;
QTimer* g_timer_DcEventCache = nullptr;
QTimer* g_timer_UpdateDeviceinfo = nullptr;
std::mutex g_mtx_accountID;
const int MAX_UPLOADS_IN_FLIGHT = 8;

// The library's thread. When its event loop has ended, the session has the last word on it.
class SessionThread : public QThread {
protected:
    void run() override
    {
        QThread::run();
        if (DzelSession* session = g_session.load()) {
            session->threadFinished();
        }
        // Qt is not built with ThreadSanitizer, so in that build QThread::wait() orders nothing that the
        // sanitizer sees: the end of the thread is marked here and taken up after the wait in unInit().
#if defined(__SANITIZE_THREAD__)
        __tsan_release(this);
#endif
    }
};

namespace {

const int PARAM_INTERVAL_MS = 3600000;
const int PARAM_RETRY_INTERVAL_MS = 300000;
const int CACHE_INTERVAL_MS = 300000;

// Guards the making and the end of the session; `sessionEnded` keeps a session from being made again.
std::mutex sessionMutex;
std::atomic<bool> sessionEnded{false};
// Export calls that hold the session (DzelSessionUse).
std::atomic<int> sessionUses{0};

// The interval that a parameter reply last gave the parameter timer.
int s_curElapseTime = PARAM_INTERVAL_MS;
// The device summary last announced; null until the first.
DzelDataHandle s_deviceInfo;

// A positive number of milliseconds from the environment, else `fallback`. Tests shorten the timers with it.
int intervalFromEnvironment(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// The token as one path segment; empty (a URL that is refused) for a token that cannot be one.
QString tokenSegment(const QString& token)
{
    if (token.isEmpty() || token == QLatin1String(".") || token == QLatin1String("..")) {
        return QString();
    }
    return QString::fromLatin1(QUrl::toPercentEncoding(token));
}

} // namespace

void httpCallbackResponse(DzelHttpConnect* connection)
{
    DzelSession* session = g_session.load();
    if (connection && session) {
        session->onHttpCallbackResponse(connection);
    }
}

DzelSession* DzelSession::getInstance()
{
    if (DzelSession* session = g_session.load()) {
        return session;
    }
    std::lock_guard<std::mutex> lock(sessionMutex);
    if (!sessionEnded && !g_session.load()) {
        g_session.store(new DzelSession);
    }
    return g_session.load();
}

void DzelSession::destroyInstance()
{
    DzelSession* session = nullptr;
    {
        std::lock_guard<std::mutex> lock(sessionMutex);
        sessionEnded.store(true);
        session = g_session.exchange(nullptr);
    }
    // A call counts itself before it reads g_session, and this reads the count after clearing g_session (both
    // sequentially consistent): a call either finds no session or is waited for here. Only calls that began
    // before the end count, so the wait ends.
    while (sessionUses.load() != 0) {
        std::this_thread::yield();
    }
    delete session;
}

DzelSessionUse::DzelSessionUse() : m_session(nullptr)
{
    // Calls that come after the end neither count nor wait: the count would never fall to zero while hosts'
    // threads keep calling.
    if (sessionEnded.load()) {
        return;
    }
    sessionUses.fetch_add(1);
    m_session = DzelSession::getInstance();
    if (!m_session) {
        // At once, so that calls that keep coming after the end never hold up the wait for the count.
        sessionUses.fetch_sub(1);
    }
}

DzelSessionUse::~DzelSessionUse()
{
    if (m_session) {
        sessionUses.fetch_sub(1);
    }
}

DzelSession::DzelSession()
    : dynamicParam(new DzelDynamicParam),
      deviceInfo(new DzelDeviceInfo),
      paramInterval(PARAM_INTERVAL_MS),
      paramRetryInterval(PARAM_RETRY_INTERVAL_MS),
      cacheInterval(CACHE_INTERVAL_MS)
{
    qRegisterMetaType<DzelEvent>("DzelEvent");
    qRegisterMetaType<DzelEvent>("DzelEvent&");

    // A child, made before the move, so that it moves to g_thread with the session.
    quitTimer = new QTimer(this);
    quitTimer->setSingleShot(true);
    connect(quitTimer, &QTimer::timeout, this, &DzelSession::abandonUploads);

    g_thread = new SessionThread;
    g_thread->setObjectName(QStringLiteral("dzelsdk thread"));
    moveToThread(g_thread);
    connect(this, &DzelSession::asyncSendEvent, this, &DzelSession::takeIncoming);
    connect(this, &DzelSession::aboutToQuit, this, &DzelSession::prepareQuit);
    connect(g_thread, &QThread::started, this, &DzelSession::start);

    g_timer_DynamicParam = new QTimer;
    g_timer_DcEventCache = new QTimer;
    g_timer_UpdateDeviceinfo = new QTimer;
    for (QTimer* timer : {g_timer_DynamicParam, g_timer_DcEventCache, g_timer_UpdateDeviceinfo}) {
        timer->moveToThread(g_thread);
    }
}

DzelSession::~DzelSession()
{
    qDeleteAll(senders);
    senders.clear();
    // The thread has ended (unInit waits for it): its timers and the thread object go with the session, so
    // that nothing of them is left when the library is unloaded.
    for (QTimer** timer : {&g_timer_DynamicParam, &g_timer_DcEventCache, &g_timer_UpdateDeviceinfo}) {
        delete *timer;
        *timer = nullptr;
    }
    delete g_thread;
    g_thread = nullptr;
}

void DzelSession::init(const QString& appTokenValue, const QString& appVersionValue, const QString& channelValue,
                       const QString& gidValue, const QString& didValue, const QString& accountIDValue,
                       const DzelDataHandle* customHeader, bool debugValue)
{
    // Once only: after the start the session thread reads these fields.
    if (initialised) {
        qCWarning(lcDzelsdk, "the statistics session was started already");
        return;
    }
    initialised = true;
    appToken = appTokenValue;
    appVersion = appVersionValue;
    channel = channelValue;
    gid = gidValue;
    did = didValue;
    updateAccountID(accountIDValue);
    debug = debugValue;
    // pendingSends stays: an event posted before init is still on its way and will be counted off.
    quitFlag = false;
    readTestHooks();

    sessionId = DzelMD5().md5(utils::currentTimestampStr());
    header.addKeyValue(QStringLiteral("_p"), PROTOCOL_VERSION);
    header.addKeyValue(QStringLiteral("_st"), SDK_LANGUAGE_TYPE);
    header.addKeyValue(QStringLiteral("_sv"), SDK_VERSION);
    header.addKeyValue(QStringLiteral("_app"), appToken);
    header.addKeyValue(QStringLiteral("_av"), appVersion);
    header.addKeyValue(QStringLiteral("_ch"), channel);
    header.addKeyValue(QStringLiteral("_dbg"), debug);
    const QJsonObject add{
        {QStringLiteral("_brand"), GetSystemVendor()},    {QStringLiteral("_model"), GetModelIdentifier()},
        {QStringLiteral("_os"), QSysInfo::productType()}, {QStringLiteral("_os_ver"), GetSystemVersionString()},
        {QStringLiteral("_screen"), QString()},           {QStringLiteral("_network"), QString()},
        {QStringLiteral("_language"), QString()},         {QStringLiteral("_carrier"), QString()},
    };
    header.addKeyValue(QStringLiteral("_add"), add);
    if (customHeader) {
        const QJsonObject custom = customHeader->getJsonData().toObject();
        for (auto it = custom.constBegin(); it != custom.constEnd(); ++it) {
            header.addKeyValue(it.key(), it.value());
        }
    }
    g_thread->start();
}

void DzelSession::readTestHooks()
{
    paramInterval = intervalFromEnvironment("DZELSDK_TEST_PARAM_INTERVAL_MS", PARAM_INTERVAL_MS);
    paramRetryInterval = intervalFromEnvironment("DZELSDK_TEST_PARAM_RETRY_MS", PARAM_RETRY_INTERVAL_MS);
    cacheInterval = intervalFromEnvironment("DZELSDK_TEST_CACHE_INTERVAL_MS", CACHE_INTERVAL_MS);
    s_curElapseTime = paramInterval;
    const QString deviceRoot = qEnvironmentVariable("DZELSDK_TEST_DEVICE_ROOT");
    if (!deviceRoot.isEmpty()) {
        setDeviceRoot(deviceRoot);
    }
}

void DzelSession::unInit()
{
    emit aboutToQuit();
    g_thread->wait();
#if defined(__SANITIZE_THREAD__)
    __tsan_acquire(g_thread);
#endif
}

QString DzelSession::getAccountID() const
{
    std::lock_guard<std::mutex> lock(g_mtx_accountID);
    return accountID;
}

void DzelSession::updateAccountID(const QString& id)
{
    std::lock_guard<std::mutex> lock(g_mtx_accountID);
    accountID = id;
}

bool DzelSession::checkABTestTagExist(const QString& tag) const
{
    return dynamicParam->checkABTestTagExist(tag);
}

void DzelSession::sendEventInfoC(const DzelEvent& event)
{
    if (QThread::currentThread() != g_thread) {
        // Counted before it is handed over, so that the thread never ends while the event is on its way.
        ++pendingSends;
        {
            std::lock_guard<std::mutex> lock(incomingMutex);
            incoming.append(event);
        }
        emit asyncSendEvent();
        return;
    }
    sendMultiEventInfoc({event});
}

void DzelSession::takeIncoming()
{
    QList<DzelEvent> events;
    {
        std::lock_guard<std::mutex> lock(incomingMutex);
        events = std::exchange(incoming, {});
    }
    if (events.isEmpty()) {
        return;
    }
    pendingSends -= static_cast<uint32_t>(events.size());
    sendMultiEventInfoc(events);
}

void DzelSession::start()
{
    g_timer_DynamicParam->setInterval(paramInterval);
    connect(g_timer_DynamicParam, &QTimer::timeout, this, &DzelSession::updateDynamicParam);
    g_timer_DcEventCache->setInterval(cacheInterval);
    connect(g_timer_DcEventCache, &QTimer::timeout, this, &DzelSession::sendCachedEvent);
    g_timer_DynamicParam->start();
    g_timer_DcEventCache->start();
    // The store's settings object belongs to this thread, which also destroys it when it ends.
    DzelEventStore::instance();
    updateDeviceInfo();
}

void DzelSession::prepareQuit()
{
    qCDebug(lcDzelsdk, "quit requested with %d uploads running", static_cast<int>(senders.size()));
    quitFlag = true;
    for (QTimer* timer : {g_timer_DynamicParam, g_timer_DcEventCache, g_timer_UpdateDeviceinfo}) {
        timer->stop();
    }
    // The transfer timeout alone does not bound the quit: a server that trickles a byte now and then restarts
    // it with every byte. So the uploads still running get that much time in all.
    quitTimer->start(DzelDeployment::timeoutSeconds() * 1000);
    storedCacheEvents();
    tryToQuit();
}

void DzelSession::updateDynamicParam()
{
    if (quitFlag) {
        return;
    }
    syncTime = utils::currentTimestampLL();
    const DzelSendUrls sendUrls = dynamicParam->getSendUrls();
    const DzelABTest abTest = dynamicParam->getABTest();
    const QJsonObject request{
        {QStringLiteral("appToken"), appToken},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("channel"), channel},
        {QStringLiteral("point"), QString()},
        {QStringLiteral("brand"), QString()},
        {QStringLiteral("model"), GetModelIdentifier()},
        {QStringLiteral("os"), QStringLiteral("Linux")},
        {QStringLiteral("osVersion"), GetSystemVersionString()},
        {QStringLiteral("netType"), QStringLiteral("unknow")},
        {QStringLiteral("gid"), gid},
        {QStringLiteral("carrier"), QString()},
        {QStringLiteral("countryCode"), utils::currentCountryCode()},
        {QStringLiteral("sendUrlVersion"), sendUrls.version},
        {QStringLiteral("transportControlVersion"), dynamicParam->getUploadStrategy().version},
        {QStringLiteral("eventsVersion"), dynamicParam->getEvents().version},
        {QStringLiteral("abTestVersion"), abTest.version},
        {QStringLiteral("abTestName"), abTest.name},
        {QStringLiteral("abTestGroupId"), abTest.groupId},
    };
    const QString dynamicUrl = dynamicParam->getDynamicServerUrl();
    const QString segment = tokenSegment(appToken);

    DzelSendParam param;
    param.compress = false;
    param.urlExpression = segment.isEmpty()
        ? QString()
        : (dynamicUrl.isEmpty() ? DzelDeployment::server() : dynamicUrl) + URLPATH_DYNAMIC_PARAM + segment;
    param.body = DzelDataHandle(request).serializeData();
    param.callbackTag = DYNAMIC_PARAM_FINISH_CALLBACK_TAG;
    param.callback = httpCallbackResponse;
    send(param);
}

void DzelSession::sendCachedEvent()
{
    if (quitFlag) {
        storedCacheEvents();
        return;
    }
    for (auto it = cachedEvents.begin(); it != cachedEvents.end();) {
        const QString urls = getEventSendUrls(*it);
        if (urls.isEmpty()) {
            ++it;
            continue;
        }
        appendEventToCacheGroup(DzelEventGroup{urls, it->getAccountID(), {*it}});
        it = cachedEvents.erase(it);
    }
    sendWaitingGroups();
}

void DzelSession::sendMultiEventInfoc(const QList<DzelEvent>& events)
{
    if (quitFlag) {
        // Stored with the rest when the thread ends: a write per late event would rewrite the whole store
        // each time.
        cachedEvents.append(events);
        tryToQuit();
        return;
    }
    QList<DzelEventGroup> groups;
    for (const DzelEvent& event : events) {
        const QString urls = getEventSendUrls(event);
        if (urls.isEmpty()) {
            cachedEvents.append(event);
            continue;
        }
        const DzelEventGroup key{urls, event.getAccountID(), {}};
        auto group = std::find_if(groups.begin(), groups.end(),
                                  [&key](const DzelEventGroup& candidate) { return candidate.isSameGroup(key); });
        if (group == groups.end()) {
            groups.append(DzelEventGroup{urls, event.getAccountID(), {event}});
        } else {
            group->events.append(event);
        }
    }
    for (const DzelEventGroup& group : groups) {
        sendEventGroupInfoC(group);
    }
}

QString DzelSession::getEventSendUrls(const DzelEvent& event) const
{
    if (!dynamicParam->isValid()) {
        return QString();
    }
    const DzelSendUrls sendUrls = dynamicParam->getSendUrls();
    const DzelEventParam entry = dynamicParam->getEventParam(event.getEventName());
    if (!entry.name.isEmpty() && !debug && !entry.sendUrls.isEmpty()) {
        return entry.sendUrls;
    }
    return debug ? sendUrls.debugUrls : sendUrls.urls;
}

void DzelSession::sendEventGroupInfoC(const DzelEventGroup& group)
{
    // Through the cache, so that a group never overtakes the events of its own expression and account that
    // still wait for a free upload (or for parameters and an expression).
    appendEventToCacheGroup(group);
    sendWaitingGroups();
}

void DzelSession::sendWaitingGroups()
{
    if (draining) {
        return;
    }
    draining = true;
    int index = 0;
    while (!quitFlag && dynamicParam->isValid() && index < cacheGroups.size() &&
           uploadsInFlight() < MAX_UPLOADS_IN_FLIGHT) {
        DzelEventGroup& group = cacheGroups[index];
        if (group.sendUrls.isEmpty() || group.events.isEmpty()) {
            ++index;
            continue;
        }
        // Only as many batches as there are free uploads; the rest of the group waits at its place.
        int consumed = 0;
        const DzelBatchBuilder builder(header, gid, did, sessionId, syncTime);
        const QList<DzelSendParam> uploads =
            builder.build(group, *dynamicParam, MAX_UPLOADS_IN_FLIGHT - uploadsInFlight(), consumed);
        if (consumed >= group.events.size()) {
            cacheGroups.removeAt(index);
        } else {
            group.events.erase(group.events.begin(), group.events.begin() + consumed);
        }
        for (DzelSendParam param : uploads) {
            param.callback = httpCallbackResponse;
            send(param);
        }
    }
    draining = false;
}

int DzelSession::uploadsInFlight() const
{
    return static_cast<int>(std::count_if(senders.cbegin(), senders.cend(), [](const DzelSender* sender) {
        return sender->callBackTag() != DYNAMIC_PARAM_FINISH_CALLBACK_TAG;
    }));
}

void DzelSession::appendEventToCacheGroup(const DzelEventGroup& group)
{
    for (DzelEventGroup& cached : cacheGroups) {
        if (cached.isSameGroup(group)) {
            cached.events.append(group.events);
            return;
        }
    }
    cacheGroups.append(group);
}

void DzelSession::storedCacheEvents()
{
    QList<DzelEvent> events = std::exchange(cachedEvents, {});
    for (const DzelEventGroup& group : std::exchange(cacheGroups, {})) {
        events.append(group.events);
    }
    storedEvents(events);
}

void DzelSession::sendStoredEvents()
{
    if (quitFlag) {
        return;
    }
    const QList<DzelEvent> events = DzelEventStore::instance()->popEvents();
    if (!events.isEmpty()) {
        sendMultiEventInfoc(events);
    }
}

void DzelSession::storedEvents(const QList<DzelEvent>& events)
{
    DzelEventStore::instance()->addEvents(events);
}

void DzelSession::storedEventGroup(const DzelEventGroup& group)
{
    storedEvents(group.events);
}

void DzelSession::updateDeviceInfo()
{
    if (quitFlag) {
        return;
    }
    deviceInfo->updateDeviceInfo();
    deviceInfoData = deviceInfo->getDeviceInfoData();
    if (!deviceInfoData.hardwareUuid.isEmpty()) {
        deviceInfoChange(deviceInfoData.summary);
    }
}

void DzelSession::deviceInfoChange(const DzelDataHandle& info)
{
    if (info == s_deviceInfo) {
        return;
    }
    s_deviceInfo = info;
    cachedEvents.append(DzelEvent(DCEVENTTYPE_GENERAL, QStringLiteral("_device_registry"), getAccountID(), info));
    updateDynamicParam();
}

void DzelSession::onHttpCallbackResponse(DzelHttpConnect* connection)
{
    DzelSender* sender = getSender(connection);
    if (!sender) {
        return;
    }
    const int state = sender->state();
    if (state == 0) {
        return;
    }
    senderFinished(sender, state == 1, connection->getResponseResult());
}

void DzelSession::senderFinished(DzelSender* sender, bool succeeded, const QString& reply)
{
    if (sender->callBackTag() == DYNAMIC_PARAM_FINISH_CALLBACK_TAG) {
        int interval = paramRetryInterval;
        if (succeeded) {
            dynamicParam->updateDynamicParam(reply);
            sendStoredEvents();
            sendCachedEvent();
            interval = paramInterval;
        } else {
            storedCacheEvents();
        }
        if (interval != s_curElapseTime && !quitFlag) {
            s_curElapseTime = interval;
            g_timer_DynamicParam->start(interval);
            qCDebug(lcDzelsdk, "parameter requests every %d ms", interval);
        }
    } else if (!succeeded) {
        if (sender->hasNextUrlGroup() && !quitFlag) {
            sender->sendNextUrlGroup();
            return;
        }
        storedEventGroup(sender->getRelatedEventGroup());
    }
    removeSender(sender);
}

void DzelSession::send(const DzelSendParam& param)
{
    auto* sender = new DzelSender;
    appendSender(sender);
    if (!sender->send(param)) {
        // No request went out, so no completion will come: the upload has failed now.
        qCWarning(lcDzelsdk, "a send-URL expression names no URL");
        senderFinished(sender, false, QString());
    }
}

void DzelSession::appendSender(DzelSender* sender)
{
    senders.append(sender);
}

void DzelSession::removeSender(DzelSender* sender)
{
    senders.removeOne(sender);
    delete sender;
    if (quitFlag) {
        tryToQuit();
    } else {
        sendWaitingGroups();
    }
}

DzelSender* DzelSession::getSender(const DzelHttpConnect* connection) const
{
    for (DzelSender* sender : senders) {
        if (sender->contain(connection)) {
            return sender;
        }
    }
    return nullptr;
}

bool DzelSession::tryToQuit()
{
    if (ending) {
        return true;
    }
    if (pendingSends.load() != 0 || !senders.isEmpty()) {
        return false;
    }
    endThread();
    return true;
}

void DzelSession::abandonUploads()
{
    if (!senders.isEmpty()) {
        qCWarning(lcDzelsdk, "%d uploads had not ended when the quit's time was up; their events are stored",
                  static_cast<int>(senders.size()));
    }
    QList<DzelEvent> events;
    for (DzelSender* sender : std::exchange(senders, {})) {
        events.append(sender->getRelatedEventGroup().events);
        delete sender;
    }
    storedEvents(events);
    // Events that a host has handed over by now are taken in; one that it hands over later overlaps dc_Uninit.
    takeIncoming();
    endThread();
}

void DzelSession::endThread()
{
    if (ending) {
        return;
    }
    ending = true;
    quitTimer->stop();
    g_thread->quit();
}

void DzelSession::threadFinished()
{
    // Events taken in on the loop's last turns, and those handed over since, are stored with the caches, in one
    // write.
    {
        std::lock_guard<std::mutex> lock(incomingMutex);
        cachedEvents.append(std::exchange(incoming, {}));
    }
    storedCacheEvents();
    // The store and the network manager go with the thread whose objects they hold; whatever the store holds
    // is on disk by now, and no reply is left running.
    DzelEventStore::release();
    DzelHttpMgr::release();
}

} // namespace dzelsdk
