/*
 * Turns a filled builder into a request and runs it, either blocking with the reply left in a
 * JsonQtDoc, or as a task that reports to an adapter. The callback overloads feed one another:
 * builder to request, request to task, task to a pool or a direct run. Ownership travels between
 * them in raw pointers, so each step keeps them in a unique_ptr until the next owner exists.
 */
#include "nubokit/api/apisignrequest.h"

#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/model/session/session.h"
#include "nubokit/model/session/signkeypair.h"
#include "nubokit/nuboconstants.h"
#include "nubokit/strategy/retrystrategy.h"
#include "nubokit/task/nuborequesttask.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"

const nubokit::SignKeyPair ApiSignRequest::EMPTY_KEY_PAIR;

ApiSignRequest::ApiSignRequest(nubokit::TaskType type) : m_type(type)
{}

ApiSignRequest::~ApiSignRequest() = default;

std::unique_ptr<SignReqBuilder> ApiSignRequest::createReqBuilder(SignReqBuilder::Req method,
                                                                 const nubokit::Session* session)
{
    return createReqBuilder(getServer(), method, session);
}

std::unique_ptr<SignReqBuilder> ApiSignRequest::createReqBuilder(const std::string& server, SignReqBuilder::Req method,
                                                                 const nubokit::Session* session)
{
    std::unique_ptr<SignReqBuilder> builder(
        new SignReqBuilder(server, session ? session->getKeyPair() : EMPTY_KEY_PAIR, method));
    if (session) {
        // The call holds the session: an echo of its id or its login token is masked too.
        builder->addSecretValue(session->getZorvSid()).addSecretValue(session->getLoginToken());
    }
    return builder;
}

void ApiSignRequest::execute(SignReqBuilder& builder, JsonQtDoc& doc)
{
    execute(builder, false, gDefaultRooter, doc);
}

void ApiSignRequest::execute(SignReqBuilder& builder, bool ipListRetry, nubokit::ICancelRooter& rooter, JsonQtDoc& doc)
{
    std::unique_ptr<Request> request = builder.buildRequest();
    if (ipListRetry) {
        // Only a bare pointer goes into the call below, so the strategy is owned here and lives
        // until the attempts have ended or thrown.
        std::unique_ptr<RetryStrategy> strategy(nubokit::createCircleMixIp(request->getServer()));
        ApiRequest::execute(*request, strategy.get(), rooter, doc);
    } else {
        ApiRequest::execute(*request, rooter, doc);
    }
}

void ApiSignRequest::execute(SignReqBuilder& builder, ApiTaskCallback<JsonQtValue>* callback)
{
    execute(builder, false, callback);
}

void ApiSignRequest::execute(SignReqBuilder& builder, bool ipListRetry, ApiTaskCallback<JsonQtValue>* callback)
{
    std::unique_ptr<ApiTaskCallback<JsonQtValue>> adapter(callback);
    // Checked before buildRequest, which would throw for a refused segment; here the refusal has
    // to arrive through the callback instead.
    if (!builder.refusal().empty()) {
        NuboTask* refused = new NuboFailedTask(m_type, nubokit::INVALID_ARGUMENT_RESULT, builder.refusal(), 0,
                                               adapter.get(), adapter.get());
        // Released only once the task exists: if creating it throws, the adapter is still deleted
        // here. The raw callback stays valid for the next call because the task has not run yet.
        adapter.release();
        execute(refused, callback);
        return;
    }
    std::unique_ptr<Request> request = builder.buildRequest();
    execute(request.release(), ipListRetry, adapter.release());
}

void ApiSignRequest::execute(Request* request, bool ipListRetry, ApiTaskCallback<JsonQtValue>* callback)
{
    std::unique_ptr<Request> ownedRequest(request);
    std::unique_ptr<ApiTaskCallback<JsonQtValue>> adapter(callback);
    // The task gets the same adapter as listener and as cancel query. Both pointers stay guarded
    // until it has been created.
    NuboTask* task = createTask(ownedRequest.get(), ipListRetry, adapter.get());
    ownedRequest.release();
    adapter.release();
    execute(task, callback);
}

NuboTask* ApiSignRequest::createTask(Request* request, bool ipListRetry, ApiTaskCallback<JsonQtValue>* callback)
{
    return new NuboRequestTask(m_type, request, ipListRetry, callback, callback);
}

void ApiSignRequest::execute(NuboTask* task, ApiTaskCallback<JsonQtValue>* callback)
{
    // A null callback counts as synchronous. The flag is read before start, because a pool thread
    // may finish the task and delete it with its adapter at once; neither may be touched
    // afterwards.
    if (callback && callback->isTaskAsync()) {
        NuboThreadPoolManager::instance()->start(task);
        return;
    }
    std::unique_ptr<NuboTask> owned(task);
    owned->run();
}
