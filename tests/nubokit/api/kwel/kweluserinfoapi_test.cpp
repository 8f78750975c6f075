// The user-information family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/kweluserinfoapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using operationtest::adaSession;
using operationtest::heardFromVoid;

namespace nk = nubokit;

namespace {

// Spells out the roaming flag as a word. A user whose fields were all missing prints as "||local":
// two empty texts and a flag that is false.
std::string showUser(const nk::KwelUserInfo& user)
{
    return user.userid + "|" + user.nickname + "|" + (user.roamingswitch ? "roaming" : "local");
}

std::string userId(const nk::KwelUserInfo& user)
{
    return user.userid;
}

// Labels the value so that a configuration read as zero still gives a readable result,
// "allow_cache=0", and cannot be mistaken for an empty one.
std::string showConfig(const nk::ClientConfig& config)
{
    return "allow_cache=" + std::to_string(config.allow_cache);
}

class KwelUserInfoApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelUserInfoApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelUserInfoApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // The canned reply is the same whatever user is asked for, so lookups by "G. H/x" and even by
    // an empty nickname expect Grace. Whether the right user was requested is checked through the
    // path and query columns.
    const std::string grace = "ok:100002|Grace|roaming";
    const std::string both = "ok:100001,100002";
    auto users = [&](const std::vector<std::string>& ids) {
        // The ids are copied into the lambda because the callers pass braced lists, whose
        // temporary vector is gone by the time the table runs.
        return list(userId, [&, ids](auto cb) { api.getUsers(ada, ids, cb); });
    };

    // User ids are sent as one comma-joined text, not a JSON array. {"a", "", "b"} becomes "a,,b",
    // with the empty place kept. No ids and one empty id both join to an empty text, so the two
    // cannot be told apart and both go out without a body. Renaming carries its value in the
    // query, where a space becomes %20.
    const std::vector<Case> cases = {
        {"by id",
         "KwelUserInfoApi.getUserById",
         "callback",
         record(showUser, [&](auto cb) { api.getUserById(ada, "100002", cb); }),
         {{"userid", "100002"}},
         "",
         "",
         grace},
        {"the client configuration: fixed values",
         "KwelUserInfoApi.getClientConfig",
         "callback",
         record(showConfig, [&](auto cb) { api.getClientConfig(ada, cb); }),
         {},
         "client_type=android&cfg_key=v1",
         "",
         "ok:allow_cache=1"},
        {"several: one joined text",
         "KwelUserInfoApi.getUsers",
         "callback",
         users({"a", "b", "c"}),
         {},
         "",
         R"({"userids":"a,b,c"})",
         both},
        {"several with an empty id kept",
         "KwelUserInfoApi.getUsers",
         "callback",
         users({"a", "", "b"}),
         {},
         "",
         R"({"userids":"a,,b"})",
         both},
        {"none: no body", "KwelUserInfoApi.getUsers", "callback", users({}), {}, "", "", both},
        {"one empty id: no body", "KwelUserInfoApi.getUsers", "callback", users({""}), {}, "", "", both},
        {"by nickname: lower-case escapes",
         "KwelUserInfoApi.getUserByNickname",
         "callback",
         record(showUser, [&](auto cb) { api.getUserByNickname(ada, "G. H/x", cb); }),
         {},
         "nickname=G%2e%20H%2fx",
         "",
         grace},
        {"by an empty nickname: no query",
         "KwelUserInfoApi.getUserByNickname",
         "callback",
         record(showUser, [&](auto cb) { api.getUserByNickname(ada, "", cb); }),
         {},
         "",
         "",
         grace},
        {"rename: the nickname in the query, no body",
         "KwelUserInfoApi.updateUserNickname",
         "callback",
         none([&](auto cb) { api.updateUserNickname(ada, "Ada L", cb); }),
         {},
         "nickname=Ada%20L",
         "",
         "ok:"},
        {"rename to nothing: neither query nor body",
         "KwelUserInfoApi.updateUserNickname",
         "callback",
         none([&](auto cb) { api.updateUserNickname(ada, "", cb); }),
         {},
         "",
         "",
         "ok:"},
    };
    runCases(cases, {"KwelUserInfoApi"});
}

TEST_F(KwelUserInfoApiTest, AUserIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    // The id of the lookup is a path segment, so a valid one has to stay a single segment, and an
    // empty or dot id must be refused before a request is made.
    runIdCases({
        {"KwelUserInfoApi.getUserById",
         "userid",
         "userId",
         {},
         "",
         [&](const std::string& id) {
             return heardOf<nk::KwelUserInfo>([&](auto cb) { api.getUserById(ada, id, cb); });
         }},
    });
}

TEST_F(KwelUserInfoApiTest, NicknamesWithQuerySyntaxArriveIntact)
{
    using Text = const std::string&;
    // Both operations put the nickname in the query under the same key, but they differ in what
    // they give back: the lookup yields a user through heardOf, the rename has no result and goes
    // through heardFromVoid.
    runTextCases({
        {"lookup", "nickname",
         [&](Text text) { return heardOf<nk::KwelUserInfo>([&](auto cb) { api.getUserByNickname(ada, text, cb); }); }},
        {"rename", "nickname",
         [&](Text text) { return heardFromVoid([&](auto cb) { api.updateUserNickname(ada, text, cb); }); }},
    });
}

TEST_F(KwelUserInfoApiTest, RepliesOtherThanTheCannedOnes)
{
    // Kept in a variable because two replies below are read by the same call, one with the
    // configuration text missing and one with it damaged.
    auto config = record(showConfig, [&](auto cb) { api.getClientConfig(ada, cb); });
    // The configuration comes as JSON inside a JSON text, so it can go wrong at two levels.
    // Without "cfg" the call fails, even if allow_cache stands at the top level; with a "cfg" that
    // does not parse, it succeeds with allow_cache at 0. Similarly, a user without any keys is
    // accepted as an empty record, while a user list must be present, though it may be empty.
    runReplyCases({
        {"a user without any key", "/api/users/100002", "{}",
         record(showUser, [&](auto cb) { api.getUserById(ada, "100002", cb); }), "ok:||local"},
        {"a user list without its list", "/api/users", R"({"result":"ok"})",
         list(userId, [&](auto cb) { api.getUsers(ada, {"a"}, cb); }), R"(failed:200||{"result":"ok"})"},
        {"an empty user list", "/api/users", R"({"users":[]})",
         list(userId, [&](auto cb) { api.getUsers(ada, {"a"}, cb); }), "ok:"},
        {"a configuration without its text", "/api/client_cfg", R"({"allow_cache":1})", config,
         R"(failed:200||{"allow_cache":1})"},
        {"a configuration whose text is no JSON", "/api/client_cfg", R"({"cfg":"{allow_cache"})", config,
         "ok:allow_cache=0"},
    });
}
