/*
 * Maps group operations, from listing and creating groups to managing their members, onto HTTP
 * requests to the document service. Requests about one group start in groupRequest, and those
 * about one member in memberRequest, which builds on it; fixed paths and the v3 path are put
 * together in the operation itself. The operation then adds its query or body and passes the
 * builder to the send helper that matches its callback: record, list, text or no value. The path
 * must be complete before sending, and its parts are joined in the order they are added.
 */
#include "nubokit/api/kwel/kwelgroupapi.h"

namespace nk = nubokit;

namespace {

// Has no slash at the end, because the suffixes added after it bring their own leading slash.
const char* const GROUPS = "/api/groups";

} // namespace

KwelGroupApi::KwelGroupApi() = default;

KwelGroupApi::~KwelGroupApi() = default;

void KwelGroupApi::getMyAllGroups(const nk::Session& session,
                                  std::weak_ptr<nk::INuboCallback<std::vector<nk::GroupInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(GROUPS);
    sendList<GroupInfos>(*builder, Targets::Default, callback);
}

// The fixed word "temporary" stands where other requests carry a group id, so the caller needs no
// id to ask for this group.
void KwelGroupApi::getRoamingTemporaryInfo(const nk::Session& session,
                                           std::weak_ptr<nk::INuboCallback<nk::GroupInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/temporary");
    sendRecord(*builder, Targets::Default, callback);
}

// Shares its path with getMyAllGroups; the verb alone decides whether the service lists groups or
// makes one.
void KwelGroupApi::createGroup(const nk::Session& session, const std::string& name, const std::string& type,
                               std::weak_ptr<nk::INuboCallback<nk::GroupInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath(GROUPS);
    builder->addBody("name", name).addBody("type", type);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelGroupApi::getPrivateSpace(const nk::Session& session, std::weak_ptr<nk::INuboCallback<nk::GroupInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/private");
    sendRecord(*builder, Targets::Default, callback);
}

// The range pointers are handed on untouched, so how a null offset or count is treated is decided
// in addFilePage, not here.
void KwelGroupApi::getGroupFiles(const nk::Session& session, const std::string& groupId, const std::string& filter,
                                 const long long* offset, const long long* count, const std::string& orderby,
                                 const std::string& order,
                                 std::weak_ptr<nk::INuboCallback<std::vector<nk::FileInfo>>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::GET, groupId, "/files");
    addFilePage(*builder, filter, offset, count, orderby, order);
    sendList<FileInfos>(*builder, Targets::Default, callback);
}

// The counterpart of getGroupFiles with "private" in place of a group id. Both pass their page
// arguments to addFilePage in the same order, so a change to paging there reaches both.
void KwelGroupApi::getPrivateSpaceFiles(const nk::Session& session, const std::string& filter, const long long* offset,
                                        const long long* count, const std::string& orderby, const std::string& order,
                                        std::weak_ptr<nk::INuboCallback<std::vector<nk::FileInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/private/files");
    addFilePage(*builder, filter, offset, count, orderby, order);
    // The service's own client sends this header a second time; the request keeps that form.
    builder->addHeader("Accept-Encoding", "gzip");
    sendList<FileInfos>(*builder, Targets::Default, callback);
}

void KwelGroupApi::getMyCreatedGroups(const nk::Session& session,
                                      std::weak_ptr<nk::INuboCallback<std::vector<nk::GroupInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/mine");
    sendList<GroupInfos>(*builder, Targets::Default, callback);
}

// Asks the service for the count instead of counting the list from getMyCreatedGroups, and the
// answer is a record of its own type.
void KwelGroupApi::getMyGroupsCount(const nk::Session& session,
                                    std::weak_ptr<nk::INuboCallback<nk::GroupCountInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/mine/count");
    sendRecord(*builder, Targets::Default, callback);
}

// Leaves the suffix at its default "", so the path ends with the id: group "7" gives GET
// /api/groups/7. deleteGroup uses the same path with another verb.
void KwelGroupApi::getMyGroup(const nk::Session& session, const std::string& groupId,
                              std::weak_ptr<nk::INuboCallback<nk::GroupInfo>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::GET, groupId);
    sendRecord(*builder, Targets::Default, callback);
}

// Reads from the same "/join" path that joinGroup posts to; with GET the request carries no
// chkcode and asks for the group's record.
void KwelGroupApi::getJoinGroupInfo(const nk::Session& session, const std::string& groupId,
                                    std::weak_ptr<nk::INuboCallback<nk::GroupInfo>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::GET, groupId, "/join");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelGroupApi::joinGroup(const nk::Session& session, const std::string& groupId, const std::string& chkcode,
                             std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::POST, groupId, "/join");
    builder->addBody("chkcode", chkcode);
    sendVoid(*builder, Targets::Default, callback);
}

// No user id is put into the request, so only the session can tell who is leaving. Removing a
// named member is the work of deleteGroupMember.
void KwelGroupApi::quitGroup(const nk::Session& session, const std::string& groupId,
                             std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::POST, groupId, "/quit");
    sendVoid(*builder, Targets::Default, callback);
}

void KwelGroupApi::getGroupUrlAndChkcode(const nk::Session& session, const std::string& groupId,
                                         std::weak_ptr<nk::INuboCallback<nk::GroupJoinInfo>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::GET, groupId, "/join_url");
    sendRecord(*builder, Targets::Default, callback);
}

// The body member is "grouptype" here but "type" in createGroup; the two names are part of their
// requests and are not interchangeable.
void KwelGroupApi::upgradeGroup(const nk::Session& session, const std::string& groupId, const std::string& groupType,
                                std::weak_ptr<nk::INuboCallback<nk::UpgradeGroup>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::PUT, groupId, "/upgrade");
    builder->addBody("grouptype", groupType);
    sendRecord(*builder, Targets::Default, callback);
}

// Reports just success or failure, unlike the folder rename, which hands back a text.
void KwelGroupApi::renameGroup(const nk::Session& session, const std::string& groupId, const std::string& name,
                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::PUT, groupId, "/rename");
    builder->addBody("name", name);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelGroupApi::getGroupTypes(const nk::Session& session,
                                 std::weak_ptr<nk::INuboCallback<std::vector<nk::GroupTypeInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/groups/creationinfos");
    sendList<GroupTypeInfos>(*builder, Targets::Default, callback);
}

// The PUT has no body: the caller cannot choose the code, and the callback gets the "chkcode" text
// of the answer.
void KwelGroupApi::resetChkcode(const nk::Session& session, const std::string& groupId,
                                std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::PUT, groupId, "/chkcode");
    sendText(*builder, Targets::Default, callback, "chkcode");
}

void KwelGroupApi::deleteGroup(const nk::Session& session, const std::string& groupId,
                               std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::DELETE, groupId);
    sendVoid(*builder, Targets::Default, callback);
}

// Unlike the file lists, this takes mtime and count as values, so both are sent on every call,
// zero included. "detail" is fixed at 1 and cannot be chosen by the caller.
void KwelGroupApi::getGroupCards(const nk::Session& session, const std::string& groupId, const std::string& filter,
                                 const long long& mtime, const long long& count,
                                 std::weak_ptr<nk::INuboCallback<std::vector<nk::CardInfo>>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::GET, groupId, "/cards");
    addQueryText(*builder, "filter", filter);
    builder->addParameter("mtime", mtime).addParameter("count", count).addParameter("detail", 1);
    sendList<CardInfos>(*builder, Targets::Default, callback);
}

// The nickname goes into the query, so it is a condition on the list and not part of the path.
// memberRequest does not fit here, as it would add a user id after "/members".
void KwelGroupApi::getGroupMembers(const nk::Session& session, const std::string& groupId, const std::string& nickname,
                                   std::weak_ptr<nk::INuboCallback<std::vector<nk::GroupUserInfo>>> callback)
{
    auto builder = groupRequest(session, SignReqBuilder::GET, groupId, "/members");
    addQueryText(*builder, "nickname", nickname);
    sendList<GroupUserInfos>(*builder, Targets::Default, callback);
}

void KwelGroupApi::getGroupMember(const nk::Session& session, const std::string& groupId, const std::string& userId,
                                  std::weak_ptr<nk::INuboCallback<nk::GroupUserInfo>> callback)
{
    auto builder = memberRequest(session, SignReqBuilder::GET, groupId, userId);
    sendRecord(*builder, Targets::Default, callback);
}

// Changes the member through the same path that getGroupMember reads, with the role as the only
// body member. The role text is not checked here and goes out as given.
void KwelGroupApi::updateGroupMemberRole(const nk::Session& session, const std::string& groupId,
                                         const std::string& userId, const std::string& role,
                                         std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = memberRequest(session, SignReqBuilder::PUT, groupId, userId);
    builder->addBody("role", role);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelGroupApi::deleteGroupMember(const nk::Session& session, const std::string& groupId, const std::string& userId,
                                     std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = memberRequest(session, SignReqBuilder::DELETE, groupId, userId);
    sendVoid(*builder, Targets::Default, callback);
}

// This path lies under "/api/v3", so groupRequest, which starts from GROUPS, cannot build it. The
// callback gets the "invite_url" text of the answer.
void KwelGroupApi::getGroupJoinUrl(const nk::Session& session, const std::string& groupId,
                                   std::weak_ptr<nk::INuboCallback<std::string>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/groups").addPathSegment("groupId", groupId).addPath("/invite_info");
    sendText(*builder, Targets::Default, callback, "invite_url");
}

// Adds the fixed path, the id and the suffix in that order; for group "7" and "/quit" the result
// is /api/groups/7/quit. The suffix must bring its own leading slash. The caller owns the returned
// builder and may still add a query or body, since nothing has been sent yet.
std::unique_ptr<SignReqBuilder> KwelGroupApi::groupRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                           const std::string& groupId, const char* suffix)
{
    auto builder = createBuilder(session, verb);
    builder->addPath(GROUPS).addPathSegment("groupId", groupId).addPath(suffix);
    return builder;
}

// Lets groupRequest build the path up to "/members" and then appends the user id, so group "7" and
// user "42" give /api/groups/7/members/42. The id has to come after that call, because path parts
// are appended at the end.
std::unique_ptr<SignReqBuilder> KwelGroupApi::memberRequest(const nk::Session& session, SignReqBuilder::Req verb,
                                                            const std::string& groupId, const std::string& userId)
{
    auto builder = groupRequest(session, verb, groupId, "/members");
    builder->addPathSegment("userId", userId);
    return builder;
}
