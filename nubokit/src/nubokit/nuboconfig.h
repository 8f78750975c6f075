#ifndef NUBOKIT_NUBOCONFIG_H
#define NUBOKIT_NUBOCONFIG_H

// The SDK's one configuration, a process-wide singleton. The application sets it up through INuboConfig at
// start; everything in the SDK reads it here: the servers by role, the application identity, the
// application key pair, the pool sizes and the SDK folder.
//
// Threads: instance() and every reader may be called from any thread. The contexts, the key pair and the
// counts are set at start-up, before the first request, and only read afterwards.

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "nubokit/inuboconfig.h"
#include "nubokit/inubocontext.h"
#include "utils/deployment.h"

class NuboMutex;

class NuboConfig : public nubokit::INuboConfig {
public:
    // The built-in addresses of the roles, from the deployment settings; plain http:// becomes https://
    // unless the host is loopback.
    static const DeploymentSetting<std::string> ACCOUNT_SERVER_CN;
    static const DeploymentSetting<std::string> KWEL_SERVER_CN;
    static const DeploymentSetting<std::string> KWEL_SERVER_I18N;
    static const DeploymentSetting<std::string> DRIVE_SERVER_CN;
    static const DeploymentSetting<std::string> PDF_VIP_PRIVILEGE_SERVER_CN;
    static const DeploymentSetting<std::string> ONLINE_SECURITY_DOC_SERVER;
    static const DeploymentSetting<std::string> OPENAPI_SERVER_CN;
    static const DeploymentSetting<std::string> VAS_PRIVILEGE_SERVER_CN;
    static const DeploymentSetting<std::string> NOTICE_SERVER_CN;

    // Task-log levels that setNubokitLogLevel maps to.
    enum { NUBOTASK_LOG_DEBUG = 0, NUBOTASK_LOG_ERR = 1, NUBOTASK_LOG_MAX_LEVEL = 255 };

    // The task log and the usage-event sender stand above the configuration, yet its switches reach them at
    // once: through these hooks, which the SDK module installs before any task runs. Called on the thread
    // that made the configuration or called the setter.
    class IHooks {
    public:
        // The configuration was made: the task log's file writer and request dump handler go in.
        virtual void configurationMade() = 0;
        virtual void logLevelChanged(int level) = 0;
        virtual void dumpAllLogChanged(bool dumpAll) = 0;
        virtual void sendInfoChanged(bool send) = 0;

    protected:
        ~IHooks() = default;
    };
    // Any thread; `hooks` lives as long as the process. Installed after the configuration was made, they
    // hear configurationMade at once.
    static void setHooks(IHooks* hooks);

    // Built on first use, which installs the task log's file writer; NuboModule::getNuboConfig answers the
    // same object. Never deleted.
    static NuboConfig* instance();

    void setContext(std::weak_ptr<nubokit::INuboContext> context) override;
    void setKwelContext(std::weak_ptr<nubokit::INuboKwelContext> context) override;
    void setAccountContext(std::weak_ptr<nubokit::INuboAccountContext> context) override;
    void setNuboProxy(const nubokit::NuboProxy& proxy) override;
    void setNubokitFolder(const std::string& path) override;
    void setNubokitLogLevel(NubokitLogLevel level) override;
    void setNubokitLogDumpAll(bool dumpAll) override;
    void setNubokitUploadLimitSpeedKb(int kb) override;
    void setNubokitDownloadLimitSpeedKb(int kb) override;
    void setNubokitSendInfo(bool send) override;
    void setMaxThreadCount(NubokitThreadType type, int count) override;
    void setUseHttpDnsServer(bool use) override;
    void setSignKeyPair(const std::string& accessId, const std::string& secretKey) override;

    // Ends with "/"; "nubokit_temp_dir/", relative to the working directory, until the application sets one.
    std::string getNubokitFolder();

    // The contexts in force: the application's while it lives, else the built-in default. Never null; the
    // caller keeps the returned reference while it uses the texts that the context hands out.
    std::shared_ptr<nubokit::INuboContext> getContext();
    std::shared_ptr<nubokit::INuboKwelContext> kwelContext();
    std::shared_ptr<nubokit::INuboAccountContext> accountContent();

    // Copies of the context's answers; a null answer reads as "".
    std::string getKwelServer();
    std::string getDriveServer();
    std::string getPDFPriServer();
    std::string getVasPrivilegeServer();
    std::string getAccountServer();
    std::string getNoticeServer();

    // International mode: the Kwel server in force is the international one.
    bool isI18N();
    // Whether file transfers may retry through the proxy list.
    bool supportHttpProxy();

    int uploadMaxThreadCount() const { return m_uploadThreadCount; }
    int downloadMaxThreadCount() const { return m_downloadThreadCount; }
    int normalMaxThreadCount() const { return m_normalThreadCount; }
    int eventMaxThreadCount() const { return m_eventThreadCount; }
    int defaultMaxThreadCount() const { return m_defaultThreadCount; }

    // The application key pair in force; a read never sees a half-replaced pair.
    std::string getAccessId() const;
    std::string getSecretKey() const;
    // The SDK's own key pair towards the membership (VAS) privilege server, from the deployment settings.
    std::string getVasAccessId() const;
    std::string getVasSecretKey() const;

    // Exact, case-sensitive.
    bool isValidAppPlatform(const std::string& appPlatformUId) const;

    // What the task log and the usage-event sender are to follow: the mapped log level, whether successful
    // transfers are dumped in full, and whether usage events are sent.
    int logLevel() const { return m_logLevel; }
    bool isDumpAllLog() const { return m_dumpAllLog; }
    bool isSendInfo() const { return m_sendInfo; }

    // Drops the context references (the SDK module's last unInit); everything else stays.
    void uninit();

private:
    NuboConfig();
    ~NuboConfig() override;
    NuboConfig(const NuboConfig&) = delete;
    NuboConfig& operator=(const NuboConfig&) = delete;

    void initAppPlatformUIDs();

    std::unique_ptr<NuboMutex> m_contextMutex;
    std::weak_ptr<nubokit::INuboContext> m_context;
    std::weak_ptr<nubokit::INuboKwelContext> m_kwelContext;
    std::weak_ptr<nubokit::INuboAccountContext> m_accountContext;
    std::string m_nubokitFolder;
    std::atomic<int> m_uploadThreadCount{8};
    std::atomic<int> m_downloadThreadCount{8};
    std::atomic<int> m_normalThreadCount{8};
    std::atomic<int> m_eventThreadCount{4};
    std::atomic<int> m_defaultThreadCount{2};
    std::unique_ptr<NuboMutex> m_keyPairMutex;
    std::string m_accessId;
    std::string m_secretKey;
    std::vector<std::string> m_appPlatformUIds;
    std::atomic<int> m_logLevel{NUBOTASK_LOG_ERR};
    std::atomic<bool> m_dumpAllLog{false};
    std::atomic<bool> m_sendInfo{true};
};

// The contexts in force when the application has none: the application context answers null everywhere,
// the Kwel and account contexts the built-in domestic addresses. Immutable; any thread.
class DefaultNuboContext : public nubokit::INuboContext {
public:
    static DefaultNuboContext* get();
    const char* getPlatform() override { return nullptr; }
    const char* getPlatformLanguage() override { return nullptr; }
    const char* getAppName() override { return nullptr; }
    const char* getAppVersion() override { return nullptr; }
    const char* getAppChannel() override { return nullptr; }
    const char* getDeviceId() override { return nullptr; }
    const char* getDeviceName() override { return nullptr; }
    const char* getDeviceType() override { return nullptr; }
    const char* getUserAgent() override { return nullptr; }
    const char* getXClientVer() override { return nullptr; }
    const char* getZarovoCookie() override { return nullptr; }
    const char* getAppPlatformUId() override { return nullptr; }
};

class DefaultNuboKwelContext : public nubokit::INuboKwelContext {
public:
    static DefaultNuboKwelContext* get();
    const char* getKwelServer() override;
    const char* getDriveServer() override;
    const char* getPDFPriServer() override;
    const char* getOnlineSecurityServer() override;
    const char* getOpenApiServer() override;
    const char* getVasPrivilegeServer() override;
};

class DefaultNuboAccountContext : public nubokit::INuboAccountContext {
public:
    static DefaultNuboAccountContext* get();
    const char* getAccountServer() override;
};

#endif
