/*
 * Covers two generations of roaming records, the list readers for each, and a reply that combines
 * a roaming record with a file record. One fixture and one ordered key table serve both
 * generations, and expectRoamingFields checks the fields they share. The differences lie around
 * the record: the older reader unwraps "roaminginfo" and takes "result" from beside it, while the
 * V3 reader takes the object as it is and adds keys of its own. The list tests show that each
 * generation finds its array, and reports its absence, in a different way.
 */
#include "nubokit/model/kwel/roaminginfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

#include <memory>

using namespace recordtest;
using nubokit::RoamingInfo;
using nubokit::RoamingInfoV3;

namespace {

// The last four members, from moved_to_group on, are the optional ones and so have no row in
// kRoamingKeys.
const std::string kRoaming =
    R"({"roamingid":"r1","fileid":"f1","app_type":"wps","operation":"open","name":"a.doc",)"
    R"("original_device_id":"d1","original_device_name":"n1","original_device_type":"t1","current_device_id":"d2",)"
    R"("current_device_type":"t2","current_device_name":"n2","ctime":11,"collection_time":12,"file_ctime":13,)"
    R"("status":"ok","path":"/home/a.doc","size":1024,"userid":"u1","is_tmp":1,"file_src":"cloud",)"
    R"("moved_to_group":"g9","external":"ext","deleted":1,"mtime":14})";

// In the order the reader reads them: "current_device_type" comes before "current_device_name".
const std::vector<RequiredKey> kRoamingKeys = {
    {"roamingid", "1", kNotString},
    {"fileid", "2", kNotString},
    {"app_type", "true", kNotString},
    {"operation", "{}", kNotString},
    {"name", "[]", kNotString},
    {"original_device_id", "5", kNotString},
    {"original_device_name", "5", kNotString},
    {"original_device_type", "5", kNotString},
    {"current_device_id", "5", kNotString},
    {"current_device_type", "5", kNotString},
    {"current_device_name", "5", kNotString},
    {"ctime", "\"10.5\"", kNotInt64},
    {"collection_time", "{}", kNotInt64},
    {"file_ctime", "[]", kNotInt64},
    {"status", "5", kNotString},
    {"path", "5", kNotString},
    {"size", "\"big\"", kNotInt64},
    {"userid", "42", kNotString},
    {"is_tmp", "\"yes\"", kNotInt64},
    {"file_src", "5", kNotString},
};

// Takes the base type, so a RoamingInfoV3 can be passed too. result is not checked here because it
// depends on how the record was wrapped; callers compare it themselves where it matters.
void expectRoamingFields(const RoamingInfo& info)
{
    EXPECT_EQ("r1", info.roamingid);
    EXPECT_EQ("f1", info.fileid);
    EXPECT_EQ("wps", info.app_type);
    EXPECT_EQ("open", info.operation);
    EXPECT_EQ("a.doc", info.name);
    EXPECT_EQ("d1", info.original_device_id);
    EXPECT_EQ("n1", info.original_device_name);
    EXPECT_EQ("t1", info.original_device_type);
    EXPECT_EQ("d2", info.current_device_id);
    EXPECT_EQ("n2", info.current_device_name);
    EXPECT_EQ("t2", info.current_device_type);
    EXPECT_EQ(11, info.ctime);
    EXPECT_EQ(12, info.collection_time);
    EXPECT_EQ(13, info.file_ctime);
    EXPECT_EQ("ok", info.status);
    EXPECT_EQ("/home/a.doc", info.path);
    EXPECT_EQ(1024, info.size);
    EXPECT_EQ("u1", info.userid);
    EXPECT_TRUE(info.is_tmp);
    EXPECT_EQ("cloud", info.file_src);
    EXPECT_EQ("g9", info.moved_to_group);
    EXPECT_EQ("ext", info.external);
    EXPECT_TRUE(info.deleted);
    EXPECT_EQ(14, info.mtime);
}

} // namespace

TEST(RoamingInfo, WrappedAndBareRepliesGiveTheSameRecord)
{
    // result sits next to the wrapper, so the reader must take it from the root and the remaining
    // fields from inside "roaminginfo".
    const RoamingInfo wrapped = RoamingInfo::fromJsonObject(*json(R"({"result":"ok","roaminginfo":)" + kRoaming + "}"));
    EXPECT_EQ("ok", wrapped.result);
    expectRoamingFields(wrapped);

    const RoamingInfo bare = RoamingInfo::fromJsonObject(*json(kRoaming));
    EXPECT_EQ("", bare.result);
    expectRoamingFields(bare);

    // A null wrapper counts as no wrapper: the fields come from the root, as in the bare reply.
    const RoamingInfo nullWrapper = RoamingInfo::fromJsonObject(*json(withMember(kRoaming, "roaminginfo", "null")));
    expectRoamingFields(nullWrapper);

    // An array is refused as the wrong kind, while a default-constructed value gets as far as the
    // first key and fails there.
    EXPECT_EQ(kNotObject, failureOf([] { RoamingInfo::fromJsonObject(*json("[]")); }));
    EXPECT_EQ(kMissingKey, failureOf([] { RoamingInfo::fromJsonObject(JsonQtValue()); }));
}

TEST(RoamingInfo, RequiredKeysFailInReadOrder)
{
    const auto read = [](const JsonQtValue& reply) { RoamingInfo::fromJsonObject(reply); };
    expectRequiredKeys(kRoaming, kRoamingKeys, read);
    expectOptionalKeys(kRoaming, {"moved_to_group", "external", "deleted", "mtime"}, read);

    // Removes the four optional keys together to see their defaults: empty text, false and 0.
    const RoamingInfo bare = RoamingInfo::fromJsonObject(
        *json(withMember(withMember(withMember(withMember(kRoaming, "moved_to_group", nullptr), "external", nullptr),
                                    "deleted", nullptr),
                         "mtime", nullptr)));
    EXPECT_EQ("", bare.moved_to_group);
    EXPECT_EQ("", bare.external);
    EXPECT_FALSE(bare.deleted);
    EXPECT_EQ(0, bare.mtime);
}

TEST(RoamingInfo, ReadingKindsCoerce)
{
    // Sets one flag to the JSON text in value and names the boolean it must read as.
    struct Case {
        const char* key;
        const char* value;
        bool expected;
    };
    // A flag is true when its value converts to exactly 1: true, 1, "1" and 1.9, which is cut to
    // 1, all qualify, while 2 does not. For the optional deleted flag, text that is no number
    // reads as false. The required is_tmp fails on such text instead, as its row in kRoamingKeys
    // shows.
    const Case flags[] = {
        {"is_tmp", "true", true},     {"is_tmp", "1", true},     {"is_tmp", "\"1\"", true},
        {"is_tmp", "1.9", true},      {"is_tmp", "0", false},    {"is_tmp", "2", false},
        {"is_tmp", "false", false},   {"deleted", "true", true}, {"deleted", "\"1\"", true},
        {"deleted", "\"on\"", false}, {"deleted", "2", false},   {"deleted", "null", false},
    };
    for (const Case& c : flags) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        const RoamingInfo info = RoamingInfo::fromJsonObject(*json(withMember(kRoaming, c.key, c.value)));
        // Wrapping the name in std::string compares characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(c.expected, c.key == std::string("is_tmp") ? info.is_tmp : info.deleted);
    }
    // Text must hold a whole number to pass as an integer, so "1024" is converted and "10.5" is
    // refused.
    EXPECT_EQ(1024, RoamingInfo::fromJsonObject(*json(withMember(kRoaming, "size", "\"1024\""))).size);
    EXPECT_EQ(kNotInt64,
              failureOf([] { RoamingInfo::fromJsonObject(*json(withMember(kRoaming, "size", "\"10.5\""))); }));
    // The optional text fields accept other kinds: a number becomes its digits, and an object or
    // array becomes compact JSON text.
    EXPECT_EQ("42", RoamingInfo::fromJsonObject(*json(withMember(kRoaming, "moved_to_group", "42"))).moved_to_group);
    EXPECT_EQ(R"({"a":[1,"b"]})",
              RoamingInfo::fromJsonObject(*json(withMember(kRoaming, "external", R"({"a":[1,"b"]})"))).external);
    // An optional integer that cannot be converted falls back to 0, where a required one such as
    // ctime would throw.
    EXPECT_EQ(0, RoamingInfo::fromJsonObject(*json(withMember(kRoaming, "mtime", "\"soon\""))).mtime);
}

TEST(RoamingInfoV3, ReadsTheObjectItselfWithTheV3Keys)
{
    // Each withMember call adds one member to the text returned by the call inside it, starting
    // with b64fname and ending with result. The result member is there to prove that the V3 reader
    // ignores it.
    const std::string v3 = withMember(
        withMember(withMember(withMember(withMember(withMember(kRoaming, "b64fname", "\"YQ==\""), "file_src_type", "3"),
                                         "opv", "\"7\""),
                              "summary", "\"text\""),
                   "thumbnail", "\"t.png\""),
        "result", "\"ok\"");
    const RoamingInfoV3 info = RoamingInfoV3::fromJsonObject(*json(v3));
    expectRoamingFields(info);
    EXPECT_EQ("", info.result) << "a v3 record reads no result";
    EXPECT_EQ("YQ==", info.b64fname);
    // Converted from the number 3 to text, while opv below goes the other way, from the text "7"
    // to 7.
    EXPECT_EQ("3", info.file_src_type);
    EXPECT_EQ(7, info.opv);
    EXPECT_EQ("text", info.summary);
    EXPECT_EQ("t.png", info.thumbnail);
    // The plain fixture has none of the V3 keys and still reads, so they are optional, with opv
    // defaulting to 0.
    EXPECT_EQ(0, RoamingInfoV3::fromJsonObject(*json(kRoaming)).opv);

    // The V3 reader does not unwrap, so it looks for roamingid beside "roaminginfo" and finds it
    // missing.
    EXPECT_EQ(kMissingKey,
              failureOf([] { RoamingInfoV3::fromJsonObject(*json(R"({"roaminginfo":)" + kRoaming + "}")); }));
    expectRequiredKeys(kRoaming, kRoamingKeys,
                       [](const JsonQtValue& object) { RoamingInfoV3::fromJsonObject(object); });

    // Destroyed through the base, as lists of either generation may hold them.
    std::unique_ptr<RoamingInfo> owned = std::make_unique<RoamingInfoV3>(info);
    // When the test ends, the object is deleted through a RoamingInfo pointer, which C++ defines
    // only if that class has a virtual destructor.
    EXPECT_EQ("r1", owned->roamingid);
}

TEST(RoamingInfos, RequiredArrayOfRecords)
{
    // Begins with one default record, so the two that are read must land at positions 1 and 2.
    std::vector<RoamingInfo> list(1);
    // The second element is a wrapped record with its own result, which shows that list elements
    // go through the same unwrapping as a single reply.
    RoamingInfos::fromJsonObject(*json(R"({"roaminginfos":[)" + kRoaming + R"(,{"result":"ok","roaminginfo":)" +
                                       withMember(kRoaming, "roamingid", "\"r2\"") + "}]}"),
                                 list);
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("", list[0].roamingid) << "what was there stays in front";
    EXPECT_EQ("r1", list[1].roamingid);
    EXPECT_EQ("r2", list[2].roamingid);
    EXPECT_EQ("ok", list[2].result);

    std::vector<RoamingInfo> none;
    RoamingInfos::fromJsonObject(*json(R"({"roaminginfos":[]})"), none);
    EXPECT_TRUE(none.empty());

    struct Case {
        const char* reply;
        const char* failure;
    };
    // Here the array is required: missing and null fail alike, another kind gives kNotArray, and
    // an element that is not an object fails in the record reader.
    const Case cases[] = {
        {"{}", kMissingKey},
        {R"({"roaminginfos":null})", kMissingKey},
        {R"({"roaminginfos":{}})", kNotArray},
        {R"({"roaminginfos":["text"]})", kNotObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        EXPECT_EQ(c.failure, failureOf([&] { RoamingInfos::fromJsonObject(*json(c.reply), none); }));
    }
}

TEST(RoamingInfosV3, ArrayUnderRoamingsOrTheReplyItself)
{
    const std::string second = withMember(kRoaming, "roamingid", "\"r2\"");
    std::vector<RoamingInfoV3> list;
    // The three calls share one vector and append to it: one record from "roamings", two from a
    // bare array and none from an empty list, which makes three in call order.
    RoamingInfosV3::fromJsonObject(*json(R"({"roamings":[)" + kRoaming + "]}"), list);
    RoamingInfosV3::fromJsonObject(*json("[" + second + "," + kRoaming + "]"), list);
    RoamingInfosV3::fromJsonObject(*json(R"({"roamings":[]})"), list);
    ASSERT_EQ(3u, list.size());
    EXPECT_EQ("r1", list[0].roamingid);
    EXPECT_EQ("r2", list[1].roamingid);
    EXPECT_EQ("r1", list[2].roamingid);

    // Missing, null and mistyped "roamings" share a single failure here, unlike the older list,
    // which separates kMissingKey from kNotArray. The text is also a different one from kNotArray,
    // hence the literal.
    for (const char* reply : {"{}", R"({"roamings":null})", R"({"roamings":{}})"}) {
        SCOPED_TRACE(reply);
        EXPECT_EQ("must be json array!", failureOf([&] { RoamingInfosV3::fromJsonObject(*json(reply), list); }));
    }
    // file_src is the last required key in read order, so the failure shows that elements are
    // checked to the end of the table.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  RoamingInfosV3::fromJsonObject(*json("[" + withMember(kRoaming, "file_src", nullptr) + "]"), list);
              }));
}

TEST(RoamingExistFileInfo, EachPartWhenPresent)
{
    // This record names its parent "parent", not "parentid" as the RecoveryInfo fixture does.
    const std::string file = R"({"fsha":"aa","ctime":1,"parent":"p","fsize":2,"fver":3,"userid":"u","ftype":"file",)"
                             R"("fname":"a","mtime":4,"groupid":"g","fileid":"f1"})";
    // The file part is itself wrapped, with a result of its own. The outer "ok" belongs to the
    // whole reply and must not end up in roaminginfo.result, while "fine" must reach
    // fileinfo.result.
    const auto both = nubokit::RoamingExistFileInfo::fromJsonObject(*json(
        R"({"result":"ok","roaminginfo":)" + kRoaming + R"(,"fileinfo":{"result":"fine","fileinfo":)" + file + "}}"));
    EXPECT_EQ("r1", both.roaminginfo.roamingid);
    EXPECT_EQ("", both.roaminginfo.result);
    EXPECT_EQ("f1", both.fileinfo.fileid);
    EXPECT_EQ("fine", both.fileinfo.result);

    // A null part is skipped and stays at its defaults. The file part is given without an inner
    // wrapper this time, and both forms are accepted.
    const auto fileOnly =
        nubokit::RoamingExistFileInfo::fromJsonObject(*json(R"({"roaminginfo":null,"fileinfo":)" + file + "}"));
    EXPECT_EQ("", fileOnly.roaminginfo.roamingid);
    EXPECT_EQ("f1", fileOnly.fileinfo.fileid);

    // Neither part is required, so even a root that is an array gives a record with both parts
    // empty.
    for (const char* reply : {"{}", "[1]"}) {
        SCOPED_TRACE(reply);
        const auto empty = nubokit::RoamingExistFileInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("", empty.roaminginfo.roamingid);
        EXPECT_EQ("", empty.fileinfo.fileid);
    }
    // Leniency ends once a part is present: its own required keys then apply, and the failure
    // reaches the caller.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  nubokit::RoamingExistFileInfo::fromJsonObject(
                      *json(R"({"roaminginfo":)" + withMember(kRoaming, "roamingid", nullptr) + "}"));
              }));
}
