// The search records: users with four required texts, a page of files, the switch from "user" or the root.
#include "nubokit/model/kwel/v3/searchv3.h"

#include "../recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// The id and corpid are numbers here and are expected as text, while phone is already text and has
// to be.
const std::string kUser = R"({"id":100002,"name":"Bo","phone":"138","email":"bo@x","avatar":"b.png","corpid":42})";
// The members mix a number, a numeric text and a bool, since mtime "2" must be read as 2 and
// status true as 1.
const std::string kSwitch = R"({"userid":100001,"ctime":1,"mtime":"2","etime":3,"status":true})";
const std::string kFile = R"({"id":101,"groupid":202,"parentid":0,"fname":"a.txt","fsize":2048,"ftype":"file",)"
                          R"("ctime":1,"mtime":2,"store":3,"fver":2,"fsha":"aa11","storeid":"st1","deleted":false})";

} // namespace

TEST(SearchUserInfo, FourRequiredTextsAndIdsAsText)
{
    const SearchUserInfo user = SearchUserInfo::fromJsonObject(*json(kUser));
    EXPECT_EQ("100002", user.id);
    EXPECT_EQ("Bo", user.name);
    EXPECT_EQ("138", user.phone);
    EXPECT_EQ("bo@x", user.email);
    EXPECT_EQ("b.png", user.avatar);
    EXPECT_EQ("42", user.corpid);
    const auto read = [](const JsonQtValue& v) { SearchUserInfo::fromJsonObject(v); };
    // The number 138 is refused for phone because these four texts are not converted, unlike the
    // two ids. A null avatar counts as missing, not as a value of the wrong kind.
    expectRequiredKeys(kUser,
                       {{"name", "1", kNotString},
                        {"phone", "138", kNotString},
                        {"email", "{}", kNotString},
                        {"avatar", "null", kMissingKey}},
                       read);
    expectOptionalKeys(kUser, {"id", "corpid"}, read);

    std::vector<SearchUserInfo> users;
    SearchUserInfos::fromJsonObject(*json(R"({"users":[)" + kUser + "]}"), users);
    EXPECT_EQ(1u, users.size());
    // A "users" member that is not an array is treated like a missing one and gives an empty list.
    for (const char* none : {"{}", R"({"users":[]})", R"({"users":{}})"}) {
        std::vector<SearchUserInfo> empty;
        SearchUserInfos::fromJsonObject(*json(none), empty);
        EXPECT_TRUE(empty.empty()) << none;
    }
    // The second user lacks its phone, and that alone fails the whole reply although the first is
    // complete.
    EXPECT_EQ(kMissingKey, failureOf([&] {
                  SearchUserInfos::fromJsonObject(
                      *json(R"({"users":[)" + kUser + "," + withMember(kUser, "phone", nullptr) + "]}"), users);
              }));
}

TEST(SearchSwitchInfo, ReadFromUserOrFromTheRoot)
{
    // The three replies hold the record under "user", at the root, and at the root beside a null
    // "user". The null must lead back to the root and not to an empty record.
    for (const std::string& reply : {R"({"user":)" + kSwitch + "}", kSwitch, withMember(kSwitch, "user", "null")}) {
        SCOPED_TRACE(reply);
        const SearchSwitchInfo info = SearchSwitchInfo::fromJsonObject(*json(reply));
        EXPECT_EQ("100001", info.userid);
        EXPECT_EQ(1, info.ctime);
        EXPECT_EQ(2, info.mtime);
        EXPECT_EQ(3, info.etime);
        EXPECT_EQ(1, info.status);
    }
    const auto read = [](const JsonQtValue& v) { SearchSwitchInfo::fromJsonObject(v); };
    // These integers are required but may be numeric text. A fraction in text, such as "1.5", is
    // refused and not rounded.
    expectRequiredKeys(kSwitch,
                       {{"ctime", "\"x\"", kNotInt64},
                        {"mtime", "{}", kNotInt64},
                        {"etime", "\"1.5\"", kNotInt64},
                        {"status", "[]", kNotInt64}},
                       read);
    // Without "user" the root itself is taken as the record, so an empty object fails on its first
    // required key.
    EXPECT_EQ(kMissingKey, failureOf([] { SearchSwitchInfo::fromJsonObject(*json("{}")); })) << "the empty reply";
    EXPECT_EQ(kNotObject, failureOf([] { SearchSwitchInfo::fromJsonObject(*json("[]")); }));
}

TEST(SearchFilesResult, OptionalCountsAndFiles)
{
    const SearchFilesResult page =
        SearchFilesResult::fromJsonObject(*json(R"({"status":"1","total":2,"files":[)" + kFile + "]}"));
    EXPECT_EQ(1, page.status);
    EXPECT_EQ(2, page.total);
    ASSERT_EQ(1u, page.files.size());
    EXPECT_EQ("101", page.files[0].id);

    // A reply without any member is a valid empty page, with both counts at 0.
    const SearchFilesResult empty = SearchFilesResult::fromJsonObject(*json("{}"));
    EXPECT_TRUE(empty.files.empty());
    EXPECT_EQ(0, empty.total);
    EXPECT_EQ(0, empty.status);
    // The list may be absent, but an entry that is there must be complete, so an empty object in
    // it fails.
    EXPECT_EQ(kMissingKey, failureOf([] { SearchFilesResult::fromJsonObject(*json(R"({"files":[{}]})")); }));
}
