// The file API against the emulator's Kwel operation table: every operation and blocking member with its
// request on the wire, its attempts and what its caller hears.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/model/kwel/blockinfos.h"

#include "kwelapitest.h"

using kweltest::Case;
using kweltest::heardFromBlocking;
using kweltest::NOTHING_SENT;
using operationtest::adaSession;
using operationtest::join;

namespace nk = nubokit;

namespace {

const std::string SHA1 = "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";

// Answers shown as the tables write them: the members that tell one reply from another.

std::string showUnivDownload(const nk::UnivDownloadInfo& info)
{
    return info.store + "|" + info.url;
}

std::string showDownload(const nk::DownloadInfo& info)
{
    return info.store + "|" + info.url + "|" + info.sha1;
}

std::string showUnivUpload(const nk::UnivUploadAuthInfo& info)
{
    return info.store + "|exist=" + (info.exist ? "true" : "false");
}

std::string showSx3Block(const nk::Sx3BlockUploadInfo& info)
{
    return info.object_key + "|" + info.url;
}

std::string showFile(const nk::FileInfo& info)
{
    return info.fileid + "|" + info.fname + "|" + std::to_string(info.fsize);
}

std::string showFileV3(const nk::FileInfoV3& info)
{
    return info.id + "|" + info.fname + "|" + info.creator_name;
}

std::string showJvPlan(const nk::JVUploadBlocksInfo& info)
{
    return info.file_meta + "|" + join(info.node_urls) + "|" + std::to_string(info.block_metas.size());
}

class KwelFileApiTest : public kweltest::KwelApiTest {
protected:
    // A blocking member's result, shown by `show`.
    template <typename T, typename Call> std::function<std::string()> blocking(std::string (*show)(const T&), Call call)
    {
        return [show, call] { return heardFromBlocking<T>(show, call); };
    }

    KwelFileApi api;
};

} // namespace

TEST_F(KwelFileApiTest, EveryBlockingMemberSendsItsRequestAndReadsTheReply)
{
    const nk::Session ada = adaSession();

    nk::UnivUploadArg upload;
    upload.groupid = "300001";
    upload.parentid = "0";
    upload.store = "sx3";
    upload.name = "report.docx";
    upload.sha1 = SHA1;
    upload.type = "file";
    upload.size = 43;
    upload.check_exist = false;
    upload.checkname = true;

    nk::CommitUnivBlockFileArg blockCommit;
    blockCommit.secure_guid = "guid-1";
    blockCommit.storid = "";
    blockCommit.file_meta = "file-meta-7e2f";
    blockCommit.name = "report.docx";
    blockCommit.sha1 = SHA1;
    blockCommit.store = "jv";
    blockCommit.object_key = "7e2f";
    blockCommit.commit_metas = {"commit-meta-1", "commit-meta-2"};
    blockCommit.size = 43;

    nk::CommitS3FileArg s3Commit;
    s3Commit.name = "report.docx";
    s3Commit.sha1 = SHA1;
    s3Commit.key = "objects/7e2f";
    s3Commit.size = 43;

    const std::string fileReply = "ok:200001|report.docx|43";
    const std::string univReply = "ok:sx3|https://sx3.kwel.localhost/objects/7e2f";
    const std::string v3Reply = "ok:sx3|https://sx3.kwel.localhost/objects/7e2f|" + SHA1;

    const std::vector<Case> cases = {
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
         R"({"store":"sx3","groupid":"300001","parentid":"0","name":"report.docx","sha1":")" + SHA1 +
             R"(","size":43,"type":"file","check_exist":false,"checkname":true})",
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
         R"({"name":"report.docx","size":43,"sha1":")" + SHA1 +
             R"(","store":"jv","storid":"","file_meta":"file-meta-7e2f","object_key":"7e2f",
             "secure_guid":"guid-1","commit_metas":[{"commit_meta":"commit-meta-1"},{"commit_meta":"commit-meta-2"}]})",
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
         "ok:file-meta-7e2f|https://jv.kwel.localhost,https://jv2.kwel.localhost|1"},
        {"S3 commit of a roaming file sends the SHA-1 twice",
         "KwelFileApi.commitRoamingFileToS3",
         "blocking",
         blocking(showFile, [&] { return api.commitRoamingFileToS3(ada, "200001", s3Commit); }),
         {{"fileid", "200001"}},
         "",
         R"({"name":"report.docx","size":43,"hash":")" + SHA1 + R"(","sha1":")" + SHA1 + R"(","key":"objects/7e2f"})",
         fileReply},
        {"v3 commit with every member",
         "KwelFileApi.createOrUpdateFile",
         "blocking",
         blocking(showFileV3,
                  [&] {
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
    runCases(cases, {"KwelFileApi"});
}

// The edges of what the blocking members send, without the attempt counts of the table.
TEST_F(KwelFileApiTest, BlockingMembersLeaveOutWhatIsEmptyOrNull)
{
    const nk::Session ada = adaSession();
    nk::UnivUploadArg sparseUpload;
    sparseUpload.parentid = "";
    nk::CommitUnivBlockFileArg bareBlockCommit;
    bareBlockCommit.secure_guid = "";
    bareBlockCommit.name = "report.docx";

    struct Edge {
        const char* name;
        std::function<std::string()> run;
        std::string target;
        std::string body;
    };
    const std::vector<Edge> edges = {
        {"an empty store is left out; isblocks 0",
         [&] {
             return heardFromBlocking<nk::UnivDownloadInfo>(
                 showUnivDownload, [&] { return api.requestUnivDownloadFile(ada, false, "", "200001"); });
         },
         "/api/files/200001/download?isblocks=0", ""},
        {"a null group id is left out, an empty parent id sent as \"\"; check_exist true, checkname false",
         [&] {
             return heardFromBlocking<nk::UnivUploadAuthInfo>(showUnivUpload,
                                                              [&] { return api.requestUnivUpload(ada, sparseUpload); });
         },
         "/api/files/upload/univ_request", R"({"parentid":"","size":0,"check_exist":true,"checkname":false})"},
        {"part number 0 is left out",
         [&] {
             return heardFromBlocking<nk::Sx3BlockUploadInfo>(
                 showSx3Block, [&] { return api.requestSx3BlockInfo(ada, "7e2f", "complete", "up-1", "", 0); });
         },
         "/api/files/upload/sx3_block", R"({"objectkey":"7e2f","stage":"complete","uploadid":"up-1"})"},
        {"a negative part number is left out",
         [&] {
             return heardFromBlocking<nk::Sx3BlockUploadInfo>(
                 showSx3Block, [&] { return api.requestSx3BlockInfo(ada, "7e2f", "abort", "up-1", "", -1); });
         },
         "/api/files/upload/sx3_block", R"({"objectkey":"7e2f","stage":"abort","uploadid":"up-1"})"},
        {"an empty secure GUID, null storage id and file meta, no commit metas",
         [&] {
             return heardFromBlocking<nk::FileInfo>(
                 showFile, [&] { return api.commitUpdateUnivBlockRoamingFile(ada, "200001", bareBlockCommit); });
         },
         "/api/roamingfiles/blocked/200001", R"({"name":"report.docx","size":0})"},
        {"an empty SHA-1 leaves out both hash and sha1",
         [&] {
             return heardFromBlocking<nk::FileInfo>(
                 showFile, [&] { return api.commitRoamingFileToS3(ada, "200001", nk::CommitS3FileArg()); });
         },
         "/api/roamingfiles/200001/commit", R"({"size":0})"},
        {"v3 commit without file id, GUID, lists, store id and store; size 0 still sent",
         [&] {
             return heardFromBlocking<nk::FileInfoV3>(showFileV3, [&] {
                 return api.createOrUpdateFile(ada, "300001", "0", "a.txt", 0, "", nullptr, "", nullptr, "", {}, {},
                                               {});
             });
         },
         "/api/v3/groups/300001/files", R"({"parentid":"0","name":"a.txt","size":0,"sha1":""})"},
        {"a v3 store is one encoded query value",
         [&] {
             return heardFromBlocking<nk::DownloadInfo>(
                 showDownload, [&] { return api.requestFileDownload(ada, "300001", "200001", true, "s3&x=1 #"); });
         },
         "/api/v3/groups/300001/files/200001/download?isblocks=true&store=s3%26x%3D1%20%23", ""},
        {"an empty v3 store is sent empty",
         [&] {
             return heardFromBlocking<nk::DownloadInfo>(
                 showDownload, [&] { return api.requestFileDownload(ada, "300001", "200001", true, ""); });
         },
         "/api/v3/groups/300001/files/200001/download?isblocks=true&store=", ""},
        {"a version's group id comes first",
         [&] {
             return heardFromBlocking<nk::DownloadInfo>(showDownload, [&] {
                 return api.requestHistoryFileDownload(ada, "200001", "300001", "h-1", true, nullptr);
             });
         },
         "/api/v3/files/200001/histories/h-1/download?groupid=300001&isblocks=true", ""},
    };
    for (const Edge& edge : edges) {
        SCOPED_TRACE(edge.name);
        emulator->clearRequests();
        EXPECT_EQ(0u, edge.run().find("ok:"));
        const auto received = emulator->requests("kwel");
        ASSERT_EQ(1u, received.size());
        EXPECT_EQ(edge.target, received[0].target);
        if (edge.body.empty()) {
            EXPECT_EQ("", received[0].body);
        } else {
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(edge.body)),
                      QJsonDocument::fromJson(QByteArray::fromStdString(received[0].body)))
                << received[0].body;
        }
    }
}

// An id goes into the path as one encoded segment; "", "." and ".." send nothing.
TEST_F(KwelFileApiTest, BlockingMembersPutEachIdIntoOneSegment)
{
    struct Id {
        std::string id;
        std::string segment; // empty: refused
    };
    const std::vector<Id> ids = {
        {"", ""}, {".", ""}, {"..", ""}, {"a/b", "a%2Fb"}, {"x?y#z", "x%3Fy%23z"}, {"50%", "50%25"}, {"a b", "a%20b"},
    };
    for (const Id& id : ids) {
        SCOPED_TRACE(id.id);
        emulator->clearRequests();
        const std::string heard = heardFromBlocking<nk::UnivDownloadInfo>(
            showUnivDownload, [&] { return api.requestUnivDownloadFile(adaSession(), false, "", id.id); });
        const auto received = emulator->requests("kwel");
        if (id.segment.empty()) {
            EXPECT_EQ("failed:0|InvalidArgument|invalid argument fileId: an id or name must not be empty, \".\" or "
                      "\"..\"",
                      heard);
            EXPECT_TRUE(received.empty());
        } else {
            EXPECT_EQ("ok:sx3|https://sx3.kwel.localhost/objects/7e2f", heard);
            ASSERT_EQ(1u, received.size());
            EXPECT_EQ("/api/files/" + id.segment + "/download?isblocks=0", received[0].target);
        }
    }
}

// A reply that does not give the record throws NuboJsonException with the reply's text, secrets masked; the
// service's own refusal passes as it came.
TEST_F(KwelFileApiTest, BlockingMembersThrowForUnusableAndRefusedReplies)
{
    const std::string path = "/api/v3/groups/300001/files/200001/download";
    auto download = [&] {
        return heardFromBlocking<nk::DownloadInfo>(
            showDownload, [&] { return api.requestFileDownload(adaSession(), "300001", "200001", false, nullptr); });
    };
    answerWith("kwel", path, R"({"result":"ok","token":"t-1","fileinfo":{"url":"u"}})");
    EXPECT_EQ(R"(failed:0||{"fileinfo":{"url":"u"},"result":"ok","token":"***"})", download());
    answerWith("kwel", path, R"({})");
    EXPECT_EQ("failed:0||{}", download());

    nk::UnivUploadArg upload;
    upload.store = "sx3";
    answerWith("kwel", "/api/files/upload/univ_request", R"({"result":"ok"})");
    EXPECT_EQ(R"(failed:0||{"result":"ok"})", heardFromBlocking<nk::UnivUploadAuthInfo>(showUnivUpload, [&] {
                  return api.requestUnivUpload(adaSession(), upload);
              }));

    testsupport::FaultRule refusal;
    refusal.role = "kwel";
    refusal.path = path;
    refusal.action = "status";
    refusal.status = 403;
    refusal.body = R"({"result":"fileNotExists","msg":"no such file"})";
    emulator->clearFaults();
    emulator->addFault(refusal);
    EXPECT_EQ("failed:403|fileNotExists|no such file", download());
}
