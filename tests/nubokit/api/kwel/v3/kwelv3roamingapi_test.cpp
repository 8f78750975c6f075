// The v3 roaming family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3roamingapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

// Tests listing the roaming entries with optional filters and removing them by one id or by
// several. Calls are paired with the request they must send and the outcome they must report, then
// the listing is run again on replies of other shapes. An entry is shown as its id and opv, such
// as "700001:2", so both fields must be read for a row to pass.
std::string roamingOf(const nk::RoamingInfoV3& roaming)
{
    return roaming.roamingid + ":" + std::to_string(roaming.opv);
}

class KwelV3RoamingApiTest : public KwelV3Test {
protected:
    KwelV3RoamingApi api;
};

} // namespace

TEST_F(KwelV3RoamingApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // The number filters are passed by address, and null leaves one out of the query. The closures
    // refer to these locals, so they must outlive the runCases call.
    const long long mtime = 1700000000;
    const long long count = 20;
    const long long starred = 1;
    const std::vector<std::string> noIds;
    // For the text filters null and empty differ: null sends nothing, while "" sends "ext=" with
    // no value. The mtime filter goes out under the name max_mtime.
    const std::vector<Case> cases = {
        {"no filter, no query",
         "KwelV3RoamingApi.getRoaming",
         "callback",
         list(roamingOf, [&](auto cb) { api.getRoaming(ada, nullptr, nullptr, nullptr, nullptr, nullptr, cb); }),
         {},
         "",
         "",
         "ok:700001:2"},
        {"every filter, in order; comma lists kept, spaces encoded",
         "KwelV3RoamingApi.getRoaming",
         "callback",
         list(roamingOf, [&](auto cb) { api.getRoaming(ada, &mtime, &count, "docx,pdf", "w ps", &starred, cb); }),
         {},
         "max_mtime=1700000000&count=20&ext=docx,pdf&app_type=w%20ps&starred=1",
         "",
         "ok:700001:2"},
        {"empty texts go empty",
         "KwelV3RoamingApi.getRoaming",
         "callback",
         list(roamingOf, [&](auto cb) { api.getRoaming(ada, nullptr, nullptr, "", AWKWARD_ID.c_str(), nullptr, cb); }),
         {},
         "ext=&app_type=" + AWKWARD_SEGMENT,
         "",
         "ok:700001:2"},
        {"remove one",
         "KwelV3RoamingApi.deleteRoaming",
         "callback",
         none([&](auto cb) { api.deleteRoaming(ada, std::string("700001"), cb); }),
         {{"id", "700001"}},
         "",
         "",
         "ok:"},
        {"remove several",
         "KwelV3RoamingApi.deleteRoaming(ids)",
         "callback",
         none([&](auto cb) {
             // The explicit vector type picks the overload that sends a body; a std::string picks
             // the one with the id in the path. "7x" is sent as its leading number, 7.
             api.deleteRoaming(ada, std::vector<std::string>{"700001", "7x"}, cb);
         }),
         {},
         "",
         R"({"fileids":[700001,7]})",
         "ok:"},
        {"remove none",
         "KwelV3RoamingApi.deleteRoaming(ids)",
         "callback",
         none([&](auto cb) { api.deleteRoaming(ada, noIds, cb); }),
         {},
         "",
         R"({"fileids":[]})",
         "ok:"},
    };
    runCases(cases, {"KwelV3RoamingApi"});
    // An empty id no longer removes the whole list.
    runIdCases({{"KwelV3RoamingApi.deleteRoaming", "id", "id", {}, "", [&](const std::string& id) {
                     // The id is a std::string here, so this is the single-id overload.
                     return heardFromVoid([&](auto cb) { api.deleteRoaming(ada, id, cb); });
                 }}});
}

TEST_F(KwelV3RoamingApiTest, RepliesOfOtherShapes)
{
    const auto roamings =
        list(roamingOf, [&](auto cb) { api.getRoaming(ada, nullptr, nullptr, nullptr, nullptr, nullptr, cb); });
    const std::string path = "/api/v3/roaming";
    // An empty list is accepted bare or under roamings, but an object without that list fails,
    // unlike a recycle bin, where "{}" counts as empty. An entry with only its id fails the whole
    // reply.
    runReplyCases({
        {"an empty list", path, R"({"roamings":[]})", roamings, "ok:"},
        {"a bare empty list", path, "[]", roamings, "ok:"},
        {"an empty object", path, "{}", roamings, "failed:200||{}"},
        {"a list of another type", path, R"({"roamings":{}})", roamings, R"(failed:200||{"roamings":{}})"},
        {"an entry without its fields", path, R"([{"roamingid":"1"}])", roamings, R"(failed:200||[{"roamingid":"1"}])"},
    });
}
