#pragma once
// The emulator as a whole: loads the fixture, makes the keys and the TLS identity, listens for every role and
// for the control interface, and writes deployment.json into the state folder.

#include "core/router.h"
#include "core/services.h"
#include "core/tls_identity.h"
#include "http/http_server.h"

#include <QJsonObject>

#include <memory>
#include <string>

namespace emulator {

// The control interface's bearer token, in the state folder.
extern const char* const CONTROL_TOKEN_FILE;

struct EmulatorOptions {
    std::string stateDir;
    std::string fixturePath;
    size_t maxRecordedRequests = RequestLog::defaultMaxRecords;
};

class Emulator {
public:
    // Everything but serving; throws std::runtime_error with a message fit for the user.
    explicit Emulator(const EmulatorOptions& options);
    ~Emulator();

    void start();
    void stop();

    // What the "listening" line carries: each role's URL, port and addresses, the control port, the
    // deployment file and the CA file.
    QJsonObject listeningInfo() const;

private:
    HttpResponse serveRole(HttpRequest& request);
    HttpResponse serveControl(HttpRequest& request);

    EmulatorOptions options_;
    Services services_;
    Router router_;
    std::unique_ptr<TlsIdentity> tls_;
    std::unique_ptr<HttpServer> server_;
    int controlPort_ = 0;
    // The control interface serves only requests that carry it; it lives in the state folder, 0600.
    std::string controlToken_;
    std::string deploymentPath_;
};

} // namespace emulator
