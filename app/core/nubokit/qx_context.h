#ifndef APP_CORE_NUBOKIT_QX_CONTEXT_H
#define APP_CORE_NUBOKIT_QX_CONTEXT_H

#include "nubokit/inubocontext.h"

#include <string>

// The application's identity as the SDK asks for it: each text is the matching AppInfo value. The texts
// are taken once, when the context is built, and never change, so the pointers handed out stay valid and
// equal for the context's life and any number of threads may read them at once.
class QxContext : public nubokit::INuboContext {
public:
    QxContext();

    const char* getPlatform() override;
    const char* getPlatformLanguage() override;
    const char* getAppName() override;
    const char* getAppVersion() override;
    const char* getAppChannel() override;
    const char* getDeviceId() override;
    const char* getDeviceName() override;
    const char* getDeviceType() override;
    const char* getUserAgent() override;
    // The application version, through getAppVersion.
    const char* getXClientVer() override;
    // The Base64 user agent.
    const char* getZarovoCookie() override;
    const char* getAppPlatformUId() override;

private:
    const std::string m_platform;
    const std::string m_platformLanguage;
    const std::string m_appName;
    const std::string m_appVersion;
    const std::string m_appChannel;
    const std::string m_deviceId;
    const std::string m_deviceType;
    const std::string m_deviceName;
    const std::string m_userAgent;
    const std::string m_zarovoCookie;
    const std::string m_appPlatformUId;
};

#endif
