/*
 * Manages groups and their members: creates, lists, reads and deletes groups, lists their files,
 * and adds, removes or re-roles members. Requests for one group start from v3GroupRequest, those
 * without a group id set their path directly, and those for one member go through memberRequest.
 * The options are then added and the request ends in the send call that fits the callback: a
 * record, a list or no result.
 */
#include "nubokit/api/kwel/v3/kwelv3groupapi.h"

#include "utils/stringutil.h"

namespace nk = nubokit;

namespace {

// Used by the two requests that address the collection as a whole, creation and listing; they
// differ in the verb.
const char* const GROUPS = "/api/v3/groups";

// Asks for the group's recent members along with it.
void addRecentMembers(SignReqBuilder& builder, bool include)
{
    // False adds nothing, so callers can pass their flag straight through without testing it.
    if (include) {
        builder.addParameter("include", "recent_members");
    }
}

} // namespace

KwelV3GroupApi::KwelV3GroupApi() = default;

KwelV3GroupApi::~KwelV3GroupApi() = default;

void KwelV3GroupApi::createGroup(const nk::Session& session, const std::string& name,
                                 std::weak_ptr<nk::INuboCallback<nk::GroupInfoV3>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath(GROUPS);
    builder->addBody("name", name);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::getMyGroup(const nk::Session& session, const std::string& groupId, bool includeRecentMembers,
                                std::weak_ptr<nk::INuboCallback<nk::GroupInfoV3>> callback)
{
    // No suffix is given, so the request addresses the group itself and not something below it.
    auto builder = v3GroupRequest(session, SignReqBuilder::GET, groupId);
    addRecentMembers(*builder, includeRecentMembers);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::getMyAllGroups(const nk::Session& session, bool includeRecentMembers, bool ignoreTemporary,
                                    bool ignoreSpecial, bool multiIncluded,
                                    std::weak_ptr<nk::INuboCallback<std::vector<nk::GroupInfoV3>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(GROUPS);
    addRecentMembers(*builder, includeRecentMembers);
    // The combined case must be tested first: either single test would also match it and drop the
    // other word. Both flags give one "ignore" parameter, "tmp,special", and neither flag gives
    // none.
    if (ignoreTemporary && ignoreSpecial) {
        builder->addParameter("ignore", "tmp,special");
    } else if (ignoreTemporary) {
        builder->addParameter("ignore", "tmp");
    } else if (ignoreSpecial) {
        builder->addParameter("ignore", "special");
    }
    // Sent only when true, like the other switches of this request.
    if (multiIncluded) {
        builder->addParameter("multi_included", true);
    }
    // GroupInfosV3 is named for reading the reply, while the callback gets a vector of
    // GroupInfoV3.
    sendList<GroupInfosV3>(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::getGroupFiles(const nk::Session& session, const std::string& groupId, const std::string& parentId,
                                   const long long* offset, const long long* count, const char* orderby,
                                   const char* order, const char* exts, const char* filter,
                                   std::weak_ptr<nk::INuboCallback<std::vector<nk::FileInfoV3>>> callback)
{
    auto builder = v3GroupRequest(session, SignReqBuilder::GET, groupId, "/files");
    // The parent is a string reference and takes a different helper from the optional filters
    // below, which are pointers.
    addQueryText(*builder, "parentid", parentId);
    // These optional values are handed over as pointers without a test or dereference here, so any
    // handling of null belongs to the builder.
    builder->addParameter("offset", offset)
        .addParameter("count", count)
        .addQueryValue("orderby", orderby)
        .addQueryValue("order", order)
        .addQueryValue("exts", exts)
        .addQueryValue("filter", filter);
    sendList<FileInfosV3>(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::getPrivateSpace(const nk::Session& session,
                                     std::weak_ptr<nk::INuboCallback<nk::GroupInfoV3>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // The fixed word "special" stands where a group id would, so the caller need not know the id
    // of this group.
    builder->addPath("/api/v3/groups/special");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::getGroupsRootPermission(const nk::Session& session, const std::vector<std::string>& groupIds,
                                             std::weak_ptr<nk::INuboCallback<std::vector<nk::Permission>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath("/api/v3/groups/root_permission");
    // The ids arrive as strings, and the INT64 tag asks for numbers in the body: "3" and "8" are
    // meant to go as [3, 8].
    builder->addBody("groupids", groupIds, SignReqBuilder::INT64);
    sendList<Permissions>(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::addGroupMembers(const nk::Session& session, const std::string& groupId,
                                     const std::vector<std::string>& userIds, const char* role,
                                     std::weak_ptr<nk::INuboCallback<std::vector<nk::GroupUserInfoV3>>> callback)
{
    auto builder = v3GroupRequest(session, SignReqBuilder::POST, groupId, "/members");
    // One role applies to the whole list of users, so members with different roles need separate
    // calls.
    builder->addBody("userids", userIds, SignReqBuilder::INT64).addBody("role", role);
    sendList<GroupUserInfosV3>(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::deleteGroupMember(const nk::Session& session, const std::string& groupId,
                                       const std::string& memberId, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // The member is named in the path alone, so no body field is added.
    auto builder = memberRequest(session, SignReqBuilder::DELETE, groupId, memberId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::deleteGroup(const nk::Session& session, const std::string& groupId,
                                 std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Same address as getMyGroup with the DELETE verb; a wrong verb here would change the
    // operation, not the target.
    auto builder = v3GroupRequest(session, SignReqBuilder::DELETE, groupId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3GroupApi::updateGroupMemberRole(const nk::Session& session, const std::string& groupId,
                                           const std::string& memberId, const std::string& role, const char* account,
                                           std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Shares its address with deleteGroupMember; PUT makes it an update.
    auto builder = memberRequest(session, SignReqBuilder::PUT, groupId, memberId);
    builder->addBody("role", role);
    // As the service expects it: an account only with a group id that reads as 0.
    if (nk::str2Int64(groupId) == 0) {
        // With group "0" the account joins the role in the body; with group "12" the argument is
        // ignored and only the role goes.
        builder->addBody("account", account);
    }
    sendVoid(*builder, Targets::Default, callback);
}

std::unique_ptr<SignReqBuilder> KwelV3GroupApi::memberRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                              const std::string& groupId, const std::string& memberId)
{
    // Group "7" and member "42" give "/api/v3/groups/7/members/42". addGroupMembers uses the same
    // path without the last segment.
    auto builder = v3GroupRequest(session, verb, groupId, "/members");
    builder->addPathSegment("memberId", memberId);
    return builder;
}
