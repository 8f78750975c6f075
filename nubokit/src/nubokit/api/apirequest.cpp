#include "nubokit/api/apirequest.h"

#include <memory>

#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apirequestresult.h"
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

Response ApiRequestRetryExec::execute(Request& request, JsonQtDoc& doc)
{
    Response response = request.execute();
    ApiRequestResult::parseResponse(response, doc);
    return response;
}
