#ifndef NUBOKIT_INUBOMODULE_H
#define NUBOKIT_INUBOMODULE_H

// The SDK as the application sees it: one process-wide module (GetNuboModule, "nubokitmodule.h") that
// hands out the configuration and makes the facades through which every API is reached.

#include <memory>

namespace nubokit {

class INuboAccount;
class INuboConfig;
class INuboFile;
class INuboKwel;
class INuboNotice;

class INuboModule {
public:
    virtual ~INuboModule() = default;
    // The application's one call at shutdown, on the GUI thread: closes the SDK's pools (waiting for their
    // running and queued tasks; queued ones end as cancelled) and its process-wide services. Calls are
    // counted; true when this call closed the services or they were closed already.
    virtual bool unInit() = 0;
    // Owned by the SDK; the same object before and after unInit.
    virtual INuboConfig* nuboConfig() = 0;
    // Each call makes a new facade that the caller owns; the module keeps no reference to it. A slot whose
    // facade is not part of this build answers null.
    virtual std::unique_ptr<INuboAccount> createNuboAccount() = 0;
    virtual std::unique_ptr<INuboKwel> createNuboKwel() = 0;
    virtual std::unique_ptr<INuboFile> createNuboFile() = 0;
    virtual std::unique_ptr<INuboNotice> createNuboNotice() = 0;
    // Waits at most `msecs` (-1: no limit) until the SDK's pools have run every task they were given, the
    // tasks that those queue included; whether they have. Closes nothing: for an application that bounds its
    // shutdown and, when this answers false, ends without unInit rather than wait for that work. Any thread
    // but a pool thread.
    virtual bool waitForPools(int msecs) = 0;
};

} // namespace nubokit

#endif
