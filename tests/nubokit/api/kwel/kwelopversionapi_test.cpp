// The operation-version family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelopversionapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using operationtest::adaSession;

namespace nk = nubokit;
using Param = nk::IKwelOpversionApi::GetRawRoamingParam;

namespace {

// Takes the number by reference to match the other printers handed to record; std::to_string gives
// bare decimal digits, so a reply of 4711 is expected as "ok:4711".
std::string showNumber(const long long& number)
{
    return std::to_string(number);
}

std::string roamingId(const nk::RoamingInfo& info)
{
    return info.roamingid;
}

class KwelOpversionApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelOpversionApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelOpversionApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // The parameter sets below hold the addresses of these numbers, not copies, so they have to
    // stay in scope until runCases has made the calls.
    const long long one = 1;
    const long long three = 3;
    const long long twenty = 20;
    Param nothing;
    Param since;
    since.since_opversion = &three;
    since.count = &twenty;
    // Copies the two pointers set so far, so this set also asks for since_opversion=3 and count=20
    // in its expected query.
    Param full = since;
    full.sort_opversion = &one;
    // An empty text differs from an unset one: this set expects a trailing "app_type=", while the
    // sets that leave the field alone expect no app_type at all.
    full.app_type = "";
    // Turns a parameter set into a call for the case table. The set is copied into the inner
    // lambda because that lambda is kept after raw returns; the copied pointers still lead to the
    // numbers above.
    auto raw = [&](const Param& param) {
        return list(roamingId, [&, param](auto cb) { api.getRawRoamingInfosByOpversion(ada, param, cb); });
    };

    const std::vector<Case> cases = {
        {"the highest version",
         "KwelOpversionApi.getMaxOpversion",
         "callback",
         record(showNumber, [&](auto cb) { api.getMaxOpversion(ada, cb); }),
         {},
         "",
         "",
         "ok:4711"},
        {"raw, nothing given: no query",
         "KwelOpversionApi.getRawRoamingInfosByOpversion",
         "callback",
         raw(nothing),
         {},
         "",
         "",
         "ok:r-1,r-2"},
        {"raw, since a version: the version before the count",
         "KwelOpversionApi.getRawRoamingInfosByOpversion",
         "callback",
         raw(since),
         {},
         "since_opversion=3&count=20",
         "",
         "ok:r-1,r-2"},
        {"raw, everything; an empty application type is sent",
         "KwelOpversionApi.getRawRoamingInfosByOpversion",
         "callback",
         raw(full),
         {},
         "sort_opversion=1&since_opversion=3&count=20&app_type=",
         "",
         "ok:r-1,r-2"},
    };
    runCases(cases, {"KwelOpversionApi"});
}

TEST_F(KwelOpversionApiTest, AnApplicationTypeWithQuerySyntaxArrivesIntact)
{
    runTextCases({
        {"application type", "app_type",
         [&](const std::string& text) {
             Param param;
             param.app_type = text.c_str();
             return heardOf<std::vector<nk::RoamingInfo>>(
                 [&](auto cb) { api.getRawRoamingInfosByOpversion(ada, param, cb); });
         }},
    });
}

TEST_F(KwelOpversionApiTest, TheHighestVersionReadsAsANumberOrZero)
{
    const char* const path = "/api/roaminginfos/max_opversion";
    // One call serves all the number replies, since just the canned body changes. 9007199254740993
    // is 2^53 + 1, which a double cannot hold: a reader going through floating point would give
    // 9007199254740992. A missing number and the text "v42" both read as 0 instead of failing,
    // while "42" is converted.
    auto highest = record(showNumber, [&](auto cb) { api.getMaxOpversion(ada, cb); });
    runReplyCases({
        {"no version", path, "{}", highest, "ok:0"},
        {"a large version", path, R"({"opversion":9007199254740993})", highest, "ok:9007199254740993"},
        {"a decimal text", path, R"({"opversion":"42"})", highest, "ok:42"},
        {"a text that is no number", path, R"({"opversion":"v42"})", highest, "ok:0"},
        {"raw records without their list", "/api/raw_roaminginfos", R"({"result":"ok"})",
         list(roamingId, [&](auto cb) { api.getRawRoamingInfosByOpversion(ada, Param(), cb); }),
         R"(failed:200||{"result":"ok"})"},
    });
}
