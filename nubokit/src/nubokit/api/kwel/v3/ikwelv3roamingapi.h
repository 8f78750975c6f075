#ifndef NUBOKIT_API_KWEL_V3_IKWELV3ROAMINGAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3ROAMINGAPI_H

// The roaming list: the documents the user recently worked on across devices, read page by page and
// filtered, and pruned one entry or several at a time. The Kwel facade owns the object behind this interface
// and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A roaming id goes into the path as one percent-encoded segment;
// "", "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message). A reply
// that does not read as the list reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/roaminginfo.h"

namespace nubokit {

class Session;

class IKwelV3RoamingApi {
public:
    virtual ~IKwelV3RoamingApi() = default;

    // Each filter is sent only when its pointer is not null; the pointed-to values are read before the
    // operation returns. The entries come under "roamings" or as a bare array; any other reply fails.
    virtual void getRoaming(const Session& session, const long long* maxMtime, const long long* count, const char* ext,
                            const char* appType, const long long* starred,
                            std::weak_ptr<INuboCallback<std::vector<RoamingInfoV3>>> callback) = 0;
    virtual void deleteRoaming(const Session& session, const std::string& id,
                               std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The ids travel as numbers (each id's leading decimal number, 0 when there is none); [] for none.
    virtual void deleteRoaming(const Session& session, const std::vector<std::string>& ids,
                               std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
