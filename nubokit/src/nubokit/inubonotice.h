#ifndef NUBOKIT_INUBONOTICE_H
#define NUBOKIT_INUBONOTICE_H

// The interface of the notice facade: the notice-settings API. The module's factory makes a new facade for
// its caller, who owns it; the facade owns the API object it lends out.

namespace nubokit {

class INuboNoticeApi;

class INuboNotice {
public:
    virtual ~INuboNotice() = default;
    // Borrowed: valid while the facade lives, the same at every call. Any thread.
    virtual INuboNoticeApi* getNoticeApi() = 0;
};

} // namespace nubokit

#endif
