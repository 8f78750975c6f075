// The emulator's signature checks, driven by curl with signatures that the openssl tool computes: a correctly
// signed request passes, and one changed byte of body, target, date or secret is refused.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <gtest/gtest.h>

#include <functional>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// One row of the table. sendSigned signs the request as it stands here and applies the tampering
// afterwards, so what is sent no longer agrees with what was signed.
struct SignatureCase {
    const char* name;
    CurlRequest request;
    // Which key pair signs: "app", "session", "vas" or "stranger".
    const char* signer;
    // Seconds added to the current time before signing. The signature therefore agrees with its
    // date, and a refusal of such a row is due to the date's age alone.
    std::time_t dateOffset;
    // Applied after signing, to the request and its signature headers.
    std::function<void(CurlRequest&, Signature&)> tamper;
    int expectedStatus;
};

CurlRequest accountGet(const EmulatorProcess& emulator, const std::string& target)
{
    CurlRequest request;
    request.url = emulator.url("account") + target;
    return request;
}

// Setting the body, even to an empty string, fills the optional, so sendSigned then passes the
// content type to the signature as well.
CurlRequest accountPost(const EmulatorProcess& emulator, const std::string& target, const std::string& body)
{
    CurlRequest request = accountGet(emulator, target);
    request.method = "POST";
    request.body = body;
    request.contentType = "application/json";
    return request;
}

// Counts from the end starting at 1, and needs 1 <= fromEnd <= text.size(). A '0' becomes '1' and
// anything else becomes '0', so the character is sure to change: "ssid-ada-0001" turns into
// "ssid-ada-0000".
void flipLastCharacter(std::string& text, size_t fromEnd = 1)
{
    char& c = text[text.size() - fromEnd];
    c = c == '0' ? '1' : '0';
}

// The caller resolves the signer's name to a key pair; this function does not look at test.signer.
CurlReply sendSigned(const EmulatorProcess& emulator, const SignatureCase& test, const KeyPair& keyPair)
{
    // A copy, since the table row is const and the tampering and the added headers change the
    // request.
    CurlRequest request = test.request;
    // Target, body and content type are read before the tampering. The method is not among the
    // arguments, and a request without a body is signed with an empty content type.
    Signature signature = sign("ZORV-2:", keyPair, targetOf(request.url), request.body.value_or(""),
                               request.body ? request.contentType : "", std::time(nullptr) + test.dateOffset);
    // Rows with nullptr leave this function empty, and calling an empty std::function throws.
    if (test.tamper)
        test.tamper(request, signature);
    // The headers are built after the tampering, so changes to the signature's digest, date or
    // authorization reach the server.
    request.headers.push_back("Content-MD5: " + signature.contentMd5);
    request.headers.push_back("Date: " + signature.date);
    // A cleared value leaves the header out altogether instead of sending it empty, which is what
    // the row without Authorization needs.
    if (!signature.authorization.empty())
        request.headers.push_back("Authorization: " + signature.authorization);
    return runCurl(emulator, request);
}

} // namespace

TEST(EmulatorSignature, PassesSignedRequestsAndRefusesAnyChangedPart)
{
    EmulatorProcess emulator;
    QJsonObject session = emulator.addSession(QJsonObject{{"userid", "100001"}});
    const KeyPair sessionPair{session.value("accessid").toString().toStdString(),
                              session.value("secretkey").toString().toStdString()};
    const std::string verifyBody = R"({"account":"ada","password":"Ada-passw0rd"})";

    // The offsets keep the changed requests well formed. Third from the end of the body is the
    // last letter of the password, inside the closing quote and brace. Fifth from the end of a
    // date that closes with " GMT" is the last digit of the seconds, so the date moves by a few
    // seconds at most. Position 7 of the authorization is the first character after "ZORV-2:".
    const SignatureCase cases[] = {
        {"signed GET, hashed over the target", accountGet(emulator, "/api/server_ok"), "app", 0, nullptr, 200},
        {"signed POST, hashed over the body", accountPost(emulator, "/api/v3/account/verify", verifyBody), "app", 0,
         nullptr, 200},
        {"a session's key pair on an account endpoint", accountGet(emulator, "/api/server_ok"), "session", 0, nullptr,
         401},
        {"signed POST with an empty body, hashed over the target", accountPost(emulator, "/api/server_ok", ""), "app",
         0, [](CurlRequest& request, Signature&) { request.method = "GET"; }, 200},
        {"one byte of the body changed", accountPost(emulator, "/api/v3/account/verify", verifyBody), "app", 0,
         [](CurlRequest& request, Signature&) { flipLastCharacter(*request.body, 3); }, 401},
        {"one byte of the target changed", accountGet(emulator, "/api/v3/authed/users?ssid=ssid-ada-0001"), "app", 0,
         [](CurlRequest& request, Signature&) { flipLastCharacter(request.url); }, 401},
        {"one byte of the date changed", accountGet(emulator, "/api/server_ok"), "app", 0,
         [](CurlRequest&, Signature& signature) { flipLastCharacter(signature.date, 5); }, 401},
        {"a consistent signature over a date an hour old", accountGet(emulator, "/api/server_ok"), "app", -3600,
         nullptr, 401},
        {"a consistent signature over a date an hour ahead", accountGet(emulator, "/api/server_ok"), "app", 3600,
         nullptr, 401},
        {"one byte of the secret changed", accountGet(emulator, "/api/server_ok"), "stranger", 0, nullptr, 401},
        {"the content type changed after signing", accountPost(emulator, "/api/v3/account/verify", verifyBody), "app",
         0, [](CurlRequest& request, Signature&) { request.contentType = "text/plain"; }, 401},
        {"Content-MD5 over the target although a body is sent",
         accountPost(emulator, "/api/v3/account/verify", verifyBody), "app", 0,
         [](CurlRequest& request, Signature& signature) {
             signature.contentMd5 = opensslMd5Hex(targetOf(request.url));
         },
         401},
        {"no Authorization", accountGet(emulator, "/api/server_ok"), "app", 0,
         [](CurlRequest&, Signature& signature) { signature.authorization.clear(); }, 401},
        {"an unknown access id", accountGet(emulator, "/api/server_ok"), "app", 0,
         [](CurlRequest&, Signature& signature) { signature.authorization.replace(7, 2, "XX"); }, 401},
        {"the VAS key pair on an account endpoint", accountGet(emulator, "/api/server_ok"), "vas", 0, nullptr, 401},
    };

    KeyPair app = appKeyPair(emulator);
    // Keeps the app's access id and differs in the last character of the secret, so the server
    // finds the id and must refuse the signature itself.
    KeyPair stranger = app;
    flipLastCharacter(stranger.secretKey);
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        std::string signer = test.signer;
        // A signer other than the three named here falls through to the app pair. If the
        // conditional yields a temporary, binding it to this const reference keeps it alive until
        // the end of the iteration.
        const KeyPair& keyPair = signer == "session" ? sessionPair
            : signer == "vas"                        ? vasKeyPair(emulator)
            : signer == "stranger"                   ? stranger
                                                     : app;
        CurlReply reply = sendSigned(emulator, test, keyPair);
        ASSERT_EQ(reply.exitCode, 0) << reply.error;
        EXPECT_EQ(reply.status, test.expectedStatus) << reply.body;
        // A refusal must also carry a JSON body with this result and a message, whichever part of
        // the request was changed.
        if (test.expectedStatus == 401) {
            EXPECT_EQ(reply.json().value("result").toString(), "InvalidAccessId");
            EXPECT_FALSE(reply.json().value("msg").toString().isEmpty());
        }
    }
}

// Each endpoint is asked with a pair it accepts and with one it refuses while the request stays
// the same, so the key pair is the cause of the 401.
TEST(EmulatorSignature, EndpointsAcceptOnlyTheirKeyPair)
{
    EmulatorProcess emulator;
    QJsonObject session = emulator.addSession(QJsonObject{{"userid", "100001"}});
    const KeyPair sessionPair{session.value("accessid").toString().toStdString(),
                              session.value("secretkey").toString().toStdString()};
    CurlRequest adsFree;
    adsFree.url = emulator.url("vasPrivilege") + "/privilege/v1/user/0/100001/ads_free";
    CurlRequest recover;
    recover.url = emulator.url("kwel") + "/api/recover/privilege";

    EXPECT_EQ(signedCurl(emulator, adsFree, vasKeyPair(emulator)).status, 200);
    EXPECT_EQ(signedCurl(emulator, adsFree, appKeyPair(emulator)).status, 401);
    // This success comes before the session ends and is the baseline for the last check, which
    // repeats the same request with the same pair.
    EXPECT_EQ(signedCurl(emulator, recover, sessionPair).status, 200);
    EXPECT_EQ(signedCurl(emulator, recover, appKeyPair(emulator)).status, 401);

    // A session's key pair stops working when the session ends.
    emulator.endSession(session.value("zorv_sid").toString().toStdString());
    EXPECT_EQ(signedCurl(emulator, recover, sessionPair).status, 401);
}
