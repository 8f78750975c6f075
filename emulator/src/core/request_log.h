#pragma once
// What the emulated servers received, for tests to read back: every request in arrival order, and a hit count
// per role and listening address (so that retries over an address list can be watched).

#include "http/http_message.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace emulator {

struct RecordedRequest {
    std::uint64_t sequence = 0;
    HttpRequest request;
};

class RequestLog {
public:
    static constexpr size_t defaultMaxRecords = 10000;

    // Records the request and counts the hit. Only the most recent requests are kept (a count, and a byte
    // bound for large bodies), so that a long demo session does not grow without end; hit counts are never
    // dropped.
    void record(const HttpRequest& request);
    // At least 1; set before the first request.
    void setMaxRecords(size_t maxRecords);

    // In arrival order; an empty role means every role.
    std::vector<RecordedRequest> requests(const std::string& role) const;
    void clearRequests();

    // (role, local address) -> count
    std::map<std::pair<std::string, std::string>, long> hits() const;
    void clearHits();

private:
    mutable std::mutex mutex_;
    std::deque<RecordedRequest> records_;
    size_t maxRecords_ = defaultMaxRecords;
    size_t recordedBytes_ = 0;
    std::uint64_t nextSequence_ = 1;
    std::map<std::pair<std::string, std::string>, long> hits_;
};

} // namespace emulator
