// The transfer proxy: an HTTP forward proxy on 127.0.0.2 to 127.0.0.7 at one port, the endpoints that the
// deployment's fallback proxies and the downloaded address list name. It tunnels CONNECT host:port and
// forwards absolute-form requests (GET http://host:port/path) over a connection of their own. Every request
// is recorded with its raw target, so fault rules match it by address and by a prefix of that target.

#include "core/replies.h"
#include "core/router.h"

namespace emulator {

namespace {

// "host:port" into its parts; false when the port is missing or not a number.
bool splitAuthority(const std::string& authority, std::string& host, int& port)
{
    size_t colon = authority.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == authority.size() || authority.size() - colon > 6 ||
        authority.find_first_not_of("0123456789", colon + 1) != std::string::npos)
        return false;
    host = authority.substr(0, colon);
    port = std::stoi(authority.substr(colon + 1));
    return port > 0 && port < 65536;
}

HttpResponse tunnel(Call& call)
{
    HttpResponse response;
    response.delivery = Delivery::Tunnel;
    if (!splitAuthority(call.request.target, response.tunnelHost, response.tunnelPort))
        return errorReply(400, "InvalidArgument", "CONNECT needs host:port");
    response.body = "HTTP/1.1 200 Connection established\r\n\r\n";
    return response;
}

// The request again in origin form, for the server it names; the connection ends with the reply.
HttpResponse forward(Call& call)
{
    const std::string& target = call.request.target;
    size_t authorityStart = target.find("://") + 3;
    size_t pathStart = target.find('/', authorityStart);
    std::string authority = target.substr(authorityStart, pathStart - authorityStart);
    HttpResponse response;
    response.delivery = Delivery::Tunnel;
    if (authority.find(':') == std::string::npos)
        authority += ":80";
    if (!splitAuthority(authority, response.tunnelHost, response.tunnelPort))
        return errorReply(400, "InvalidArgument", "the target names no server");
    std::string head =
        call.request.method + " " + (pathStart == std::string::npos ? "/" : target.substr(pathStart)) + " HTTP/1.1\r\n";
    for (const auto& [name, value] : call.request.headers)
        if (!equalsIgnoreCase(name, "Proxy-Connection") && !equalsIgnoreCase(name, "Connection") &&
            !equalsIgnoreCase(name, "Transfer-Encoding") && !equalsIgnoreCase(name, "Content-Length"))
            head += name + ": " + value + "\r\n";
    if (!call.request.body.empty())
        head += "Content-Length: " + std::to_string(call.request.body.size()) + "\r\n";
    response.tunnelPrefix = head + "Connection: close\r\n\r\n" + call.request.body;
    return response;
}

void registerProxy(Router& router)
{
    router.addRole("proxy", [](Call& call) {
        if (call.request.method == "CONNECT")
            return tunnel(call);
        if (call.request.target.rfind("http://", 0) == 0)
            return forward(call);
        return errorReply(400, "InvalidArgument", "a proxy takes CONNECT or an absolute http:// target");
    });
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerProxy);

} // namespace emulator
