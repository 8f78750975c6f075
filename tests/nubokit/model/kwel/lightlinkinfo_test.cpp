/*
 * Checks that a light link is read leniently: whatever value arrives, the reader returns a record,
 * with empty text or 0 where a key is absent or cannot be converted. Replies are parsed with json,
 * changed one key at a time by withMember and passed to LightlinkInfo::fromJsonObject, whose
 * fields are then compared. The list reader applies the same tolerance to its elements, but the
 * list itself is required.
 */
#include "nubokit/model/kwel/lightlinkinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::LightlinkInfo;

namespace {

// "user_count" is sent as a number although its field is text, so 12 must come out as "12". The
// "clicked" beside it stays a number.
const std::string kLink =
    R"({"parent":"p1","url":"https://kwel.localhost/l/s1","fsize":1024,"pic":"p.png","userid":"u1","groupid":"g1",)"
    R"("nickname":"Ann","mtime":11,"ctime":10,"fname":"a.doc","sid":"s1","chkcode":"Ab12","fileid":"f1",)"
    R"("type":"file","user_count":12,"clicked":7,"b64name":"YS5kb2M="})";

} // namespace

TEST(LightlinkInfo, ReadsEveryKeyAsOptional)
{
    const LightlinkInfo link = LightlinkInfo::fromJsonObject(*json(kLink));
    EXPECT_EQ("p1", link.parent);
    EXPECT_EQ("https://kwel.localhost/l/s1", link.url);
    EXPECT_EQ(1024, link.fsize);
    EXPECT_EQ("p.png", link.pic);
    EXPECT_EQ("u1", link.userid);
    EXPECT_EQ("g1", link.groupid);
    EXPECT_EQ("Ann", link.nickname);
    EXPECT_EQ(11, link.mtime);
    EXPECT_EQ(10, link.ctime);
    EXPECT_EQ("a.doc", link.fname);
    EXPECT_EQ("s1", link.sid);
    EXPECT_EQ("Ab12", link.chkcode);
    EXPECT_EQ("f1", link.fileid);
    EXPECT_EQ("file", link.type);
    EXPECT_EQ("12", link.user_count);
    EXPECT_EQ(7, link.clicked);
    EXPECT_EQ("YS5kb2M=", link.b64name) << "kept as received";

    // A constructed link starts with -1 in "clicked", but a parsed one without the key gets 0, so
    // -1 can only mean that no reply has been read into the record.
    EXPECT_EQ(-1, LightlinkInfo().clicked);
    // An array at the root reads like an empty object. A link nested under "link" is not looked
    // for, so its "sid" stays unread.
    for (const char* reply : {"{}", "[1,2]", R"({"link":{"sid":"s1"}})"}) {
        SCOPED_TRACE(reply);
        const LightlinkInfo empty = LightlinkInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("", empty.sid);
        EXPECT_EQ("", empty.user_count);
        EXPECT_EQ(0, empty.fsize);
        EXPECT_EQ(0, empty.mtime);
        EXPECT_EQ(0, empty.ctime);
        EXPECT_EQ(0, empty.clicked) << "parsed, not built";
    }
    EXPECT_EQ(0, LightlinkInfo::fromJsonObject(JsonQtValue(5)).clicked);
}

TEST(LightlinkInfo, MistypedKeysFallBackInsteadOfFailing)
{
    // The pointer to member lets one loop check different fields: a row names the key to replace,
    // the JSON to put there, the field to look at and the expected text.
    struct TextCase {
        const char* key;
        const char* value;
        std::string LightlinkInfo::*field;
        const char* text;
    };
    // Numbers and booleans become their JSON text and null becomes empty text. An object is kept
    // as its compact JSON, so {"a":1} comes back character for character.
    const TextCase texts[] = {
        {"user_count", "\"12\"", &LightlinkInfo::user_count, "12"},
        {"sid", "123", &LightlinkInfo::sid, "123"},
        {"sid", "null", &LightlinkInfo::sid, ""},
        {"chkcode", "true", &LightlinkInfo::chkcode, "true"},
        {"fname", "{\"a\":1}", &LightlinkInfo::fname, "{\"a\":1}"},
    };
    for (const TextCase& c : texts) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        EXPECT_EQ(c.text, LightlinkInfo::fromJsonObject(*json(withMember(kLink, c.key, c.value))).*c.field);
    }

    struct NumberCase {
        const char* key;
        const char* value;
        long long LightlinkInfo::*field;
        long long number;
    };
    // The text "10.5" gives 0 because it is not a whole number, whereas the bare 1.9 is cut to 1.
    // A boolean true counts as 1, and an object, null or a word gives 0.
    const NumberCase numbers[] = {
        {"fsize", "\"1024\"", &LightlinkInfo::fsize, 1024}, {"fsize", "\"10.5\"", &LightlinkInfo::fsize, 0},
        {"fsize", "1.9", &LightlinkInfo::fsize, 1},         {"clicked", "true", &LightlinkInfo::clicked, 1},
        {"clicked", "{}", &LightlinkInfo::clicked, 0},      {"clicked", "null", &LightlinkInfo::clicked, 0},
        {"mtime", "\"soon\"", &LightlinkInfo::mtime, 0},
    };
    for (const NumberCase& c : numbers) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.value);
        EXPECT_EQ(c.number, LightlinkInfo::fromJsonObject(*json(withMember(kLink, c.key, c.value))).*c.field);
    }
}

TEST(LightlinkInfos, LightlinksListInReplyOrder)
{
    // The "bad" element is an empty array and is expected to cause no failure, since the link
    // reader accepts it.
    expectRequiredList("lightlinks", kLink, "[]", "<no failure>", listReader<LightlinkInfos, LightlinkInfo>());
    std::vector<LightlinkInfo> links;
    // The 5 in the middle is not dropped: it yields an empty link, so positions in the vector
    // still match those in the reply.
    LightlinkInfos::fromJsonObject(*json(R"({"lightlinks":[{"sid":"s2"},5,{"sid":"s1"}]})"), links);
    ASSERT_EQ(3u, links.size());
    EXPECT_EQ("s2", links[0].sid);
    EXPECT_EQ("", links[1].sid) << "an element that is not an object reads as an empty link";
    EXPECT_EQ("s1", links[2].sid);
}
