#ifndef NUBOKIT_API_KWEL_IKWELOPVERSIONAPI_H
#define NUBOKIT_API_KWEL_IKWELOPVERSIONAPI_H

// Operation versions of the user's roaming records: the highest one, and the raw records selected by
// operation version, so that a caller can fetch what changed after a version it holds. The Kwel facade owns
// the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous.

#include <memory>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/roaminginfo.h"

namespace nubokit {

class Session;

class IKwelOpversionApi {
public:
    // Which raw records: each field feeds the query value of its name. The pointers belong to the caller and
    // are read before the operation returns; null leaves the value out, a present text is sent also when
    // it is empty.
    struct GetRawRoamingParam {
        const long long* sort_opversion = nullptr;
        const long long* since_opversion = nullptr;
        const long long* count = nullptr;
        const char* app_type = nullptr;
    };

    virtual ~IKwelOpversionApi() = default;

    // The reply's "opversion" as a number; 0 when it is missing or does not read as one.
    virtual void getMaxOpversion(const Session& session, std::weak_ptr<INuboCallback<long long>> callback) = 0;
    // A reply without the list "roaminginfos" reaches onFailed(200, "", reply text).
    virtual void getRawRoamingInfosByOpversion(const Session& session, const GetRawRoamingParam& param,
                                               std::weak_ptr<INuboCallback<std::vector<RoamingInfo>>> callback) = 0;
};

} // namespace nubokit

#endif
