#ifndef NBF_HTTP_HTTPCONFIG_H
#define NBF_HTTP_HTTPCONFIG_H

#include <mutex>
#include <string>

// The process-wide settings of the HTTP transport: speed limits, the user's external proxy and the CA
// bundle, plus libcurl's global set-up. Setters run on the thread that configures the SDK; every transfer
// reads the settings once, when it starts, on its own thread. One mutex guards them all.
class HttpConfig {
public:
    // Any other value counts as a proxy, but the transfer then sets none.
    enum ProxyType : int {
        PROXY_NONE = 0,
        PROXY_HTTP = 1,
        PROXY_SOCKS4 = 2,
        PROXY_SOCKS5 = 3,
    };

    struct Proxy {
        ProxyType type = PROXY_NONE;
        std::string host;
        int port = 0;
        std::string userName;
        std::string password;
    };

    static HttpConfig& get();

    // Before the first transfer. True when libcurl initialised.
    static bool init();
    // After the last transfer: frees the pooled handles, then libcurl's global state.
    static void unInit();

    // In KB/s; 0 means no limit, and so does a negative value.
    static void setUploadLimitSpeedKb(int kb);
    static int getUploadLimitSpeedKb();
    static void setDownloadLimitSpeedKb(int kb);
    static int getDownloadLimitSpeedKb();

    // Takes precedence over any per-request proxy while its type is not 0. An empty host with a type
    // switches proxies off for every transfer, environment settings included.
    static void setNuboExtProxy(std::string host, int port, std::string user, std::string password, ProxyType type);
    // A copy of all five fields, taken at once.
    static Proxy getNuboExtProxy();
    static bool hasNuboExtProxy();

    // The CA bundle that TLS peers are checked against. Until one is set here, the deployment's caFile;
    // empty means the system's. Set to "" to go back to the deployment's.
    static void setCaFile(const std::string& path);
    static std::string getCaFile();

private:
    HttpConfig() = default;

    std::mutex m_mutex;
    int m_uploadLimitKb = 0;
    int m_downloadLimitKb = 0;
    Proxy m_proxy;
    std::string m_caFile;
};

#endif
