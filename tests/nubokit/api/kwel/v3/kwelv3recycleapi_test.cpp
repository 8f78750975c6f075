// The v3 recycle-bin family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3recycleapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

// Exercises the recycle bin of a user and of a group: listing, restoring, destroying and emptying.
// The first test compares the query, path values, body and outcome of each call, the second feeds
// ids to the calls that carry one in their path, and the third gives calls replies of unusual
// shape. Lists are reduced to their entries' ids, so the expected strings show which entries were
// read and in what order.
std::string entryOf(const nk::RecoveryInfo& entry)
{
    return entry.fileid;
}
std::string showFileInfo(const nk::FileInfo& file)
{
    // A single entry is read as a FileInfo, not as the RecoveryInfo of the lists, so it needs its
    // own text form.
    return file.fileid + "|" + file.fname;
}

// GoogleTest builds a new fixture object for each test, so no test sees an api that another has
// used.
class KwelV3RecycleApiTest : public KwelV3Test {
protected:
    KwelV3RecycleApi api;
};

} // namespace

TEST_F(KwelV3RecycleApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // These maps give the value for the named placeholder in an operation's path; calls without an
    // id in the path pass an empty map instead.
    const std::map<std::string, std::string> group = {{"groupid", "123"}};
    const std::map<std::string, std::string> file = {{"fileid", "77"}};
    const std::vector<std::string> noIds;
    // The paging arguments are pointers: null leaves the parameter out, while a pointer to 0 still
    // sends offset=0. The closures hold these locals by reference, so they must stay alive until
    // runCases returns.
    const long long zero = 0;
    const long long twenty = 20;
    const std::vector<Case> cases = {
        {"my bin: no page, no query",
         "KwelV3RecycleApi.getRecycleFiles",
         "callback",
         list(entryOf, [&](auto cb) { api.getRecycleFiles(ada, nullptr, nullptr, cb); }),
         {},
         "",
         "",
         "ok:200004,200005"},
        {"my bin from 0, 20 entries",
         "KwelV3RecycleApi.getRecycleFiles",
         "callback",
         list(entryOf, [&](auto cb) { api.getRecycleFiles(ada, &zero, &twenty, cb); }),
         {},
         "offset=0&count=20",
         "",
         "ok:200004,200005"},
        {"my bin, a count alone",
         "KwelV3RecycleApi.getRecycleFiles",
         "callback",
         list(entryOf, [&](auto cb) { api.getRecycleFiles(ada, nullptr, &twenty, cb); }),
         {},
         "count=20",
         "",
         "ok:200004,200005"},
        {"empty my bin",
         "KwelV3RecycleApi.deleteRecycleFiles",
         "callback",
         none([&](auto cb) { api.deleteRecycleFiles(ada, cb); }),
         {},
         "",
         "",
         "ok:"},
        {"restore",
         "KwelV3RecycleApi.banchRecoverRecycleFiles",
         "callback",
         none([&](auto cb) {
             // A repeated id is not merged: two times "5" goes out as [5,5], as numbers and not as
             // texts.
             api.banchRecoverRecycleFiles(ada, {"5", "5"}, cb);
         }),
         {},
         "",
         R"({"fileids":[5,5]})",
         "ok:"},
        {"destroy: ids as their leading numbers",
         "KwelV3RecycleApi.banchDeleteRecycleFiles",
         "callback",
         none([&](auto cb) {
             // "12ab" goes out as 12, and "abc", which has no leading digits, as 0. The list keeps
             // its length and order, so three ids give three numbers. With no ids the body is
             // still sent, holding an empty list.
             api.banchDeleteRecycleFiles(ada, {"5", "12ab", "abc"}, cb);
         }),
         {},
         "",
         R"({"fileids":[5,12,0]})",
         "ok:"},
        {"destroy nothing",
         "KwelV3RecycleApi.banchDeleteRecycleFiles",
         "callback",
         none([&](auto cb) { api.banchDeleteRecycleFiles(ada, noIds, cb); }),
         {},
         "",
         R"({"fileids":[]})",
         "ok:"},
        {"remove one entry", "KwelV3RecycleApi.delRecycleFile", "callback",
         none([&](auto cb) { api.delRecycleFile(ada, "77", cb); }), file, "", "", "ok:"},
        {"read one entry", "KwelV3RecycleApi.getRecycleFile", "callback",
         record(showFileInfo, [&](auto cb) { api.getRecycleFile(ada, "77", cb); }), file, "", "",
         "ok:200001|report.docx"},
        {"a group's bin, answered as a bare list", "KwelV3RecycleApi.getGroupRecycleFiles", "callback",
         list(entryOf, [&](auto cb) { api.getGroupRecycleFiles(ada, "123", &zero, nullptr, cb); }), group, "offset=0",
         "", "ok:200006"},
        {"empty a group's bin", "KwelV3RecycleApi.deleteGroupRecycleFiles", "callback",
         none([&](auto cb) { api.deleteGroupRecycleFiles(ada, "123", cb); }), group, "", "", "ok:"},
    };
    runCases(cases, {"KwelV3RecycleApi"});
}

// Covers the four calls that place an id in the path. The batch calls are left out because their
// ids travel in the body, where they become numbers.
TEST_F(KwelV3RecycleApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    const std::vector<IdCase> cases = {
        {"KwelV3RecycleApi.delRecycleFile",
         "fileid",
         "fileId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.delRecycleFile(ada, id, cb); }); }},
        {"KwelV3RecycleApi.getRecycleFile",
         "fileid",
         "fileId",
         {},
         "",
         [&](Id id) { return heardOf<nk::FileInfo>([&](auto cb) { api.getRecycleFile(ada, id, cb); }); }},
        {"KwelV3RecycleApi.getGroupRecycleFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             // The result type is spelled out because the callback parameter is generic and gives
             // the compiler nothing to deduce it from.
             return heardOf<std::vector<nk::RecoveryInfo>>(
                 [&](auto cb) { api.getGroupRecycleFiles(ada, id, nullptr, nullptr, cb); });
         }},
        {"KwelV3RecycleApi.deleteGroupRecycleFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteGroupRecycleFiles(ada, id, cb); }); }},
    };
    runIdCases(cases);
}

TEST_F(KwelV3RecycleApiTest, RepliesOfOtherShapes)
{
    const auto bin = list(entryOf, [&](auto cb) { api.getRecycleFiles(ada, nullptr, nullptr, cb); });
    // A complete entry, which the cases below use alone and next to an incomplete one.
    const std::string entry = R"({"fileid":"1","fname":"a","ftype":"file","fsha":"s","ctime":1,"fsize":1,)"
                              R"("fver":1,"mtime":1})";
    // An object without fileinfo, or with an object in its place, reads as an empty bin. One
    // incomplete entry fails the whole list: the complete entry "1" before it is not delivered.
    // Emptying the bin succeeds whatever object comes back, as nothing in it is read.
    runReplyCases({
        {"an empty object", "/api/v3/recycles", "{}", bin, "ok:"},
        {"entries under an object", "/api/v3/recycles", R"({"fileinfo":{"a":1}})", bin, "ok:"},
        {"a bare list", "/api/v3/recycles", "[" + entry + "]", bin, "ok:1"},
        {"a second entry without its name", "/api/v3/recycles", R"({"fileinfo":[)" + entry + R"(,{"fileid":"2"}]})",
         bin, "failed:200||{\"fileinfo\"*"},
        {"any reply to a void operation", "/api/v3/recycles", R"({"x":1})",
         none([&](auto cb) { api.deleteRecycleFiles(ada, cb); }), "ok:"},
    });
}
