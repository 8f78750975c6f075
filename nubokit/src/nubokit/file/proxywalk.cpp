/*
 * Wraps a transfer callback in two layers. transferWithProxyRetry calls it with a null proxy and
 * turns to walkProxies only after a NuboException that is worth a retry. walkProxies reports
 * endpoint successes and failures back to DNS, which keeps the list's order.
 */
#include "nubokit/file/proxywalk.h"

#include <vector>

#include "dns/dns.h"
#include "dns/proxylist.h"
#include "exception/nuboexception.h"
#include "nubokit/event/nuboreaderwriterevent.h"
#include "nubokit/nuboconfig.h"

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
            // A cancel says nothing about the endpoint, so only a finished transfer is credited to
            // it.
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

void transferWithProxyRetry(TransferSide side, const std::string& localPath,
                            const std::function<int(std::string* proxy)>& attempt)
{
    const bool write = side == TransferSide::Write;
    // Both failure events take a result code or the exception.
    const auto fail = [&](const auto& why) {
        write ? NuboReaderWriterEvent::writeFileFail(localPath, why)
              : NuboReaderWriterEvent::readFileFail(localPath, why);
    };
    try {
        int result = TRANSFER_NO_ROUTE;
        try {
            result = attempt(nullptr);
        } catch (const NuboException& e) {
            if (e.needRetry() && NuboConfig::instance()->supportHttpProxy()) {
                result = walkProxies(attempt);
            }
            // Covers both a walk that was not started, where the initial value still stands, and
            // one that found no route. The bare throw passes on the direct attempt's exception,
            // not a proxy's.
            if (result == TRANSFER_NO_ROUTE) {
                fail(e);
                throw;
            }
        }
        // After a cancel the event carries the code and the function returns normally.
        if (result != TRANSFER_DONE) {
            fail(result);
        } else if (write) {
            NuboReaderWriterEvent::writeFileSuccess(localPath);
        } else {
            NuboReaderWriterEvent::readFileSuccess(localPath);
        }
    } catch (const NuboException&) {
        // The direct attempt's failure has already been reported; this handler keeps it from the
        // one below.
        throw;
    } catch (const std::exception& e) {
        NuboReaderWriterEvent::readerWriterThrowable(write ? "writeFile" : "readFile", e);
        throw;
    }
}

} // namespace nubokit
