#ifndef APP_CORE_NUBOKIT_QX_PUBLIC_API_H
#define APP_CORE_NUBOKIT_QX_PUBLIC_API_H

#include "nubokit/public/nubo_public_module.h"

#include <atomic>

// The SDK's public module (the downloader of plain URLs that the picture cache uses), held from its first
// use until shutdown. Built on the first call of instance(), from any thread.
class NuboPublicModuleHolder {
public:
    static NuboPublicModuleHolder& instance();
    // Still holding the module here means shutdown skipped QxPublicApi::uninit: a programming error.
    ~NuboPublicModuleHolder();
    NuboPublicModuleHolder(const NuboPublicModuleHolder&) = delete;
    NuboPublicModuleHolder& operator=(const NuboPublicModuleHolder&) = delete;

    // Borrowed; null after QxPublicApi::uninit.
    std::atomic<nubokit::INuboPublicModule*> module;

private:
    NuboPublicModuleHolder();
};

// Makes downloaders of the public module. No state; any thread.
class QxPublicApi {
public:
    static QxPublicApi* getGlobalQxPublicApi();

    // A new downloader reporting to `progress` (may be null; borrowed, must outlive the downloader). The
    // caller owns the result and deletes it. Null after uninit: the caller treats that as a failed download.
    nubokit::IPublicRequestDownloader* createDownloader(nubokit::IPublicRequestDownloadProgress* progress);
    // Shutdown, GUI thread: forgets the module (nothing is called in the SDK).
    static void uninit();
};

#endif
