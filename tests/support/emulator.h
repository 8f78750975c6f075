#pragma once
// Starts kwel-emulator for one test or suite, on free ports and in a fresh state folder, and stops it again.
// Start-up waits for the emulator's "listening" line, never for a fixed time. Nothing global is set: a test
// that wants the client to use this emulator sets OSTREL_DEPLOYMENT to deploymentPath() itself.
//
// The control interface (recorded requests, hit counts, fault rules, run-time users) is reached over plain
// HTTP with libcurl, not through our SDK.

#include <QJsonObject>

#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace testsupport {

// One request as the emulator received it.
struct RecordedRequest {
    std::string role;
    std::string address; // the listening address the client reached, for example "127.0.0.3"
    int port = 0;
    bool tls = false;
    std::string method;
    std::string target; // the raw request target
    std::string version;
    std::vector<std::pair<std::string, std::string>> headers; // in the order they were sent
    std::string body;                                         // the bytes, de-chunked

    // The first header line of that name (case-insensitive), or nullptr.
    const std::string* header(const std::string& name) const;
};

// A fault rule of the control interface. It applies to the next `times` requests that match role, path
// (exact, or prefix when `prefix` is set) and, when given, method and listening address; `times` 0 means all.
struct FaultRule {
    std::string role;
    std::string path;
    bool prefix = false;
    std::string method;
    std::string address;
    int times = 0;
    int skip = 0; // the first `skip` matching requests are left alone
    // "status", "html", "xml", "empty", "null", "gzip", "delay", "hold" (the normal reply once releaseFault, or
    // clearFaults or reset, let it go), "reset", "short", "close" or "trickle" (the
    // normal reply, with `body` if given: the head, then the body `bytes` bytes a second, one when not given);
    // for the object stores also "whole" (200 with the whole object to a range), "416", "cut" (close after `bytes` body
    // bytes), "flip" (one byte changed, at offset `bytes` or in the middle, of an upload's body or of the reply's)
    // and "redirect" (302 to `location`); "headers" (the normal reply with `headers` applied)
    std::string action;
    int status = 0;                  // 0: the action's default (500, 502 for html, 403 for xml, else 200)
    std::optional<std::string> body; // status: the body; html, xml: the page; gzip, reset, short: instead of
                                     // the normal reply
    std::string contentType;
    std::string code; // xml: the Code element (AccessDenied when empty)
    int delayMs = 0;  // wait before answering (any action)
    long long bytes = -1;
    std::string location;
    bool requestOnly = false; // flip: only the upload's body, the store's reply stays as made
    // headers: a name replaces the reply's lines of that name (any case) with the value, or removes them
    std::vector<std::pair<std::string, std::optional<std::string>>> headers;

    QJsonObject toJson() const;
};

// A rule that gives `action` to the requests of `role` to exactly `path`; the caller sets the rest.
FaultRule faultRule(const std::string& role, const std::string& path, const std::string& action);

class EmulatorProcess {
public:
    // Starts the emulator with the default fixture (emulator/fixtures/default.json) or the given one. Throws
    // std::runtime_error, with what the emulator said, when it does not come up.
    EmulatorProcess();
    explicit EmulatorProcess(const std::string& fixturePath);
    // With further command-line arguments, for example {"--max-requests", "3"}; `fixturePath` may be empty.
    EmulatorProcess(const std::string& fixturePath, const std::vector<std::string>& arguments);
    // Stops the emulator and removes its state folder.
    ~EmulatorProcess();
    // Stops the emulator and starts it again on the same state folder, fixture and arguments, as a user's next
    // run does: new ports, the same CA and what the emulator keeps in its state folder.
    void restart();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // A role's URL as deployment.json gives it (for example "https://account.kwel.localhost:41683"; the
    // pdfPrivilege, httpDns and ipList URLs carry their path), and its port.
    std::string url(const std::string& role) const;
    int port(const std::string& role) const;
    int controlPort() const { return controlPort_; }
    // What every control request carries ("Authorization: Bearer <token>"); the emulator writes it into its
    // state folder, readable by its owner alone.
    const std::string& controlToken() const { return controlToken_; }
    const std::string& deploymentPath() const { return deploymentPath_; }
    const std::string& caFile() const { return caFile_; }
    const std::string& stateDir() const { return stateDir_; }
    pid_t pid() const { return pid_; }
    // The "listening" line's JSON, and the deployment file as written.
    const QJsonObject& listening() const { return listening_; }
    QJsonObject deployment() const;

    // Recorded requests in arrival order (of one role, or of all when `role` is empty).
    std::vector<RecordedRequest> requests(const std::string& role = {}) const;
    void clearRequests() const;
    // Requests per listening address of a role.
    std::map<std::string, long> hits(const std::string& role) const;
    long hits(const std::string& role, const std::string& address) const;
    void clearHits() const;
    int addFault(const FaultRule& rule) const;
    // Lets the requests that the "hold" rule `id` (addFault's answer) holds go on; it holds no later one.
    void releaseFault(int id) const;
    void clearFaults() const;
    // Forgets requests and hits and removes every fault rule.
    void reset() const;

    // Run-time additions to the user store, in the fixture's forms; they answer the stored record.
    void addUser(const QJsonObject& user) const;
    QJsonObject addSession(const QJsonObject& session) const;
    QJsonObject addTicket(const QJsonObject& ticket) const;
    void endSession(const std::string& zorvSid) const;
    void setDnsAnswer(const std::string& host, const std::string& ip, int ttl) const;
    void setIpList(const QJsonObject& list) const;
    // A cloud file in the emulated stores: {"fileid", "groupid"?, "historyid"?, "store", "bytes" | "bytesBase64",
    // "sha1"?, "url"?}; answers {"fileid", "store", "sha1", "size", "url"}.
    QJsonObject addCloudFile(const QJsonObject& file) const;
    // Credentials for one upload to the emulated S3 store, as the service issues them ("accesskey",
    // "secretkey", "sessiontoken", "bucket", "expires", "key"); the key is made up when empty.
    QJsonObject issueS3Credentials(const std::string& key = std::string()) const;
    // What the next upload answers say: {"exist"?, "fname"?, "objectKey"?, "sx3Store"?}; reset() clears it.
    void setUploadSwitches(const QJsonObject& switches) const;

    // One control call; throws std::runtime_error unless the answer is 2xx JSON.
    QJsonObject control(const std::string& method, const std::string& path, const QJsonObject& body = {}) const;

private:
    void start(const std::string& fixturePath, const std::vector<std::string>& extraArguments = {});
    void launch();
    void stopProcess();
    void stop();

    std::string fixturePath_;
    std::vector<std::string> extraArguments_;

    pid_t pid_ = -1;
    int stdinFd_ = -1;
    int stdoutFd_ = -1;
    std::string stateDir_;
    std::string deploymentPath_;
    std::string caFile_;
    int controlPort_ = 0;
    std::string controlToken_;
    QJsonObject listening_;
};

} // namespace testsupport
