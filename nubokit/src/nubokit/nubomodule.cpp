#include "nubokit/nubomodule.h"

#include "dns/dnshook.h"
#include "http/httpconfig.h"
#include "utils/nbflog.h"
#include "nubokit/nuboaccount.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/nubofile.h"
#include "nubokit/event/nuboinfocollectbase.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nubokitlog.h"
#include "nubokit/nubokwel.h"
#include "nubokit/nubonotice.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"

namespace {

class ConfigHooks : public NuboConfig::IHooks {
public:
    void configurationMade() override { NuboTaskLog::initLog(); }
    void logLevelChanged(int level) override { NuboTaskLog::setLogLevel(level); }
    void dumpAllLogChanged(bool dumpAll) override { NuboTaskLog::setDumpAllLog(dumpAll); }
    // Builds the usage-event sender when there is none yet.
    void sendInfoChanged(bool send) override { NuboInfoCollectBase::instance()->setSend(send); }
};

void installConfigHooks()
{
    // Never destroyed: the configuration outlives every static of this file.
    static ConfigHooks* const hooks = new ConfigHooks;
    NuboConfig::setHooks(hooks);
}

// At program start, before any task can run, also where the program reads the configuration without ever
// asking for the module.
const bool s_configHooksInstalled = (installConfigHooks(), true);

} // namespace

NuboModule* NuboModule::get()
{
    static NuboModule module;
    return &module;
}

NuboConfig* NuboModule::getNuboConfig()
{
    return static_cast<NuboConfig*>(get()->nuboConfig());
}

NuboModule::NuboModule() : m_initCount(0)
{
    // The log categories, and with them Qt's logging registry, are made before the module: Qt destroys its
    // globals at exit in the reverse order of their making, so the registry then outlives this module's
    // destructor, which drains the pools. Made first by a pool thread while the process exits, it would be
    // destroyed at once, under that thread.
    lcNbf();
    lcNubokit();
    init();
}

NuboModule::~NuboModule()
{
    unInit();
}

bool NuboModule::init()
{
    if (++m_initCount != 1) {
        return true;
    }
    HttpConfig::init();
    NuboThreadPoolManager::instance()->prepare();
    DNSHook::enableProcessAttach(true);
    DNSHook::startDnsHook();
    return true;
}

bool NuboModule::unInit()
{
    const int count = --m_initCount;
    if (count < 0) {
        return true;
    }
    if (count > 0) {
        return false;
    }
    NuboThreadPoolManager::instance()->close();
    DNSHook::removeDnsHook();
    HttpConfig::unInit();
    NuboConfig::instance()->uninit();
    return true;
}

nubokit::INuboConfig* NuboModule::nuboConfig()
{
    return NuboConfig::instance();
}

std::unique_ptr<nubokit::INuboAccount> NuboModule::createNuboAccount()
{
    return std::unique_ptr<nubokit::INuboAccount>(new NuboAccount());
}

std::unique_ptr<nubokit::INuboKwel> NuboModule::createNuboKwel()
{
    return std::unique_ptr<nubokit::INuboKwel>(new NuboKwel());
}

std::unique_ptr<nubokit::INuboFile> NuboModule::createNuboFile()
{
    return std::unique_ptr<nubokit::INuboFile>(new NuboFile());
}

std::unique_ptr<nubokit::INuboNotice> NuboModule::createNuboNotice()
{
    return std::unique_ptr<nubokit::INuboNotice>(new NuboNotice());
}

bool NuboModule::waitForPools(int msecs)
{
    return NuboThreadPoolManager::instance()->waitForDone(msecs);
}
