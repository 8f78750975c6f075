// The v3 reading-position family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3readmemoapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

// Checks fetching and storing a reading position, first by the request each call sends and then by
// what it makes of replies written out in the test. Each table row holds a closure that runs one
// call and turns what its callback hears into text, "ok:" with the value or "failed:" with the
// status and body. The closures reach the fixture's api and session, so they may only run while
// the test object lives.
std::string showPosition(const nk::ReadMemoryInfo& info)
{
    // An empty text still leaves its bar, so the six fields keep their places in the expected
    // strings.
    return info.fileid + "|" + std::to_string(info.mtime) + "|" + info.type + "|" + std::to_string(info.pageindex) +
        "|" + std::to_string(info.gcp) + "|" + info.device;
}

class KwelV3ReadMemoApiTest : public KwelV3Test {
protected:
    KwelV3ReadMemoApi api;
};

} // namespace

TEST_F(KwelV3ReadMemoApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // An empty file id drops the fileid parameter instead of sending it empty, and the position
    // then comes back with an empty id. A stored text travels as a JSON string under value, with
    // its quotes escaped, not as a nested object; an empty text sends no body at all.
    const std::vector<Case> cases = {
        {"read a position: the key, then the file",
         "KwelV3ReadMemoApi.getFileLastPosInfos",
         "callback",
         record(showPosition, [&](auto cb) { api.getFileLastPosInfos(ada, FILE_ID, cb); }),
         {},
         "key=read_memory&fileid=200001",
         "",
         "ok:200001|1700000300|pdf|12|340|desktop"},
        {"read without a file id: the key alone",
         "KwelV3ReadMemoApi.getFileLastPosInfos",
         "callback",
         record(showPosition, [&](auto cb) { api.getFileLastPosInfos(ada, "", cb); }),
         {},
         "key=read_memory",
         "",
         "ok:|1700000300|pdf|12|340|desktop"},
        {"read with an awkward file id",
         "KwelV3ReadMemoApi.getFileLastPosInfos",
         "callback",
         record(showPosition, [&](auto cb) { api.getFileLastPosInfos(ada, AWKWARD_ID, cb); }),
         {},
         "key=read_memory&fileid=" + AWKWARD_SEGMENT,
         "",
         "ok:" + AWKWARD_ID + "|1700000300|pdf|12|340|desktop"},
        {"store a position",
         "KwelV3ReadMemoApi.uploadFileLastPosInfos",
         "callback",
         number([&](auto cb) { api.uploadFileLastPosInfos(ada, FILE_ID, R"({"pageindex":3})", cb); }),
         {},
         "key=read_memory&fileid=200001",
         R"({"value":"{\"pageindex\":3}"})",
         "ok:1700000400"},
        {"store nothing: no body",
         "KwelV3ReadMemoApi.uploadFileLastPosInfos",
         "callback",
         number([&](auto cb) { api.uploadFileLastPosInfos(ada, FILE_ID, "", cb); }),
         {},
         "key=read_memory&fileid=200001",
         "",
         "ok:1700000400"},
    };
    runCases(cases, {"KwelV3ReadMemoApi"});
}

TEST_F(KwelV3ReadMemoApiTest, RepliesOfOtherShapes)
{
    const auto read = record(showPosition, [&](auto cb) { api.getFileLastPosInfos(ada, FILE_ID, cb); });
    // number only wraps the call, so one closure can serve several replies.
    const auto store = number([&](auto cb) { api.uploadFileLastPosInfos(ada, FILE_ID, "v", cb); });
    const std::string path = "/api/v3/profiles";
    // An mtime of 0 gives a blank position with page 0 and no file id. With mtime 9 the id is the
    // one the caller passed, since the reply has none, and a missing page reads as -1. An empty
    // reply fails a read, yet a store hears 0 for null.
    runReplyCases({
        {"no stored position", path, R"({"mtime":0})", read, "ok:|0||0|0|"},
        {"a position at the root without a page", path, R"({"mtime":9,"type":"doc","gcp":4})", read,
         "ok:200001|9|doc|-1|4|"},
        {"a stored value that is a text", path, R"({"mtime":9,"value":"x"})", read,
         R"(failed:200||{"mtime":9,"value":"x"})"},
        {"an empty reply to a read", path, "", read, "failed:200||{}"},
        {"an empty reply to a store", path, "null", store, "ok:0"},
        {"a stored time as a text", path, R"({"mtime":"77"})", store, "ok:77"},
    });
}
