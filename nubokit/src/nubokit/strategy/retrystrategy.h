#ifndef NUBOKIT_STRATEGY_RETRYSTRATEGY_H
#define NUBOKIT_STRATEGY_RETRYSTRATEGY_H

// The connection targets of one request run: the host name and the addresses that the address lists hold
// for it. A sniffer walks them and points the request at the next one before each attempt; the strategy
// passes every outcome on to the address lists, which move a target that worked to the front and one that
// failed retryably to the back. Strategies and sniffers belong to the thread that runs the request.

#include <string>
#include <vector>

#include "nubokit/inubotasklistener.h"

class NuboException;
class Request;

// One walk over a strategy's targets.
class RsSniffer {
public:
    explicit RsSniffer(int type) : m_type(type) {}
    virtual ~RsSniffer() = default;
    // Moves to the next target and points the request at it; only while canSniff().
    virtual void sniff(Request& request) = 0;
    virtual bool canSniff() = 0;
    virtual int rsType() const { return m_type; }
    // The target of the latest sniff; empty before the first.
    virtual std::string knife() const { return std::string(); }

private:
    int m_type;
};

class RetryStrategy {
public:
    explicit RetryStrategy(int type) : m_type(type) {}
    virtual ~RetryStrategy() = default;
    // A new sniffer over this strategy's targets; the caller deletes it before the strategy.
    virtual RsSniffer* sniffer() = 0;
    virtual void onRetrySucceed(const RsSniffer& sniffer) {}
    virtual void onRetryFail(const RsSniffer& sniffer, const NuboException& e) {}

    int type() const { return m_type; }

private:
    int m_type;
};

class HostStrategy : public RetryStrategy {
public:
    HostStrategy(const std::string& host, int type) : RetryStrategy(type), m_host(host) {}

    const std::string& host() const { return m_host; }

private:
    std::string m_host;
};

// The sniffer of IPStrategy: borrows the strategy's list, which outlives it.
class IpItr : public RsSniffer {
public:
    using Iterator = std::vector<std::string>::const_iterator;

    IpItr(Iterator begin, Iterator end, int type);

    void sniff(Request& request) override;
    bool canSniff() override { return m_current != m_end; }
    std::string knife() const override { return m_knife; }

    // Prepares one attempt for `target`. An address target of a request without a proxy goes through the
    // resolver hook while the hook is on: the URL keeps its host name (so SNI, the Host header and the
    // certificate check use the name) and the transfer connects to the address. Otherwise the URL's host
    // is replaced by the target, and an address target has its certificate checked against the request's
    // "host" header.
    static void sniffPrey(Request& request, const std::string& target);
    // Longer than six characters, first and last an ASCII digit; nothing else is looked at.
    static bool isSpIpAddress(const std::string& text);

private:
    void genKnife();

    Iterator m_current;
    Iterator m_end;
    std::string m_knife;
};

class IPStrategy : public HostStrategy {
public:
    static constexpr int TYPE = 0x2001;

    // Candidates: `first`, then every entry of `list`.
    IPStrategy(const std::string& host, const std::string& first, const std::vector<std::string>& list);
    // No candidates at all: a run fails with "retry strategy failed" before any transfer.
    explicit IPStrategy(const std::string& host);

    RsSniffer* sniffer() override;
    void onRetrySucceed(const RsSniffer& sniffer) override;
    void onRetryFail(const RsSniffer& sniffer, const NuboException& e) override;

    const std::vector<std::string>& candidates() const { return m_candidates; }

private:
    std::vector<std::string> m_candidates;
};

// The cancel query of calls that nothing can cancel.
class DefCancelRooter : public nubokit::ICancelRooter {
public:
    bool isCanceled() override { return false; }
};

extern DefCancelRooter gDefaultRooter;

namespace nubokit {

// A new strategy for the host of `url` over up to n targets of its address list, the first of them
// tried twice: at most n + 1 attempts for a managed host, 2 (both at the name) for any other. Owned by
// the caller. Callers pass Request::getServer().
RetryStrategy* createCircleMixIp(const std::string& url, int n);
// n = 6: operations that ask for address-list retry.
RetryStrategy* createCircleMixIp(const std::string& url);
// n = 2: every other request.
RetryStrategy* createDefault(const std::string& url);

} // namespace nubokit

#endif
