/*
 * Turns the DNS address list of a host into retry targets and points a request at one of them per
 * attempt. IpItr copies a target into m_knife before it touches the request, and IPStrategy later
 * reads that same knife to tell DNS which target worked or failed. The iterators point into the
 * strategy's own vector, so the strategy must outlive its sniffer and its list must not change
 * meanwhile.
 */
#include "nubokit/strategy/retrystrategy.h"

#include "dns/dns.h"
#include "dns/dnshook.h"
#include "http/request.h"
#include "http/resethost.h"

DefCancelRooter gDefaultRooter;

namespace {

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

IpItr::IpItr(Iterator begin, Iterator end, int type) : RsSniffer(type), m_current(begin), m_end(end)
{}

void IpItr::genKnife()
{
    // The copy is what knife() answers after the iterator has moved on, so an outcome is booked to
    // the target just tried and not to the next one.
    m_knife = *m_current;
    ++m_current;
}

void IpItr::sniff(Request& request)
{
    genKnife();
    sniffPrey(request, m_knife);
}

bool IpItr::isSpIpAddress(const std::string& text)
{
    return text.size() > 6 && isAsciiDigit(text.front()) && isAsciiDigit(text.back());
}

void IpItr::sniffPrey(Request& request, const std::string& target)
{
    const std::string host = ResetHost::getHostFromUrl(request.getUrl());
    if (!request.hasProxy() && DNSHook::dnsHookEnabled() && isSpIpAddress(target) && !isSpIpAddress(host)) {
        DNSHook::addIPToDnsHook(host, target);
        request.setIgnoreSSL(false);
        request.setDnsHooked(true, target);
        return;
    }
    // Drops a hook entry that an earlier attempt may have left for this host, so that a target
    // given by name is not sent to the old address.
    DNSHook::deleteFromDnsHook(host);
    request.resetHost(target);
    request.setIgnoreSSL(isSpIpAddress(target));
    request.setDnsHooked(false);
}

IPStrategy::IPStrategy(const std::string& host, const std::string& first, const std::vector<std::string>& list)
    : HostStrategy(host, TYPE)
{
    m_candidates.reserve(list.size() + 1);
    m_candidates.push_back(first);
    m_candidates.insert(m_candidates.end(), list.begin(), list.end());
}

IPStrategy::IPStrategy(const std::string& host) : HostStrategy(host, TYPE)
{}

RsSniffer* IPStrategy::sniffer()
{
    return new IpItr(m_candidates.begin(), m_candidates.end(), type());
}

void IPStrategy::onRetrySucceed(const RsSniffer& sniffer)
{
    DNS::setOkResult(host(), sniffer.knife());
}

void IPStrategy::onRetryFail(const RsSniffer& sniffer, const NuboException& e)
{
    DNS::setFailResult(host(), sniffer.knife(), e);
}

namespace nubokit {

RetryStrategy* createCircleMixIp(const std::string& url, int n)
{
    const std::string host = ResetHost::getHostFromUrl(url);
    std::vector<std::string> ipList;
    DNS::getIpList(host, n, ipList);
    if (ipList.empty()) {
        // Only the proxy host can have no target; no request may then go to a guessed one.
        return new IPStrategy(host);
    }
    // The front entry is passed twice: a list of A, B gives the candidates A, A, B.
    return new IPStrategy(host, ipList.front(), ipList);
}

RetryStrategy* createCircleMixIp(const std::string& url)
{
    return createCircleMixIp(url, 6);
}

RetryStrategy* createDefault(const std::string& url)
{
    return createCircleMixIp(url, 2);
}

} // namespace nubokit
