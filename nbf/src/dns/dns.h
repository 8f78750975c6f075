#ifndef NBF_DNS_DNS_H
#define NBF_DNS_DNS_H

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class IPList;
class NuboException;
class ProxyList;

// The single front for host addresses. The account host, the document-service host and the proxy host
// have managed lists, built at first use and rebuilt at the first request after they expire, from
// HTTP-DNS, then the downloaded list, then the built-in addresses; every other host is answered with its
// own name. Outcome reports re-order a list. Any thread: each managed list has its own lock, held during
// a rebuild with its HTTP requests (so other callers for that host wait), never nested with another.
class DNS {
public:
    // Up to n targets for the host, best first; never empty except for the proxy host, which gets proxy
    // endpoints only.
    static void getIpList(const std::string& host, int n, std::vector<std::string>& out);
    // The target moves to the front.
    static void setOkResult(const std::string& host, const std::string& target);
    // The target moves to the back, when the failure is worth a retry.
    static void setFailResult(const std::string& host, const std::string& target, const NuboException& e);
    // Where HTTP-DNS keeps its cache files; the path ends with "/".
    static void setNubokitFolder(const std::string& folder);
    // Off: every host, the managed ones included, resolves to its own name.
    static void setUseHttpDnsServer(bool use);

    static void initIpList(const std::string& host, const std::string& folder);
    static void initProxyList(const std::string& folder);

private:
    static std::string nubokitFolder();
    // Asks the sources in order; never null.
    static IPList* buildIpList(const std::string& host, const std::string& folder);
    static ProxyList* buildProxyList(const std::string& folder);

    static std::atomic<bool> m_useHttpDnsServer;
    static std::string m_nubokitFolder;
    static std::unique_ptr<IPList> m_pAccountIPList;
    static std::unique_ptr<IPList> m_pKwelIPList;
    static std::unique_ptr<ProxyList> m_proxyList;
};

#endif
