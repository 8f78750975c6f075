/*
 * Answers the SDK's questions about the application's identity from texts copied out of AppInfo at
 * construction, so later changes in AppInfo are not seen.
 */
#include "core/nubokit/qx_context.h"

#include "core/info/app_info.h"

// NuboModuleHolder builds the context during its own construction, so the AppInfo values must be
// final before the first SDK call. Fields are initialised in the header's declaration order, which
// this list follows; keep the two in step when adding one.
QxContext::QxContext()
    : m_platform(AppInfo::getAppPlatform()),
      m_platformLanguage(AppInfo::getAppPlatformLanguage()),
      m_appName(AppInfo::getAppName()),
      m_appVersion(AppInfo::getAppVersion()),
      m_appChannel(AppInfo::getAppChannel()),
      m_deviceId(AppInfo::getAppDeviceId()),
      m_deviceType(AppInfo::getAppDeviceType()),
      m_deviceName(AppInfo::getAppDeviceName()),
      m_userAgent(AppInfo::getAppUserAgent()),
      m_zarovoCookie(AppInfo::getAppBase64UserAgent()),
      m_appPlatformUId(AppInfo::getAppPlatformUId())
{}

const char* QxContext::getPlatform()
{
    return m_platform.c_str();
}

const char* QxContext::getPlatformLanguage()
{
    return m_platformLanguage.c_str();
}

const char* QxContext::getAppName()
{
    return m_appName.c_str();
}

const char* QxContext::getAppVersion()
{
    return m_appVersion.c_str();
}

const char* QxContext::getAppChannel()
{
    return m_appChannel.c_str();
}

const char* QxContext::getDeviceId()
{
    return m_deviceId.c_str();
}

const char* QxContext::getDeviceName()
{
    return m_deviceName.c_str();
}

const char* QxContext::getDeviceType()
{
    return m_deviceType.c_str();
}

const char* QxContext::getUserAgent()
{
    return m_userAgent.c_str();
}

const char* QxContext::getXClientVer()
{
    // Going through the virtual getter keeps both versions equal even if a subclass overrides
    // getAppVersion.
    return getAppVersion();
}

const char* QxContext::getZarovoCookie()
{
    return m_zarovoCookie.c_str();
}

const char* QxContext::getAppPlatformUId()
{
    return m_appPlatformUId.c_str();
}
