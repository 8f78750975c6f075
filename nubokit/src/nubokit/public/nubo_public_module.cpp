#include "nubokit/public/nubo_public_module.h"

#include "nubokit/public/download/nubo_public_download.h"

nubokit::IPublicRequestDownloader* NuboPublicModule::createDownloader(nubokit::IPublicRequestDownloadProgress* progress)
{
    return new nubokit::PublicRequestDownloader(progress);
}

extern "C" nubokit::INuboPublicModule* GetNuboPublicModule()
{
    static NuboPublicModule module;
    return &module;
}
