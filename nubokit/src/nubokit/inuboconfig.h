#ifndef NUBOKIT_INUBOCONFIG_H
#define NUBOKIT_INUBOCONFIG_H

// The SDK configuration as the application sees it. The application sets it up once at start, on the GUI
// thread, before its first request; no setter throws or reports an error.

#include <memory>
#include <string>

namespace nubokit {

class INuboContext;
class INuboKwelContext;
class INuboAccountContext;

struct NuboProxy {
    // 1 and 2: HTTP, 3: SOCKS4, 4: SOCKS5; anything else: no proxy.
    int type = 0;
    std::string host;
    int port = 0;
    std::string user;
    std::string password;
};

class INuboConfig {
public:
    // 0 debug, 1 error; any other value switches task logging off.
    enum NubokitLogLevel { NUBOKIT_LOG_DEBUG = 0, NUBOKIT_LOG_ERROR = 1 };
    enum NubokitThreadType {
        NUBOKIT_THREAD_UPLOAD = 0,
        NUBOKIT_THREAD_DOWNLOAD = 1,
        NUBOKIT_THREAD_NORMAL = 2,
        NUBOKIT_THREAD_EVENT = 3,
        NUBOKIT_THREAD_DEFAULT = 4,
    };

    virtual ~INuboConfig() = default;
    // The configuration keeps only weak references: the application owns its contexts.
    virtual void setContext(std::weak_ptr<INuboContext> context) = 0;
    virtual void setKwelContext(std::weak_ptr<INuboKwelContext> context) = 0;
    virtual void setAccountContext(std::weak_ptr<INuboAccountContext> context) = 0;
    virtual void setNuboProxy(const NuboProxy& proxy) = 0;
    // Created when missing; a path that is not a directory afterwards leaves the previous folder in place.
    virtual void setNubokitFolder(const std::string& path) = 0;
    virtual void setNubokitLogLevel(NubokitLogLevel level) = 0;
    virtual void setNubokitLogDumpAll(bool dumpAll) = 0;
    // KB per second; 0 means unlimited.
    virtual void setNubokitUploadLimitSpeedKb(int kb) = 0;
    virtual void setNubokitDownloadLimitSpeedKb(int kb) = 0;
    virtual void setNubokitSendInfo(bool send) = 0;
    // A count below 1 is ignored; one of 32 or more becomes 32. Read when a pool is first made.
    virtual void setMaxThreadCount(NubokitThreadType type, int count) = 0;
    virtual void setUseHttpDnsServer(bool use) = 0;
    // The application key pair that signs account-server requests.
    virtual void setSignKeyPair(const std::string& accessId, const std::string& secretKey) = 0;
};

} // namespace nubokit

#endif
