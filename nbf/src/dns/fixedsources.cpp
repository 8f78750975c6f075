/*
 * Builds address and proxy lists from a downloaded JSON document or from the deployment settings.
 * The download path filters what it receives and gives null when nothing usable is left; the
 * settings path makes a list unconditionally. Both use the same lifetime, and a download serves
 * just the one list being built.
 */
#include "dns/fixedip.h"
#include "dns/fixedlink.h"

#include "dns/iplist.h"
#include "dns/ipaddress.h"
#include "dns/proxylist.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "utils/urlparser.h"

namespace {

const int FIXED_TTL = 86400;

} // namespace

const DeploymentSetting<std::string> FixedLink::IPLIST_URL([] {
    return nubokit::secureServerUrl(Deployment::ipListUrl());
});
const DeploymentSetting<std::vector<std::string>> FixedIp::FIXED_IPS(&Deployment::fallbackIps);
const DeploymentSetting<std::vector<std::string>> FixedIp::FIXED_PROXIES(&Deployment::fallbackProxies);

bool FixedLink::getJson(JsonQtDoc& doc)
{
    try {
        Request request("");
        request.url(IPLIST_URL.value()).get();
        request.setTimeOut(Deployment::addressListTimeoutSeconds());
        request.setBodyLimit(nubokit::ADDRESS_REPLY_LIMIT);
        const Response response = request.execute();
        // The body is parsed only after a successful response, so an error page never reaches
        // `doc`.
        return response.isSuccessful() && doc.parse(response.bodyString());
    } catch (...) {
        return false;
    }
}

IPList* FixedLink::createIPList(const std::string& host)
{
    JsonQtDoc doc;
    if (!getJson(doc)) {
        return nullptr;
    }
    std::vector<std::string> ips;
    nubokit::optStrArray(doc, "ips", ips);
    nubokit::keepIpv4Addresses(ips);
    // Filtering comes first, so a reply with nothing but malformed entries counts as a failure,
    // like a failed download.
    return ips.empty() ? nullptr : new IPList(host, ips, FIXED_TTL);
}

ProxyList* FixedLink::createProxyList()
{
    JsonQtDoc doc;
    if (!getJson(doc)) {
        return nullptr;
    }
    std::vector<std::string> proxies;
    nubokit::optStrArray(doc, "proxy", proxies);
    nubokit::keepIpv4Endpoints(proxies);
    return proxies.empty() ? nullptr : new ProxyList(proxies, FIXED_TTL);
}

IPList* FixedIp::createIPList(const std::string& host)
{
    // The list constructor shuffles the vector it is given, so it gets a local copy.
    std::vector<std::string> ips = FIXED_IPS.value();
    return new IPList(host, ips, FIXED_TTL);
}

ProxyList* FixedIp::createProxyList()
{
    std::vector<std::string> proxies = FIXED_PROXIES.value();
    return new ProxyList(proxies, FIXED_TTL);
}
