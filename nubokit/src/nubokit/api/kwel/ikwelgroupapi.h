#ifndef NUBOKIT_API_KWEL_IKWELGROUPAPI_H
#define NUBOKIT_API_KWEL_IKWELGROUPAPI_H

// Groups (team spaces): the user's groups, private space and temporary group, counts by kind, a group's
// files, cards and members, creating, renaming, upgrading and deleting groups, joining and leaving them by
// their check code, and managing members. The Kwel facade owns the object behind this interface and lends
// it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A group or user id goes into the path as one percent-encoded
// segment; "", "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message).
// Free texts (filter, order, nickname) are sent as query values and left out when empty; body texts are
// left out when empty, and a request left without members has no body. A reply that does not read as the
// result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/cardinfo.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/groupcountinfo.h"
#include "nubokit/model/kwel/groupinfo.h"
#include "nubokit/model/kwel/groupjoininfo.h"
#include "nubokit/model/kwel/grouptypeinfo.h"
#include "nubokit/model/kwel/groupuserinfo.h"
#include "nubokit/model/kwel/upgradegroup.h"

namespace nubokit {

class Session;

class IKwelGroupApi {
public:
    virtual ~IKwelGroupApi() = default;

    virtual void getMyAllGroups(const Session& session,
                                std::weak_ptr<INuboCallback<std::vector<GroupInfo>>> callback) = 0;
    // The user's temporary group, where roaming files live.
    virtual void getRoamingTemporaryInfo(const Session& session, std::weak_ptr<INuboCallback<GroupInfo>> callback) = 0;
    virtual void createGroup(const Session& session, const std::string& name, const std::string& type,
                             std::weak_ptr<INuboCallback<GroupInfo>> callback) = 0;
    virtual void getPrivateSpace(const Session& session, std::weak_ptr<INuboCallback<GroupInfo>> callback) = 0;
    // A page of a group's files; a null offset or count is left out. The pointed-to numbers are read
    // before the operation returns.
    virtual void getGroupFiles(const Session& session, const std::string& groupId, const std::string& filter,
                               const long long* offset, const long long* count, const std::string& orderby,
                               const std::string& order,
                               std::weak_ptr<INuboCallback<std::vector<FileInfo>>> callback) = 0;
    virtual void getPrivateSpaceFiles(const Session& session, const std::string& filter, const long long* offset,
                                      const long long* count, const std::string& orderby, const std::string& order,
                                      std::weak_ptr<INuboCallback<std::vector<FileInfo>>> callback) = 0;
    virtual void getMyCreatedGroups(const Session& session,
                                    std::weak_ptr<INuboCallback<std::vector<GroupInfo>>> callback) = 0;
    virtual void getMyGroupsCount(const Session& session, std::weak_ptr<INuboCallback<GroupCountInfo>> callback) = 0;
    virtual void getMyGroup(const Session& session, const std::string& groupId,
                            std::weak_ptr<INuboCallback<GroupInfo>> callback) = 0;
    // The group as someone about to join it sees it.
    virtual void getJoinGroupInfo(const Session& session, const std::string& groupId,
                                  std::weak_ptr<INuboCallback<GroupInfo>> callback) = 0;
    virtual void joinGroup(const Session& session, const std::string& groupId, const std::string& chkcode,
                           std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void quitGroup(const Session& session, const std::string& groupId,
                           std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void getGroupUrlAndChkcode(const Session& session, const std::string& groupId,
                                       std::weak_ptr<INuboCallback<GroupJoinInfo>> callback) = 0;
    virtual void upgradeGroup(const Session& session, const std::string& groupId, const std::string& groupType,
                              std::weak_ptr<INuboCallback<UpgradeGroup>> callback) = 0;
    virtual void renameGroup(const Session& session, const std::string& groupId, const std::string& name,
                             std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The kinds of group the user may create, with their quotas.
    virtual void getGroupTypes(const Session& session,
                               std::weak_ptr<INuboCallback<std::vector<GroupTypeInfo>>> callback) = 0;
    // A new check code; "" when the reply names none.
    virtual void resetChkcode(const Session& session, const std::string& groupId,
                              std::weak_ptr<INuboCallback<std::string>> callback) = 0;
    virtual void deleteGroup(const Session& session, const std::string& groupId,
                             std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The group's activity cards; mtime and count are always sent.
    virtual void getGroupCards(const Session& session, const std::string& groupId, const std::string& filter,
                               const long long& mtime, const long long& count,
                               std::weak_ptr<INuboCallback<std::vector<CardInfo>>> callback) = 0;
    virtual void getGroupMembers(const Session& session, const std::string& groupId, const std::string& nickname,
                                 std::weak_ptr<INuboCallback<std::vector<GroupUserInfo>>> callback) = 0;
    virtual void getGroupMember(const Session& session, const std::string& groupId, const std::string& userId,
                                std::weak_ptr<INuboCallback<GroupUserInfo>> callback) = 0;
    virtual void updateGroupMemberRole(const Session& session, const std::string& groupId, const std::string& userId,
                                       const std::string& role, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    virtual void deleteGroupMember(const Session& session, const std::string& groupId, const std::string& userId,
                                   std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The group's invitation address; "" when the reply names none.
    virtual void getGroupJoinUrl(const Session& session, const std::string& groupId,
                                 std::weak_ptr<INuboCallback<std::string>> callback) = 0;
};

} // namespace nubokit

#endif
