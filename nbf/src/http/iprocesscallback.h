#ifndef NBF_HTTP_IPROCESSCALLBACK_H
#define NBF_HTTP_IPROCESSCALLBACK_H

// Progress and cancel of one transfer, called on the transferring thread. The caller owns the object
// and keeps it alive while the request runs.
class IProcessCallback {
public:
    virtual ~IProcessCallback() = default;
    // Bytes: the expected total and those done, both counting the request's offset.
    virtual void onProcess(double total, double done) = 0;
    // Asked at every progress report, before onProcess; true ends the transfer (libcurl code 42).
    virtual bool isCanceled() = 0;
};

#endif
