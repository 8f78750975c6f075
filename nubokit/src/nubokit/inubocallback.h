#ifndef NUBOKIT_INUBOCALLBACK_H
#define NUBOKIT_INUBOCALLBACK_H

// The callbacks through which every SDK operation reports. The caller owns each callback in a
// std::shared_ptr and hands the operation a std::weak_ptr; the SDK holds it strongly only for the length of
// one call into it, so a caller that drops its callback simply hears nothing more.
//
// Threads: when isAsync() answers true, every call comes from an SDK pool thread; when it answers false, the
// operation runs on the calling thread and has reported before it returns. Progress comes from the thread
// that runs the transfer.

#include <atomic>
#include <memory>
#include <string>

namespace nubokit {

// The cancel token of one transfer. The SDK owns it; the caller gets a weak reference through
// INuboProcessCallback::setCancelLife and cancels by setting `canceled` from any thread.
class NuboProcessCancel {
public:
    bool isCanceled() const { return canceled.load(); }

    std::atomic<bool> canceled{false};
};

template <typename T> class INuboCallback {
public:
    virtual ~INuboCallback() = default;
    // True asks the SDK to drop the work before it starts.
    virtual bool isCanceled() = 0;
    virtual void onSuccessed(const T& result) = 0;
    // code: the HTTP status (0 without a reply); result: the server's error text; msg: its message or the body.
    virtual void onFailed(int code, const std::string& result, const std::string& msg) = 0;
    virtual bool isAsync() { return true; }
};

class INuboCallbackVoid {
public:
    virtual ~INuboCallbackVoid() = default;
    virtual bool isCanceled() = 0;
    virtual void onSuccessed() = 0;
    virtual void onFailed(int code, const std::string& result, const std::string& msg) = 0;
    virtual bool isAsync() { return true; }
};

class INuboProcessCallback {
public:
    virtual ~INuboProcessCallback() = default;
    // Called on the transferring thread, only when `done` grew since the last report.
    virtual void onProcess(double total, double done) = 0;
    // Around the measuring and digesting of a file before its upload.
    virtual void onUploadPrepareBegin() {}
    virtual void onUploadPrepareEnd() {}

    // The SDK hands over the transfer's cancel token here before the transfer starts.
    void setCancelLife(std::weak_ptr<NuboProcessCancel> cancelLife) { m_cancelLife = std::move(cancelLife); }

protected:
    // Lock it and set `canceled` to stop the transfer; it is expired once the transfer has ended.
    std::weak_ptr<NuboProcessCancel> m_cancelLife;
};

class INuboFileCallbackVoid : public INuboCallbackVoid, public INuboProcessCallback {};

template <typename T> class INuboFileCallback : public INuboCallback<T>, public INuboProcessCallback {};

} // namespace nubokit

#endif
