#include "core/nubokit/qx_public_api.h"

#include "core/nubokit/nubo_module_holder.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(lcPublicApi, "ostrel.core.publicapi")
} // namespace

NuboPublicModuleHolder& NuboPublicModuleHolder::instance()
{
    static NuboPublicModuleHolder holder;
    return holder;
}

NuboPublicModuleHolder::NuboPublicModuleHolder() : module(GetNuboPublicModule())
{
    // The downloader writes its task log into the SDK folder, which only the SDK's bring-up sets; before it,
    // the log would land in the working directory.
    NuboModuleHolder::instance();
}

NuboPublicModuleHolder::~NuboPublicModuleHolder()
{
    if (module.load()) {
        qCWarning(lcPublicApi) << "you should uninit nubomodule";
        Q_ASSERT_X(false, "~NuboPublicModuleHolder", "QxPublicApi::uninit was not called");
    }
}

QxPublicApi* QxPublicApi::getGlobalQxPublicApi()
{
    static QxPublicApi api;
    return &api;
}

nubokit::IPublicRequestDownloader* QxPublicApi::createDownloader(nubokit::IPublicRequestDownloadProgress* progress)
{
    nubokit::INuboPublicModule* publicModule = NuboPublicModuleHolder::instance().module.load();
    return publicModule ? publicModule->createDownloader(progress) : nullptr;
}

void QxPublicApi::uninit()
{
    NuboPublicModuleHolder::instance().module.store(nullptr);
}
