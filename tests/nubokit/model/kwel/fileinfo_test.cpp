/*
 * Checks the plain file record, its list reader, the record that joins file and roaming details,
 * and two small reply records. A file is read from the fileinfo wrapper or the root, with result
 * taken from the root alone. The list reader looks for its array under several names and appends
 * to the caller's vector. FileExtraInfo lets the value of result decide which other members are
 * read. Across these cases required keys are strict about kind, while optional ones convert what
 * they can.
 */
#include "nubokit/model/kwel/fileextrainfo.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/fileuploadpermission.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::FileInfo;

namespace {

const std::string kFile =
    R"({"fsha":"aa11","ctime":1600000000,"parent":"p1","fsize":2048,"fver":3,"userid":"u1",)"
    R"("ftype":"file","fname":"a.txt","mtime":1600000001,"groupid":"g1","fileid":"f1",)"
    R"("user_nickname":"Ann","store":"s3","storeid":"st1","remarkcount":4,"b64fname":"YS50eHQ="})";

// Drops the returned record, so the key checks can use the reader where only the failure matters.
void readFile(const JsonQtValue& reply)
{
    FileInfo::fromJsonObject(reply);
}

} // namespace

// The result sits beside the wrapper and the file's fields inside it, so a correct read has to use
// both levels.
TEST(FileInfo, ReadsEveryFieldOfAWrappedReply)
{
    const auto reply = json(R"({"result":"ok","fileinfo":)" + kFile + "}");
    const FileInfo file = FileInfo::fromJsonObject(*reply);
    EXPECT_EQ("ok", file.result);
    EXPECT_EQ("aa11", file.fsha);
    EXPECT_EQ(1600000000, file.ctime);
    EXPECT_EQ("p1", file.parent);
    EXPECT_EQ(2048, file.fsize);
    EXPECT_EQ(3, file.fver);
    EXPECT_EQ("u1", file.userid);
    EXPECT_EQ("file", file.ftype);
    EXPECT_EQ("a.txt", file.fname);
    EXPECT_EQ(1600000001, file.mtime);
    EXPECT_EQ("g1", file.groupid);
    EXPECT_EQ("f1", file.fileid);
    EXPECT_EQ("Ann", file.user_nickname);
    EXPECT_EQ("s3", file.store);
    EXPECT_EQ("st1", file.storeid);
    EXPECT_EQ(4, file.remarkcount);
    EXPECT_EQ("YS50eHQ=", file.b64fname);
}

// A missing or null fileinfo sends the reader to the root, but a filled array there fails. The
// result never comes from inside the wrapper, even when the file is read from there.
TEST(FileInfo, WrapperFallsBackToTheReplyAndResultComesOnlyFromTheRoot)
{
    struct Case {
        const char* name;
        std::string reply;
        const char* result;
    };
    const Case cases[] = {
        {"bare file object", kFile, ""},
        {"null wrapper", withMember(withMember(kFile, "fileinfo", "null"), "result", "\"done\""), "done"},
        {"result inside the wrapper is not read", R"({"fileinfo":)" + withMember(kFile, "result", "\"inner\"") + "}",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const FileInfo file = FileInfo::fromJsonObject(*json(c.reply));
        EXPECT_EQ(c.result, file.result);
        EXPECT_EQ("f1", file.fileid);
        EXPECT_EQ("aa11", file.fsha);
    }
    EXPECT_EQ(kNotObject, failureOf([] { FileInfo::fromJsonObject(*json(R"({"fileinfo":[1]})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { FileInfo::fromJsonObject(*json("[1]")); }));
}

// Each row holds a key and a value its reader must refuse, in reading order. Required texts are
// not converted: 42 as a userid fails, though optional texts accept numbers.
TEST(FileInfo, RequiredKeysFailInReadOrder)
{
    expectRequiredKeys(kFile,
                       {{"fsha", "5", kNotString},
                        {"ctime", "\"1.5\"", kNotInt64},
                        {"parent", "7", kNotString},
                        {"fsize", "{}", kNotInt64},
                        {"fver", "[]", kNotInt64},
                        {"userid", "42", kNotString},
                        {"ftype", "true", kNotString},
                        {"fname", "{}", kNotString},
                        {"mtime", "\"x\"", kNotInt64},
                        {"groupid", "1", kNotString},
                        {"fileid", "99", kNotString}},
                       readFile);
    // result is listed as optional because a bare file object has none.
    expectOptionalKeys(kFile, {"result", "user_nickname", "store", "storeid", "remarkcount", "b64fname"}, readFile);
}

// The choice between fsha and sha1 depends on whether the fsha key exists, not on whether it has a
// usable value. A null fsha is therefore still chosen and then reported as missing.
TEST(FileInfo, DigestKeyChoice)
{
    const std::string noFsha = withMember(kFile, "fsha", nullptr);
    EXPECT_EQ("aa11", FileInfo::fromJsonObject(*json(withMember(kFile, "sha1", "\"bb22\""))).fsha) << "fsha wins";
    EXPECT_EQ("bb22", FileInfo::fromJsonObject(*json(withMember(noFsha, "sha1", "\"bb22\""))).fsha);
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  FileInfo::fromJsonObject(*json(withMember(withMember(kFile, "fsha", "null"), "sha1", "\"bb22\"")));
              }))
        << "a null fsha does not fall back to sha1";
    EXPECT_EQ(kMissingKey, failureOf([&] { FileInfo::fromJsonObject(*json(noFsha)); }));
}

// Both required and optional numbers accept whole-number text and drop fractions, so 2048.9 gives
// 2048 and true gives 1. Text that is no number fails for a required key but gives 0 for the
// optional remarkcount.
TEST(FileInfo, ReadingKindsCoerce)
{
    struct Case {
        const char* key;
        const char* value;
        // A pointer to member lets one table address different numeric fields, so a new row needs
        // no new check.
        long long FileInfo::*field;
        long long expected;
    };
    const Case numbers[] = {
        {"fsize", "\"2048\"", &FileInfo::fsize, 2048},
        {"fsize", "2048.9", &FileInfo::fsize, 2048},
        {"fver", "true", &FileInfo::fver, 1},
        {"ctime", "\"-5\"", &FileInfo::ctime, -5},
        {"remarkcount", "\"many\"", &FileInfo::remarkcount, 0},
        {"remarkcount", "2.5", &FileInfo::remarkcount, 2},
    };
    for (const Case& c : numbers) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        EXPECT_EQ(c.expected, FileInfo::fromJsonObject(*json(withMember(kFile, c.key, c.value))).*c.field);
    }
    // Optional texts take the written form of a number or boolean.
    EXPECT_EQ("3", FileInfo::fromJsonObject(*json(withMember(kFile, "store", "3"))).store);
    EXPECT_EQ("true", FileInfo::fromJsonObject(*json(withMember(kFile, "user_nickname", "true"))).user_nickname);
}

// A non-null fileinfos is chosen over files, and a null one is skipped. The name is settled first
// and its kind looked at afterwards.
TEST(FileInfos, ChoosesTheFirstPresentListKey)
{
    const std::string a = withMember(kFile, "fileid", "\"a\"");
    const std::string b = withMember(kFile, "fileid", "\"b\"");
    const std::string c = withMember(kFile, "fileid", "\"c\"");
    struct Case {
        const char* name;
        std::string reply;
        std::vector<std::string> ids;
    };
    // The fileinfo name is also used for a single file, so an object there is no error and adds
    // nothing. An object under files is passed over in the same way.
    const Case cases[] = {
        {"fileinfos", R"({"fileinfos":[)" + a + "," + b + "]}", {"a", "b"}},
        {"null fileinfos falls through to files", R"({"fileinfos":null,"files":[)" + a + "," + b + "]}", {"a", "b"}},
        {"fileinfos wins over files", R"({"fileinfos":[)" + a + R"(],"files":[)" + b + "," + c + "]}", {"a"}},
        {"fileinfo array", R"({"fileinfo":[)" + c + "]}", {"c"}},
        {"a single object under fileinfo adds nothing", R"({"fileinfo":)" + a + "}", {}},
        {"files that is an object adds nothing", R"({"files":{}})", {}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Starts with one blank entry to show that the reader appends. With ids a and b the vector
        // ends up with three entries, and the ids are found from index 1 on.
        std::vector<FileInfo> files(1);
        FileInfos::fromJsonObject(*json(each.reply), files);
        ASSERT_EQ(each.ids.size() + 1, files.size()) << "appends after what was there";
        EXPECT_EQ("", files[0].fileid);
        for (size_t i = 0; i < each.ids.size(); ++i) {
            EXPECT_EQ(each.ids[i], files[i + 1].fileid);
        }
    }
}

// Having no list name at all is a failure with its own text, unlike a name that holds an object. A
// root array gives the same text, since it has no members to look up.
TEST(FileInfos, FailsWithoutAListOrOnABadElement)
{
    std::vector<FileInfo> files;
    EXPECT_EQ("json error", failureOf([&] { FileInfos::fromJsonObject(*json("{}"), files); }));
    EXPECT_EQ("json error", failureOf([&] { FileInfos::fromJsonObject(*json("[]"), files); }));
    // The first file is complete and the second lacks fname, so the element's own failure comes
    // through the list reader.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  FileInfos::fromJsonObject(
                      *json(R"({"files":[)" + kFile + "," + withMember(kFile, "fname", nullptr) + "]}"), files);
              }));
}

// With result "ok" the two nested records are read and the messages ignored. With
// "lightlinkPasswordError" it is the other way round, and for other values only result is kept.
TEST(FileExtraInfo, ReadsByResult)
{
    const std::string roaming = R"({"roamingid":"r1","fileid":"f1","app_type":"w","operation":"open","name":"a",)"
                                R"("original_device_id":"d1","original_device_name":"n1","original_device_type":"t1",)"
                                R"("current_device_id":"d2","current_device_type":"t2","current_device_name":"n2",)"
                                R"("ctime":1,"collection_time":2,"file_ctime":3,"status":"s","path":"/a","size":4,)"
                                R"("userid":"u1","is_tmp":0,"file_src":"src"})";
    // One reply carries all the members, so changing nothing but result shows which of them the
    // reader picks.
    const std::string full =
        R"({"result":"ok","fileinfo":)" + kFile + R"(,"roaminginfo":)" + roaming + R"(,"msg":"m","help_info":"h"})";

    const nubokit::FileExtraInfo ok = nubokit::FileExtraInfo::fromJsonObject(*json(full));
    EXPECT_EQ("ok", ok.result);
    EXPECT_EQ("f1", ok.fileinfo.fileid);
    EXPECT_EQ("r1", ok.roaminginfo.roamingid);
    EXPECT_EQ("", ok.msg);
    EXPECT_EQ("", ok.help_info);

    const auto password =
        nubokit::FileExtraInfo::fromJsonObject(*json(withMember(full, "result", "\"lightlinkPasswordError\"")));
    EXPECT_EQ("m", password.msg);
    EXPECT_EQ("h", password.help_info);
    EXPECT_EQ("", password.fileinfo.fileid);
    EXPECT_EQ("", password.roaminginfo.roamingid);

    // The comparison is case-sensitive: "OK" is stored as it came, but neither branch runs.
    const auto otherCase = nubokit::FileExtraInfo::fromJsonObject(*json(withMember(full, "result", "\"OK\"")));
    EXPECT_EQ("OK", otherCase.result);
    EXPECT_EQ("", otherCase.fileinfo.fileid);
    EXPECT_EQ("", otherCase.msg);

    // Under "ok" the nested records may be null or missing and then stay at their defaults.
    const auto bare = nubokit::FileExtraInfo::fromJsonObject(*json(R"({"result":"ok","fileinfo":null})"));
    EXPECT_EQ("", bare.fileinfo.fileid);
    EXPECT_EQ("", bare.roaminginfo.roamingid);

    // A nested record that is present must be complete, so removing one required key from either
    // fails the whole read.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  nubokit::FileExtraInfo::fromJsonObject(*json(withMember(full, "fileinfo/fileid", nullptr)));
              }));
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  nubokit::FileExtraInfo::fromJsonObject(*json(withMember(full, "roaminginfo/roamingid", nullptr)));
              }));
}

// These small replies never fail for a missing key: absent texts are empty and an absent count is
// 0.
TEST(FileUploadPermissionAndTipsDelete, EveryKeyIsOptional)
{
    const auto empty = nubokit::FileUploadPermission::fromJsonObject(*json("{}"));
    EXPECT_EQ("", empty.result);
    EXPECT_EQ("", empty.msg);
    // A number in msg is turned into text, as with other optional texts.
    const auto numeric = nubokit::FileUploadPermission::fromJsonObject(*json(R"({"result":"ok","msg":12})"));
    EXPECT_EQ("ok", numeric.result);
    EXPECT_EQ("12", numeric.msg);

    EXPECT_EQ(0, nubokit::TipsDelete::fromJsonObject(*json("{}")).affected_rows);
    // Text that is no number gives 0, the same as a missing key, so a caller cannot tell the two
    // apart. Even a root array reads as 0 instead of failing.
    EXPECT_EQ(0, nubokit::TipsDelete::fromJsonObject(*json(R"({"affected_rows":"few"})")).affected_rows);
    EXPECT_EQ(3, nubokit::TipsDelete::fromJsonObject(*json(R"({"affected_rows":"3"})")).affected_rows);
    EXPECT_EQ(0, nubokit::TipsDelete::fromJsonObject(*json("[]")).affected_rows);
}
