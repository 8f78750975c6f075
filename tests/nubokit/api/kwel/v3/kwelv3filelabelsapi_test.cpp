// The v3 file-label family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3filelabelsapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

const std::string LABEL = "Urgent";

// The tests call the operations on this one object; FILE_ID, GROUP, ada and the emulator come from
// the shared test header and its base fixture.
class KwelV3FileLabelsApiTest : public KwelV3Test {
protected:
    KwelV3FileLabelsApi api;
};

} // namespace

TEST_F(KwelV3FileLabelsApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // Both values fill the path of the operations on a single file. The cases that act on a list
    // of ids have no file in their path and give the label alone.
    const std::map<std::string, std::string> fileLabel = {{"fileid", FILE_ID}, {"label", LABEL}};
    const std::vector<std::string> noIds;
    // Offset and count are passed by address, so null can mean "not given". A pointer to 0 is
    // therefore still sent, as "offset=0", while a null pointer leaves no trace in the query.
    const long long zero = 0;
    const long long ten = 10;
    // A case holds a title, the operation, the call, then what is expected: the path values, the
    // query, the body and what the caller hears. Path values are written as they travel, so the
    // label "a/b" is expected as "a%2Fb"; an unencoded slash would split it into two segments.
    // Group ids go into the body as numbers: "" becomes 0 and "12ab" becomes 12.
    const std::vector<Case> cases = {
        {"labelled files: no page, no query",
         "KwelV3FileLabelsApi.getFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getFiles(ada, LABEL, nullptr, nullptr, cb); }),
         {{"label", LABEL}},
         "",
         "",
         "ok:200001,200002"},
        {"labelled files from offset 0",
         "KwelV3FileLabelsApi.getFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getFiles(ada, LABEL, &zero, nullptr, cb); }),
         {{"label", LABEL}},
         "offset=0",
         "",
         "ok:200001,200002"},
        {"labelled files, a count alone; a label with a slash is one segment",
         "KwelV3FileLabelsApi.getFiles",
         "callback",
         list(fileId, [&](auto cb) { api.getFiles(ada, "a/b", nullptr, &ten, cb); }),
         {{"label", "a%2Fb"}},
         "count=10",
         "",
         "ok:200001,200002"},
        {"label a file", "KwelV3FileLabelsApi.labelFile", "callback",
         none([&](auto cb) { api.labelFile(ada, FILE_ID, LABEL, GROUP, cb); }), fileLabel, "", R"({"groupid":300001})",
         "ok:"},
        {"label a file without a group: 0", "KwelV3FileLabelsApi.labelFile", "callback",
         none([&](auto cb) { api.labelFile(ada, FILE_ID, LABEL, "", cb); }), fileLabel, "", R"({"groupid":0})", "ok:"},
        {"unlabel a file: a DELETE with the same body", "KwelV3FileLabelsApi.cancelLabelFile", "callback",
         none([&](auto cb) { api.cancelLabelFile(ada, FILE_ID, LABEL, "12ab", cb); }), fileLabel, "",
         R"({"groupid":12})", "ok:"},
        {"unlabel several files",
         "KwelV3FileLabelsApi.cancelLabelFile(fileIds)",
         "callback",
         none([&](auto cb) {
             // Every id keeps its place in the body, even one that is no number: "1", "x", "3" is
             // sent as [1,0,3], so "x" becomes 0 and is not dropped.
             api.cancelLabelFile(ada, LABEL, {"1", "x", "3"}, cb);
         }),
         {{"label", LABEL}},
         "",
         R"({"fileids":[1,0,3]})",
         "ok:"},
        {"unlabel no file",
         "KwelV3FileLabelsApi.cancelLabelFile(fileIds)",
         "callback",
         none([&](auto cb) { api.cancelLabelFile(ada, LABEL, noIds, cb); }),
         {{"label", LABEL}},
         "",
         R"({"fileids":[]})",
         "ok:"},
    };
    runCases(cases, {"KwelV3FileLabelsApi"});
}

TEST_F(KwelV3FileLabelsApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // When one id of a path is varied, the other has to stay valid and is listed here with its
    // expected value. Each of these maps leaves out the id that its cases vary.
    const std::map<std::string, std::string> label = {{"label", LABEL}};
    const std::map<std::string, std::string> file = {{"fileid", FILE_ID}};
    // An id case names the operation, the path value under test, the argument name, the other path
    // values, the query and a call that takes the id. An operation with two ids in its path has
    // one case for each, so both are tried on their own.
    const std::vector<IdCase> cases = {
        {"KwelV3FileLabelsApi.getFiles",
         "label",
         "label",
         {},
         "",
         [&](Id id) {
             // The callback parameter is a generic auto, so the record type cannot be worked out
             // from the lambda and is named here.
             return heardOf<std::vector<nk::FileInfoV3>>([&](auto cb) { api.getFiles(ada, id, nullptr, nullptr, cb); });
         }},
        {"KwelV3FileLabelsApi.labelFile", "fileid", "fileId", label, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.labelFile(ada, id, LABEL, GROUP, cb); }); }},
        {"KwelV3FileLabelsApi.labelFile", "label", "label", file, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.labelFile(ada, FILE_ID, id, GROUP, cb); }); }},
        {"KwelV3FileLabelsApi.cancelLabelFile", "fileid", "fileId", label, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.cancelLabelFile(ada, id, LABEL, GROUP, cb); }); }},
        {"KwelV3FileLabelsApi.cancelLabelFile", "label", "label", file, "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.cancelLabelFile(ada, FILE_ID, id, GROUP, cb); }); }},
        {"KwelV3FileLabelsApi.cancelLabelFile(fileIds)",
         "label",
         "label",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.cancelLabelFile(ada, id, {"1"}, cb); }); }},
    };
    runIdCases(cases);
}

TEST_F(KwelV3FileLabelsApiTest, RepliesWithoutTheFiles)
{
    // This holds the call without running it, so the same read can be repeated against three
    // different replies.
    const auto files = list(fileId, [&](auto cb) { api.getFiles(ada, LABEL, nullptr, nullptr, cb); });
    // A missing list and a list of the wrong type are told apart: without "files" the read fails
    // with code 200 and the reply's text, but "files" holding a text reads as no files and
    // succeeds. An empty reply is reported as "{}". Labelling a file reads no record, so there an
    // empty reply is a success.
    runReplyCases({
        {"no files", "/api/v3/labels/Urgent/files", R"({"result":"ok"})", files, R"(failed:200||{"result":"ok"})"},
        {"an empty reply", "/api/v3/labels/Urgent/files", "", files, "failed:200||{}"},
        {"files of another type", "/api/v3/labels/Urgent/files", R"({"files":"x"})", files, "ok:"},
        {"an empty reply to a change", "/api/v3/files/200001/labels/Urgent", "",
         none([&](auto cb) { api.labelFile(ada, FILE_ID, LABEL, GROUP, cb); }), "ok:"},
    });
}
