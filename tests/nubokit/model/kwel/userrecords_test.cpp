/*
 * Checks the records for roaming lists, users, client configuration and QR login, each built from
 * a JSON reply. Small helpers build the replies from raw JSON text, and the tests then compare
 * fields or failure messages. List entries may come bare or inside a wrapper object, and the
 * client configuration is JSON text held within the JSON reply.
 */
#include "nubokit/model/kwel/clientconfig.h"
#include "nubokit/model/kwel/kweluserinfo.h"
#include "nubokit/model/kwel/qrlogininfo.h"
#include "nubokit/model/kwel/roaminglistinfo.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

const std::string kRoaming =
    R"({"roamingid":"r1","fileid":"f1","app_type":"wps","operation":"open","name":"a.doc",)"
    R"("original_device_id":"d1","original_device_name":"n1","original_device_type":"t1","current_device_id":"d2",)"
    R"("current_device_type":"t2","current_device_name":"n2","ctime":11,"collection_time":12,"file_ctime":13,)"
    R"("status":"ok","path":"/a.doc","size":1024,"userid":"u1","is_tmp":0,"file_src":"cloud"})";

// Both arguments are raw JSON, so a sort time meant as text needs its own quotes: "\"77\"" sends a
// string, "0" a number.
std::string page(const std::string& roaminginfos, const char* sortTime)
{
    return withMember(withMember("{}", "roaminginfos", roaminginfos.c_str()), "sort_time", sortTime);
}

int allowCache(const std::string& cfg)
{
    return ClientConfig::fromJsonObject(*json(withMember("{}", "cfg", cfg.c_str()))).allow_cache;
}

} // namespace

TEST(RoamingListInfo, PageOfRecordsWithItsSortTime)
{
    // The first record is bare and the second sits under roaminginfo; both must give the same kind
    // of entry, in reply order.
    const RoamingListInfo listed = RoamingListInfo::fromJsonObject(*json(
        page("[" + kRoaming + R"(,{"roaminginfo":)" + withMember(kRoaming, "roamingid", "\"r2\"") + "}]", "\"77\"")));
    EXPECT_EQ(77, listed.sort_time);
    ASSERT_EQ(2u, listed.roaminginfos.size());
    EXPECT_EQ("r1", listed.roaminginfos[0].roamingid);
    EXPECT_EQ("r2", listed.roaminginfos[1].roamingid);

    const RoamingListInfo empty = RoamingListInfo::fromJsonObject(*json(page("[]", "0")));
    EXPECT_TRUE(empty.roaminginfos.empty());
    EXPECT_EQ(0, empty.sort_time);
    // A fraction sent as a number is cut to 12, while the text "12.5" fails below.
    EXPECT_EQ(12, RoamingListInfo::fromJsonObject(*json(page("[]", "12.9"))).sort_time);

    struct Case {
        const char* name;
        std::string reply;
        const char* failure;
    };
    // The row with no list and a bad sort time fixes the order of checks: the missing list is
    // reported, not the bad number.
    const Case failures[] = {
        {"sort time with a point", page("[]", "\"12.5\""), kNotInt64},
        {"no sort time", withMember(page("[]", "0"), "sort_time", nullptr), kMissingKey},
        {"no list, no sort time either", "{}", kMissingKey},
        {"no list, bad sort time", withMember(page("[]", "\"x\""), "roaminginfos", nullptr), kMissingKey},
        {"list not an array", page("{}", "0"), kNotArray},
        {"a bad record", page("[" + withMember(kRoaming, "fileid", "1") + "]", "0"), kNotString},
    };
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure, failureOf([&] { RoamingListInfo::fromJsonObject(*json(c.reply)); }));
    }
}

TEST(KwelUsers, UsersListOfWrappedOrBareUsers)
{
    expectRequiredList("users", R"({"userid":"u1"})", R"({"vip_info":{}})", kMissingKey,
                       listReader<KwelUsers, KwelUserInfo>());
    std::vector<KwelUserInfo> users;
    // The userid inside the user wrapper wins over the one beside it.
    KwelUsers::fromJsonObject(*json(R"({"users":[{"user":{"userid":"u2"},"userid":"outer"},{"userid":"u1"}]})"), users);
    ASSERT_EQ(2u, users.size());
    EXPECT_EQ("u2", users[0].userid);
    EXPECT_EQ("u1", users[1].userid);
}

TEST(ClientConfig, CacheSwitchFromTheConfigurationText)
{
    struct Case {
        const char* cfg; // JSON text of the "cfg" string
        int allowCache;
    };
    // The content of cfg is read leniently: broken JSON, an array or an absent key gives 0. The
    // value 4294967297 is 2^32 + 1 and comes out as 1 once narrowed to int.
    const Case cases[] = {
        {R"("{\"allow_cache\":1}")", 1},
        {R"("{\"allow_cache\":true}")", 1},
        {R"("{\"allow_cache\":\"7\"}")", 7},
        {R"("{\"allow_cache\":4294967297}")", 1},
        {R"("{\"allow_cache\":\"yes\"}")", 0},
        {R"("{\"other\":1}")", 0},
        {R"("[{\"allow_cache\":1}]")", 0},
        {R"("{\"allow_cache\":1")", 0},
        {R"("not json")", 0},
        {R"("")", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cfg);
        EXPECT_EQ(c.allowCache, allowCache(c.cfg));
    }
    // That leniency ends at cfg itself, which must be present and be text. The same configuration
    // sent as a plain object fails.
    for (const char* cfg : {static_cast<const char*>(nullptr), "null", "5", R"({"allow_cache":1})"}) {
        SCOPED_TRACE(cfg ? cfg : "(missing)");
        EXPECT_EQ(cfg && std::string(cfg) != "null" ? kNotString : kMissingKey,
                  failureOf([&] { ClientConfig::fromJsonObject(*json(withMember("{}", "cfg", cfg))); }));
    }
}

// The action must be present and be text, but it may be empty, so callers have to handle an empty
// action.
TEST(QrLoginInfo, RequiredAction)
{
    EXPECT_EQ("confirm", QrLoginInfo::fromJsonObject(*json(R"({"action":"confirm"})")).action);
    EXPECT_EQ("", QrLoginInfo::fromJsonObject(*json(R"({"action":""})")).action);
    expectRequiredKeys(R"({"action":"confirm"})", {{"action", "1", kNotString}},
                       [](const JsonQtValue& v) { QrLoginInfo::fromJsonObject(v); });
}
