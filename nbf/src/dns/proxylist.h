#ifndef NBF_DNS_PROXYLIST_H
#define NBF_DNS_PROXYLIST_H

#include "utils/deployment.h"

#include <list>
#include <string>
#include <vector>

class NuboException;

// The proxy endpoints (address:port) that file transfers may go through, ordered like IPList but without
// a host entry. Owned by DNS, which calls everything under the proxy list's lock.
class ProxyList {
public:
    // The name the proxy endpoints are looked up and asked for by (a deployment setting).
    static const DeploymentSetting<std::string> PROXY_DOMAIN;

    // Shuffles `proxies` in place and keeps them in that order.
    ProxyList(std::vector<std::string>& proxies, int ttl);
    ProxyList(const ProxyList&) = delete;
    ProxyList& operator=(const ProxyList&) = delete;

    // Up to n endpoints from the front, for PROXY_DOMAIN only; `out` is left alone for another host.
    void getIpList(const std::string& host, int n, std::vector<std::string>& out);
    void setOkResult(const std::string& host, const std::string& target);
    void setFailResult(const std::string& host, const std::string& target, const NuboException& e);
    bool needReset();

    int getTtl() const { return m_ttl; }

private:
    std::list<std::string> m_proxies;
    int m_ttl;
    long long m_createTime;
};

#endif
