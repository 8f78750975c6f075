// The note family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelnoteapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using operationtest::adaSession;

namespace nk = nubokit;

namespace {

// The same id appears in the canned note, so it serves both as the path parameter and as the first
// field expected back.
const std::string NOTE = "n-1";

// Shows the modification time, not the creation time. In "n-1|300001|Plan|First steps|1700000200"
// the last field is mtime.
std::string showNote(const nk::NoteInfo& note)
{
    return note.id + "|" + note.groupid + "|" + note.title + "|" + note.content + "|" + std::to_string(note.mtime);
}

class KwelNoteApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelNoteApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelNoteApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const std::string noteReply = "ok:n-1|300001|Plan|First steps|1700000200";
    // Empty text means "not given": create without content leaves the member out of the body
    // instead of sending an empty string, and a change with neither title nor content sends no
    // body at all. The group id travels in the body of create, so only changing and deleting
    // expect a path parameter.
    const std::vector<Case> cases = {
        {"create",
         "KwelNoteApi.createNote",
         "callback",
         record(showNote, [&](auto cb) { api.createNote(ada, "300001", "Plan", "First steps", cb); }),
         {},
         "",
         R"({"groupid":"300001","title":"Plan","content":"First steps"})",
         noteReply},
        {"create without content",
         "KwelNoteApi.createNote",
         "callback",
         record(showNote, [&](auto cb) { api.createNote(ada, "300001", "Plan", "", cb); }),
         {},
         "",
         R"({"groupid":"300001","title":"Plan"})",
         noteReply},
        {"change both",
         "KwelNoteApi.modifyNote",
         "callback",
         record(showNote, [&](auto cb) { api.modifyNote(ada, NOTE, "Plan B", "Second steps", cb); }),
         {{"noteid", NOTE}},
         "",
         R"({"title":"Plan B","content":"Second steps"})",
         noteReply},
        {"change nothing: no body",
         "KwelNoteApi.modifyNote",
         "callback",
         record(showNote, [&](auto cb) { api.modifyNote(ada, NOTE, "", "", cb); }),
         {{"noteid", NOTE}},
         "",
         "",
         noteReply},
        {"delete",
         "KwelNoteApi.deleteNote",
         "callback",
         text([&](auto cb) { api.deleteNote(ada, NOTE, cb); }),
         {{"noteid", NOTE}},
         "",
         "",
         "ok:note deleted"},
    };
    runCases(cases, {"KwelNoteApi"});
}

TEST_F(KwelNoteApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // createNote has no row because it puts no id in its path. The change is given the title "t"
    // and empty content, while the delete has nothing but its id.
    runIdCases({
        {"KwelNoteApi.modifyNote",
         "noteid",
         "noteId",
         {},
         "",
         [&](Id id) { return heardOf<nk::NoteInfo>([&](auto cb) { api.modifyNote(ada, id, "t", "", cb); }); }},
        {"KwelNoteApi.deleteNote",
         "noteid",
         "noteId",
         {},
         "",
         [&](Id id) { return heardOf<std::string>([&](auto cb) { api.deleteNote(ada, id, cb); }); }},
    });
}

TEST_F(KwelNoteApiTest, RepliesWithoutTheNoteOrTheMessage)
{
    // A delete reply without a message still succeeds, with empty text, but an incomplete note
    // fails. The failure quotes the body with its members in alphabetical order: sent as ctime,
    // title, userid, groupid, content, it comes back as content, ctime, groupid, title, userid.
    // The expected text must therefore follow the sorted order and not the order of the reply.
    runReplyCases({
        {"no message", "/api/notes/n-1", R"({"result":"ok"})", text([&](auto cb) { api.deleteNote(ada, NOTE, cb); }),
         "ok:"},
        {"a note without its id", "/api/notes",
         R"({"note":{"ctime":1,"title":"Plan","userid":"u","groupid":"g","content":""}})",
         record(showNote, [&](auto cb) { api.createNote(ada, "g", "Plan", "", cb); }),
         R"(failed:200||{"note":{"content":"","ctime":1,"groupid":"g","title":"Plan","userid":"u"}})"},
    });
}
