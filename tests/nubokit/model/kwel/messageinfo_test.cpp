/*
 * Feeds one nested JSON message through MessageInfo and a list of them through MessageInfos. The
 * fixture text is read once as it stands. Copies with single members removed, nulled or mistyped
 * are then compared by the exact text of the failure. The helpers in recordcases do the editing
 * and rereading, so the tests supply only tables of keys in the reader's own order.
 */
#include "nubokit/model/kwel/messageinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// ctime is written as text on purpose: the reader accepts "12" and yields the integer 12, so the
// first test covers that conversion too.
const std::string kMessage =
    R"({"content":"Ann remarked","ctime":"12","creator":{"nickname":"Ann","pic":"p.png","userid":"u1","utype":"w"},)"
    R"("group_name":"Team","mtype":"remark","id":"m1",)"
    R"("card":{"note":{"title":"Plan"},"file":{"fname":"a.doc"},"target_id":"f1","id":"c1","ctype":"file"}})";

} // namespace

TEST(MessageInfo, ReadsTheMessageWithItsSenderAndCard)
{
    const MessageInfo message = MessageInfo::fromJsonObject(*json(kMessage));
    EXPECT_EQ("Ann remarked", message.content);
    EXPECT_EQ(12, message.ctime);
    EXPECT_EQ("Ann", message.creator.nickname);
    EXPECT_EQ("p.png", message.creator.pic);
    EXPECT_EQ("u1", message.creator.userid);
    EXPECT_EQ("w", message.creator.utype);
    EXPECT_EQ("Team", message.group_name);
    EXPECT_EQ("remark", message.mtype);
    EXPECT_EQ("m1", message.id);
    EXPECT_EQ("Plan", message.card.note.title);
    EXPECT_EQ("a.doc", message.card.file.fname);
    EXPECT_EQ("f1", message.card.target_id);
    EXPECT_EQ("c1", message.card.id);
    EXPECT_EQ("file", message.card.ctype);

    // The card itself is required, but its note and file are not. With both removed the card still
    // reads, its other fields keep their values and the two nested records stay at their empty
    // defaults.
    const MessageInfo bareCard = MessageInfo::fromJsonObject(
        *json(withMember(withMember(kMessage, "card/note", nullptr), "card/file", nullptr)));
    EXPECT_EQ("", bareCard.card.note.title);
    EXPECT_EQ("", bareCard.card.file.fname);
    EXPECT_EQ("c1", bareCard.card.id);
}

TEST(MessageInfo, RequiredKeysAndNestedRecords)
{
    const auto read = [](const JsonQtValue& v) { MessageInfo::fromJsonObject(v); };
    // A missing or null sender or card fails on the first key of its own reader.
    expectRequiredKeys(kMessage,
                       {{"content", "1", kNotString},
                        {"ctime", "\"1.5\"", kNotInt64},
                        {"creator", "\"Ann\"", kNotObject},
                        {"group_name", "1", kNotString},
                        {"mtype", "1", kNotString},
                        {"id", "1", kNotString},
                        {"card", "[]", kNotObject}},
                       read);
    // Slash paths make withMember edit inside the nested object. The neighbour check also pairs
    // creator/utype with card/target_id, which pins that the sender is read before the card.
    expectRequiredKeys(kMessage,
                       {{"creator/nickname", "1", kNotString},
                        {"creator/userid", "42", kNotString},
                        {"creator/utype", "1", kNotString},
                        {"card/target_id", "1", kNotString},
                        {"card/id", "1", kNotString},
                        {"card/ctype", "1", kNotString}},
                       read);
    // Unlike NoteInfo or RemarkInfo, this reader looks for no wrapper, so a message nested under
    // "message" fails on the missing content key.
    EXPECT_EQ(kMissingKey, failureOf([] { MessageInfo::fromJsonObject(*json(R"({"message":)" + kMessage + "}")); }))
        << "no wrapper";
}

TEST(MessageInfos, MessagesList)
{
    // The bad element has a null creator, so the failure comes from the nested sender reader and
    // still ends the whole list.
    expectRequiredList("messages", kMessage, withMember(kMessage, "creator", "null"), kMissingKey,
                       listReader<MessageInfos, MessageInfo>());
    std::vector<MessageInfo> messages;
    // m2 is placed ahead of m1 so that the checks prove reply order is kept, not an order sorted
    // by id.
    MessageInfos::fromJsonObject(
        *json(R"({"messages":[)" + withMember(kMessage, "id", "\"m2\"") + "," + kMessage + "]}"), messages);
    ASSERT_EQ(2u, messages.size());
    EXPECT_EQ("m2", messages[0].id);
    EXPECT_EQ("m1", messages[1].id);
}
