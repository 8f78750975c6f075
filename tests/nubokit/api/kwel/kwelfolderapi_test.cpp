// The folder API against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelfolderapi.h"

#include "kwelapitest.h"

using kweltest::Case;
using kweltest::Edge;
using operationtest::adaSession;
using operationtest::heardFrom;
using operationtest::join;
using operationtest::showText;

namespace nk = nubokit;

namespace {

// Puts the id and the name in one line of text, so a table row can hold its expected result as a
// plain string: file 200001 named report.docx becomes 200001|report.docx.
std::string showFile(const nk::FileInfo& info)
{
    return info.fileid + "|" + info.fname;
}

std::string showFiles(const std::vector<nk::FileInfo>& files)
{
    // The entries keep the order they were read in, so one expected text such as
    // 200001|report.docx,200002|Docs checks their number, order and names at once.
    std::vector<std::string> each;
    for (const nk::FileInfo& file : files) {
        each.push_back(showFile(file));
    }
    return join(each);
}

class KwelFolderApiTest : public kweltest::KwelApiTest {
protected:
    // T is deduced from the show function, so a row need not name its result type. Nothing is sent
    // here: the returned function holds copies of show and call, and the request goes out when it
    // is invoked.
    template <typename T, typename Call> std::function<std::string()> inlined(std::string (*show)(const T&), Call call)
    {
        return [show, call] { return heardFrom<T>(show, call); };
    }

    KwelFolderApi api;
};

} // namespace

TEST_F(KwelFolderApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const nk::Session ada = adaSession();
    // The listing takes offset and count by address, which tells a given 0 from no value: offset=0
    // has to appear in the query. Both variables must outlive the calls, as the listing holds only
    // their addresses.
    const long long offset = 0;
    const long long count = 20;
    nk::FolderInfosArg listing;
    listing.folderid = "200002";
    listing.filter = "folder";
    listing.offset = &offset;
    listing.count = &count;
    listing.orderby = "fname";
    listing.order = "asc";

    // The call in each row is followed by the path values, the query, the body and the text its
    // caller hears. The lambdas capture ada and listing by reference, so the rows are valid only
    // inside this test.
    const std::vector<Case> cases = {
        {"a new folder",
         "KwelFolderApi.newFolder",
         "callback",
         inlined(showFile, [&](auto cb) { api.newFolder(ada, "300001", "0", "New folder", cb); }),
         {{"groupid", "300001"}},
         "",
         R"({"parentid":"0","name":"New folder"})",
         "ok:200001|report.docx"},
        {"folder metadata",
         "KwelFolderApi.getFolderInfo",
         "callback",
         inlined(showFile, [&](auto cb) { api.getFolderInfo(ada, "200002", cb); }),
         {{"folderid", "200002"}},
         "",
         "",
         "ok:200001|report.docx"},
        {"a folder's entries with every query value",
         "KwelFolderApi.getFolders",
         "callback",
         inlined(showFiles, [&](auto cb) { api.getFolders(ada, listing, cb); }),
         {{"folderid", "200002"}},
         "filter=folder&offset=0&count=20&orderby=fname&order=asc",
         "",
         "ok:200001|report.docx,200002|Docs"},
        {"a rename answers the message",
         "KwelFolderApi.renameFolder",
         "callback",
         inlined(showText, [&](auto cb) { api.renameFolder(ada, "200002", "Old docs", cb); }),
         {{"folderid", "200002"}},
         "",
         R"({"name":"Old docs"})",
         "ok:renamed"},
    };
    runCases(cases, {"KwelFolderApi"});
}

TEST_F(KwelFolderApiTest, EmptyValuesAreLeftOut)
{
    const nk::Session ada = adaSession();
    // Only the folder id is set, so nothing is left to put into a query and the expected address
    // ends at the id.
    nk::FolderInfosArg bare;
    bare.folderid = "200002";
    const std::vector<Edge> edges = {
        {"a listing without any query value",
         [&] {
             return heardFrom<std::vector<nk::FileInfo>>(showFiles, [&](auto cb) { api.getFolders(ada, bare, cb); });
         },
         "/api/folders/200002", ""},
        {"a rename to no name: an empty body",
         [&] { return heardFrom<std::string>(showText, [&](auto cb) { api.renameFolder(ada, "200002", "", cb); }); },
         "/api/folders/200002/rename", ""},
        {"a new folder without a parent",
         [&] { return heardFrom<nk::FileInfo>(showFile, [&](auto cb) { api.newFolder(ada, "300001", "", "N", cb); }); },
         "/api/groups/300001/folders", R"({"name":"N"})"},
    };
    expectSends(edges);

    // A rename reply without "msg" answers the empty text; a listing without any file member fails.
    answerWith("kwel", "/api/folders/200002/rename", R"({"result":"ok"})");
    // The prepared reply must be in place before the call. Nothing follows "ok:" because the
    // missing message counts as success with an empty text.
    EXPECT_EQ("ok:", heardFrom<std::string>(showText, [&](auto cb) { api.renameFolder(ada, "200002", "x", cb); }));
    answerWith("kwel", "/api/folders/200002", R"({"result":"ok"})");
    // Status 200 alone is not success for a listing: the caller hears the status, an empty code
    // and the reply's text.
    EXPECT_EQ(R"(failed:200||{"result":"ok"})",
              heardFrom<std::vector<nk::FileInfo>>(showFiles, [&](auto cb) { api.getFolders(ada, bare, cb); }));
}
