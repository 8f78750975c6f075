/*
 * Runs a task's work inside a log block and turns its failures into callbacks. run() sets up the
 * masking and opens the block, runImpl() checks for a cancel and calls the subclass's perform(),
 * and onTaskFail() passes an exception to the listener and then to the echo. run() closes the
 * block whether runImpl() returns or throws. Success is reported by perform() itself, not here.
 * Tasks share a static abort flag and an id counter, both atomic so that several threads can use
 * them.
 */
#include "nubokit/task/nubotask.h"

#include <chrono>
#include <exception>
#include <typeinfo>

#include "exception/nubohttpexception.h"
#include "json/jsonqtvalue.h"
#include "exception/nuboexception.h"
#include "nubokit/event/nuboevent.h"
#include "nubokit/event/nubologinevent.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/secretexit.h"
#include "nubokit/secretvalues.h"
#include "utils/stringutil.h"

namespace nubokit {

// The names are string literals, so the pointer stays valid and must not be freed. An unlisted
// value gives a name too, never null.
const char* taskTypeToStr(TaskType type)
{
    switch (type) {
    case TASK_TYPE_ACCOUNT:
        return "task_account";
    case TASK_TYPE_KWEL:
        return "task_kwel";
    case TASK_TYPE_UPLOAD:
        return "task_upload";
    case TASK_TYPE_DOWNLOAD:
        return "task_download";
    case TASK_TYPE_INFOCOLLECT:
        return "task_infocollect";
    default:
        return "task_unknown";
    }
}

} // namespace nubokit

namespace {

// getTickCount() counts microseconds, so this many ticks make a second.
const double TICKS_PER_SECOND = 1000000.0;

} // namespace

// Handed to onSuccessed() by tasks that have no result to give, such as the downloads.
const JsonQtValue JSON_VOID_VALUE;

std::atomic<bool> NuboTask::m_abort(false);
// fetch_add() answers the value before the addition, so the first task gets id 0, and tasks built
// at the same time on different threads get different ids.
std::atomic<int64_t> NuboTask::sid(0);

NuboTaskEcho::NuboTaskEcho()
{
    // Starts the wait at construction, so the tick is valid even if onTaskBeginWait() is not
    // called again.
    onTaskBeginWait();
}

void NuboTaskEcho::onTaskBeginWait()
{
    m_beginWaitTick = getTickCount();
}

void NuboTaskEcho::onTaskBegin(int taskId, nubokit::TaskType type)
{
    NuboTaskLog::onTaskBegin(static_cast<unsigned long>(taskId), nubokit::taskTypeToStr(type),
                             type == nubokit::TASK_TYPE_INFOCOLLECT);
    // The tick is read but not reset, because the login events are given it later.
    echo("time waited:" + nubokit::toString(static_cast<unsigned long long>(elpaseTime(m_beginWaitTick))) + "ms",
         nubokit::NUBOTASK_LOG_DEBUG);
}

void NuboTaskEcho::onTaskCanceled()
{
    echo("on task cancel:-{", nubokit::NUBOTASK_LOG_ERR);
    echo("result: canceled, message: task canceled}-", nubokit::NUBOTASK_LOG_DEBUG);
}

void NuboTaskEcho::onTaskExecption(const NuboException& e, nubokit::TaskSubType sub)
{
    // Compares exact types: the four classes named here are left out of this log, but a class
    // derived from one of them would still be written.
    const std::type_info& type = typeid(e);
    if (type != typeid(NuboHtmlException) && type != typeid(NuboHttpException) && type != typeid(NuboResultException) &&
        type != typeid(NuboXmlException)) {
        // Both pointers are tested before they are joined to a string, which a null pointer would
        // break.
        const char* result = e.getResult();
        const char* message = e.what();
        echo("on task exception:-{", nubokit::NUBOTASK_LOG_ERR);
        echo("code: " + nubokit::toString(e.getCode()) + ", result:" + (result ? result : "unknown") +
                 ", message: " + (message ? message : "unknown"),
             nubokit::NUBOTASK_LOG_DEBUG);
        echo("}-", nubokit::NUBOTASK_LOG_DEBUG);
    }
    // Stands outside the type test above, so a failed login can send its event for the four
    // unlogged types too. An empty fail type sends none.
    if (nubokit::isAccountLogin(sub)) {
        try {
            if (!NuboEvent::getFailType(e).empty()) {
                NuboLoginEvent::loginException(e, static_cast<unsigned long>(m_beginWaitTick));
            }
        } catch (const std::exception&) {
            // Only an invalid app-platform UID gets here; the sender has logged it already.
        }
    }
}

void NuboTaskEcho::onTaskExecption(const std::string& result, const std::string& message)
{
    echo("on task fail:-{", nubokit::NUBOTASK_LOG_ERR);
    // Both texts can be empty: run() has no result name to give and, for an exception of unknown
    // type, no message either.
    echo("result:" + (result.empty() ? std::string("unknown") : result) +
             ", message: " + (message.empty() ? std::string("unknown") : message),
         nubokit::NUBOTASK_LOG_DEBUG);
    echo("}-", nubokit::NUBOTASK_LOG_DEBUG);
}

void NuboTaskEcho::onTaskEnd(bool ok, nubokit::TaskSubType sub)
{
    // The block is closed before the login event is sent, so lines logged by the event come after
    // it.
    NuboTaskLog::onTaskEnd();
    if (ok && nubokit::isAccountLogin(sub)) {
        try {
            NuboLoginEvent::loginSuccess(static_cast<unsigned long>(m_beginWaitTick));
        } catch (const std::exception&) {
            // Only an invalid app-platform UID gets here; the sender has logged it already.
        }
    }
}

uint64_t NuboTaskEcho::getTickCount()
{
    // Elapsed time, not processor time: a login or a transfer that waits on the network is measured whole.
    const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(sinceStart).count());
}

uint64_t NuboTaskEcho::elpaseTime(uint64_t tick)
{
    // The subtraction is unsigned, so `tick` must come from an earlier getTickCount(); the steady
    // clock does not run backwards, and the difference cannot wrap.
    const double ticks = static_cast<double>(getTickCount() - tick);
    // 2500000 ticks give 2.5 seconds and so 2500 ms. The division is done in double to keep parts
    // of a second; the cast then drops what is left, so 1500 ticks give 1 ms.
    return static_cast<uint64_t>(ticks / TICKS_PER_SECOND * 1000.0);
}

void NuboTaskEcho::echo(const std::string& text, int level)
{
    NuboTaskLog::onTaskDetail(text, level);
}

void NuboTaskEcho::echo(const char* text, int level)
{
    NuboTaskLog::onTaskDetail(text ? std::string(text) : std::string(), level);
}

// Takes over the listener and the echo, which the destructor deletes; the cancel query is only
// borrowed.
NuboTask::NuboTask(nubokit::TaskType type, INuboTaskListener* listener, nubokit::ICancelRooter* rooter,
                   INuboTaskEcho* echo)
    : m_rooter(rooter),
      m_listener(listener),
      m_echo(echo),
      m_type(type),
      m_subType(nubokit::TASK_SUB_TYPE_NONE),
      m_id(sid.fetch_add(1))
{}

NuboTask::~NuboTask()
{
    // The query may be the listener object itself, as in the download tasks, so it is let go
    // before that object is deleted and is not deleted on its own.
    m_rooter = nullptr;
    delete m_echo;
    delete m_listener;
}

void NuboTask::run()
{
    // Everything that the task's work, its failure, its log and its events write is masked by the values of its
    // call, and by those of the requests it runs.
    const nubokit::CallSecretScope secrets(secretValues());
    // The masking scope above is declared first and so ends last, after the block's closing line
    // and any event sent with it.
    INuboTaskEcho* echo = taskEcho();
    echo->onTaskBegin(static_cast<int>(m_id), m_type);
    bool ok = false;
    try {
        ok = runImpl();
    } catch (const std::exception& e) {
        // The listener's own onFailed threw: the task's block still closes before the throw goes on.
        echo->onTaskExecption(std::string(), e.what());
        echo->onTaskEnd(false, m_subType);
        throw;
    } catch (...) {
        echo->onTaskExecption(std::string(), std::string());
        echo->onTaskEnd(false, m_subType);
        throw;
    }
    echo->onTaskEnd(ok, m_subType);
}

bool NuboTask::runImpl()
{
    // Asked once, before the work; a cancel that comes later is for perform() to notice. On this
    // path the cancel is only logged and the listener is not called.
    if (checkCanceled()) {
        taskEcho()->onTaskCanceled();
        return false;
    }
    try {
        perform();
        // Means that perform() returned. Its onSuccessed() call lies inside the try as well, so an
        // exception from that callback ends in the handlers below.
        return true;
    } catch (const NuboException& e) {
        // This handler comes first so that the code, the result name and the exact type survive;
        // the two below wrap the failure in a plain NuboException with code 0.
        onTaskFail(e);
    } catch (const std::exception& e) {
        // Outside the family: a failure of the work all the same, reported rather than let loose.
        onTaskFail(NuboException(e.what(), 0));
    } catch (...) {
        onTaskFail(NuboException("unknown exception.", 0));
    }
    return false;
}

bool NuboTask::checkCanceled()
{
    // The abort flag is static: once set, it stops each task that asks afterwards, whatever its
    // own query says.
    return (m_rooter && m_rooter->isCanceled()) || m_abort.load();
}

void NuboTask::onTaskFail(const NuboException& e)
{
    const char* result = e.getResult();
    const char* message = e.what();
    // Goes through the virtual getter, which subclasses override with their own listener type.
    // Without a listener the failure is only logged.
    if (INuboTaskListener* listener = taskListener()) {
        // What the caller hears leaves the SDK here, whatever built the exception.
        listener->onFailed(
            e.getCode(),
            nubokit::maskForExit(nubokit::TextExit::ExceptionResult, result ? std::string(result) : std::string())
                .text(),
            nubokit::maskForExit(nubokit::TextExit::ExceptionMessage, message ? std::string(message) : std::string())
                .text());
    }
    // Reached only when onFailed() returned; if that call throws, run() writes the log entry
    // instead.
    taskEcho()->onTaskExecption(e, m_subType);
}

std::vector<std::string> NuboTask::secretValues() const
{
    // No values of its own to mask: a subclass that carries some overrides this, as
    // NuboRequestTask does with those of its request.
    return std::vector<std::string>();
}
