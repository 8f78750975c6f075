#ifndef NUBOKIT_MODEL_KWEL_V3_BATCHRESULTV3_H
#define NUBOKIT_MODEL_KWEL_V3_BATCHRESULTV3_H

// The answers of the v3 copy, move and delete operations and of the batch progress query. Every key is
// optional and every conversion falls back to its default, so any JSON reply reads.

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A single-file copy or move, which the service completes at once: the ids it reports.
struct BatchSyncResultV3 {
    static BatchSyncResultV3 fromJsonObject(const JsonQtValue& reply);

    // An element that is not an integer reads as 0.
    std::vector<long long> fileids;
};

// A batch copy, move or delete, which the service runs as a task: poll its id with the progress query.
struct BatchResultV3 {
    static BatchResultV3 fromJsonObject(const JsonQtValue& reply);

    // As the service sends it, leading zeros included.
    std::string taskid;
    std::string result;
};

// Where a batch task stands. A reply without "done" reads as not done, so a polling caller keeps polling.
struct BatchProgress {
    static BatchProgress fromJsonObject(const JsonQtValue& reply);

    bool done = false;
    long long progress = 0;
};

} // namespace nubokit

#endif
