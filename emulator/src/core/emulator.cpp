/*
 * Brings up the whole emulator from a fixture file and a state folder, then routes requests to it.
 * The constructor does nearly all the work in a fixed order: fixture data, TLS identity,
 * endpoints, listeners, and finally the files that depend on the chosen ports. Requests to roles
 * are recorded and may be changed by a fault rule before they reach the router. Control requests
 * skip both steps but must carry a token. All handlers share the one Services object.
 */
#include "core/emulator.h"

#include "core/crypto.h"
#include "core/deployment.h"
#include "core/files.h"
#include "core/replies.h"
#include "core/roles.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <future>
#include <stdexcept>

namespace emulator {

const char* const CONTROL_TOKEN_FILE = "control-token";

namespace {

// Parse errors and a top level that is not an object both throw with the path in the message, so a
// broken fixture stops the start.
QJsonObject readFixture(const std::string& path)
{
    std::string text = readWholeFile(path);
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(text), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(path + ": " + error.errorString().toStdString() + " at offset " +
                                 std::to_string(error.offset));
    if (!document.isObject())
        throw std::runtime_error(path + ": the fixture is not a JSON object");
    return document.object();
}

// A missing member reads as an empty object and so ends in the same exception as a pair with an
// empty half.
KeyPair keyPairFrom(const QJsonObject& fixture, const char* member, const std::string& path)
{
    QJsonObject pair = fixture.value(member).toObject();
    KeyPair keyPair{memberText(pair, "accessId"), memberText(pair, "secretKey")};
    if (keyPair.accessId.empty() || keyPair.secretKey.empty())
        throw std::runtime_error(path + ": \"" + member + "\" needs \"accessId\" and \"secretKey\"");
    return keyPair;
}

} // namespace

Emulator::Emulator(const EmulatorOptions& options) : options_(options)
{
    // The slowest step of a start when the state folder is new, so it runs beside the rest.
    auto statisticsKey = std::async(std::launch::async, [this] { services_.statistics.loadKey(options_.stateDir); });
    // If anything from here on throws, the future's destructor still waits for the key thread, so
    // that thread never outlives the services it writes to.
    QJsonObject fixture = readFixture(options.fixturePath);
    services_.appKeyPair = keyPairFrom(fixture, "appKeyPair", options.fixturePath);
    services_.vasKeyPair = keyPairFrom(fixture, "vasKeyPair", options.fixturePath);
    services_.httpDnsKeyPair = keyPairFrom(fixture, "httpDns", options.fixturePath);
    // Caught only to put the fixture's path in front of the message.
    try {
        services_.store.load(fixture);
    } catch (const std::exception& error) {
        throw std::runtime_error(options.fixturePath + ": " + error.what());
    }
    // The demo's client restores its session at the next start: the emulator of that start must know it.
    services_.store.persistTo(options.stateDir + "/sessions.json");
    services_.dns.load(fixture.value("httpDns").toObject().value("answers").toObject(),
                       fixture.value("ipList").toObject());
    services_.files.open(options.stateDir + "/objects");
    try {
        services_.cloudFiles.load(fixture.value("cloudFiles").toArray(), options.stateDir + "/fixture-files");
    } catch (const std::exception& error) {
        throw std::runtime_error(options.fixturePath + ": " + error.what());
    }
    services_.memberPrivileges = fixture.value("memberPrivileges").toObject();
    // Made anew at each start, so a client needs the deployment file of the current run to have
    // the matching private key.
    services_.httpDnsKey = RsaKey::generate(1024);
    services_.log.setMaxRecords(options.maxRecordedRequests);

    // The certificate must cover each TLS role's host. A wildcard does not match the bare host, so
    // a role with subdomains needs both names.
    std::vector<std::string> names{"localhost"};
    for (const auto& role : roleSpecs()) {
        if (role.tls)
            names.push_back(role.host);
        if (role.tls && role.subdomains)
            names.push_back("*." + role.host);
    }
    // Must exist before the loop below, which hands its server context to the TLS listeners.
    tls_ = std::make_unique<TlsIdentity>(TlsIdentity::create(options.stateDir, names, allLoopbackAddresses()));

    EndpointFamilies::registerAll(router_);
    server_ = std::make_unique<HttpServer>();
    // Port 0 leaves the choice to the system, so several emulators can run side by side. The port
    // that listen returns is recorded, and everything that names an address is built from it.
    for (const auto& role : roleSpecs()) {
        int port = server_->listen(role.name, listeningAddresses(role), 0, role.tls ? tls_->serverContext() : nullptr,
                                   [this](HttpRequest& request) { return serveRole(request); });
        services_.ports[role.name] = port;
    }
    // A separate pass, run once all ports are known, so that the store gets the complete set of
    // addresses at once.
    std::map<std::string, std::string> roleUrls;
    for (const auto& role : roleSpecs())
        roleUrls[role.name] = roleBaseUrl(role, services_.ports.at(role.name));
    services_.store.setRoleUrls(roleUrls);
    // Only the "proxy" member is replaced, since its ports are not known when the fixture is
    // written. The rest of the fixture's list stays.
    QJsonObject addressList = services_.dns.ipList();
    addressList["proxy"] = proxyEndpoints(services_);
    services_.dns.setIpList(addressList);
    // Any local user could reach the control port: recorded requests carry session cookies, and fault rules
    // can serve hostile pages to a client. Only whoever can read the state folder's token gets in.
    controlToken_ = randomHex(16);
    // The file ends with a newline that is not part of the token, so a reader must strip it before
    // sending the 32 hex characters.
    writeFileAtomically(options.stateDir + "/" + CONTROL_TOKEN_FILE, controlToken_ + "\n", 0600);
    controlPort_ = server_->listen("control", {"127.0.0.1"}, 0, nullptr,
                                   [this](HttpRequest& request) { return serveControl(request); });

    // Waits for the key and rethrows whatever loading it threw. It has to come before
    // deploymentJson, which reads the statistics settings.
    statisticsKey.get();
    deploymentPath_ = options.stateDir + "/deployment.json";
    QJsonDocument deployment(deploymentJson(services_, tls_->caFile()));
    // It holds the key pairs and the HTTP-DNS private key.
    writeFileAtomically(deploymentPath_, deployment.toJson(QJsonDocument::Indented).toStdString(), 0600);
}

Emulator::~Emulator()
{
    stop();
}

// The constructor has already set up the listeners and written the deployment file by this point.
void Emulator::start()
{
    server_->start();
}

// Holds are released first; otherwise the server would wait for a thread that is itself waiting
// for a release. The destructor calls this too, so it can run a second time after an explicit
// stop.
void Emulator::stop()
{
    // The server's stop waits for every connection's thread, a held one too.
    services_.faults.releaseAll();
    if (server_)
        server_->stop();
}

HttpResponse Emulator::serveRole(HttpRequest& request)
{
    // Recorded before any fault is applied, so tests also see requests that were held or answered
    // with a fault.
    services_.log.record(request);
    // Only a callable at this point: applyFault receives it and the router has not run yet. It
    // holds the request by reference, so it works on the request as it is after the fault's
    // preparation.
    auto normalReply = [this, &request] { return router_.dispatch(request, services_); };
    if (auto fault = services_.faults.take(request)) {
        // Blocks this connection's thread until the rule is released through the control interface
        // or by stop().
        if (fault->action == FaultAction::Hold)
            services_.faults.waitForRelease(fault->id);
        fault->prepare(request);
        return applyFault(*fault, normalReply);
    }
    return normalReply();
}

HttpResponse Emulator::serveControl(HttpRequest& request)
{
    const std::string authorization = request.headerOr("Authorization");
    const std::string scheme = "Bearer ";
    // The prefix test also guards the substr call: a header shorter than "Bearer " fails it, so
    // substr never starts past the end. The scheme is matched case-sensitively.
    if (authorization.compare(0, scheme.size(), scheme) != 0 ||
        !constantTimeEquals(authorization.substr(scheme.size()), controlToken_)) {
        HttpResponse refused = errorReply(401, "Unauthorized",
                                          std::string("the control token of ") + CONTROL_TOKEN_FILE +
                                              " in the state folder is missing or wrong");
        refused.setHeader("WWW-Authenticate", "Bearer");
        return refused;
    }
    return router_.dispatch(request, services_);
}

// Describes the running instance for whoever started it. The token itself is not included; a
// caller has to read it from the state folder.
QJsonObject Emulator::listeningInfo() const
{
    QJsonObject roles;
    for (const auto& role : roleSpecs()) {
        QJsonArray addresses;
        for (const auto& address : listeningAddresses(role))
            addresses.append(qs(address));
        roles[qs(role.name)] = QJsonObject{
            {"url", qs(services_.roleUrl(role.name))},
            {"port", services_.ports.at(role.name)},
            {"addresses", addresses},
        };
    }
    return QJsonObject{
        {"roles", roles},
        {"control",
         QJsonObject{{"url", qs("http://127.0.0.1:" + std::to_string(controlPort_))}, {"port", controlPort_}}},
        {"deployment", qs(deploymentPath_)},
        {"caFile", qs(tls_->caFile())},
    };
}

} // namespace emulator
