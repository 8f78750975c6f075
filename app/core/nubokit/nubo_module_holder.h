#ifndef APP_CORE_NUBOKIT_NUBO_MODULE_HOLDER_H
#define APP_CORE_NUBOKIT_NUBO_MODULE_HOLDER_H

#include "core/nubokit/qx_context.h"
#include "nubokit/inuboaccount.h"
#include "nubokit/inubofile.h"
#include "nubokit/inubomodule.h"

#include <atomic>
#include <memory>

// The SDK as the application holds it: the module, brought up and configured with the application's
// identity, SDK folder and logging switches on first use, and the account and file facades that the
// synchronous wrappers (QxApi) call.
//
// Threads: instance() may first be called from any thread; building runs once and other callers wait for
// it. Afterwards the facades are only read. `module` is cleared once, by QxApi::uninit at shutdown.
class NuboModuleHolder {
public:
    // Built and configured on the first call; destroyed at process exit (context, then file facade, then
    // account facade).
    static NuboModuleHolder& instance();

    NuboModuleHolder(const NuboModuleHolder&) = delete;
    NuboModuleHolder& operator=(const NuboModuleHolder&) = delete;

    // Borrowed from the SDK; null once QxApi::uninit has closed it.
    std::atomic<nubokit::INuboModule*> module;
    // Owned; never null.
    std::unique_ptr<nubokit::INuboAccount> account;
    std::unique_ptr<nubokit::INuboFile> file;
    // The SDK holds it weakly; it lives as long as the holder.
    std::shared_ptr<QxContext> context;

private:
    NuboModuleHolder();
};

#endif
