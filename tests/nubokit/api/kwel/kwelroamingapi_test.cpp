// The roaming family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelroamingapi.h"
#include "nubokit/model/session/session.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using operationtest::adaSession;
using operationtest::heardFromVoid;

namespace nk = nubokit;

namespace {

// This id is also part of the canned creation reply, so the expected "ok:r-3|200001|report.docx"
// has to change along with it.
const std::string FILE_ID = "200001";
const std::string ROAMING_ID = "r-1";

// Prints the original device before the current one. The canned record has different names for
// them, Ada's phone and Grace's laptop, so reading the two fields the wrong way round changes the
// text.
std::string showRoaming(const nk::RoamingInfo& info)
{
    return info.roamingid + "|" + info.name + "|" + info.original_device_name + "|" + info.current_device_name;
}

// The id alone stands for a record in lists, where the number of records and their order matter
// more than their fields.
std::string roamingId(const nk::RoamingInfo& info)
{
    return info.roamingid;
}

// Joins the page's own sort time with its records, as in "1700000500|r-1,r-2". showList returns a
// printer for a whole list when given the printer for one record, hence the two calls in a row.
std::string showPage(const nk::RoamingListInfo& page)
{
    return std::to_string(page.sort_time) + "|" + kweltest::showList(roamingId)(page.roaminginfos);
}

// A creation returns two records, and this prints one field of the first and two of the second.
// When neither is in the reply, the three fields are empty and the result is "||".
std::string showCreated(const nk::RoamingExistFileInfo& created)
{
    return created.roaminginfo.roamingid + "|" + created.fileinfo.fileid + "|" + created.fileinfo.fname;
}

class KwelRoamingApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelRoamingApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelRoamingApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const std::string page = "ok:1700000500|r-1,r-2";
    const std::string found = "ok:r-1|report.docx|Ada's phone|Grace's laptop";
    const std::string listed = "ok:r-1,r-2";
    const std::map<std::string, std::string> onFile = {{"fileid", FILE_ID}};
    const std::map<std::string, std::string> onRecord = {{"roamingid", ROAMING_ID}};
    // The numbers are passed by address, so they must live until the table has run. Their values
    // differ from one another, so swapping two arguments of the same type changes the expected
    // query even though it would still compile.
    const long long zero = 0;
    const long long one = 1;
    const long long five = 5;
    const long long nine = 9;
    const long long twenty = 20;
    // The collection state has three forms behind one pointer: null leaves the key out, a pointer
    // to false sends "collection":0 and a pointer to true sends "collection":1. The service is
    // sent numbers here, not JSON booleans.
    const bool yes = true;
    const bool no = false;
    // Arguments follow getRoamingPeriod: sort time, end, start. The query keeps that order but
    // moves the application type behind the count, so the full case reads sort_time=5, end_time=9,
    // start_time=1, offset=0, count=20, app_type=wps.
    auto periodOf = [&](const long long* sort, const long long* end, const long long* start, const char* appType,
                        const long long* offset, const long long* count) {
        // Captures by value because the parameters of periodOf are gone once it returns, while the
        // table keeps this lambda. The pointers are copied, not the numbers they lead to.
        return [=](auto cb) { api.getRoamingPeriod(ada, sort, end, start, appType, offset, count, cb); };
    };
    // The start comes before the sort time here, the reverse of periodOf. The application type is
    // a string instead of a pointer, so it has no separate unset form: an empty one is left out of
    // the query, whereas the period call sends an empty "app_type=".
    auto pagedOf = [&](const long long* start, const long long* sort, const long long* offset, const long long* count,
                       const std::string& appType) {
        // Capturing by value copies the string itself, so the lambda does not depend on the
        // temporary made from the literal at the place where pagedOf is called.
        return [=](auto cb) { api.getRoamingFileInfos(ada, start, sort, offset, count, appType, cb); };
    };

    // Left untouched to show what goes out regardless: the size and the third-party flag have no
    // unset form, so the body is {"size":0,"is_third_party":false} and not empty.
    nk::CreateRoamingFileInfoArg bare;
    nk::CreateRoamingFileInfoArg full;
    // An empty text that is present counts as given, so the body starts with "fileid":"". The
    // empty summary further down is sent for the same reason.
    full.fileid = "";
    full.name = "report.docx";
    full.app_type = "wps";
    full.operation = "open";
    full.current_device_id = "dev-a";
    full.current_device_type = "android";
    full.current_device_name = "Ada's phone";
    full.size = 43;
    full.groupid = "300001";
    full.parentid = "0";
    // The creation time is optional and held by address; leaving it null, as in bare, keeps
    // file_ctime out of the body.
    full.file_ctime = &nine;
    full.path = "/Docs/report.docx";
    full.summary = "";
    // Goes into the query as external=yes although every other field set here goes into the JSON
    // body, so it needs query escaping instead of JSON escaping.
    full.external = "yes";
    full.is_third_party = true;
    full.location = "cloud";

    // Queries and bodies are written as whole texts, so the order of parameters and keys is part
    // of the expectation. Escapes use lower-case hex and cover the dot as well:
    // "/Docs/report.docx" becomes "%2fDocs%2freport%2edocx". An update sends an empty thumbnail
    // even when nothing is given, and the second delete operation carries delete_file=0, which the
    // plain one does not.
    const std::vector<Case> cases = {
        {"period, nothing given: no query",
         "KwelRoamingApi.getRoamingPeriod",
         "callback",
         record(showPage, periodOf(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr)),
         {},
         "",
         "",
         page},
        {"period, the count alone",
         "KwelRoamingApi.getRoamingPeriod",
         "callback",
         record(showPage, periodOf(nullptr, nullptr, nullptr, nullptr, nullptr, &twenty)),
         {},
         "count=20",
         "",
         page},
        {"period, everything: the application type last",
         "KwelRoamingApi.getRoamingPeriod",
         "callback",
         record(showPage, periodOf(&five, &nine, &one, "wps", &zero, &twenty)),
         {},
         "sort_time=5&end_time=9&start_time=1&offset=0&count=20&app_type=wps",
         "",
         page},
        {"period, an empty application type is sent",
         "KwelRoamingApi.getRoamingPeriod",
         "callback",
         record(showPage, periodOf(nullptr, nullptr, nullptr, "", nullptr, nullptr)),
         {},
         "app_type=",
         "",
         page},
        {"by file", "KwelRoamingApi.getRoamingInfoByFileId", "callback",
         record(showRoaming, [&](auto cb) { api.getRoamingInfoByFileId(ada, FILE_ID, cb); }), onFile, "", "", found},
        {"collected, nothing given",
         "KwelRoamingApi.getCollectedRoamingFileInfos",
         "callback",
         record(showPage,
                [&](auto cb) { api.getCollectedRoamingFileInfos(ada, nullptr, nullptr, nullptr, nullptr, cb); }),
         {},
         "",
         "",
         page},
        {"collected, everything; an empty application type is sent",
         "KwelRoamingApi.getCollectedRoamingFileInfos",
         "callback",
         record(showPage, [&](auto cb) { api.getCollectedRoamingFileInfos(ada, &five, &zero, &twenty, "", cb); }),
         {},
         "sort_time=5&offset=0&count=20&app_type=",
         "",
         page},
        {"create with nothing set: the size and the third-party flag always go",
         "KwelRoamingApi.createRoamingFileInfo",
         "callback",
         record(showCreated, [&](auto cb) { api.createRoamingFileInfo(ada, bare, cb); }),
         {},
         "",
         R"({"size":0,"is_third_party":false})",
         "ok:r-3|200001|report.docx"},
        {"create with everything: present empty texts go, empty strings do not",
         "KwelRoamingApi.createRoamingFileInfo",
         "callback",
         record(showCreated, [&](auto cb) { api.createRoamingFileInfo(ada, full, cb); }),
         {},
         "external=yes",
         R"({"fileid":"","groupid":"300001","parentid":"0","name":"report.docx","app_type":"wps","operation":"open",)"
         R"("current_device_id":"dev-a","current_device_type":"android","current_device_name":"Ada's phone",)"
         R"("size":43,"path":"/Docs/report.docx","is_third_party":true,"file_ctime":9,"summary":"",)"
         R"("location":"cloud"})",
         "ok:r-3|200001|report.docx"},
        {"read", "KwelRoamingApi.getRoamingFileInfo", "callback",
         record(showRoaming, [&](auto cb) { api.getRoamingFileInfo(ada, ROAMING_ID, cb); }), onRecord, "", "", found},
        {"update with nothing given: the thumbnail alone", "KwelRoamingApi.updateRoamingFileInfo", "callback",
         record(showRoaming,
                [&](auto cb) { api.updateRoamingFileInfo(ada, ROAMING_ID, nullptr, nullptr, nullptr, cb); }),
         onRecord, "", R"({"thumbnail":""})", found},
        {"update: out of the collection is 0", "KwelRoamingApi.updateRoamingFileInfo", "callback",
         record(showRoaming, [&](auto cb) { api.updateRoamingFileInfo(ada, ROAMING_ID, &no, nullptr, nullptr, cb); }),
         onRecord, "", R"({"collection":0,"thumbnail":""})", found},
        {"update everything; an empty summary is sent", "KwelRoamingApi.updateRoamingFileInfo", "callback",
         record(showRoaming, [&](auto cb) { api.updateRoamingFileInfo(ada, ROAMING_ID, &yes, "normal", "", cb); }),
         onRecord, "", R"({"collection":1,"status":"normal","summary":"","thumbnail":""})", found},
        {"delete", "KwelRoamingApi.deleteRoamingFileInfo", "callback",
         none([&](auto cb) { api.deleteRoamingFileInfo(ada, ROAMING_ID, cb); }), onRecord, "", "", "ok:"},
        {"delete, keeping the file", "KwelRoamingApi.deleteRoamingFileInfoV2", "callback",
         none([&](auto cb) { api.deleteRoamingFileInfoV2(ada, ROAMING_ID, cb); }), onRecord, "delete_file=0", "",
         "ok:"},
        {"the file's last record", "KwelRoamingApi.getLastRoamingFileInfo", "callback",
         record(showRoaming, [&](auto cb) { api.getLastRoamingFileInfo(ada, FILE_ID, cb); }), onFile, "", "", found},
        {"matched: the device first, the path encoded",
         "KwelRoamingApi.getMatchedRoamingFileInfo",
         "callback",
         record(showRoaming, [&](auto cb) { api.getMatchedRoamingFileInfo(ada, "/Docs/report.docx", "dev-a", cb); }),
         {},
         "original_device_id=dev-a&path=%2fDocs%2freport%2edocx",
         "",
         found},
        {"matched with an empty path: the device alone",
         "KwelRoamingApi.getMatchedRoamingFileInfo",
         "callback",
         record(showRoaming, [&](auto cb) { api.getMatchedRoamingFileInfo(ada, "", "dev-a", cb); }),
         {},
         "original_device_id=dev-a",
         "",
         found},
        {"paged, nothing given",
         "KwelRoamingApi.getRoamingFileInfos",
         "callback",
         list(roamingId, pagedOf(nullptr, nullptr, nullptr, nullptr, "")),
         {},
         "",
         "",
         listed},
        {"paged, everything: the start before the sort time",
         "KwelRoamingApi.getRoamingFileInfos",
         "callback",
         list(roamingId, pagedOf(&one, &five, &zero, &twenty, "wps")),
         {},
         "start_time=1&sort_time=5&offset=0&count=20&app_type=wps",
         "",
         listed},
        {"roaming on, for the session's user",
         "KwelRoamingApi.setRoamingSwitch",
         "callback",
         none([&](auto cb) { api.setRoamingSwitch(ada, true, cb); }),
         {{"userid", "100001"}},
         "",
         R"({"switch":1})",
         "ok:"},
        {"roaming off",
         "KwelRoamingApi.setRoamingSwitch",
         "callback",
         none([&](auto cb) { api.setRoamingSwitch(ada, false, cb); }),
         {{"userid", "100001"}},
         "",
         R"({"switch":0})",
         "ok:"},
    };
    // The lambdas still refer to bare, full and the numbers above, so the table has to run here,
    // before those locals go out of scope.
    runCases(cases, {"KwelRoamingApi"});
}

TEST_F(KwelRoamingApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // Adapts a call taking an id and a callback to the form the id table needs: take an id, make
    // the call, return what was heard. The operation is copied because the returned lambda
    // outlives this parameter; the inner lambda may use references, as it is handed to heardOf
    // while id and operation are still alive.
    auto roaming = [&](auto operation) {
        return [=](Id id) { return heardOf<nk::RoamingInfo>([&](auto cb) { operation(id, cb); }); };
    };
    // The counterpart for operations that report success or failure without a record. Despite its
    // name it also wraps the roaming switch, which removes nothing but has no result either.
    auto removal = [&](auto operation) {
        return [=](Id id) { return heardFromVoid([&](auto cb) { operation(id, cb); }); };
    };
    // The fifth column is the query that goes along with a valid id. It is empty except for the
    // second delete operation, whose delete_file=0 does not depend on the id.
    runIdCases({
        {"KwelRoamingApi.getRoamingInfoByFileId", "fileid", "fileId", {}, "", roaming([&](Id id, auto cb) {
             api.getRoamingInfoByFileId(ada, id, cb);
         })},
        {"KwelRoamingApi.getLastRoamingFileInfo", "fileid", "fileId", {}, "", roaming([&](Id id, auto cb) {
             api.getLastRoamingFileInfo(ada, id, cb);
         })},
        {"KwelRoamingApi.getRoamingFileInfo", "roamingid", "roamingId", {}, "", roaming([&](Id id, auto cb) {
             api.getRoamingFileInfo(ada, id, cb);
         })},
        {"KwelRoamingApi.updateRoamingFileInfo", "roamingid", "roamingId", {}, "", roaming([&](Id id, auto cb) {
             // With all three options null the body is still there, holding the empty thumbnail;
             // the id affects the path alone.
             api.updateRoamingFileInfo(ada, id, nullptr, nullptr, nullptr, cb);
         })},
        {"KwelRoamingApi.deleteRoamingFileInfo", "roamingid", "roamingId", {}, "", removal([&](Id id, auto cb) {
             api.deleteRoamingFileInfo(ada, id, cb);
         })},
        {"KwelRoamingApi.deleteRoamingFileInfoV2",
         "roamingid",
         "roamingId",
         {},
         "delete_file=0",
         removal([&](Id id, auto cb) { api.deleteRoamingFileInfoV2(ada, id, cb); })},
        {"KwelRoamingApi.setRoamingSwitch", "userid", "session user id", {}, "", removal([&](Id id, auto cb) {
             // The switch takes no id of its own but reads the user from the session. To vary it,
             // a session is built from Ada's keys and sid with the tested id as its user, which
             // leaves the fixture's session untouched for the other rows.
             const nk::Session session(ada.getKeyPair().getAccessId(), ada.getKeyPair().getSecretKey(),
                                       ada.getZorvSid(), id);
             api.setRoamingSwitch(session, true, cb);
         })},
    });
}

TEST_F(KwelRoamingApiTest, OptionalTextsWithQuerySyntaxArriveIntact)
{
    using Text = const std::string&;
    // Each row names the query parameter that should carry the text, and its lambda sets that one
    // parameter while leaving the rest null or at a plain value.
    runTextCases({
        {"period's application type", "app_type",
         [&](Text text) {
             return heardOf<nk::RoamingListInfo>([&](auto cb) {
                 // The pointer from c_str() borrows from text, which stays valid until this lambda
                 // returns. The call must therefore be made in here and not stored for later.
                 api.getRoamingPeriod(ada, nullptr, nullptr, nullptr, text.c_str(), nullptr, nullptr, cb);
             });
         }},
        {"collection's application type", "app_type",
         [&](Text text) {
             return heardOf<nk::RoamingListInfo>(
                 [&](auto cb) { api.getCollectedRoamingFileInfos(ada, nullptr, nullptr, nullptr, text.c_str(), cb); });
         }},
        {"a new record's outside flag", "external",
         [&](Text text) {
             // A fresh record per call, so no field from an earlier text is carried over. This is
             // the one creation field tested here because it travels in the query.
             nk::CreateRoamingFileInfoArg arg;
             arg.external = text.c_str();
             return heardOf<nk::RoamingExistFileInfo>([&](auto cb) { api.createRoamingFileInfo(ada, arg, cb); });
         }},
        {"matched path", "path",
         [&](Text text) {
             // Path and device share one query, so the other argument is a plain letter that needs
             // no escaping. A badly escaped path would show up as a changed path or an extra
             // parameter.
             return heardOf<nk::RoamingInfo>([&](auto cb) { api.getMatchedRoamingFileInfo(ada, text, "d", cb); });
         }},
        {"matched device", "original_device_id",
         [&](Text text) {
             return heardOf<nk::RoamingInfo>([&](auto cb) { api.getMatchedRoamingFileInfo(ada, "p", text, cb); });
         }},
        {"paged application type", "app_type",
         [&](Text text) {
             return heardOf<std::vector<nk::RoamingInfo>>(
                 [&](auto cb) { api.getRoamingFileInfos(ada, nullptr, nullptr, nullptr, nullptr, text, cb); });
         }},
    });
}

TEST_F(KwelRoamingApiTest, RepliesWithoutTheirListOrRecord)
{
    // What may be missing depends on the type of reply. A page without its list fails even though
    // its sort time is there, and a record holding just its id fails too. A creation is lenient:
    // with neither record nor file in the reply it succeeds with two empty records, printed as
    // "ok:||".
    runReplyCases({
        {"a page without its list", "/api/roaminginfos/period", R"({"sort_time":1})",
         record(showPage,
                [&](auto cb) { api.getRoamingPeriod(ada, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, cb); }),
         R"(failed:200||{"sort_time":1})"},
        {"a paged list without its list", "/api/roaminginfos", R"({"result":"ok"})",
         list(roamingId, [&](auto cb) { api.getRoamingFileInfos(ada, nullptr, nullptr, nullptr, nullptr, "", cb); }),
         R"(failed:200||{"result":"ok"})"},
        {"a record without its keys", "/api/roaminginfos/r-1", R"({"roaminginfo":{"roamingid":"r-1"}})",
         record(showRoaming, [&](auto cb) { api.getRoamingFileInfo(ada, ROAMING_ID, cb); }), "failed:200||*"},
        {"a creation answered with neither record nor file", "/api/roaminginfos", R"({"result":"ok"})",
         record(showCreated, [&](auto cb) { api.createRoamingFileInfo(ada, nk::CreateRoamingFileInfoArg(), cb); }),
         "ok:||"},
    });
}
