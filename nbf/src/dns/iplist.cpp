/*
 * Holds the ordered targets of one managed host, or of the proxy host, and re-orders them as
 * outcomes are reported. Construction shuffles the addresses and notes the time; requests then
 * read from the front, while successes and failures move a target to either end. A list does not
 * refresh itself: needReset tells its owner to build another. There is no lock here, so the caller
 * must serialise access.
 */
#include "dns/iplist.h"

#include "dns/proxylist.h"

#include <algorithm>
#include <ctime>
#include <random>

namespace {

long long nowSeconds()
{
    return static_cast<long long>(std::time(nullptr));
}

// A uniform random permutation; the order only spreads clients over the addresses.
void shuffle(std::vector<std::string>& entries)
{
    // A generator may not be shared between threads unlocked, so each thread seeds its own once.
    static thread_local std::mt19937 generator(std::random_device{}());
    std::shuffle(entries.begin(), entries.end(), generator);
}

bool expired(long long createTime, int ttl)
{
    // An age equal to the ttl counts as expired: created at 1000 with 600 seconds, a list ends at
    // 1600. A ttl of 0 is expired at once.
    return nowSeconds() - createTime >= ttl;
}

// A success moves the target to the front, a failure to the back; an unknown target changes nothing.
void moveTarget(std::list<std::string>& entries, const std::string& target, bool ok)
{
    // Only the first match moves; a repeated address keeps its other place.
    const auto found = std::find(entries.begin(), entries.end(), target);
    if (found == entries.end()) {
        return;
    }
    entries.erase(found);
    if (ok) {
        entries.push_front(target);
    } else {
        entries.push_back(target);
    }
}

} // namespace

const DeploymentSetting<std::string> IPList::ACCOUNT_DOMAIN(&Deployment::accountHost);
const DeploymentSetting<std::string> IPList::KWEL_DOMAIN(&Deployment::kwelHost);
const DeploymentSetting<std::string> ProxyList::PROXY_DOMAIN(&Deployment::proxyHost);

IPList::IPList(const std::string& host, std::vector<std::string>& ips, int ttl)
    : m_host(host), m_ttl(ttl), m_createTime(nowSeconds())
{
    shuffle(ips);
    // The host's own name stands ahead of the shuffled addresses, so it comes first until reports
    // change the order.
    m_ips.push_back(host);
    m_ips.insert(m_ips.end(), ips.begin(), ips.end());
}

void IPList::getIpList(const std::string& host, int n, std::vector<std::string>& out)
{
    out.clear();
    if (host != m_host) {
        out.push_back(host);
        return;
    }
    bool hostSeen = false;
    for (auto it = m_ips.begin(); it != m_ips.end() && n > 0; ++it, --n) {
        // The last place goes to the host name when it has not come up: one target always goes through
        // the system resolver, however the addresses have fared.
        out.push_back(n > 1 || hostSeen ? *it : host);
        if (!hostSeen && *it == host) {
            hostSeen = true;
        }
    }
}

void IPList::setOkResult(const std::string& host, const std::string& target)
{
    if (host == m_host) {
        moveTarget(m_ips, target, true);
    }
}

void IPList::setFailResult(const std::string& host, const std::string& target, const NuboException&)
{
    if (host == m_host) {
        moveTarget(m_ips, target, false);
    }
}

bool IPList::needReset()
{
    return expired(m_createTime, m_ttl) || m_ips.empty();
}

ProxyList::ProxyList(std::vector<std::string>& proxies, int ttl) : m_ttl(ttl), m_createTime(nowSeconds())
{
    shuffle(proxies);
    m_proxies.insert(m_proxies.end(), proxies.begin(), proxies.end());
}

void ProxyList::getIpList(const std::string& host, int n, std::vector<std::string>& out)
{
    // For another host `out` is left untouched, with no fallback to the host's own name.
    if (host != PROXY_DOMAIN.value()) {
        return;
    }
    out.clear();
    for (auto it = m_proxies.begin(); it != m_proxies.end() && n > 0; ++it, --n) {
        out.push_back(*it);
    }
}

void ProxyList::setOkResult(const std::string& host, const std::string& target)
{
    if (host == PROXY_DOMAIN.value()) {
        moveTarget(m_proxies, target, true);
    }
}

void ProxyList::setFailResult(const std::string& host, const std::string& target, const NuboException&)
{
    if (host == PROXY_DOMAIN.value()) {
        moveTarget(m_proxies, target, false);
    }
}

bool ProxyList::needReset()
{
    // Unlike an IPList, this list gets no name of its own, so one built from no endpoints needs a
    // reset immediately.
    return expired(m_createTime, m_ttl) || m_proxies.empty();
}
