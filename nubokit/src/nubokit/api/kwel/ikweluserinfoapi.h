#ifndef NUBOKIT_API_KWEL_IKWELUSERINFOAPI_H
#define NUBOKIT_API_KWEL_IKWELUSERINFOAPI_H

// Users of the document service: looking one up by id or nickname, several by id, renaming the signed-in
// user, and the client configuration. The Kwel facade owns the object behind this interface and lends it
// out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A user id goes into the path as one percent-encoded segment; "",
// "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message). A reply that
// does not read as the result reaches onFailed(200, "", reply text); a user reply has no required key.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/clientconfig.h"
#include "nubokit/model/kwel/kweluserinfo.h"

namespace nubokit {

class Session;

class IKwelUserInfoApi {
public:
    virtual ~IKwelUserInfoApi() = default;

    virtual void getUserById(const Session& session, const std::string& userId,
                             std::weak_ptr<INuboCallback<KwelUserInfo>> callback) = 0;
    virtual void getClientConfig(const Session& session, std::weak_ptr<INuboCallback<ClientConfig>> callback) = 0;
    // The ids go as one comma-joined text, nothing escaped; an empty joined text sends no body.
    virtual void getUsers(const Session& session, const std::vector<std::string>& userIds,
                          std::weak_ptr<INuboCallback<std::vector<KwelUserInfo>>> callback) = 0;
    // An empty nickname is left out of the query.
    virtual void getUserByNickname(const Session& session, const std::string& nickname,
                                   std::weak_ptr<INuboCallback<KwelUserInfo>> callback) = 0;
    virtual void updateUserNickname(const Session& session, const std::string& nickname,
                                    std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
