/*
 * Gathers what the session knows of the machine from two sources: the platform object, which
 * answers the model, CPU, maker, UUID, version, serial and MAC questions, and the inventory back
 * end, which fills the records. A record's constructor sets the class name and fields to ask for,
 * getDeviceInfo sends them to the back end and keeps the answer in the record, and the typed
 * getters hand out copies. The back end exists only while updateDeviceInfo runs, so a query at
 * another time leaves its record untouched. The CPU record bypasses the back end and is built from
 * the brand text.
 */
#include "dzeldeviceinfo.h"

#include "platform/deviceplatform.h"
#include "utils/crypt/dzelmd5.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSysInfo>

#include <mutex>

namespace dzelsdk {

namespace {

// Three parts of HDID_PART_LENGTH take the first 12 of these characters. Changing either constant
// changes the text that genDeviceID hashes, and with it the id of every machine whose disk record
// holds values.
const int HDID_LENGTH = 28;
const int HDID_PART_LENGTH = 4;

// Needs no check by the caller: a value that is no array converts to an empty one, and at(0) on an
// empty array gives an undefined value, which converts to an empty object. Looking up a field in
// that yields an empty string.
QJsonObject firstObject(const QJsonValue& values)
{
    return values.toArray().at(0).toObject();
}

// False for null, for anything that is not an array and for an empty array, so an answer without
// devices counts the same as no answer.
bool hasDevices(const QJsonValue& values)
{
    return values.isArray() && !values.toArray().isEmpty();
}

} // namespace

// The local static is initialised by the first caller, and C++ makes concurrent first callers wait
// for it. Whatever that first read gives is kept, "unknown" included.
QString GetModelIdentifier()
{
    static const QString model = devicePlatform()->modelIdentifier();
    return model;
}

QString GetCpuBrand()
{
    static const QString brand = devicePlatform()->cpuBrand();
    return brand;
}

QString GetSystemVendor()
{
    static const QString vendor = devicePlatform()->vendor();
    return vendor;
}

QString GetHardwareUUID()
{
    return devicePlatform()->hardwareUuid();
}

QString GetSystemVersionString()
{
    return devicePlatform()->systemVersion();
}

// The name and field lists go too, and only the constructors set them. A cleared record therefore
// no longer knows what to ask for, and needs a newly constructed one assigned to it before it is
// queried again.
void DzelDeviceInfoBase::clear()
{
    name.clear();
    fields.clear();
    values = QJsonValue();
    extraFields.clear();
    extraValues = QJsonValue();
}

// The record names and field lists are those of the inventory the server knows, spelling included.
DzelComputerSystemInfo::DzelComputerSystemInfo()
{
    name = QStringLiteral("MACOSX_ComputerSystem");
    fields = QStringList{"Manufacturer", "Model"};
}

DzelSystemEnclosureInfo::DzelSystemEnclosureInfo()
{
    name = QStringLiteral("MACOSX_SystemEnclosure");
    fields = QStringList{"Name", "ChassisTypes", "Manufacturer", "SerialNumber"};
}

DzelOsInfo::DzelOsInfo()
{
    name = QStringLiteral("MAXOSX_OperatingSystem");
    fields = QStringList{"Name",        "LastBootUpTime",  "MUILanguages", "OSArchitecture", "OSLanguage",
                         "ProductType", "SystemDirectory", "SystemDrive",  "Version",        "WindowsDirectory"};
}

DzelMonitorInfo::DzelMonitorInfo()
{
    name = QStringLiteral("MACOSX_DesktopMonitor");
    fields = QStringList{"Name", "MonitorManufacturer", "MonitorType"};
}

DzelBoardInfo::DzelBoardInfo()
{
    name = QStringLiteral("MACOSX_BaseBoard");
    fields = QStringList{"Name", "Manufacturer", "SerialNumber", "Version"};
}

// A static initialiser, as used for the model, would keep an empty first answer for the whole
// process, hence the explicit test. The lock spans the test, the read and the copy made for the
// return value, so no thread copies the string while another assigns it.
QString DzelBoardInfo::GetHardwareSerialNumber()
{
    static std::mutex mutex;
    static QString serial;
    std::lock_guard<std::mutex> lock(mutex);
    if (serial.isEmpty()) {
        serial = devicePlatform()->serialNumber();
    }
    return serial;
}

DzelSoundInfo::DzelSoundInfo()
{
    name = QStringLiteral("MACOSX_SoundDevice");
    fields = QStringList{"Name", "DeviceID", "Manufacturer", "ProductName", "InstallDate"};
}

DzelNetworkInfo::DzelNetworkInfo()
{
    name = QStringLiteral("MACOSX_NetworkAdapter");
    fields = QStringList{"Name",         "MACAddress", "DeviceID", "NetConnectionID", "PhysicalAdapter",
                         "Manufacturer", "NetEnabled", "GUID",     "ServiceName",     "ProductName"};
}

QString DzelNetworkInfo::getMacAddress()
{
    return devicePlatform()->macAddress();
}

DzelMemoryInfo::DzelMemoryInfo()
{
    name = QStringLiteral("MACOSX_PhysicalMemory");
    fields = QStringList{"Name", "SerialNumber", "PartNumber", "Manufacturer", "Capacity", "Speed", "Version"};
}

DzelCpuInfo::DzelCpuInfo()
{
    name = QStringLiteral("MACOSX_Processor");
    fields = QStringList{"Name",
                         "AddressWidth",
                         "Architecture",
                         "Caption",
                         "DeviceID",
                         "L2CacheSize",
                         "L2CacheSpeed",
                         "L3CacheSize",
                         "L3CacheSpeed",
                         "NumberOfCores",
                         "NumberOfLogicalProcessors",
                         "PartNumber",
                         "ProcessorId",
                         "ProcessorType",
                         "Revision",
                         "SerialNumber",
                         "ThreadCount",
                         "Version"};
}

DzelDiskInfo::DzelDiskInfo()
{
    name = QStringLiteral("MACOSX_DiskDrive");
    fields =
        QStringList{"Name", "Caption", "Manufacturer", "SerialNumber", "Model", "Size", "Partitions", "Interfacetype"};
    // A non-empty list makes getDeviceInfo send a second query under the same record name, whose
    // answer lands in extraValues and leaves the main values alone.
    extraFields = QStringList{"FirmwareRevision"};
}

QString DzelDiskInfo::getSN() const
{
    if (!hasDevices(values)) {
        return QString();
    }
    return firstObject(values).value(QLatin1String("SerialNumber")).toString();
}

QString DzelDiskInfo::getFirmwareRevision() const
{
    if (values.isNull()) {
        return QString();
    }
    return firstObject(extraValues).value(QLatin1String("FirmwareRevision")).toString();
}

// Overwrites a blank text slot by slot. Each replacement removes as many characters as it inserts,
// so the length stays 28 and a short or empty part leaves blanks without shifting the next one.
// With model "MacBookPro", no firmware revision and serial "C02XY", the result is "MacB", four
// blanks, "C02X" and sixteen blanks.
QString DzelDiskInfo::getHdid() const
{
    if (!hasDevices(values)) {
        return QString();
    }
    QString hdid(HDID_LENGTH, QLatin1Char(' '));
    const QString parts[] = {GetModelIdentifier(), getFirmwareRevision(), getSN()};
    int position = 0;
    for (const QString& part : parts) {
        hdid.replace(position, qMin(part.size(), HDID_PART_LENGTH), part.left(HDID_PART_LENGTH));
        position += HDID_PART_LENGTH;
    }
    return hdid;
}

DzelGraphicsCardInfo::DzelGraphicsCardInfo()
{
    name = QStringLiteral("MACOSX_VideoController");
    fields = QStringList{"Name",        "AdapterRAM",           "CurrentBitsPerPixel", "DeviceID",
                         "InstallDate", "VideoModeDescription", "VideoProcessor"};
}

DzelStartupInfo::DzelStartupInfo()
{
    name = QStringLiteral("MACOSX_StartupCommand");
    fields = QStringList{"Name", "Description", "Command", "Location", "User"};
}

int DzelWmiInfo::initWmi()
{
    return -1;
}

int DzelWmiInfo::releaseWmi()
{
    return 0;
}

// Because `values` is left alone, a caller that set it to null beforehand still sees null, which
// the getters read as not answered.
bool DzelWmiInfo::getGroupItemInfo(const QString& name, const QStringList& fields, QJsonValue& values)
{
    return true;
}

void DzelWmiInfo::variantToDataHandle(const QVariant& variant, QJsonValue& value) const
{}

void DzelDeviceInfoData::clear()
{
    hardwareUuid.clear();
    summary.clear();
    // The list is written out by hand, so a record added to the struct must be added here as well
    // or it keeps its contents through a clear.
    for (DzelDeviceInfoBase* record :
         std::initializer_list<DzelDeviceInfoBase*>{&computerSystem, &systemEnclosure, &os, &monitor, &board, &sound,
                                                    &network, &memory, &cpu, &disk, &graphicsCard, &startup}) {
        record->clear();
    }
}

DzelDeviceInfo::DzelDeviceInfo() = default;

DzelDeviceInfo::~DzelDeviceInfo()
{
    wmiInfo.reset();
    data.clear();
}

void DzelDeviceInfo::updateDeviceInfo()
{
    // Must come before the record query below, since getDeviceInfo returns at once without a back
    // end.
    wmiInfo.reset(new DzelWmiInfo);
    getDeviceInfo(data.network);
    QJsonObject summary;
    summary.insert(QStringLiteral("mac"), DzelNetworkInfo::getMacAddress());
    summary.insert(QStringLiteral("model"), GetModelIdentifier());
    summary.insert(QStringLiteral("os"), QSysInfo::productType());
    summary.insert(QStringLiteral("os_ver"), GetSystemVersionString());
    summary.insert(QStringLiteral("cpu"), GetCpuBrand());
    data.summary.assignData(summary);
    data.hardwareUuid = GetHardwareUUID();
    wmiInfo.reset();
}

// Hands out a copy, so a caller's data does not change with later updates.
DzelDeviceInfoData DzelDeviceInfo::getDeviceInfoData() const
{
    return data;
}

void DzelDeviceInfo::getDeviceInfo(DzelDeviceInfoBase& record)
{
    if (!wmiInfo) {
        return;
    }
    // Reset first because the back end may leave the value as it is; the answer of an earlier
    // query would otherwise pass for a new one.
    record.values = QJsonValue();
    wmiInfo->getGroupItemInfo(record.name, record.fields, record.values);
    record.extraValues = QJsonValue();
    if (!record.extraFields.isEmpty()) {
        wmiInfo->getGroupItemInfo(record.name, record.extraFields, record.extraValues);
    }
}

// Null values mean the record was never answered, so even with `useCache` such a record is queried
// on each call. The template keeps the concrete record type in the returned copy, which a
// parameter of the base type would slice off.
template <typename Record> Record DzelDeviceInfo::getRecord(Record& record, bool useCache)
{
    if (!useCache || record.values.isNull()) {
        getDeviceInfo(record);
    }
    return record;
}

DzelComputerSystemInfo DzelDeviceInfo::getComputerSystemInfo(bool useCache)
{
    return getRecord(data.computerSystem, useCache);
}

DzelSystemEnclosureInfo DzelDeviceInfo::getSystemEnclosureInfo(bool useCache)
{
    return getRecord(data.systemEnclosure, useCache);
}

DzelOsInfo DzelDeviceInfo::getOsInfo(bool useCache)
{
    return getRecord(data.os, useCache);
}

DzelMonitorInfo DzelDeviceInfo::getMonitorInfo(bool useCache)
{
    return getRecord(data.monitor, useCache);
}

DzelBoardInfo DzelDeviceInfo::getBoardInfo(bool useCache)
{
    return getRecord(data.board, useCache);
}

DzelSoundInfo DzelDeviceInfo::getSoundInfo(bool useCache)
{
    return getRecord(data.sound, useCache);
}

DzelNetworkInfo DzelDeviceInfo::getNetworkInfo(bool useCache)
{
    return getRecord(data.network, useCache);
}

DzelMemoryInfo DzelDeviceInfo::getMemoryInfo(bool useCache)
{
    return getRecord(data.memory, useCache);
}

DzelCpuInfo DzelDeviceInfo::getCpuInfo(bool useCache)
{
    if (!useCache || data.cpu.values.isNull()) {
        QJsonObject processor;
        processor.insert(QStringLiteral("Name"), GetCpuBrand());
        // Wrapped in an array to match the shape of a back end answer, one object per device. The
        // non-null value also lets later calls with `useCache` skip the rebuild.
        data.cpu.values = QJsonArray{processor};
    }
    return data.cpu;
}

DzelDiskInfo DzelDeviceInfo::getDiskInfo(bool useCache)
{
    return getRecord(data.disk, useCache);
}

DzelGraphicsCardInfo DzelDeviceInfo::getGraphicsCardInfo(bool useCache)
{
    return getRecord(data.graphicsCard, useCache);
}

DzelStartupInfo DzelDeviceInfo::getStartupInfo(bool useCache)
{
    return getRecord(data.startup, useCache);
}

// Records that already hold values are not queried again, while the MAC address is read on each
// call, so the id follows a change of address. The separator is always present: with an empty
// hdid, the hashed text is "|" followed by the address.
QString DzelDeviceInfo::genDeviceID()
{
    if (data.network.values.isNull()) {
        getDeviceInfo(data.network);
    }
    if (data.disk.values.isNull()) {
        getDeviceInfo(data.disk);
    }
    const QString hdid = data.disk.getHdid();
    const QString mac = DzelNetworkInfo::getMacAddress();
    return DzelMD5().md5(hdid + QLatin1Char('|') + mac);
}

} // namespace dzelsdk
