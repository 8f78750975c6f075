/*
 * Tests three record readers that share a pattern of required keys. NoteInfo and RemarkInfo look
 * first under a wrapper key and fall back to the root when the wrapper is missing or null, while
 * Editor is read straight from the object and also serves as a remark's creator. Every test reads
 * a valid fixture field by field, then hands the shared table helper one wrong value per key in
 * read order. RemarkInfo adds a table for its nested creator and its array of actions.
 */
#include "nubokit/model/kwel/editor.h"
#include "nubokit/model/kwel/noteinfo.h"
#include "nubokit/model/kwel/remarkinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

const std::string kNote =
    R"({"ctime":1,"title":"Plan","userid":"u1","groupid":"g1","content":"text","mtime":2,"id":"n1"})";
const std::string kEditor = R"({"nickname":"Ann","pic":"p.png","userid":"u1","utype":"w"})";
// Built from kEditor during static initialization. Within one source file that runs in order of
// definition, so kEditor has to stay above this line.
const std::string kRemark = R"({"id":"r1","parentid":"r0","userid":"u1","creator":)" + kEditor +
    R"(,"cardid":"c1","content":"nice","ctime":3,"istop":"0","actions":["reply","delete"]})";

} // namespace

TEST(NoteInfo, RequiredKeysUnderTheNoteWrapper)
{
    // The outer title is a decoy: reading "Plan" proves that the keys come from inside the wrapper
    // and not from the root beside it.
    const NoteInfo note = NoteInfo::fromJsonObject(*json(R"({"title":"outer","note":)" + kNote + "}"));
    EXPECT_EQ(1, note.ctime);
    EXPECT_EQ("Plan", note.title);
    EXPECT_EQ("u1", note.userid);
    EXPECT_EQ("g1", note.groupid);
    EXPECT_EQ("text", note.content);
    EXPECT_EQ(2, note.mtime);
    EXPECT_EQ("n1", note.id);
    // A null wrapper counts as absent, so the note's keys are taken from the root.
    EXPECT_EQ("n1", NoteInfo::fromJsonObject(*json(withMember(kNote, "note", "null"))).id);
    // An integer written as text is converted, so "5" gives 5, whereas "x" in the table below
    // fails with kNotInt64.
    EXPECT_EQ(5, NoteInfo::fromJsonObject(*json(withMember(kNote, "ctime", "\"5\""))).ctime);
    expectRequiredKeys(kNote,
                       {{"ctime", "\"x\"", kNotInt64},
                        {"title", "1", kNotString},
                        {"userid", "1", kNotString},
                        {"groupid", "1", kNotString},
                        {"content", "1", kNotString},
                        {"mtime", "{}", kNotInt64},
                        {"id", "7", kNotString}},
                       [](const JsonQtValue& v) { NoteInfo::fromJsonObject(v); });
    // With neither wrapper nor keys, the root is read as the note and fails on its first key. A
    // wrapper that is present but holds text is an error instead of a reason to fall back, and so
    // is an array as the root.
    EXPECT_EQ(kMissingKey, failureOf([] { NoteInfo::fromJsonObject(*json("{}")); }));
    EXPECT_EQ(kNotObject, failureOf([] { NoteInfo::fromJsonObject(*json(R"({"note":"text"})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { NoteInfo::fromJsonObject(*json("[]")); }));
}

TEST(Editor, FourRequiredTexts)
{
    const Editor editor = Editor::fromJsonObject(*json(kEditor));
    EXPECT_EQ("Ann", editor.nickname);
    EXPECT_EQ("p.png", editor.pic);
    EXPECT_EQ("u1", editor.userid);
    EXPECT_EQ("w", editor.utype);
    expectRequiredKeys(kEditor,
                       {{"nickname", "1", kNotString},
                        {"pic", "1", kNotString},
                        {"userid", "42", kNotString},
                        {"utype", "1", kNotString}},
                       [](const JsonQtValue& v) { Editor::fromJsonObject(v); });
    // A default-constructed value fails as a missing key, not as a wrong kind. The array on the
    // next line is what gives kNotObject.
    EXPECT_EQ(kMissingKey, failureOf([] { Editor::fromJsonObject(JsonQtValue()); }));
    EXPECT_EQ(kNotObject, failureOf([] { Editor::fromJsonObject(*json("[]")); }));
}

TEST(RemarkInfo, RequiredKeysUnderTheRemarkWrapper)
{
    const RemarkInfo remark = RemarkInfo::fromJsonObject(*json(R"({"remark":)" + kRemark + "}"));
    EXPECT_EQ("r1", remark.id);
    EXPECT_EQ("r0", remark.parentid);
    EXPECT_EQ("u1", remark.userid);
    EXPECT_EQ("Ann", remark.creator.nickname);
    EXPECT_EQ("w", remark.creator.utype);
    EXPECT_EQ("c1", remark.cardid);
    EXPECT_EQ("nice", remark.content);
    EXPECT_EQ(3, remark.ctime);
    EXPECT_EQ("0", remark.istop);
    EXPECT_EQ((std::vector<std::string>{"reply", "delete"}), remark.actions);
    EXPECT_EQ("r1", RemarkInfo::fromJsonObject(*json(withMember(kRemark, "remark", "null"))).id);

    // The wrong creator here is text, which is refused as a non-object before any creator key is
    // looked up. Failures inside a creator object are covered by the cases further down.
    expectRequiredKeys(kRemark,
                       {{"id", "1", kNotString},
                        {"parentid", "1", kNotString},
                        {"userid", "1", kNotString},
                        {"creator", "\"Ann\"", kNotObject},
                        {"cardid", "1", kNotString},
                        {"content", "1", kNotString},
                        {"ctime", "\"x\"", kNotInt64},
                        {"istop", "true", kNotString},
                        {"actions", "\"reply\"", kNotArray}},
                       [](const JsonQtValue& v) { RemarkInfo::fromJsonObject(v); });

    // One edit of kRemark: key is set to the JSON text in value, and failure is the full expected
    // message, or "<no failure>" when the edit must be accepted.
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* failure;
    };
    // An empty actions array is valid, but one non-text entry fails the remark even after a good
    // one. An empty creator passes the object check and then fails on its first key. The last case
    // adds a wrapper member that kRemark does not have, which takes precedence over the valid keys
    // at the root.
    const Case cases[] = {
        {"empty actions", "actions", "[]", "<no failure>"},
        {"a number among the actions", "actions", R"(["reply",5])", kNotString},
        {"empty creator", "creator", "{}", kMissingKey},
        {"creator with a numeric user id", "creator", R"({"nickname":"a","pic":"b","userid":1,"utype":"c"})",
         kNotString},
        {"pin state as a number", "istop", "1", kNotString},
        {"remark wrapper as text", "remark", "\"text\"", kNotObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // failureOf returns a std::string, so this compares characters and not the addresses of
        // the two texts.
        EXPECT_EQ(c.failure,
                  failureOf([&] { RemarkInfo::fromJsonObject(*json(withMember(kRemark, c.key, c.value))); }));
    }
    EXPECT_TRUE(RemarkInfo::fromJsonObject(*json(withMember(kRemark, "actions", "[]"))).actions.empty());
}
