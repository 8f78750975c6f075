// The share-link family against the emulator's Kwel operation table, and the access codes' absence from
// the task log.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwellightlinkapi.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"

#include "../../log/tasklog/tasklogtext.h"
#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using operationtest::adaSession;
using operationtest::heardFromVoid;

namespace nk = nubokit;
using Param = nk::IKwelLightlinkApi::GetLightlinkParam;

namespace {

// The file id and the sid name the same link in the canned reply, which starts "sLk7|200001".
// Lookups by either one can therefore share a single expected line.
const std::string FILE_ID = "200001";
const std::string SID = "sLk7";

// Flattens a link into six fields in a fixed order, so one string comparison covers the whole
// record. For "sLk7|200001|report.docx|Lk42|2|5", the 2 is user_count and the 5 is clicked. Only
// clicked is a number and needs converting, so a link read from an empty reply shows as five bars
// and a 0.
std::string showLink(const nk::LightlinkInfo& link)
{
    return link.sid + "|" + link.fileid + "|" + link.fname + "|" + link.chkcode + "|" + link.user_count + "|" +
        std::to_string(link.clicked);
}

// A shorter form for lists, with colons inside a link because commas separate the links.
// "sLk7:2:5,sLk8:0:0" is two links, the second with zero for both counts.
std::string linkCounts(const nk::LightlinkInfo& link)
{
    return link.sid + ":" + link.user_count + ":" + std::to_string(link.clicked);
}

// Shows only the address and the digest, which are the two values the download replies below are
// checked for.
std::string showDownload(const nk::JVDownloadInfo& info)
{
    return info.url + "|" + info.sha1;
}

class KwelLightlinkApiTest : public kweltest::KwelFamilyTest {
protected:
    // The call lambdas in the tables capture the fixture by reference and use this object when
    // they are run, not when the table is built.
    KwelLightlinkApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelLightlinkApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // These are expected outcome lines, not reply bodies: "ok:" followed by what showLink or
    // showDownload makes of the record. Operations that answer with the same link share one line,
    // so a change to the emulator's canned link or to showLink has to be matched here.
    const std::string linkReply = "ok:sLk7|200001|report.docx|Lk42|2|5";
    const std::string downloadReply =
        "ok:https://jv.kwel.localhost/objects/7e2f|2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";
    // Calls by file and calls by sid fill the same path parameter, "id". The two maps differ only
    // in the value, so a row that uses the wrong map would expect the wrong link address.
    const std::map<std::string, std::string> byFile = {{"id", FILE_ID}};
    const std::map<std::string, std::string> bySid = {{"id", SID}};
    // The paging members are pointers, so a zero can be told from a value that was not given.
    // Pointing offset at 0 sends "offset=0", while the untouched Param sends no query at all. Both
    // numbers must outlive the calls, so they are locals of the test and not temporaries.
    const long long zero = 0;
    const long long twenty = 20;
    Param nothing;
    Param page;
    page.offset = &zero;
    page.count = &twenty;
    Param sorted;
    // The space and the ampersand are there to test the encoding: "a b&c" must go out as
    // "a%20b%26c". Left raw, the ampersand would end the filter and start another parameter named
    // c.
    sorted.filter = "a b&c";
    sorted.orderby = "ctime";
    sorted.order = "desc";

    // After the call, each row gives the path parameters, the query, the body and the expected
    // outcome. An empty body string means that no body is sent, which differs from a body holding
    // an empty code, {"chkcode":""}. The flags run in opposite directions: true drops the body in
    // createLightlink, but adds it in the two update calls. For receiving and checking, an empty
    // code drops the body or the query altogether.
    const std::vector<Case> cases = {
        {"by file", "KwelLightlinkApi.getLightlinkByFileid", "callback",
         record(showLink, [&](auto cb) { api.getLightlinkByFileid(ada, FILE_ID, cb); }), byFile, "", "", linkReply},
        {"member check",
         "KwelLightlinkApi.judgeLightlinkAuthority",
         "callback",
         none([&](auto cb) { api.judgeLightlinkAuthority(ada, "300001", "100002", cb); }),
         {{"groupid", "300001"}},
         "userid=100002",
         "",
         "ok:"},
        {"member check without a user: no query",
         "KwelLightlinkApi.judgeLightlinkAuthority",
         "callback",
         none([&](auto cb) { api.judgeLightlinkAuthority(ada, "300001", "", cb); }),
         {{"groupid", "300001"}},
         "",
         "",
         "ok:"},
        {"all links, no query",
         "KwelLightlinkApi.getLightlinks",
         "callback",
         list(linkCounts, [&](auto cb) { api.getLightlinks(ada, nothing, cb); }),
         {},
         "",
         "",
         "ok:sLk7:2:5,sLk8:0:0"},
        {"from offset 0, 20 of them",
         "KwelLightlinkApi.getLightlinks",
         "callback",
         list(linkCounts, [&](auto cb) { api.getLightlinks(ada, page, cb); }),
         {},
         "offset=0&count=20",
         "",
         "ok:sLk7:2:5,sLk8:0:0"},
        {"filtered and sorted; the filter one encoded value",
         "KwelLightlinkApi.getLightlinks",
         "callback",
         list(linkCounts, [&](auto cb) { api.getLightlinks(ada, sorted, cb); }),
         {},
         "filter=a%20b%26c&orderby=ctime&order=desc",
         "",
         "ok:sLk7:2:5,sLk8:0:0"},
        {"by sid", "KwelLightlinkApi.getLightlinkBySid", "callback",
         record(showLink, [&](auto cb) { api.getLightlinkBySid(ada, SID, cb); }), bySid, "", "", linkReply},
        {"create with an empty access code", "KwelLightlinkApi.createLightlink", "callback",
         record(showLink, [&](auto cb) { api.createLightlink(ada, FILE_ID, false, cb); }), byFile, "",
         R"({"chkcode":""})", linkReply},
        {"create without a body", "KwelLightlinkApi.createLightlink", "callback",
         record(showLink, [&](auto cb) { api.createLightlink(ada, FILE_ID, true, cb); }), byFile, "", "", linkReply},
        {"receive by file with a code", "KwelLightlinkApi.receiveLightlinkByFileid", "callback",
         record(showLink, [&](auto cb) { api.receiveLightlinkByFileid(ada, FILE_ID, "Lk42", cb); }), byFile, "",
         R"({"chkcode":"Lk42"})", linkReply},
        {"receive by file without a code: no body", "KwelLightlinkApi.receiveLightlinkByFileid", "callback",
         record(showLink, [&](auto cb) { api.receiveLightlinkByFileid(ada, FILE_ID, "", cb); }), byFile, "", "",
         linkReply},
        {"receive by sid", "KwelLightlinkApi.receiveLightlinkBySid", "callback",
         record(showLink, [&](auto cb) { api.receiveLightlinkBySid(ada, SID, "Lk42", cb); }), bySid, "",
         R"({"chkcode":"Lk42"})", linkReply},
        {"check a code, encoded", "KwelLightlinkApi.verifyLightlinkChkcode", "callback",
         none([&](auto cb) { api.verifyLightlinkChkcode(ada, SID, "L k&4", cb); }), bySid, "chkcode=L%20k%264", "",
         "ok:"},
        {"check an empty code: no query", "KwelLightlinkApi.verifyLightlinkChkcode", "callback",
         none([&](auto cb) { api.verifyLightlinkChkcode(ada, SID, "", cb); }), bySid, "", "", "ok:"},
        {"download by sid", "KwelLightlinkApi.requestDownloadLightlinkBySid", "callback",
         record(showDownload, [&](auto cb) { api.requestDownloadLightlinkBySid(ada, SID, cb); }), bySid, "", "",
         downloadReply},
        {"download by file", "KwelLightlinkApi.requestDownloadLightlinkByFileid", "callback",
         record(showDownload, [&](auto cb) { api.requestDownloadLightlinkByFileid(ada, FILE_ID, cb); }), byFile, "", "",
         downloadReply},
        {"delete by file", "KwelLightlinkApi.deleteLightlinkByFileid", "callback",
         none([&](auto cb) { api.deleteLightlinkByFileid(ada, FILE_ID, cb); }), byFile, "", "", "ok:"},
        {"delete by sid", "KwelLightlinkApi.deleteLightlinkBySid", "callback",
         none([&](auto cb) { api.deleteLightlinkBySid(ada, SID, cb); }), bySid, "", "", "ok:"},
        {"new code by file with an empty code", "KwelLightlinkApi.updateLightlinkByFileid", "callback",
         text([&](auto cb) { api.updateLightlinkByFileid(ada, FILE_ID, true, cb); }), byFile, "", R"({"chkcode":""})",
         "ok:Q7w2"},
        {"new code by sid without a body", "KwelLightlinkApi.updateLightlinkBySid", "callback",
         text([&](auto cb) { api.updateLightlinkBySid(ada, SID, false, cb); }), bySid, "", "", "ok:Q7w2"},
        {"new code by sid with an empty code", "KwelLightlinkApi.updateLightlinkBySid", "callback",
         text([&](auto cb) { api.updateLightlinkBySid(ada, SID, true, cb); }), bySid, "", R"({"chkcode":""})",
         "ok:Q7w2"},
    };
    // The lambdas are run here and refer to the locals above, so the table must not outlive this
    // test.
    runCases(cases, {"KwelLightlinkApi"});
}

// Covers the operations that place an id in the path; getLightlinks has no row because it takes
// none. Each lambda accepts the id from outside, so the same call can be repeated with different
// ids, including ones that must be refused before a request is made.
TEST_F(KwelLightlinkApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // The second string is the path parameter and the third is the argument's name, and the two
    // need not agree: "id" is filled from fileId, sid or, for the code check, linkId. Other
    // arguments take their barest form, such as an empty user, an empty code or no body, so that
    // the id is what varies.
    const std::vector<IdCase> cases = {
        {"KwelLightlinkApi.getLightlinkByFileid",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) { return heardOf<nk::LightlinkInfo>([&](auto cb) { api.getLightlinkByFileid(ada, id, cb); }); }},
        {"KwelLightlinkApi.judgeLightlinkAuthority",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.judgeLightlinkAuthority(ada, id, "", cb); }); }},
        {"KwelLightlinkApi.getLightlinkBySid",
         "id",
         "sid",
         {},
         "",
         [&](Id id) { return heardOf<nk::LightlinkInfo>([&](auto cb) { api.getLightlinkBySid(ada, id, cb); }); }},
        {"KwelLightlinkApi.createLightlink",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) { return heardOf<nk::LightlinkInfo>([&](auto cb) { api.createLightlink(ada, id, true, cb); }); }},
        {"KwelLightlinkApi.receiveLightlinkByFileid",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) {
             // The empty code keeps the body out of the request. The record type is spelled out
             // because the generic callback parameter doesn't say what the operation delivers.
             return heardOf<nk::LightlinkInfo>([&](auto cb) { api.receiveLightlinkByFileid(ada, id, "", cb); });
         }},
        {"KwelLightlinkApi.receiveLightlinkBySid",
         "id",
         "sid",
         {},
         "",
         [&](Id id) {
             return heardOf<nk::LightlinkInfo>([&](auto cb) { api.receiveLightlinkBySid(ada, id, "", cb); });
         }},
        {"KwelLightlinkApi.verifyLightlinkChkcode",
         "id",
         "linkId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.verifyLightlinkChkcode(ada, id, "", cb); }); }},
        {"KwelLightlinkApi.requestDownloadLightlinkBySid",
         "id",
         "sid",
         {},
         "",
         [&](Id id) {
             // The download calls deliver an address record and not a link, so the type given here
             // differs from that of the neighbouring rows.
             return heardOf<nk::JVDownloadInfo>([&](auto cb) { api.requestDownloadLightlinkBySid(ada, id, cb); });
         }},
        {"KwelLightlinkApi.requestDownloadLightlinkByFileid",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) {
             return heardOf<nk::JVDownloadInfo>([&](auto cb) { api.requestDownloadLightlinkByFileid(ada, id, cb); });
         }},
        {"KwelLightlinkApi.deleteLightlinkByFileid",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteLightlinkByFileid(ada, id, cb); }); }},
        {"KwelLightlinkApi.deleteLightlinkBySid",
         "id",
         "sid",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteLightlinkBySid(ada, id, cb); }); }},
        {"KwelLightlinkApi.updateLightlinkByFileid",
         "id",
         "fileId",
         {},
         "",
         [&](Id id) {
             // The answer is the new code as plain text, hence the string type. False asks for no
             // body, as the "new code by sid without a body" row in the first test shows.
             return heardOf<std::string>([&](auto cb) { api.updateLightlinkByFileid(ada, id, false, cb); });
         }},
        {"KwelLightlinkApi.updateLightlinkBySid",
         "id",
         "sid",
         {},
         "",
         [&](Id id) { return heardOf<std::string>([&](auto cb) { api.updateLightlinkBySid(ada, id, false, cb); }); }},
    };
    runIdCases(cases);
}

// Link records never fail; the list and the download address do.
TEST_F(KwelLightlinkApiTest, RepliesWithoutTheirListOrMember)
{
    // Each row swaps in its own reply body for one path and gives the outcome expected from it. An
    // empty array is a valid list and gives "ok:", while a missing or null one fails. Such
    // failures read "failed:200||" plus the body: the HTTP status was fine, the error name is
    // empty, and the body stands in for the message. A missing new code is not an error and
    // arrives as empty text.
    runReplyCases({
        {"an empty link reply", "/api/links/sLk7", "{}",
         record(showLink, [&](auto cb) { api.getLightlinkBySid(ada, SID, cb); }), "ok:|||||0"},
        {"an empty list", "/api/links", R"({"lightlinks":[]})",
         list(linkCounts, [&](auto cb) { api.getLightlinks(ada, Param(), cb); }), "ok:"},
        {"no list", "/api/links", R"({"result":"ok"})",
         list(linkCounts, [&](auto cb) { api.getLightlinks(ada, Param(), cb); }), R"(failed:200||{"result":"ok"})"},
        {"a null list", "/api/links", R"({"lightlinks":null})",
         list(linkCounts, [&](auto cb) { api.getLightlinks(ada, Param(), cb); }), R"(failed:200||{"lightlinks":null})"},
        {"a download address at the root", "/api/links/sLk7/download", R"({"url":"u","sha1":"s"})",
         record(showDownload, [&](auto cb) { api.requestDownloadLightlinkBySid(ada, SID, cb); }), "ok:u|s"},
        {"a download address without its digest", "/api/links/200001/download", R"({"fileinfo":{"url":"u"}})",
         record(showDownload, [&](auto cb) { api.requestDownloadLightlinkByFileid(ada, FILE_ID, cb); }),
         R"(failed:200||{"fileinfo":{"url":"u"}})"},
        {"no new code", "/api/links/sLk7/chkcode", R"({"result":"ok"})",
         text([&](auto cb) { api.updateLightlinkBySid(ada, SID, true, cb); }), "ok:"},
    });
}

namespace {

// With the task log written at the debug level; failed transfers are dumped in detail.
class KwelLightlinkApiLogTest : public KwelLightlinkApiTest {
protected:
    void SetUp() override
    {
        // The base fixture is set up first and torn down last, so the log settings change only
        // while it is in place.
        KwelLightlinkApiTest::SetUp();
        NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
        // The level is set through a static call and so is not tied to this fixture object.
        // TearDown has to lower it again.
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
        DumpHandlerImplInitor::init();
    }
    void TearDown() override
    {
        // Puts the level back to errors only, so that tests running later in the same process
        // don't inherit debug logging.
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
        KwelLightlinkApiTest::TearDown();
    }

    // What the log files hold once the log task has written everything.
    std::string logged() { return tasklogtest::writtenTaskLog(folder->path()); }

    // Every request of `path` is refused with a reply that names the code it was given.
    static void refuse(const std::string& path)
    {
        // The rule is matched by path, so each address a test wants refused needs its own call.
        testsupport::FaultRule rule = testsupport::faultRule("kwel", path, "status");
        rule.status = 403;
        // The reply carries an access code of its own, different from those the tests send. A leak
        // from the reply can then be told from a leak from the request.
        rule.body = R"({"result":"chkcodeWrong","msg":"wrong access code","chkcode":"Rp7Ech0"})";
        emulator->addFault(rule);
    }
};

} // namespace

// Three codes reach the transfer by three routes: Vq93xZ in the query of the check, Rc58yW in the
// body of the receipt, and Rp7Ech0 in the refusal itself. Each route has to be masked separately,
// so each has its own distinct code.
TEST_F(KwelLightlinkApiLogTest, FailedChecksAndReceiptsLeaveNoAccessCodeInTheLog)
{
    // The check goes to the link's own address and the receipt to its members address, so both
    // must be refused.
    refuse("/api/links/sLk7");
    refuse("/api/links/sLk7/members");
    // The trailing parentheses run the call at once; in the tables above the same helpers are
    // handed over to be run later. The outcome line is the status, then the reply's result, then
    // its msg.
    EXPECT_EQ("failed:403|chkcodeWrong|wrong access code",
              none([&](auto cb) { api.verifyLightlinkChkcode(ada, SID, "Vq93xZ", cb); })());
    EXPECT_EQ("failed:403|chkcodeWrong|wrong access code",
              record(showLink, [&](auto cb) { api.receiveLightlinkBySid(ada, SID, "Rc58yW", cb); })());

    // Read only after both calls have failed, so that one text covers both dumps.
    const std::string log = logged();
    // Both failures were dumped, with the codes' places masked.
    EXPECT_NE(std::string::npos, log.find("/api/links/sLk7?chkcode=")) << log;
    // These searches guard the loop below: in an empty log no code would be found either, and the
    // test would pass without proving anything.
    EXPECT_NE(std::string::npos, log.find("/api/links/sLk7/members")) << log;
    // This name occurs only in the refusal's body, so finding it shows that the reply was dumped.
    // The absence of Rp7Ech0 then means it was masked and not that the body was left out.
    EXPECT_NE(std::string::npos, log.find("chkcodeWrong")) << log;
    for (const char* code : {"Vq93xZ", "Rc58yW", "Rp7Ech0"}) {
        // Prints the code that was found, which tells whether the query, the request body or the
        // reply leaked.
        EXPECT_EQ(std::string::npos, log.find(code)) << code;
    }
}
