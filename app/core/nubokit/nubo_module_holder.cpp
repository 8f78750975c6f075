#include "core/nubokit/nubo_module_holder.h"

#include "core/path_mgr.h"
#include "core/path_util.h"
#include "nubokit/inuboconfig.h"
#include "nubokitmodule.h"

NuboModuleHolder& NuboModuleHolder::instance()
{
    static NuboModuleHolder holder;
    return holder;
}

NuboModuleHolder::NuboModuleHolder() : module(GetNuboModule())
{
    nubokit::INuboModule* sdk = module.load();
    account = sdk->createNuboAccount();
    file = sdk->createNuboFile();
    const QString folder = PathMgr::getNubokitFolderPath();
    context = std::make_shared<QxContext>();

    nubokit::INuboConfig* config = sdk->nuboConfig();
    config->setContext(context);
    // The task logs and the address caches are the user's alone; the SDK would make the folder with the
    // default mode.
    PathUtil::makePrivateFolder(folder);
    config->setNubokitFolder(folder.toStdString());
    config->setNubokitLogLevel(nubokit::INuboConfig::NUBOKIT_LOG_DEBUG);
    config->setNubokitLogDumpAll(false);
    config->setNubokitSendInfo(false);
}
