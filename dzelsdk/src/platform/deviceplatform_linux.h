#ifndef DZELSDK_PLATFORM_DEVICEPLATFORM_LINUX_H
#define DZELSDK_PLATFORM_DEVICEPLATFORM_LINUX_H

#include "platform/deviceplatform.h"

namespace dzelsdk {

// The machine as Linux shows it: the machine id, DMI, /proc and sysfs, every file read under a root folder.
class LinuxDevicePlatform : public DevicePlatform {
public:
    explicit LinuxDevicePlatform(const QString& root);

    // HMAC-SHA256 of the trimmed machine id (/etc/machine-id, else /var/lib/dbus/machine-id) keyed with the
    // application id, first 32 hex digits: the formula of docs/device-id.md.
    QString serialNumber() const override;
    // DMI's product UUID when readable (it usually is for root only), else a second keyed hash of the machine
    // id written as a UUID.
    QString hardwareUuid() const override;
    // The interface of the IPv4 default route when it is Ethernet, else the Ethernet interface of the lowest
    // index. Ethernet: sysfs type 1 with a device behind it, which leaves out the loopback and virtual ones.
    QString macAddress() const override;
    // DMI's product name.
    QString modelIdentifier() const override;
    // The first "model name" of /proc/cpuinfo.
    QString cpuBrand() const override;
    // DMI's system vendor.
    QString vendor() const override;
    // The distribution's version, else the kernel release, padded to three numbers.
    QString systemVersion() const override;

    // The first version text that starts with a number, its leading numbers padded or cut to three ("12" gives
    // "12.0.0", "6.1.0-18-amd64" gives "6.1.0"); "0.0.0" when neither does.
    static QString versionText(const QString& productVersion, const QString& kernelRelease);

private:
    // The trimmed content of the file at `path` under the root; empty when it cannot be read.
    QByteArray readBytes(const QString& path) const;
    QString read(const QString& path) const;
    QByteArray machineId() const;

    QString m_root;
};

} // namespace dzelsdk

#endif
