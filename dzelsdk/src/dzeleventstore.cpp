#include "dzeleventstore.h"

#include "dzeldeployment.h"
#include "dzeldeviceinfo.h"
#include "dzellog.h"
#include "utils/crypt/dzelaes.h"
#include "utils/crypt/dzelmd5.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <algorithm>
#include <mutex>

namespace dzelsdk {

namespace {

const QString ORGANISATION = QStringLiteral("Dzelsdk");
const QString GROUP = QStringLiteral("dzelsdk");
const QString EVENTS_GROUP = QStringLiteral("events");
const int KEY_LENGTH = 16;

// The store key: the first 16 hex digits of the MD5 of the machine's serial and the deployment's suffix. Never
// kept on disk, so entries can be read only on the machine that wrote them.
QByteArray getAESKey()
{
    static const QByteArray key = [] {
        const QString suffix = DzelDeployment::storeKeySuffix();
        if (!QRegularExpression(QStringLiteral("\\A[a-z]{6}\\z")).match(suffix).hasMatch()) {
            qCWarning(lcDzelsdk, "the deployment's store key suffix is not six lower-case letters");
        }
        return DzelMD5().md5((DzelBoardInfo::GetHardwareSerialNumber() + suffix).toLatin1()).left(KEY_LENGTH);
    }();
    return key;
}

} // namespace

class DzelEventStorePrivate {
public:
    DzelEventStorePrivate()
        : settings(QSettings::NativeFormat, QSettings::UserScope, ORGANISATION, QCoreApplication::applicationName())
    {
        keepPrivate();
        settings.beginGroup(GROUP);
    }

    ~DzelEventStorePrivate() { settings.endGroup(); }

    // Writes the settings through, so that a crash loses no stored event.
    void sync()
    {
        settings.sync();
        if (settings.status() != QSettings::NoError) {
            qCWarning(lcDzelsdk, "the event store could not be written");
        }
    }

    QSettings settings;

private:
    // The entries are readable only by the user: the file is made 0600 (in a 0700 folder when the folder is
    // new) before the settings first write it, and later writes keep the file's mode.
    void keepPrivate()
    {
        const QString path = settings.fileName();
        const QString folder = QFileInfo(path).absolutePath();
        if (!QFileInfo::exists(folder) && QDir().mkpath(folder)) {
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QFile file(path);
        if (!file.exists()) {
            file.open(QIODevice::WriteOnly);
            file.close();
        }
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
};

namespace {

std::mutex storeMutex;
DzelEventStore* store = nullptr;

} // namespace

DzelEventStore* DzelEventStore::instance()
{
    std::lock_guard<std::mutex> lock(storeMutex);
    if (!store) {
        store = new DzelEventStore;
    }
    return store;
}

void DzelEventStore::release()
{
    std::lock_guard<std::mutex> lock(storeMutex);
    if (store) {
        store->d->sync();
        delete store;
        store = nullptr;
    }
}

DzelEventStore::DzelEventStore() : d(new DzelEventStorePrivate)
{}

DzelEventStore::~DzelEventStore() = default;

void DzelEventStore::addEvent(const DzelEvent& event)
{
    addEvents({event});
}

void DzelEventStore::addEvents(const QList<DzelEvent>& events)
{
    if (events.isEmpty()) {
        return;
    }
    d->settings.beginGroup(EVENTS_GROUP);
    for (const DzelEvent& event : events) {
        const QByteArray cipherText = DzelAES().encryptData(event.toJsonStr().toUtf8(), getAESKey());
        d->settings.setValue(QString::number(event.getEventTick()), QString::fromLatin1(cipherText.toBase64()));
    }
    d->settings.endGroup();
    d->sync();
}

QList<DzelEvent> DzelEventStore::popEvents()
{
    QList<DzelEvent> events;
    // Entries that another process filed or took since the last write count too.
    d->settings.sync();
    d->settings.beginGroup(EVENTS_GROUP);
    QStringList keys = d->settings.childKeys();
    std::sort(keys.begin(), keys.end());
    for (const QString& key : keys) {
        const QByteArray::FromBase64Result cipherText = QByteArray::fromBase64Encoding(
            d->settings.value(key).toString().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!cipherText) {
            continue;
        }
        const QByteArray plain = DzelAES().decryptData(*cipherText, getAESKey());
        const int end = plain.indexOf('\0');
        const DzelEvent event = DzelEvent::fromJsonStr(QString::fromUtf8(end < 0 ? plain : plain.left(end)));
        if (event.isValid()) {
            events.append(event);
        }
    }
    // Every entry goes, the unreadable ones too: one that does not decipher now never will.
    d->settings.remove(QString());
    d->settings.endGroup();
    d->sync();
    return events;
}

} // namespace dzelsdk
