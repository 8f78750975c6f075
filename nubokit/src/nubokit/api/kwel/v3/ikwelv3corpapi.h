#ifndef NUBOKIT_API_KWEL_V3_IKWELV3CORPAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3CORPAPI_H

// The members of a company the signed-in user belongs to. The Kwel facade owns the object behind this
// interface and lends it out; callers never delete it.
//
// The operation returns at once and reports through its callback, the last argument, which the caller owns
// and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns when
// the callback is not asynchronous. The company id goes into the path as one percent-encoded segment; "",
// "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message). A reply that
// does not read as the list reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/v3/kwelv3.h"

namespace nubokit {

class Session;

class IKwelV3CorpApi {
public:
    virtual ~IKwelV3CorpApi() = default;

    // The reply is the list itself; a reply that is no array gives an empty list.
    virtual void getCompanyMemberInfoList(const Session& session, const std::string& corpId,
                                          std::weak_ptr<INuboCallback<std::vector<CorpMemberInfo>>> callback) = 0;
};

} // namespace nubokit

#endif
