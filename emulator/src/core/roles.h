#pragma once
// The server roles the emulator plays, one listener (port) each. A later role is one more row in roles.cpp.

#include <map>
#include <string>
#include <vector>

namespace emulator {

struct RoleSpec {
    std::string name; // the role's key in deployment.json "servers", or "httpDns" / "ipList"
    std::string host; // host name in URLs; served on loopback
    bool tls = true;
    bool allLoopbackAddresses = false; // listens on 127.0.0.1 to 127.0.0.9 at one port (the managed hosts)
    std::string urlPath;               // appended to the role's URL in deployment.json
    bool fallbackAddresses = false;    // listens on 127.0.0.2 to 127.0.0.7 at one port (the proxy endpoints)
    bool subdomains = false;           // the certificate also names the hosts one level below (S3's buckets)
};

const std::vector<RoleSpec>& roleSpecs();
const RoleSpec* findRole(const std::string& name);

// The addresses a role listens on.
std::vector<std::string> listeningAddresses(const RoleSpec& role);
std::vector<std::string> allLoopbackAddresses(); // 127.0.0.1 to 127.0.0.9

// The fallback addresses the deployment gives the client: 127.0.0.2 to 127.0.0.7.
std::vector<std::string> fallbackAddresses();

std::string roleBaseUrl(const RoleSpec& role, int port); // scheme, host and port
std::string roleUrl(const RoleSpec& role, int port);     // the base URL and the role's path
// The URL of the named role at its port in `ports` (role -> port); empty for a role without either.
std::string roleUrl(const std::string& role, const std::map<std::string, int>& ports);

} // namespace emulator
