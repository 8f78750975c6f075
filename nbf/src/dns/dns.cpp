/*
 * Chooses the addresses to try for a host. Two IP lists and one proxy list are held in static
 * members, each built on first use, rebuilt when it expires or the deployment generation changes,
 * and guarded by its own mutex. getIpList fills the caller's vector from the matching list, or
 * with the plain host name when none applies. Callers then report how an address fared through
 * setOkResult or setFailResult, which pass it to the same list.
 */
#include "dns/dns.h"

#include "dns/fixedip.h"
#include "dns/fixedlink.h"
#include "dns/httpdns.h"
#include "dns/iplist.h"
#include "dns/proxylist.h"
#include "exception/nuboexception.h"
#include "ndt/network.h"
#include "thread/nubomutex.h"
#include "utils/deployment.h"

namespace {

// One lock per list, so a slow rebuild of one does not hold up lookups in the others.
// s_nubokitFolder is a mutex too, guarding DNS::m_nubokitFolder.
NuboMutex s_accountIpLstMutex;
NuboMutex s_kwelIpLstMutex;
NuboMutex s_proxyLstMutex;
NuboMutex s_nubokitFolder;

// The deployment each list was built from; a list from settings that have since been reloaded is
// rebuilt like an expired one. Guarded by the list's lock.
unsigned s_accountGeneration = 0;
unsigned s_kwelGeneration = 0;
unsigned s_proxyGeneration = 0;

// A domain that is not configured is empty and matches nothing, not even an empty host.
bool isManaged(const std::string& host, const std::string& managed)
{
    return !managed.empty() && host == managed;
}

} // namespace

// Atomic because getIpList reads it before taking any lock.
std::atomic<bool> DNS::m_useHttpDnsServer(true);
std::string DNS::m_nubokitFolder;
std::unique_ptr<IPList> DNS::m_pAccountIPList;
std::unique_ptr<IPList> DNS::m_pKwelIPList;
std::unique_ptr<ProxyList> DNS::m_proxyList;

void DNS::getIpList(const std::string& host, int n, std::vector<std::string>& out)
{
    if (m_useHttpDnsServer) {
        const bool account = isManaged(host, IPList::ACCOUNT_DOMAIN.value());
        if (account || isManaged(host, IPList::KWEL_DOMAIN.value())) {
            NuboMutexGuard guard(account ? &s_accountIpLstMutex : &s_kwelIpLstMutex);
            std::unique_ptr<IPList>& list = account ? m_pAccountIPList : m_pKwelIPList;
            unsigned& generation = account ? s_accountGeneration : s_kwelGeneration;
            // Read before the build: if settings go from generation 4 to 5 meanwhile, 4 is stored
            // and the next call rebuilds.
            const unsigned current = Deployment::generation();
            if (!list || list->needReset() || generation != current) {
                // Built with the list's lock held, so concurrent callers for this host wait
                // instead of building a second list.
                list.reset(buildIpList(host, nubokitFolder()));
                generation = current;
            }
            list->getIpList(host, n, out);
            return;
        }
        if (isManaged(host, ProxyList::PROXY_DOMAIN.value())) {
            NuboMutexGuard guard(&s_proxyLstMutex);
            // With the proxy off, out stays as the caller passed it; the plain host is not added.
            if (Regedit::useHttpProxy()) {
                const unsigned current = Deployment::generation();
                if (!m_proxyList || m_proxyList->needReset() || s_proxyGeneration != current) {
                    m_proxyList.reset(buildProxyList(nubokitFolder()));
                    s_proxyGeneration = current;
                }
                m_proxyList->getIpList(host, n, out);
            }
            return;
        }
    }
    // Unmanaged host, or lists switched off: the name itself is the single entry, whatever n is.
    out.clear();
    out.push_back(host);
}

// The first source to return a list wins: HttpDns, then FixedLink, then FixedIp. The caller owns
// the raw pointer.
IPList* DNS::buildIpList(const std::string& host, const std::string& folder)
{
    IPList* list = HttpDns::createIPList(host, folder);
    if (!list) {
        list = FixedLink::createIPList(host);
    }
    return list ? list : FixedIp::createIPList(host);
}

ProxyList* DNS::buildProxyList(const std::string& folder)
{
    ProxyList* list = HttpDns::createProxyList(folder);
    if (!list) {
        list = FixedLink::createProxyList();
    }
    return list ? list : FixedIp::createProxyList();
}

// The caller holds the host's list lock.
void DNS::initIpList(const std::string& host, const std::string& folder)
{
    const unsigned generation = Deployment::generation();
    // For a host that is neither domain, the new list is freed on return.
    std::unique_ptr<IPList> list(buildIpList(host, folder));
    if (host == IPList::ACCOUNT_DOMAIN.value()) {
        m_pAccountIPList = std::move(list);
        s_accountGeneration = generation;
    } else if (host == IPList::KWEL_DOMAIN.value()) {
        m_pKwelIPList = std::move(list);
        s_kwelGeneration = generation;
    }
}

// The caller holds the proxy list's lock.
void DNS::initProxyList(const std::string& folder)
{
    const unsigned generation = Deployment::generation();
    m_proxyList.reset(buildProxyList(folder));
    s_proxyGeneration = generation;
}

// Never builds a list: a result that arrives before the first lookup is dropped.
void DNS::setOkResult(const std::string& host, const std::string& target)
{
    if (isManaged(host, IPList::ACCOUNT_DOMAIN.value())) {
        NuboMutexGuard guard(&s_accountIpLstMutex);
        if (m_pAccountIPList) {
            m_pAccountIPList->setOkResult(host, target);
        }
    } else if (isManaged(host, IPList::KWEL_DOMAIN.value())) {
        NuboMutexGuard guard(&s_kwelIpLstMutex);
        if (m_pKwelIPList) {
            m_pKwelIPList->setOkResult(host, target);
        }
    } else if (isManaged(host, ProxyList::PROXY_DOMAIN.value())) {
        NuboMutexGuard guard(&s_proxyLstMutex);
        if (m_proxyList) {
            m_proxyList->setOkResult(host, target);
        }
    }
}

void DNS::setFailResult(const std::string& host, const std::string& target, const NuboException& e)
{
    // Errors not worth a retry are not held against the address.
    if (!e.needRetry()) {
        return;
    }
    if (isManaged(host, IPList::ACCOUNT_DOMAIN.value())) {
        NuboMutexGuard guard(&s_accountIpLstMutex);
        if (m_pAccountIPList) {
            m_pAccountIPList->setFailResult(host, target, e);
        }
    } else if (isManaged(host, IPList::KWEL_DOMAIN.value())) {
        NuboMutexGuard guard(&s_kwelIpLstMutex);
        if (m_pKwelIPList) {
            m_pKwelIPList->setFailResult(host, target, e);
        }
    } else if (isManaged(host, ProxyList::PROXY_DOMAIN.value())) {
        NuboMutexGuard guard(&s_proxyLstMutex);
        if (m_proxyList) {
            m_proxyList->setFailResult(host, target, e);
        }
    }
}

// Existing lists are kept; the new folder counts from their next rebuild.
void DNS::setNubokitFolder(const std::string& folder)
{
    NuboMutexGuard guard(&s_nubokitFolder);
    m_nubokitFolder = folder;
}

void DNS::setUseHttpDnsServer(bool use)
{
    m_useHttpDnsServer = use;
}

std::string DNS::nubokitFolder()
{
    // Copied under the setter's lock; it is a leaf lock, taken here inside a list's lock only briefly.
    NuboMutexGuard guard(&s_nubokitFolder);
    return m_nubokitFolder;
}
