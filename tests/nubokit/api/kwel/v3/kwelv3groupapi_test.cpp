// The v3 group family against the emulator's Kwel operation table: every operation with its request on the
// wire, its attempts and what its caller hears; ids as path segments; lists that are missing or empty.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3groupapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

const std::string MEMBER = "100002";

// The last part is the number of recent members, not their names, so "300001|Design team|Ada|1" is
// a group with one of them.
std::string showGroup(const nk::GroupInfoV3& group)
{
    return group.id + "|" + group.name + "|" + group.creator.name + "|" + std::to_string(group.recent_members.size());
}
std::string groupId(const nk::GroupInfoV3& group)
{
    return group.id;
}
// Group id and read flag, so "300001:1" may be read and "300002:0" may not.
std::string permissionOf(const nk::Permission& permission)
{
    return std::to_string(permission.groupid) + ":" + std::to_string(permission.user_acl.read);
}
// A member without an e-mail address ends in a bare colon, as "100003:" does in the expected
// replies.
std::string memberOf(const nk::GroupUserInfoV3& member)
{
    return member.id + ":" + member.email;
}

class KwelV3GroupApiTest : public KwelV3Test {
protected:
    KwelV3GroupApi api;
};

} // namespace

TEST_F(KwelV3GroupApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const std::map<std::string, std::string> group = {{"groupid", GROUP}};
    // Role changes and removals have both ids in their path; the other operations on one group
    // need only the map above.
    const std::map<std::string, std::string> member = {{"groupid", GROUP}, {"memberid", MEMBER}};
    const std::string groupReply = "ok:300001|Design team|Ada|1";
    // All the group list cases expect this same answer, whatever flags they pass. They differ only
    // in the query, which is where a wrong flag shows.
    const std::string groupsReply = "ok:300001,300002";
    const std::string filesReply = "ok:200001,200002";
    // An empty list of ids is still sent, as "groupids":[], and does not turn into a request
    // without a body.
    const std::vector<std::string> noIds;
    // Passed by address, because a null offset or count means "not given" and 0 is a value that
    // has to be sent.
    const long long zero = 0;
    const long long twenty = 20;

    // The role cases pin down when the account goes along. In group 300001 it is left out though
    // "bo" is given; in groups "0" and "team" it is sent, even when empty. Without a role, the
    // request to a named group has no body at all. For the group list, leaving out both kinds
    // joins them as "ignore=tmp,special", and one kind alone has no comma.
    const std::vector<Case> cases = {
        {"create",
         "KwelV3GroupApi.createGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.createGroup(ada, "Design team", cb); }),
         {},
         "",
         R"({"name":"Design team"})",
         groupReply},
        {"create without a name: no body",
         "KwelV3GroupApi.createGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.createGroup(ada, "", cb); }),
         {},
         "",
         "",
         groupReply},
        {"one group alone", "KwelV3GroupApi.getMyGroup", "callback",
         record(showGroup, [&](auto cb) { api.getMyGroup(ada, GROUP, false, cb); }), group, "", "", groupReply},
        {"one group with its recent members", "KwelV3GroupApi.getMyGroup", "callback",
         record(showGroup, [&](auto cb) { api.getMyGroup(ada, GROUP, true, cb); }), group, "include=recent_members", "",
         groupReply},
        {"all groups: no flag, no query",
         "KwelV3GroupApi.getMyAllGroups",
         "callback",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, false, false, false, false, cb); }),
         {},
         "",
         "",
         groupsReply},
        {"all groups: members, no temporary ones, every copy",
         "KwelV3GroupApi.getMyAllGroups",
         "callback",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, true, true, false, true, cb); }),
         {},
         "include=recent_members&ignore=tmp&multi_included=true",
         "",
         groupsReply},
        {"all groups: neither temporary nor special ones",
         "KwelV3GroupApi.getMyAllGroups",
         "callback",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, false, true, true, false, cb); }),
         {},
         "ignore=tmp,special",
         "",
         groupsReply},
        {"all groups: no special ones",
         "KwelV3GroupApi.getMyAllGroups",
         "callback",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, false, false, true, false, cb); }),
         {},
         "ignore=special",
         "",
         groupsReply},
        {"files: nothing given, no query", "KwelV3GroupApi.getGroupFiles", "callback",
         list(fileId,
              [&](auto cb) {
                  // The arguments after the group are parent, offset, count, order field,
                  // direction, extensions and filter. An empty parent and null for the others each
                  // drop their key, so no query remains.
                  api.getGroupFiles(ada, GROUP, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cb);
              }),
         group, "", "", filesReply},
        {"files: every value; texts encoded, comma lists kept; an empty filter goes empty",
         "KwelV3GroupApi.getGroupFiles", "callback",
         list(fileId,
              [&](auto cb) {
                  // The parent "a b&c" becomes "a%20b%26c", since a bare ampersand would start a
                  // new key. The comma between the extensions stays as it is. The filter is empty
                  // but not null, so its key is sent without a value, whereas an empty parent
                  // would be left out.
                  api.getGroupFiles(ada, GROUP, "a b&c", &zero, &twenty, "mtime", "desc", "docx,xlsx", "", cb);
              }),
         group, "parentid=a%20b%26c&offset=0&count=20&orderby=mtime&order=desc&exts=docx,xlsx&filter=", "", filesReply},
        {"files: free texts with every awkward byte", "KwelV3GroupApi.getGroupFiles", "callback",
         list(fileId,
              [&](auto cb) {
                  // Order field, direction and filter are free texts and are encoded in full: "C#"
                  // becomes "C%23", because a bare hash would end the query. Offset, count and
                  // extensions are null and leave no key behind.
                  api.getGroupFiles(ada, GROUP, "", nullptr, nullptr, AWKWARD_ID.c_str(), "C#", nullptr,
                                    AWKWARD_ID.c_str(), cb);
              }),
         group, "orderby=" + AWKWARD_SEGMENT + "&order=C%23&filter=" + AWKWARD_SEGMENT, "", filesReply},
        {"private space",
         "KwelV3GroupApi.getPrivateSpace",
         "callback",
         record(showGroup, [&](auto cb) { api.getPrivateSpace(ada, cb); }),
         {},
         "",
         "",
         groupReply},
        {"root permissions: ids as their leading numbers",
         "KwelV3GroupApi.getGroupsRootPermission",
         "callback",
         list(permissionOf,
              [&](auto cb) {
                  // Each id is read up to the first character that is no digit, with a leading
                  // blank skipped: "12" gives 12, " 7z" gives 7, and "abc" gives 0 and keeps its
                  // place in the list.
                  api.getGroupsRootPermission(ada, {"12", "abc", " 7z"}, cb);
              }),
         {},
         "",
         R"({"groupids":[12,0,7]})",
         "ok:300001:1,300002:0"},
        {"root permissions of no group",
         "KwelV3GroupApi.getGroupsRootPermission",
         "callback",
         list(permissionOf, [&](auto cb) { api.getGroupsRootPermission(ada, noIds, cb); }),
         {},
         "",
         R"({"groupids":[]})",
         "ok:300001:1,300002:0"},
        {"add members with a role", "KwelV3GroupApi.addGroupMembers", "callback",
         list(memberOf,
              [&](auto cb) {
                  // The member ids are texts in the call but numbers in the body, while the role
                  // stays a text. The next case passes null as the role, and the key is then
                  // missing from the body.
                  api.addGroupMembers(ada, GROUP, {"100002", "100003"}, "member", cb);
              }),
         group, "", R"({"userids":[100002,100003],"role":"member"})", "ok:100002:bo@kwel.localhost,100003:"},
        {"add members without a role", "KwelV3GroupApi.addGroupMembers", "callback",
         list(memberOf, [&](auto cb) { api.addGroupMembers(ada, GROUP, {"100002"}, nullptr, cb); }), group, "",
         R"({"userids":[100002]})", "ok:100002:bo@kwel.localhost,100003:"},
        {"remove a member", "KwelV3GroupApi.deleteGroupMember", "callback",
         none([&](auto cb) { api.deleteGroupMember(ada, GROUP, MEMBER, cb); }), member, "", "", "ok:"},
        {"delete", "KwelV3GroupApi.deleteGroup", "callback", none([&](auto cb) { api.deleteGroup(ada, GROUP, cb); }),
         group, "", "", "ok:"},
        {"a role in a named group: never an account", "KwelV3GroupApi.updateGroupMemberRole", "callback",
         none([&](auto cb) { api.updateGroupMemberRole(ada, GROUP, MEMBER, "admin", "bo", cb); }), member, "",
         R"({"role":"admin"})", "ok:"},
        {"a role in group 0: the account",
         "KwelV3GroupApi.updateGroupMemberRole",
         "callback",
         none([&](auto cb) { api.updateGroupMemberRole(ada, "0", MEMBER, "admin", "bo", cb); }),
         {{"groupid", "0"}, {"memberid", MEMBER}},
         "",
         R"({"role":"admin","account":"bo"})",
         "ok:"},
        {"a role in a group of letters: the account",
         "KwelV3GroupApi.updateGroupMemberRole",
         "callback",
         none([&](auto cb) { api.updateGroupMemberRole(ada, "team", MEMBER, "admin", "", cb); }),
         {{"groupid", "team"}, {"memberid", MEMBER}},
         "",
         R"({"role":"admin","account":""})",
         "ok:"},
        {"no role in a named group: a PUT without a body", "KwelV3GroupApi.updateGroupMemberRole", "callback",
         none([&](auto cb) { api.updateGroupMemberRole(ada, GROUP, MEMBER, "", "bo", cb); }), member, "", "", "ok:"},
    };
    // The family name goes along with the table, as it does for each of the other families.
    runCases(cases, {"KwelV3GroupApi"});
}

TEST_F(KwelV3GroupApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // Named after the id that it holds fixed: this map goes with the cases that vary the member,
    // and the one below with those that vary the group.
    const std::map<std::string, std::string> group = {{"groupid", GROUP}};
    const std::map<std::string, std::string> member = {{"memberid", MEMBER}};
    // The third text of a case is the argument name, spelled as in the API and not as in the path:
    // "groupId" beside "groupid". The two operations that take a group and a member appear twice,
    // once for each id.
    const std::vector<IdCase> cases = {
        {"KwelV3GroupApi.getMyGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::GroupInfoV3>([&](auto cb) { api.getMyGroup(ada, id, false, cb); }); }},
        {"KwelV3GroupApi.getGroupFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             // All optional values are left out, so the expected query is empty and only the path
             // depends on the id.
             return heardOf<std::vector<nk::FileInfoV3>>([&](auto cb) {
                 api.getGroupFiles(ada, id, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cb);
             });
         }},
        {"KwelV3GroupApi.addGroupMembers",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             // One member is enough here, since the case is about the group in the path; the
             // result type is that of the member list in the reply.
             return heardOf<std::vector<nk::GroupUserInfoV3>>(
                 [&](auto cb) { api.addGroupMembers(ada, id, {"1"}, nullptr, cb); });
         }},
        {"KwelV3GroupApi.deleteGroupMember", "groupid", "groupId", member, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroupMember(ada, id, MEMBER, cb); }); }},
        {"KwelV3GroupApi.deleteGroupMember", "memberid", "memberId", group, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroupMember(ada, GROUP, id, cb); }); }},
        {"KwelV3GroupApi.deleteGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroup(ada, id, cb); }); }},
        {"KwelV3GroupApi.updateGroupMemberRole", "groupid", "groupId", member, "",
         [&](Id id) {
             // An empty role and a null account keep the optional values out, whatever group id is
             // tried. With an account given, it could depend on the id whether there is a body.
             return heardFromVoid([&](auto cb) { api.updateGroupMemberRole(ada, id, MEMBER, "", nullptr, cb); });
         }},
        {"KwelV3GroupApi.updateGroupMemberRole", "memberid", "memberId", group, "",
         [&](Id id) {
             // The group is a valid one here, so only the member id can stop the request.
             return heardFromVoid([&](auto cb) { api.updateGroupMemberRole(ada, GROUP, id, "", nullptr, cb); });
         }},
    };
    runIdCases(cases);
}

// Required lists fail with the reply's text; the permissions may be missing, the files of another type.
TEST_F(KwelV3GroupApiTest, RepliesWithoutTheirList)
{
    // The strictness differs by operation. "groups" must be there and be a list, so both a missing
    // key and {} fail with code 200 and the reply's text. A missing permission list gives "ok:"
    // with nothing after it, and so does a "files" that is an object. A group without its creator
    // fails as a record. A delete does not look at its reply, so any content will do.
    runReplyCases({
        {"groups without their list", "/api/v3/groups", R"({"result":"ok"})",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, false, false, false, false, cb); }),
         R"(failed:200||{"result":"ok"})"},
        {"groups as an object", "/api/v3/groups", R"({"groups":{}})",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, false, false, false, false, cb); }),
         R"(failed:200||{"groups":{}})"},
        {"a group without its creator", "/api/v3/groups/special", R"({"default":true})",
         record(showGroup, [&](auto cb) { api.getPrivateSpace(ada, cb); }), R"(failed:200||{"default":true})"},
        {"no permissions", "/api/v3/groups/root_permission", R"({"result":"ok"})",
         list(permissionOf, [&](auto cb) { api.getGroupsRootPermission(ada, {"1"}, cb); }), "ok:"},
        {"files of another type", "/api/v3/groups/300001/files", R"({"files":{}})",
         list(fileId,
              [&](auto cb) {
                  // The group must be 300001, as in the path whose reply is replaced; another id
                  // would miss that reply.
                  api.getGroupFiles(ada, GROUP, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cb);
              }),
         "ok:"},
        {"members without their list", "/api/v3/groups/300001/members", "{}",
         list(memberOf, [&](auto cb) { api.addGroupMembers(ada, GROUP, {"1"}, nullptr, cb); }), "failed:200||{}"},
        {"a delete answered with anything", "/api/v3/groups/300001", R"({"whatever":[1]})",
         none([&](auto cb) { api.deleteGroup(ada, GROUP, cb); }), "ok:"},
    });
}
