/*
 * Reads the machine's identity and description from /etc, /proc and sysfs, and keeps the
 * process-wide platform object that answers with them. File contents come through readBytes, which
 * puts m_root before the path and turns a failure into an empty value; the public methods then try
 * a second source or give a fixed text. Both ids are hashes of the same machine id under different
 * keys, unless DMI supplies the UUID. devicePlatform and setDeviceRoot share one holder behind a
 * mutex, while the platform objects do not change once made, so their methods take no lock.
 */
#include "platform/deviceplatform_linux.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QSysInfo>

#include <climits>
#include <mutex>

namespace dzelsdk {

namespace {

// Fixed for all time, and the application's device id uses the same key (docs/device-id.md): changing it changes
// every device's serial and the store key made from it.
const QByteArray SERIAL_KEY = QByteArrayLiteral("org.ostrel.device-serial");
// Keys the UUID derived from the machine id, so that it shares nothing with the serial.
const QByteArray UUID_KEY = QByteArrayLiteral("org.ostrel.hardware-uuid");

const QString UNKNOWN = QStringLiteral("unknown");
const int SERIAL_DIGITS = 32;
const int ARPHRD_ETHER = 1;

QString orUnknown(const QString& text)
{
    return text.isEmpty() ? UNKNOWN : text;
}

// Qt takes the message first and the key second. The result is 32 raw bytes, so uuidOf can index
// bytes 6 and 8 without a check.
QByteArray keyedHash(const QByteArray& machineId, const QByteArray& key)
{
    return QMessageAuthenticationCode::hash(machineId, key, QCryptographicHash::Sha256);
}

// The first 16 bytes of `hash` as an RFC 9562 UUID of version 8 (made by a rule of its own).
QString uuidOf(QByteArray hash)
{
    hash.truncate(16);
    // Byte 6 keeps its low four bits and gets 8, the version, as its high ones: 0x5c becomes 0x8c.
    // Byte 8 gets the variant bits 10 at its top: 0xff becomes 0xbf.
    hash[6] = static_cast<char>((hash[6] & 0x0F) | 0x80);
    hash[8] = static_cast<char>((hash[8] & 0x3F) | 0x80);
    const QString hex = QString::fromLatin1(hash.toHex());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

bool isMacAddress(const QString& text)
{
    // \A and \z hold the match to the whole text, where $ would also accept a trailing newline.
    // Upper-case digits do not pass, so the caller lowers the address first.
    static const QRegularExpression pattern(QStringLiteral("\\A[0-9a-f]{2}(:[0-9a-f]{2}){5}\\z"));
    return pattern.match(text).hasMatch();
}

// A name from /proc/net/route or sysfs used as one folder name.
bool isInterfaceName(const QString& name)
{
    // The name is joined into a path, so one that could step out of its folder is turned down. The
    // empty name left when no default route was found fails here too.
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
        !name.contains(QLatin1Char('/'));
}

QString leadingVersion(const QString& text)
{
    // At most nine digits a number keeps each within toUInt's range. A group that took no part is
    // captured as empty and converts to 0, and leading zeros go: "22.04" gives "22.4.0".
    static const QRegularExpression pattern(QStringLiteral("\\A(\\d{1,9})(?:\\.(\\d{1,9}))?(?:\\.(\\d{1,9}))?"));
    const QRegularExpressionMatch match = pattern.match(text.trimmed());
    if (!match.hasMatch()) {
        return QString();
    }
    QStringList numbers;
    for (int i = 1; i <= 3; ++i) {
        numbers.append(QString::number(match.captured(i).toUInt()));
    }
    return numbers.join(QLatin1Char('.'));
}

} // namespace

LinuxDevicePlatform::LinuxDevicePlatform(const QString& root) : m_root(root == QLatin1String("/") ? QString() : root)
{}

QByteArray LinuxDevicePlatform::readBytes(const QString& path) const
{
    QFile file(m_root + path);
    if (!file.open(QIODevice::ReadOnly)) {
        return QByteArray();
    }
    const QByteArray content = file.readAll().trimmed();
    // A read that breaks off midway counts as no content, so a partial machine id is not hashed
    // into a different serial.
    return file.error() == QFileDevice::NoError ? content : QByteArray();
}

QString LinuxDevicePlatform::read(const QString& path) const
{
    return QString::fromUtf8(readBytes(path));
}

QByteArray LinuxDevicePlatform::machineId() const
{
    const QByteArray id = readBytes(QStringLiteral("/etc/machine-id"));
    return id.isEmpty() ? readBytes(QStringLiteral("/var/lib/dbus/machine-id")) : id;
}

QString LinuxDevicePlatform::serialNumber() const
{
    const QByteArray id = machineId();
    if (id.isEmpty()) {
        return QString();
    }
    return QString::fromLatin1(keyedHash(id, SERIAL_KEY).toHex().left(SERIAL_DIGITS));
}

QString LinuxDevicePlatform::hardwareUuid() const
{
    const QString dmi = read(QStringLiteral("/sys/class/dmi/id/product_uuid"));
    if (!dmi.isEmpty()) {
        return dmi;
    }
    const QByteArray id = machineId();
    return id.isEmpty() ? QString() : uuidOf(keyedHash(id, UUID_KEY));
}

QString LinuxDevicePlatform::macAddress() const
{
    const QString net = QStringLiteral("/sys/class/net/");
    auto ethernetAddress = [&](const QString& name) {
        if (!isInterfaceName(name) || name == QLatin1String("lo") ||
            read(net + name + QStringLiteral("/type")) != QString::number(ARPHRD_ETHER) ||
            !QFileInfo::exists(m_root + net + name + QStringLiteral("/device"))) {
            return QString();
        }
        const QString address = read(net + name + QStringLiteral("/address")).toLower();
        return isMacAddress(address) ? address : QString();
    };

    // The default route of the lowest metric is the one the kernel uses.
    QString routeInterface;
    long long bestMetric = LLONG_MAX;
    const QStringList routes = read(QStringLiteral("/proc/net/route")).split(QLatin1Char('\n'));
    // The first line holds the column titles. An unreadable file splits into one empty line, so
    // the loop does not run.
    for (const QString& line : routes.mid(1)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() < 8) {
            continue;
        }
        bool flagsOk = false;
        bool metricOk = false;
        const unsigned flags = fields[3].toUInt(&flagsOk, 16);
        const long long metric = fields[6].toLongLong(&metricOk);
        const bool up = flagsOk && (flags & 0x1);
        if (up && metricOk && fields[1] == QLatin1String("00000000") && fields[7] == QLatin1String("00000000") &&
            metric < bestMetric) {
            routeInterface = fields[0];
            bestMetric = metric;
        }
    }
    const QString routeAddress = ethernetAddress(routeInterface);
    if (!routeAddress.isEmpty()) {
        return routeAddress;
    }

    QString lowestAddress;
    long long lowestIndex = LLONG_MAX;
    const QStringList names = QDir(m_root + net).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        const QString address = ethernetAddress(name);
        bool indexOk = false;
        const long long index = read(net + name + QStringLiteral("/ifindex")).toLongLong(&indexOk);
        // An interface counts only with both a valid address and a readable index. Of indexes 3
        // and 2 the one with 2 wins, whatever the order of the names.
        if (!address.isEmpty() && indexOk && index < lowestIndex) {
            lowestAddress = address;
            lowestIndex = index;
        }
    }
    return lowestAddress;
}

QString LinuxDevicePlatform::modelIdentifier() const
{
    return orUnknown(read(QStringLiteral("/sys/class/dmi/id/product_name")));
}

QString LinuxDevicePlatform::cpuBrand() const
{
    const QStringList lines = read(QStringLiteral("/proc/cpuinfo")).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Splitting at the first colon leaves later colons in the brand text. The first "model
        // name" line decides, even when its value is empty and the answer becomes "unknown".
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon > 0 && line.left(colon).trimmed() == QLatin1String("model name")) {
            return orUnknown(line.mid(colon + 1).trimmed());
        }
    }
    return UNKNOWN;
}

QString LinuxDevicePlatform::vendor() const
{
    return orUnknown(read(QStringLiteral("/sys/class/dmi/id/sys_vendor")));
}

QString LinuxDevicePlatform::systemVersion() const
{
    return versionText(QSysInfo::productVersion(), QSysInfo::kernelVersion());
}

QString LinuxDevicePlatform::versionText(const QString& productVersion, const QString& kernelRelease)
{
    for (const QString& text : {productVersion, kernelRelease}) {
        const QString version = leadingVersion(text);
        if (!version.isEmpty()) {
            return version;
        }
    }
    return QStringLiteral("0.0.0");
}

namespace {

struct PlatformHolder {
    std::mutex mutex;
    std::shared_ptr<const DevicePlatform> platform = std::make_shared<LinuxDevicePlatform>(QString());
};

PlatformHolder& holder()
{
    static PlatformHolder instance;
    return instance;
}

} // namespace

std::shared_ptr<const DevicePlatform> devicePlatform()
{
    PlatformHolder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    return h.platform;
}

void setDeviceRoot(const QString& root)
{
    PlatformHolder& h = holder();
    // Built before the lock is taken, so the mutex covers only the swap. A caller still holding
    // the earlier pointer goes on reading under the old root.
    auto platform = std::make_shared<LinuxDevicePlatform>(root);
    std::lock_guard<std::mutex> lock(h.mutex);
    h.platform = std::move(platform);
}

} // namespace dzelsdk
