#ifndef NBF_DNS_FIXEDIP_H
#define NBF_DNS_FIXEDIP_H

#include "utils/deployment.h"

#include <string>
#include <vector>

class IPList;
class ProxyList;

// The last address source, which never fails: the six fallback addresses and proxy endpoints of the
// deployment. Lists live a day.
class FixedIp {
public:
    static const DeploymentSetting<std::vector<std::string>> FIXED_IPS;
    static const DeploymentSetting<std::vector<std::string>> FIXED_PROXIES;

    // The caller owns the list.
    static IPList* createIPList(const std::string& host);
    static ProxyList* createProxyList();
};

#endif
