/*
 * Declares the group operations behind IKwelGroupApi, with KwelBaseApi supplying the request
 * building and sending. Every operation takes the session it runs under and a weak callback, and
 * returns nothing, so results and failures have no way back through the return value. The
 * callback's type shows what the answer is read as: a record, a vector of records, a text or no
 * value at all. Two private helpers build the paths that several operations share.
 */
#ifndef NUBOKIT_API_KWEL_KWELGROUPAPI_H
#define NUBOKIT_API_KWEL_KWELGROUPAPI_H

#include "nubokit/api/kwel/ikwelgroupapi.h"
#include "nubokit/api/kwel/kwelbaseapi.h"

// The group family. Made and owned by the Kwel facade; it keeps no state, so any thread may call it.
class KwelGroupApi : public nubokit::IKwelGroupApi, public KwelBaseApi {
public:
    KwelGroupApi();
    ~KwelGroupApi() override;

    void getMyAllGroups(const nubokit::Session& session,
                        std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::GroupInfo>>> callback) override;
    // Needs no group id, since the request names the temporary group by a fixed path.
    void getRoamingTemporaryInfo(const nubokit::Session& session,
                                 std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfo>> callback) override;
    // Gives back the record from the answer, which is where the caller finds out about the new
    // group.
    void createGroup(const nubokit::Session& session, const std::string& name, const std::string& type,
                     std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfo>> callback) override;
    void getPrivateSpace(const nubokit::Session& session,
                         std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfo>> callback) override;
    // Offset and count are pointers, unlike the plain values of getGroupCards.
    void getGroupFiles(const nubokit::Session& session, const std::string& groupId, const std::string& filter,
                       const long long* offset, const long long* count, const std::string& orderby,
                       const std::string& order,
                       std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback) override;
    // The same page arguments as getGroupFiles, but no group id: the private space has a fixed
    // path.
    void getPrivateSpaceFiles(const nubokit::Session& session, const std::string& filter, const long long* offset,
                              const long long* count, const std::string& orderby, const std::string& order,
                              std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::FileInfo>>> callback) override;
    void getMyCreatedGroups(const nubokit::Session& session,
                            std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::GroupInfo>>> callback) override;
    // Concerns the groups under "mine", the same path that getMyCreatedGroups lists, and not the
    // full list of getMyAllGroups.
    void getMyGroupsCount(const nubokit::Session& session,
                          std::weak_ptr<nubokit::INuboCallback<nubokit::GroupCountInfo>> callback) override;
    void getMyGroup(const nubokit::Session& session, const std::string& groupId,
                    std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfo>> callback) override;
    // Asks about joining without joining; the membership itself is requested by joinGroup.
    void getJoinGroupInfo(const nubokit::Session& session, const std::string& groupId,
                          std::weak_ptr<nubokit::INuboCallback<nubokit::GroupInfo>> callback) override;
    // The chkcode goes into the request body. A success brings no record, so a caller that wants
    // the group's data asks for it separately, for example with getMyGroup.
    void joinGroup(const nubokit::Session& session, const std::string& groupId, const std::string& chkcode,
                   std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void quitGroup(const nubokit::Session& session, const std::string& groupId,
                   std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The address and the code come together in one GroupJoinInfo, while getGroupJoinUrl yields
    // just a text from a different path.
    void getGroupUrlAndChkcode(const nubokit::Session& session, const std::string& groupId,
                               std::weak_ptr<nubokit::INuboCallback<nubokit::GroupJoinInfo>> callback) override;
    // Answers with an UpgradeGroup record, not with the GroupInfo that createGroup and getMyGroup
    // deliver.
    void upgradeGroup(const nubokit::Session& session, const std::string& groupId, const std::string& groupType,
                      std::weak_ptr<nubokit::INuboCallback<nubokit::UpgradeGroup>> callback) override;
    void renameGroup(const nubokit::Session& session, const std::string& groupId, const std::string& name,
                     std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getGroupTypes(const nubokit::Session& session,
                       std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::GroupTypeInfo>>> callback) override;
    // The callback's text is the code found in the answer. A caller that holds an older code
    // should take over this one.
    void resetChkcode(const nubokit::Session& session, const std::string& groupId,
                      std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;
    void deleteGroup(const nubokit::Session& session, const std::string& groupId,
                     std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    // The references to mtime and count cannot express "not given", so the caller has to supply a
    // value for each.
    void getGroupCards(const nubokit::Session& session, const std::string& groupId, const std::string& filter,
                       const long long& mtime, const long long& count,
                       std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::CardInfo>>> callback) override;
    // Yields a list even when the nickname fits a single member; getGroupMember takes a user id
    // and yields one record.
    void getGroupMembers(const nubokit::Session& session, const std::string& groupId, const std::string& nickname,
                         std::weak_ptr<nubokit::INuboCallback<std::vector<nubokit::GroupUserInfo>>> callback) override;
    void getGroupMember(const nubokit::Session& session, const std::string& groupId, const std::string& userId,
                        std::weak_ptr<nubokit::INuboCallback<nubokit::GroupUserInfo>> callback) override;
    // The two ids are both strings, so the compiler will not notice when group and user are
    // swapped; the group comes first in each member operation.
    void updateGroupMemberRole(const nubokit::Session& session, const std::string& groupId, const std::string& userId,
                               const std::string& role, std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void deleteGroupMember(const nubokit::Session& session, const std::string& groupId, const std::string& userId,
                           std::weak_ptr<nubokit::INuboCallbackVoid> callback) override;
    void getGroupJoinUrl(const nubokit::Session& session, const std::string& groupId,
                         std::weak_ptr<nubokit::INuboCallback<std::string>> callback) override;

private:
    // "/api/groups/<group id><suffix>".
    std::unique_ptr<SignReqBuilder> groupRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                 const std::string& groupId, const char* suffix = "");
    // "/api/groups/<group id>/members/<user id>".
    std::unique_ptr<SignReqBuilder> memberRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                  const std::string& groupId, const std::string& userId);
};

#endif
