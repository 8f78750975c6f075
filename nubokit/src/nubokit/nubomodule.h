#ifndef NUBOKIT_NUBOMODULE_H
#define NUBOKIT_NUBOMODULE_H

// The module behind GetNuboModule. Its construction brings up the process-wide services (libcurl's global
// state, the pools' abort flag cleared, the resolver hook); the unInit that brings its count to zero takes
// them down again. A closed module is not reopened: tasks that start afterwards end as cancelled.

#include <atomic>
#include <memory>

#include "nubokit/inuboaccount.h"
#include "nubokit/inubofile.h"
#include "nubokit/inubokwel.h"
#include "nubokit/inubomodule.h"
#include "nubokit/inubonotice.h"

class NuboConfig;

class NuboModule : public nubokit::INuboModule {
public:
    // Made on the first call, from any thread; destroyed at process exit, when its destructor's unInit
    // closes the services if the application never did.
    static NuboModule* get();
    // The configuration singleton (NuboConfig::instance()).
    static NuboConfig* getNuboConfig();

    NuboModule();
    ~NuboModule() override;
    NuboModule(const NuboModule&) = delete;
    NuboModule& operator=(const NuboModule&) = delete;

    // Counted; only the first call does anything.
    bool init();
    // Counted: the call that brings the count to 0 sets the abort flag and waits for the pools without a
    // time limit, removes the resolver hook, frees the pooled handles and libcurl's global state, and drops
    // the configuration's contexts. False while the count stays above 0. Must not be called on a pool thread.
    bool unInit() override;
    nubokit::INuboConfig* nuboConfig() override;
    std::unique_ptr<nubokit::INuboAccount> createNuboAccount() override;
    std::unique_ptr<nubokit::INuboKwel> createNuboKwel() override;
    std::unique_ptr<nubokit::INuboFile> createNuboFile() override;
    std::unique_ptr<nubokit::INuboNotice> createNuboNotice() override;
    bool waitForPools(int msecs) override;

private:
    std::atomic<int> m_initCount;
};

#endif
