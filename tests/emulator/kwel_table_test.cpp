// The emulated document service served from the Kwel operation table: a session's key pair is needed, a
// request must fit its row's query names and order and body member types, and rows that share a route
// answer their common reply.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// The fixture's session "sid-ada-0001".
const KeyPair ADA{"SKADA0000000000001", "a1d2a3s4e5s6s7i8o9n0s1e2c3r4e5t6"};

// Sends one request to the "kwel" role, signed with the session's key pair unless the caller
// passes another. An empty body text means that no body is sent at all, so the signature then
// covers the path and query and no content type goes out.
CurlReply kwel(const EmulatorProcess& emulator, const std::string& method, const std::string& target,
               const std::string& body = {}, const KeyPair& keyPair = ADA)
{
    CurlRequest request;
    request.method = method;
    request.url = emulator.url("kwel") + target;
    if (!body.empty()) {
        request.body = body;
        request.contentType = "application/json";
    }
    return signedCurl(emulator, request, keyPair);
}

} // namespace

// One emulator answers the whole table. The accepted rows sit beside refused ones that differ in a
// single respect, so a failure points at the rule that broke.
TEST(EmulatorKwelTable, RequestsMustFitTheirRow)
{
    EmulatorProcess emulator;
    struct Probe {
        const char* name;
        const char* method;
        std::string target;
        std::string body;
        int status;
        std::string result; // "result" of the reply
    };
    // The query rows fix the order as store before isblocks: either may stand as long as the order
    // holds, so isblocks alone passes, while isblocks followed by store fails although both names
    // are known. The body rows show that members may be left out, even the whole body, but that a
    // member which is present must be known and have its type: 2 passes as an integer, "2" and 2.5
    // do not.
    const std::vector<Probe> probes = {
        {"both query names in order", "GET", "/api/files/f%2F1/download?store=s3&isblocks=1", "", 200, "ok"},
        {"an absent query name", "GET", "/api/files/f1/download?isblocks=0", "", 200, "ok"},
        {"names out of order", "GET", "/api/files/f1/download?isblocks=0&store=s3", "", 400, "InvalidArgument"},
        {"a name twice", "GET", "/api/files/f1/download?isblocks=0&isblocks=1", "", 400, "InvalidArgument"},
        {"an unknown name", "GET", "/api/files/f1/download?isblocks=0&extra=1", "", 400, "InvalidArgument"},
        {"members of their types", "POST", "/api/files/upload/sx3_block",
         R"({"objectkey":"k","stage":"complete","part_number":2})", 200, "ok"},
        {"an integer member as text", "POST", "/api/files/upload/sx3_block", R"({"part_number":"2"})", 400,
         "InvalidArgument"},
        {"a fraction for an integer", "POST", "/api/files/upload/sx3_block", R"({"part_number":2.5})", 400,
         "InvalidArgument"},
        {"an unknown member", "POST", "/api/files/upload/sx3_block", R"({"objectkey":"k","uploadId":"u"})", 400,
         "InvalidArgument"},
        {"an array of the wrong items", "PUT", "/api/roamingfiles/blocked/f1", R"({"commit_metas":["m"]})", 400,
         "InvalidArgument"},
        {"a body that is no object", "PUT", "/api/roamingfiles/blocked/f1", R"(["name"])", 400, "InvalidArgument"},
        {"no body at all", "PUT", "/api/roamingfiles/blocked/f1", "", 200, "ok"},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        const CurlReply reply = kwel(emulator, probe.method, probe.target, probe.body);
        // The status alone would not tell one refusal from another, so the result name is compared
        // too. The body is printed on a mismatch, as it holds the service's explanation.
        EXPECT_EQ(probe.status, reply.status) << reply.body;
        EXPECT_EQ(probe.result, reply.json().value("result").toString().toStdString());
    }
}

// The same path is asked for with three key pairs. The session's own pair passes. The
// application's pair is a real one of the fixture and signs correctly, yet its access id is
// refused by name. The last pair keeps the session's access id with another secret, which shows
// that the signature is checked and not just the id.
TEST(EmulatorKwelTable, OnlyASessionsKeyPairIsAccepted)
{
    EmulatorProcess emulator;
    EXPECT_EQ(200, kwel(emulator, "GET", "/api/files/f1/download?isblocks=1").status);
    const CurlReply app = kwel(emulator, "GET", "/api/files/f1/download?isblocks=1", {}, appKeyPair(emulator));
    EXPECT_EQ(401, app.status);
    EXPECT_EQ("InvalidAccessId", app.json().value("result").toString().toStdString());
    EXPECT_EQ(401, kwel(emulator, "GET", "/api/files/f1/download", {}, KeyPair{ADA.accessId, "wrong"}).status);
}
