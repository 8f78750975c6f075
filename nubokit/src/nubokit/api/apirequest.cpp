#include "nubokit/api/apirequest.h"

#include <memory>

#include "exception/nubohttpexception.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apirequestresult.h"
#include "nubokit/secretexit.h"
#include "nubokit/secretvalues.h"
#include "nubokit/strategy/retrystrategy.h"

Response ApiRequest::execute(Request& request, JsonQtDoc& doc)
{
    return execute(request, gDefaultRooter, doc);
}

Response ApiRequest::execute(Request& request, nubokit::ICancelRooter& rooter, JsonQtDoc& doc)
{
    std::unique_ptr<RetryStrategy> strategy(nubokit::createDefault(request.getServer()));
    return execute(request, strategy.get(), rooter, doc);
}

Response ApiRequest::execute(Request& request, RetryStrategy* strategy, nubokit::ICancelRooter& rooter, JsonQtDoc& doc)
{
    ApiRequestRetryExec executor(&rooter);
    return executor.run(strategy, request, doc);
}

ApiRequestRetryExec::ApiRequestRetryExec(nubokit::ICancelRooter* rooter)
    : RetryExecutor(rooter), m_executorListener(new RetryExecutorListener())
{
    setListener(m_executorListener.get());
}

ApiRequestRetryExec::~ApiRequestRetryExec() = default;

namespace {

// libcurl's code and its text, which may hold the URL and so a secret of it.
std::string transportMessage(int curlCode, const std::string& text)
{
    return nubokit::maskForExit(nubokit::TextExit::ExceptionMessage,
                                "libcurl error " + std::to_string(curlCode) + ": " + text)
        .text();
}

} // namespace

Response ApiRequestRetryExec::execute(Request& request, JsonQtDoc& doc)
{
    // What is built from the reply is masked by the request's values too; they stay with the call that runs it.
    const nubokit::CallSecretScope secrets(request.secretValues());
    Response response;
    try {
        response = request.execute();
    } catch (const NuboHttpException& e) {
        throw NuboHttpException(e.getErrType(), static_cast<CURLcode>(e.getCurlCode()), e.getCode(),
                                transportMessage(e.getCurlCode(), e.what()));
    }
    if (response.curlCode() != CURLE_OK) {
        // A transport failure that the transport hands back rather than throws (a reset inside an HTTP/2
        // body, a body that does not inflate): a failure of the transfer, never a reply to be judged, whose
        // part of a body could only mislead.
        throw NuboHttpException(NuboHttpException::TRANSFER_FAILURE, static_cast<CURLcode>(response.curlCode()),
                                response.httpCode(), transportMessage(response.curlCode(), request.getCurlError()));
    }
    ApiRequestResult::parseResponse(response, doc);
    return response;
}
