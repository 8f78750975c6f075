#include "core/nubokit/qx_public_api.h"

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
{}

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
