#include "nubokit/event/nuboevent.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "exception/nuboexception.h"
#include "ndt/network.h"
#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/secretexit.h"
#include "nubokit/task/nubotask.h"
#include "utils/urlparser.h"

namespace {

const size_t FAIL_DETAIL_MAX_BYTES = 100;

std::string contextText(const char* (nubokit::INuboContext::*getter)(), const char* ifNull)
{
    const std::shared_ptr<nubokit::INuboContext> context = NuboConfig::instance()->getContext();
    const char* text = ((*context).*getter)();
    return text ? std::string(text) : std::string(ifNull);
}

} // namespace

std::string NuboEvent::getFailType(const NuboException& e)
{
    if (typeid(e) == typeid(NuboResultException) && *e.getResult() != '\0') {
        return e.getResult();
    }
    if (e.isConnectException()) {
        return "connect_exception";
    }
    if (e.isConnectTimeoutException()) {
        return "connect_timeout";
    }
    if (e.isSocketException()) {
        return "socket_exception";
    }
    if (e.isSocketTimeoutException()) {
        return "socket_timeout";
    }
    if (Network::isNetworkConnected()) {
        return typeid(e).name();
    }
    return "offline";
}

std::string NuboEvent::getFailDetail(const std::exception& e)
{
    const char* message = e.what();
    if (!message) {
        return "fail detail is null !";
    }
    // Masked whole before it is cut, so that no secret's head is left behind.
    std::string detail = nubokit::maskForExit(nubokit::TextExit::EventField, message).text();
    if (detail.size() > FAIL_DETAIL_MAX_BYTES) {
        detail.resize(FAIL_DETAIL_MAX_BYTES);
    }
    return detail;
}

std::string NuboEvent::getEventAppVersion()
{
    return contextText(&nubokit::INuboContext::getAppVersion, "");
}

std::string NuboEvent::getEventAppPlatformUId()
{
    return contextText(&nubokit::INuboContext::getAppPlatformUId, "");
}

std::string NuboEvent::getDeviceId()
{
    return contextText(&nubokit::INuboContext::getDeviceId, "none");
}

std::string NuboEvent::getUrlHost(const std::string& url)
{
    // The URL's own host, not the parser's first dotted word anywhere in it: that may be a piece of the user
    // information's password or of a token in the query.
    std::string host;
    const size_t authority = url.find("://");
    // Only the "://" after the scheme: one in a path or query belongs to another URL.
    if (authority != std::string::npos && url.find_first_of("/?#") == authority + 1) {
        const size_t begin = authority + 3;
        const size_t end = url.find_first_of("/?#", begin);
        const size_t hostBegin = url.rfind('@', end == std::string::npos ? std::string::npos : end - 1);
        const size_t from = hostBegin == std::string::npos || hostBegin < begin ? begin : hostBegin + 1;
        const size_t to = end == std::string::npos ? url.size() : end;
        // The port goes; an IPv6 literal keeps the colons inside its brackets.
        const size_t bracket = url[from] == '[' ? url.find(']', from) : std::string::npos;
        const size_t port = url.find(':', bracket == std::string::npos || bracket >= to ? from : bracket);
        host = url.substr(from, std::min(to, port) - from);
    }
    return UrlParser(url).getProtocol() + "://" + host;
}

unsigned long NuboEvent::getDuration(unsigned long start)
{
    const uint64_t ticks = static_cast<uint64_t>(NuboTaskEcho::getTickCount()) - static_cast<uint64_t>(start);
    return static_cast<unsigned long>(static_cast<double>(ticks) / 1000000.0 * 1000.0);
}
