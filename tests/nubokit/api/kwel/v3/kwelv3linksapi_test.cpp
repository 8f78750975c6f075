// The v3 share-link family against the emulator's Kwel operation table: every operation with its request on
// the wire, its attempts and what its caller hears; the public read unsigned; ids as path segments; lenient
// replies; and no access code in the task log.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3linksapi.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"

#include "../../../log/tasklog/tasklogtext.h"
#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

const std::string SID = "sLk9";
const std::string MEMBER = "100002";

// The two parts in the middle come from the nested link object, and the last is the number of
// members. A record read from an empty object therefore shows as "||||0".
std::string showLink(const nk::Link& link)
{
    return link.id + "|" + link.fname + "|" + link.link.sid + "|" + link.link.chkcode + "|" +
        std::to_string(link.link_members.size());
}
// For lists the sid is enough to show which links arrived and in which order.
std::string linkSid(const nk::Link& link)
{
    return link.link.sid;
}
std::string memberOf(const nk::Member& member)
{
    return member.id + ":" + member.status;
}
std::string showCode(const nk::ChkCodeInfo& code)
{
    return code.id + "|" + code.chkcode;
}
// Links created, the limit and the result text, so "3/20|ok" means three of twenty; an empty
// answer gives "0/0|".
std::string showCreateInfo(const nk::CreateInfo& info)
{
    return std::to_string(info.created) + "/" + std::to_string(info.limit) + "|" + info.result;
}

class KwelV3LinksApiTest : public KwelV3Test {
protected:
    KwelV3LinksApi api;
};

} // namespace

TEST_F(KwelV3LinksApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // The path value is called "id" in both maps but holds different things: a file id when a link
    // is looked up by its file, the link's sid in the other operations on one link.
    const std::map<std::string, std::string> byFile = {{"id", FILE_ID}};
    const std::map<std::string, std::string> bySid = {{"id", SID}};
    const std::map<std::string, std::string> member = {{"id", SID}, {"memberid", MEMBER}};
    // The same link is expected whether or not its members were asked for, so the effect of that
    // flag is seen only in the query or the body.
    const std::string linkReply = "ok:200001|report.docx|sLk9|Lk42|1";
    const std::string membersReply = "ok:100002:joined,100003:invited";
    // The period is passed by address. Null leaves it out of the change, which is how the cases
    // below alter one field and keep the others out of the body.
    const long long week = 7;
    const std::vector<std::string> unregisters = {"guest", "bot"};
    // A pointer to this empty list sends "unregisters":[], while a null pointer leaves the key
    // out. The two are different requests: one gives an empty list, the other does not mention it.
    const std::vector<std::string> noUnregisters;
    // Admitting nobody still sends a body, with an empty list of user ids; the code and the
    // permission are null there and have no key.
    const std::vector<long long> noUsers;

    // Null and empty mean different things for most texts here. A null access code has no key in
    // the query, an empty one is sent as "chkcode=", and the same holds for range and permission
    // in a change. A member's permission is the exception, as an empty one is left out. When
    // creating a link, "reset" is sent whether true or false, an empty file id is dropped, and
    // "include" appears only if members are wanted. A negative offset goes out unchanged.
    const std::vector<Case> cases = {
        {"a page of links",
         "KwelV3LinksApi.getLinks",
         "callback",
         list(linkSid, [&](auto cb) { api.getLinks(ada, 0, 20, "", cb); }),
         {},
         "offset=0&count=20",
         "",
         "ok:sLk9,sLk8"},
        {"a page from before the start, filtered and encoded",
         "KwelV3LinksApi.getLinks",
         "callback",
         list(linkSid, [&](auto cb) { api.getLinks(ada, -1, 5, "a b", cb); }),
         {},
         "offset=-1&count=5&filter=a%20b",
         "",
         "ok:sLk9,sLk8"},
        {"by file", "KwelV3LinksApi.getLinkByFileId", "callback",
         record(showLink, [&](auto cb) { api.getLinkByFileId(ada, FILE_ID, false, cb); }), byFile, "", "", linkReply},
        {"by file with members", "KwelV3LinksApi.getLinkByFileId", "callback",
         record(showLink, [&](auto cb) { api.getLinkByFileId(ada, FILE_ID, true, cb); }), byFile, "include=members", "",
         linkReply},
        {"by sid: members first, then the code", "KwelV3LinksApi.getLinkBySid", "callback",
         record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, true, "Lk42", cb); }), bySid,
         "include=members&chkcode=Lk42", "", linkReply},
        {"by sid without either: no query", "KwelV3LinksApi.getLinkBySid", "callback",
         record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, false, nullptr, cb); }), bySid, "", "", linkReply},
        {"by sid with an empty code", "KwelV3LinksApi.getLinkBySid", "callback",
         record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, false, "", cb); }), bySid, "chkcode=", "",
         linkReply},
        {"by sid with a code of awkward bytes", "KwelV3LinksApi.getLinkBySid", "callback",
         record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, false, AWKWARD_ID.c_str(), cb); }), bySid,
         "chkcode=" + AWKWARD_SEGMENT, "", linkReply},
        {"create without a file: reset alone",
         "KwelV3LinksApi.createLink",
         "callback",
         record(showLink, [&](auto cb) { api.createLink(ada, "", true, false, cb); }),
         {},
         "",
         R"({"reset":true})",
         linkReply},
        {"create with members: include in the body",
         "KwelV3LinksApi.createLink",
         "callback",
         record(showLink, [&](auto cb) { api.createLink(ada, FILE_ID, false, true, cb); }),
         {},
         "",
         R"({"fileid":"200001","reset":false,"include":"members"})",
         linkReply},
        {"change only the period", "KwelV3LinksApi.updateLink", "callback",
         record(showLink, [&](auto cb) { api.updateLink(ada, SID, nullptr, nullptr, &week, nullptr, cb); }), bySid, "",
         R"({"period":7})", linkReply},
        {"change everything; empty texts and lists go empty", "KwelV3LinksApi.updateLink", "callback",
         record(showLink, [&](auto cb) { api.updateLink(ada, SID, "", "read", &week, &noUnregisters, cb); }), bySid, "",
         R"({"range":"","permission":"read","period":7,"unregisters":[]})", linkReply},
        {"change the unregistered list", "KwelV3LinksApi.updateLink", "callback",
         record(showLink, [&](auto cb) { api.updateLink(ada, SID, "anyone", nullptr, nullptr, &unregisters, cb); }),
         bySid, "", R"({"range":"anyone","unregisters":["guest","bot"]})", linkReply},
        {"change nothing: a PUT without a body", "KwelV3LinksApi.updateLink", "callback",
         record(showLink, [&](auto cb) { api.updateLink(ada, SID, nullptr, nullptr, nullptr, nullptr, cb); }), bySid,
         "", "", linkReply},
        {"a new code", "KwelV3LinksApi.updateChkCode", "callback",
         record(showCode, [&](auto cb) { api.updateChkCode(ada, SID, "Nw55", cb); }), bySid, "",
         R"({"chkcode":"Nw55"})", "ok:sLk9|Nw55"},
        {"no code: no body", "KwelV3LinksApi.updateChkCode", "callback",
         record(showCode, [&](auto cb) { api.updateChkCode(ada, SID, nullptr, cb); }), bySid, "", "", "ok:sLk9|Nw55"},
        {"quit", "KwelV3LinksApi.quiteLink", "callback", none([&](auto cb) { api.quiteLink(ada, SID, cb); }), bySid, "",
         "", "ok:"},
        {"close", "KwelV3LinksApi.closeLink", "callback", none([&](auto cb) { api.closeLink(ada, SID, cb); }), bySid,
         "", "", "ok:"},
        {"admit users with a code and a permission", "KwelV3LinksApi.addMembers", "callback",
         list(memberOf,
              [&](auto cb) {
                  // The user ids are already numbers and are sent just as given: 100002 occurs
                  // twice in the call and twice in the body, in the same order.
                  api.addMembers(ada, SID, {100002, 100003, 100002}, "Lk42", "read", cb);
              }),
         bySid, "", R"({"userids":[100002,100003,100002],"chkcode":"Lk42","permission":"read"})", membersReply},
        {"admit nobody", "KwelV3LinksApi.addMembers", "callback",
         list(memberOf, [&](auto cb) { api.addMembers(ada, SID, noUsers, nullptr, nullptr, cb); }), bySid, "",
         R"({"userids":[]})", membersReply},
        {"a member's permission: the member id again, as a text",
         "KwelV3LinksApi.updateMemberPermission",
         "callback",
         none([&](auto cb) { api.updateMemberPermission(ada, SID, "42", "write", cb); }),
         {{"id", SID}, {"memberid", "42"}},
         "",
         R"({"memberid":"42","permission":"write"})",
         "ok:"},
        {"a member's permission left empty", "KwelV3LinksApi.updateMemberPermission", "callback",
         none([&](auto cb) { api.updateMemberPermission(ada, SID, MEMBER, "", cb); }), member, "",
         R"({"memberid":"100002"})", "ok:"},
        {"remove a member", "KwelV3LinksApi.deleteMember", "callback",
         none([&](auto cb) { api.deleteMember(ada, SID, MEMBER, cb); }), member, "", "", "ok:"},
        {"public information, unsigned: the sid again",
         "KwelV3LinksApi.getLinkUnLogin",
         "callback",
         record(showLink, [&](auto cb) { api.getLinkUnLogin(SID, cb); }),
         {{"id", SID}},
         "sid=sLk9",
         "",
         linkReply},
        {"how many links",
         "KwelV3LinksApi.getCreateInfo",
         "callback",
         record(showCreateInfo, [&](auto cb) { api.getCreateInfo(ada, cb); }),
         {},
         "",
         "",
         "ok:3/20|ok"},
    };
    runCases(cases, {"KwelV3LinksApi"});
}

TEST_F(KwelV3LinksApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // This map fixes the link while the member id is varied; the one below does the opposite.
    const std::map<std::string, std::string> link = {{"id", SID}};
    const std::map<std::string, std::string> member = {{"memberid", MEMBER}};
    // Several operations answer with a link, so the result type is named once here and the cases
    // pass only their call.
    const auto aLink = [](auto call) { return heardOf<nk::Link>(call); };
    // Path value and argument name differ here: the path says "id" throughout, but the argument is
    // "fileId", "sid" or "linkId" depending on the operation. The unsigned read puts its sid into
    // the path and again into the query, so its case also expects the encoded id after "sid=".
    const std::vector<IdCase> cases = {
        {"KwelV3LinksApi.getLinkByFileId",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) { return aLink([&](auto cb) { api.getLinkByFileId(ada, id, false, cb); }); }},
        {"KwelV3LinksApi.getLinkBySid",
         "id",
         "sid",
         {},
         "",
         [&](Id id) { return aLink([&](auto cb) { api.getLinkBySid(ada, id, false, nullptr, cb); }); }},
        {"KwelV3LinksApi.updateLink",
         "id",
         "linkId",
         {},
         "",
         [&](Id id) {
             // Nothing is to be changed, so no body is built and only the id decides what happens.
             return aLink([&](auto cb) { api.updateLink(ada, id, nullptr, nullptr, nullptr, nullptr, cb); });
         }},
        {"KwelV3LinksApi.updateChkCode",
         "id",
         "linkId",
         {},
         "",
         [&](Id id) { return heardOf<nk::ChkCodeInfo>([&](auto cb) { api.updateChkCode(ada, id, nullptr, cb); }); }},
        {"KwelV3LinksApi.quiteLink",
         "id",
         "linkId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.quiteLink(ada, id, cb); }); }},
        {"KwelV3LinksApi.closeLink",
         "id",
         "linkId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.closeLink(ada, id, cb); }); }},
        {"KwelV3LinksApi.addMembers",
         "id",
         "linkId",
         {},
         "",
         [&](Id id) {
             // A single user without code or permission is the smallest valid call.
             return heardOf<std::vector<nk::Member>>(
                 [&](auto cb) { api.addMembers(ada, id, {1}, nullptr, nullptr, cb); });
         }},
        {"KwelV3LinksApi.updateMemberPermission", "id", "linkId", member, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.updateMemberPermission(ada, id, MEMBER, "", cb); }); }},
        {"KwelV3LinksApi.deleteMember", "id", "linkId", member, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteMember(ada, id, MEMBER, cb); }); }},
        {"KwelV3LinksApi.deleteMember", "memberid", "memberId", link, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteMember(ada, SID, id, cb); }); }},
        {"KwelV3LinksApi.getLinkUnLogin",
         "id",
         "sid",
         {},
         "sid=" + AWKWARD_SEGMENT,
         [&](Id id) { return aLink([&](auto cb) { api.getLinkUnLogin(id, cb); }); }},
    };
    runIdCases(cases);

    // The member id also goes into the body.
    emulator->clearRequests();
    // This operation is missing from the member id cases of the table and is tried here by itself.
    // Code 0 shows that no server answered: the id was refused before sending, and the message
    // gives the name of the argument.
    EXPECT_EQ("failed:0|InvalidArgument|invalid argument memberId: an id or name must not be empty, \".\" or \"..\"",
              heardFromVoid([&](auto cb) { api.updateMemberPermission(ada, SID, "..", "read", cb); }));
    EXPECT_TRUE(emulator->requests("kwel").empty());
}

// The link records read leniently: only a "user_acl" that is there but incomplete fails them.
TEST_F(KwelV3LinksApiTest, LenientRepliesAndTheStrictAccessFlags)
{
    // An empty object is a valid link, code or count answer, with empty texts and zeros in place
    // of the missing values, and a missing list reads as an empty one. In the list of two links
    // the first is fine and the second has the incomplete flags; the whole call fails and the good
    // link is not delivered.
    runReplyCases({
        {"an empty link", "/api/v3/links/sLk9", "{}",
         record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, false, nullptr, cb); }), "ok:||||0"},
        {"a link with an empty access-flag object", "/api/v3/links/sLk9", R"({"id":"1","user_acl":{}})",
         record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, false, nullptr, cb); }),
         R"(failed:200||{"id":"1","user_acl":{}})"},
        {"links without their list", "/api/v3/links", R"({"result":"ok"})",
         list(linkSid, [&](auto cb) { api.getLinks(ada, 0, 20, "", cb); }), "ok:"},
        {"a list whose second link has an empty access-flag object", "/api/v3/links",
         R"({"links":[{"id":"1"},{"id":"2","user_acl":{}}]})",
         list(linkSid, [&](auto cb) { api.getLinks(ada, 0, 20, "", cb); }), "failed:200||{\"links\"*"},
        {"members without their list", "/api/v3/links/sLk9/members", "{}",
         list(memberOf, [&](auto cb) { api.addMembers(ada, SID, {1}, nullptr, nullptr, cb); }), "ok:"},
        {"an empty code answer", "/api/v3/links/sLk9/chkcode", "{}",
         record(showCode, [&](auto cb) { api.updateChkCode(ada, SID, "x", cb); }), "ok:|"},
        {"an empty count answer", "/api/v3/links/create_info", "{}",
         record(showCreateInfo, [&](auto cb) { api.getCreateInfo(ada, cb); }), "ok:0/0|"},
    });
}

// The two removals send the same request.
TEST_F(KwelV3LinksApiTest, QuitAndCloseSendTheSameRequest)
{
    // From here on the emulator should hold only the two requests of this test, which the size
    // check below relies on.
    emulator->clearRequests();
    // Both calls are asserted, since comparing the requests makes sense only if each of them
    // succeeded.
    ASSERT_EQ("ok:", heardFromVoid([&](auto cb) { api.quiteLink(ada, SID, cb); }));
    ASSERT_EQ("ok:", heardFromVoid([&](auto cb) { api.closeLink(ada, SID, cb); }));
    const auto sent = emulator->requests("kwel");
    // Asserted because the loop further down indexes both entries.
    ASSERT_EQ(2u, sent.size());
    // Each request is held against fixed values and not against the other one, so two requests
    // that are wrong in the same way would still be noticed.
    for (const auto& request : sent) {
        EXPECT_EQ("DELETE", request.method);
        EXPECT_EQ("/api/v3/links/sLk9", request.target);
        EXPECT_EQ("", request.body);
    }
    // Only the names of the headers are collected, because values may change from one request to
    // the next. The names are kept in the order received, so the comparison covers their order
    // too.
    std::vector<std::string> names[2];
    for (size_t i = 0; i < 2; ++i) {
        for (const auto& header : sent[i].headers) {
            names[i].push_back(header.first);
        }
    }
    EXPECT_EQ(names[0], names[1]);
}

namespace {

// With the task log written at the debug level; failed requests are dumped in detail.
class KwelV3LinksApiLogTest : public KwelV3LinksApiTest {
protected:
    // The writer, the level and the dump handler are set after the base fixture is ready and
    // before the test sends anything, so the failed request is logged in full.
    void SetUp() override
    {
        KwelV3LinksApiTest::SetUp();
        NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
        DumpHandlerImplInitor::init();
    }
    // The log level is set through a static function and would outlast this test, so it goes back
    // to errors only before the base fixture is taken down.
    void TearDown() override
    {
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
        KwelV3LinksApiTest::TearDown();
    }
};

} // namespace

TEST_F(KwelV3LinksApiLogTest, AFailedReadBySidLeavesNoAccessCodeInTheLog)
{
    // The rule makes the emulator answer this path with status 403 and the body below in place of
    // the normal link.
    testsupport::FaultRule rule = testsupport::faultRule("kwel", "/api/v3/links/sLk9", "status");
    rule.status = 403;
    // The body contains an access code of its own, different from the one in the call. That way
    // the test covers both ways into the log: the address of the request and the text of the
    // reply.
    rule.body = R"({"result":"chkcodeWrong","msg":"wrong access code","chkcode":"Rp7Ech0"})";
    emulator->addFault(rule);
    // Result and message are taken from the fields "result" and "msg" of the body. The empty
    // brackets at the end run the prepared call at once.
    EXPECT_EQ("failed:403|chkcodeWrong|wrong access code",
              record(showLink, [&](auto cb) { api.getLinkBySid(ada, SID, true, "Vq93xZ", cb); })());

    // The log is read back from the test's own folder, after the inline call has returned.
    const std::string log = tasklogtest::writtenTaskLog(folder->path());
    // These two checks show that the request and its reply were really logged. Without them an
    // empty log would pass the search for the codes. The address is looked for up to "chkcode=",
    // so the key stays visible and only its value has to be missing.
    EXPECT_NE(std::string::npos, log.find("/api/v3/links/sLk9?include=members&chkcode=")) << log;
    EXPECT_NE(std::string::npos, log.find("chkcodeWrong")) << log;
    // Neither the code that was sent nor the one in the reply may occur anywhere in the log. On a
    // failure the message gives the code that was found, not the whole log.
    for (const char* code : {"Vq93xZ", "Rp7Ech0"}) {
        EXPECT_EQ(std::string::npos, log.find(code)) << code;
    }
}
