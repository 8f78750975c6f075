// The group family against the emulator's Kwel operation table: every operation with its request on the
// wire, its attempts and what its caller hears; ids as path segments; replies without their member or list.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelgroupapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::IdCase;
using kweltest::NOTHING_SENT;
using operationtest::adaSession;
using operationtest::heardFromVoid;
using operationtest::join;

namespace nk = nubokit;

namespace {

// Both ids recur in the expected paths and results below, for example 300001|Design team|3 and
// 100002|member|Grace, so a changed value has to be changed there too. GROUP is also written out
// in the reply addresses of the last test.
const std::string GROUP = "300001";
const std::string USER = "100002";

// Gives id, name and member count. Members that a reply leaves out show as empty texts and a zero,
// so the reply {} reads as ||0, which the last test expects as a success.
std::string showGroup(const nk::GroupInfo& group)
{
    return group.groupid + "|" + group.name + "|" + std::to_string(group.member_count);
}

// The order is super, normal, total, advanced, team, and the expected texts depend on it:
// 0/2/3/0/1 means two normal groups and one team group, three in total. Unlike a group, a count
// must be complete: the last test leaves out team and expects a failure, not a zero.
std::string showCount(const nk::GroupCountInfo& count)
{
    return std::to_string(count.super) + "/" + std::to_string(count.normal) + "/" + std::to_string(count.total) + "/" +
        std::to_string(count.advanced) + "/" + std::to_string(count.team);
}

// The parameter hides the join function that the using declaration above brings in. That does no
// harm, since no list is joined in this body.
std::string showJoin(const nk::GroupJoinInfo& join)
{
    return join.url + "|" + join.chkcode;
}

// Shows the message, the monthly cost and the wealth, in that order, as in "upgraded to
// team|30|970".
std::string showUpgrade(const nk::UpgradeGroup& upgrade)
{
    return upgrade.msg + "|" + std::to_string(upgrade.cost_per_month) + "|" + std::to_string(upgrade.wealth);
}

// Shows user id, role and nickname, as in 100002|member|Grace. It serves the lookup of a single
// member; member lists are shown by memberId, which gives the id alone.
std::string showMember(const nk::GroupUserInfo& member)
{
    return member.userid + "|" + member.role + "|" + member.nickname;
}

// Lists of groups are compared by id only, as in 300001,300002. This checks which groups were read
// and in what order, while the other members are covered by showGroup on single groups.
std::string groupId(const nk::GroupInfo& group)
{
    return group.groupid;
}
// Serves both group files and private files. In the last test a reply carries one entry under
// fileinfos and an empty list under files; the expected id 9 can only come from fileinfos, so that
// key must win over the empty list.
std::string fileId(const nk::FileInfo& file)
{
    return file.fileid;
}
// An id appears only if the whole list could be read. In the last test the second member has
// nothing but a userid, and the call is expected to fail as a whole instead of answering the first
// member alone.
std::string memberId(const nk::GroupUserInfo& member)
{
    return member.userid;
}
// Pairs each kind with its price, so the two kinds read normal:0,team:30 and a free kind still
// shows its zero.
std::string typeAndPrice(const nk::GroupTypeInfo& type)
{
    return type.group_type + ":" + std::to_string(type.price);
}
// The file name and the note title are joined without a separator, because each expected card
// shows just one of them: c-1 is a file card and ends in report.docx, c-2 is a note card and ends
// in Plan. If a card had both, the two texts would run together.
std::string cardAndNote(const nk::CardInfo& card)
{
    return card.id + ":" + card.ctype + ":" + card.file.fname + card.note.title;
}

// GoogleTest builds a new fixture object for each test, so no test sees an api or a session that
// another one used. The lambdas in the tables reach both members through the fixture, so they may
// run only while it exists.
class KwelGroupApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelGroupApi api;
    const nk::Session ada = adaSession();
};

} // namespace

// Optional texts left empty drop out of the body, and when none remain no body goes at all.
// createGroup shows the three steps: name and type send both members, a name alone sends
// {"name":"Design team"}, and neither sends nothing. The rows for joining, upgrading and changing
// a role check the same rule with their single optional value.
TEST_F(KwelGroupApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // getGroupFiles takes offset and count as pointers, so these need an address: nullptr leaves
    // the parameter out, while &zero sends offset=0. getGroupCards takes its numbers by value and
    // has no way to leave them out, so passing zero twice still sends mtime=0&count=0.
    const long long zero = 0;
    const long long twenty = 20;
    const long long five = 5;
    // Shared by the operations that answer a single group. It does not depend on the arguments:
    // creating a group without a name expects the same Design team record, so these rows tell
    // calls apart by their request, not by their result.
    const std::string groupReply = "ok:300001|Design team|3";
    // The parts are status, code and message. The status is 0 because the call is refused before a
    // request exists, so there is no reply to take one from. The message names the argument
    // groupId, not the path value groupid.
    const std::string refused =
        "failed:0|InvalidArgument|invalid argument groupId: an id or name must not be empty, \".\" or \"..\"";

    // After the call, a row gives the path values, the query, the body and the text the caller
    // hears. NOTHING_SENT in the place of the query marks the call that must not reach the wire.
    // Queries are compared as text, so the order of their parameters matters: filter, offset,
    // count, orderby, order. The filter "a b&c" must arrive as a%20b%26c, since a bare & would end
    // the value and begin another parameter.
    const std::vector<Case> cases = {
        {"all groups, wrapped or not",
         "KwelGroupApi.getMyAllGroups",
         "callback",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, cb); }),
         {},
         "",
         "",
         "ok:300001,300002"},
        {"temporary group",
         "KwelGroupApi.getRoamingTemporaryInfo",
         "callback",
         record(showGroup, [&](auto cb) { api.getRoamingTemporaryInfo(ada, cb); }),
         {},
         "",
         "",
         groupReply},
        {"create with name and type",
         "KwelGroupApi.createGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.createGroup(ada, "Design team", "normal", cb); }),
         {},
         "",
         R"({"name":"Design team","type":"normal"})",
         groupReply},
        {"create without a type sends the name alone",
         "KwelGroupApi.createGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.createGroup(ada, "Design team", "", cb); }),
         {},
         "",
         R"({"name":"Design team"})",
         groupReply},
        {"create with neither sends no body",
         "KwelGroupApi.createGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.createGroup(ada, "", "", cb); }),
         {},
         "",
         "",
         groupReply},
        {"private space",
         "KwelGroupApi.getPrivateSpace",
         "callback",
         record(showGroup, [&](auto cb) { api.getPrivateSpace(ada, cb); }),
         {},
         "",
         "",
         groupReply},
        {"files without a query",
         "KwelGroupApi.getGroupFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getGroupFiles(ada, GROUP, "", nullptr, nullptr, "", "", cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:200001,200002"},
        {"files from offset 0, 20 of them",
         "KwelGroupApi.getGroupFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getGroupFiles(ada, GROUP, "", &zero, &twenty, "", "", cb); }),
         {{"groupid", GROUP}},
         "offset=0&count=20",
         "",
         "ok:200001,200002"},
        {"files with every parameter; the filter one encoded value",
         "KwelGroupApi.getGroupFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getGroupFiles(ada, GROUP, "a b&c", &five, &twenty, "mtime", "desc", cb); }),
         {{"groupid", GROUP}},
         "filter=a%20b%26c&offset=5&count=20&orderby=mtime&order=desc",
         "",
         "ok:200001,200002"},
        {"private files",
         "KwelGroupApi.getPrivateSpaceFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getPrivateSpaceFiles(ada, "docx", nullptr, &twenty, "", "asc", cb); }),
         {},
         "filter=docx&count=20&order=asc",
         "",
         "ok:200001,200002"},
        {"groups I made",
         "KwelGroupApi.getMyCreatedGroups",
         "callback",
         list(groupId, [&](auto cb) { api.getMyCreatedGroups(ada, cb); }),
         {},
         "",
         "",
         "ok:300001,300002"},
        {"counts by kind",
         "KwelGroupApi.getMyGroupsCount",
         "callback",
         record(showCount, [&](auto cb) { api.getMyGroupsCount(ada, cb); }),
         {},
         "",
         "",
         "ok:0/2/3/0/1"},
        {"one group",
         "KwelGroupApi.getMyGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.getMyGroup(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         groupReply},
        {"an empty group id sends nothing",
         "KwelGroupApi.getMyGroup",
         "callback",
         record(showGroup, [&](auto cb) { api.getMyGroup(ada, "", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused},
        {"group before joining",
         "KwelGroupApi.getJoinGroupInfo",
         "callback",
         record(showGroup, [&](auto cb) { api.getJoinGroupInfo(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         groupReply},
        {"join with a check code",
         "KwelGroupApi.joinGroup",
         "callback",
         none([&](auto cb) { api.joinGroup(ada, GROUP, "Jn4k", cb); }),
         {{"groupid", GROUP}},
         "",
         R"({"chkcode":"Jn4k"})",
         "ok:"},
        {"join without a check code sends no body",
         "KwelGroupApi.joinGroup",
         "callback",
         none([&](auto cb) { api.joinGroup(ada, GROUP, "", cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:"},
        {"quit",
         "KwelGroupApi.quitGroup",
         "callback",
         none([&](auto cb) { api.quitGroup(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:"},
        {"invite link and code",
         "KwelGroupApi.getGroupUrlAndChkcode",
         "callback",
         record(showJoin, [&](auto cb) { api.getGroupUrlAndChkcode(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:https://kwel.localhost/join/300001|Jn4k"},
        {"upgrade",
         "KwelGroupApi.upgradeGroup",
         "callback",
         record(showUpgrade, [&](auto cb) { api.upgradeGroup(ada, GROUP, "team", cb); }),
         {{"groupid", GROUP}},
         "",
         R"({"grouptype":"team"})",
         "ok:upgraded to team|30|970"},
        {"upgrade without a kind sends no body",
         "KwelGroupApi.upgradeGroup",
         "callback",
         record(showUpgrade, [&](auto cb) { api.upgradeGroup(ada, GROUP, "", cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:upgraded to team|30|970"},
        {"rename",
         "KwelGroupApi.renameGroup",
         "callback",
         none([&](auto cb) { api.renameGroup(ada, GROUP, "Designers", cb); }),
         {{"groupid", GROUP}},
         "",
         R"({"name":"Designers"})",
         "ok:"},
        {"kinds I may create",
         "KwelGroupApi.getGroupTypes",
         "callback",
         list(typeAndPrice, [&](auto cb) { api.getGroupTypes(ada, cb); }),
         {},
         "",
         "",
         "ok:normal:0,team:30"},
        {"new check code",
         "KwelGroupApi.resetChkcode",
         "callback",
         text([&](auto cb) { api.resetChkcode(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:Q7w2"},
        {"delete",
         "KwelGroupApi.deleteGroup",
         "callback",
         none([&](auto cb) { api.deleteGroup(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:"},
        {"cards: mtime, count and detail always go",
         "KwelGroupApi.getGroupCards",
         "callback",
         list(cardAndNote, [&](auto cb) { api.getGroupCards(ada, GROUP, "", zero, zero, cb); }),
         {{"groupid", GROUP}},
         "mtime=0&count=0&detail=1",
         "",
         "ok:c-1:file:report.docx,c-2:note:Plan"},
        {"cards with a filter",
         "KwelGroupApi.getGroupCards",
         "callback",
         list(cardAndNote, [&](auto cb) { api.getGroupCards(ada, GROUP, "note", 1700000000, twenty, cb); }),
         {{"groupid", GROUP}},
         "filter=note&mtime=1700000000&count=20&detail=1",
         "",
         "ok:c-1:file:report.docx,c-2:note:Plan"},
        {"members",
         "KwelGroupApi.getGroupMembers",
         "callback",
         list(memberId, [&](auto cb) { api.getGroupMembers(ada, GROUP, "", cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:100001,100002"},
        {"members by nickname",
         "KwelGroupApi.getGroupMembers",
         "callback",
         list(memberId, [&](auto cb) { api.getGroupMembers(ada, GROUP, "Gr ace", cb); }),
         {{"groupid", GROUP}},
         "nickname=Gr%20ace",
         "",
         "ok:100001,100002"},
        {"one member",
         "KwelGroupApi.getGroupMember",
         "callback",
         record(showMember, [&](auto cb) { api.getGroupMember(ada, GROUP, USER, cb); }),
         {{"groupid", GROUP}, {"userid", USER}},
         "",
         "",
         "ok:100002|member|Grace"},
        {"member's role",
         "KwelGroupApi.updateGroupMemberRole",
         "callback",
         none([&](auto cb) { api.updateGroupMemberRole(ada, GROUP, USER, "admin", cb); }),
         {{"groupid", GROUP}, {"userid", USER}},
         "",
         R"({"role":"admin"})",
         "ok:"},
        {"member's role left empty sends no body",
         "KwelGroupApi.updateGroupMemberRole",
         "callback",
         none([&](auto cb) { api.updateGroupMemberRole(ada, GROUP, USER, "", cb); }),
         {{"groupid", GROUP}, {"userid", USER}},
         "",
         "",
         "ok:"},
        {"remove a member",
         "KwelGroupApi.deleteGroupMember",
         "callback",
         none([&](auto cb) { api.deleteGroupMember(ada, GROUP, USER, cb); }),
         {{"groupid", GROUP}, {"userid", USER}},
         "",
         "",
         "ok:"},
        {"invitation address",
         "KwelGroupApi.getGroupJoinUrl",
         "callback",
         text([&](auto cb) { api.getGroupJoinUrl(ada, GROUP, cb); }),
         {{"groupid", GROUP}},
         "",
         "",
         "ok:https://kwel.localhost/invite/300001?c=Jn4k"},
    };
    // The calls are made here, not while the table is built. They use zero, twenty and five by
    // reference, so the table must run before this function returns.
    runCases(cases, {"KwelGroupApi"});
}

// An id is placed in the path, where "." and ".." have a meaning of their own: resolving the
// address removes such segments, and ".." also drops the one before it. An empty id would leave a
// gap in the path. Either way the request could reach another resource than the one asked for, so
// these ids must be refused before sending.
TEST_F(KwelGroupApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using kweltest::heardOf;
    using Id = const std::string&;
    // Operations with two ids are tested once for each of them. While one id varies, the other
    // must stay valid, and these maps give its expected path value: user goes with the rows that
    // vary groupid, group with those that vary userid.
    const std::map<std::string, std::string> group = {{"groupid", GROUP}};
    const std::map<std::string, std::string> user = {{"userid", USER}};
    // A row names the operation, the path value under test, the argument as the API calls it, the
    // other path values and the query, then a call that takes the id. The two names differ in
    // case: groupid belongs to the path, groupId to the argument. A row has no place for a body,
    // so optional texts are passed empty.
    const std::vector<IdCase> cases = {
        {"KwelGroupApi.getGroupFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             // The result type has to be written out, because the callback parameter of the lambda
             // is generic and gives the compiler nothing to deduce it from. Both pointers are null
             // and the texts empty, so the expected query is empty and the id is the only value
             // that varies.
             return heardOf<std::vector<nk::FileInfo>>(
                 [&](auto cb) { api.getGroupFiles(ada, id, "", nullptr, nullptr, "", "", cb); });
         }},
        {"KwelGroupApi.getMyGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::GroupInfo>([&](auto cb) { api.getMyGroup(ada, id, cb); }); }},
        {"KwelGroupApi.getJoinGroupInfo",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::GroupInfo>([&](auto cb) { api.getJoinGroupInfo(ada, id, cb); }); }},
        {"KwelGroupApi.joinGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.joinGroup(ada, id, "", cb); }); }},
        {"KwelGroupApi.quitGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.quitGroup(ada, id, cb); }); }},
        {"KwelGroupApi.getGroupUrlAndChkcode",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::GroupJoinInfo>([&](auto cb) { api.getGroupUrlAndChkcode(ada, id, cb); }); }},
        {"KwelGroupApi.upgradeGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::UpgradeGroup>([&](auto cb) { api.upgradeGroup(ada, id, "", cb); }); }},
        {"KwelGroupApi.renameGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.renameGroup(ada, id, "", cb); }); }},
        {"KwelGroupApi.resetChkcode",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<std::string>([&](auto cb) { api.resetChkcode(ada, id, cb); }); }},
        {"KwelGroupApi.deleteGroup",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroup(ada, id, cb); }); }},
        {"KwelGroupApi.getGroupCards",
         "groupid",
         "groupId",
         {},
         "mtime=1&count=2&detail=1",
         [&](Id id) {
             // The numbers 1 and 2 return in the expected query as mtime=1&count=2. The third
             // parameter, detail=1, has no argument here: the operation adds it by itself. The
             // empty filter is left out.
             return heardOf<std::vector<nk::CardInfo>>([&](auto cb) { api.getGroupCards(ada, id, "", 1, 2, cb); });
         }},
        {"KwelGroupApi.getGroupMembers",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             // The empty nickname adds no parameter, which is why this row expects no query,
             // whereas the cards above always carry one.
             return heardOf<std::vector<nk::GroupUserInfo>>([&](auto cb) { api.getGroupMembers(ada, id, "", cb); });
         }},
        {"KwelGroupApi.getGroupMember", "groupid", "groupId", user, "",
         [&](Id id) { return heardOf<nk::GroupUserInfo>([&](auto cb) { api.getGroupMember(ada, id, USER, cb); }); }},
        {"KwelGroupApi.getGroupMember", "userid", "userId", group, "",
         [&](Id id) { return heardOf<nk::GroupUserInfo>([&](auto cb) { api.getGroupMember(ada, GROUP, id, cb); }); }},
        {"KwelGroupApi.updateGroupMemberRole", "groupid", "groupId", user, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.updateGroupMemberRole(ada, id, USER, "", cb); }); }},
        {"KwelGroupApi.updateGroupMemberRole", "userid", "userId", group, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.updateGroupMemberRole(ada, GROUP, id, "", cb); }); }},
        {"KwelGroupApi.deleteGroupMember", "groupid", "groupId", user, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroupMember(ada, id, USER, cb); }); }},
        {"KwelGroupApi.deleteGroupMember", "userid", "userId", group, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroupMember(ada, GROUP, id, cb); }); }},
        {"KwelGroupApi.getGroupJoinUrl",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<std::string>([&](auto cb) { api.getGroupJoinUrl(ada, id, cb); }); }},
    };
    // Each call takes the id as a parameter, so one row can be run with several ids. The lambdas
    // refer to the fixture and must run inside this test.
    runIdCases(cases);
}

// Replies that lack what the result reads: lists fail with the reply's text, texts come out empty.
TEST_F(KwelGroupApiTest, RepliesWithoutTheirListOrMember)
{
    // A row gives the address, the reply placed there, the call and what is heard. Lists need an
    // array under a known key: {"groups":{}} and creation_infos both fail despite status 200.
    // Single texts are lenient: a missing one is empty and the number 42 becomes "42". Failure
    // texts carry the reply, but not always as written: the incomplete count comes back with its
    // keys in alphabetical order, advanced first. The row with the bad member gives only the
    // beginning of its long text, up to the closing *.
    runReplyCases({
        {"groups without their list", "/api/groups", R"({"result":"ok"})",
         list(groupId, [&](auto cb) { api.getMyAllGroups(ada, cb); }), R"(failed:200||{"result":"ok"})"},
        {"groups as an object", "/api/groups/mine", R"({"groups":{}})",
         list(groupId, [&](auto cb) { api.getMyCreatedGroups(ada, cb); }), R"(failed:200||{"groups":{}})"},
        {"kinds under another key", "/api/groups/creationinfos", R"({"creation_infos":[]})",
         list(typeAndPrice, [&](auto cb) { api.getGroupTypes(ada, cb); }), R"(failed:200||{"creation_infos":[]})"},
        {"members with one bad member", "/api/groups/300001/members",
         R"({"members":[{"utype":"wps","pic":"","userid":"1","regtime":1,"role":"member","nickname":"A"},{"userid":"2"}]})",
         list(memberId, [&](auto cb) { api.getGroupMembers(ada, GROUP, "", cb); }), "failed:200||{\"members\"*"},
        {"files under fileinfos", "/api/groups/300001/files",
         R"({"fileinfos":[{"fileid":"9","ctime":1,"parent":"0","fsize":1,"fver":1,"userid":"u","ftype":"file",)"
         R"("fname":"a","mtime":1,"groupid":"g","sha1":"s"}],"files":[]})",
         list(fileId, [&](auto cb) { api.getGroupFiles(ada, GROUP, "", nullptr, nullptr, "", "", cb); }), "ok:9"},
        {"files under none of the three keys", "/api/groups/private/files", R"({"result":"ok"})",
         list(fileId, [&](auto cb) { api.getPrivateSpaceFiles(ada, "", nullptr, nullptr, "", "", cb); }),
         R"(failed:200||{"result":"ok"})"},
        {"a count reply missing team", "/api/groups/mine/count",
         R"({"count":{"super":0,"normal":1,"total":1,"advanced":0}})",
         record(showCount, [&](auto cb) { api.getMyGroupsCount(ada, cb); }),
         R"(failed:200||{"count":{"advanced":0,"normal":1,"super":0,"total":1}})"},
        {"no check code", "/api/groups/300001/chkcode", R"({"result":"ok"})",
         text([&](auto cb) { api.resetChkcode(ada, GROUP, cb); }), "ok:"},
        {"a numeric invitation address", "/api/v3/groups/300001/invite_info", R"({"invite_url":42})",
         text([&](auto cb) { api.getGroupJoinUrl(ada, GROUP, cb); }), "ok:42"},
        {"no invitation address", "/api/v3/groups/300001/invite_info", "{}",
         text([&](auto cb) { api.getGroupJoinUrl(ada, GROUP, cb); }), "ok:"},
        {"an empty group reply", "/api/groups/300001", "{}",
         record(showGroup, [&](auto cb) { api.getMyGroup(ada, GROUP, cb); }), "ok:||0"},
    });
}
