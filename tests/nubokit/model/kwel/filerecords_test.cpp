// The records of the file API's batch, path, history and remark replies.
#include "nubokit/model/kwel/failinfo.h"
#include "nubokit/model/kwel/filepath.h"
#include "nubokit/model/kwel/preversioninfo.h"
#include "nubokit/model/kwel/remarkinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

#include <map>

using namespace recordtest;
using nubokit::FailInfo;
using nubokit::FilePath;
using nubokit::PreVersionInfo;

namespace {

// A complete failure record that the cases vary by one key at a time, so its other values must
// stay valid or a variant would fail for the wrong reason.
const std::string kFailure = R"({"fileid":"f1","result":"fileNotExists","fname":"a.doc","msg":"no such file"})";

// Three values are deliberately not in their final form: "fsize" is a number in text, "isfirst" is
// a truth value in text and "fver" has a fraction. They must come out as 2048, true and 2, so
// tidying them would drop those conversions from the test.
const std::string kVersion = R"({"id":"v1","fileid":"f1","groupid":"g1","userid":"u1","fsize":"2048","mtime":5,)"
                             R"("reason":1,"storid":"s1","user_nickname":"Ada","user_pic":"p.png","isfirst":"true",)"
                             R"("fsha":"aa","fver":2.9})";

const std::string kRemark =
    R"({"id":"r1","parentid":"0","userid":"u1","creator":{"nickname":"Ada","pic":"p","userid":"u1","utype":"u"},)"
    R"("cardid":"c1","content":"hi","ctime":1,"istop":"0","actions":["delete"]})";

// Dereferences the parsed value directly, so the reply has to be well-formed JSON. A failure
// raised by the reader passes through here to the failureOf around the call.
FilePath pathOf(const std::string& reply)
{
    return FilePath::fromJsonObject(*json(reply));
}

} // namespace

TEST(FailInfo, RequiredAndOptionalKeys)
{
    const FailInfo failure = FailInfo::fromJsonObject(*json(kFailure));
    EXPECT_EQ("f1", failure.fileid);
    EXPECT_EQ("fileNotExists", failure.result);
    EXPECT_EQ("a.doc", failure.fname);
    EXPECT_EQ("no such file", failure.msg);
    // Drops the record, because the key checks below only ask whether reading fails and with which
    // text.
    const auto read = [](const JsonQtValue& v) { FailInfo::fromJsonObject(v); };
    // An entry names a key, a mistyped value for it and the failure expected. A number in "result"
    // is refused, while the optional "fileid" would accept one.
    expectRequiredKeys(kFailure, {{"result", "1", kNotString}, {"msg", "[]", kNotString}}, read);
    expectOptionalKeys(kFailure, {"fileid", "fname"}, read);
}

TEST(FailInfos, AMissingListIsNoFailure)
{
    const ListReader read = listReader<FailInfos, FailInfo>();
    EXPECT_EQ(2u, read(*json(R"({"faillist":[)" + kFailure + "," + kFailure + "]}")));
    // Absent, null, an object and a text all count as an empty list here, unlike "preversions" and
    // "remarks", whose lists are required.
    for (const char* reply : {R"({})", R"({"faillist":null})", R"({"faillist":{"a":1}})", R"({"faillist":"x"})"}) {
        EXPECT_EQ(0u, read(*json(reply))) << reply;
    }
    // Passing nullptr to withMember removes the key. The first entry is valid and the second lacks
    // "msg", so one incomplete entry fails the whole list instead of being skipped.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  read(*json(R"({"faillist":[)" + kFailure + "," + withMember(kFailure, "msg", nullptr) + "]}"));
              }));
}

TEST(FilePath, NamesJoinedByBackslashesAndIdsByTheirPrefix)
{
    const FilePath one = pathOf(R"({"path":[{"fname":"doc","fileid":"7"}]})");
    EXPECT_EQ("doc", one.path);
    EXPECT_EQ((std::map<std::string, std::string>{{"doc", "7"}}), one.pathFileIds);

    const FilePath three =
        pathOf(R"({"path":[{"fname":"a","fileid":"1"},{"fname":"b","fileid":"2"},{"fname":"c","fileid":"3"}]})");
    EXPECT_EQ("a\\b\\c", three.path);
    EXPECT_EQ((std::map<std::string, std::string>{{"a\\", "1"}, {"a\\b\\", "2"}, {"a\\b\\c", "3"}}), three.pathFileIds);

    // Elements without an id still get an entry, with empty text, so the map has one key for each
    // of the two path steps.
    const FilePath withoutIds = pathOf(R"({"path":[{"fname":"a"},{"fname":"b"}]})");
    EXPECT_EQ((std::map<std::string, std::string>{{"a\\", ""}, {"a\\b", ""}}), withoutIds.pathFileIds);

    // An empty array is valid and gives an empty path, whereas an absent or null "path" fails as a
    // missing key.
    const FilePath empty = pathOf(R"({"path":[]})");
    EXPECT_EQ("", empty.path);
    EXPECT_TRUE(empty.pathFileIds.empty());

    EXPECT_EQ(kMissingKey, failureOf([] { pathOf(R"({})"); }));
    EXPECT_EQ(kMissingKey, failureOf([] { pathOf(R"({"path":null})"); }));
    EXPECT_EQ(kNotArray, failureOf([] { pathOf(R"({"path":{}})"); }));
    EXPECT_EQ(kMissingKey, failureOf([] { pathOf(R"({"path":[{"fileid":"1"}]})"); }));
    EXPECT_EQ(kNotString, failureOf([] { pathOf(R"({"path":[{"fname":1}]})"); }));
}

TEST(PreVersionInfo, EveryKeyRequired)
{
    const PreVersionInfo version = PreVersionInfo::fromJsonObject(*json(kVersion));
    EXPECT_EQ("v1", version.id);
    EXPECT_EQ("f1", version.fileid);
    EXPECT_EQ("g1", version.groupid);
    EXPECT_EQ("u1", version.userid);
    EXPECT_EQ(2048, version.fsize);
    EXPECT_EQ(5, version.mtime);
    EXPECT_EQ(1, version.reason);
    EXPECT_EQ("s1", version.storid);
    EXPECT_EQ("Ada", version.user_nickname);
    EXPECT_EQ("p.png", version.user_pic);
    EXPECT_TRUE(version.isfirst);
    EXPECT_EQ("aa", version.fsha);
    EXPECT_EQ(2, version.fver);
    // A fraction is refused when it arrives as text, so "1.5" in "fsize" fails, although the bare
    // number 2.9 in "fver" was cut to 2 above.
    expectRequiredKeys(kVersion,
                       {{"id", "1", kNotString},
                        {"fileid", "1", kNotString},
                        {"groupid", "1", kNotString},
                        {"userid", "1", kNotString},
                        {"fsize", "\"1.5\"", kNotInt64},
                        {"mtime", "{}", kNotInt64},
                        {"reason", "\"x\"", kNotInt64},
                        {"storid", "1", kNotString},
                        {"user_nickname", "1", kNotString},
                        {"user_pic", "1", kNotString},
                        {"isfirst", "\"yes\"", kNotBool},
                        {"fsha", "1", kNotString},
                        {"fver", "[]", kNotInt64}},
                       [](const JsonQtValue& v) { PreVersionInfo::fromJsonObject(v); });
}

TEST(PreVersionInfos, TheVersionListIsRequired)
{
    // The arguments are the list's key, a good element, a bad element, the failure the bad one
    // causes and the reader. Here the bad element has lost its "fsha".
    expectRequiredList("preversions", kVersion, withMember(kVersion, "fsha", nullptr), kMissingKey,
                       listReader<PreVersionInfos, PreVersionInfo>());
}

TEST(RemarkInfos, TheRemarkListIsRequired)
{
    expectRequiredList("remarks", kRemark, withMember(kRemark, "creator", nullptr), kMissingKey,
                       listReader<RemarkInfos, nubokit::RemarkInfo>());
}

TEST(FileRecords, OptionalTextsAndElementsThatAreNoObjects)
{
    const FailInfo bare = FailInfo::fromJsonObject(*json(R"({"result":"r","msg":"m"})"));
    EXPECT_EQ("", bare.fileid);
    EXPECT_EQ("", bare.fname);
    const FailInfo numeric = FailInfo::fromJsonObject(*json(withMember(kFailure, "fileid", "7")));
    EXPECT_EQ("7", numeric.fileid) << "an optional text takes a number's text";

    EXPECT_EQ((std::map<std::string, std::string>{{"doc", ""}}), pathOf(R"({"path":[{"fname":"doc"}]})").pathFileIds);
    // The numeric id 7 becomes the text "7", the same leniency as for the failure's "fileid". The
    // "fname" beside it stays strict and refuses a number.
    EXPECT_EQ((std::map<std::string, std::string>{{"doc", "7"}}),
              pathOf(R"({"path":[{"fname":"doc","fileid":7}]})").pathFileIds);
    EXPECT_EQ(kNotObject, failureOf([] { pathOf(R"({"path":["doc"]})"); }));

    // Truth values in text are matched without regard to case, and a real JSON boolean works as
    // well. Other text such as "yes" fails, as the required-key table shows.
    EXPECT_FALSE(PreVersionInfo::fromJsonObject(*json(withMember(kVersion, "isfirst", "\"FALSE\""))).isfirst);
    EXPECT_TRUE(PreVersionInfo::fromJsonObject(*json(withMember(kVersion, "isfirst", "true"))).isfirst);
}
