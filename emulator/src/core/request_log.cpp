/*
 * Keeps recent requests within a count and a size limit, and counts hits per role and address
 * separately, so dropping old records leaves the counts alone.
 */
#include "core/request_log.h"

namespace emulator {

namespace {

constexpr size_t maxRecordedBytes = 256u * 1024 * 1024;

size_t weight(const HttpRequest& request)
{
    size_t size = request.target.size() + request.body.size();
    for (const auto& [name, value] : request.headers)
        size += name.size() + value.size();
    return size;
}

} // namespace

// Drops the oldest until both limits hold, but keeps the newest even if it alone exceeds 256 MiB.
// With a limit of 3, the fourth request pushes out the first.
void RequestLog::record(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ++hits_[{request.role, request.localAddress}];
    records_.push_back(RecordedRequest{nextSequence_++, request});
    recordedBytes_ += weight(request);
    while (records_.size() > 1 && (records_.size() > maxRecords_ || recordedBytes_ > maxRecordedBytes)) {
        // Must subtract what was added, so weight() has to give the same figure for a stored
        // request; it also has to run before pop_front().
        recordedBytes_ -= weight(records_.front().request);
        records_.pop_front();
    }
}

// Existing records are trimmed at the next record(), not here.
void RequestLog::setMaxRecords(size_t maxRecords)
{
    std::lock_guard<std::mutex> lock(mutex_);
    maxRecords_ = maxRecords > 0 ? maxRecords : 1;
}

std::vector<RecordedRequest> RequestLog::requests(const std::string& role) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<RecordedRequest> selected;
    for (const auto& record : records_)
        if (role.empty() || record.request.role == role)
            selected.push_back(record);
    return selected;
}

// Sequence numbers carry on after a clear.
void RequestLog::clearRequests()
{
    std::lock_guard<std::mutex> lock(mutex_);
    records_.clear();
    recordedBytes_ = 0;
}

std::map<std::pair<std::string, std::string>, long> RequestLog::hits() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return hits_;
}

void RequestLog::clearHits()
{
    std::lock_guard<std::mutex> lock(mutex_);
    hits_.clear();
}

} // namespace emulator
