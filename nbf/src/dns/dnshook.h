#ifndef NBF_DNS_DNSHOOK_H
#define NBF_DNS_DNSHOOK_H

#include <string>

// The process resolver hook: a map from a host name to the IPv4 address that transfers to that host
// connect to. A request marked as hooked (Request::setDnsHooked) keeps the host name in its URL, so SNI,
// the Host header and the certificate check use the name, while libcurl connects to the mapped address
// (CURLOPT_CONNECT_TO). The map is consulted when a transfer starts, like a resolver. Any thread.

void startDnsResolverHook();
void removeDnsResolverHook();
// Only a dotted-quad IPv4 address is taken; anything else leaves the map unchanged.
void addIptoDnsResolverMap(const std::string& host, const std::string& ip);
void deleteFromDnsResolverMap(const std::string& host);
void setProcessAttachFlag(bool attached);
// True between start and remove.
bool resolverHookEnabled();
// The address mapped to `host`; false when there is none.
bool findInDnsResolverMap(const std::string& host, std::string& ip);

class DNSHook {
public:
    static void startDnsHook();
    static void removeDnsHook();
    // Only when both texts are non-empty.
    static void addIPToDnsHook(const std::string& host, const std::string& ip);
    static void deleteFromDnsHook(const std::string& host);
    static void enableProcessAttach(bool attached);
    static bool dnsHookEnabled();
};

#endif
