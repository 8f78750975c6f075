#ifndef NBF_UTILS_DEPLOYMENT_H
#define NBF_UTILS_DEPLOYMENT_H

#include <string>
#include <vector>

// The deployment settings file, deployment.json (docs/deployment.md): server addresses, key pairs, the
// HTTP-DNS service, the address-list host, fallback addresses and proxies, managed host names and the
// CA bundle. Found through the environment variable OSTREL_DEPLOYMENT, else beside the running program;
// loaded once, on first use. A member that is missing reads as empty. Values are never logged.
// Every function may be called from any thread.
class Deployment {
public:
    // $OSTREL_DEPLOYMENT when set, else deployment.json beside the running program.
    static std::string defaultPath();
    // Replaces the settings by those of the file at `path` (tests and tools). False when the file cannot
    // be read or is not a JSON object; the settings are then all empty.
    static bool loadFrom(const std::string& path);
    // Raised by every load, so that state built from earlier settings can tell it is stale.
    static unsigned generation();

    // A server address by role ("account", "kwel", "drive", "usageEvents", ...).
    static std::string server(const std::string& role);
    static std::string accountHost();
    static std::string kwelHost();
    static std::string proxyHost();
    static std::string appAccessId();
    static std::string appSecretKey();
    static std::string vasAccessId();
    static std::string vasSecretKey();
    static std::string httpDnsUrl();
    static std::string httpDnsAccessId();
    static std::string httpDnsSecretKey();
    static std::string httpDnsPrivateKey();
    static std::string ipListUrl();
    static std::vector<std::string> fallbackIps();
    static std::vector<std::string> fallbackProxies();
    // Of the HTTP-DNS query and the address-list download; 15 when missing or not positive.
    static int addressListTimeoutSeconds();
    // A CA bundle that TLS peers are checked against instead of the system's; empty for the system's.
    static std::string caFile();
    static std::string cookieDomain();
    // The S3 endpoint that follows "<bucket>." in an upload's host name (host, optionally ":port").
    static std::string s3Endpoint();
    static std::string statisticsServer();
    static std::string statisticsToken();
    // The statistics library's file; empty: the one beside the program.
    static std::string statisticsLibrary();
    static std::vector<std::string> webOrigins();

    // The application's settings, the members of "app".
    // Scheme and host of the account web pages (login pages, user centre), without a trailing "/".
    static std::string accountWeb();
    // The home tab's address.
    static std::string driveHome();
    // Scheme and host of the membership web pages (payment).
    static std::string membershipWeb();
    // The address the Help menu's feedback mail goes to.
    static std::string feedbackMail();
    // The access id of the QR-code login page.
    static std::string qrAccessId();
    // The 25-byte key that scrambles the file form of the stored session; any other length disables it.
    static std::string preferenceKey();
};

// A setting that reads its value from the deployment each time, so that code keeps a constant's name
// (HttpDns::SERVICE_URL, IPList::ACCOUNT_DOMAIN, ...) and still follows a reloaded deployment.
template <typename T> class DeploymentSetting {
public:
    using Reader = T (*)();
    constexpr explicit DeploymentSetting(Reader reader) : m_reader(reader) {}

    T value() const { return m_reader(); }
    operator T() const { return m_reader(); }

private:
    Reader m_reader;
};

#endif
