#ifndef NUBOKIT_PUBLIC_NUBO_PUBLIC_MODULE_H
#define NUBOKIT_PUBLIC_NUBO_PUBLIC_MODULE_H

// The SDK's second, small entry point: a downloader of public http and https URLs to local files, with
// progress and cancel. It needs neither the SDK module nor its configuration, and uses no task or pool:
// a download runs on the caller's thread.

#include "nubokit/public/inubopublicmodule.h"

class NuboPublicModule : public nubokit::INuboPublicModule {
public:
    nubokit::IPublicRequestDownloader* createDownloader(nubokit::IPublicRequestDownloadProgress* progress) override;
};

// Exported under its plain name. Any thread; never fails; the module lives as long as the process.
extern "C" __attribute__((visibility("default"))) nubokit::INuboPublicModule* GetNuboPublicModule();

#endif
