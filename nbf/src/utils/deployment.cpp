/*
 * Keeps one process-wide copy of the deployment settings and hands out its values under a mutex.
 * The first getter to run finds and parses the default file through settingsLocked; loadFrom can
 * put another file's settings in place at any time, before or after that. Both paths mark the
 * state as loaded and raise the generation, whether or not the parse succeeded. The getters return
 * copies, so a caller never holds a reference into settings that a reload replaces.
 */
#include "utils/deployment.h"

#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "utils/nbflog.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <cstdlib>
#include <map>
#include <mutex>

namespace {

const int DEFAULT_ADDRESS_LIST_TIMEOUT = 15;

// A default-constructed Settings is the "nothing configured" state: empty texts and lists, and the
// default timeout. It is what readers see when no file could be parsed.
struct Settings {
    std::map<std::string, std::string> servers;
    std::string accountHost;
    std::string kwelHost;
    std::string proxyHost;
    std::string appAccessId;
    std::string appSecretKey;
    std::string vasAccessId;
    std::string vasSecretKey;
    std::string httpDnsUrl;
    std::string httpDnsAccessId;
    std::string httpDnsSecretKey;
    std::string httpDnsPrivateKey;
    std::string ipListUrl;
    std::vector<std::string> fallbackIps;
    std::vector<std::string> fallbackProxies;
    int addressListTimeoutSeconds = DEFAULT_ADDRESS_LIST_TIMEOUT;
    std::string caFile;
    std::string cookieDomain;
    std::string s3Endpoint;
    std::string statisticsServer;
    std::string statisticsToken;
    std::string statisticsLibrary;
    std::vector<std::string> webOrigins;
    std::string accountWeb;
    std::string driveHome;
    std::string membershipWeb;
    std::string feedbackMail;
    std::string qrAccessId;
    std::string preferenceKey;
};

// The mutex guards the other three members. `loaded` means that a load was tried, not that it
// succeeded.
struct State {
    std::mutex mutex;
    bool loaded = false;
    unsigned generation = 0;
    Settings settings;
};

State& state()
{
    // Never destroyed: pool threads read the settings while the process exits.
    static State* const instance = new State;
    return *instance;
}

// A variable that is set but empty counts as unset. The file need not exist; parse finds that out.
std::string findDefaultPath()
{
    const char* fromEnvironment = std::getenv("OSTREL_DEPLOYMENT");
    if (fromEnvironment && *fromEnvironment) {
        return fromEnvironment;
    }
    // On Linux this link points to the running executable, so the result does not depend on the
    // working directory or on how the program was started.
    const QFileInfo program(QStringLiteral("/proc/self/exe"));
    const QString directory = QFileInfo(program.symLinkTarget()).absolutePath();
    return (directory + QStringLiteral("/deployment.json")).toStdString();
}

// Fills `out` only once the text has proved to be a JSON object; on false it is untouched. On
// first use this runs with the state's mutex held, and std::mutex is not recursive, so nothing
// called from here may use a Deployment function: it would block on its own thread.
bool parse(const std::string& path, Settings& out)
{
    QFile file(QString::fromStdString(path));
    // A file that cannot be opened is passed over without a log line; only one that opens but does
    // not hold a JSON object is warned about.
    if (!file.open(QIODevice::ReadOnly)) {
        return false;
    }
    JsonQtDoc doc;
    if (!doc.parse(file.readAll()) || !doc.isObject()) {
        qCWarning(lcNbf, "deployment settings file %s is not a JSON object", qPrintable(file.fileName()));
        return false;
    }
    const JsonQtValue servers = nubokit::opt(doc, "servers");
    // When "servers" is absent or of another type the map stays empty, and every role then reads
    // as the empty text.
    if (servers.isObject()) {
        for (auto it = servers.memberBegin(), end = servers.memberEnd(); it != end; ++it) {
            out.servers[it.key()] = nubokit::toString(it.value());
        }
    }
    const JsonQtValue hosts = nubokit::opt(doc, "managedHosts");
    out.accountHost = nubokit::optString(hosts, "account");
    out.kwelHost = nubokit::optString(hosts, "kwel");
    out.proxyHost = nubokit::optString(hosts, "proxy");
    const JsonQtValue appKeyPair = nubokit::opt(doc, "appKeyPair");
    out.appAccessId = nubokit::optString(appKeyPair, "accessId");
    out.appSecretKey = nubokit::optString(appKeyPair, "secretKey");
    const JsonQtValue vasKeyPair = nubokit::opt(doc, "vasKeyPair");
    out.vasAccessId = nubokit::optString(vasKeyPair, "accessId");
    out.vasSecretKey = nubokit::optString(vasKeyPair, "secretKey");
    const JsonQtValue httpDns = nubokit::opt(doc, "httpDns");
    out.httpDnsUrl = nubokit::optString(httpDns, "url");
    out.httpDnsAccessId = nubokit::optString(httpDns, "accessId");
    out.httpDnsSecretKey = nubokit::optString(httpDns, "secretKey");
    out.httpDnsPrivateKey = nubokit::optString(httpDns, "privateKey");
    out.ipListUrl = nubokit::optString(doc, "ipListUrl");
    nubokit::optStrArray(doc, "fallbackIps", out.fallbackIps);
    nubokit::optStrArray(doc, "fallbackProxies", out.fallbackProxies);
    const int timeout = nubokit::optInt(doc, "addressListTimeoutSeconds", DEFAULT_ADDRESS_LIST_TIMEOUT);
    // Zero and negative values fall back to the default: 30 stays 30, while 0 or -5 becomes 15.
    out.addressListTimeoutSeconds = timeout > 0 ? timeout : DEFAULT_ADDRESS_LIST_TIMEOUT;
    out.caFile = nubokit::optString(doc, "caFile");
    out.cookieDomain = nubokit::optString(doc, "cookieDomain");
    out.s3Endpoint = nubokit::optString(doc, "s3Endpoint");
    const JsonQtValue statistics = nubokit::opt(doc, "statistics");
    out.statisticsServer = nubokit::optString(statistics, "server");
    out.statisticsToken = nubokit::optString(statistics, "token");
    out.statisticsLibrary = nubokit::optString(statistics, "library");
    nubokit::optStrArray(doc, "webOrigins", out.webOrigins);
    const JsonQtValue app = nubokit::opt(doc, "app");
    out.accountWeb = nubokit::optString(app, "accountWeb");
    out.driveHome = nubokit::optString(app, "driveHome");
    out.membershipWeb = nubokit::optString(app, "membershipWeb");
    out.feedbackMail = nubokit::optString(app, "feedbackMail");
    out.qrAccessId = nubokit::optString(app, "qrAccessId");
    out.preferenceKey = nubokit::optString(app, "preferenceKey");
    return true;
}

// Loads the default file on first use. The caller holds the state's mutex.
const Settings& settingsLocked(State& s)
{
    if (!s.loaded) {
        Settings fresh;
        if (parse(findDefaultPath(), fresh)) {
            s.settings = std::move(fresh);
        }
        // Set after a failed parse too, so the default file is tried once and not again on every
        // read. A file that appears later is seen only through loadFrom.
        s.loaded = true;
        ++s.generation;
    }
    return s.settings;
}

// The pointer to member picks the field, so one function does the locking for all the plain
// getters. The return value is copied before `lock` is released. Each call locks separately, so
// two getters called in a row can see different loads; comparing generation() before and after
// tells whether that happened.
template <typename T> T read(T Settings::*member)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return settingsLocked(s).*member;
}

} // namespace

std::string Deployment::defaultPath()
{
    return findDefaultPath();
}

bool Deployment::loadFrom(const std::string& path)
{
    Settings fresh;
    // Parsed before the lock is taken, so that readers on other threads do not wait for the disk.
    const bool ok = parse(path, fresh);
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A failed load drops the earlier settings instead of keeping them, so values from two files
    // never mix.
    s.settings = ok ? std::move(fresh) : Settings();
    // Keeps a later first read from loading the default file over these settings.
    s.loaded = true;
    ++s.generation;
    return ok;
}

unsigned Deployment::generation()
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Forces the first load before the number is read. Otherwise a caller could note 0, trigger
    // the load with its next getter and take its fresh state for stale.
    settingsLocked(s);
    return s.generation;
}

std::string Deployment::server(const std::string& role)
{
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Settings& settings = settingsLocked(s);
    // find, not operator[]: the settings are const here, and an unknown role must not add an
    // entry.
    const auto found = settings.servers.find(role);
    return found == settings.servers.end() ? std::string() : found->second;
}

std::string Deployment::accountHost()
{
    return read(&Settings::accountHost);
}
std::string Deployment::kwelHost()
{
    return read(&Settings::kwelHost);
}
std::string Deployment::proxyHost()
{
    return read(&Settings::proxyHost);
}
std::string Deployment::appAccessId()
{
    return read(&Settings::appAccessId);
}
std::string Deployment::appSecretKey()
{
    return read(&Settings::appSecretKey);
}
std::string Deployment::vasAccessId()
{
    return read(&Settings::vasAccessId);
}
std::string Deployment::vasSecretKey()
{
    return read(&Settings::vasSecretKey);
}
std::string Deployment::httpDnsUrl()
{
    return read(&Settings::httpDnsUrl);
}
std::string Deployment::httpDnsAccessId()
{
    return read(&Settings::httpDnsAccessId);
}
std::string Deployment::httpDnsSecretKey()
{
    return read(&Settings::httpDnsSecretKey);
}
std::string Deployment::httpDnsPrivateKey()
{
    return read(&Settings::httpDnsPrivateKey);
}
std::string Deployment::ipListUrl()
{
    return read(&Settings::ipListUrl);
}
std::vector<std::string> Deployment::fallbackIps()
{
    return read(&Settings::fallbackIps);
}
std::vector<std::string> Deployment::fallbackProxies()
{
    return read(&Settings::fallbackProxies);
}
// Never zero or negative, since parse replaces such values and the field itself starts at the
// default.
int Deployment::addressListTimeoutSeconds()
{
    return read(&Settings::addressListTimeoutSeconds);
}
std::string Deployment::caFile()
{
    return read(&Settings::caFile);
}
std::string Deployment::cookieDomain()
{
    return read(&Settings::cookieDomain);
}
std::string Deployment::statisticsServer()
{
    return read(&Settings::statisticsServer);
}
std::string Deployment::s3Endpoint()
{
    return read(&Settings::s3Endpoint);
}

std::string Deployment::statisticsToken()
{
    return read(&Settings::statisticsToken);
}
std::string Deployment::statisticsLibrary()
{
    return read(&Settings::statisticsLibrary);
}
std::vector<std::string> Deployment::webOrigins()
{
    return read(&Settings::webOrigins);
}
std::string Deployment::accountWeb()
{
    return read(&Settings::accountWeb);
}
std::string Deployment::driveHome()
{
    return read(&Settings::driveHome);
}
std::string Deployment::membershipWeb()
{
    return read(&Settings::membershipWeb);
}
std::string Deployment::feedbackMail()
{
    return read(&Settings::feedbackMail);
}
std::string Deployment::qrAccessId()
{
    return read(&Settings::qrAccessId);
}
// Returned as the file gives it; the length is not checked here, so that is left to the caller.
std::string Deployment::preferenceKey()
{
    return read(&Settings::preferenceKey);
}
