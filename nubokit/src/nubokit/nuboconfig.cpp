/*
 * Holds the SDK's settings and answers server lookups from the application's contexts while they
 * live, otherwise from defaults backed by the deployment. Some setters store a value here, some
 * pass it on to HttpConfig or DNS, and the log and event switches also tell the installed hooks. A
 * context lookup runs through inForce(), which picks the context, and the server getters then copy
 * its answer with orEmpty(). Separate locks guard the contexts, the key pair and the SDK folder,
 * while counts and switches are atomics. Hooks may be installed before or after the configuration
 * is made.
 */
#include "nubokit/nuboconfig.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "dns/dns.h"
#include "http/httpconfig.h"
#include "nubokit/inubocontext.h"
#include "thread/nubomutex.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"
#include "utils/urlparser.h"

namespace {

// Guards the SDK folder. Taken before the address lists' own folder lock, never after it. Never destroyed:
// a log write still running on a pool thread when the process exits without unInit takes it.
NuboMutex& s_nubokitFolderMutex()
{
    static NuboMutex* const mutex = new NuboMutex;
    return *mutex;
}

std::string serverOfRole(const char* role)
{
    return nubokit::secureServerUrl(Deployment::server(role));
}

// The default contexts hand out borrowed texts, but the deployment's values are read afresh each time so
// that a reloaded deployment is followed. Every distinct value is kept for the life of the process, so a
// text once handed out stays valid, also to pool threads while the process exits.
const char* stableText(const std::string& value)
{
    static NuboMutex* const mutex = new NuboMutex;
    static std::set<std::string>* const texts = new std::set<std::string>;
    NuboMutexGuard guard(mutex);
    // A set never moves its elements and nothing is erased here, so the pointer survives later
    // inserts. A text that is already present is not added again: insert() then returns the
    // existing element.
    return texts->insert(value).first->c_str();
}

// Building a std::string from a null pointer is undefined, and a context may answer null.
std::string orEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Picks the application's context if it is still alive, else the fallback. The mutex covers only
// the promotion of the weak reference, because a setter may be assigning it at the same moment.
// The returned shared_ptr then keeps the context alive without the lock.
template <typename Context, typename Default>
std::shared_ptr<Context> inForce(NuboMutex* mutex, const std::weak_ptr<Context>& reference, Default* fallback)
{
    std::shared_ptr<Context> alive;
    {
        NuboMutexGuard guard(mutex);
        alive = reference.lock();
    }
    if (alive) {
        // The aliasing constructor gives a pointer that is not null but has no owner count, so
        // dropping the last copy deletes nothing.
        return alive;
    }
    // The defaults live until the process exits: a reference that owns nothing.
    return std::shared_ptr<Context>(std::shared_ptr<Context>(), fallback);
}

// Both atomics are constant-initialised, so they are usable even while other static objects are
// still being constructed.
std::atomic<NuboConfig::IHooks*> s_hooks{nullptr};
std::atomic<bool> s_made{false};

} // namespace

// Each setting holds a function instead of a finished address, so the role is looked up when the
// setting is read. The role names are keys into the deployment and must match it exactly.
const DeploymentSetting<std::string> NuboConfig::ACCOUNT_SERVER_CN([] { return serverOfRole("account"); });
const DeploymentSetting<std::string> NuboConfig::KWEL_SERVER_CN([] { return serverOfRole("kwel"); });
const DeploymentSetting<std::string> NuboConfig::KWEL_SERVER_I18N([] { return serverOfRole("kwelI18n"); });
const DeploymentSetting<std::string> NuboConfig::DRIVE_SERVER_CN([] { return serverOfRole("drive"); });
const DeploymentSetting<std::string> NuboConfig::PDF_VIP_PRIVILEGE_SERVER_CN([] {
    return serverOfRole("pdfPrivilege");
});
const DeploymentSetting<std::string> NuboConfig::ONLINE_SECURITY_DOC_SERVER([] {
    return serverOfRole("onlineSecurity");
});
const DeploymentSetting<std::string> NuboConfig::OPENAPI_SERVER_CN([] { return serverOfRole("openApi"); });
const DeploymentSetting<std::string> NuboConfig::VAS_PRIVILEGE_SERVER_CN([] { return serverOfRole("vasPrivilege"); });
const DeploymentSetting<std::string> NuboConfig::NOTICE_SERVER_CN([] { return serverOfRole("notice"); });

NuboConfig* NuboConfig::instance()
{
    // Never destroyed: pool threads may still read it while the process exits.
    static NuboConfig* config = new NuboConfig();
    return config;
}

NuboConfig::NuboConfig() : m_contextMutex(new NuboMutex()), m_keyPairMutex(new NuboMutex())
{
    // No application folder can have been set yet, so this settles on the temporary one and gives
    // DNS its starting value.
    DNS::setNubokitFolder(getNubokitFolder());
    initAppPlatformUIDs();
    // These are copies taken once: setSignKeyPair replaces them, and a later change of the
    // deployment does not reach them. No lock is needed, as no other thread can see the object
    // yet.
    m_accessId = Deployment::appAccessId();
    m_secretKey = Deployment::appSecretKey();
    // Raised before the hooks are read, while setHooks stores the hooks before it reads this flag.
    // With that order at least one side sees the other, so configurationMade is not lost when both
    // run at once. All other members are filled in by now.
    s_made = true;
    if (IHooks* hooks = s_hooks.load()) {
        hooks->configurationMade();
    }
}

void NuboConfig::setHooks(IHooks* hooks)
{
    s_hooks = hooks;
    if (hooks && s_made.load()) {
        hooks->configurationMade();
    }
}

NuboConfig::~NuboConfig() = default;

// Runs from the constructor alone. The list does not change afterwards, which is why
// isValidAppPlatform reads it without a lock.
void NuboConfig::initAppPlatformUIDs()
{
    // The program's own id and the SDK's sample and test ids.
    m_appPlatformUIds = {"re_dodadivu", "nubokit-demo", "nubokit-test", "nubokit-open-demo", "nubokit-open-test"};
}

// Only a weak reference is kept, so the application must hold the context itself. Once its last
// owner is gone, or an empty reference is passed, getContext() returns the built-in default.
void NuboConfig::setContext(std::weak_ptr<nubokit::INuboContext> context)
{
    NuboMutexGuard guard(m_contextMutex.get());
    m_context = std::move(context);
}

void NuboConfig::setKwelContext(std::weak_ptr<nubokit::INuboKwelContext> context)
{
    NuboMutexGuard guard(m_contextMutex.get());
    m_kwelContext = std::move(context);
}

void NuboConfig::setAccountContext(std::weak_ptr<nubokit::INuboAccountContext> context)
{
    NuboMutexGuard guard(m_contextMutex.get());
    m_accountContext = std::move(context);
}

void NuboConfig::setNuboProxy(const nubokit::NuboProxy& proxy)
{
    // Types 1 and 2 both mean an HTTP proxy, 3 is SOCKS4 and 4 is SOCKS5. Any other number, such
    // as 0 or 7, leaves PROXY_NONE, and the host and login are still passed on with it.
    HttpConfig::ProxyType type = HttpConfig::PROXY_NONE;
    switch (proxy.type) {
    case 1:
    case 2:
        type = HttpConfig::PROXY_HTTP;
        break;
    case 3:
        type = HttpConfig::PROXY_SOCKS4;
        break;
    case 4:
        type = HttpConfig::PROXY_SOCKS5;
        break;
    default:
        break;
    }
    HttpConfig::setNuboExtProxy(proxy.host, proxy.port, proxy.user, proxy.password, type);
}

void NuboConfig::setNubokitFolder(const std::string& path)
{
    if (!nubokit::isDir(path)) {
        nubokit::mkdirs(path);
    }
    // Checked again because mkdirs may have failed. In that case the previous folder stays in
    // force and DNS is not told.
    if (!nubokit::isDir(path)) {
        return;
    }
    NuboMutexGuard guard(&s_nubokitFolderMutex());
    m_nubokitFolder = path;
    // Readers append file names directly, so "/data/nubo" is stored as "/data/nubo/". The passed
    // isDir check comes first, then back() looks at the stored path.
    if (m_nubokitFolder.back() != '/') {
        m_nubokitFolder += '/';
    }
    // Still under the folder lock, so two concurrent calls cannot leave DNS with a different
    // folder from the one stored here.
    DNS::setNubokitFolder(m_nubokitFolder);
}

std::string NuboConfig::getNubokitFolder()
{
    NuboMutexGuard guard(&s_nubokitFolderMutex());
    // The temporary folder is looked up on first need and then remembered. If the lookup fails
    // nothing is stored, and the next call tries again.
    if (m_nubokitFolder.empty()) {
        std::string folder;
        if (nubokit::getTempDir(folder) && !folder.empty()) {
            if (folder.back() != '/') {
                folder += '/';
            }
            m_nubokitFolder = folder;
        }
    }
    return m_nubokitFolder;
}

void NuboConfig::setNubokitLogLevel(NubokitLogLevel level)
{
    switch (level) {
    case NUBOKIT_LOG_DEBUG:
        m_logLevel = NUBOTASK_LOG_DEBUG;
        break;
    case NUBOKIT_LOG_ERROR:
        m_logLevel = NUBOTASK_LOG_ERR;
        break;
    // Any level other than debug or error is stored as 255.
    default:
        m_logLevel = NUBOTASK_LOG_MAX_LEVEL;
        break;
    }
    if (IHooks* hooks = s_hooks.load()) {
        hooks->logLevelChanged(m_logLevel);
    }
}

void NuboConfig::setNubokitLogDumpAll(bool dumpAll)
{
    // Stored before the hook is called, so a hook that reads the configuration back already sees
    // the new value. The log level and send-info setters keep the same order.
    m_dumpAllLog = dumpAll;
    if (IHooks* hooks = s_hooks.load()) {
        hooks->dumpAllLogChanged(dumpAll);
    }
}

void NuboConfig::setNubokitUploadLimitSpeedKb(int kb)
{
    HttpConfig::setUploadLimitSpeedKb(kb);
}

void NuboConfig::setNubokitDownloadLimitSpeedKb(int kb)
{
    HttpConfig::setDownloadLimitSpeedKb(kb);
}

void NuboConfig::setNubokitSendInfo(bool send)
{
    m_sendInfo = send;
    if (IHooks* hooks = s_hooks.load()) {
        hooks->sendInfoChanged(send);
    }
}

void NuboConfig::setMaxThreadCount(NubokitThreadType type, int count)
{
    // A count below 1 is ignored and the old value stays, while a large one is capped: 0 changes
    // nothing, 100 becomes 32.
    if (count < 1) {
        return;
    }
    count = std::min(count, 32);
    switch (type) {
    case NUBOKIT_THREAD_UPLOAD:
        m_uploadThreadCount = count;
        break;
    case NUBOKIT_THREAD_DOWNLOAD:
        m_downloadThreadCount = count;
        break;
    case NUBOKIT_THREAD_NORMAL:
        m_normalThreadCount = count;
        break;
    case NUBOKIT_THREAD_EVENT:
        m_eventThreadCount = count;
        break;
    case NUBOKIT_THREAD_DEFAULT:
        m_defaultThreadCount = count;
        break;
    default:
        break;
    }
}

void NuboConfig::setUseHttpDnsServer(bool use)
{
    DNS::setUseHttpDnsServer(use);
}

void NuboConfig::setSignKeyPair(const std::string& accessId, const std::string& secretKey)
{
    // One lock spans both assignments, so no reader can get in between the new id and the old key.
    NuboMutexGuard guard(m_keyPairMutex.get());
    m_accessId = accessId;
    m_secretKey = secretKey;
}

std::shared_ptr<nubokit::INuboContext> NuboConfig::getContext()
{
    return inForce<nubokit::INuboContext>(m_contextMutex.get(), m_context, DefaultNuboContext::get());
}

std::shared_ptr<nubokit::INuboKwelContext> NuboConfig::kwelContext()
{
    return inForce<nubokit::INuboKwelContext>(m_contextMutex.get(), m_kwelContext, DefaultNuboKwelContext::get());
}

std::shared_ptr<nubokit::INuboAccountContext> NuboConfig::accountContent()
{
    return inForce<nubokit::INuboAccountContext>(m_contextMutex.get(), m_accountContext,
                                                 DefaultNuboAccountContext::get());
}

std::string NuboConfig::getKwelServer()
{
    // The temporary shared_ptr lives until the end of the full expression, so the context cannot
    // die before orEmpty() has copied its text. The other context-based server getters rely on
    // this too.
    return orEmpty(kwelContext()->getKwelServer());
}

std::string NuboConfig::getDriveServer()
{
    return orEmpty(kwelContext()->getDriveServer());
}

std::string NuboConfig::getPDFPriServer()
{
    return orEmpty(kwelContext()->getPDFPriServer());
}

std::string NuboConfig::getVasPrivilegeServer()
{
    return orEmpty(kwelContext()->getVasPrivilegeServer());
}

std::string NuboConfig::getAccountServer()
{
    return orEmpty(accountContent()->getAccountServer());
}

std::string NuboConfig::getNoticeServer()
{
    // Comes straight from the deployment: no context can override the notice server.
    return NOTICE_SERVER_CN;
}

bool NuboConfig::isI18N()
{
    // A deployment without an international server never makes an empty Kwel address international.
    const std::string international = KWEL_SERVER_I18N;
    // The whole text is compared, so an application context that adds a trailing slash to the
    // international address counts as domestic.
    return !international.empty() && getKwelServer() == international;
}

bool NuboConfig::supportHttpProxy()
{
    return !isI18N() && !HttpConfig::hasNuboExtProxy();
}

std::string NuboConfig::getAccessId() const
{
    NuboMutexGuard guard(m_keyPairMutex.get());
    return m_accessId;
}

std::string NuboConfig::getSecretKey() const
{
    NuboMutexGuard guard(m_keyPairMutex.get());
    return m_secretKey;
}

std::string NuboConfig::getVasAccessId() const
{
    // Read from the deployment at each call, so setSignKeyPair has no effect on this pair and no
    // lock is taken here.
    return Deployment::vasAccessId();
}

std::string NuboConfig::getVasSecretKey() const
{
    return Deployment::vasSecretKey();
}

bool NuboConfig::isValidAppPlatform(const std::string& appPlatformUId) const
{
    return std::find(m_appPlatformUIds.begin(), m_appPlatformUIds.end(), appPlatformUId) != m_appPlatformUIds.end();
}

void NuboConfig::uninit()
{
    // From here on the context getters return the defaults. A caller that already holds a context
    // from getContext() keeps it alive through its own reference.
    NuboMutexGuard guard(m_contextMutex.get());
    m_context.reset();
    m_kwelContext.reset();
    m_accountContext.reset();
}

DefaultNuboContext* DefaultNuboContext::get()
{
    // Never destroyed, like the configuration: pool threads read it while the process exits.
    static DefaultNuboContext* const context = new DefaultNuboContext;
    return context;
}

DefaultNuboKwelContext* DefaultNuboKwelContext::get()
{
    // Never destroyed, like the configuration: pool threads read it while the process exits.
    static DefaultNuboKwelContext* const context = new DefaultNuboKwelContext;
    return context;
}

const char* DefaultNuboKwelContext::getKwelServer()
{
    // The setting yields a temporary string, whose c_str() would dangle after the return.
    // stableText() keeps a lasting copy, and the other default addresses need it for the same
    // reason.
    return stableText(NuboConfig::KWEL_SERVER_CN);
}

const char* DefaultNuboKwelContext::getDriveServer()
{
    return stableText(NuboConfig::DRIVE_SERVER_CN);
}

const char* DefaultNuboKwelContext::getPDFPriServer()
{
    return stableText(NuboConfig::PDF_VIP_PRIVILEGE_SERVER_CN);
}

const char* DefaultNuboKwelContext::getOnlineSecurityServer()
{
    return stableText(NuboConfig::ONLINE_SECURITY_DOC_SERVER);
}

const char* DefaultNuboKwelContext::getOpenApiServer()
{
    return stableText(NuboConfig::OPENAPI_SERVER_CN);
}

const char* DefaultNuboKwelContext::getVasPrivilegeServer()
{
    return stableText(NuboConfig::VAS_PRIVILEGE_SERVER_CN);
}

DefaultNuboAccountContext* DefaultNuboAccountContext::get()
{
    // Never destroyed, like the configuration: pool threads read it while the process exits.
    static DefaultNuboAccountContext* const context = new DefaultNuboAccountContext;
    return context;
}

const char* DefaultNuboAccountContext::getAccountServer()
{
    return stableText(NuboConfig::ACCOUNT_SERVER_CN);
}
