#ifndef APP_CORE_INFO_DEVICE_UTIL_H
#define APP_CORE_INFO_DEVICE_UTIL_H

#include <QString>

// What the application tells about the machine. Every call asks the system again. Any thread.
class DeviceUtil {
public:
    // The device's serial number: a keyed hash of the machine id (docs/device-id.md); "" when it cannot be
    // read.
    static QString getSerialNumberString();
    static QString getHostName();
    // The operating system's product text, made fit for the user agent: getPlatformFromProduct of it.
    static QString getPlatform();
    // Without "(" and ")", and with every "." as "_".
    static QString getPlatformFromProduct(const QString& productName);
};

#endif
