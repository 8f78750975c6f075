/*
 * Checks how JSON replies become card, card file and user records. The sample replies at the top
 * are valid, and withMember swaps or removes one member at a time, so a changed result can be
 * blamed on that member. Readers report bad input by throwing, and failureOf turns that into a
 * text to compare. The cases separate required keys, which fail when missing or of the wrong kind,
 * from optional ones, which fall back to defaults. User records also serve as the creator inside a
 * card file, so the wrapper rule checked for users shows up there too.
 */
#include "nubokit/model/kwel/card.h"
#include "nubokit/model/kwel/cardfileinfo.h"
#include "nubokit/model/kwel/kweluserinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

#include <memory>

using namespace recordtest;
using namespace nubokit;

namespace {

const std::string kCard =
    R"({"note":{"title":"Plan"},"file":{"fname":"a.doc"},"target_id":"t1","id":"c1","ctype":"note"})";

// Holds the twelve keys a card file reads plus several it must ignore, such as store and
// remarkcount, so the test can show that the extras stay at their defaults.
const std::string kCardFile =
    R"({"fsha":"aa","ctime":1,"parent":"p","fsize":2048,"fver":3,"userid":"u","ftype":"file",)"
    R"("fname":"a.doc","mtime":4,"groupid":"g","fileid":"f1","user_nickname":"Ann",)"
    R"("store":"s3","storeid":"st","remarkcount":5,"b64fname":"YQ==","result":"ok",)"
    R"("creator":{"userid":"u9","nickname":"Bob"}})";

const std::string kVip = R"({"exp":1,"level":2,"wealth":3,"total_buy":4,"total_cost":5})";

// Kinds are mixed on purpose: thirdid is a number read into text, while activity and regtime are
// texts read into numbers.
const std::string kUser = R"({"thirdid":5,"login_first":1,"utype":2,"activity":"3","userid":42,"regtime":"100",)"
                          R"("last_charge_time":6,"group_status":0,"pic":"p.png","nickname":"Ann","last_login_time":7,)"
                          R"("roamingswitch":1})";

} // namespace

// The note and file parts are optional and forgiving, while target_id, id and ctype must be
// present and be JSON texts.
TEST(Card, OptionalPartsAndRequiredTexts)
{
    const Card card = Card::fromJsonObject(*json(kCard));
    EXPECT_EQ("Plan", card.note.title);
    EXPECT_EQ("a.doc", card.file.fname);
    EXPECT_EQ("t1", card.target_id);
    EXPECT_EQ("c1", card.id);
    EXPECT_EQ("note", card.ctype);

    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* title;
        const char* fname;
    };
    // A part that is missing, null or not an object leaves an empty record instead of failing.
    // Inside a part, texts are converted: a title of 5 reads as "5", whereas the number 2 for the
    // card's own id is refused.
    const Case parts[] = {
        {"no file", "file", nullptr, "Plan", ""},          {"no note", "note", nullptr, "", "a.doc"},
        {"note as text", "note", "\"Plan\"", "", "a.doc"}, {"numeric title", "note", R"({"title":5})", "5", "a.doc"},
        {"null file", "file", "null", "Plan", ""},
    };
    for (const Case& c : parts) {
        SCOPED_TRACE(c.name);
        const Card each = Card::fromJsonObject(*json(withMember(kCard, c.key, c.value)));
        EXPECT_EQ(c.title, each.note.title);
        EXPECT_EQ(c.fname, each.file.fname);
    }
    expectRequiredKeys(kCard, {{"target_id", "1", kNotString}, {"id", "2", kNotString}, {"ctype", "{}", kNotString}},
                       [](const JsonQtValue& v) { Card::fromJsonObject(v); });
    // An absent value and a value of the wrong kind are told apart: the default JsonQtValue counts
    // as a missing key, a text as not an object.
    EXPECT_EQ(kMissingKey, failureOf([] { Card::fromJsonObject(JsonQtValue()); }));
    EXPECT_EQ(kNotObject, failureOf([] { Card::fromJsonObject(JsonQtValue("card")); }));
    // Read directly, the two parts are just as lenient: a number or an array gives empty fields
    // and no failure.
    EXPECT_EQ("", CardNote::fromJsonObject(JsonQtValue(3)).title);
    EXPECT_EQ("", CardFile::fromJsonObject(*json("[]")).fname);
}

// A card file shares its fields with FileInfo but follows stricter rules: there is no fileinfo
// wrapper and no sha1 fallback, and a creator object is required.
TEST(CardFileInfo, FileKeysThenTheCreator)
{
    const CardFileInfo file = CardFileInfo::fromJsonObject(*json(kCardFile));
    EXPECT_EQ("aa", file.fsha);
    EXPECT_EQ(1, file.ctime);
    EXPECT_EQ("p", file.parent);
    EXPECT_EQ(2048, file.fsize);
    EXPECT_EQ(3, file.fver);
    EXPECT_EQ("u", file.userid);
    EXPECT_EQ("file", file.ftype);
    EXPECT_EQ("a.doc", file.fname);
    EXPECT_EQ(4, file.mtime);
    EXPECT_EQ("g", file.groupid);
    EXPECT_EQ("f1", file.fileid);
    EXPECT_EQ("Ann", file.user_nickname);
    EXPECT_EQ("u9", file.creator.userid);
    EXPECT_EQ("Bob", file.creator.nickname);
    EXPECT_EQ("", file.result) << "keys beyond the card file's own are not read";
    EXPECT_EQ("", file.store);
    EXPECT_EQ("", file.storeid);
    EXPECT_EQ(0, file.remarkcount);
    EXPECT_EQ("", file.b64fname);

    const auto read = [](const JsonQtValue& v) { CardFileInfo::fromJsonObject(v); };
    // Rows follow the order in which the keys are read, creator last. Numbers may arrive as text,
    // but the text must be a whole number, so "1.5" for mtime fails while "2048" for fsize is
    // accepted below.
    expectRequiredKeys(kCardFile,
                       {{"fsha", "1", kNotString},
                        {"ctime", "\"x\"", kNotInt64},
                        {"parent", "1", kNotString},
                        {"fsize", "{}", kNotInt64},
                        {"fver", "[]", kNotInt64},
                        {"userid", "1", kNotString},
                        {"ftype", "1", kNotString},
                        {"fname", "1", kNotString},
                        {"mtime", "\"1.5\"", kNotInt64},
                        {"groupid", "1", kNotString},
                        {"fileid", "1", kNotString},
                        {"creator", "\"Bob\"", kNotObject}},
                       read);
    expectOptionalKeys(kCardFile, {"user_nickname"}, read);

    EXPECT_EQ(2048, CardFileInfo::fromJsonObject(*json(withMember(kCardFile, "fsize", "\"2048\""))).fsize);
    // The same reply goes through both readers: with fsha removed and sha1 added, CardFileInfo
    // reports a missing key and FileInfo takes "aa" from sha1.
    const std::string shaOnly = withMember(withMember(kCardFile, "fsha", nullptr), "sha1", "\"aa\"");
    EXPECT_EQ(kMissingKey, failureOf([&] { CardFileInfo::fromJsonObject(*json(shaOnly)); })) << "no sha1 fallback";
    EXPECT_EQ("aa", FileInfo::fromJsonObject(*json(shaOnly)).fsha) << "where the plain file record takes it";
    // The file keys are looked up at the root, so wrapping a valid file under fileinfo hides them.
    EXPECT_EQ(kMissingKey, failureOf([] { CardFileInfo::fromJsonObject(*json(R"({"fileinfo":)" + kCardFile + "}")); }));
    // The creator must be there, but its own keys are optional, and it may carry its own user
    // wrapper.
    EXPECT_EQ("", CardFileInfo::fromJsonObject(*json(withMember(kCardFile, "creator", "{}"))).creator.userid);
    EXPECT_EQ("inner",
              CardFileInfo::fromJsonObject(*json(withMember(kCardFile, "creator", R"({"user":{"nickname":"inner"}})")))
                  .creator.nickname);

    // Destroying a CardFileInfo through a FileInfo pointer is defined only if FileInfo has a
    // virtual destructor, so keep that when changing the base.
    std::unique_ptr<FileInfo> owned = std::make_unique<CardFileInfo>(file);
    EXPECT_EQ("f1", owned->fileid);
}

// User fields are read from the user member when there is one and from the root otherwise. A
// missing or unreadable field takes its default.
TEST(KwelUserInfo, OptionalKeysUnderTheUserWrapper)
{
    // The outer nickname and vip_info are decoys: once the wrapper is chosen, members beside it
    // must not leak into the record.
    const KwelUserInfo user =
        KwelUserInfo::fromJsonObject(*json(R"({"nickname":"outer","vip_info":[],"user":)" + kUser + "}"));
    EXPECT_EQ("5", user.thirdid);
    EXPECT_EQ(1, user.login_first);
    EXPECT_EQ("2", user.utype);
    EXPECT_EQ(3, user.activity);
    EXPECT_EQ("42", user.userid);
    EXPECT_EQ(100, user.regtime);
    EXPECT_EQ(6, user.last_charge_time);
    EXPECT_EQ("0", user.group_status);
    EXPECT_EQ("p.png", user.pic);
    EXPECT_EQ("Ann", user.nickname);
    EXPECT_EQ(7, user.last_login_time);
    EXPECT_TRUE(user.roamingswitch);
    EXPECT_TRUE(user.vip_info.vip.has_ad) << "no membership block read: a vip_info beside the wrapper is ignored";

    EXPECT_EQ("Ann", KwelUserInfo::fromJsonObject(*json(withMember(kUser, "user", "null"))).nickname);
    // No value at all gives a default user, but an array in its place fails.
    EXPECT_EQ("", KwelUserInfo::fromJsonObject(JsonQtValue()).nickname);
    EXPECT_EQ(0, KwelUserInfo::fromJsonObject(*json(withMember(kUser, "regtime", "\"soon\""))).regtime);
    EXPECT_EQ(kNotObject, failureOf([] { KwelUserInfo::fromJsonObject(*json("[]")); }));

    struct Case {
        const char* value;
        bool on;
    };
    // The switch is on when the value reads as exactly 1, not when it is merely non-zero: 1.5
    // counts as 1 and turns it on, 2 leaves it off, and the text "on" is not a number.
    const Case switches[] = {{"1", true},  {"true", true},   {"\"1\"", true},   {"1.5", true},  {"0", false},
                             {"2", false}, {"false", false}, {"\"on\"", false}, {"null", false}};
    for (const Case& c : switches) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.on, KwelUserInfo::fromJsonObject(*json(withMember(kUser, "roamingswitch", c.value))).roamingswitch);
    }
    EXPECT_FALSE(KwelUserInfo::fromJsonObject(*json(withMember(kUser, "roamingswitch", nullptr))).roamingswitch);
}

// The membership block may be absent or null, which leaves has_ad at its default of true. A level
// 2 block turns it off.
TEST(KwelUserInfo, MembershipBlock)
{
    const KwelUserInfo member = KwelUserInfo::fromJsonObject(*json(withMember(kUser, "vip_info", kVip.c_str())));
    EXPECT_EQ(2, member.vip_info.level);
    EXPECT_FALSE(member.vip_info.vip.has_ad);
    EXPECT_TRUE(KwelUserInfo::fromJsonObject(*json(withMember(kUser, "vip_info", "null"))).vip_info.vip.has_ad);

    struct Case {
        const char* value;
        const char* failure;
    };
    // Once a non-null block is given it must be a complete object: an empty one lacks its keys,
    // and a text or a filled array is the wrong kind.
    for (const Case& c : {Case{"{}", kMissingKey}, Case{"\"gold\"", kNotObject}, Case{"[1]", kNotObject}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.failure,
                  failureOf([&] { KwelUserInfo::fromJsonObject(*json(withMember(kUser, "vip_info", c.value))); }));
    }
}
