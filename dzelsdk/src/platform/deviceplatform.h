#ifndef DZELSDK_PLATFORM_DEVICEPLATFORM_H
#define DZELSDK_PLATFORM_DEVICEPLATFORM_H

#include <QString>

#include <memory>

namespace dzelsdk {

// What the library learns of the machine. Each answer is read anew on every call and degrades to a fixed
// text, never failing the caller. Every function may be called from any thread.
class DevicePlatform {
public:
    virtual ~DevicePlatform() = default;

    // A stable id of this machine for this application, 32 lower-case hex digits, from which the machine's own
    // id cannot be learnt; the application's device id is the same value (docs/device-id.md). Empty when the
    // machine has no id.
    virtual QString serialNumber() const = 0;
    // The hardware UUID; empty only when the machine gives neither a UUID nor an id to derive one from.
    virtual QString hardwareUuid() const = 0;
    // The primary Ethernet interface's address, "xx:xx:xx:xx:xx:xx" in lower case; empty when there is none.
    virtual QString macAddress() const = 0;
    // The machine's model; "unknown" when unknown.
    virtual QString modelIdentifier() const = 0;
    // The CPU's brand text; "unknown" when unknown.
    virtual QString cpuBrand() const = 0;
    // The machine's maker; "unknown" when unknown.
    virtual QString vendor() const = 0;
    // The operating system's version as three dot-separated numbers; "0.0.0" when unknown.
    virtual QString systemVersion() const = 0;
};

// The platform of this machine.
std::shared_ptr<const DevicePlatform> devicePlatform();

// Makes the platform read every file of the machine under `root` ("" or "/" for the machine itself); tests
// point it at a fake tree. Answers that the device functions already cached for the process stay.
void setDeviceRoot(const QString& root);

} // namespace dzelsdk

#endif
