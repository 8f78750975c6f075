#ifndef NUBOKIT_API_APIPROCESSRESULT_H
#define NUBOKIT_API_APIPROCESSRESULT_H

// The progress side of a file transfer's adapter: forwards the transport's progress to the caller's
// INuboProcessCallback and answers the transport's cancel question from a token that the caller may set.

#include <memory>

#include "http/iprocesscallback.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/inubocallback.h"

class ApiProcessResult : public IProcessCallback {
public:
    // Hands the caller the weak reference to this transfer's cancel token through setCancelLife.
    explicit ApiProcessResult(std::weak_ptr<nubokit::INuboProcessCallback> callback);
    ~ApiProcessResult() override;

    // Forwarded only when `done` grew past the last report: a transfer that restarts from 0 stays silent
    // until it passes what was already reported. Called on the transferring thread only.
    void onProcess(double total, double done) override;
    // The token's flag alone; the caller's own isCanceled() does not stop a running transfer.
    bool isCanceled() override;
    virtual void onUploadPrepareBegin();
    virtual void onUploadPrepareEnd();

private:
    double m_lastDone = -1.0;
    std::weak_ptr<nubokit::INuboProcessCallback> m_processCallback;
    std::shared_ptr<nubokit::NuboProcessCancel> m_cancel;
};

// The adapters of file tasks: result and progress parts built over one caller callback.
class ApiFileTaskResultVoid : public ApiTaskResultVoid, public ApiProcessResult {
public:
    explicit ApiFileTaskResultVoid(const std::weak_ptr<nubokit::INuboFileCallbackVoid>& callback)
        : ApiTaskResultVoid(callback), ApiProcessResult(callback)
    {}
};

template <typename T> class ApiFileTaskResult : public ApiTaskResult<T>, public ApiProcessResult {
public:
    explicit ApiFileTaskResult(const std::weak_ptr<nubokit::INuboFileCallback<T>>& callback)
        : ApiTaskResult<T>(callback), ApiProcessResult(callback)
    {}
};

#endif
