/*
 * Starts an emulator process for tests and drives it over a local HTTP control interface. A start
 * makes a fresh state folder, spawns the program with pipes on its standard input and output, and
 * waits for a "listening" line of JSON that names its roles, ports and files. Later calls go
 * through control(), which sends the token read from the state folder and throws on a failed
 * answer. A restart replaces the process but keeps the folder and arguments; a stop ends the
 * process and deletes the folder.
 */
#include "support/emulator.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <curl/curl.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <strings.h>

// POSIX leaves this declaration to the program; launch() passes it on so that the child gets the
// tests' own environment.
extern char** environ;

namespace testsupport {

namespace {

// A generous bound on start-up, so that a broken emulator fails the test instead of hanging it.
constexpr int startTimeoutMs = 60 * 1000;

std::string makeStateDir()
{
    const char* base = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset. mkdtemp overwrites the six X's in place, so the pattern
    // must be writable: TMPDIR=/var/tmp gives /var/tmp/kwel-emulator- plus six characters.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kwel-emulator-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error(std::string("mkdtemp: ") + std::strerror(errno));
    return pattern;
}

// Making the statistics server's 2048-bit key is the slowest part of a start in a fresh state folder, and the
// emulator reuses a key that it finds there: the tests of one build share one, kept in the build folder.
std::string sharedStatisticsKey()
{
    const char* binaryDir = std::getenv("OSTREL_BINARY_DIR");
    // An empty result turns the sharing off, for reading and for writing.
    return binaryDir && *binaryDir ? std::string(binaryDir) + "/emulator-statistics-key.pem" : std::string();
}

// Must run before the process starts, or the emulator finds no key. A failed copy is ignored: with
// no shared key yet, the emulator makes its own.
void seedStatisticsKey(const std::string& stateDir)
{
    const std::string shared = sharedStatisticsKey();
    std::error_code ignored;
    if (!shared.empty())
        std::filesystem::copy_file(shared, stateDir + "/statistics-key.pem", ignored);
}

// Keeps the key of the first start for the next ones; a rename, so that a reader never sees half a file.
void shareStatisticsKey(const std::string& stateDir)
{
    const std::string shared = sharedStatisticsKey();
    std::error_code ignored;
    if (shared.empty() || std::filesystem::exists(shared, ignored))
        return;
    // The process id keeps test processes that run in parallel from writing the same temporary
    // file. It lies beside the target, so the rename stays within one file system.
    const std::string temporary = shared + "." + std::to_string(::getpid());
    if (std::filesystem::copy_file(stateDir + "/statistics-key.pem", temporary, ignored))
        std::filesystem::rename(temporary, shared, ignored);
    // Clears what a failed copy or rename left behind; after a successful rename there is nothing
    // at this path.
    std::filesystem::remove(temporary, ignored);
}

// libcurl may call this several times for one answer, so it appends. Returning a number other than
// the bytes handed over would make libcurl abort the transfer.
size_t appendToString(char* data, size_t size, size_t count, void* target)
{
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// With unique_ptr, frees the handle on the throwing paths of control() too.
struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

} // namespace

// Ignores case, as HTTP header names do. Of repeated headers the first one wins, and the pointer
// refers into this record, so it lasts only while the headers stay unchanged.
const std::string* RecordedRequest::header(const std::string& name) const
{
    for (const auto& [headerName, value] : headers)
        if (headerName.size() == name.size() && ::strcasecmp(headerName.c_str(), name.c_str()) == 0)
            return &value;
    return nullptr;
}

// Fills in just these three fields; the others keep their defaults until the caller changes them,
// before handing the rule to addFault().
FaultRule faultRule(const std::string& role, const std::string& path, const std::string& action)
{
    FaultRule rule;
    rule.role = role;
    rule.path = path;
    rule.action = action;
    return rule;
}

// Optional members are written only when they are set, so the emulator can tell an absent member
// from a given one.
QJsonObject FaultRule::toJson() const
{
    QJsonObject json{
        {"role", QString::fromStdString(role)},
        {"path", QString::fromStdString(path)},
        {"match", prefix ? "prefix" : "exact"},
        {"action", QString::fromStdString(action)},
    };
    if (!method.empty())
        json["method"] = QString::fromStdString(method);
    if (!address.empty())
        json["address"] = QString::fromStdString(address);
    if (times > 0)
        json["times"] = times;
    if (skip > 0)
        json["skip"] = skip;
    if (status)
        json["status"] = status;
    // Tests whether a body is present, not whether it has text: an empty body is still sent as "".
    if (body)
        json["body"] = QString::fromStdString(*body);
    if (!contentType.empty())
        json["contentType"] = QString::fromStdString(contentType);
    if (!code.empty())
        json["code"] = QString::fromStdString(code);
    if (delayMs)
        json["delayMs"] = delayMs;
    // Zero is a real value here and is sent; a negative number means that no count is given.
    if (bytes >= 0)
        json["bytes"] = static_cast<double>(bytes);
    if (!location.empty())
        json["location"] = QString::fromStdString(location);
    if (requestOnly)
        json["requestOnly"] = true;
    if (!headers.empty()) {
        QJsonObject lines;
        // A header without a value becomes JSON null, which stays distinct from a header with an
        // empty value.
        for (const auto& [name, value] : headers)
            lines[QString::fromStdString(name)] = value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue();
        json["headers"] = lines;
    }
    return json;
}

// Returns once the emulator listens, or throws. The empty fixture path leaves out the --users
// argument.
EmulatorProcess::EmulatorProcess()
{
    start({});
}

EmulatorProcess::EmulatorProcess(const std::string& fixturePath)
{
    start(fixturePath);
}

EmulatorProcess::EmulatorProcess(const std::string& fixturePath, const std::vector<std::string>& arguments)
{
    start(fixturePath, arguments);
}

EmulatorProcess::~EmulatorProcess()
{
    stop();
}

// Keeps the fixture path and arguments in members because restart() calls launch() again without
// them.
void EmulatorProcess::start(const std::string& fixturePath, const std::vector<std::string>& extraArguments)
{
    fixturePath_ = fixturePath;
    extraArguments_ = extraArguments;
    stateDir_ = makeStateDir();
    seedStatisticsKey(stateDir_);
    launch();
}

// The state folder survives, so the new process finds what the old one left there. launch() reads
// a new listening line, so fetch url() and port() again afterwards.
void EmulatorProcess::restart()
{
    stopProcess();
    launch();
}

void EmulatorProcess::launch()
{
    // Close-on-exec keeps the child from inheriting the parent's ends. If it held the write end of
    // its own standard input, closing stdinFd_ would never give it an end of file.
    int input[2];
    int output[2];
    if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));

    std::vector<std::string> arguments{OSTREL_EMULATOR_PATH, "--state-dir", stateDir_};
    if (!fixturePath_.empty()) {
        arguments.push_back("--users");
        arguments.push_back(fixturePath_);
    }
    arguments.insert(arguments.end(), extraArguments_.begin(), extraArguments_.end());
    // These pointers refer into the strings of `arguments`, so that vector must be complete by now
    // and outlive the spawn. The list ends with a null pointer, as exec requires.
    std::vector<char*> argv;
    for (auto& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The duplicates made by dup2 do not carry the close-on-exec flag, so just these two pipe ends
    // stay open in the new program.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // Stored before the spawn result is checked, so that stop() closes them on failure as well.
    stdinFd_ = input[1];
    stdoutFd_ = output[0];
    // posix_spawn returns its error number instead of setting errno. Setting pid_ to -1 keeps
    // stopProcess() from signalling a process that was never started.
    if (spawned != 0) {
        pid_ = -1;
        stop();
        throw std::runtime_error(std::string("cannot start ") + OSTREL_EMULATOR_PATH + ": " + std::strerror(spawned));
    }

    std::string received;
    const std::string marker = "listening ";
    // Uses up the complete lines first and reads more only when none is left, since one read may
    // bring half a line or several. With "warm\nlistening {...}\n" the first pass drops "warm" and
    // the second parses the JSON after the ten-character marker.
    for (;;) {
        size_t lineEnd = received.find('\n');
        if (lineEnd != std::string::npos) {
            std::string line = received.substr(0, lineEnd);
            received.erase(0, lineEnd + 1);
            if (line.compare(0, marker.size(), marker) == 0) {
                QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(line.substr(marker.size())));
                listening_ = document.object();
                break;
            }
            continue;
        }
        pollfd waiter{stdoutFd_, POLLIN, 0};
        int ready = ::poll(&waiter, 1, startTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        char buffer[4096];
        // A timeout leaves ready at 0, so nothing is read and count becomes 0, the same as at the
        // end of the output; the message below tells the two apart by ready.
        ssize_t count = ready > 0 ? ::read(stdoutFd_, buffer, sizeof buffer) : 0;
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0) {
            stop();
            throw std::runtime_error(ready == 0 ? "the emulator did not report that it listens"
                                                : "the emulator exited before it listened (see its stderr)");
        }
        received.append(buffer, static_cast<size_t>(count));
    }

    shareStatisticsKey(stateDir_);
    deploymentPath_ = listening_.value("deployment").toString().toStdString();
    caFile_ = listening_.value("caFile").toString().toStdString();
    controlPort_ = listening_.value("control").toObject().value("port").toInt();
    // Qt turns a missing or mistyped JSON member into an empty string or 0, so this one check also
    // covers a line that was not valid JSON.
    if (deploymentPath_.empty() || caFile_.empty() || controlPort_ == 0) {
        stop();
        throw std::runtime_error("the emulator's listening line lacks a member");
    }
    QFile token(QString::fromStdString(stateDir_ + "/control-token"));
    if (!token.open(QIODevice::ReadOnly)) {
        stop();
        throw std::runtime_error("the emulator wrote no control token into " + stateDir_);
    }
    // A trailing newline must go, because the token is placed inside a header line.
    controlToken_ = token.readAll().trimmed().toStdString();
}

// The process has to be gone before its folder is removed, or it could still write there. A
// repeated call finds no process and no folder and does nothing.
void EmulatorProcess::stop()
{
    stopProcess();
    if (!stateDir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(stateDir_, ignored);
    }
}

void EmulatorProcess::stopProcess()
{
    if (stdinFd_ >= 0) {
        // The end of its standard input is the emulator's cue to stop.
        ::close(stdinFd_);
        stdinFd_ = -1;
    }
    // The test for a positive id matters: kill() with -1 would signal every process that the user
    // may signal.
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int status = 0;
        // Blocks until the child has ended and collects its status, so that no zombie remains; a
        // wait interrupted by a signal is repeated.
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    // Closed after the wait, since output written to a pipe without a reader would raise SIGPIPE
    // in the emulator during its shutdown.
    if (stdoutFd_ >= 0) {
        ::close(stdoutFd_);
        stdoutFd_ = -1;
    }
}

std::string EmulatorProcess::url(const std::string& role) const
{
    // Each missing level yields an empty object, so an unknown role ends as an empty string and
    // needs only the one check below.
    std::string value = listening_.value("roles")
                            .toObject()
                            .value(QString::fromStdString(role))
                            .toObject()
                            .value("url")
                            .toString()
                            .toStdString();
    if (value.empty())
        throw std::runtime_error("the emulator has no role " + role);
    return value;
}

int EmulatorProcess::port(const std::string& role) const
{
    int value =
        listening_.value("roles").toObject().value(QString::fromStdString(role)).toObject().value("port").toInt();
    if (value == 0)
        throw std::runtime_error("the emulator has no role " + role);
    return value;
}

// Reads the file anew on each call; content that is not a JSON object gives an empty object.
QJsonObject EmulatorProcess::deployment() const
{
    QFile file(QString::fromStdString(deploymentPath_));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + deploymentPath_);
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Sends one request and returns the JSON object of the answer. It throws on a transfer error, on a
// status outside 200 to 299, and on an answer that is no object: a 204 with an empty body throws
// too.
QJsonObject EmulatorProcess::control(const std::string& method, const std::string& path, const QJsonObject& body) const
{
    std::unique_ptr<CURL, CurlDeleter> handle(curl_easy_init());
    if (!handle)
        throw std::runtime_error("curl_easy_init failed");
    std::string address = "http://127.0.0.1:" + std::to_string(controlPort_) + path;
    std::string payload = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    std::string answer;
    const std::string authorization = "Authorization: Bearer " + controlToken_;
    std::unique_ptr<curl_slist, HeaderListDeleter> headers(
        curl_slist_append(nullptr, "Content-Type: application/json"));
    // Appending to a list that is not empty returns the same head, so the owner in `headers` stays
    // right.
    curl_slist_append(headers.get(), authorization.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_URL, address.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_CUSTOMREQUEST, method.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    // An empty proxy string makes libcurl ignore proxy variables in the environment, which could
    // otherwise divert this loopback call.
    curl_easy_setopt(handle.get(), CURLOPT_PROXY, "");
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, appendToString);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &answer);
    curl_easy_setopt(handle.get(), CURLOPT_HTTPHEADER, headers.get());
    // POSTFIELDS adds the body, while CUSTOMREQUEST above keeps the method word, so PUT works the
    // same way. libcurl does not copy the payload, which must live until the transfer ends. Other
    // methods ignore `body`.
    if (method == "POST" || method == "PUT") {
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDS, payload.c_str());
        curl_easy_setopt(handle.get(), CURLOPT_POSTFIELDSIZE, static_cast<long>(payload.size()));
    }
    CURLcode result = curl_easy_perform(handle.get());
    // CURLE_OK only says that the transfer completed; an HTTP error status is still possible and
    // is checked below.
    if (result != CURLE_OK)
        throw std::runtime_error("control " + method + " " + path + ": " + curl_easy_strerror(result));
    long status = 0;
    curl_easy_getinfo(handle.get(), CURLINFO_RESPONSE_CODE, &status);
    QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(answer));
    if (status < 200 || status > 299 || !document.isObject())
        throw std::runtime_error("control " + method + " " + path + " answered " + std::to_string(status) + ": " +
                                 answer);
    return document.object();
}

// An empty role asks for the requests of all roles. Members missing from an entry become empty, 0
// or false instead of raising an error.
std::vector<RecordedRequest> EmulatorProcess::requests(const std::string& role) const
{
    QJsonObject answer = control("GET", role.empty() ? "/requests" : "/requests?role=" + role);
    std::vector<RecordedRequest> list;
    for (const auto& entry : answer.value("requests").toArray()) {
        QJsonObject json = entry.toObject();
        RecordedRequest request;
        request.role = json.value("role").toString().toStdString();
        request.address = json.value("address").toString().toStdString();
        request.port = json.value("port").toInt();
        request.tls = json.value("tls").toBool();
        request.method = json.value("method").toString().toStdString();
        request.target = json.value("target").toString().toStdString();
        request.version = json.value("version").toString().toStdString();
        // Headers arrive as name and value pairs in an array, which keeps their order and repeated
        // names; a JSON object could not.
        for (const auto& line : json.value("headers").toArray())
            request.headers.emplace_back(line.toArray().at(0).toString().toStdString(),
                                         line.toArray().at(1).toString().toStdString());
        // The base64 form, when present, takes the place of the plain text, so bytes that JSON
        // text cannot carry come through unchanged.
        if (json.contains("bodyBase64"))
            request.body = QByteArray::fromBase64(json.value("bodyBase64").toString().toLatin1()).toStdString();
        else
            request.body = json.value("body").toString().toStdString();
        list.push_back(std::move(request));
    }
    return list;
}

void EmulatorProcess::clearRequests() const
{
    control("DELETE", "/requests");
}

// A role without hits, or an unknown one, gives an empty map, not an error.
std::map<std::string, long> EmulatorProcess::hits(const std::string& role) const
{
    QJsonObject byAddress =
        control("GET", "/hits").value("hits").toObject().value(QString::fromStdString(role)).toObject();
    std::map<std::string, long> counts;
    for (auto it = byAddress.begin(); it != byAddress.end(); ++it)
        counts[it.key().toStdString()] = static_cast<long>(it.value().toDouble());
    return counts;
}

// An address that is not in the map counts as 0, so a test can check that it was never contacted.
long EmulatorProcess::hits(const std::string& role, const std::string& address) const
{
    auto counts = hits(role);
    auto found = counts.find(address);
    return found == counts.end() ? 0 : found->second;
}

void EmulatorProcess::clearHits() const
{
    control("DELETE", "/hits");
}

// The returned id is what releaseFault() takes; it is 0 when the answer carries no numeric id.
int EmulatorProcess::addFault(const FaultRule& rule) const
{
    return control("POST", "/faults", rule.toJson()).value("id").toInt();
}

void EmulatorProcess::releaseFault(int id) const
{
    control("POST", "/faults/" + std::to_string(id) + "/release");
}

void EmulatorProcess::clearFaults() const
{
    control("DELETE", "/faults");
}

void EmulatorProcess::reset() const
{
    control("POST", "/reset");
}

void EmulatorProcess::addUser(const QJsonObject& user) const
{
    control("POST", "/users", user);
}

QJsonObject EmulatorProcess::addSession(const QJsonObject& session) const
{
    return control("POST", "/sessions", session);
}

QJsonObject EmulatorProcess::addTicket(const QJsonObject& ticket) const
{
    return control("POST", "/tickets", ticket);
}

// The id becomes part of the request path as it is, without escaping.
void EmulatorProcess::endSession(const std::string& zorvSid) const
{
    control("DELETE", "/sessions/" + zorvSid);
}

// The host goes into the path and the answer into the body, so each call concerns a single host.
void EmulatorProcess::setDnsAnswer(const std::string& host, const std::string& ip, int ttl) const
{
    control("PUT", "/dns/" + host, QJsonObject{{"ip", QString::fromStdString(ip)}, {"ttl", ttl}});
}

void EmulatorProcess::setIpList(const QJsonObject& list) const
{
    control("PUT", "/iplist", list);
}

QJsonObject EmulatorProcess::addCloudFile(const QJsonObject& file) const
{
    return control("POST", "/files", file);
}

void EmulatorProcess::setUploadSwitches(const QJsonObject& switches) const
{
    control("PUT", "/uploads/switches", switches);
}

QJsonObject EmulatorProcess::issueS3Credentials(const std::string& key) const
{
    return control("POST", "/s3/credentials", QJsonObject{{"key", QString::fromStdString(key)}});
}

} // namespace testsupport
