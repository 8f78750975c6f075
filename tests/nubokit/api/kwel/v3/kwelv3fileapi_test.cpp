// The v3 file family against the emulator's Kwel operation table: every operation with its request on the
// wire, its attempts and what its caller hears; ids as path segments; the batch progress polled to its end.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3fileapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

// Ids are turned into text and joined, so a reply without ids gives an empty string and the
// caller's result reads just "ok:".
std::string showSync(const nk::BatchSyncResultV3& sync)
{
    std::vector<std::string> ids;
    for (long long id : sync.fileids) {
        ids.push_back(std::to_string(id));
    }
    return operationtest::join(ids);
}

// The task id is shown as text, so its leading zeros count: "00420" would not match 420.
std::string showBatch(const nk::BatchResultV3& batch)
{
    return batch.taskid + "|" + batch.result;
}

// Shows the flag and the figure side by side because they are independent: the canned first answer
// is "running|100", a full figure on a task that is not done.
std::string showProgress(const nk::BatchProgress& progress)
{
    return std::string(progress.done ? "done" : "running") + "|" + std::to_string(progress.progress);
}

// Only the url is compared; the store and digest are not part of the text, so these cases say
// nothing about their values.
std::string showDownload(const nk::DownloadInfo& info)
{
    return info.url;
}

// The session ada used throughout is not declared here but comes from the base fixture; only the
// api under test is added.
class KwelV3FileApiTest : public KwelV3Test {
protected:
    KwelV3FileApi api;
};

} // namespace

TEST_F(KwelV3FileApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // Slots for the routes that name a group alone. File ids for copy, move and delete go in the
    // body as "fileids", so those cases use this map too.
    const std::map<std::string, std::string> group = {{"groupid", GROUP}};
    const std::map<std::string, std::string> file = {{"groupid", GROUP}, {"fileid", FILE_ID}};
    const std::string fileReply = "ok:200001|report.docx";
    const std::string downloadReply = "ok:https://sx3.kwel.localhost/objects/7e2f";
    // An empty set is still sent as "fileids":[] for both copy and delete; it is neither refused
    // nor left out.
    const std::vector<std::string> noIds;
    // Each text is read as its leading number: "x" has none and gives 0, "12ab" gives 12, " 5"
    // gives 5 past its space, and the repeated "7" is kept. The body therefore holds [7,7,0,12,5],
    // with as many entries and in the same order as the input.
    const std::vector<std::string> oddIds = {"7", "7", "x", "12ab", " 5"};
    const std::vector<std::string> parentPath = {"Plans", "2024"};
    // Passed by address to tell an empty path from an absent one: a pointer to this vector writes
    // "parent_path":[], a null pointer writes no member.
    const std::vector<std::string> noPath;
    // A named variable is needed because the size is passed by address, null meaning that no size
    // is given. It must live until runCases has made the calls.
    const long long size = 1048576;

    // Similar arguments are encoded differently, and the rows pin this down. newFile sends its
    // parent as a number, newFolder as a text. A target group of "" becomes 0, while nullptr
    // leaves the member out. The preview flag appears only when true, but isblocks is sent either
    // way. For a history download an empty store gives "store=" and a null one gives nothing,
    // whereas an empty group is dropped.
    const std::vector<Case> cases = {
        {"new file: the parent as a number", "KwelV3FileApi.newFile", "callback",
         record(showFile, [&](auto cb) { api.newFile(ada, GROUP, "0", "a.docx", cb); }), group, "",
         R"({"parentid":0,"name":"a.docx"})", fileReply},
        {"new file: a parent without digits is 0, an empty name is left out", "KwelV3FileApi.newFile", "callback",
         record(showFile, [&](auto cb) { api.newFile(ada, GROUP, "root", "", cb); }), group, "", R"({"parentid":0})",
         fileReply},
        {"new file: the parent's leading digits", "KwelV3FileApi.newFile", "callback",
         record(showFile, [&](auto cb) { api.newFile(ada, GROUP, "12ab", "a", cb); }), group, "",
         R"({"parentid":12,"name":"a"})", fileReply},
        {"new folder: the parent as a text", "KwelV3FileApi.newFolder", "callback",
         record(showFile, [&](auto cb) { api.newFolder(ada, GROUP, "123", "Plans", cb); }), group, "",
         R"({"parentid":"123","name":"Plans"})", fileReply},
        {"new folder: empty texts leave no body", "KwelV3FileApi.newFolder", "callback",
         record(showFile, [&](auto cb) { api.newFolder(ada, GROUP, "", "", cb); }), group, "", "", fileReply},
        {"copy one: an empty target group is 0", "KwelV3FileApi.copyFile", "callback",
         record(showSync, [&](auto cb) { api.copyFile(ada, GROUP, FILE_ID, "0", "", cb); }), group, "",
         R"({"fileids":[200001],"target_parentid":0,"target_groupid":0})", "ok:200003"},
        {"copy a set: ids as their leading numbers, duplicates kept", "KwelV3FileApi.copyFiles", "callback",
         record(showBatch, [&](auto cb) { api.copyFiles(ada, GROUP, oddIds, "9", "300002", cb); }), group, "",
         R"({"fileids":[7,7,0,12,5],"target_parentid":9,"target_groupid":300002})", "ok:00420|ok"},
        {"copy an empty set", "KwelV3FileApi.copyFiles", "callback",
         record(showBatch, [&](auto cb) { api.copyFiles(ada, GROUP, noIds, "9", "300002", cb); }), group, "",
         R"({"fileids":[],"target_parentid":9,"target_groupid":300002})", "ok:00420|ok"},
        {"move one: a null target group is left out", "KwelV3FileApi.moveFile", "callback",
         record(showSync, [&](auto cb) { api.moveFile(ada, GROUP, FILE_ID, "9", nullptr, cb); }), group, "",
         R"({"fileids":[200001],"target_parentid":9})", "ok:200003"},
        {"move one to another group", "KwelV3FileApi.moveFile", "callback",
         record(showSync, [&](auto cb) { api.moveFile(ada, GROUP, FILE_ID, "9", "42", cb); }), group, "",
         R"({"fileids":[200001],"target_parentid":9,"target_groupid":42})", "ok:200003"},
        {"move a set", "KwelV3FileApi.moveFiles", "callback",
         record(showBatch,
                [&](auto cb) {
                    // The empty target group is written as "target_groupid":0, just as for a copy;
                    // only nullptr, as in the first single move, leaves it out.
                    api.moveFiles(ada, GROUP, {"1", "2"}, "9", "", cb);
                }),
         group, "", R"({"fileids":[1,2],"target_parentid":9,"target_groupid":0})", "ok:00420|ok"},
        {"delete one: a bare success", "KwelV3FileApi.deleteFile", "callback",
         none([&](auto cb) { api.deleteFile(ada, GROUP, FILE_ID, cb); }), group, "", R"({"fileids":[200001]})", "ok:"},
        {"delete an empty set", "KwelV3FileApi.deleteFiles", "callback",
         record(showBatch, [&](auto cb) { api.deleteFiles(ada, GROUP, noIds, cb); }), group, "", R"({"fileids":[]})",
         "ok:00420|ok"},
        {"rename", "KwelV3FileApi.renameFile", "callback",
         record(showFile, [&](auto cb) { api.renameFile(ada, GROUP, FILE_ID, "b.docx", cb); }), file, "",
         R"({"fname":"b.docx"})", fileReply},
        {"rename to nothing: a PUT without a body", "KwelV3FileApi.renameFile", "callback",
         record(showFile, [&](auto cb) { api.renameFile(ada, GROUP, FILE_ID, "", cb); }), file, "", "", fileReply},
        {"file record", "KwelV3FileApi.getFileInfo", "callback",
         record(showFile, [&](auto cb) { api.getFileInfo(ada, GROUP, FILE_ID, cb); }), file, "", "", fileReply},
        {"progress of a task, encoded", "KwelV3FileApi.getBatchTaskProgress", "callback",
         record(showProgress, [&](auto cb) { api.getBatchTaskProgress(ada, GROUP, AWKWARD_ID, cb); }), group,
         "taskid=" + AWKWARD_SEGMENT, "", "ok:running|100"},
        {"progress without a task id: no query", "KwelV3FileApi.getBatchTaskProgress", "callback",
         record(showProgress, [&](auto cb) { api.getBatchTaskProgress(ada, GROUP, "", cb); }), group, "", "",
         "ok:running|100"},
        {"preview without group or flag: no query",
         "KwelV3FileApi.getPreviewUrl",
         "callback",
         text([&](auto cb) { api.getPreviewUrl(ada, FILE_ID, nullptr, false, cb); }),
         {{"fileid", FILE_ID}},
         "",
         "",
         "ok:https://kwel.localhost/preview/v3/200001"},
        {"preview in a group's bin: the group as a number, then the flag",
         "KwelV3FileApi.getPreviewUrl",
         "callback",
         text([&](auto cb) { api.getPreviewUrl(ada, FILE_ID, "15", true, cb); }),
         {{"fileid", FILE_ID}},
         "groupid=15&recycle=true",
         "",
         "ok:https://kwel.localhost/preview/v3/200001"},
        {"preview: a group without digits is 0",
         "KwelV3FileApi.getPreviewUrl",
         "callback",
         text([&](auto cb) { api.getPreviewUrl(ada, FILE_ID, "x", false, cb); }),
         {{"fileid", FILE_ID}},
         "groupid=0",
         "",
         "ok:https://kwel.localhost/preview/v3/200001"},
        {"commit with nothing given: no body", "KwelV3FileApi.createOrUpdateFile", "callback",
         record(showFile,
                [&](auto cb) {
                    // The parent id and the last argument are empty texts and the rest are null,
                    // and both kinds mean "not given". With no member left the request has no
                    // body, not even {}.
                    api.createOrUpdateFile(ada, GROUP, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                           nullptr, "", cb);
                }),
         group, "", "", fileReply},
        {"commit with every value; empty texts behind pointers go empty", "KwelV3FileApi.createOrUpdateFile",
         "callback",
         record(showFile,
                [&](auto cb) {
                    // The empty text here is the file id. Given as a value and not as null, it is
                    // written as "fileid":"", unlike the empty parent id of the case before. The
                    // parent "0" stays a text, where newFile would send the number 0.
                    api.createOrUpdateFile(ada, GROUP, "0", "a.docx", &size, "2fd4", &parentPath, "sx3-7e2f", "", "sx3",
                                           "guid-1", cb);
                }),
         group, "",
         R"({"parentid":"0","name":"a.docx","size":1048576,"sha1":"2fd4","parent_path":["Plans","2024"],)"
         R"("storeid":"sx3-7e2f","fileid":"","store":"sx3","secure_guid":"guid-1"})",
         fileReply},
        {"commit with an empty parent path", "KwelV3FileApi.createOrUpdateFile", "callback",
         record(showFile,
                [&](auto cb) {
                    // The same call as the one with nothing given, except for the path pointer, so
                    // the body that appears is due to the empty list alone.
                    api.createOrUpdateFile(ada, GROUP, "", nullptr, nullptr, nullptr, &noPath, nullptr, nullptr,
                                           nullptr, "", cb);
                }),
         group, "", R"({"parent_path":[]})", fileReply},
        {"download: the flag always, no store", "KwelV3FileApi.requestFileDownload", "callback",
         record(showDownload, [&](auto cb) { api.requestFileDownload(ada, GROUP, FILE_ID, false, nullptr, cb); }), file,
         "isblocks=false", "", downloadReply},
        {"download from a store, encoded", "KwelV3FileApi.requestFileDownload", "callback",
         record(showDownload, [&](auto cb) { api.requestFileDownload(ada, GROUP, FILE_ID, true, "C#", cb); }), file,
         "isblocks=true&store=C%23", "", downloadReply},
        {"history download without a group",
         "KwelV3FileApi.requestHistoryFileDownload",
         "callback",
         record(showDownload,
                [&](auto cb) { api.requestHistoryFileDownload(ada, FILE_ID, "", "500001", false, "", cb); }),
         {{"fileid", FILE_ID}, {"historyid", "500001"}},
         "isblocks=false&store=",
         "",
         downloadReply},
        {"history download in a group, encoded",
         "KwelV3FileApi.requestHistoryFileDownload",
         "callback",
         record(showDownload,
                [&](auto cb) { api.requestHistoryFileDownload(ada, FILE_ID, "a b", "500001", true, nullptr, cb); }),
         {{"fileid", FILE_ID}, {"historyid", "500001"}},
         "groupid=a%20b&isblocks=true",
         "",
         downloadReply},
    };
    // The cases refer to the locals above through their lambdas, so the table has to run before
    // this function returns.
    runCases(cases, {"KwelV3FileApi"});
}

// Takes each path id in turn while the others keep good values, so a refusal or a wrong segment
// can be blamed on a single argument. Ids that travel in the body or the query, such as target
// groups or the task id, are not in this table.
TEST_F(KwelV3FileApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // These maps hold the slots that stay fixed while another varies. Unlike in the first test,
    // "file" has only the file id here, because the group is the slot under test wherever it is
    // used with a group id.
    const std::map<std::string, std::string> group = {{"groupid", GROUP}};
    const std::map<std::string, std::string> file = {{"fileid", FILE_ID}};
    const std::map<std::string, std::string> history = {{"historyid", "500001"}};
    // One harmless id for the batch calls, whose set is not what is being tested here.
    const std::vector<std::string> ids = {"1"};
    // Fixes the result type for the calls that answer with a file record, so that their rows only
    // need to supply the call.
    const auto fileV3 = [](auto call) { return heardOf<nk::FileInfoV3>(call); };
    // Columns in order: operation, slot in the route, argument name, fixed slots, expected query,
    // and a call that takes the id. An operation with two path ids needs two rows, as renameFile
    // and getFileInfo have; a new path id needs a row of its own.
    const std::vector<IdCase> cases = {
        {"KwelV3FileApi.newFile",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return fileV3([&](auto cb) { api.newFile(ada, id, "0", "", cb); }); }},
        {"KwelV3FileApi.newFolder",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return fileV3([&](auto cb) { api.newFolder(ada, id, "", "", cb); }); }},
        {"KwelV3FileApi.copyFile",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             return heardOf<nk::BatchSyncResultV3>([&](auto cb) { api.copyFile(ada, id, "1", "0", "", cb); });
         }},
        {"KwelV3FileApi.copyFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::BatchResultV3>([&](auto cb) { api.copyFiles(ada, id, ids, "0", "", cb); }); }},
        {"KwelV3FileApi.moveFile",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             return heardOf<nk::BatchSyncResultV3>([&](auto cb) { api.moveFile(ada, id, "1", "0", nullptr, cb); });
         }},
        {"KwelV3FileApi.moveFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             return heardOf<nk::BatchResultV3>([&](auto cb) { api.moveFiles(ada, id, ids, "0", nullptr, cb); });
         }},
        {"KwelV3FileApi.deleteFile",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteFile(ada, id, "1", cb); }); }},
        {"KwelV3FileApi.deleteFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) { return heardOf<nk::BatchResultV3>([&](auto cb) { api.deleteFiles(ada, id, ids, cb); }); }},
        {"KwelV3FileApi.renameFile", "groupid", "groupId", file, "",
         [&](Id id) { return fileV3([&](auto cb) { api.renameFile(ada, id, FILE_ID, "", cb); }); }},
        {"KwelV3FileApi.renameFile", "fileid", "fileId", group, "",
         [&](Id id) { return fileV3([&](auto cb) { api.renameFile(ada, GROUP, id, "", cb); }); }},
        {"KwelV3FileApi.getFileInfo", "groupid", "groupId", file, "",
         [&](Id id) { return fileV3([&](auto cb) { api.getFileInfo(ada, id, FILE_ID, cb); }); }},
        {"KwelV3FileApi.getFileInfo", "fileid", "fileId", group, "",
         [&](Id id) { return fileV3([&](auto cb) { api.getFileInfo(ada, GROUP, id, cb); }); }},
        {"KwelV3FileApi.getBatchTaskProgress",
         "groupid",
         "groupId",
         {},
         "taskid=ids",
         [&](Id id) {
             // The literal "ids" is the task id, kept constant so that the query column can expect
             // "taskid=ids" whatever group is tried.
             return heardOf<nk::BatchProgress>([&](auto cb) { api.getBatchTaskProgress(ada, id, "ids", cb); });
         }},
        {"KwelV3FileApi.getPreviewUrl",
         "fileid",
         "fileId",
         {},
         "",
         [&](Id id) { return heardOf<std::string>([&](auto cb) { api.getPreviewUrl(ada, id, nullptr, false, cb); }); }},
        {"KwelV3FileApi.createOrUpdateFile",
         "groupid",
         "groupId",
         {},
         "",
         [&](Id id) {
             // Everything optional is left out, so the group id is the only input that can shape
             // the request or cause a refusal.
             return fileV3([&](auto cb) {
                 api.createOrUpdateFile(ada, id, "", nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "",
                                        cb);
             });
         }},
        {"KwelV3FileApi.requestFileDownload", "groupid", "groupId", file, "isblocks=false",
         [&](Id id) {
             // The null store keeps the query down to isblocks=false, which is sent even when the
             // flag is off.
             return heardOf<nk::DownloadInfo>(
                 [&](auto cb) { api.requestFileDownload(ada, id, FILE_ID, false, nullptr, cb); });
         }},
        {"KwelV3FileApi.requestFileDownload", "fileid", "fileId", group, "isblocks=false",
         [&](Id id) {
             return heardOf<nk::DownloadInfo>(
                 [&](auto cb) { api.requestFileDownload(ada, GROUP, id, false, nullptr, cb); });
         }},
        {"KwelV3FileApi.requestHistoryFileDownload", "fileid", "fileId", history, "isblocks=false",
         [&](Id id) {
             // The group of a history download goes into the query and may be empty, so it is
             // passed as "" here and has no row of its own; only the file and history ids are path
             // segments.
             return heardOf<nk::DownloadInfo>(
                 [&](auto cb) { api.requestHistoryFileDownload(ada, id, "", "500001", false, nullptr, cb); });
         }},
        {"KwelV3FileApi.requestHistoryFileDownload", "historyid", "historyId", file, "isblocks=false",
         [&](Id id) {
             // The mirror of the row above: the file id is fixed through "file" and the history id
             // varies.
             return heardOf<nk::DownloadInfo>(
                 [&](auto cb) { api.requestHistoryFileDownload(ada, FILE_ID, "", id, false, nullptr, cb); });
         }},
    };
    runIdCases(cases);
}

// A caller polls a batch task with its id until the service says it is done.
TEST_F(KwelV3FileApiTest, ABatchTaskIsPolledToItsEnd)
{
    // Only the task id is taken from the reply, but the text heard also carries the outcome, so
    // the result is "ok:00420" and not the bare id.
    const std::string taskId = heardFrom<nk::BatchResultV3>([](const nk::BatchResultV3& batch) { return batch.taskid; },
                                                            [&](auto cb) {
                                                                api.copyFiles(ada, GROUP, {"1", "2"}, "0", "", cb);
                                                            });
    // A fatal check on purpose: it ends the test here. Otherwise a failed copy would go on to the
    // polls, and cutting three characters off its text would yield a meaningless task id.
    ASSERT_EQ("ok:00420", taskId);
    std::vector<std::string> polls;
    // The limit keeps the test from hanging if the task never ends. Two polls are expected, so the
    // third is spare, and running it would add an entry that fails the final comparison.
    for (int poll = 0; poll < 3; ++poll) {
        // substr(3) drops the "ok:" prefix, so "ok:00420" becomes the id "00420". The same id is
        // used for each poll, and the emulator moves the task on between them.
        const std::string heard = heardFrom<nk::BatchProgress>(
            showProgress, [&](auto cb) { api.getBatchTaskProgress(ada, GROUP, taskId.substr(3), cb); });
        // Stored before the check for the end, so that the final "done" answer is part of the list
        // compared below.
        polls.push_back(heard);
        // The flag decides and not the figure: the first poll already says 100 while still
        // running, so stopping at 100 would end one poll too early.
        if (heard.find("done") != std::string::npos) {
            break;
        }
    }
    // Comparing the whole list checks the number of polls and their order as well as the last
    // answer.
    EXPECT_EQ((std::vector<std::string>{"ok:running|100", "ok:done|100"}), polls);
}

// Replies other than the canned ones: the batch answers read anything, the preview text may be missing.
TEST_F(KwelV3FileApiTest, RepliesOfOtherShapes)
{
    // A missing preview address or id list reads as empty, and the text "40" is accepted as the
    // number 40. A file record without its name and a download without its digest fail with status
    // 200. In the last row the expected detail has "store" before "url" although the reply has
    // them the other way round: the detail is the parsed JSON written out again, not the raw
    // bytes.
    runReplyCases({
        {"a preview reply without its address", "/api/v3/files/200001/preview", R"({"result":"ok"})",
         text([&](auto cb) { api.getPreviewUrl(ada, FILE_ID, nullptr, false, cb); }), "ok:"},
        {"a batch reply without ids", "/api/v3/groups/300001/files/batch/copy", "{}",
         record(showSync, [&](auto cb) { api.copyFile(ada, GROUP, FILE_ID, "0", "", cb); }), "ok:"},
        {"a progress figure as a text", "/api/v3/groups/300001/files/batch/progress", R"({"progress":"40"})",
         record(showProgress, [&](auto cb) { api.getBatchTaskProgress(ada, GROUP, "t", cb); }), "ok:running|40"},
        {"a file record without its name", "/api/v3/groups/300001/files/200001", R"({"id":1})",
         record(showFile, [&](auto cb) { api.getFileInfo(ada, GROUP, FILE_ID, cb); }), R"(failed:200||{"id":1})"},
        {"download information without its digest", "/api/v3/groups/300001/files/200001/download",
         R"({"fileinfo":{"url":"u","store":"s"}})",
         record(showDownload, [&](auto cb) { api.requestFileDownload(ada, GROUP, FILE_ID, false, nullptr, cb); }),
         R"(failed:200||{"fileinfo":{"store":"s","url":"u"}})"},
    });
}
