/*
 * Turns an event into a GET request and keeps events whose send failed until another send gets
 * through. sendInfo packs the texts and starts the request with a task result that wraps a
 * callback; the outcome comes back through these two, to resendCollect on success or pushCollect
 * on failure. A resend goes through sendInfo as well, so its own success takes out the next queued
 * event: such a chain empties the queue one event at a time and stops at the first failure.
 */
#include "nubokit/event/nuboinfocollectbase.h"

#include <limits>

#include "exception/nuboexception.h"
#include "nubokit/event/nuboevent.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/secretexit.h"
#include "nubokit/task/nubotasktype.h"
#include "utils/base64.h"
#include "utils/deployment.h"
#include "utils/stringutil.h"

namespace {

const char* const INFOS_PATH = "/zorvv6internet/infos.ads";
const char* const INVALID_PLATFORM_UID =
    "App Platform UID is NOT valid, please correct implement INuboContext::getAppPlatformUId()";
// p4 to p13.
const size_t MAX_PARAMS = 10;
const int FIRST_PARAM = 4;

} // namespace

NuboInfoCollectBase* NuboInfoCollectBase::instance()
{
    // The first call runs the constructor, which reads the context's texts, so the configuration
    // needs its context before the first event. C++ runs this initialiser once even if several
    // threads arrive together.
    static NuboInfoCollectBase* sender = new NuboInfoCollectBase();
    return sender;
}

NuboInfoCollectBase::NuboInfoCollectBase()
    : ApiSignRequest(nubokit::TASK_TYPE_INFOCOLLECT),
      m_dm("/zorv/client/drive"),
      m_v("D1S1E1"),
      m_deviceId(NuboEvent::getDeviceId()),
      m_appVersion(NuboEvent::getEventAppVersion()),
      m_platformUId(NuboEvent::getEventAppPlatformUId()),
      m_action("nubokit"),
      m_send(true)
{}

NuboInfoCollectBase::~NuboInfoCollectBase() = default;

void NuboInfoCollectBase::setSend(bool send)
{
    m_send = send;
}

std::string NuboInfoCollectBase::getServer()
{
    // Read afresh, so that a reloaded deployment is followed.
    return Deployment::server("usageEvents");
}

std::string NuboInfoCollectBase::packCollectInfoUrl(const std::string& event, const std::vector<std::string>& params)
{
    // Checked at each send, not in the constructor, so a sender can exist with a UID that the
    // configuration rejects.
    if (!NuboConfig::instance()->isValidAppPlatform(m_platformUId)) {
        NuboTaskLog::onTaskBegin(std::numeric_limits<unsigned long>::max(),
                                 nubokit::taskTypeToStr(nubokit::TASK_TYPE_INFOCOLLECT), false);
        NuboTaskLog::onTaskDetail(INVALID_PLATFORM_UID, nubokit::NUBOTASK_LOG_ERR);
        // Ends the log block before the throw, which would otherwise leave it open.
        NuboTaskLog::onTaskEnd();
        throw NuboException(INVALID_PLATFORM_UID, 0);
    }
    if (params.size() > MAX_PARAMS) {
        throw NuboException("a usage event takes at most 10 parameters: " + event, 0);
    }
    std::string query = "p0=" + m_deviceId + "&p1=" + m_platformUId + "&p2=" + m_appVersion + "&p3=" + event;
    int number = FIRST_PARAM;
    for (const std::string& param : params) {
        // Every field of every event leaves the SDK here; Base64 would hide a secret from any later mask.
        query +=
            "&p" + nubokit::toString(number) + "=" + nubokit::maskForExit(nubokit::TextExit::EventField, param).text();
        ++number;
    }
    // After the loop, number is one past the last parameter: three parameters go out as p4, p5 and
    // p6 with pnum=7, and none gives pnum=4.
    query += "&pnum=" + nubokit::toString(number) + "&action=" + m_action + "&dm=" + m_dm;
    return nubokit::encode(reinterpret_cast<const unsigned char*>(query.data()), query.size());
}

void NuboInfoCollectBase::sendInfo(const std::string& event, const std::vector<std::string>& params)
{
    // Tested before packing, so while sending is off even an event with an invalid UID or eleven
    // parameters returns quietly instead of throwing.
    if (!m_send.load()) {
        return;
    }
    const std::string d = packCollectInfoUrl(event, params);
    // No session: the empty key pair adds no Authorization header; the peer takes unsigned requests only.
    std::unique_ptr<SignReqBuilder> builder = createReqBuilder(SignReqBuilder::GET, nullptr);
    builder->addPath(INFOS_PATH);
    builder->addParameter("v", m_v);
    builder->addParameter("d", d);
    execute(*builder, new NuboInfoCollectTaskResultVoid(new NuboInfoCollectCallback(this, event, params)));
}

void NuboInfoCollectBase::pushCollect(NuboInfoCollectBean bean)
{
    NuboMutexGuard guard(&m_collectsMutex);
    m_collects.push_back(std::move(bean));
}

NuboInfoCollectBean NuboInfoCollectBase::popCollect()
{
    NuboMutexGuard guard(&m_collectsMutex);
    if (m_collects.empty()) {
        // An empty name stands for no event. Asking isCollectEmpty first does not settle the
        // matter, since another thread may take the last event in between.
        return NuboInfoCollectBean(std::string(), std::vector<std::string>());
    }
    NuboInfoCollectBean bean = std::move(m_collects.back());
    m_collects.pop_back();
    return bean;
}

bool NuboInfoCollectBase::isCollectEmpty()
{
    NuboMutexGuard guard(&m_collectsMutex);
    return m_collects.empty();
}

void NuboInfoCollectBase::resendCollect()
{
    // Declared outside the locked block so that the event outlives the lock: sendInfo runs without
    // the mutex, and pushCollect in the handler takes it again itself.
    std::unique_ptr<NuboInfoCollectBean> bean;
    {
        NuboMutexGuard guard(&m_collectsMutex);
        if (m_collects.empty()) {
            return;
        }
        bean.reset(new NuboInfoCollectBean(std::move(m_collects.back())));
        m_collects.pop_back();
    }
    try {
        // The callback gets copies, so bean is still whole if this throws. With sending switched
        // off the call returns normally and the event is dropped.
        sendInfo(bean->event, bean->params);
    } catch (...) {
        // Not sent: the event waits for the next success instead of being lost. Nothing is thrown on: the
        // task would take it for a failure of the send that just succeeded and queue that event again.
        pushCollect(std::move(*bean));
    }
}

NuboInfoCollectCallback::NuboInfoCollectCallback(NuboInfoCollectBase* sender, std::string event,
                                                 std::vector<std::string> params)
    : event(std::move(event)), params(std::move(params)), m_sender(sender)
{}

void NuboInfoCollectCallback::onSuccessed()
{
    m_sender->resendCollect();
}

void NuboInfoCollectCallback::onFailed(int code, const std::string& result, const std::string& message)
{
    m_sender->pushCollect(NuboInfoCollectBean(event, params));
}

void NuboInfoCollectTaskResultVoid::onFailed(int code, const std::string& result, const std::string& message)
{
    m_callback->onFailed(code, result, message);
}

void NuboInfoCollectTaskResultVoid::onSuccessed(const JsonQtValue& reply)
{
    m_callback->onSuccessed();
}

// The callback's answer is fixed at false, so no send is ever reported as cancelled.
bool NuboInfoCollectTaskResultVoid::isCanceled()
{
    return m_callback->isCanceled();
}
