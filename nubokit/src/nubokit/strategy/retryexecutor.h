#ifndef NUBOKIT_STRATEGY_RETRYEXECUTOR_H
#define NUBOKIT_STRATEGY_RETRYEXECUTOR_H

// Runs one request over the targets of a retry strategy: before each attempt the request is pointed at the
// next target; every outcome goes to the strategy and to an optional listener; only failures that say
// needRetry() move on, at once, without a pause. One executor serves one run on one thread.

#include "http/response.h"
#include "nubokit/inubotasklistener.h"

class JsonQtDoc;
class NuboException;
class Request;
class RetryStrategy;
class RsSniffer;

class IExecutorListener {
public:
    virtual ~IExecutorListener() = default;
    virtual void beforeExecute(const RsSniffer& sniffer, const Request& request, int attempt) = 0;
    // `error` is null after a success.
    virtual void afterExecute(const RsSniffer& sniffer, const Request& request, const NuboException* error,
                              int attempt) = 0;
};

class RetryExecutor {
public:
    // Borrows the cancel query; null: never cancelled.
    explicit RetryExecutor(nubokit::ICancelRooter* rooter) : m_rooter(rooter) {}
    virtual ~RetryExecutor() = default;

    // One attempt: fills `doc` with the accepted reply and returns the response, or throws.
    virtual Response execute(Request& request, JsonQtDoc& doc) = 0;

    // The response of the first attempt that succeeds. Throws NuboException "retry strategy failed"
    // (code 0) when no attempt could be made (no target, or already cancelled); the last attempt's own
    // exception when the failure may not be retried, no target is left or the query cancels between
    // attempts; "unknown exception." (code 0) for an exception outside the family. The strategy stays
    // the caller's.
    Response run(RetryStrategy* strategy, Request& request, JsonQtDoc& doc);

    bool isCanceled();
    // A target remains and, asked only then, the run is not cancelled.
    bool canSniffer(RsSniffer& sniffer);
    void beforeExecute(const RsSniffer& sniffer, const Request& request, int attempt);
    void afterExecute(const RsSniffer& sniffer, const Request& request, const NuboException* error, int attempt);

protected:
    // Owned by the subclass that sets it.
    void setListener(IExecutorListener* listener) { m_listener = listener; }

private:
    nubokit::ICancelRooter* m_rooter;
    IExecutorListener* m_listener = nullptr;
};

#endif
