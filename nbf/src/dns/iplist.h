#ifndef NBF_DNS_IPLIST_H
#define NBF_DNS_IPLIST_H

#include "utils/deployment.h"

#include <list>
#include <string>
#include <vector>

class NuboException;

// The ordered connection targets of one managed host: the host name itself and its addresses, in a
// random order at first; a success moves a target to the front, a failure to the back. Expires after its
// ttl. Owned by DNS, which calls everything under the host's lock; no locks of its own.
class IPList {
public:
    // The account service's and the document service's host names (deployment settings).
    static const DeploymentSetting<std::string> ACCOUNT_DOMAIN;
    static const DeploymentSetting<std::string> KWEL_DOMAIN;

    // Shuffles `ips` in place; the entries are then the host followed by the addresses in that order.
    IPList(const std::string& host, std::vector<std::string>& ips, int ttl);
    IPList(const IPList&) = delete;
    IPList& operator=(const IPList&) = delete;

    // The first n entries, except that the host name takes the n-th place when it is not among the first
    // n-1. For another host, exactly [host].
    void getIpList(const std::string& host, int n, std::vector<std::string>& out);
    void setOkResult(const std::string& host, const std::string& target);
    void setFailResult(const std::string& host, const std::string& target, const NuboException& e);
    // Its age has reached its ttl, or it has no entries.
    bool needReset();

    const std::string& getHost() const { return m_host; }
    int getTtl() const { return m_ttl; }

private:
    std::string m_host;
    std::list<std::string> m_ips;
    int m_ttl;
    long long m_createTime;
};

#endif
