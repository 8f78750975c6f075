/*
 * Checks the RecoveryInfo reader and the lenient list reader around it. An entry has seven
 * required keys and three optional ones, and numbers may arrive as text or with a fraction. The
 * list may be the reply itself or sit under "fileinfo", and a reply without such an array gives an
 * empty list instead of a failure. Entries inside a list are still held to the strict rules.
 */
#include "nubokit/model/kwel/recoveryinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::RecoveryInfo;

namespace {

// Holds two converted numbers: fsize is text and reads as 2048, while mtime is 4.7 and loses its
// fraction to read as 4.
const std::string kEntry = R"({"fsha":"aa","ctime":1,"parentid":"p1","fsize":"2048","fver":3,"ftype":"file",)"
                           R"("fname":"a.doc","mtime":4.7,"groupid":"g1","fileid":"f1"})";

std::vector<RecoveryInfo> readList(const std::string& reply)
{
    std::vector<RecoveryInfo> entries;
    RecoveryInfos::fromJsonObject(*json(reply), entries);
    return entries;
}

} // namespace

TEST(RecoveryInfo, RequiredAndOptionalKeys)
{
    const RecoveryInfo entry = RecoveryInfo::fromJsonObject(*json(kEntry));
    EXPECT_EQ("aa", entry.fsha);
    EXPECT_EQ(1, entry.ctime);
    EXPECT_EQ("p1", entry.parentid);
    EXPECT_EQ(2048, entry.fsize);
    EXPECT_EQ(3, entry.fver);
    EXPECT_EQ("file", entry.ftype);
    EXPECT_EQ("a.doc", entry.fname);
    EXPECT_EQ(4, entry.mtime);
    EXPECT_EQ("g1", entry.groupid);
    EXPECT_EQ("f1", entry.fileid);

    const auto read = [](const JsonQtValue& v) { RecoveryInfo::fromJsonObject(v); };
    // parentid, groupid and fileid are left out because their absence is accepted, so they would
    // break the missing-key check.
    expectRequiredKeys(kEntry,
                       {{"fsha", "1", kNotString},
                        {"ctime", "\"1.5\"", kNotInt64},
                        {"fsize", "{}", kNotInt64},
                        {"fver", "[]", kNotInt64},
                        {"ftype", "1", kNotString},
                        {"fname", "1", kNotString},
                        {"mtime", "\"x\"", kNotInt64}},
                       read);
    expectOptionalKeys(kEntry, {"parentid", "groupid", "fileid"}, read);
    // Gives the three optional keys three different treatments: removed and null both read as
    // empty text, and the number 7 becomes the text "7".
    const RecoveryInfo bare = RecoveryInfo::fromJsonObject(
        *json(withMember(withMember(withMember(kEntry, "parentid", nullptr), "groupid", "null"), "fileid", "7")));
    EXPECT_EQ("", bare.parentid);
    EXPECT_EQ("", bare.groupid);
    EXPECT_EQ("7", bare.fileid);
}

TEST(RecoveryInfos, BareArrayOrUnderFileinfo)
{
    const std::string two = "[" + kEntry + "," + withMember(kEntry, "fileid", "\"f2\"") + "]";
    // The third reply adds another array beside the list, which must not disturb the reading.
    for (const std::string& reply : {two, R"({"fileinfo":)" + two + "}", R"({"fileinfo":)" + two + R"(,"x":[]})"}) {
        SCOPED_TRACE(reply.substr(0, 14));
        const std::vector<RecoveryInfo> entries = readList(reply);
        ASSERT_EQ(2u, entries.size());
        EXPECT_EQ("f1", entries[0].fileid);
        EXPECT_EQ("f2", entries[1].fileid);
    }
    // A missing, null or mistyped list is not an error here, in contrast to the required lists
    // that expectRequiredList tests.
    for (const char* reply : {"{}", R"({"fileinfo":null})", R"({"fileinfo":{}})", R"({"fileinfo":"x"})", "[]"}) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(readList(reply).empty());
    }
    // Once an array is found, its elements are read strictly: one lacking fsha or one that is a
    // plain number throws out of the list reader.
    EXPECT_EQ(kMissingKey, failureOf([&] { readList("[" + withMember(kEntry, "fsha", nullptr) + "]"); }));
    EXPECT_EQ(kNotObject, failureOf([&] { readList(R"({"fileinfo":[5]})"); }));
}
