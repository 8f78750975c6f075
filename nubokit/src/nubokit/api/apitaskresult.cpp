/*
 * Forwards a task's outcome to a weakly held void callback, locking it anew for each report so
 * that it stays alive during that call.
 */
#include "nubokit/api/apitaskresult.h"

ApiTaskResultVoid::ApiTaskResultVoid(std::weak_ptr<nubokit::INuboCallbackVoid> callback)
    : m_callback(std::move(callback))
{
    if (auto alive = m_callback.lock()) {
        setTaskAsync(alive->isAsync());
    }
}

void ApiTaskResultVoid::onFailed(int code, const std::string& result, const std::string& msg)
{
    // At most once, as ApiTaskResultBase::onFailed.
    if (m_failureReported) {
        return;
    }
    // Set before the call, so that an onFailed that throws still counts as reported.
    m_failureReported = true;
    if (auto alive = m_callback.lock()) {
        alive->onFailed(code, result, msg);
    }
}

void ApiTaskResultVoid::onSuccessed(const JsonQtValue&)
{
    if (auto alive = m_callback.lock()) {
        alive->onSuccessed();
    }
}

bool ApiTaskResultVoid::isCanceled()
{
    auto alive = m_callback.lock();
    return alive ? alive->isCanceled() : false;
}
