/*
 * Answers the application's questions about a Linux system: folders, names, the device serial and
 * the settings store. The serial is built in steps: the system root, guarded by a mutex, leads to
 * the machine id, which is then hashed with a fixed key. The remaining functions keep no state of
 * their own and ask Qt or the file system.
 */
#include "core/platform/platform.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <sys/stat.h>
#include <sys/types.h>

#include <cerrno>

namespace {

// Fixed for all time: changing it changes every device's serial (docs/device-id.md).
const char DEVICE_SERIAL_KEY[] = "org.ostrel.device-serial";
const int DEVICE_SERIAL_BYTES = 16;

QMutex s_rootMutex;
QString s_systemRoot = QStringLiteral("/");

QByteArray readMachineId(const QString& root)
{
    // The first file that opens, reads without error and is not blank wins; otherwise the next one
    // is tried.
    for (const char* path : {"etc/machine-id", "var/lib/dbus/machine-id"}) {
        QFile file(QDir(root).filePath(QLatin1String(path)));
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray id = file.readAll().trimmed();
        if (file.error() == QFileDevice::NoError && !id.isEmpty()) {
            return id;
        }
    }
    return QByteArray();
}

} // namespace

QString Platform::userDataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

bool Platform::makePrivateFolder(const QString& path)
{
    if (path.isEmpty()) {
        return false;
    }
    // Made absolute and clean first, so that each recursion strips exactly one component: for
    // /a/b/c with only /a present, the calls go to c, b and a, and the missing folders are made on
    // the way back.
    const QString absolute = QDir::cleanPath(QDir(path).absolutePath());
    if (QFileInfo(absolute).isDir()) {
        return true;
    }
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !makePrivateFolder(parent)) {
        return false;
    }
    // mkdir with the mode at once, so the folder is never visible with wider rights; another process that
    // made it at the same moment is no failure.
    if (::mkdir(QFile::encodeName(absolute).constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return false;
    }
    // EEXIST may also stand for a plain file of that name, so a second look decides the result.
    return QFileInfo(absolute).isDir();
}

QString Platform::systemRoot()
{
    QMutexLocker lock(&s_rootMutex);
    return s_systemRoot;
}

void Platform::setSystemRoot(const QString& root)
{
    QMutexLocker lock(&s_rootMutex);
    s_systemRoot = root;
}

QString Platform::deviceSerial()
{
    const QByteArray id = readMachineId(systemRoot());
    if (id.isEmpty()) {
        return QString();
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // The key's length leaves out the terminating zero that sizeof counts; including it would
    // change every serial.
    if (!HMAC(EVP_sha256(), DEVICE_SERIAL_KEY, int(sizeof DEVICE_SERIAL_KEY - 1),
              reinterpret_cast<const unsigned char*>(id.constData()), size_t(id.size()), digest, &length) ||
        length < DEVICE_SERIAL_BYTES) {
        return QString();
    }
    // The first 16 of the 32 digest bytes become 32 hex digits.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), DEVICE_SERIAL_BYTES).toHex());
}

QString Platform::hostName()
{
    return QSysInfo::machineHostName();
}

QString Platform::productName()
{
    return QSysInfo::prettyProductName();
}

bool Platform::isOperatingSystemAtLeastVersion(int, int, int)
{
    return true;
}

std::unique_ptr<QSettings> Platform::userDefaults()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Ostrel"));
}
