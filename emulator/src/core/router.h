#pragma once
// Endpoints by role, method and path pattern. A pattern's segments are literals or "{name}", which matches one
// non-empty segment and hands it to the handler percent-decoded. When two patterns match, the one with more
// literal segments wins, so "/api/session/redirect/{sid}" beats "/api/session/{sid}/{action}".
//
// Each family of endpoints lives in its own source file and registers itself with
// EMULATOR_ENDPOINT_FAMILY(function), so a new family needs no edit anywhere else.

#include "core/services.h"
#include "http/http_message.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace emulator {

// What a request must carry before its handler runs; a failed check answers 401 "InvalidAccessId".
enum class Signing {
    None,    // nothing is checked
    App,     // "ZORV-2" under the application key pair: every account-server request
    Session, // "ZORV-2" under a live session's key pair
    Vas,     // "ZORV-2" under the VAS privilege key pair
    HttpDns, // "<access id>:<hash>" under the HTTP-DNS key pair
};

struct Call {
    HttpRequest& request;
    Services& services;
    std::map<std::string, std::string> parameters; // from the path pattern
    std::optional<Signer> signer;                  // set for signed endpoints

    std::string parameter(const std::string& name) const;
};

using EndpointHandler = std::function<HttpResponse(Call&)>;

class Router {
public:
    void add(const std::string& role, const std::string& method, const std::string& pattern, Signing signing,
             EndpointHandler handler);
    // Every request of the role goes to `handler`, which reads the method and the raw target itself (the object
    // stores and the proxy, whose targets are object keys or other servers' addresses).
    void addRole(const std::string& role, EndpointHandler handler);
    // Unknown paths answer "404 page not found" as the service's web servers do.
    HttpResponse dispatch(HttpRequest& request, Services& services) const;

private:
    struct Endpoint {
        std::string role;
        std::string method;
        std::vector<std::string> segments;
        int literalCount = 0;
        Signing signing = Signing::None;
        EndpointHandler handler;
    };
    std::vector<Endpoint> endpoints_;
    std::map<std::string, EndpointHandler> roleHandlers_;
};

class EndpointFamilies {
public:
    using Register = void (*)(Router&);
    static bool add(Register family);
    static void registerAll(Router& router);
};

#define EMULATOR_ENDPOINT_FAMILY(function)                                                                             \
    [[maybe_unused]] static const bool function##Registered = ::emulator::EndpointFamilies::add(&function)

} // namespace emulator
