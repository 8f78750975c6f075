#ifndef DZELSDK_DZELDEVICEINFO_H
#define DZELSDK_DZELDEVICEINFO_H

#include "dzeldatahandle.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

namespace dzelsdk {

// The machine's model; "unknown" when unknown. Read once per process.
QString GetModelIdentifier();
// The CPU's brand text; "unknown" when unknown. Read once per process.
QString GetCpuBrand();
// The machine's maker, the brand of the common header; "unknown" when unknown. Read once per process.
QString GetSystemVendor();
// The hardware UUID, read on every call; empty when unknown.
QString GetHardwareUUID();
// The operating system's version as three dot-separated numbers, read on every call; "0.0.0" when unknown.
QString GetSystemVersionString();

// One inventory record: its class name, the fields asked for, and the answer (an array with one object per
// device, keyed by field; null when not asked or not answered). A plain record.
struct DzelDeviceInfoBase {
    QString name;
    QStringList fields;
    QJsonValue values;
    // A second list of fields, asked for separately.
    QStringList extraFields;
    QJsonValue extraValues;

    // Empties all five fields.
    void clear();
};

struct DzelComputerSystemInfo : DzelDeviceInfoBase {
    DzelComputerSystemInfo();
};

struct DzelSystemEnclosureInfo : DzelDeviceInfoBase {
    DzelSystemEnclosureInfo();
};

struct DzelOsInfo : DzelDeviceInfoBase {
    DzelOsInfo();
};

struct DzelMonitorInfo : DzelDeviceInfoBase {
    DzelMonitorInfo();
};

struct DzelBoardInfo : DzelDeviceInfoBase {
    DzelBoardInfo();
    // The device serial (DevicePlatform::serialNumber), from which the event store's key is made. Kept for
    // the process once read non-empty; an empty answer is asked again next time.
    static QString GetHardwareSerialNumber();
};

struct DzelSoundInfo : DzelDeviceInfoBase {
    DzelSoundInfo();
};

struct DzelNetworkInfo : DzelDeviceInfoBase {
    DzelNetworkInfo();
    // The primary Ethernet interface's address, read on every call; empty when there is none.
    static QString getMacAddress();
};

struct DzelMemoryInfo : DzelDeviceInfoBase {
    DzelMemoryInfo();
};

struct DzelCpuInfo : DzelDeviceInfoBase {
    DzelCpuInfo();
};

struct DzelDiskInfo : DzelDeviceInfoBase {
    DzelDiskInfo();
    // "SerialNumber" of the first device; empty without values.
    QString getSN() const;
    // "FirmwareRevision" of the first device of the extra values; empty without values.
    QString getFirmwareRevision() const;
    // 28 characters: up to four of the model, of the firmware revision and of the serial at 0, 4 and 8, the
    // rest blanks; empty without values.
    QString getHdid() const;
};

struct DzelGraphicsCardInfo : DzelDeviceInfoBase {
    DzelGraphicsCardInfo();
};

struct DzelStartupInfo : DzelDeviceInfoBase {
    DzelStartupInfo();
};

// The inventory back end. This platform has none: every query answers without filling anything.
class DzelWmiInfo {
public:
    // -1: there is nothing to open.
    int initWmi();
    int releaseWmi();
    // True, leaving `values` as it is.
    bool getGroupItemInfo(const QString& name, const QStringList& fields, QJsonValue& values);
    void variantToDataHandle(const QVariant& variant, QJsonValue& value) const;
};

// What the session knows of the machine: the hardware UUID, the summary it announces ("mac", "model", "os",
// "os_ver", "cpu"; null until the first update) and the twelve inventory records. A value type.
struct DzelDeviceInfoData {
    QString hardwareUuid;
    DzelDataHandle summary;
    DzelComputerSystemInfo computerSystem;
    DzelSystemEnclosureInfo systemEnclosure;
    DzelOsInfo os;
    DzelMonitorInfo monitor;
    DzelBoardInfo board;
    DzelSoundInfo sound;
    DzelNetworkInfo network;
    DzelMemoryInfo memory;
    DzelCpuInfo cpu;
    DzelDiskInfo disk;
    DzelGraphicsCardInfo graphicsCard;
    DzelStartupInfo startup;

    // Empties the UUID, sets the summary to null and clears every record.
    void clear();
};

// Collects the device information. Used on the statistics thread.
class DzelDeviceInfo {
public:
    DzelDeviceInfo();
    ~DzelDeviceInfo();
    DzelDeviceInfo(const DzelDeviceInfo&) = delete;
    DzelDeviceInfo& operator=(const DzelDeviceInfo&) = delete;

    // Reads the hardware UUID and the summary anew.
    void updateDeviceInfo();
    DzelDeviceInfoData getDeviceInfoData() const;
    // Queries one record through the back end held during updateDeviceInfo; does nothing otherwise.
    void getDeviceInfo(DzelDeviceInfoBase& record);

    // Each returns its record, queried first unless `useCache` is set and it already holds values.
    DzelComputerSystemInfo getComputerSystemInfo(bool useCache);
    DzelSystemEnclosureInfo getSystemEnclosureInfo(bool useCache);
    DzelOsInfo getOsInfo(bool useCache);
    DzelMonitorInfo getMonitorInfo(bool useCache);
    DzelBoardInfo getBoardInfo(bool useCache);
    DzelSoundInfo getSoundInfo(bool useCache);
    DzelNetworkInfo getNetworkInfo(bool useCache);
    DzelMemoryInfo getMemoryInfo(bool useCache);
    // Fills the processor record with one device whose "Name" is the CPU brand instead of querying.
    DzelCpuInfo getCpuInfo(bool useCache);
    DzelDiskInfo getDiskInfo(bool useCache);
    DzelGraphicsCardInfo getGraphicsCardInfo(bool useCache);
    DzelStartupInfo getStartupInfo(bool useCache);

    // The MD5 of the disk's hdid, "|" and the MAC address.
    QString genDeviceID();

private:
    template <typename Record> Record getRecord(Record& record, bool useCache);

    std::unique_ptr<DzelWmiInfo> wmiInfo;
    DzelDeviceInfoData data;
};

} // namespace dzelsdk

#endif
