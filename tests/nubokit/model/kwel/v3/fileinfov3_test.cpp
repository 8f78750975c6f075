/*
 * Checks the version 3 file, access right and permission records, above all which parts of a reply
 * may be absent and which make the read fail. The tests start from a complete file or access right
 * reply and change one member at a time. A nested part such as the creator or the access rights
 * may be left out, but once present it must be complete; labels and highlights tolerate wrong
 * types. The list readers add to a vector owned by the caller and do not clear it first.
 */
#include "nubokit/model/kwel/v3/fileinfov3.h"
#include "nubokit/model/kwel/v3/permission.h"

#include "../recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::FileInfoV3;
using nubokit::UserAcl;

namespace {

// Each right has its own number, so a value stored in the wrong field shows up in the comparison.
// They are integers, not bools.
const std::string kAcl = R"({"read":1,"new_empty":2,"upload":3,"update":4,"rename":5,"move":6,"copy":7,"share":8,)"
                         R"("delete":9,"download":10,"secret":11})";

// Holds the required members plus the optional secure_guid. The nested parts are left out so that
// each test can add just the ones it needs.
const std::string kFile = R"({"id":101,"groupid":202,"parentid":0,"fname":"a.txt","fsize":2048,"ftype":"file",)"
                          R"("ctime":1600000000,"mtime":1600000001,"store":3,"fver":2,"fsha":"aa11","storeid":"st1",)"
                          R"("deleted":false,"secure_guid":"guid"})";

// Drops the record, so the shared key checks can call the reader just for its success or failure.
void readFile(const JsonQtValue& file)
{
    FileInfoV3::fromJsonObject(file);
}

void readAcl(const JsonQtValue& acl)
{
    UserAcl::fromJsonObject(acl);
}

} // namespace

TEST(FileInfoV3, ReadsEveryField)
{
    // Adds the five optional parts to the base file. The creator id is sent as text and the
    // modifier id as a number, because both forms must end up as integers. The second label is no
    // object, yet it must keep its place in the list.
    const std::string full = withMember(
        withMember(withMember(withMember(withMember(kFile, "creator", R"({"id":"7","name":"Ann","avatar":"a.png"})"),
                                         "modifier", R"({"id":8,"name":"Bob","avatar":"b.png"})"),
                              "user_acl", kAcl.c_str()),
                   "labels", R"([{"labelid":5,"name":"red","type":1,"ctime":"9"},"not an object"])"),
        "highlight", R"({"file_content":["x",1,true,null],"file_name":["<em>a</em>"]})");
    const FileInfoV3 file = FileInfoV3::fromJsonObject(*json(full));
    EXPECT_EQ("101", file.id);
    EXPECT_EQ("202", file.groupid);
    EXPECT_EQ("0", file.parentid);
    EXPECT_EQ("a.txt", file.fname);
    EXPECT_EQ(2048, file.fsize);
    EXPECT_EQ("file", file.ftype);
    EXPECT_EQ(1600000000, file.ctime);
    EXPECT_EQ(1600000001, file.mtime);
    EXPECT_EQ(3, file.store);
    EXPECT_EQ(2, file.fver);
    EXPECT_EQ("aa11", file.fsha);
    EXPECT_EQ("st1", file.storeid);
    EXPECT_FALSE(file.deleted);
    EXPECT_EQ("guid", file.secure_guid);
    EXPECT_EQ(7, file.creator_id);
    EXPECT_EQ("Ann", file.creator_name);
    EXPECT_EQ("a.png", file.creator_avatar);
    EXPECT_EQ(8, file.modifier_id);
    EXPECT_EQ("Bob", file.modifier_name);
    EXPECT_EQ("b.png", file.modifier_avatar);
    EXPECT_EQ(1, file.user_acl.read);
    // The JSON key is "delete", which is a reserved word in C++, so the field has another name.
    EXPECT_EQ(9, file.user_acl.remove);
    EXPECT_EQ(11, file.user_acl.secret);
    ASSERT_EQ(2u, file.labels.size());
    EXPECT_EQ("5", file.labels[0].labelid);
    EXPECT_EQ("red", file.labels[0].name);
    // Label fields convert in both directions: the number 1 becomes the text "1" for type, and the
    // text "9" becomes the number 9 for ctime.
    EXPECT_EQ("1", file.labels[0].type);
    EXPECT_EQ(9, file.labels[0].ctime);
    EXPECT_EQ("", file.labels[1].name) << "an element that is not an object gives an empty label";
    // Highlight elements of other types turn into text, and null gives an empty string instead of
    // being skipped.
    EXPECT_EQ((std::vector<std::string>{"x", "1", "true", ""}), file.highlight_file_content);
    EXPECT_EQ((std::vector<std::string>{"<em>a</em>"}), file.highlight_file_name);
}

// Numbers sent as text must be plain whole numbers, so "4.0", "12a" and "1e3" are all refused. The
// deleted flag refuses the number 0, although many readers would take it for false.
TEST(FileInfoV3, RequiredKeysFailInReadOrder)
{
    expectRequiredKeys(kFile,
                       {{"id", "\"4.0\"", kNotInt64},
                        {"groupid", "{}", kNotInt64},
                        {"parentid", "\"root\"", kNotInt64},
                        {"fname", "5", kNotString},
                        {"fsize", "[]", kNotInt64},
                        {"ftype", "1", kNotString},
                        {"ctime", "\"12a\"", kNotInt64},
                        {"mtime", "\"1e3\"", kNotInt64},
                        {"store", "\"s3\"", kNotInt64},
                        {"fver", "{}", kNotInt64},
                        {"fsha", "5", kNotString},
                        {"storeid", "5", kNotString},
                        {"deleted", "0", kNotBool}},
                       readFile);
    expectOptionalKeys(kFile, {"secure_guid"}, readFile);
}

// Ids pass through an integer before they become text, which brings different spellings to one
// form: "+42", "042" and 42.7 all give "42". Leading zeros and signs of the original are therefore
// lost.
TEST(FileInfoV3, IdsKeepTheirDecimalText)
{
    for (const char* id : {"42", "\"42\"", "42.7", "\"+42\"", "\"042\""}) {
        SCOPED_TRACE(id);
        EXPECT_EQ("42", FileInfoV3::fromJsonObject(*json(withMember(kFile, "id", id))).id);
    }
    // The fraction is cut towards zero, so -3.9 gives -3 and not -4.
    EXPECT_EQ("-3", FileInfoV3::fromJsonObject(*json(withMember(kFile, "groupid", "-3.9"))).groupid);
    EXPECT_EQ("1", FileInfoV3::fromJsonObject(*json(withMember(kFile, "parentid", "true"))).parentid);
}

// Text other than true or false throws here, unlike the lenient flags of some other records, which
// would read "yes" as false.
TEST(FileInfoV3, DeletedTakesTrueOrFalseTextInAnyCase)
{
    EXPECT_TRUE(FileInfoV3::fromJsonObject(*json(withMember(kFile, "deleted", "\"TRUE\""))).deleted);
    EXPECT_FALSE(FileInfoV3::fromJsonObject(*json(withMember(kFile, "deleted", "\"False\""))).deleted);
    EXPECT_EQ(kNotBool, failureOf([] { FileInfoV3::fromJsonObject(*json(withMember(kFile, "deleted", "\"yes\""))); }));
}

TEST(FileInfoV3, NestedParts)
{
    // A null creator counts as absent, so its id stays 0 and its name empty. The access rights are
    // absent too and read as 0.
    const FileInfoV3 plain = FileInfoV3::fromJsonObject(*json(withMember(kFile, "creator", "null")));
    EXPECT_EQ(0, plain.creator_id);
    EXPECT_EQ("", plain.creator_name);
    EXPECT_EQ(0, plain.user_acl.read);

    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* failure;
    };
    // An empty creator object is not the same as a null one: it is present, so its keys are
    // required. Labels and highlight are the lenient parts, where a wrong type is ignored without
    // a failure.
    const Case cases[] = {
        {"empty creator", "creator", "{}", kMissingKey},
        {"creator without avatar", "creator", R"({"id":1,"name":"n"})", kMissingKey},
        {"creator name not text", "creator", R"({"id":1,"name":2,"avatar":"a"})", kNotString},
        {"creator as text", "creator", "\"Ann\"", kNotObject},
        {"modifier without id", "modifier", R"({"name":"n","avatar":"a"})", kMissingKey},
        {"acl without secret", "user_acl",
         R"({"read":1,"new_empty":2,"upload":3,"update":4,"rename":5,"move":6,"copy":7,"share":8,"delete":9,"download":10})",
         kMissingKey},
        {"labels as object", "labels", R"({"name":"red"})", "<no failure>"},
        {"highlight as text", "highlight", "\"hit\"", "<no failure>"},
        {"highlight lists not arrays", "highlight", R"({"file_content":"x","file_name":{}})", "<no failure>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure, failureOf([&] { FileInfoV3::fromJsonObject(*json(withMember(kFile, c.key, c.value))); }));
    }
}

TEST(UserAcl, ElevenRequiredFlagsInOrder)
{
    // Sends one right as negative text to show that its sign is kept and that the reader does not
    // limit the range.
    const UserAcl acl = UserAcl::fromJsonObject(*json(withMember(kAcl, "share", "\"-8\"")));
    EXPECT_EQ(1, acl.read);
    EXPECT_EQ(2, acl.new_empty);
    EXPECT_EQ(3, acl.upload);
    EXPECT_EQ(4, acl.update);
    EXPECT_EQ(5, acl.rename);
    EXPECT_EQ(6, acl.move);
    EXPECT_EQ(7, acl.copy);
    EXPECT_EQ(-8, acl.share);
    EXPECT_EQ(9, acl.remove);
    EXPECT_EQ(10, acl.download);
    EXPECT_EQ(11, acl.secret);
    // Leaving out a single right makes the whole read fail, so a partly filled set is not
    // returned.
    expectRequiredKeys(kAcl,
                       {{"read", "{}", kNotInt64},
                        {"new_empty", "\"a\"", kNotInt64},
                        {"upload", "[]", kNotInt64},
                        {"update", "{}", kNotInt64},
                        {"rename", "\"1.0\"", kNotInt64},
                        {"move", "{}", kNotInt64},
                        {"copy", "{}", kNotInt64},
                        {"share", "{}", kNotInt64},
                        {"delete", "{}", kNotInt64},
                        {"download", "{}", kNotInt64},
                        {"secret", "{}", kNotInt64}},
                       readAcl);
    EXPECT_EQ(kNotObject, failureOf([] { UserAcl::fromJsonObject(*json("[]")); }));
}

TEST(FileInfosV3, ReadsTheFilesArray)
{
    // Starts with one default entry to show that the reader appends: one old entry and two new
    // ones make three, and the old one stays first with its empty id.
    std::vector<FileInfoV3> files(1);
    FileInfosV3::fromJsonObject(*json(R"({"files":[)" + kFile + "," + withMember(kFile, "id", "102") + "]}"), files);
    ASSERT_EQ(3u, files.size());
    EXPECT_EQ("", files[0].id);
    EXPECT_EQ("101", files[1].id);
    EXPECT_EQ("102", files[2].id);

    std::vector<FileInfoV3> none;
    // An empty array and an object both add nothing, but an absent or null files key throws a
    // message of its own.
    FileInfosV3::fromJsonObject(*json(R"({"files":[]})"), none);
    FileInfosV3::fromJsonObject(*json(R"({"files":{}})"), none);
    EXPECT_TRUE(none.empty());
    EXPECT_EQ("json error", failureOf([&] { FileInfosV3::fromJsonObject(*json(R"({"fileinfos":[]})"), none); }));
    EXPECT_EQ("json error", failureOf([&] { FileInfosV3::fromJsonObject(*json(R"({"files":null})"), none); }));
    // A bad entry makes the whole call fail with the message of that entry.
    EXPECT_EQ(kNotInt64, failureOf([&] {
                  FileInfosV3::fromJsonObject(*json(R"({"files":[)" + withMember(kFile, "id", "\"x\"") + "]}"), none);
              }));
}

TEST(Permission, IdsStayNumbersAndTheAclIsOptional)
{
    // Sends one id as text and the other with a fraction. Both become integers, 12 and 34, whereas
    // FileInfoV3 keeps its ids as text.
    const std::string entry = R"({"groupid":"12","fileid":34.5,"user_acl":)" + kAcl + "}";
    const nubokit::Permission full = nubokit::Permission::fromJsonObject(*json(entry));
    EXPECT_EQ(12, full.groupid);
    EXPECT_EQ(34, full.fileid);
    EXPECT_EQ(9, full.user_acl.remove);
    // A null and an absent user_acl both leave the rights at 0, so a caller cannot tell them from
    // rights that were sent as 0.
    EXPECT_EQ(0, nubokit::Permission::fromJsonObject(*json(withMember(entry, "user_acl", "null"))).user_acl.read);
    EXPECT_EQ(0, nubokit::Permission::fromJsonObject(*json(withMember(entry, "user_acl", nullptr))).user_acl.read);
    expectRequiredKeys(entry, {{"groupid", "\"g\"", kNotInt64}, {"fileid", "{}", kNotInt64}},
                       [](const JsonQtValue& value) { nubokit::Permission::fromJsonObject(value); });
    // The path with a slash removes a member of the nested object. Access rights that are present
    // but incomplete fail, even though leaving them out altogether is allowed.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  nubokit::Permission::fromJsonObject(*json(withMember(entry, "user_acl/secret", nullptr)));
              }));
}

TEST(Permissions, OptionalListKey)
{
    const std::string entry = R"({"groupid":1,"fileid":2})";
    std::vector<nubokit::Permission> list;
    // Unlike the files list above, an absent or null key is no error here, and neither is an array
    // at the root. The same vector is used throughout, so each reply must add nothing to it.
    for (const char* reply : {"{}", R"({"permission":null})", R"({"permission":{}})", "[]"}) {
        SCOPED_TRACE(reply);
        Permissions::fromJsonObject(*json(reply), list);
        EXPECT_TRUE(list.empty());
    }
    Permissions::fromJsonObject(*json(R"({"permission":[)" + entry + "," + entry + "]}"), list);
    EXPECT_EQ(2u, list.size());
    // Leniency covers the list key but not its entries: one permission without a fileid makes the
    // call throw.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  Permissions::fromJsonObject(*json(R"({"permission":[)" + withMember(entry, "fileid", nullptr) + "]}"),
                                              list);
              }));
}
