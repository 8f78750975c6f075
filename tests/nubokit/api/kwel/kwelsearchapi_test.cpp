// The search family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelsearchapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using operationtest::adaSession;

namespace nk = nubokit;
using FileParam = nk::IKwelSearchApi::SearchFileParam;
using RoamingParam = nk::IKwelSearchApi::SearchRoamingParam;

namespace {

// Lists of files are compared by id and order, for example "200001,200002"; the other fields of a
// file are not looked at in this family.
std::string fileId(const nk::FileInfo& file)
{
    return file.fileid;
}

std::string roamingId(const nk::RoamingInfo& info)
{
    return info.roamingid;
}

class KwelSearchApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelSearchApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelSearchApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const std::string files = "ok:200001,200002";
    const std::string roamings = "ok:r-1,r-2";
    const long long zero = 0;
    const long long five = 5;
    const long long twenty = 20;
    FileParam nothing;
    FileParam full;
    // Both the space and the dot are escaped in the query, so "a b.doc" is expected as
    // "a%20b%2edoc".
    full.searchname = "a b.doc";
    // Extensions are joined with plain commas after each has been escaped, giving "doc,xls". The
    // separators themselves stay unescaped.
    full.exts = {"doc", "xls"};
    full.offset = &zero;
    full.count = &twenty;
    full.orderby = "mtime";
    full.order = "desc";
    FileParam edges;
    // An empty entry is kept as an empty place, not skipped, so the result is "%2edoc,,xls" with
    // two commas in a row. The leading dot is escaped, not stripped.
    edges.exts = {".doc", "", "xls"};
    // Present but empty, so "orderby=" is sent. The order beside it is left null and does not
    // appear, which shows that the two are decided separately.
    edges.orderby = "";
    RoamingParam roamingNothing;
    RoamingParam roamingFull;
    roamingFull.name = "report";
    roamingFull.exts = {"docx"};
    roamingFull.offset = &zero;
    roamingFull.count = &twenty;
    // Set last but sent ahead of the offset and the count: the query follows the service's fixed
    // order, name, exts, app_type, sort_time, offset, count, and not the order of these
    // assignments.
    roamingFull.sort_time = &five;
    roamingFull.app_type = "wps";
    // The set is copied into the inner lambda, so the case keeps its own strings and extensions
    // after search returns. Offset and count are pointers, and the copies still lead to the local
    // numbers.
    auto search = [&](const FileParam& param) {
        return list(fileId, [&, param](auto cb) { api.searchFiles(ada, param, cb); });
    };
    auto searchRoaming = [&](const RoamingParam& param) {
        return list(roamingId, [&, param](auto cb) { api.searchRoamingInfos(ada, param, cb); });
    };

    // The group search reuses the full set and expects the very same query as the plain file
    // search; the group id goes into the path instead. A default set yields no query at all, since
    // neither empty strings, an empty extension list nor null pointers are sent.
    const std::vector<Case> cases = {
        {"files, nothing given: no query", "KwelSearchApi.searchFiles", "callback", search(nothing), {}, "", "", files},
        {"files, everything in the service's order",
         "KwelSearchApi.searchFiles",
         "callback",
         search(full),
         {},
         "searchname=a%20b%2edoc&exts=doc,xls&offset=0&count=20&orderby=mtime&order=desc",
         "",
         files},
        {"files: empty extensions kept, dots encoded; an empty order key is sent",
         "KwelSearchApi.searchFiles",
         "callback",
         search(edges),
         {},
         "exts=%2edoc,,xls&orderby=",
         "",
         files},
        {"a group's files, the same query",
         "KwelSearchApi.searchGroupFiles",
         "callback",
         list(fileId, [&](auto cb) { api.searchGroupFiles(ada, "123", full, cb); }),
         {{"groupid", "123"}},
         "searchname=a%20b%2edoc&exts=doc,xls&offset=0&count=20&orderby=mtime&order=desc",
         "",
         files},
        {"roaming records, nothing given",
         "KwelSearchApi.searchRoamingInfos",
         "callback",
         searchRoaming(roamingNothing),
         {},
         "",
         "",
         roamings},
        {"roaming records, everything: the application type after the extensions",
         "KwelSearchApi.searchRoamingInfos",
         "callback",
         searchRoaming(roamingFull),
         {},
         "name=report&exts=docx&app_type=wps&sort_time=5&offset=0&count=20",
         "",
         roamings},
    };
    runCases(cases, {"KwelSearchApi"});
}

TEST_F(KwelSearchApiTest, AGroupIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    // A default parameter set keeps the query empty, so the group id in the path is the one
    // varying part of the request.
    runIdCases({
        {"KwelSearchApi.searchGroupFiles",
         "groupid",
         "groupId",
         {},
         "",
         [&](const std::string& id) {
             return heardOf<std::vector<nk::FileInfo>>(
                 [&](auto cb) { api.searchGroupFiles(ada, id, FileParam(), cb); });
         }},
    });
}

TEST_F(KwelSearchApiTest, OrderTextsWithQuerySyntaxArriveIntact)
{
    using Text = const std::string&;
    // The pointer to member picks which text field receives the value, so the order key and the
    // order share one body. Both fields hold borrowed pointers: text must outlive the search call,
    // which it does because the call is made before this lambda returns.
    auto searchWith = [&](Text text, const char* FileParam::*field) {
        FileParam param;
        param.*field = text.c_str();
        return heardOf<std::vector<nk::FileInfo>>([&](auto cb) { api.searchFiles(ada, param, cb); });
    };
    runTextCases({
        {"order key", "orderby", [&](Text text) { return searchWith(text, &FileParam::orderby); }},
        {"order", "order", [&](Text text) { return searchWith(text, &FileParam::order); }},
        {"name", "searchname",
         [&](Text text) {
             FileParam param;
             // The name is a string that takes its own copy, unlike the pointer fields handled by
             // searchWith, which is why it has a lambda of its own.
             param.searchname = text;
             return heardOf<std::vector<nk::FileInfo>>([&](auto cb) { api.searchFiles(ada, param, cb); });
         }},
        {"roaming application type", "app_type",
         [&](Text text) {
             RoamingParam param;
             param.app_type = text.c_str();
             return heardOf<std::vector<nk::RoamingInfo>>([&](auto cb) { api.searchRoamingInfos(ada, param, cb); });
         }},
    });
}

TEST_F(KwelSearchApiTest, RepliesOtherThanTheCannedOnes)
{
    auto files = list(fileId, [&](auto cb) { api.searchFiles(ada, FileParam(), cb); });
    // A complete file record to be placed in a list. Its id f-9 differs from the canned 200001 and
    // 200002, so a match proves the id was read from this body. It has to be a std::string,
    // because the bodies below are built with + and two plain literals cannot be added.
    const std::string file = R"({"fileid":"f-9","groupid":"g","parent":"0","fname":"n","ftype":"file","fsize":1,)"
                             R"("fver":1,"ctime":1,"mtime":1,"userid":"u","fsha":"s"})";
    // File matches may arrive under "fileinfos" or "files". The second is used when the first is
    // absent, not when it is empty: "fileinfos":[] next to a filled "files" gives "ok:" with no
    // ids. With neither key the search fails despite status 200, so an empty result and a missing
    // list stay distinct.
    runReplyCases({
        {"matches under \"files\"", "/api/files/search", R"({"files":[)" + file + "]}", files, "ok:f-9"},
        {"an empty first list wins over \"files\"", "/api/files/search", R"({"fileinfos":[],"files":[)" + file + "]}",
         files, "ok:"},
        {"no list at all", "/api/files/search", R"({"result":"ok"})", files, R"(failed:200||{"result":"ok"})"},
        {"roaming records without their list", "/api/roaminginfos/search", R"({"result":"ok"})",
         list(roamingId, [&](auto cb) { api.searchRoamingInfos(ada, RoamingParam(), cb); }),
         R"(failed:200||{"result":"ok"})"},
        {"an empty roaming list", "/api/roaminginfos/search", R"({"roaminginfos":[]})",
         list(roamingId, [&](auto cb) { api.searchRoamingInfos(ada, RoamingParam(), cb); }), "ok:"},
    });
}
