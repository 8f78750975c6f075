#include "core/roles.h"

namespace emulator {

const std::vector<RoleSpec>& roleSpecs()
{
    static const std::vector<RoleSpec> roles = {
        {"account", "account.kwel.localhost", true, true, ""},
        {"kwel", "kwel.localhost", true, true, ""},
        {"kwelI18n", "drive-intl.kwel.localhost", true, false, ""},
        {"drive", "drive.kwel.localhost", true, false, ""},
        // The membership web pages (payment): a web host of the service, not a server of the SDK.
        {"membershipWeb", "pay.kwel.localhost", true, false, ""},
        {"notice", "notice.kwel.localhost", true, false, ""},
        {"pdfPrivilege", "vip.kwel.localhost", true, false, "/partner/invoke/usable"},
        {"vasPrivilege", "vas.kwel.localhost", true, false, ""},
        {"onlineSecurity", "secdoc.kwel.localhost", true, false, ""},
        {"openApi", "openapi.kwel.localhost", true, false, ""},
        // An outside site: outside the cookie domain and the bridge's origins, for the web tests.
        {"provider", "provider.localhost", true, false, ""},
        // Plain HTTP: these peers speak nothing else.
        {"usageEvents", "127.0.0.1", false, false, ""},
        {"httpDns", "127.0.0.1", false, false, "/httpdns/v1"},
        // The usage-statistics server, plain (loopback only) and over TLS; the certificate names 127.0.0.1.
        {"statistics", "127.0.0.1", false, false, ""},
        {"statisticsTls", "127.0.0.1", true, false, ""},
        {"ipList", "cdn.kwel.localhost", true, false, "/account/iplist.json"},
        // Object stores and the transfer proxy (src/store).
        {"sx3", "sx3.kwel.localhost", true, false, ""},
        {"qiniu", "qiniu.kwel.localhost", true, false, ""},
        // The Qiniu host that a block reply names for the next block.
        {"qiniuUp", "up.qiniu.kwel.localhost", true, false, ""},
        {"s3", "s3.kwel.localhost", true, false, "", false, true},
        {"jv", "jv.kwel.localhost", true, false, ""},
        {"proxy", "127.0.0.2", false, false, "", true},
    };
    return roles;
}

const RoleSpec* findRole(const std::string& name)
{
    for (const auto& role : roleSpecs())
        if (role.name == name)
            return &role;
    return nullptr;
}

std::vector<std::string> allLoopbackAddresses()
{
    std::vector<std::string> addresses;
    for (int last = 1; last <= 9; ++last)
        addresses.push_back("127.0.0." + std::to_string(last));
    return addresses;
}

std::vector<std::string> listeningAddresses(const RoleSpec& role)
{
    if (role.fallbackAddresses)
        return fallbackAddresses();
    return role.allLoopbackAddresses ? allLoopbackAddresses() : std::vector<std::string>{"127.0.0.1"};
}

std::vector<std::string> fallbackAddresses()
{
    std::vector<std::string> addresses;
    for (int last = 2; last <= 7; ++last)
        addresses.push_back("127.0.0." + std::to_string(last));
    return addresses;
}

std::string roleBaseUrl(const RoleSpec& role, int port)
{
    return std::string(role.tls ? "https://" : "http://") + role.host + ":" + std::to_string(port);
}

std::string roleUrl(const RoleSpec& role, int port)
{
    return roleBaseUrl(role, port) + role.urlPath;
}

std::string roleUrl(const std::string& role, const std::map<std::string, int>& ports)
{
    const RoleSpec* found = findRole(role);
    auto port = ports.find(role);
    if (!found || port == ports.end())
        return {};
    return roleUrl(*found, port->second);
}

} // namespace emulator
