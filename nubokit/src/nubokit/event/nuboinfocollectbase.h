#ifndef NUBOKIT_EVENT_NUBOINFOCOLLECTBASE_H
#define NUBOKIT_EVENT_NUBOINFOCOLLECTBASE_H

// The one sender of usage events. An event is a name and at most ten text parameters; the sender puts the
// installation's identity in front (p0 device id, p1 app-platform UID, p2 application version, p3 the
// name), numbers the parameters from p4, packs everything into one query text, encodes it in Base64 and
// sends it as one unsigned plain-HTTP GET to the usage-event server of the deployment, on the event pool.
// An event whose send fails waits in memory; every later successful send takes the most recently queued
// one out and sends it again.
//
// Threads: sendInfo returns as soon as the request task is queued; completions run on event-pool threads.
// The resend queue is guarded by its own mutex; the send switch is atomic.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "json/jsonqtvalue.h"
#include "nubokit/api/apisignrequest.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/inubocallback.h"
#include "thread/nubomutex.h"

// One queued event.
class NuboInfoCollectBean {
public:
    NuboInfoCollectBean(std::string event, std::vector<std::string> params)
        : event(std::move(event)), params(std::move(params))
    {}

    std::string event;
    std::vector<std::string> params;
};

class NuboInfoCollectBase : public ApiSignRequest {
public:
    // The process's sender, built on first use (which reads the identity texts) and never destroyed, since
    // event-pool threads may still complete a send while the process exits.
    static NuboInfoCollectBase* instance();

    // A sender of its own, for tests; the SDK uses instance(). Reads the context's identity texts now:
    // later changes of the context are not seen. Must outlive the sends it queued.
    NuboInfoCollectBase();
    ~NuboInfoCollectBase() override;

    // Events passed while sending is off are dropped, not queued. On until switched off.
    void setSend(bool send);
    // The usage-event server of the deployment ("usageEvents"): scheme and host, plain HTTP.
    std::string getServer() override;

    // The Base64 of "p0=..&p1=..&p2=..&p3=<event>&p4=..&pnum=<4 + parameters>&action=nubokit&dm=...",
    // names and values inserted unescaped, each parameter masked as an event field (secretexit.h). Throws
    // NuboException when the app-platform UID is not one the configuration accepts (after one error block in the
    // task log), or for more than ten parameters.
    std::string packCollectInfoUrl(const std::string& event, const std::vector<std::string>& params);
    // Queues one send on the event pool and returns; throws what packCollectInfoUrl throws. Network and
    // server failures never reach the caller: they queue the event for a resend.
    void sendInfo(const std::string& event, const std::vector<std::string>& params);

    void pushCollect(NuboInfoCollectBean bean);
    // Removes and returns the most recently queued event; an empty event when there is none.
    NuboInfoCollectBean popCollect();
    bool isCollectEmpty();
    // After a successful send: takes the most recently queued event, if any, and sends it again. Testing
    // and taking happen under one hold of the queue mutex, so two completions never resend one event.
    void resendCollect();

private:
    NuboInfoCollectBase(const NuboInfoCollectBase&) = delete;
    NuboInfoCollectBase& operator=(const NuboInfoCollectBase&) = delete;

    const std::string m_dm;
    const std::string m_v;
    const std::string m_deviceId;
    const std::string m_appVersion;
    const std::string m_platformUId;
    const std::string m_action;
    NuboMutex m_collectsMutex;
    std::vector<NuboInfoCollectBean> m_collects;
    std::atomic<bool> m_send;
};

// The callback of one send; it carries a copy of the event for the resend queue.
class NuboInfoCollectCallback : public nubokit::INuboCallbackVoid {
public:
    NuboInfoCollectCallback(NuboInfoCollectBase* sender, std::string event, std::vector<std::string> params);

    bool isCanceled() override { return false; }
    // Resends the most recently queued event.
    void onSuccessed() override;
    // Queues this event at the end of the resend queue; the code and texts are not used.
    void onFailed(int code, const std::string& result, const std::string& message) override;

    std::string event;
    std::vector<std::string> params;

private:
    NuboInfoCollectBase* m_sender;
};

// The adapter of one send's task: owns its callback and ignores the reply's content.
class NuboInfoCollectTaskResultVoid : public ApiTaskCallback<JsonQtValue> {
public:
    explicit NuboInfoCollectTaskResultVoid(NuboInfoCollectCallback* callback) : m_callback(callback) {}

    void onFailed(int code, const std::string& result, const std::string& message) override;
    void onSuccessed(const JsonQtValue& reply) override;
    bool isCanceled() override;

private:
    std::unique_ptr<NuboInfoCollectCallback> m_callback;
};

#endif
