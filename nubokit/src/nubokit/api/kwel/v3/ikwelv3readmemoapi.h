#ifndef NUBOKIT_API_KWEL_V3_IKWELV3READMEMOAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3READMEMOAPI_H

// The last reading position of a file, kept in the service's profile under "read_memory". The Kwel facade
// owns the object behind this interface and lends it out; callers never delete it.
//
// Both operations return at once and report through their callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. An empty file id is left out of the query. A reply that does not
// read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/v3/kwelv3.h"

namespace nubokit {

class Session;

class IKwelV3ReadMemoApi {
public:
    virtual ~IKwelV3ReadMemoApi() = default;

    // A file without a stored position gives a default record with an empty fileid.
    virtual void getFileLastPosInfos(const Session& session, const std::string& fileId,
                                     std::weak_ptr<INuboCallback<ReadMemoryInfo>> callback) = 0;
    // Stores `value` (the service's own form of a position, sent as one text; left out when empty) and
    // answers the stored time, 0 when the reply names none.
    virtual void uploadFileLastPosInfos(const Session& session, const std::string& fileId, const std::string& value,
                                        std::weak_ptr<INuboCallback<long long>> callback) = 0;
};

} // namespace nubokit

#endif
