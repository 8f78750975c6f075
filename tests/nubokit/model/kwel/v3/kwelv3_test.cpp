// Version entries, reading positions and company members.
#include "nubokit/model/kwel/v3/kwelv3.h"

#include "../recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// The base record has fileid as a number and groupid as text, so one reading covers both forms of
// an id. The reason is a number here and is expected as the text "1" in the struct.
const std::string kHistory = R"({"id":"500002","fileid":200001,"groupid":"300001","parentid":"0","fname":"a.docx",)"
                             R"("fsize":43,"ftype":"file","mtime":1700000100,"store":3,"fver":2,"fsha":"ff",)"
                             R"("storeid":"st","deleted":false,"reason":1})";
// Here id is a number and corpid is text. The modifier added by withPeople has it the other way
// round, with corpid as a number.
const std::string kPerson = R"({"id":100001,"name":"Ada","avatar":"a.png","corpid":"1024"})";

// The modifier is given no id on purpose: a person without one must be read without failure and
// leave modifier_id empty.
std::string withPeople(const std::string& entry)
{
    return withMember(withMember(entry, "creator", kPerson.c_str()), "modifier",
                      R"({"name":"Bo","avatar":"b.png","corpid":42})");
}

// Drops the result, because the callers only care whether reading throws and with which failure.
// As a plain function it can be handed to the key checks as their reader.
void readHistory(const JsonQtValue& entry)
{
    FileHistoryInfo::fromJsonObject(entry);
}

// The file id is not part of the reply. It is passed in beside the reply, and the tests expect it
// back in fileid only when a position was found.
ReadMemoryInfo readMemory(const std::string& reply)
{
    return ReadMemoryInfo::fromJsonObject(*json(reply), "200001");
}

} // namespace

TEST(FileHistoryInfo, ReadsTheFlatRecord)
{
    const FileHistoryInfo entry = FileHistoryInfo::fromJsonObject(*json(withPeople(kHistory)));
    EXPECT_EQ("500002", entry.id);
    EXPECT_EQ("200001", entry.fileid);
    EXPECT_EQ("300001", entry.groupid);
    EXPECT_EQ("0", entry.parentid);
    EXPECT_EQ("a.docx", entry.fname);
    EXPECT_EQ(43, entry.fsize);
    EXPECT_EQ("file", entry.ftype);
    EXPECT_EQ(1700000100, entry.mtime);
    EXPECT_EQ(3, entry.store);
    EXPECT_EQ(2, entry.fver);
    EXPECT_EQ("ff", entry.fsha);
    EXPECT_EQ("st", entry.storeid);
    EXPECT_FALSE(entry.deleted);
    EXPECT_EQ("100001", entry.creator_id);
    EXPECT_EQ("Ada", entry.creator_name);
    EXPECT_EQ("a.png", entry.creator_avatar);
    EXPECT_EQ("1024", entry.creator_corpid);
    // The modifier has no id in the input, so the field stays empty while the name and corpid of
    // the same person are filled.
    EXPECT_EQ("", entry.modifier_id);
    EXPECT_EQ("Bo", entry.modifier_name);
    EXPECT_EQ("42", entry.modifier_corpid);
    // The number 1 arrives as text, yet the key is still checked as an integer: the table in the
    // next test refuses "r" for it.
    EXPECT_EQ("1", entry.reason);
}

TEST(FileHistoryInfo, RequiredKeysAndThePeople)
{
    // Each row holds a key, a value of the wrong kind and the failure it must give. Integers may
    // come as text, but only whole ones, so "1.5" is refused for mtime.
    expectRequiredKeys(kHistory,
                       {{"fname", "1", kNotString},
                        {"fsize", "\"x\"", kNotInt64},
                        {"ftype", "{}", kNotString},
                        {"mtime", "\"1.5\"", kNotInt64},
                        {"store", "[]", kNotInt64},
                        {"fver", "{}", kNotInt64},
                        {"fsha", "1", kNotString},
                        {"storeid", "1", kNotString},
                        {"deleted", "1", kNotBool},
                        {"reason", "\"r\"", kNotInt64}},
                       readHistory);
    // The four ids may be missing from an entry, unlike the keys in the table above.
    expectOptionalKeys(kHistory, {"id", "fileid", "groupid", "parentid"}, readHistory);
    // Text is accepted as a bool whatever its case, while the number 1 is refused by the "deleted"
    // row above.
    EXPECT_TRUE(FileHistoryInfo::fromJsonObject(*json(withMember(kHistory, "deleted", "\"TRUE\""))).deleted);

    // The people's keys are required only when the person is there.
    struct Person {
        const char* value;
        const char* failure;
    };
    // A null person counts as no person. Once there is an object, only its id may be left out:
    // without avatar it fails, and so does a corpid of "10.5", which is text but not a whole
    // number. Anything that is neither null nor an object is refused.
    const Person people[] = {
        {"null", "<no failure>"},
        {R"({"name":"A","avatar":"a","corpid":1})", "<no failure>"},
        {R"({"id":1,"name":"A","corpid":1})", kMissingKey},
        {R"({"id":1,"name":"A","avatar":"a","corpid":"10.5"})", kNotInt64},
        {R"({"id":1,"name":2,"avatar":"a","corpid":1})", kNotString},
        {"\"Ada\"", kNotObject},
    };
    // Both keys run through the same six values, so creator and modifier must keep to the same
    // rules.
    for (const char* key : {"creator", "modifier"}) {
        for (const Person& person : people) {
            SCOPED_TRACE(std::string(key) + "=" + person.value);
            EXPECT_EQ(person.failure, failureOf([&] { readHistory(*json(withMember(kHistory, key, person.value))); }));
        }
    }
    // With no person the corpid must be empty text and not "0", so a reader can tell a missing
    // company from a number.
    const FileHistoryInfo plain = FileHistoryInfo::fromJsonObject(*json(withMember(kHistory, "creator", "null")));
    EXPECT_EQ("", plain.creator_name);
    EXPECT_EQ("", plain.creator_corpid);
}

TEST(FileHistoryInfo, TheListOfHistories)
{
    std::vector<FileHistoryInfo> list;
    FileHistoryInfo::fromJsonObject(*json(R"({"histories":[)" + kHistory + "," + kHistory + "]}"), list);
    EXPECT_EQ(2u, list.size());
    // A missing list, a "histories" that is not an array and a root that is an array all give an
    // empty list without a failure.
    for (const char* none : {"{}", R"({"histories":{}})", R"({"histories":"x"})", "[]"}) {
        std::vector<FileHistoryInfo> empty;
        FileHistoryInfo::fromJsonObject(*json(none), empty);
        EXPECT_TRUE(empty.empty()) << none;
    }
    // One bad entry fails the whole call: the first history is complete, the second has lost its
    // reason because withMember is given nullptr. What the list holds afterwards is not checked.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  FileHistoryInfo::fromJsonObject(
                      *json(R"({"histories":[)" + kHistory + "," + withMember(kHistory, "reason", nullptr) + "]}"),
                      list);
              }));
}

TEST(ReadMemoryInfo, ThePositionAtAnyOfItsThreeLevels)
{
    // Numbers and numeric texts are mixed, so pageindex "12" must become 12 and offset_y "120.25"
    // must become 120.25.
    const std::string data = R"({"pageindex":"12","gcp":340,"edit_gcp":338,"offset_x":0.5,"offset_y":"120.25",)"
                             R"("zoom":"1.5","content_type":"text","view_type":"page"})";
    const std::string position = R"({"type":"pdf","device":"desktop","data":)" + data + "}";
    // Cutting the first character removes the opening brace of data, so its members go on directly
    // after device and no "data" object is left.
    const std::string flat = R"({"type":"pdf","device":"desktop",)" + data.substr(1);
    // The same position in five shapes: in read_memory under value, as value itself, in
    // read_memory at the root, the same with a null value and no "data" object, and spread over
    // the root beside mtime. A null value must not end the search, and all five must give equal
    // results.
    const std::string replies[] = {
        R"({"mtime":5,"value":{"read_memory":)" + position + "}}",
        R"({"mtime":5,"value":)" + position + "}",
        R"({"mtime":5,"read_memory":)" + position + "}",
        R"({"mtime":5,"value":null,"read_memory":)" + flat + "}",
        R"({"mtime":5,)" + flat.substr(1),
    };
    for (const std::string& reply : replies) {
        SCOPED_TRACE(reply);
        const ReadMemoryInfo info = readMemory(reply);
        EXPECT_EQ("200001", info.fileid);
        EXPECT_EQ(5, info.mtime);
        EXPECT_EQ("pdf", info.type);
        EXPECT_EQ(12, info.pageindex);
        EXPECT_EQ(340, info.gcp);
        EXPECT_EQ(338, info.edit_gcp);
        EXPECT_DOUBLE_EQ(0.5, info.offset_x);
        EXPECT_DOUBLE_EQ(120.25, info.offset_y);
        EXPECT_DOUBLE_EQ(1.5, info.zoom);
        EXPECT_EQ("text", info.content_type);
        EXPECT_EQ("page", info.view_type);
        EXPECT_EQ("desktop", info.device);
    }
}

TEST(ReadMemoryInfo, NoPositionMissingValuesAndFailures)
{
    // An mtime of zero or below means that nothing is stored. The rest of the reply is then
    // ignored: pageindex 3 is read as 0, an mtime of -1 becomes 0, and even the file id passed in
    // is left out.
    for (const char* none : {R"({"mtime":0,"value":{"pageindex":3}})", R"({"mtime":-1})"}) {
        SCOPED_TRACE(none);
        const ReadMemoryInfo info = readMemory(none);
        EXPECT_EQ("", info.fileid);
        EXPECT_EQ(0, info.mtime);
        EXPECT_EQ(0, info.pageindex);
        EXPECT_EQ(0, info.gcp);
        EXPECT_EQ(0, info.edit_gcp);
        EXPECT_DOUBLE_EQ(0.0, info.offset_x);
        EXPECT_DOUBLE_EQ(1.0, info.zoom);
    }

    // A stored position without its values, or with "data" that is no object.
    for (const char* bare : {R"({"mtime":"7","value":{"read_memory":{"data":{}}}})",
                             R"({"mtime":7,"value":{"read_memory":{"data":"x"}}})"}) {
        SCOPED_TRACE(bare);
        const ReadMemoryInfo info = readMemory(bare);
        EXPECT_EQ("200001", info.fileid);
        EXPECT_EQ(7, info.mtime);
        // Inside a stored position a missing number is -1, whereas the reply without a position
        // gives 0. Callers can tell the two apart by this, so the defaults must not be merged.
        EXPECT_EQ(-1, info.pageindex);
        EXPECT_EQ(-1, info.gcp);
        EXPECT_EQ(-1, info.edit_gcp);
        EXPECT_DOUBLE_EQ(0.0, info.offset_y);
        EXPECT_DOUBLE_EQ(1.0, info.zoom);
        EXPECT_EQ("", info.type);
    }

    // The mtime is required and must be a whole number. Unlike "data", which may be of another
    // kind without failing, a "value" or "read_memory" that is neither absent nor null must be an
    // object.
    const char* const failures[][2] = {
        {"{}", kMissingKey},
        {R"({"mtime":"1.5"})", kNotInt64},
        {R"({"mtime":1,"value":"stored"})", kNotObject},
        {R"({"mtime":1,"value":{"read_memory":[1]}})", kNotObject},
    };
    for (const auto& failure : failures) {
        EXPECT_EQ(failure[1], failureOf([&] { readMemory(failure[0]); })) << failure[0];
    }
}

TEST(CorpMemberInfo, LenientFieldsAndTheBareList)
{
    // Kinds are converted freely in both directions here: sex 1 and status true become text, while
    // the texts "19900101" and "1001" become integers. The email and phone come from the nested
    // "extends" object.
    const CorpMemberInfo member = CorpMemberInfo::fromJsonObject(
        *json(R"({"nickname":"Bo","avatar":"b.png","sex":1,"status":true,"birthday":"19900101","teamid":3,)"
              R"("corpid":42,"deptid":7,"userid":"1001","role":"member","title":"Engineer","comment":"",)"
              R"("ctime":5,"order":2,"account":"bo","extends":{"email":"bo@x","phone":"138"}})"));
    EXPECT_EQ("Bo", member.nickname);
    EXPECT_EQ("b.png", member.avatar);
    EXPECT_EQ("1", member.sex);
    EXPECT_EQ("true", member.status);
    EXPECT_EQ(19900101, member.birthday);
    EXPECT_EQ(3, member.teamid);
    EXPECT_EQ(42, member.corpid);
    EXPECT_EQ(7, member.deptid);
    EXPECT_EQ(1001, member.userid);
    EXPECT_EQ("member", member.role);
    EXPECT_EQ("Engineer", member.title);
    EXPECT_EQ(5, member.ctime);
    EXPECT_EQ(2, member.order);
    EXPECT_EQ("bo", member.account);
    EXPECT_EQ("bo@x", member.email);
    EXPECT_EQ("138", member.phone);

    // A fractional number is cut to 12, but the text "12.5" is not a whole number and gives 0.
    // Neither case fails, in contrast to the strict integers of the version entries.
    EXPECT_EQ(12, CorpMemberInfo::fromJsonObject(*json(R"({"userid":12.9})")).userid);
    EXPECT_EQ(0, CorpMemberInfo::fromJsonObject(*json(R"({"userid":"12.5"})")).userid);
    EXPECT_EQ("", CorpMemberInfo::fromJsonObject(*json(R"({"extends":"x"})")).email);

    std::vector<CorpMemberInfo> list;
    // A null element is not skipped. It becomes a member with default fields, so positions in the
    // list match those in the reply.
    CorpMemberInfo::fromJsonObject(*json(R"([{"nickname":"A"},null])"), list);
    ASSERT_EQ(2u, list.size());
    EXPECT_EQ("A", list[0].nickname);
    EXPECT_EQ("", list[1].nickname);
    // The list is read only from an array at the root, so members wrapped in an object give an
    // empty list.
    for (const char* none : {"[]", "{}", R"({"members":[{"nickname":"A"}]})"}) {
        std::vector<CorpMemberInfo> empty;
        CorpMemberInfo::fromJsonObject(*json(none), empty);
        EXPECT_TRUE(empty.empty()) << none;
    }
    // Any element other than an object or null fails the call, even after good ones, as "B" does
    // in the third list.
    for (const char* bad : {"[1]", "[[]]", R"([{"nickname":"A"},"B"])"}) {
        EXPECT_EQ(kNotObject, failureOf([&] { CorpMemberInfo::fromJsonObject(*json(bad), list); })) << bad;
    }
}
