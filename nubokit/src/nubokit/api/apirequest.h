#ifndef NUBOKIT_API_APIREQUEST_H
#define NUBOKIT_API_APIREQUEST_H

// Runs one finished Request through its attempts over the host's address list, judging each reply with
// ApiRequestResult. Usable on its own: the object-store clients run their own requests through the same
// static forms. Everything happens on the calling thread; failures are thrown as the NuboException family.

#include <memory>
#include <string>

#include "exception/nuboexception.h"
#include "http/response.h"
#include "json/jsonqtvalue.h"
#include "nubokit/inubotasklistener.h"
#include "nubokit/secretexit.h"
#include "nubokit/strategy/retryexecutor.h"

class JsonQtDoc;
class Request;
class RetryStrategy;

class ApiRequest {
public:
    virtual ~ApiRequest() = default;

    // Never cancelled; 2 address-list targets.
    static Response execute(Request& request, JsonQtDoc& doc);
    // 2 address-list targets (nubokit::createDefault for the request's server).
    static Response execute(Request& request, nubokit::ICancelRooter& rooter, JsonQtDoc& doc);
    // Over the given strategy, which stays the caller's. Returns the response of the attempt that
    // succeeded, with its reply in `doc`.
    static Response execute(Request& request, RetryStrategy* strategy, nubokit::ICancelRooter& rooter, JsonQtDoc& doc);

    // T::fromJsonObject of the value; anything it throws becomes a NuboJsonException with the value's text,
    // masked for the caller.
    template <typename T> static T fromJson(const JsonQtValue& value)
    {
        try {
            return T::fromJsonObject(value);
        } catch (...) {
            throw NuboJsonException(nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, value));
        }
    }

    // T::fromJsonObject(value, arg), failing as fromJson does.
    template <typename T, typename Arg> static T fromJsonArg(const JsonQtValue& value, const Arg& arg)
    {
        try {
            return T::fromJsonObject(value, arg);
        } catch (...) {
            throw NuboJsonException(nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, value));
        }
    }
};

// The attempt of API requests: the transfer, then the reply check into the caller's document.
class ApiRequestRetryExec : public RetryExecutor {
public:
    explicit ApiRequestRetryExec(nubokit::ICancelRooter* rooter);
    ~ApiRequestRetryExec() override;

    Response execute(Request& request, JsonQtDoc& doc) override;

private:
    std::unique_ptr<IExecutorListener> m_executorListener;
};

// Watches the attempts of API requests; the request dump already records each of them.
class RetryExecutorListener : public IExecutorListener {
public:
    void beforeExecute(const RsSniffer& sniffer, const Request& request, int attempt) override {}
    void afterExecute(const RsSniffer& sniffer, const Request& request, const NuboException* error,
                      int attempt) override
    {}
};

#endif
