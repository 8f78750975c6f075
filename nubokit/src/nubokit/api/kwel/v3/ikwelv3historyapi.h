#ifndef NUBOKIT_API_KWEL_V3_IKWELV3HISTORYAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3HISTORYAPI_H

// The stored versions of a file on the drive server: listing them and restoring a file to one. The Kwel
// facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A file or history id goes into the path as one percent-encoded
// segment; "", "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message).
// A reply that does not read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/v3/kwelv3.h"

namespace nubokit {

class Session;

class IKwelV3HistoryApi {
public:
    virtual ~IKwelV3HistoryApi() = default;

    // A null offset or count and an empty group id are left out; the pointed-to numbers are read before the
    // operation returns. A reply without "histories" gives an empty list.
    virtual void getFileHistories(const Session& session, const std::string& fileId, const std::string& groupId,
                                  const long long* offset, const long long* count,
                                  std::weak_ptr<INuboCallback<std::vector<FileHistoryInfo>>> callback) = 0;
    // The ids go again in the body, as texts; empty ones are left out.
    virtual void revertToHistoryVersion(const Session& session, const std::string& fileId, const std::string& groupId,
                                        const std::string& historyId,
                                        std::weak_ptr<INuboCallback<FileHistoryInfo>> callback) = 0;
};

} // namespace nubokit

#endif
