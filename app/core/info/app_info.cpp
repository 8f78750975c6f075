/*
 * Answers who the application is from constants, the device serial and the host name, and builds
 * the user agent from them. The _getUa without parameters reads the machine and hands its values
 * to the other overload, which only formats text. The Base64 form encodes that same user agent, so
 * the two change together.
 */
#include "core/info/app_info.h"

#include "core/info/device_util.h"

#include <QByteArray>

namespace {
const char APP_VERSION[] = "1.1";
const char APP_PLATFORM[] = "PC";
const char APP_PLATFORM_LANGUAGE[] = "zh-cn";
const char APP_NAME[] = "re_dodadivu";
const char APP_CHANNEL[] = "00001";
const char APP_DEVICE_TYPE[] = "PC";
} // namespace

std::string AppInfo::getAppVersion()
{
    return APP_VERSION;
}

std::string AppInfo::getAppPlatform()
{
    return APP_PLATFORM;
}

std::string AppInfo::getAppPlatformLanguage()
{
    return APP_PLATFORM_LANGUAGE;
}

std::string AppInfo::getAppName()
{
    return APP_NAME;
}

std::string AppInfo::getAppChannel()
{
    return APP_CHANNEL;
}

std::string AppInfo::getAppDeviceId()
{
    return DeviceUtil::getSerialNumberString().toStdString();
}

std::string AppInfo::getAppDeviceName()
{
    return DeviceUtil::getHostName().toStdString();
}

std::string AppInfo::getAppDeviceType()
{
    return APP_DEVICE_TYPE;
}

std::string AppInfo::getAppUserAgent()
{
    return _getUa();
}

std::string AppInfo::getAppBase64UserAgent()
{
    return QString::fromStdString(getAppUserAgent()).toLocal8Bit().toBase64().toStdString();
}

std::string AppInfo::getAppPlatformUId()
{
    return APP_NAME;
}

std::string AppInfo::_getUa()
{
    return _getUa(DeviceUtil::getPlatform(), DeviceUtil::getSerialNumberString(), DeviceUtil::getHostName());
}

std::string AppInfo::_getUa(const QString& platform, const QString& serial, const QString& hostName)
{
    // Name, version, platform and serial are cleaned first, because ":", ";", "/" and spaces
    // structure the text around them. The platform "Ubuntu 22_04" gives the piece
    // "mac:Ubuntu-22_04".
    const QString ua = QStringLiteral("ZAROVO/1.0 (") + _replaceInvalidChar2(APP_NAME) + QStringLiteral(":") +
        _replaceInvalidChar2(APP_VERSION) + QStringLiteral(";") + QStringLiteral("mac:") +
        _replaceInvalidChar2(platform.toStdString()) + QStringLiteral(";") +
        _replaceInvalidChar2(serial.toStdString()) + QStringLiteral(":") + _encodeHostName(hostName) +
        QStringLiteral(")");
    return ua.toStdString();
}

QString AppInfo::_replaceInvalidChar2(const std::string& text)
{
    QString cleaned = QString::fromStdString(text);
    for (const QChar invalid : {QLatin1Char(':'), QLatin1Char(';'), QLatin1Char('/'), QLatin1Char(' ')}) {
        cleaned.replace(invalid, QLatin1Char('-'));
    }
    return cleaned;
}

QString AppInfo::_encodeHostName(const QString& hostName)
{
    // Base64 keeps ":", ";" and spaces out whatever the host name holds: "pc" becomes "cGM=". The
    // standard alphabet has no "-", so turning it back into "+" restores the Base64 text.
    return QString::fromLatin1(hostName.toLocal8Bit().toBase64()).replace(QLatin1Char('+'), QLatin1Char('-'));
}
