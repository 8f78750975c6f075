/*
 * Keeps text settings in a JSON object that is cached in one process-wide State and mirrored to a
 * file. Each public read or change takes the State's lock, lets init() find or create the file and
 * fill the cache, and then works on the cache; changes end in syncToDisk(), which writes the whole
 * object. Scrambling sits between caller and cache, so cache and file both hold the scrambled
 * text.
 */
#include "core/preference/preference_helper.h"

#include "core/path_mgr.h"
#include "core/path_util.h"
#include "core/thread/qx_core_mutex.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

namespace {

Q_LOGGING_CATEGORY(lcPreference, "ostrel.core.preference")

const QString PREFERENCE_FILE_NAME = QStringLiteral("preference.json");

struct State {
    QxCoreMutex mutex{true};
    QJsonObject keyValues;
    QString path;
};

State& state()
{
    // Built on the first call, which C++ makes safe between threads, so there is no dependence on
    // the order in which static objects are set up.
    static State s;
    return s;
}

} // namespace

const DeploymentSetting<std::string> PreferenceHelper::ENCRYPT_KEY(&Deployment::preferenceKey);

bool PreferenceHelper::hasEncryptKey()
{
    return ENCRYPT_KEY.value().size() == ENCRYPT_KEY_LENGTH;
}

std::string PreferenceHelper::getValue(const std::string& key, const std::string& defaultValue)
{
    return getValue(key, defaultValue, false);
}

std::string PreferenceHelper::getValue(const std::string& key, const std::string& defaultValue, const bool& decrypt)
{
    State& s = state();
    QxCoreMutexGuard guard(&s.mutex);
    // Even a read goes through init(), which creates the file when there is none.
    if (!init()) {
        return defaultValue;
    }
    const QJsonValue member = s.keyValues.value(QString::fromStdString(key));
    // A number or boolean in the file counts as no text, so the caller gets the default.
    if (!member.isString()) {
        return defaultValue;
    }
    const std::string text = member.toString().toStdString();
    if (!decrypt) {
        return text;
    }
    if (!hasEncryptKey()) {
        qCWarning(lcPreference) << "no preference key: a scrambled value cannot be read";
        return defaultValue;
    }
    return simpleDecrypt(text);
}

void PreferenceHelper::setValue(const std::string& key, const std::string& value, const bool& encrypt)
{
    State& s = state();
    QxCoreMutexGuard guard(&s.mutex);
    // Tested before anything changes: simpleEncrypt gives "" without a key, and storing that would
    // wipe out the value already there.
    if (encrypt && !hasEncryptKey()) {
        qCWarning(lcPreference) << "no preference key: a value to scramble is not stored";
        return;
    }
    if (!init()) {
        return;
    }
    const std::string stored = encrypt ? simpleEncrypt(value, true) : value;
    // The cache changes before the file does, so a failed write leaves the new value readable
    // until the cache is dropped.
    s.keyValues.insert(QString::fromStdString(key), QString::fromStdString(stored));
    syncToDisk();
}

void PreferenceHelper::removeValue(const std::string& key)
{
    State& s = state();
    QxCoreMutexGuard guard(&s.mutex);
    if (!init()) {
        return;
    }
    s.keyValues.remove(QString::fromStdString(key));
    syncToDisk();
}

std::string PreferenceHelper::simpleEncrypt(const std::string& text, const bool& toBase64)
{
    const std::string key = ENCRYPT_KEY;
    if (key.size() != ENCRYPT_KEY_LENGTH) {
        return std::string();
    }
    const std::string scrambled = xorWithKey(text, key);
    if (!toBase64) {
        return scrambled;
    }
    return QByteArray::fromStdString(scrambled).toBase64().toStdString();
}

std::string PreferenceHelper::simpleDecrypt(const std::string& text)
{
    const std::string key = ENCRYPT_KEY;
    if (key.size() != ENCRYPT_KEY_LENGTH) {
        return std::string();
    }
    return xorWithKey(QByteArray::fromBase64(QByteArray::fromStdString(text)).toStdString(), key);
}

void PreferenceHelper::forgetCache()
{
    State& s = state();
    QxCoreMutexGuard guard(&s.mutex);
    s.keyValues = QJsonObject();
    s.path.clear();
}

// XOR undoes itself, so the same routine scrambles and descrambles. With a 25-byte key, byte 24
// meets key[24] and byte 25 starts again at key[0]. The key must not be empty, or the modulo
// divides by zero; both callers check its length first.
std::string PreferenceHelper::xorWithKey(const std::string& bytes, const std::string& key)
{
    std::string out = bytes;
    for (size_t i = 0; i < out.size(); ++i) {
        out[i] = char(out[i] ^ key[i % key.size()]);
    }
    return out;
}

// The caller holds the lock.
bool PreferenceHelper::init()
{
    State& s = state();
    if (s.path.isEmpty()) {
        s.path = PathMgr::getSessionsFolderPath() + PathUtil::FILE_PATH_SEPERATE + PREFERENCE_FILE_NAME;
    }
    if (QFileInfo::exists(s.path)) {
        // A filled cache wins over the file, so edits made by another process are not seen. An
        // empty cache cannot be told from one not yet loaded, so the file is then read again.
        if (!s.keyValues.isEmpty()) {
            return true;
        }
        QFile file(s.path);
        if (!file.open(QIODevice::ReadOnly)) {
            qCWarning(lcPreference) << "Couldn't open file.";
            return false;
        }
        // What is not a JSON object reads as an empty store; the next write replaces it.
        s.keyValues = QJsonDocument::fromJson(file.readAll()).object();
        return true;
    }
    const QString folder = QFileInfo(s.path).path();
    if (!QFileInfo(folder).isDir()) {
        PathUtil::makePrivateFolder(folder);
    }
    // With no file on disk the current cache is written out: an empty object at first, or the
    // known values if the file was deleted during the run.
    return syncToDisk();
}

// The caller holds the lock. Whole and atomic, so a reader never sees half a file.
bool PreferenceHelper::syncToDisk()
{
    State& s = state();
    QSaveFile file(s.path);
    // The steps stop at the first failure, and without commit() the previous file stays as it was.
    // Rights are narrowed before the content is written, so the values are never in a file that
    // others can read.
    const bool written = file.open(QIODevice::WriteOnly) &&
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
        file.write(QJsonDocument(s.keyValues).toJson(QJsonDocument::Indented)) >= 0 && file.commit();
    if (!written) {
        qCWarning(lcPreference) << "Couldn't save file.";
        qCDebug(lcPreference).noquote() << "path: " + s.path;
        return false;
    }
    return true;
}
