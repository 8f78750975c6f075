/*
 * Checks the full card record and the list reader built on it. One large valid reply is assembled
 * from separate file, note and remark samples, and each case alters a single member of it. The
 * card may sit under a card member or at the root. Most members are required and are tried in
 * reading order, while file, note and last_remark may be empty but must be complete when filled.
 * The list cases then show that the wrapper rule applies to elements as well.
 */
#include "nubokit/model/kwel/cardinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

const std::string kFile = R"({"fsha":"aa","ctime":1,"parent":"p","fsize":2048,"fver":3,"userid":"u","ftype":"file",)"
                          R"("fname":"a.doc","mtime":4,"groupid":"g1","fileid":"f1","creator":{"nickname":"Bob"}})";
// The ids f1, n1 and r1 differ between the three nested samples, so a later check can tell which
// of them survived.
const std::string kNote =
    R"({"ctime":1,"title":"Plan","userid":"u1","groupid":"g1","content":"text","mtime":2,"id":"n1"})";
const std::string kRemark =
    R"({"id":"r1","parentid":"","userid":"u1","creator":{"nickname":"Ann","pic":"p","userid":"u1","utype":"w"},)"
    R"("cardid":"c1","content":"nice","ctime":3,"istop":"0","actions":[]})";

// The editor carries a user wrapper and remarkcount is a text, so the main sample already
// exercises unwrapping and number conversion.
const std::string kCard = R"({"creator":{"userid":"u1","nickname":"Ann"},"title":"a.doc","target_id":"f1",)"
                          R"("detail":"edited","ctype":"file","id":"c1","display":"1","istop":"0",)"
                          R"("editor":{"user":{"userid":"u2","nickname":"Bob"}},"file":)" +
    kFile +
    R"(,"mtime":5,"remarkcount":"3","group_disabled":"0","groupid":"g1","actions":["open","remark"],)"
    R"("icon":"doc.png","note":)" +
    kNote + R"(,"last_remark":)" + kRemark + "}";

// In the order the reader reads them.
const std::vector<RequiredKey> kCardKeys = {
    {"actions", "{}", kNotArray},
    {"creator", "\"Ann\"", kNotObject},
    {"title", "1", kNotString},
    {"target_id", "2", kNotString},
    {"detail", "[]", kNotString},
    {"ctype", "{}", kNotString},
    {"id", "7", kNotString},
    {"display", "true", kNotString},
    {"istop", "false", kNotString},
    {"editor", "5", kNotObject},
    {"mtime", "\"x\"", kNotInt64},
    {"remarkcount", "\"3.0\"", kNotInt64},
    {"group_disabled", "0", kNotString},
    {"groupid", "1", kNotString},
    {"icon", "null", kMissingKey},
};

} // namespace

// The same expectations run over a bare card, a wrapped card and a card whose card member is null.
// A null wrapper counts as absent, so the root is read.
TEST(CardInfo, ReadsEveryFieldFromTheCardWrapperOrTheRoot)
{
    for (const std::string& reply : {kCard, R"({"card":)" + kCard + "}", withMember(kCard, "card", "null")}) {
        SCOPED_TRACE(reply.substr(0, 20));
        const CardInfo card = CardInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("u1", card.creator.userid);
        EXPECT_EQ("a.doc", card.title);
        EXPECT_EQ("f1", card.target_id);
        EXPECT_EQ("edited", card.detail);
        EXPECT_EQ("file", card.ctype);
        EXPECT_EQ("c1", card.id);
        EXPECT_EQ("1", card.display);
        EXPECT_EQ("0", card.istop);
        EXPECT_EQ("Bob", card.editor.nickname) << "the editor's own user wrapper";
        EXPECT_EQ("f1", card.file.fileid);
        EXPECT_EQ("Bob", card.file.creator.nickname);
        EXPECT_EQ(5, card.mtime);
        EXPECT_EQ(3, card.remarkcount);
        EXPECT_EQ("0", card.group_disabled);
        EXPECT_EQ("g1", card.groupid);
        EXPECT_EQ((std::vector<std::string>{"open", "remark"}), card.actions);
        EXPECT_EQ("doc.png", card.icon);
        EXPECT_EQ("Plan", card.note.title);
        EXPECT_EQ("nice", card.last_remark.content);
    }
    // A wrapper that is neither null nor an object fails instead of falling back to the root.
    EXPECT_EQ(kNotObject, failureOf([] { CardInfo::fromJsonObject(*json(R"({"card":"c1"})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { CardInfo::fromJsonObject(*json("[]")); }));
}

// Uses the shared key table, whose rows must stay in step with the reader: moving a read there
// means moving its row. A null icon is reported as missing, and "3.0" is no whole number although
// "3" is.
TEST(CardInfo, RequiredKeysFailInReadOrder)
{
    const auto read = [](const JsonQtValue& v) { CardInfo::fromJsonObject(v); };
    expectRequiredKeys(kCard, kCardKeys, read);
    expectOptionalKeys(kCard, {"file", "note", "last_remark"}, read);
    // The editor and the actions list must be present but may be empty. A single element that is
    // not a text makes the whole read fail, as the 1 in ["a",1] does.
    EXPECT_EQ("", CardInfo::fromJsonObject(*json(withMember(kCard, "editor", "{}"))).editor.userid);
    EXPECT_TRUE(CardInfo::fromJsonObject(*json(withMember(kCard, "actions", "[]"))).actions.empty());
    EXPECT_EQ(kNotString,
              failureOf([] { CardInfo::fromJsonObject(*json(withMember(kCard, "actions", "[\"a\",1]"))); }));
}

// For file, note and last_remark, an empty object or empty array means the same as no member at
// all. An array with an element, or a text, is refused.
TEST(CardInfo, EmptyOptionalMembersKeepTheirDefaults)
{
    struct Case {
        const char* value; // null: the member is left out
        const char* failure;
    };
    const Case cases[] = {
        {nullptr, "<no failure>"},
        {"null", "<no failure>"},
        {"{}", "<no failure>"},
        {"[]", "<no failure>"},
        {"[1]", kNotObject},
        {"\"x\"", kNotObject},
        // Anything else is the member's own record, which then needs its keys.
        {R"({"id":"x"})", kMissingKey},
    };
    for (const char* key : {"file", "note", "last_remark"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(key) + " = " + (c.value ? c.value : "(missing)"));
            // Declared outside the lambda so that the record is still there to inspect after
            // failureOf returns.
            CardInfo card;
            EXPECT_EQ(c.failure,
                      failureOf([&] { card = CardInfo::fromJsonObject(*json(withMember(kCard, key, c.value))); }));
            // After a failure nothing was assigned to the card, so its fields are compared only
            // for the rows that succeed. Wrapping the literal in std::string compares characters,
            // not addresses.
            if (std::string(c.failure) == "<no failure>") {
                // Emptying one member must not disturb the other two. With key "note", note.id is
                // "" while the file still has f1 and the remark still has r1.
                EXPECT_EQ(std::string(key) == "file" ? "" : "f1", card.file.fileid);
                EXPECT_EQ(std::string(key) == "note" ? "" : "n1", card.note.id);
                EXPECT_EQ(std::string(key) == "last_remark" ? "" : "r1", card.last_remark.id);
            }
        }
    }
}

// The failing element has a boolean istop, so the card reader's own failure must come through the
// list reader unchanged.
TEST(CardInfos, CardsListOfWrappedOrBareCards)
{
    expectRequiredList("cards", kCard, withMember(kCard, "istop", "true"), kNotString,
                       listReader<CardInfos, CardInfo>());
    // One list mixes both forms: c2 is wrapped and c1 is bare, and they come out in the order of
    // the array.
    std::vector<CardInfo> cards;
    CardInfos::fromJsonObject(*json(R"({"cards":[{"card":)" + withMember(kCard, "id", "\"c2\"") + "}," + kCard + "]}"),
                              cards);
    ASSERT_EQ(2u, cards.size());
    EXPECT_EQ("c2", cards[0].id);
    EXPECT_EQ("c1", cards[1].id);
}
