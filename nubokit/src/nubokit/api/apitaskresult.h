#ifndef NUBOKIT_API_APITASKRESULT_H
#define NUBOKIT_API_APITASKRESULT_H

// The result adapters: what a task reports to, turned into calls of the caller's callback. An API operation
// makes one with `new` and hands it to its task, which owns and deletes it. The adapter holds the caller's
// callback only weakly: once the caller has dropped it, every report is dropped too, and the work still
// runs to its end. Adapters take no locks; they are called on the thread that runs the task.

#include <memory>
#include <string>
#include <utility>

#include "json/jsonqtvalue.h"
#include "nubokit/api/jsonresultparser.h"
#include "nubokit/inubocallback.h"
#include "nubokit/inubotasklistener.h"

// The base of every adapter: the task's listener, its cancel query and whether it wants a pool thread.
template <typename T> class ApiTaskCallback : public NuboTaskListener<T>, public nubokit::ICancelRooter {
public:
    // Read once by the executing side: true queues the task on an SDK pool, false runs it on the calling
    // thread.
    bool isTaskAsync() const { return m_taskAsync; }
    void setTaskAsync(bool taskAsync) { m_taskAsync = taskAsync; }

private:
    bool m_taskAsync = true;
};

// An adapter over INuboCallback<T> whose task produces R.
template <typename T, typename R> class ApiTaskResultBase : public ApiTaskCallback<R> {
public:
    explicit ApiTaskResultBase(const std::weak_ptr<nubokit::INuboCallback<T>>& callback) : m_callback(callback)
    {
        // A callback that is already gone keeps the flag true: the task runs on a pool and reports nowhere.
        if (auto alive = m_callback.lock()) {
            this->setTaskAsync(alive->isAsync());
        }
    }

    // At most once: when the caller's onFailed throws (say after its onSuccessed threw), the task reports
    // that exception as its failure, and the caller must not hear it a second time.
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        if (m_failureReported) {
            return;
        }
        m_failureReported = true;
        if (auto alive = m_callback.lock()) {
            alive->onFailed(code, result, msg);
        }
    }

    // A task whose caller has gone still runs; only its reports are dropped.
    bool isCanceled() override
    {
        auto alive = m_callback.lock();
        return alive ? alive->isCanceled() : false;
    }

protected:
    std::weak_ptr<nubokit::INuboCallback<T>> m_callback;

private:
    bool m_failureReported = false;
};

// Hands the task's own result over unchanged.
template <typename T> class ApiTaskResult : public ApiTaskResultBase<T, T> {
public:
    explicit ApiTaskResult(const std::weak_ptr<nubokit::INuboCallback<T>>& callback) : ApiTaskResultBase<T, T>(callback)
    {}

    void onSuccessed(const T& result) override
    {
        if (auto alive = this->m_callback.lock()) {
            alive->onSuccessed(result);
        }
    }
};

// Turns the accepted JSON reply into T with Parser, a function object called once per reply.
template <typename T, typename Parser> class ApiTaskJsonResult : public ApiTaskResultBase<T, JsonQtValue> {
public:
    ApiTaskJsonResult(const std::weak_ptr<nubokit::INuboCallback<T>>& callback, const Parser& parser)
        : ApiTaskResultBase<T, JsonQtValue>(callback), m_parser(parser)
    {}

    // A reply that does not parse, and an exception from the caller's own onSuccessed, both reach the caller
    // as onFailed(200, "", reply text with its secrets masked): the second after the success report
    // began.
    void onSuccessed(const JsonQtValue& reply) override
    {
        auto alive = this->m_callback.lock();
        if (!alive) {
            return;
        }
        try {
            alive->onSuccessed(m_parser(reply));
        } catch (...) {
            this->onFailed(200, std::string(), nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, reply));
        }
    }

private:
    Parser m_parser;
};

// An adapter over INuboCallbackVoid: any accepted reply is a success.
class ApiTaskResultVoid : public ApiTaskCallback<JsonQtValue> {
public:
    explicit ApiTaskResultVoid(std::weak_ptr<nubokit::INuboCallbackVoid> callback);

    void onFailed(int code, const std::string& result, const std::string& msg) override;
    void onSuccessed(const JsonQtValue& reply) override;
    bool isCanceled() override;

private:
    std::weak_ptr<nubokit::INuboCallbackVoid> m_callback;
    bool m_failureReported = false;
};

template <typename T> class ApiTaskResultFromJson : public ApiTaskJsonResult<T, FromJsonObject<T>> {
public:
    explicit ApiTaskResultFromJson(const std::weak_ptr<nubokit::INuboCallback<T>>& callback)
        : ApiTaskJsonResult<T, FromJsonObject<T>>(callback, FromJsonObject<T>())
    {}
};

template <typename List, typename Vector>
class ApiTaskResultFromJsons : public ApiTaskJsonResult<Vector, FromJsonObjects<List, Vector>> {
public:
    explicit ApiTaskResultFromJsons(const std::weak_ptr<nubokit::INuboCallback<Vector>>& callback)
        : ApiTaskJsonResult<Vector, FromJsonObjects<List, Vector>>(callback, FromJsonObjects<List, Vector>())
    {}
};

template <typename T, typename Arg>
class ApiTaskResultFromJsonArg : public ApiTaskJsonResult<T, FromJsonObjectArg<T, Arg>> {
public:
    ApiTaskResultFromJsonArg(const std::weak_ptr<nubokit::INuboCallback<T>>& callback, const Arg& arg)
        : ApiTaskJsonResult<T, FromJsonObjectArg<T, Arg>>(callback, FromJsonObjectArg<T, Arg>(arg))
    {}
};

#endif
