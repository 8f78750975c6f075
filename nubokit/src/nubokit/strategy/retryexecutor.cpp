/*
 * Walks a request through the strategy's targets until an attempt is accepted. The sniffer
 * supplies the target, execute() does the transfer, and the outcome goes first to the strategy and
 * then to the optional listener. The sniffer's position decides how long the loop can go on, so
 * the strategy must outlive the run.
 */
#include "nubokit/strategy/retryexecutor.h"

#include <memory>

#include "exception/nuboexception.h"
#include "http/request.h"
#include "nubokit/strategy/retrystrategy.h"

Response RetryExecutor::run(RetryStrategy* strategy, Request& request, JsonQtDoc& doc)
{
    std::unique_ptr<RsSniffer> sniffer(strategy->sniffer());
    int attempt = -1;
    bool canAttempt = canSniffer(*sniffer);
    for (;;) {
        // False only on the first pass, because a later pass is reached only with canAttempt true.
        // The strategy and the listener hear nothing in this case.
        if (!canAttempt) {
            throw NuboException("retry strategy failed", 0);
        }
        sniffer->sniff(request);
        // Attempts count from 0, so the second target runs with setRetryTimes(1).
        ++attempt;
        request.setRetryTimes(attempt);
        try {
            beforeExecute(*sniffer, request, attempt);
            Response response = execute(request, doc);
            strategy->onRetrySucceed(*sniffer);
            afterExecute(*sniffer, request, nullptr, attempt);
            return response;
        } catch (const NuboException& e) {
            strategy->onRetryFail(*sniffer, e);
            afterExecute(*sniffer, request, &e, attempt);
            // Asked again after each failure, since sniff() may run only while a target is left:
            // IpItr reads its current entry unchecked.
            canAttempt = canSniffer(*sniffer);
            if (!e.needRetry() || !canAttempt) {
                // A bare throw keeps the exception's own type, which NuboTaskEcho::onTaskExecption
                // compares by typeid.
                throw;
            }
        } catch (...) {
            throw NuboException("unknown exception.", 0);
        }
    }
}

bool RetryExecutor::isCanceled()
{
    return m_rooter && m_rooter->isCanceled();
}

bool RetryExecutor::canSniffer(RsSniffer& sniffer)
{
    return sniffer.canSniff() && !isCanceled();
}

void RetryExecutor::beforeExecute(const RsSniffer& sniffer, const Request& request, int attempt)
{
    if (m_listener) {
        m_listener->beforeExecute(sniffer, request, attempt);
    }
}

void RetryExecutor::afterExecute(const RsSniffer& sniffer, const Request& request, const NuboException* error,
                                 int attempt)
{
    if (m_listener) {
        m_listener->afterExecute(sniffer, request, error, attempt);
    }
}
