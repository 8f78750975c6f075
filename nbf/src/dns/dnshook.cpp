/*
 * Keeps a process-wide table from host names to IPv4 addresses and a separate on/off flag, reached
 * through free functions to which the static class forwards. Flag and table are independent: a
 * lookup does not test the flag, so a caller asks for both, and entries may be added before the
 * start. The flag is atomic and the table has its own mutex.
 */
#include "dns/dnshook.h"

#include "dns/ipaddress.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

std::atomic<bool> g_dllProcessAttach(false);
std::atomic<bool> g_hookStarted(false);

// A leaf lock: nothing else is taken while it is held.
struct ResolverMap {
    std::mutex mutex;
    std::map<std::string, std::string> addresses;
};

ResolverMap& resolverMap()
{
    // Never destroyed: static objects that close the SDK at process exit still reach it.
    static ResolverMap* instance = new ResolverMap;
    return *instance;
}

} // namespace

void startDnsResolverHook()
{
    g_hookStarted = true;
}

void removeDnsResolverHook()
{
    // The flag goes off before the table is emptied, so another thread may briefly see the hook
    // disabled with entries still present. An address added after the clear stays for the next
    // start.
    g_hookStarted = false;
    ResolverMap& map = resolverMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    map.addresses.clear();
}

void addIptoDnsResolverMap(const std::string& host, const std::string& ip)
{
    // The pair becomes libcurl's "host::address:" text, so only plain names and addresses get in.
    if (!nubokit::isIpv4Address(ip) || host.find(':') != std::string::npos) {
        return;
    }
    ResolverMap& map = resolverMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    // A second add for the same host replaces its address.
    map.addresses[host] = ip;
}

void deleteFromDnsResolverMap(const std::string& host)
{
    ResolverMap& map = resolverMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    map.addresses.erase(host);
}

void setProcessAttachFlag(bool attached)
{
    g_dllProcessAttach = attached;
}

bool resolverHookEnabled()
{
    return g_hookStarted;
}

bool findInDnsResolverMap(const std::string& host, std::string& ip)
{
    ResolverMap& map = resolverMap();
    std::lock_guard<std::mutex> lock(map.mutex);
    const auto found = map.addresses.find(host);
    if (found == map.addresses.end()) {
        return false;
    }
    // Copied while the lock is held, so a later erase cannot touch the caller's text; on a miss
    // `ip` keeps its old value.
    ip = found->second;
    return true;
}

void DNSHook::startDnsHook()
{
    startDnsResolverHook();
}

void DNSHook::removeDnsHook()
{
    removeDnsResolverHook();
}

void DNSHook::addIPToDnsHook(const std::string& host, const std::string& ip)
{
    if (!host.empty() && !ip.empty()) {
        addIptoDnsResolverMap(host, ip);
    }
}

void DNSHook::deleteFromDnsHook(const std::string& host)
{
    deleteFromDnsResolverMap(host);
}

void DNSHook::enableProcessAttach(bool attached)
{
    setProcessAttachFlag(attached);
}

bool DNSHook::dnsHookEnabled()
{
    return resolverHookEnabled();
}
