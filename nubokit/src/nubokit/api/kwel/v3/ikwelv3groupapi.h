#ifndef NUBOKIT_API_KWEL_V3_IKWELV3GROUPAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3GROUPAPI_H

// v3 groups (team spaces): creating, reading and deleting groups, the caller's groups and private space, the
// files of a folder inside a group, the root permissions of several groups, and the members of a group and
// their roles. The Kwel facade owns the object behind this interface and lends it out; callers never delete
// it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A group or member id goes into the path as one percent-encoded
// segment; "", "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message).
// Id lists travel as numbers (each id's leading decimal number, 0 when there is none). A reply that does
// not read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"
#include "nubokit/model/kwel/v3/groupinfov3.h"
#include "nubokit/model/kwel/v3/groupuserinfov3.h"
#include "nubokit/model/kwel/v3/permission.h"

namespace nubokit {

class Session;

class IKwelV3GroupApi {
public:
    virtual ~IKwelV3GroupApi() = default;

    // An empty name sends the request without a body.
    virtual void createGroup(const Session& session, const std::string& name,
                             std::weak_ptr<INuboCallback<GroupInfoV3>> callback) = 0;
    virtual void getMyGroup(const Session& session, const std::string& groupId, bool includeRecentMembers,
                            std::weak_ptr<INuboCallback<GroupInfoV3>> callback) = 0;
    // A flag left false sends nothing; both ignore flags give one "ignore" list.
    virtual void getMyAllGroups(const Session& session, bool includeRecentMembers, bool ignoreTemporary,
                                bool ignoreSpecial, bool multiIncluded,
                                std::weak_ptr<INuboCallback<std::vector<GroupInfoV3>>> callback) = 0;
    // The files of a folder; an empty parent, a null number or a null text is left out. The pointed-to values
    // are read before the operation returns.
    virtual void getGroupFiles(const Session& session, const std::string& groupId, const std::string& parentId,
                               const long long* offset, const long long* count, const char* orderby, const char* order,
                               const char* exts, const char* filter,
                               std::weak_ptr<INuboCallback<std::vector<FileInfoV3>>> callback) = 0;
    virtual void getPrivateSpace(const Session& session, std::weak_ptr<INuboCallback<GroupInfoV3>> callback) = 0;
    // A reply without permissions gives an empty list.
    virtual void getGroupsRootPermission(const Session& session, const std::vector<std::string>& groupIds,
                                         std::weak_ptr<INuboCallback<std::vector<Permission>>> callback) = 0;
    // A null role is left out.
    virtual void addGroupMembers(const Session& session, const std::string& groupId,
                                 const std::vector<std::string>& userIds, const char* role,
                                 std::weak_ptr<INuboCallback<std::vector<GroupUserInfoV3>>> callback) = 0;
    virtual void deleteGroupMember(const Session& session, const std::string& groupId, const std::string& memberId,
                                   std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void deleteGroup(const Session& session, const std::string& groupId,
                             std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // "account" goes only for a group id that reads as the number 0 (0, or not beginning with a number), and
    // then only when it is not null.
    virtual void updateGroupMemberRole(const Session& session, const std::string& groupId, const std::string& memberId,
                                       const std::string& role, const char* account,
                                       std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
