// The v3 company-member family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/v3/kwelv3corpapi.h"

#include "kwelv3test.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::IdCase;
using namespace kwelv3test;

namespace nk = nubokit;

namespace {

// The colon stays when there is no email, so a member without one reads "100005:" in the table.
std::string memberOf(const nk::CorpMemberInfo& member)
{
    return std::to_string(member.userid) + ":" + member.email;
}

class KwelV3CorpApiTest : public KwelV3Test {
protected:
    KwelV3CorpApi api;
};

} // namespace

TEST_F(KwelV3CorpApiTest, TheMemberListOfACompany)
{
    // The second expected member has no email, which shows that such a member is still listed.
    runCases({{"members of company 42",
               "KwelV3CorpApi.getCompanyMemberInfoList",
               "callback",
               list(memberOf, [&](auto cb) { api.getCompanyMemberInfoList(ada, "42", cb); }),
               {{"corpid", "42"}},
               "",
               "",
               "ok:100002:bo@kwel.localhost,100005:"}},
             {"KwelV3CorpApi"});
    // "corpid" is the slot in the route and "corpId" the argument's name; the lambda puts the id
    // under test in the place where the other tests pass "42".
    runIdCases({{"KwelV3CorpApi.getCompanyMemberInfoList", "corpid", "corpId", {}, "", [&](const std::string& id) {
                     return heardOf<std::vector<nk::CorpMemberInfo>>(
                         [&](auto cb) { api.getCompanyMemberInfoList(ada, id, cb); });
                 }}});
}

// The reply is the list itself.
TEST_F(KwelV3CorpApiTest, RepliesOfOtherShapes)
{
    const auto members = list(memberOf, [&](auto cb) { api.getCompanyMemberInfoList(ada, "42", cb); });
    const std::string path = "/api/v3/mine/corp/42/member";
    // An object in place of the array reads as an empty list. A null element becomes a default
    // member, id 0 and no email, hence "ok:0:". A number or an array as an element fails the whole
    // reply with status 200.
    runReplyCases({
        {"an empty list", path, "[]", members, "ok:"},
        {"an object", path, R"({"members":[{"userid":1}]})", members, "ok:"},
        {"a null element", path, "[null]", members, "ok:0:"},
        {"a number element", path, "[1]", members, "failed:200||[1]"},
        {"an array element", path, "[[]]", members, "failed:200||[[]]"},
    });
}
