/*
 * Passes machine facts on from Platform and reshapes the product text for the user agent.
 */
#include "core/info/device_util.h"

#include "core/platform/platform.h"

QString DeviceUtil::getSerialNumberString()
{
    return Platform::deviceSerial();
}

QString DeviceUtil::getHostName()
{
    return Platform::hostName();
}

QString DeviceUtil::getPlatform()
{
    return getPlatformFromProduct(Platform::productName());
}

QString DeviceUtil::getPlatformFromProduct(const QString& productName)
{
    QString platform = productName;
    // "Ubuntu 22.04 (LTS)" becomes "Ubuntu 22_04 LTS"; spaces stay here.
    platform.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    platform.replace(QLatin1Char('.'), QLatin1Char('_'));
    return platform;
}
