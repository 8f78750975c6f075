#ifndef APP_CORE_INFO_APP_INFO_H
#define APP_CORE_INFO_APP_INFO_H

#include <QString>

#include <string>

// The application's identity as the SDK, the web views and the statistics library see it: fixed values and
// values derived from the machine, all UTF-8. Nothing is kept: every call computes its value again, so
// callers that need one repeatedly keep a copy. Any thread.
class AppInfo {
public:
    static std::string getAppVersion();
    static std::string getAppPlatform();
    static std::string getAppPlatformLanguage();
    static std::string getAppName();
    static std::string getAppChannel();
    // The device serial (DeviceUtil::getSerialNumberString); "" when the machine gives none.
    static std::string getAppDeviceId();
    // The host name.
    static std::string getAppDeviceName();
    static std::string getAppDeviceType();
    // "ZAROVO/1.0 (<name>:<version>;mac:<platform>;<serial>:<host name>)", see _getUa.
    static std::string getAppUserAgent();
    // Standard Base64 of the user agent, the value of the "zarovo" cookie.
    static std::string getAppBase64UserAgent();
    static std::string getAppPlatformUId();

    // The user agent of this machine.
    static std::string _getUa();
    // The user agent for the given machine values: the platform text (DeviceUtil::getPlatform), the serial
    // and the host name. The "mac:" piece stays, since the service may parse the text.
    static std::string _getUa(const QString& platform, const QString& serial, const QString& hostName);
    // Each ":", ";", "/" and " " of the UTF-8 text as "-".
    static QString _replaceInvalidChar2(const std::string& text);
    // Standard Base64 of the host name with each "+" as "-"; "/" and "=" stay.
    static QString _encodeHostName(const QString& hostName);
};

#endif
