/*
 * Relays transfer events to a weakly held callback, locking it afresh for each event, so once the
 * caller drops it reports simply cease.
 */
#include "nubokit/api/apiprocessresult.h"

ApiProcessResult::ApiProcessResult(std::weak_ptr<nubokit::INuboProcessCallback> callback)
    : m_processCallback(std::move(callback)), m_cancel(std::make_shared<nubokit::NuboProcessCancel>())
{
    if (auto alive = m_processCallback.lock()) {
        alive->setCancelLife(m_cancel);
    }
}

ApiProcessResult::~ApiProcessResult() = default;

void ApiProcessResult::onProcess(double total, double done)
{
    auto alive = m_processCallback.lock();
    // The initial -1 lets a first report of 0 through; after 50, a repeated 50 is dropped and 51
    // passes.
    if (!alive || m_lastDone >= done) {
        return;
    }
    m_lastDone = done;
    alive->onProcess(total, done);
}

bool ApiProcessResult::isCanceled()
{
    // Still answers after the callback is gone, since this object co-owns the token.
    return m_cancel->isCanceled();
}

void ApiProcessResult::onUploadPrepareBegin()
{
    if (auto alive = m_processCallback.lock()) {
        alive->onUploadPrepareBegin();
    }
}

void ApiProcessResult::onUploadPrepareEnd()
{
    if (auto alive = m_processCallback.lock()) {
        alive->onUploadPrepareEnd();
    }
}
