/*
 * Runs an API request as a task and hands the parsed reply to a callback. perform() goes through
 * execute(), which leaves the attempts to ApiRequest, and calls onSuccessed() only when nothing
 * was thrown. A failure rises to NuboTask::runImpl(), which reports it, and NuboFailedTask uses
 * that same path.
 */
#include "nubokit/task/nuborequesttask.h"

#include "exception/nuboexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apirequest.h"
#include "nubokit/strategy/retrystrategy.h"

NuboRequestTask::NuboRequestTask(nubokit::TaskType type, Request* request, bool ipListRetry,
                                 NuboTaskListener<JsonQtValue>* listener, nubokit::ICancelRooter* rooter)
    : NuboTask(type, listener, rooter, new NuboTaskEcho()), m_request(request), m_ipListRetry(ipListRetry)
{}

NuboRequestTask::~NuboRequestTask() = default;

void NuboRequestTask::perform()
{
    JsonQtDoc doc;
    nubokit::ICancelRooter* rooter = cancelRooter();
    // The query is passed by reference from here on, so a null one is replaced by gDefaultRooter,
    // which answers false.
    execute(*m_request, rooter ? *rooter : gDefaultRooter, doc);
    if (NuboTaskListener<JsonQtValue>* listener = taskListener()) {
        listener->onSuccessed(doc);
    }
}

NuboTaskListener<JsonQtValue>* NuboRequestTask::taskListener() const
{
    // The cast holds because the constructor accepts only this listener type; a null listener
    // stays null.
    return static_cast<NuboTaskListener<JsonQtValue>*>(NuboTask::taskListener());
}

std::vector<std::string> NuboRequestTask::secretValues() const
{
    // The request is used unchecked, here and in perform(), so the task needs one that is not
    // null.
    return m_request->secretValues();
}

void NuboRequestTask::execute(Request& request, nubokit::ICancelRooter& rooter, JsonQtDoc& doc)
{
    if (m_ipListRetry) {
        // Freed on return and on a throw alike. Six addresses with the first one doubled give at
        // most 7 attempts.
        std::unique_ptr<RetryStrategy> strategy(nubokit::createCircleMixIp(request.getServer()));
        ApiRequest::execute(request, strategy.get(), rooter, doc);
    } else {
        ApiRequest::execute(request, rooter, doc);
    }
}

NuboFailedTask::NuboFailedTask(nubokit::TaskType type, const std::string& result, const std::string& message, int code,
                               INuboTaskListener* listener, nubokit::ICancelRooter* rooter)
    : NuboTask(type, listener, rooter, new NuboTaskEcho()), m_result(result), m_message(message), m_code(code)
{}

void NuboFailedTask::perform()
{
    // Throwing, rather than calling the listener, keeps the cancel check, the masking and the log
    // of NuboTask in force.
    throw NuboResultException(m_result, m_message, m_code);
}
