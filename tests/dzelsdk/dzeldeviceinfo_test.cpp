/*
 * Checks what the Linux platform code reads about a machine and what the device information built
 * on it reports. `FakeMachine` lays out the needed parts of /etc, /proc and /sys in a temporary
 * folder, and a `LinuxDevicePlatform` given that folder as its root reads them as if they were the
 * real ones. The test of `DzelDeviceInfo` has no such parameter, so `DeviceRoot` switches the root
 * of the whole library for its duration. Several tests also make sure that the raw machine id does
 * not appear in the results.
 */
#include "dzeldeviceinfo.h"
#include "platform/deviceplatform.h"
#include "platform/deviceplatform_linux.h"
#include "utils/crypt/dzelmd5.h"

#include "dzeltest.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <string>

using dzelsdk::LinuxDevicePlatform;
using testsupport::shellQuote;

namespace {

// 32 hex digits, the form systemd uses for a machine id. The tests search the results for this
// text.
const QString MACHINE_ID = QStringLiteral("0123456789abcdef0123456789abcdef");

// A machine's files under a folder of its own.
class FakeMachine {
public:
    QString root() const { return QString::fromStdString(m_dir.path()); }

    // Takes an absolute path as the real machine has it and puts it below the root, creating the
    // folders and replacing an earlier file. It returns the machine so that calls can be chained.
    FakeMachine& file(const QString& path, const QString& content)
    {
        const QString full = root() + path;
        // Cuts at the last slash: for /etc/machine-id the folder made is the root's /etc.
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QFile out(full);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(content.toUtf8());
        return *this;
    }

    // An interface in sysfs: its type, index and address, with a device behind it when `physical`.
    FakeMachine& interface(const QString& name, int type, int index, const QString& address, bool physical)
    {
        const QString base = "/sys/class/net/" + name;
        file(base + "/type", QString::number(type) + "\n");
        file(base + "/ifindex", QString::number(index) + "\n");
        file(base + "/address", address + "\n");
        if (physical) {
            // In sysfs this entry is a link to the hardware; an empty folder takes its place here,
            // and a virtual interface gets none.
            QDir().mkpath(root() + base + "/device");
        }
        return *this;
    }

    // /proc/net/route with one line per (interface, destination, flags, metric, mask).
    FakeMachine& routes(const QStringList& lines)
    {
        // The kernel's heading line comes first. The rows that follow have the same eleven columns
        // separated by tabs, with the addresses, the flags and the mask in hex.
        QString table = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
        for (const QString& line : lines) {
            table += line + "\n";
        }
        return file("/proc/net/route", table);
    }

private:
    // Owns the folder, so the machine must live as long as a platform object still reads from its
    // root.
    testsupport::TempDir m_dir;
};

// The tool's HMAC-SHA256 of `message` under `key`, as hex.
std::string opensslHmac(const QString& message, const std::string& key)
{
    // The message goes in without a newline, which would change the hash. `sed` cuts the label
    // that the tool prints before the digest, and `tr` drops the line end.
    const testsupport::ShellResult result =
        testsupport::runShell("printf %s " + shellQuote(message.toStdString()) + " | openssl dgst -sha256 -hmac " +
                              shellQuote(key) + " | sed 's/.*= //' | tr -d '\\n'");
    EXPECT_EQ(0, result.exitCode);
    return result.output;
}

// Whatever the platform tells, the raw machine id is not in it.
void expectNoMachineId(const QString& text)
{
    // Ignoring case also catches an id that was merely turned into capitals.
    EXPECT_FALSE(text.contains(MACHINE_ID, Qt::CaseInsensitive)) << text.toStdString();
}

TEST(LinuxDevicePlatform, TheSerialIsAKeyedHashOfTheMachineId)
{
    FakeMachine machine;
    // The newline is part of the file but not of the id: the hash below is taken over the 32
    // digits alone.
    machine.file("/etc/machine-id", MACHINE_ID + "\n");
    const QString serial = LinuxDevicePlatform(machine.root()).serialNumber();
    // The value docs/device-id.md gives for this id, which the application's device id has too.
    EXPECT_EQ("1372d021eb9ef24bb8792b226eaa26c1", serial);
    // The HMAC has 64 hex digits and the serial is the first 32 of them. The fixed text is the key
    // and the id is the message.
    EXPECT_EQ(QString::fromStdString(opensslHmac(MACHINE_ID, "org.ostrel.device-serial").substr(0, 32)), serial);
    EXPECT_TRUE(QRegularExpression("\\A[0-9a-f]{32}\\z").match(serial).hasMatch());
    expectNoMachineId(serial);

    // Without /etc/machine-id the D-Bus copy is used, and the blanks before the id must not change
    // the serial.
    FakeMachine dbusOnly;
    dbusOnly.file("/var/lib/dbus/machine-id", "  " + MACHINE_ID + "\n");
    EXPECT_EQ(serial, LinuxDevicePlatform(dbusOnly.root()).serialNumber());

    // A file holding nothing but a newline counts as missing, so the search goes on to the second
    // place.
    FakeMachine emptyId;
    emptyId.file("/etc/machine-id", "\n").file("/var/lib/dbus/machine-id", MACHINE_ID);
    EXPECT_EQ(serial, LinuxDevicePlatform(emptyId.root()).serialNumber());

    // With no id at all the serial is empty, not the hash of an empty text, which would be the
    // same on all such machines.
    FakeMachine none;
    EXPECT_EQ("", LinuxDevicePlatform(none.root()).serialNumber());
}

TEST(LinuxDevicePlatform, TheHardwareUuid)
{
    FakeMachine withDmi;
    // The firmware's value wins over the machine id and comes back as it stands, without its
    // newline. This one is shorter than a full UUID, so its shape is evidently not enforced.
    withDmi.file("/etc/machine-id", MACHINE_ID).file("/sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510\n");
    EXPECT_EQ("4c4c4544-0042-3510", LinuxDevicePlatform(withDmi.root()).hardwareUuid());

    FakeMachine derived;
    derived.file("/etc/machine-id", MACHINE_ID);
    const LinuxDevicePlatform platform(derived.root());
    const QString uuid = platform.hardwareUuid();
    // The third group must begin with 8, the UUID version for custom contents, and the fourth with
    // 8, 9, a or b, the standard variant.
    EXPECT_TRUE(QRegularExpression("\\A[0-9a-f]{8}-[0-9a-f]{4}-8[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}\\z")
                    .match(uuid)
                    .hasMatch())
        << uuid.toStdString();
    expectNoMachineId(uuid);
    // Both values derive from the same machine id, yet the UUID must not contain the start of the
    // serial, or the two could be matched with each other.
    EXPECT_FALSE(QString(uuid).remove('-').contains(platform.serialNumber().left(8)));
    // Asking again must give the same value, so nothing random goes into it.
    EXPECT_EQ(uuid, platform.hardwareUuid());

    FakeMachine none;
    EXPECT_EQ("", LinuxDevicePlatform(none.root()).hardwareUuid());
}

TEST(LinuxDevicePlatform, TheMacAddressFollowsTheDefaultRoute)
{
    struct Case {
        const char* name;
        // A default route has zeros as destination and mask. In the flags the lowest bit means up
        // and the next one a gateway, so 0003 is a usable route and 0002 one that is down.
        QStringList routes;
        // Where no usable default route leads to a physical Ethernet interface, eth0 is expected:
        // it has a lower index than eth1, and veth9 with a lower one still is virtual.
        QString expected;
    };
    // eth0 (index 2) and eth1 (index 3) are Ethernet; wg0 has no device; veth9 (index 1) is Ethernet by type but
    // virtual; lo is the loopback.
    const Case cases[] = {
        {"the default route's interface",
         {"eth1\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"},
         "aa:bb:cc:00:00:03"},
        {"the lowest metric of two default routes",
         {"eth0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0",
          "eth1\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"},
         "aa:bb:cc:00:00:03"},
        {"a default route through a tunnel",
         {"wg0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0"},
         "aa:bb:cc:00:00:02"},
        {"a route that is down", {"eth1\t00000000\t0101A8C0\t0002\t0\t0\t100\t00000000\t0\t0\t0"}, "aa:bb:cc:00:00:02"},
        {"only a network route", {"eth1\t0001A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\t0\t0\t0"}, "aa:bb:cc:00:00:02"},
        {"no routes at all", {}, "aa:bb:cc:00:00:02"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeMachine machine;
        // The address of eth0 is written in capitals and expected in lower case, so the fallback
        // cases check that conversion too.
        machine.interface("lo", 772, 1, "00:00:00:00:00:00", false)
            .interface("veth9", 1, 1, "02:00:00:00:00:09", false)
            .interface("eth0", 1, 2, "AA:BB:CC:00:00:02", true)
            .interface("eth1", 1, 3, "aa:bb:cc:00:00:03", true)
            .interface("wg0", 65534, 4, "", false)
            .routes(c.routes);
        EXPECT_EQ(c.expected, LinuxDevicePlatform(machine.root()).macAddress());
    }

    // The default route points at docker0, but being the route's interface is not enough: without
    // a device behind it the result is empty.
    FakeMachine virtualOnly;
    virtualOnly.interface("lo", 772, 1, "00:00:00:00:00:00", false)
        .interface("docker0", 1, 2, "02:42:00:00:00:01", false)
        .routes({"docker0\t00000000\t00000000\t0001\t0\t0\t0\t00000000\t0\t0\t0"});
    EXPECT_EQ("", LinuxDevicePlatform(virtualOnly.root()).macAddress());
    FakeMachine bare;
    EXPECT_EQ("", LinuxDevicePlatform(bare.root()).macAddress());
}

TEST(LinuxDevicePlatform, TextsAndTheirFallbacks)
{
    FakeMachine machine;
    // The file lists two processors with different model names, and the first one must be taken.
    // The line ends of the DMI texts must not reach the result.
    machine.file("/sys/class/dmi/id/product_name", "ThinkPad X1\n")
        .file("/sys/class/dmi/id/sys_vendor", "LENOVO\n")
        .file("/proc/cpuinfo",
              "processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) Core(TM) i7\n\n"
              "processor\t: 1\nmodel name\t: second\n");
    const LinuxDevicePlatform platform(machine.root());
    EXPECT_EQ("ThinkPad X1", platform.modelIdentifier());
    EXPECT_EQ("LENOVO", platform.vendor());
    EXPECT_EQ("Intel(R) Core(TM) i7", platform.cpuBrand());

    FakeMachine bare;
    // A name that is present but blank counts as missing: the model name has nothing after its
    // colon and the product name is a single space. The vendor file does not exist at all.
    bare.file("/proc/cpuinfo", "processor\t: 0\nmodel name\t:\n").file("/sys/class/dmi/id/product_name", " \n");
    const LinuxDevicePlatform nothing(bare.root());
    EXPECT_EQ("unknown", nothing.modelIdentifier());
    EXPECT_EQ("unknown", nothing.vendor());
    EXPECT_EQ("unknown", nothing.cpuBrand());
    // Just the shape is checked, because this root holds no release information to compare with.
    EXPECT_TRUE(QRegularExpression("\\A\\d+\\.\\d+\\.\\d+\\z").match(platform.systemVersion()).hasMatch());
}

TEST(LinuxDevicePlatform, VersionsArePaddedToThreeNumbers)
{
    struct Case {
        const char* product;
        const char* kernel;
        const char* expected;
    };
    const Case cases[] = {
        {"12", "6.1.0-18-amd64", "12.0.0"},
        {"22.04", "5.15.0", "22.4.0"},
        {"1.2.3.4", "", "1.2.3"},
        {"unknown", "6.1.0-18-amd64", "6.1.0"},
        {"", "5.10", "5.10.0"},
        {"rolling", "", "0.0.0"},
        {"", "", "0.0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.product) + " / " + c.kernel);
        EXPECT_EQ(c.expected, LinuxDevicePlatform::versionText(c.product, c.kernel));
    }
}

// Points the library's platform at a fake machine for one test.
class DeviceRoot {
public:
    // The root belongs to the whole library, so the destructor must put back "/" or later tests
    // would read from this machine's folder.
    explicit DeviceRoot(const QString& root) { dzelsdk::setDeviceRoot(root); }
    ~DeviceRoot() { dzelsdk::setDeviceRoot("/"); }
};

TEST(DzelDeviceInfo, TheSummaryAndTheRecords)
{
    FakeMachine machine;
    machine.file("/etc/machine-id", MACHINE_ID)
        .interface("eth0", 1, 2, "aa:bb:cc:00:00:02", true)
        .routes({"eth0\t00000000\t0101A8C0\t0003\t0\t0\t100\t00000000\t0\t0\t0"});
    // Declared after the machine and so destroyed before it: the library leaves the folder before
    // its owner goes.
    const DeviceRoot root(machine.root());

    dzelsdk::DzelDeviceInfo info;
    // Creating the object collects nothing; the summary stays null until `updateDeviceInfo` is
    // called.
    EXPECT_FALSE(info.getDeviceInfoData().summary.isValid());
    info.updateDeviceInfo();
    const dzelsdk::DzelDeviceInfoData data = info.getDeviceInfoData();
    const QJsonObject summary = data.summary.getJsonData().toObject();
    // A JSON object lists its keys in sorted order, whatever order they were added in. The extra
    // parentheses keep the macro from splitting the list at its commas.
    EXPECT_EQ((QStringList{"cpu", "mac", "model", "os", "os_ver"}), summary.keys());
    for (const QJsonValue& value : summary) {
        EXPECT_TRUE(value.isString());
    }
    EXPECT_EQ("aa:bb:cc:00:00:02", summary.value("mac").toString());
    EXPECT_EQ(dzelsdk::GetModelIdentifier(), summary.value("model").toString());
    EXPECT_EQ(dzelsdk::GetCpuBrand(), summary.value("cpu").toString());
    EXPECT_TRUE(QRegularExpression("\\A\\d+\\.\\d+\\.\\d+\\z").match(summary.value("os_ver").toString()).hasMatch());
    EXPECT_FALSE(data.hardwareUuid.isEmpty());
    // The serial is read through the platform: the store's accessor keeps the first one it reads for the process.
    for (const QString& text : {QString::fromUtf8(data.summary.serializeData()), data.hardwareUuid,
                                dzelsdk::devicePlatform()->serialNumber(), info.genDeviceID()}) {
        expectNoMachineId(text);
    }

    // The inventory answers nothing here, and every record keeps its name and fields.
    const dzelsdk::DzelDeviceInfoBase* records[] = {
        &data.computerSystem, &data.systemEnclosure, &data.os,  &data.monitor, &data.board,        &data.sound,
        &data.network,        &data.memory,          &data.cpu, &data.disk,    &data.graphicsCard, &data.startup};
    for (const dzelsdk::DzelDeviceInfoBase* record : records) {
        SCOPED_TRACE(record->name.toStdString());
        EXPECT_TRUE(record->name.startsWith("MA"));
        EXPECT_FALSE(record->fields.isEmpty());
        // Null values beside filled field names tell an unanswered query from a record that was
        // never set up.
        EXPECT_TRUE(record->values.isNull());
        EXPECT_TRUE(record->extraValues.isNull());
    }
    EXPECT_EQ(QStringList{"FirmwareRevision"}, data.disk.extraFields);

    const dzelsdk::DzelCpuInfo cpu = info.getCpuInfo(false);
    // Unlike the stored CPU record, whose values are null here, this call answers with one row
    // that holds the brand.
    EXPECT_EQ((QJsonArray{QJsonObject{{"Name", dzelsdk::GetCpuBrand()}}}), cpu.values.toArray());
    // The id is the MD5 of two parts joined by a bar. The first is empty on this machine, so the
    // hashed text begins with the bar and the MAC address follows.
    EXPECT_EQ(dzelsdk::DzelMD5().md5(QStringLiteral("|aa:bb:cc:00:00:02")), info.genDeviceID());

    // Works on a copy because `data` is const. Clearing goes beyond the values: the records lose
    // their names and field lists as well.
    dzelsdk::DzelDeviceInfoData cleared = data;
    cleared.clear();
    EXPECT_EQ("", cleared.hardwareUuid);
    EXPECT_FALSE(cleared.summary.isValid());
    EXPECT_EQ("", cleared.cpu.name);
    EXPECT_TRUE(cleared.disk.extraFields.isEmpty());
}

TEST(DzelDiskInfo, TheHdidPlacesFourCharactersOfEach)
{
    dzelsdk::DzelDiskInfo disk;
    // Without a disk the result is an empty text, not 28 blanks.
    EXPECT_EQ("", disk.getHdid());
    EXPECT_EQ("", disk.getSN());
    EXPECT_EQ("", disk.getFirmwareRevision());

    disk.values = QJsonArray{QJsonObject{{"SerialNumber", "AB"}}};
    // The model depends on the machine that runs the test, so the expected text takes it from the
    // library and cuts or pads it to four characters.
    const QString model = dzelsdk::GetModelIdentifier().left(4).leftJustified(4, ' ');
    // The missing firmware leaves its four places blank and the serial AB is padded: 4 + 4 + 2 +
    // 18 = 28 characters.
    EXPECT_EQ(model + "    AB" + QString(18, ' '), disk.getHdid());

    disk.values = QJsonArray{QJsonObject{{"SerialNumber", "SERIAL-123"}}};
    // The firmware revision is read from `extraValues`, apart from the serial number in `values`.
    disk.extraValues = QJsonArray{QJsonObject{{"FirmwareRevision", "FW"}}};
    EXPECT_EQ("SERIAL-123", disk.getSN());
    EXPECT_EQ("FW", disk.getFirmwareRevision());
    // FW is padded to four places and SERIAL-123 is cut to SERI, while `getSN` still gives the
    // whole serial. With the model and 16 blanks the length is again 28.
    EXPECT_EQ(model + "FW  SERI" + QString(16, ' '), disk.getHdid());
    EXPECT_EQ(28, disk.getHdid().size());
}

} // namespace
