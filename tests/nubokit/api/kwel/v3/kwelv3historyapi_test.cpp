// The v3 version-history family against the emulator's Kwel operation table, on the drive server.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3historyapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

const std::string HISTORY = "500001";

// The middle part is empty when the version has no creator company, so "500001::0" has id 500001
// and reason 0, while "500002:0:1" has company 0 and reason 1.
std::string historyOf(const nk::FileHistoryInfo& entry)
{
    return entry.id + ":" + entry.creator_corpid + ":" + entry.reason;
}
// Used for the single version that a revert returns; its version number and modifier tell it from
// the entries of the list.
std::string showHistory(const nk::FileHistoryInfo& entry)
{
    return entry.id + "|" + std::to_string(entry.fver) + "|" + entry.modifier_name;
}

class KwelV3HistoryApiTest : public KwelV3Test {
protected:
    KwelV3HistoryApi api;
};

} // namespace

TEST_F(KwelV3HistoryApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const std::map<std::string, std::string> file = {{"fileid", FILE_ID}};
    // A revert has both ids in its path and repeats them in its body as texts; the list needs the
    // file alone.
    const std::map<std::string, std::string> history = {{"fileid", FILE_ID}, {"historyid", HISTORY}};
    // Given by address: null leaves the key out, while a pointer to 0 sends "offset=0".
    const long long zero = 0;
    const long long twenty = 20;
    // The group is optional in both operations but travels differently: in the query for the list,
    // in the body for the revert. An empty one is dropped in either place. In the query it is
    // encoded byte by byte, so the two UTF-8 bytes of the u umlaut become "%C3%BC" and the blank
    // "%20". The revert asks for version 500001 and hears of version 500003, so the record
    // returned is not the one named in the request.
    const std::vector<Case> cases = {
        {"versions: nothing given, no query", "KwelV3HistoryApi.getFileHistories", "callback",
         list(historyOf, [&](auto cb) { api.getFileHistories(ada, FILE_ID, "", nullptr, nullptr, cb); }), file, "", "",
         "ok:500002:0:1,500001::0"},
        {"versions from offset 0 without a count", "KwelV3HistoryApi.getFileHistories", "callback",
         list(historyOf, [&](auto cb) { api.getFileHistories(ada, FILE_ID, "", &zero, nullptr, cb); }), file,
         "offset=0", "", "ok:500002:0:1,500001::0"},
        {"versions of a group, encoded", "KwelV3HistoryApi.getFileHistories", "callback",
         list(historyOf, [&](auto cb) { api.getFileHistories(ada, FILE_ID, "Gr\xc3\xbcn 1", &zero, &twenty, cb); }),
         file, "offset=0&count=20&groupid=Gr%C3%BCn%201", "", "ok:500002:0:1,500001::0"},
        {"revert: the ids again, as texts", "KwelV3HistoryApi.revertToHistoryVersion", "callback",
         record(showHistory, [&](auto cb) { api.revertToHistoryVersion(ada, FILE_ID, GROUP, HISTORY, cb); }), history,
         "", R"({"fileid":"200001","historyid":"500001","groupid":"300001"})", "ok:500003|3|Ada"},
        {"revert without a group", "KwelV3HistoryApi.revertToHistoryVersion", "callback",
         record(showHistory, [&](auto cb) { api.revertToHistoryVersion(ada, FILE_ID, "", HISTORY, cb); }), history, "",
         R"({"fileid":"200001","historyid":"500001"})", "ok:500003|3|Ada"},
    };
    runCases(cases, {"KwelV3HistoryApi"});
}

TEST_F(KwelV3HistoryApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // Three cases for two operations: the revert is tried once with a varied file and once with a
    // varied version, each time with the other id fixed.
    const std::vector<IdCase> cases = {
        {"KwelV3HistoryApi.getFileHistories",
         "fileid",
         "fileId",
         {},
         "",
         [&](Id id) {
             // Without group, offset and count the query is empty, so the case depends on the file
             // id alone.
             return heardOf<std::vector<nk::FileHistoryInfo>>(
                 [&](auto cb) { api.getFileHistories(ada, id, "", nullptr, nullptr, cb); });
         }},
        {"KwelV3HistoryApi.revertToHistoryVersion",
         "fileid",
         "fileId",
         {{"historyid", HISTORY}},
         "",
         [&](Id id) {
             return heardOf<nk::FileHistoryInfo>(
                 [&](auto cb) { api.revertToHistoryVersion(ada, id, "", HISTORY, cb); });
         }},
        {"KwelV3HistoryApi.revertToHistoryVersion",
         "historyid",
         "historyId",
         {{"fileid", FILE_ID}},
         "",
         [&](Id id) {
             // The version id comes after the group in the argument list, although the path has it
             // directly after the file.
             return heardOf<nk::FileHistoryInfo>(
                 [&](auto cb) { api.revertToHistoryVersion(ada, FILE_ID, "", id, cb); });
         }},
    };
    runIdCases(cases);
}

TEST_F(KwelV3HistoryApiTest, RepliesOfOtherShapes)
{
    // Both calls are prepared once and run against several replies in the table below.
    const auto versions =
        list(historyOf, [&](auto cb) { api.getFileHistories(ada, FILE_ID, "", nullptr, nullptr, cb); });
    const auto revert =
        record(showHistory, [&](auto cb) { api.revertToHistoryVersion(ada, FILE_ID, "", HISTORY, cb); });
    const std::string path = "/api/v3/files/200001/histories";
    // The path of the revert, with 200001 for the file and 500001 for the version; it has to match
    // the ids in the call above.
    const std::string recover = "/api/v3/files/200001/histories/500001/recover";
    // The list is lenient about its outer shape: a missing key, an object in place of the list and
    // an empty reply all read as no versions. It is strict about its entries, where one that
    // cannot be read fails the whole call. The revert needs a record and fails on null. The last
    // field names the server whose reply is replaced, as this family talks to the drive.
    runReplyCases({
        {"no versions", path, "{}", versions, "ok:", "drive"},
        {"versions as an object", path, R"({"histories":{}})", versions, "ok:", "drive"},
        {"an empty reply", path, "", versions, "ok:", "drive"},
        {"one version without its reason", path,
         R"({"histories":[{"fname":"a","fsize":1,"ftype":"file","mtime":1,"store":1,"fver":1,"fsha":"s",)"
         R"("storeid":"t","deleted":false}]})",
         versions, "failed:200||{\"histories\"*", "drive"},
        {"an empty revert reply", recover, "null", revert, "failed:200||{}", "drive"},
    });
}
