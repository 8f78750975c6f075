#ifndef NBF_DNS_HTTPDNS_H
#define NBF_DNS_HTTPDNS_H

#include "utils/deployment.h"

#include <string>
#include <vector>

class IPList;
class ProxyList;

// The first address source: asks the HTTP-DNS service for a managed host's IPv4 addresses (a signed
// form POST; the answer comes AES-256-CBC encrypted under an RSA-wrapped key) and keeps each answer in a
// cache file, named after the host in the SDK folder, until its ttl runs out. Every failure just yields
// no list; nothing is thrown and nothing is logged. Runs on the thread that rebuilds a list, under that
// list's lock; the query uses the short address-list time-out.
class HttpDns {
public:
    // Plain-HTTP service address (the peer speaks nothing else), access id, secret key and the PEM RSA
    // private key that unwraps the answers' keys: deployment settings.
    static const DeploymentSetting<std::string> SERVICE_URL;
    static const DeploymentSetting<std::string> ACCESS_ID;
    static const DeploymentSetting<std::string> SECRET_KEY;
    static const DeploymentSetting<std::string> PRIVATE_KEY;

    // The cached answer while valid, else a fresh query; null when neither gives an IPv4 address.
    // The caller owns the list.
    static IPList* createIPList(const std::string& host, const std::string& folder);
    // The same for ProxyList::PROXY_DOMAIN; entries must be IPv4:port.
    static ProxyList* createProxyList(const std::string& folder);

    // Appends the cached entries and sets `ttl` to the seconds left; false when the file is missing,
    // unreadable, not an array with an object, or expired.
    static bool readHttpDns(const std::string& host, std::vector<std::string>& ips, int& ttl,
                            const std::string& folder);
    // Runs the query; appends the answer's entries, sets `ttl` and writes the cache file. True also when
    // the answer held no entry.
    static bool httpDnsApi(const std::string& host, std::vector<std::string>& ips, int& ttl, const std::string& folder);
    // The answer of a reply body: its entries as the ";"-separated text and its ttl. False when the reply
    // does not decrypt or its plaintext is not an array with an object.
    static bool readReply(const std::string& replyText, std::string& ipText, int& ttl);
    // True when more than 0 bytes were written.
    static bool writeHttpDns(const std::string& host, const std::string& ipText, int ttl, const std::string& folder);
    // The folder text followed by the host; always true.
    static bool getCachePath(const std::string& folder, const std::string& host, std::string& path);
    // Decrypts a reply's "list" under the key unwrapped from its "sign" (both Base64) and appends the
    // plaintext up to its first zero byte to `out`.
    static bool decryptHttpDns(const std::string& list, const std::string& sign, std::string& out);
    // Whether the access id occurs in `text` (so a dump handler masks it); true for any text when the
    // access id is empty.
    static bool isContainsLocalAccessId(const std::string& text);
};

#endif
