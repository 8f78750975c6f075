// The file API against the emulator's Kwel operation table: every operation and blocking member with its
// request on the wire, its attempts and what its caller hears.
#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/model/kwel/blockinfos.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/model/kwel/fileuploadpermission.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/tempdir.h"

#include "kwelapitest.h"

using kweltest::Case;
using kweltest::Edge;
using kweltest::heardFromBlocking;
using kweltest::NOTHING_SENT;
using operationtest::adaSession;
using operationtest::heardFrom;
using operationtest::heardFromVoid;
using operationtest::join;
using operationtest::showText;

namespace nk = nubokit;

namespace {

// This digest travels both ways: request bodies and queries send it, and the expected answers of
// the v3 download, the jv download address and the jv block plan end in or contain the same text.
const std::string SHA1 = "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";

// Answers shown as the tables write them: the members that tell one reply from another.

std::string showUnivDownload(const nk::UnivDownloadInfo& info)
{
    // An absent member leaves its side of the bar empty, so a reply that names only the store qn
    // reads "qn|" and stays distinct from one without a store.
    return info.store + "|" + info.url;
}

std::string showDownload(const nk::DownloadInfo& info)
{
    // The digest is the third field here, which is why the v3 downloads compare with v3Reply and
    // not with the two-field univReply.
    return info.store + "|" + info.url + "|" + info.sha1;
}

std::string showUnivUpload(const nk::UnivUploadAuthInfo& info)
{
    // The flag is spelled as a word beside its name, so a row reads "sx3|exist=false" and a
    // wrongly read bool shows up plainly in a failed comparison.
    return info.store + "|exist=" + (info.exist ? "true" : "false");
}

std::string showSx3Block(const nk::Sx3BlockUploadInfo& info)
{
    // The url field may hold a query of its own, such as "?uploads", and is shown uncut.
    return info.object_key + "|" + info.url;
}

std::string showFile(const nk::FileInfo& info)
{
    // The size goes through std::to_string, so the canned file reads "200001|report.docx|43"; the
    // number proves that a numeric member was read as well as the texts.
    return info.fileid + "|" + info.fname + "|" + std::to_string(info.fsize);
}

std::string showFileV3(const nk::FileInfoV3& info)
{
    // The v3 record keeps its id in `id` where FileInfo has `fileid`, and it is told apart by the
    // creator's name: "200001|report.docx|Ada".
    return info.id + "|" + info.fname + "|" + info.creator_name;
}

std::string showJvPlan(const nk::JVUploadBlocksInfo& info)
{
    return info.file_meta + "|" + join(info.node_urls) + "|" + std::to_string(info.block_metas.size());
}

std::string showPermission(const nk::FileUploadPermission& permission)
{
    return permission.result + "|" + permission.msg;
}

std::string showExtra(const nk::FileExtraInfo& info)
{
    // One field is taken from each level of the answer, its own result, the nested file record and
    // the nested roaming record, so a nested record that was not read leaves an empty field, as in
    // "ok|200001|".
    return info.result + "|" + info.fileinfo.fileid + "|" + info.roaminginfo.roamingid;
}

std::string showJvDownload(const nk::JVDownloadInfo& info)
{
    return info.url + "|" + info.sha1;
}

std::string showJvBlocks(const nk::JVDownloadBlocksInfo& info)
{
    // As in showJvPlan the blocks are only counted, so this text tells that the list arrived with
    // its length, not what each block holds.
    return info.secure_key + "|" + info.sha1 + "|" + std::to_string(info.blocks.size());
}

std::string showS3Download(const nk::S3DownloadInfo& info)
{
    // This answer is told by its MD5 where showJvDownload uses the SHA-1. The two operations send
    // the same request, so the digest shown is what proves that each reads its own kind of answer.
    return info.url + "|" + info.md5;
}

std::string showS3Token(const nk::S3UploadAuthInfo& info)
{
    // The expiry is printed as the plain number of the reply, with no conversion to a local time,
    // so the expected text does not depend on the machine's time zone.
    return info.bucket + "|" + info.key + "|" + std::to_string(info.expires);
}

std::string showFiles(const std::vector<nk::FileInfo>& files)
{
    // Each element becomes "id:name" and the elements are joined by commas in reply order. An
    // empty list gives an empty text, which a caller then hears as just "ok:", so a list read as
    // empty still differs from a failure.
    std::vector<std::string> each;
    for (const nk::FileInfo& file : files) {
        each.push_back(file.fileid + ":" + file.fname);
    }
    return join(each);
}

std::string showFailures(const std::vector<nk::FailInfo>& failures)
{
    // All four members of a failure are shown, so one that is swapped or dropped changes the text:
    // the canned one reads "200002:fileNotExists:gone.docx:no such file".
    std::vector<std::string> each;
    for (const nk::FailInfo& failure : failures) {
        each.push_back(failure.fileid + ":" + failure.result + ":" + failure.fname + ":" + failure.msg);
    }
    return join(each);
}

std::string showVersions(const std::vector<nk::PreVersionInfo>& versions)
{
    std::vector<std::string> each;
    for (const nk::PreVersionInfo& version : versions) {
        // The version number and the first flag stand side by side, so version 1 marked as first
        // reads "h-1:1:first" and the same version without the flag "h-1:1:later".
        each.push_back(version.id + ":" + std::to_string(version.fver) + ":" + (version.isfirst ? "first" : "later"));
    }
    return join(each);
}

std::string showRemarks(const std::vector<nk::RemarkInfo>& remarks)
{
    std::vector<std::string> each;
    for (const nk::RemarkInfo& remark : remarks) {
        // The nickname comes from the nested creator record, so the expected "500001:Looks
        // good:Ada" also shows that the nested object was read.
        each.push_back(remark.id + ":" + remark.content + ":" + remark.creator.nickname);
    }
    return join(each);
}

std::string showPath(const nk::FilePath& path)
{
    // The second field renders the ids that belong to the path's steps as key=value pairs in
    // braces. The keys end in or contain backslashes, which the expected literal has to write
    // doubled.
    return path.path + "|" + operationtest::describe(path.pathFileIds);
}

std::string showTips(const nk::TipsDelete& tips)
{
    return std::to_string(tips.affected_rows);
}

// Turns calls on one KwelFileApi into the argument-free functions that the tables store. `inlined`
// and `inlinedVoid` hand the call a callback and record what it hears, while `blocking` records
// what the call returns or throws; all of them give the same "ok:" or "failed:" text, so one table
// can mix both forms. Nothing is sent while a table is being built, only when a row's function is
// run.
class KwelFileApiTest : public kweltest::KwelApiTest {
protected:
    // An operation run inline with a callback of T, its answer shown by `show`.
    template <typename T, typename Call> std::function<std::string()> inlined(std::string (*show)(const T&), Call call)
    {
        // `show` and `call` are copied into the returned function because it is run after this
        // method has returned. What `call` itself holds by reference, such as the session or an
        // argument record, is not copied and must live until the row has run.
        return [show, call] { return heardFrom<T>(show, call); };
    }
    template <typename Call> std::function<std::string()> inlinedVoid(Call call)
    {
        // There is no answer to show, so success is the bare "ok:"; a row that expects it checks
        // that the operation succeeded and nothing about the reply's body.
        return [call] { return heardFromVoid(call); };
    }

    // A blocking member's result, shown by `show`.
    template <typename T, typename Call> std::function<std::string()> blocking(std::string (*show)(const T&), Call call)
    {
        // Here `call` takes no callback: its return value goes through `show`, and an exception
        // becomes the "failed:status|result|message" text that the callback forms also give.
        return [show, call] { return heardFromBlocking<T>(show, call); };
    }

    // GoogleTest builds a new fixture for each test, so each test has its own instance. The
    // lambdas reach it through the captured `this`, which is valid for as long as the test runs.
    KwelFileApi api;
};

} // namespace

// Builds one table of callback and blocking calls and hands it to runCases. The argument records
// are shared between rows on purpose: sending the same record through two operations, or through
// both forms of one operation, shows which members each of them leaves out or repeats.
TEST_F(KwelFileApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const nk::Session ada = adaSession();
    // The listing takes its offset and count by address, with null for "not given", which is how
    // an offset of 0 can still be sent as "offset=0". The lambda passes these addresses when the
    // row runs, so both variables must outlive runCases.
    const long long zero = 0;
    const long long twenty = 20;

    nk::UnivUploadArg upload;
    upload.groupid = "300001";
    upload.parentid = "0";
    upload.store = "sx3";
    upload.name = "report.docx";
    upload.sha1 = SHA1;
    upload.type = "file";
    upload.size = 43;
    // Both flags are set to the opposite of their defaults, which the sparse upload in the next
    // test shows as check_exist true and checkname false. A body built from defaults instead of
    // from this record would therefore not match.
    upload.check_exist = false;
    upload.checkname = true;

    nk::CommitUnivBlockFileArg blockCommit;
    blockCommit.secure_guid = "guid-1";
    // An empty storage id is a value here and is sent as "storid":"". One that was never set is
    // null and is left out, as the bare commit of the next test shows, so this assignment may not
    // be dropped as redundant.
    blockCommit.storid = "";
    blockCommit.file_meta = "file-meta-7e2f";
    blockCommit.name = "report.docx";
    blockCommit.sha1 = SHA1;
    blockCommit.store = "jv";
    blockCommit.object_key = "7e2f";
    // Each text is sent wrapped in an object of its own, so these two become
    // [{"commit_meta":"commit-meta-1"},{"commit_meta":"commit-meta-2"}], in this order.
    blockCommit.commit_metas = {"commit-meta-1", "commit-meta-2"};
    blockCommit.size = 43;

    // One record serves both S3 commits. The commit into a group sends its digest once, as sha1,
    // while the roaming commit sends it twice, as hash and sha1, though the record has a single
    // member for it.
    nk::CommitS3FileArg s3Commit;
    s3Commit.name = "report.docx";
    s3Commit.sha1 = SHA1;
    s3Commit.key = "objects/7e2f";
    s3Commit.size = 43;

    // Bodies that several rows send, whole or after their ids.
    const std::string blockCommitMembers = R"("name":"report.docx","size":43,"sha1":")" + SHA1 +
        R"(","store":"jv","storid":"","file_meta":"file-meta-7e2f","object_key":"7e2f","secure_guid":"guid-1",
        "commit_metas":[{"commit_meta":"commit-meta-1"},{"commit_meta":"commit-meta-2"}]})";
    // Shared by the callback and the blocking form of the roaming commit, which must send the same
    // body. It has no parentid, unlike the commit into a group.
    const std::string s3RoamingCommit =
        R"({"name":"report.docx","size":43,"hash":")" + SHA1 + R"(","sha1":")" + SHA1 + R"(","key":"objects/7e2f"})";
    // This text lacks its closing brace: the callback row adds "}", the blocking row adds
    // ,"checkname":true} instead. blockCommitMembers is cut the other way; it has its closing
    // brace but no opening one, so that a row can put "{" alone or the parent and file ids before
    // it.
    const std::string univUploadMembers = R"({"store":"sx3","groupid":"300001","parentid":"0","name":"report.docx",)"
                                          R"("sha1":")" +
        SHA1 + R"(","size":43,"type":"file","check_exist":false)";

    // The emulator's answer is canned and does not echo the request, so creating "a.txt" also
    // expects report.docx with size 43. These texts prove how a reply is read, while the query and
    // body columns prove what was sent.
    const std::string fileReply = "ok:200001|report.docx|43";
    // The store in this text is the one the reply names. Rows that ask for s3, for
    // bigsx3_sx3_qn_jv or for no store at all expect sx3 all the same.
    const std::string univReply = "ok:sx3|https://sx3.kwel.localhost/objects/7e2f";
    const std::string v3Reply = "ok:sx3|https://sx3.kwel.localhost/objects/7e2f|" + SHA1;

    nk::CommitFileArg plainCommit;
    plainCommit.name = "report.docx";
    plainCommit.sha1 = SHA1;
    plainCommit.storid = "sx3-7e2f";
    plainCommit.size = 43;
    // A new roaming file goes out without an object key and without an id in its path. As in the
    // block commit, the empty storage id is set explicitly so that it is sent as an empty text.
    nk::CreateBlockFileArg newRoaming;
    newRoaming.name = "report.docx";
    newRoaming.size = 43;
    newRoaming.sha1 = SHA1;
    newRoaming.store = "jv";
    newRoaming.storid = "";
    newRoaming.secure_guid = "guid-1";
    newRoaming.file_meta = "file-meta-7e2f";
    newRoaming.commit_metas = {"commit-meta-1"};
    // Three ids make the joining visible: the delete row expects the single text
    // "200001,200002,200003" and not a JSON array.
    const std::vector<std::string> ids = {"200001", "200002", "200003"};
    // Files the service could not handle arrive as the answer of a successful call, hence "ok:".
    // The move and copy rows send only 200001 and still hear about 200002, because the reply is
    // canned.
    const std::string failures = "ok:200002:fileNotExists:gone.docx:no such file";
    const std::string jvPlan = "ok:file-meta-7e2f|https://jv.kwel.localhost,https://jv2.kwel.localhost|1";
    // The key, the digest and the number of blocks. The plan of a file and the plan of a version
    // expect the same text, so those two rows differ only in their path and in the id that fills
    // it.
    const std::string jvBlocks = "ok:00112233445566778899aabbccddeeff|" + SHA1 + "|1";

    // Each row gives its name, the operation's row in the emulator's table, the form of the call,
    // the call itself, the ids that fill the path, the query, the body and what the caller hears.
    // An operation tested in both forms has two rows with the same operation name, told apart by
    // the third column. Line breaks inside a raw body fall between JSON members, where white space
    // has no meaning, and never inside a text.
    const std::vector<Case> cases = {
        // Callback forms, in the interface's order.
        {"ping sends t as given, encoded",
         "KwelFileApi.ping",
         "callback",
         inlinedVoid([&](auto cb) { api.ping(ada, "a&b", cb); }),
         {},
         "t=a%26b",
         "",
         "ok:"},
        {"upload permission with a size",
         "KwelFileApi.uploadPermission",
         "callback",
         inlined(showPermission, [&](auto cb) { api.uploadPermission(ada, "300001", "0", 1, "a b.docx", cb); }),
         {},
         "groupid=300001&parentid=0&size=1&name=a%20b.docx",
         "",
         "ok:ok|the upload may go ahead"},
        {"file metadata",
         "KwelFileApi.getFileInfo",
         "callback",
         inlined(showFile, [&](auto cb) { api.getFileInfo(ada, "200001", cb); }),
         {{"fileid", "200001"}},
         "",
         "",
         fileReply},
        {"extra information of a file",
         "KwelFileApi.getFileExtraInfo",
         "callback",
         inlined(showExtra, [&](auto cb) { api.getFileExtraInfo(ada, "200001", "roaming", cb); }),
         {{"fileid", "200001"}},
         "extra=roaming",
         "",
         "ok:ok|200001|400001"},
        {"univ upload never sends checkname",
         "KwelFileApi.requestUnivUpload",
         "callback",
         inlined(showUnivUpload, [&](auto cb) { api.requestUnivUpload(ada, upload, cb); }),
         {},
         "",
         univUploadMembers + "}",
         "ok:sx3|exist=false"},
        {"Sx3 step with part number 1",
         "KwelFileApi.requestSx3BlockInfo",
         "callback",
         inlined(showSx3Block,
                 [&](auto cb) { api.requestSx3BlockInfo(ada, "7e2f", "uploading", "up-1", "text/plain", 1, cb); }),
         {},
         "",
         R"({"objectkey":"7e2f","stage":"uploading","uploadid":"up-1","content_type":"text/plain","part_number":1})",
         "ok:7e2f|https://sx3.kwel.localhost/objects/7e2f?uploads"},
        {"jv plan of a roaming file",
         "KwelFileApi.requestBlockedUploadRoamingFile",
         "callback",
         inlined(showJvPlan,
                 [&](auto cb) {
                     // The empty text after the session has no member in the expected body, which
                     // begins at parentid. The default BlockInfos is still sent, as an empty
                     // blockinfos array.
                     api.requestBlockedUploadRoamingFile(ada, "", "0", 43, "report.docx", nk::BlockInfos(), cb);
                 }),
         {},
         "",
         R"({"parentid":"0","size":43,"name":"report.docx","blockinfos":[]})",
         jvPlan},
        {"univ block commit into a group with an empty file id",
         "KwelFileApi.commitUnivBlockFile",
         "callback",
         inlined(showFile, [&](auto cb) { api.commitUnivBlockFile(ada, "300001", "0", "", blockCommit, cb); }),
         {{"groupid", "300001"}},
         "",
         R"({"parentid":"0","fileid":"",)" + blockCommitMembers,
         fileReply},
        {"univ block commit of a roaming file",
         "KwelFileApi.commitUpdateUnivBlockRoamingFile",
         "callback",
         inlined(showFile, [&](auto cb) { api.commitUpdateUnivBlockRoamingFile(ada, "200001", blockCommit, cb); }),
         {{"fileid", "200001"}},
         "",
         "{" + blockCommitMembers,
         fileReply},
        {"univ download asking for a composite store",
         "KwelFileApi.requestUnivDownloadFile",
         "callback",
         inlined(showUnivDownload,
                 [&](auto cb) { api.requestUnivDownloadFile(ada, true, "bigsx3_sx3_qn_jv", "200001", cb); }),
         {{"fileid", "200001"}},
         "store=bigsx3_sx3_qn_jv&isblocks=1",
         "",
         univReply},
        {"univ download of a version",
         "KwelFileApi.requestUnivDownloadHistoryFile",
         "callback",
         inlined(showUnivDownload, [&](auto cb) { api.requestUnivDownloadHistoryFile(ada, false, "s3", "h-1", cb); }),
         {{"historyid", "h-1"}},
         "store=s3&isblocks=0",
         "",
         univReply},
        {"jv plan",
         "KwelFileApi.requestBlockedUploadFile",
         "callback",
         inlined(showJvPlan,
                 [&](auto cb) {
                     // A size of 0 is a value here and is sent as "size":0. The upload permission
                     // treats 0 differently and leaves it out, so the two must not share one rule
                     // for sizes.
                     api.requestBlockedUploadFile(ada, "300001", "0", 0, "report.docx", nk::BlockInfos(), cb);
                 }),
         {},
         "",
         R"({"groupid":"300001","parentid":"0","size":0,"name":"report.docx","blockinfos":[]})",
         jvPlan},
        {"S3 commit into a group sends the SHA-1 once",
         "KwelFileApi.commitFileToS3",
         "callback",
         inlined(showFile, [&](auto cb) { api.commitFileToS3(ada, "300001", "0", s3Commit, cb); }),
         {{"groupid", "300001"}},
         "",
         R"({"parentid":"0","name":"report.docx","size":43,"sha1":")" + SHA1 + R"(","key":"objects/7e2f"})",
         fileReply},
        {"S3 commit of a roaming file",
         "KwelFileApi.commitRoamingFileToS3",
         "callback",
         inlined(showFile, [&](auto cb) { api.commitRoamingFileToS3(ada, "200001", s3Commit, cb); }),
         {{"fileid", "200001"}},
         "",
         s3RoamingCommit,
         fileReply},
        {"a listing with every query value, offset 0",
         "KwelFileApi.getFiles",
         "callback",
         inlined(showFiles, [&](auto cb) { api.getFiles(ada, "300001", "file", &zero, &twenty, "mtime", "desc", cb); }),
         {{"fileid", "300001"}},
         "filter=file&offset=0&count=20&orderby=mtime&order=desc",
         "",
         "ok:200001:report.docx,200002:Docs"},
        {"delete: the ids as one text",
         "KwelFileApi.deleteFiles",
         "callback",
         inlined(showFailures, [&](auto cb) { api.deleteFiles(ada, "300001", ids, cb); }),
         {{"groupid", "300001"}},
         "",
         R"({"fileids":"200001,200002,200003"})",
         failures},
        {"move: target group last in the path",
         "KwelFileApi.moveFiles",
         "callback",
         inlined(showFailures, [&](auto cb) { api.moveFiles(ada, "300001", {"200001"}, "300002", "0", cb); }),
         {{"groupid", "300001"}, {"targetgroupid", "300002"}},
         "",
         R"({"targetid":"0","fileids":"200001"})",
         failures},
        {"copy takes the target before the ids",
         "KwelFileApi.copyFiles",
         "callback",
         inlined(showFailures, [&](auto cb) { api.copyFiles(ada, "300001", "300002", "0", {"200001"}, cb); }),
         {{"groupid", "300001"}, {"targetgroupid", "300002"}},
         "",
         R"({"targetid":"0","fileids":"200001"})",
         failures},
        {"rename a file",
         "KwelFileApi.renameFile",
         "callback",
         inlinedVoid([&](auto cb) { api.renameFile(ada, "200001", "new name.docx", cb); }),
         {{"fileid", "200001"}},
         "",
         R"({"name":"new name.docx"})",
         "ok:"},
        {"history versions",
         "KwelFileApi.getHistories",
         "callback",
         inlined(showVersions, [&](auto cb) { api.getHistories(ada, "200001", cb); }),
         {{"fileid", "200001"}},
         "",
         "",
         "ok:h-1:1:first"},
        {"jv download address",
         "KwelFileApi.requestDownloadFile",
         "callback",
         inlined(showJvDownload, [&](auto cb) { api.requestDownloadFile(ada, "200001", cb); }),
         {{"fileid", "200001"}},
         "isblocks=0",
         "",
         "ok:https://sx3.kwel.localhost/objects/7e2f|" + SHA1},
        {"jv block plan of a file",
         "KwelFileApi.requestBlockedDownloadFile",
         "callback",
         inlined(showJvBlocks, [&](auto cb) { api.requestBlockedDownloadFile(ada, "200001", cb); }),
         {{"fileid", "200001"}},
         "isblocks=1",
         "",
         jvBlocks},
        {"jv block plan of a version",
         "KwelFileApi.requestBlockedDownloadHistoryFile",
         "callback",
         inlined(showJvBlocks, [&](auto cb) { api.requestBlockedDownloadHistoryFile(ada, "h-1", cb); }),
         {{"historyid", "h-1"}},
         "isblocks=1",
         "",
         jvBlocks},
        {"plain upload address; size 0 still sent",
         "KwelFileApi.requestUploadFile",
         "callback",
         inlined(showText, [&](auto cb) { api.requestUploadFile(ada, "300001", "0", "report.docx", 0, cb); }),
         {},
         "groupid=300001&parentid=0&size=0&name=report.docx",
         "",
         "ok:https://up.kwel.localhost/upload/7e2f"},
        {"plain commit",
         "KwelFileApi.commitFile",
         "callback",
         inlined(showFile, [&](auto cb) { api.commitFile(ada, "300001", "0", plainCommit, cb); }),
         {{"groupid", "300001"}},
         "",
         R"({"parentid":"0","name":"report.docx","size":43,"sha1":")" + SHA1 + R"(","storid":"sx3-7e2f"})",
         fileReply},
        {"new roaming file of blocks",
         "KwelFileApi.createBlockedRoamingFile",
         "callback",
         inlined(showFile, [&](auto cb) { api.createBlockedRoamingFile(ada, newRoaming, cb); }),
         {},
         "",
         R"({"name":"report.docx","store":"jv","size":43,"sha1":")" + SHA1 +
             R"(","storid":"","file_meta":"file-meta-7e2f","secure_guid":"guid-1",
             "commit_metas":[{"commit_meta":"commit-meta-1"}]})",
         fileReply},
        {"S3 credentials",
         "KwelFileApi.requestUploadFileToS3",
         "callback",
         inlined(showS3Token,
                 [&](auto cb) { api.requestUploadFileToS3(ada, "300001", "0", "report.docx", 43, SHA1, cb); }),
         {},
         "groupid=300001&parentid=0&name=report.docx&size=43&hash=" + SHA1,
         "",
         "ok:kwel-files|objects/7e2f|1700003600"},
        {"S3 download address: the request of the jv one",
         "KwelFileApi.requestDownloadFileFromS3",
         "callback",
         inlined(showS3Download, [&](auto cb) { api.requestDownloadFileFromS3(ada, "200001", cb); }),
         {{"fileid", "200001"}},
         "isblocks=0",
         "",
         "ok:https://sx3.kwel.localhost/objects/7e2f|9e107d9d372bb6826bd81d3542a419d6"},
        {"new empty file without a parent",
         "KwelFileApi.newFile",
         "callback",
         inlined(showFile, [&](auto cb) { api.newFile(ada, "300001", "", "a.txt", cb); }),
         {},
         "",
         R"({"groupid":"300001","name":"a.txt"})",
         fileReply},
        {"remarks",
         "KwelFileApi.getFileRemarks",
         "callback",
         inlined(showRemarks, [&](auto cb) { api.getFileRemarks(ada, "200001", "new", "500000", cb); }),
         {{"fileid", "200001"}},
         "filter=new&id=500000",
         "",
         "ok:500001:Looks good:Ada"},
        {"move out of the temporary area",
         "KwelFileApi.moveTmpFiles",
         "callback",
         inlined(showFailures,
                 [&](auto cb) {
                     // The call takes the ids before the target, but the body carries the target
                     // first. The two ids arrive as the one text "200001,200002".
                     api.moveTmpFiles(ada, {"200001", "200002"}, "0", cb);
                 }),
         {},
         "",
         R"({"targetid":"0","fileids":"200001,200002"})",
         failures},
        {"folder path",
         "KwelFileApi.getFilePath",
         "callback",
         inlined(showPath, [&](auto cb) { api.getFilePath(ada, "200001", cb); }),
         {{"fileid", "200001"}},
         "",
         "",
         "ok:Docs\\report.docx|{Docs\\=200002,Docs\\report.docx=200001}"},
        {"preview address",
         "KwelFileApi.getPreviewUrl",
         "callback",
         inlined(showText, [&](auto cb) { api.getPreviewUrl(ada, "200001", "sid-ada-0001", cb); }),
         {},
         "fileid=200001&sid=sid-ada-0001",
         "",
         "ok:https://kwel.localhost/preview/200001"},
        {"file existence in the private group",
         "KwelFileApi.isFileExist",
         "callback",
         inlinedVoid([&](auto cb) { api.isFileExist(ada, "0", "report.docx", cb); }),
         {},
         "parentid=0&name=report.docx",
         "",
         "ok:"},
        {"tips of a file by its number",
         "KwelFileApi.deleteFileTips",
         "callback",
         inlined(showTips, [&](auto cb) { api.deleteFileTips(ada, " +0200001abc", cb); }),
         {{"fileid", "200001"}},
         "",
         "",
         "ok:2"},

        // Blocking members.
        {"univ download: store first, then isblocks as a digit",
         "KwelFileApi.requestUnivDownloadFile",
         "blocking",
         blocking(showUnivDownload, [&] { return api.requestUnivDownloadFile(ada, true, "s3", "200001"); }),
         {{"fileid", "200001"}},
         "store=s3&isblocks=1",
         "",
         univReply},
        {"univ download of a version without a store",
         "KwelFileApi.requestUnivDownloadHistoryFile",
         "blocking",
         blocking(showUnivDownload, [&] { return api.requestUnivDownloadHistoryFile(ada, false, "", "h-1"); }),
         {{"historyid", "h-1"}},
         "isblocks=0",
         "",
         univReply},
        {"univ upload sends checkname after check_exist",
         "KwelFileApi.requestUnivUpload",
         "blocking",
         blocking(showUnivUpload, [&] { return api.requestUnivUpload(ada, upload); }),
         {},
         "",
         univUploadMembers + R"(,"checkname":true})",
         "ok:sx3|exist=false"},
        {"Sx3 step",
         "KwelFileApi.requestSx3BlockInfo",
         "blocking",
         blocking(
             showSx3Block,
             [&] { return api.requestSx3BlockInfo(ada, "7e2f", "uploading", "up-1", "application/octet-stream", 2); }),
         {},
         "",
         R"({"objectkey":"7e2f","stage":"uploading","uploadid":"up-1","content_type":"application/octet-stream",
             "part_number":2})",
         "ok:7e2f|https://sx3.kwel.localhost/objects/7e2f?uploads"},
        {"univ block commit of a roaming file",
         "KwelFileApi.commitUpdateUnivBlockRoamingFile",
         "blocking",
         blocking(showFile, [&] { return api.commitUpdateUnivBlockRoamingFile(ada, "200001", blockCommit); }),
         {{"fileid", "200001"}},
         "",
         "{" + blockCommitMembers,
         fileReply},
        {"jv upload plan with digests never computed",
         "KwelFileApi.requestBlockedUploadFile",
         "blocking",
         blocking(
             showJvPlan,
             [&] { return api.requestBlockedUploadFile(ada, "300001", "0", 43, "report.docx", nk::BlockInfos()); }),
         {},
         "",
         R"({"groupid":"300001","parentid":"0","size":43,"name":"report.docx","blockinfos":[]})",
         jvPlan},
        {"S3 commit of a roaming file sends the SHA-1 twice",
         "KwelFileApi.commitRoamingFileToS3",
         "blocking",
         blocking(showFile, [&] { return api.commitRoamingFileToS3(ada, "200001", s3Commit); }),
         {{"fileid", "200001"}},
         "",
         s3RoamingCommit,
         fileReply},
        {"v3 commit with every member",
         "KwelFileApi.createOrUpdateFile",
         "blocking",
         blocking(showFileV3,
                  [&] {
                      // The last list is sent as parent_path, early in the expected body, while 7
                      // and 9 become numeric label_ids and the colours label_names. This operation
                      // names its storage member storeid where the other commits say storid. The
                      // digest is passed as a pointer into SHA1, a constant of namespace scope, so
                      // the pointer is valid whenever the row runs.
                      return api.createOrUpdateFile(ada, "300001", "0", "report.docx", 43, SHA1.c_str(), "sx3-7e2f",
                                                    "200001", "sx3", "guid-1", {7, 9}, {"red", "blue"},
                                                    {"Docs", "2024"});
                  }),
         {{"groupid", "300001"}},
         "",
         R"({"parentid":"0","name":"report.docx","size":43,"sha1":")" + SHA1 +
             R"(","parent_path":["Docs","2024"],"storeid":"sx3-7e2f","fileid":"200001","store":"sx3",
             "secure_guid":"guid-1","label_ids":[7,9],"label_names":["red","blue"]})",
         "ok:200001|report.docx|Ada"},
        {"v3 download without a store",
         "KwelFileApi.requestFileDownload",
         "blocking",
         blocking(showDownload, [&] { return api.requestFileDownload(ada, "300001", "200001", false, nullptr); }),
         {{"groupid", "300001"}, {"fileid", "200001"}},
         "isblocks=false",
         "",
         v3Reply},
        {"v3 download of a version without a group",
         "KwelFileApi.requestHistoryFileDownload",
         "blocking",
         blocking(showDownload, [&] { return api.requestHistoryFileDownload(ada, "200001", "", "h-1", false, "s3"); }),
         {{"fileid", "200001"}, {"historyid", "h-1"}},
         "isblocks=false&store=s3",
         "",
         v3Reply},
    };
    // The rows refer to this test's session, records and numbers by reference, so the whole table
    // has to run here, before those locals go out of scope.
    runCases(cases, {"KwelFileApi"});
}

// The edges of what the blocking members send, without the attempt counts of the table.
TEST_F(KwelFileApiTest, BlockingMembersLeaveOutWhatIsEmptyOrNull)
{
    const nk::Session ada = adaSession();
    nk::UnivUploadArg sparseUpload;
    // Only the parent id is set, to an empty text, and it is sent as "parentid":"". The group id,
    // store, name, digest and type stay unset and have no member in the body, while the size and
    // both flags are sent with their defaults.
    sparseUpload.parentid = "";
    nk::CommitUnivBlockFileArg bareBlockCommit;
    // An empty GUID is left out of the body, unlike an empty storage id, which the table above
    // expects to be sent. The two members follow different rules although both are empty texts
    // here.
    bareBlockCommit.secure_guid = "";
    bareBlockCommit.name = "report.docx";

    // Each edge gives its name, the call, the whole request target as it appears on the wire, and
    // the body, "" for none. The targets are written already encoded, so the store "s3&x=1 #" has
    // to appear as "s3%26x%3D1%20%23".
    const std::vector<Edge> edges = {
        {"an empty store is left out; isblocks 0",
         blocking(showUnivDownload, [&] { return api.requestUnivDownloadFile(ada, false, "", "200001"); }),
         "/api/files/200001/download?isblocks=0", ""},
        {"a null group id is left out, an empty parent id sent as \"\"; check_exist true, checkname false",
         blocking(showUnivUpload, [&] { return api.requestUnivUpload(ada, sparseUpload); }),
         "/api/files/upload/univ_request", R"({"parentid":"","size":0,"check_exist":true,"checkname":false})"},
        {"part number 0 is left out",
         blocking(showSx3Block, [&] { return api.requestSx3BlockInfo(ada, "7e2f", "complete", "up-1", "", 0); }),
         "/api/files/upload/sx3_block", R"({"objectkey":"7e2f","stage":"complete","uploadid":"up-1"})"},
        {"a negative part number is left out",
         blocking(showSx3Block, [&] { return api.requestSx3BlockInfo(ada, "7e2f", "abort", "up-1", "", -1); }),
         "/api/files/upload/sx3_block", R"({"objectkey":"7e2f","stage":"abort","uploadid":"up-1"})"},
        {"an empty secure GUID, null storage id and file meta, no commit metas",
         blocking(showFile, [&] { return api.commitUpdateUnivBlockRoamingFile(ada, "200001", bareBlockCommit); }),
         "/api/roamingfiles/blocked/200001", R"({"name":"report.docx","size":0})"},
        {"an empty SHA-1 leaves out both hash and sha1",
         blocking(showFile, [&] { return api.commitRoamingFileToS3(ada, "200001", nk::CommitS3FileArg()); }),
         "/api/roamingfiles/200001/commit", R"({"size":0})"},
        {"v3 commit without file id, GUID, lists, store id and store; size 0 still sent",
         blocking(showFileV3,
                  [&] {
                      // The empty digest is sent as "sha1":"" and the size as 0, while the null
                      // store id and store, the empty file id and GUID and the three empty lists
                      // vanish. The roaming S3 commit of the edge before treats an empty digest
                      // the other way and leaves it out.
                      return api.createOrUpdateFile(ada, "300001", "0", "a.txt", 0, "", nullptr, "", nullptr, "", {},
                                                    {}, {});
                  }),
         "/api/v3/groups/300001/files", R"({"parentid":"0","name":"a.txt","size":0,"sha1":""})"},
        {"a v3 store is one encoded query value",
         blocking(showDownload, [&] { return api.requestFileDownload(ada, "300001", "200001", true, "s3&x=1 #"); }),
         "/api/v3/groups/300001/files/200001/download?isblocks=true&store=s3%26x%3D1%20%23", ""},
        {"an empty v3 store is sent empty",
         blocking(showDownload, [&] { return api.requestFileDownload(ada, "300001", "200001", true, ""); }),
         "/api/v3/groups/300001/files/200001/download?isblocks=true&store=", ""},
        {"a version's group id comes first",
         blocking(showDownload,
                  [&] { return api.requestHistoryFileDownload(ada, "200001", "300001", "h-1", true, nullptr); }),
         "/api/v3/files/200001/histories/h-1/download?groupid=300001&isblocks=true", ""},
    };
    expectSends(edges);
}

// A reply that does not give the record throws NuboJsonException with the reply's text, secrets masked; the
// service's own refusal passes as it came.
TEST_F(KwelFileApiTest, BlockingMembersThrowForUnusableAndRefusedReplies)
{
    const std::string path = "/api/v3/groups/300001/files/200001/download";
    // One stored call is run three times, against a reply without its record, an empty object and
    // a refusal, so whatever differs between the three results comes from the reply alone.
    auto download = blocking(showDownload,
                             [&] { return api.requestFileDownload(adaSession(), "300001", "200001", false, nullptr); });
    answerWith("kwel", path, R"({"result":"ok","token":"t-1","fileinfo":{"url":"u"}})");
    // A failure reads "failed:status|result|message". A blocking member reports an unusable reply
    // with status 0 and an empty result, where the callback operations report 200. The keys come
    // back in alphabetical order, fileinfo before result before token, though the reply had result
    // first: the message is the parsed JSON written out again after masking, not the raw bytes.
    EXPECT_EQ(R"(failed:0||{"fileinfo":{"url":"u"},"result":"ok","token":"***"})", download());
    answerWith("kwel", path, R"({})");
    EXPECT_EQ("failed:0||{}", download());

    nk::UnivUploadArg upload;
    upload.store = "sx3";
    answerWith("kwel", "/api/files/upload/univ_request", R"({"result":"ok"})");
    // The store set in the argument does not stand in for the missing answer: a reply with nothing
    // but its result still makes the call throw.
    EXPECT_EQ(R"(failed:0||{"result":"ok"})", heardFromBlocking<nk::UnivUploadAuthInfo>(showUnivUpload, [&] {
                  return api.requestUnivUpload(adaSession(), upload);
              }));

    testsupport::FaultRule refusal = testsupport::faultRule("kwel", path, "status");
    refusal.status = 403;
    refusal.body = R"({"result":"fileNotExists","msg":"no such file"})";
    // The earlier rules are removed before the refusal is added, so that it is the only one in
    // place when the download runs for the last time.
    emulator->clearFaults();
    emulator->addFault(refusal);
    // Here all three fields are the service's own: the HTTP status 403, its result word and its
    // message, in contrast to the status 0 and empty result of the unusable replies above.
    EXPECT_EQ("failed:403|fileNotExists|no such file", download());
}

// The edges of what the operations send, without the attempt counts of the table.
TEST_F(KwelFileApiTest, OperationsLeaveOutWhatIsEmptyOrNull)
{
    const nk::Session ada = adaSession();
    // Passed by address to show that an offset of 0 is sent while a null count beside it is left
    // out: "?offset=0" and nothing more.
    const long long zero = 0;
    // Nothing is set, and "size":0 is the one member that still goes out. The call that uses it
    // also passes a null file id, which is left out, whereas the table expects an empty file id to
    // be sent as "fileid":"".
    nk::CommitUnivBlockFileArg bare;
    // Null and empty are not the same for every operation: ping leaves out a null t but sends an
    // empty one as "?t=", while the listing leaves out empty texts. The tips rows show an id read
    // as a leading number: " +0200001abc" in the table gives 200001, "-5x" gives -5, and "abc",
    // without digits, gives 0, so a request goes out for each of them.
    const std::vector<Edge> edges = {
        {"ping without t", inlinedVoid([&](auto cb) { api.ping(ada, nullptr, cb); }), "/api/ping", ""},
        {"ping with an empty t", inlinedVoid([&](auto cb) { api.ping(ada, "", cb); }), "/api/ping?t=", ""},
        {"upload permission of size 0",
         inlined(showPermission, [&](auto cb) { api.uploadPermission(ada, "300001", "", 0, "a", cb); }),
         "/api/files/upload/permission?groupid=300001&name=a", ""},
        {"upload permission of size -1",
         inlined(showPermission, [&](auto cb) { api.uploadPermission(ada, "", "", -1, "", cb); }),
         "/api/files/upload/permission", ""},
        {"extra information without extra",
         inlined(showExtra, [&](auto cb) { api.getFileExtraInfo(ada, "200001", nullptr, cb); }),
         "/api/files/200001/extra_info", ""},
        {"a listing without any query value",
         inlined(showFiles, [&](auto cb) { api.getFiles(ada, "300001", "", nullptr, nullptr, "", "", cb); }),
         "/api/files/300001", ""},
        {"query texts are one value each",
         inlined(showFiles, [&](auto cb) { api.getFiles(ada, "300001", "a=b&c", nullptr, nullptr, "x y", "", cb); }),
         "/api/files/300001?filter=a%3Db%26c&orderby=x%20y", ""},
        {"a listing from offset 0 only",
         inlined(showFiles, [&](auto cb) { api.getFiles(ada, "300001", "", &zero, nullptr, "", "", cb); }),
         "/api/files/300001?offset=0", ""},
        {"delete of no ids: an empty body",
         inlined(showFailures, [&](auto cb) { api.deleteFiles(ada, "300001", {}, cb); }),
         "/api/groups/300001/files_delete_v2", ""},
        {"move of no ids: only the target",
         inlined(showFailures, [&](auto cb) { api.moveFiles(ada, "300001", {}, "300002", "0", cb); }),
         "/api/groups/300001/files/move/300002", R"({"targetid":"0"})"},
        {"copy of no ids to no target: an empty body",
         inlined(showFailures, [&](auto cb) { api.copyFiles(ada, "300001", "300002", "", {}, cb); }),
         "/api/groups/300001/files/copy_v2/300002", ""},
        {"an id holding a comma passes unchanged",
         inlined(showFailures,
                 [&](auto cb) {
                     // The ids are joined with commas and not escaped, so "a,b" and "c" become the
                     // text "a,b,c". The empty target is left out, which leaves fileids as the
                     // only member.
                     api.moveTmpFiles(ada, {"a,b", "c"}, "", cb);
                 }),
         "/api/tmpgroups/roamingfiles/move", R"({"fileids":"a,b,c"})"},
        {"a null file id, no GUID, no commit metas",
         inlined(showFile, [&](auto cb) { api.commitUnivBlockFile(ada, "300001", "", nullptr, bare, cb); }),
         "/api/groups/300001/files_blocked", R"({"size":0})"},
        {"a preview without texts", inlined(showText, [&](auto cb) { api.getPreviewUrl(ada, "", "", cb); }),
         "/api/files/preview", ""},
        {"tips of an id without a number", inlined(showTips, [&](auto cb) { api.deleteFileTips(ada, "abc", cb); }),
         "/api/tips/files/0", ""},
        {"tips of a negative number", inlined(showTips, [&](auto cb) { api.deleteFileTips(ada, "-5x", cb); }),
         "/api/tips/files/-5", ""},
        {"a rename to no name: an empty body", inlinedVoid([&](auto cb) { api.renameFile(ada, "200001", "", cb); }),
         "/api/files/200001/rename", ""},
    };
    expectSends(edges);
}

// Ids in paths, in a callback operation and a blocking member: refused ones send nothing and fail at once (the
// blocking member throws), the rest arrive as one segment each.
TEST_F(KwelFileApiTest, EveryIdIsOneSegmentAndRefusedIdsSendNothing)
{
    struct Id {
        std::string id;
        std::string segment; // empty: refused
    };
    // An empty id would leave an empty segment, and URL rules resolve "." and ".." as steps within
    // the path; percent-encoding would not help, since a dot is an unreserved character. These
    // three are therefore refused, and the other four are encoded, among them "%" itself, so that
    // "50%" becomes "50%25".
    const std::vector<Id> ids = {
        {"", ""}, {".", ""}, {"..", ""}, {"a/b", "a%2Fb"}, {"x?y#z", "x%3Fy%23z"}, {"50%", "50%25"}, {"a b", "a%20b"},
    };
    struct Operation {
        const char* name;
        std::function<std::string(const std::string& id)> run;
        // The parameter that the refusal's message names. It differs between the two operations,
        // groupId and fileId, so the message must come from the operation's own check of that
        // argument.
        std::string argument;
        std::string target; // around "<id>"
        std::string heard;
    };
    // The first operation has its id in the middle of the path and reports through a callback; the
    // second has a query after the path and throws. The same ids go through both, so both ways
    // must lead to the same refusal text.
    const std::vector<Operation> operations = {
        {"moveFiles",
         [&](const std::string& id) {
             // The id is captured by reference, which is enough here because the call is made and
             // heard before this function returns; nothing keeps the inner lambda for later.
             return heardFrom<std::vector<nk::FailInfo>>(
                 showFailures, [&](auto cb) { api.moveFiles(adaSession(), id, {"200001"}, "300002", "0", cb); });
         },
         "groupId", "/api/groups/<id>/files/move/300002", "ok:200002:fileNotExists:gone.docx:no such file"},
        {"blocking requestUnivDownloadFile",
         [&](const std::string& id) {
             return heardFromBlocking<nk::UnivDownloadInfo>(
                 showUnivDownload, [&] { return api.requestUnivDownloadFile(adaSession(), false, "", id); });
         },
         "fileId", "/api/files/<id>/download?isblocks=0", "ok:sx3|https://sx3.kwel.localhost/objects/7e2f"},
    };
    for (const Operation& operation : operations) {
        for (const Id& id : ids) {
            SCOPED_TRACE(std::string(operation.name) + " " + id.id);
            // Clearing before each run makes the recorded requests those of this id alone.
            // Otherwise the empty check for a refused id would see the requests of the ids before
            // it.
            emulator->clearRequests();
            const std::string heard = operation.run(id.id);
            const auto received = emulator->requests("kwel");
            if (id.segment.empty()) {
                // Status 0 says that no HTTP exchange took place, and the empty request list below
                // confirms it: the id is checked before anything is sent.
                EXPECT_EQ("failed:0|InvalidArgument|invalid argument " + operation.argument +
                              ": an id or name must not be empty, \".\" or \"..\"",
                          heard);
                EXPECT_TRUE(received.empty());
            } else {
                EXPECT_EQ(operation.heard, heard);
                // This has to be an ASSERT: it ends the test when there is no request, before
                // received[0] is read.
                ASSERT_EQ(1u, received.size());
                // The pattern is copied first, as the operation's own text is needed again for the
                // next id. The 4 is the length of "<id>": for "a/b" the pattern
                // "/api/groups/<id>/files/move/300002" becomes
                // "/api/groups/a%2Fb/files/move/300002".
                std::string target = operation.target;
                target.replace(target.find("<id>"), 4, id.segment);
                EXPECT_EQ(target, received[0].target);
            }
        }
    }
}

// One case per kind of result: how a reply becomes what the caller hears.
TEST_F(KwelFileApiTest, RepliesBecomeResults)
{
    const nk::Session ada = adaSession();
    // One complete file record, used bare, inside the fileinfo wrapper and as a list element, so
    // all three places are tested with the same keys. It is shown as "1|a|3" by itself and as
    // "1:a" in a list.
    const std::string file = R"({"fileid":"1","groupid":"2","parent":"0","fname":"a","ftype":"file","fsize":3,)"
                             R"("fver":1,"ctime":1,"mtime":1,"userid":"u","sha1":"s"})";
    struct Reply {
        const char* name;
        std::string path;
        std::string body;
        std::function<std::string()> run;
        std::string heard;
    };
    auto fileInfo = inlined(showFile, [&](auto cb) { api.getFileInfo(ada, "1", cb); });
    // All query values are empty or null, so the request is for the bare path "/api/files/2" and
    // only the reply's shape differs between the rows that use this call.
    auto files = inlined(showFiles, [&](auto cb) { api.getFiles(ada, "2", "", nullptr, nullptr, "", "", cb); });
    auto deleted = inlined(showFailures, [&](auto cb) { api.deleteFiles(ada, "2", {"1"}, cb); });
    // The returned function runs after this lambda has returned, when its `store` parameter no
    // longer exists, so the inner lambda copies `store` and takes only the longer-lived names by
    // reference. Capturing it by reference as well would leave the row with a dangling one.
    auto univ = [&](const std::string& store) {
        return inlined(showUnivDownload,
                       [&, store](auto cb) { api.requestUnivDownloadFile(ada, false, store, "1", cb); });
    };
    auto preview = inlined(showText, [&](auto cb) { api.getPreviewUrl(ada, "1", "", cb); });
    // The failures carry status 200 because the exchange itself succeeded and only the reading of
    // its body did not. For lists, a member that is null counts as not present, so the search goes
    // on from fileinfos to files; a member that is present but no array gives an empty list, and
    // no member at all is a failure.
    const std::vector<Reply> replies = {
        {"a record, from the wrapper", "/api/files/1/metadata", R"({"fileinfo":)" + file + "}", fileInfo, "ok:1|a|3"},
        {"a record, from the root", "/api/files/1/metadata", file, fileInfo, "ok:1|a|3"},
        {"a record without a required key, secrets masked", "/api/files/1/metadata",
         R"({"fileinfo":{"fileid":"1"},"token":"t-1"})", fileInfo,
         R"(failed:200||{"fileinfo":{"fileid":"1"},"token":"***"})"},
        {"a list: the first of fileinfos, fileinfo, files present", "/api/files/2",
         R"({"fileinfos":null,"files":[)" + file + "]}", files, "ok:1:a"},
        {"a list whose member is no array", "/api/files/2", R"({"fileinfo":{"a":1}})", files, "ok:"},
        {"a list without its member", "/api/files/2", R"({})", files, "failed:200||{}"},
        {"failures: none listed", "/api/groups/2/files_delete_v2", R"({"result":"ok"})", deleted, "ok:"},
        {"failures: an item without its message", "/api/groups/2/files_delete_v2", R"({"faillist":[{"result":"x"}]})",
         deleted, R"(failed:200||{"faillist":[{"result":"x"}]})"},
        {"univ: a reply without a store keeps the one asked for", "/api/files/1/download",
         R"({"fileinfo":{"url":"u"}})", univ("bigsx3_sx3_qn_jv"), "ok:bigsx3_sx3_qn_jv|u"},
        {"univ: a null store keeps the one asked for", "/api/files/1/download",
         R"({"fileinfo":{"store":null,"url":"u"}})", univ("s3"), "ok:s3|u"},
        {"univ: the reply's store wins", "/api/files/1/download", R"({"fileinfo":{"store":"qn"}})", univ("s3"),
         "ok:qn|"},
        {"univ: a store that is no text", "/api/files/1/download", R"({"fileinfo":{"store":5}})", univ("s3"),
         R"(failed:200||{"fileinfo":{"store":5}})"},
        {"a text member given as a number", "/api/files/preview", R"({"previewurl":12})", preview, "ok:12"},
        {"a text member missing", "/api/files/preview", R"({})", preview, "ok:"},
        {"no result: the reply is not read", "/api/files/1/rename", R"({"anything":[1]})",
         [&] { return heardFromVoid([&](auto cb) { api.renameFile(ada, "1", "b", cb); }); }, "ok:"},
    };
    for (const Reply& reply : replies) {
        SCOPED_TRACE(reply.name);
        // The reply is put in place before the call runs, as several rows share a path and each
        // must meet its own body and not that of the row before.
        answerWith("kwel", reply.path, reply.body);
        EXPECT_EQ(reply.heard, reply.run());
    }
}

// The callback's isAsync decides where the request runs: on the SDK pool, or here before the call returns.
TEST_F(KwelFileApiTest, RunsInlineOrOnThePool)
{
    // Records the thread its result arrives on and then opens a latch. The answer itself is
    // ignored, since only the place of the call matters here.
    class Where : public nk::INuboCallback<nk::FileInfo> {
    public:
        explicit Where(bool async) : m_async(async) {}
        // A fixed false keeps cancellation out of the test, so that a missing report cannot be put
        // down to a cancelled request.
        bool isCanceled() override { return false; }
        bool isAsync() override { return m_async; }
        void onSuccessed(const nk::FileInfo&) override { report(); }
        // A failure reports as well. The test then still learns the thread and does not wait for a
        // success that will not come.
        void onFailed(int, const std::string&, const std::string&) override { report(); }
        std::thread::id thread;
        nubotasktest::Latch reported;

    private:
        void report()
        {
            // The thread id is stored before the latch opens, and the test reads it only after
            // waiting on the latch. In the reverse order the test could read the id while the pool
            // thread is still writing it.
            thread = std::this_thread::get_id();
            reported.open();
        }
        bool m_async;
    };
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "pool" : "inline");
        // Each pass needs a new callback, because the latch of the first one is already open.
        // Shared ownership lets a pool task hold the callback as well as the test.
        auto callback = std::make_shared<Where>(async);
        api.getFileInfo(adaSession(), "200001", callback);
        if (!async) {
            // Checked without waiting: for an inline call the latch must already be open when
            // getFileInfo returns. Waiting first would hide a callback that came later from
            // another thread.
            EXPECT_TRUE(callback->reported.isOpen());
        }
        // Ends the test if no report came, since the thread id would then still be the default
        // one, which differs from this thread's and would pass the pool comparison without proving
        // anything.
        ASSERT_TRUE(callback->reported.wait());
        // Inline, both sides are true, as the report came on this thread; on the pool, both are
        // false, as it came on another. One comparison thus covers both passes.
        EXPECT_EQ(!async, callback->thread == std::this_thread::get_id());
    }
}

// The preview's "sid" is a session id: a failed request's dump masks it.
TEST_F(KwelFileApiTest, ThePreviewSessionIdNeverReachesTheTaskLog)
{
    // The writer, the level and the dump handler are all set before the request, because its
    // failure is what produces the dump that this test reads.
    NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
    DumpHandlerImplInitor::init();
    testsupport::FaultRule refusal = testsupport::faultRule("kwel", "/api/files/preview", "status");
    // The request has to fail, as it is the dump of a failed request that would carry the address
    // with its query.
    refusal.status = 500;
    refusal.body = R"({"result":"ServerError","msg":"try later"})";
    emulator->addFault(refusal);

    // The text holds only letters, digits and hyphens, which URL encoding leaves as they are. The
    // one search below therefore finds it in a raw value and in an encoded query alike.
    const std::string secret = "sid-preview-3f9a";
    const std::string heard =
        heardFrom<std::string>(showText, [&](auto cb) { api.getPreviewUrl(adaSession(), "200001", secret, cb); });
    // Lets the work on the pool finish before the log files are read; output still being written
    // there could otherwise be missed by both searches.
    NuboThreadPoolManager::instance()->waitForDone();
    // The level is a static setting that outlives this test, so it is lowered again before the
    // checks and the tests that follow do not log at debug level.
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);

    EXPECT_EQ("failed:500|ServerError|try later", heard);
    std::string log;
    const QDir logs(QString::fromStdString(DefaultLogWriter::getLogFileFolderPath(folder->path())));
    // The files are joined whatever their names, so the test does not depend on how the writer
    // names or splits its logs. entryList gives bare names, and filePath puts the folder before
    // each.
    for (const QString& name : logs.entryList(QDir::Files)) {
        log += testsupport::readFile(logs.filePath(name).toStdString());
    }
    // This check gives the next one its meaning: it proves that the request was logged with its
    // sid key. With an empty log, the search for the secret would find nothing and pass.
    EXPECT_NE(std::string::npos, log.find("/api/files/preview?fileid=200001&sid=")) << log;
    EXPECT_EQ(std::string::npos, log.find(secret)) << log;
}
