/*
 * Supplies the deployment's settings from one JSON file, held in a process-wide state under a
 * mutex. The getters go through read(), which loads the default file on first use and hands out a
 * copy of the whole set. loadFrom replaces the set with that of a given file; called first, it
 * keeps the default file from being read.
 */
#include "dzeldeployment.h"

#include "dzellog.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <mutex>

namespace dzelsdk {

namespace {

const int DEFAULT_TIMEOUT_SECONDS = 30;
// A day. Beyond it a timeout means nothing, and the milliseconds that Qt takes would overflow an int.
const int MAX_TIMEOUT_SECONDS = 86400;

struct Settings {
    QString server;
    QString token;
    QString publicKey;
    QString storeKeySuffix;
    int timeoutSeconds = DEFAULT_TIMEOUT_SECONDS;
    QString library;
    QString caFile;
};

struct State {
    // Held for every access to the two fields below.
    std::mutex mutex;
    bool loaded = false;
    Settings settings;
};

State& state()
{
    // Made on first use, which C++ guards against concurrent first calls.
    static State instance;
    return instance;
}

// A whole number of seconds from 1 to a day; anything else is the default, with a warning unless the member is
// missing.
int timeoutSeconds(const QJsonValue& value)
{
    if (value.isUndefined()) {
        return DEFAULT_TIMEOUT_SECONDS;
    }
    const double seconds = value.toDouble(0);
    // 0, 2.5 and 86401 all fail here, as does the string "30", since JSON text is not converted to
    // a number.
    if (value.isDouble() && seconds >= 1 && seconds <= MAX_TIMEOUT_SECONDS && seconds == std::floor(seconds)) {
        return static_cast<int>(seconds);
    }
    qCWarning(lcDzelsdk, "statistics.timeoutSeconds is not a whole number from 1 to %d; %d seconds are used",
              MAX_TIMEOUT_SECONDS, DEFAULT_TIMEOUT_SECONDS);
    return DEFAULT_TIMEOUT_SECONDS;
}

bool parse(const QString& path, Settings& out)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isObject()) {
        qCWarning(lcDzelsdk, "deployment settings file %s is not a JSON object", qPrintable(path));
        return false;
    }
    const QJsonObject root = doc.object();
    // A missing or mistyped `statistics` becomes an empty object, so its texts are empty and the
    // timeout is the default.
    const QJsonObject statistics = root.value(QLatin1String("statistics")).toObject();
    out.server = statistics.value(QLatin1String("server")).toString();
    out.token = statistics.value(QLatin1String("token")).toString();
    out.publicKey = statistics.value(QLatin1String("publicKey")).toString();
    out.storeKeySuffix = statistics.value(QLatin1String("storeKeySuffix")).toString();
    out.timeoutSeconds = timeoutSeconds(statistics.value(QLatin1String("timeoutSeconds")));
    out.library = statistics.value(QLatin1String("library")).toString();
    out.caFile = root.value(QLatin1String("caFile")).toString();
    return true;
}

Settings read()
{
    State& s = state();
    // Held while the file is read, so that threads arriving together parse it once. parse must not
    // call a getter: the mutex is not recursive.
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.loaded) {
        Settings fresh;
        if (parse(DzelDeployment::defaultPath(), fresh)) {
            s.settings = fresh;
        }
        // Set after a failed read too, so a missing file is not looked for again and the defaults
        // stay until loadFrom.
        s.loaded = true;
    }
    return s.settings;
}

} // namespace

QString DzelDeployment::defaultPath()
{
    const QString fromEnvironment = qEnvironmentVariable("OSTREL_DEPLOYMENT");
    if (!fromEnvironment.isEmpty()) {
        return fromEnvironment;
    }
    // The library is loaded into the application, so "beside the program" is beside the executable.
    const QFileInfo program(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
    return program.absolutePath() + QStringLiteral("/deployment.json");
}

bool DzelDeployment::loadFrom(const QString& path)
{
    Settings fresh;
    // Parsed before the lock is taken, so readers do not wait for this file.
    const bool ok = parse(path, fresh);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A failed load puts the defaults in place of earlier settings instead of keeping them.
    s.settings = ok ? fresh : Settings();
    s.loaded = true;
    return ok;
}

QString DzelDeployment::server()
{
    return read().server;
}

QString DzelDeployment::token()
{
    return read().token;
}

QString DzelDeployment::publicKey()
{
    return read().publicKey;
}

QString DzelDeployment::storeKeySuffix()
{
    return read().storeKeySuffix;
}

int DzelDeployment::timeoutSeconds()
{
    // From 1 to MAX_TIMEOUT_SECONDS whatever the file holds, so the value in milliseconds, at most
    // 86400000, fits an int.
    return read().timeoutSeconds;
}

QString DzelDeployment::library()
{
    return read().library;
}

QString DzelDeployment::caFile()
{
    return read().caFile;
}

} // namespace dzelsdk
