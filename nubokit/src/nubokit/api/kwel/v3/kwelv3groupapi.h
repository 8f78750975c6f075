/*
 * Declares the calls that create, read, change and delete groups and their members. Every request
 * method returns void, so a result can reach the caller only through the callback passed with the
 * call. That callback is a weak_ptr, which does not keep its target alive: the caller must hold
 * the owning shared_ptr until the answer comes. The session likewise comes in with the call and is
 * not stored.
 */
#ifndef NUBOKIT_API_KWEL_V3_KWELV3GROUPAPI_H
#define NUBOKIT_API_KWEL_V3_KWELV3GROUPAPI_H

#include "nubokit/api/kwel/kwelbaseapi.h"
#include "nubokit/api/kwel/v3/ikwelv3groupapi.h"

// The v3 group family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelV3GroupApi : public nubokit::IKwelV3GroupApi, public KwelBaseApi {
public:
    KwelV3GroupApi();
    ~KwelV3GroupApi() override;

    void createGroup(const nubokit::Session& session, const std::string& name,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfoV3>> callback) override;
    void getMyGroup(const nubokit::Session& session, const std::string& groupId, bool includeRecentMembers,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfoV3>> callback) override;
    // Four flags of the same type stand side by side, so a swapped pair still compiles; keep their
    // order the same here, in the interface and at the call sites.
    void getMyAllGroups(const nubokit::Session& session, bool includeRecentMembers, bool ignoreTemporary,
                        bool ignoreSpecial, bool multiIncluded,
                        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::GroupInfoV3>>> callback) override;
    // Offset and count are pointers, so a caller can pass null where a plain number would force a
    // value. The four texts after them share one type, and the compiler will not notice if, say,
    // orderby and order change places.
    void getGroupFiles(const nubokit::Session& session, const std::string& groupId, const std::string& parentId,
                       const long long* offset, const long long* count, const char* orderby, const char* order,
                       const char* exts, const char* filter,
                       std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfoV3>>> callback) override;
    void getPrivateSpace(const nubokit::Session& session,
                         std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfoV3>> callback) override;
    void
    getGroupsRootPermission(const nubokit::Session& session, const std::vector<std::string>& groupIds,
                            std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::Permission>>> callback) override;
    // One role goes with the whole list, so giving two users different roles takes two calls.
    void
    addGroupMembers(const nubokit::Session& session, const std::string& groupId,
                    const std::vector<std::string>& userIds, const char* role,
                    std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::GroupUserInfoV3>>> callback) override;
    void deleteGroupMember(const nubokit::Session& session, const std::string& groupId, const std::string& memberId,
                           std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void deleteGroup(const nubokit::Session& session, const std::string& groupId,
                     std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The role is a std::string reference and so cannot be null, unlike the role of
    // addGroupMembers.
    void updateGroupMemberRole(const nubokit::Session& session, const std::string& groupId, const std::string& memberId,
                               const std::string& role, const char* account,
                               std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;

private:
    // "/api/v3/groups/<group id>/members/<member id>".
    std::unique_ptr<SignReqBuilder> memberRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                  const std::string& groupId, const std::string& memberId);
};

#endif
