// The v3 search family against the emulator's Kwel operation table, on the drive server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3searchapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using namespace kwelv3test;

namespace nk = nubokit;
using Param = nk::IKwelV3SearchApi::SearchFileParam;

namespace {

// Tests the search for users, the search for files and the call that flips the search switch.
// Closures run each call and turn its result into a short text, which the tables compare along
// with the query sent. The second test reuses one closure per operation on replies of other
// shapes, showing which operations accept an empty reply and which fail on it.
std::string userOf(const nk::SearchUserInfo& user)
{
    return user.id + ":" + user.name + ":" + user.corpid;
}
std::string showPage(const nk::SearchFilesResult& page)
{
    // The ids are joined in page order and stand apart from the total, so a page with no files
    // still shows its numbers, as "0|0|".
    std::vector<std::string> ids;
    for (const nk::FileInfoV3& file : page.files) {
        ids.push_back(file.id);
    }
    return std::to_string(page.total) + "|" + std::to_string(page.status) + "|" + operationtest::join(ids);
}
std::string showSwitch(const nk::SearchSwitchInfo& info)
{
    return info.userid + "|" + std::to_string(info.status) + "|" + std::to_string(info.mtime);
}

class KwelV3SearchApiTest : public KwelV3Test {
protected:
    KwelV3SearchApi api;
};

} // namespace

TEST_F(KwelV3SearchApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // Only the paging is set here. The texts stay empty and are left out of the query, while the
    // three flags are sent as false.
    Param plain;
    plain.offset = 0;
    plain.count = 20;
    // Sets each member that the query can carry, so the expected string also fixes their order. In
    // searchname the spaces become %20 and the ampersand %26, or it would split the parameter; the
    // comma in include_exts stays as it is.
    Param full;
    full.searchname = "report & plan";
    full.offset = 20;
    full.count = 10;
    full.nameonly = true;
    full.sort_by = "mtime";
    full.order = "desc";
    full.include_file = true;
    full.include_folder = false;
    full.include_exts = "docx,xlsx";
    // Both file searches expect the same page, as they differ only in what they send.
    const std::string pageReply = "ok:2|0|200001,200007";
    // An empty query text drops q, but from=0 is still sent. The second user's text ends in a
    // colon because its corpid is empty.
    const std::vector<Case> cases = {
        {"users without a query text",
         "KwelV3SearchApi.searchUsers",
         "callback",
         list(userOf, [&](auto cb) { api.searchUsers(ada, "", 0, 10, cb); }),
         {},
         "from=0&size=10",
         "",
         "ok:100002:Bo:42,100005:Boris:"},
        {"users by an awkward text",
         "KwelV3SearchApi.searchUsers",
         "callback",
         list(userOf, [&](auto cb) { api.searchUsers(ada, AWKWARD_ID, 10, 5, cb); }),
         {},
         "q=" + AWKWARD_SEGMENT + "&from=10&size=5",
         "",
         "ok:100002:Bo:42,100005:Boris:"},
        {"files with empty texts: the numbers and flags alone",
         "KwelV3SearchApi.searchFiles",
         "callback",
         record(showPage, [&](auto cb) { api.searchFiles(ada, plain, cb); }),
         {},
         "offset=0&count=20&nameonly=false&include_file=false&include_folder=false",
         "",
         pageReply},
        {"files with every member",
         "KwelV3SearchApi.searchFiles",
         "callback",
         record(showPage, [&](auto cb) { api.searchFiles(ada, full, cb); }),
         {},
         "searchname=report%20%26%20plan&offset=20&count=10&nameonly=true&sort_by=mtime&order=desc&"
         "include_file=true&include_folder=false&include_exts=docx,xlsx",
         "",
         pageReply},
        {"the switch: a PUT without a body",
         "KwelV3SearchApi.searchFileSwitch",
         "callback",
         record(showSwitch, [&](auto cb) { api.searchFileSwitch(ada, cb); }),
         {},
         "",
         "",
         "ok:100001|1|1700000000"},
    };
    runCases(cases, {"KwelV3SearchApi"});
}

TEST_F(KwelV3SearchApiTest, RepliesOfOtherShapes)
{
    const auto users = list(userOf, [&](auto cb) { api.searchUsers(ada, "", 0, 10, cb); });
    // Default parameters are enough, since these cases look at the reply and not at the query.
    const auto files = record(showPage, [&](auto cb) { api.searchFiles(ada, Param(), cb); });
    const auto flip = record(showSwitch, [&](auto cb) { api.searchFileSwitch(ada, cb); });
    // A user search reads an empty reply as no users and a file search reads null as an empty
    // page, but the switch needs its record and fails without one. A single user lacking a phone
    // fails the whole list, even after a complete one. The numeric userid 7 is read as the text
    // "7".
    runReplyCases({
        {"no users", "/api/v3/search/users", "{}", users, "ok:", "drive"},
        {"an empty reply to a user search", "/api/v3/search/users", "", users, "ok:", "drive"},
        {"a user without a phone", "/api/v3/search/users",
         R"({"users":[{"name":"a","phone":"1","email":"e","avatar":"v"},{"name":"b","email":"e","avatar":"v"}]})",
         users, "failed:200||{\"users\"*", "drive"},
        {"an empty page", "/api/v3/search/files", "null", files, "ok:0|0|", "drive"},
        {"a switch at the root", "/api/v3/search/files/switch",
         R"({"userid":7,"ctime":1,"mtime":2,"etime":3,"status":0})", flip, "ok:7|0|2", "drive"},
        {"an empty switch reply", "/api/v3/search/files/switch", "", flip, "failed:200||{}", "drive"},
    });
}
