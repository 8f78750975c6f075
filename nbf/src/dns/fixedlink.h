#ifndef NBF_DNS_FIXEDLINK_H
#define NBF_DNS_FIXEDLINK_H

#include "utils/deployment.h"

#include <string>

class IPList;
class JsonQtDoc;
class ProxyList;

// The second address source: a small JSON file on a CDN, {"ips": [...], "proxy": [...]}, downloaded
// anew for each list with the short address-list time-out. Lists live a day. Every failure yields null;
// nothing is thrown.
class FixedLink {
public:
    // The list file's HTTPS address (a deployment setting).
    static const DeploymentSetting<std::string> IPLIST_URL;

    static bool getJson(JsonQtDoc& doc);
    // Null when the download fails or "ips" holds no IPv4 address. The caller owns the list.
    static IPList* createIPList(const std::string& host);
    // Null when the download fails or "proxy" holds no IPv4:port endpoint.
    static ProxyList* createProxyList();
};

#endif
