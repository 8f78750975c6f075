#include "nubokit/file/proxywalk.h"

#include <vector>

#include "dns/dns.h"
#include "dns/proxylist.h"
#include "exception/nuboexception.h"

namespace {

const int PROXY_ATTEMPTS = 6;

} // namespace

namespace nubokit {

int walkProxies(const std::function<int(std::string* proxy)>& attempt)
{
    std::vector<std::string> endpoints;
    const std::string proxyHost = ProxyList::PROXY_DOMAIN.value();
    DNS::getIpList(proxyHost, PROXY_ATTEMPTS, endpoints);
    for (std::string& endpoint : endpoints) {
        try {
            const int result = attempt(&endpoint);
            if (result == TRANSFER_DONE) {
                DNS::setOkResult(proxyHost, endpoint);
            }
            return result;
        } catch (const NuboException& e) {
            DNS::setFailResult(proxyHost, endpoint, e);
            if (!e.needRetry()) {
                break;
            }
        }
    }
    return TRANSFER_NO_ROUTE;
}

} // namespace nubokit
