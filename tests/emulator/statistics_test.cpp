// The emulated statistics server: its key pair and deployment members, the parameter endpoint's checks, and the
// upload endpoint's own decoding, driven with curl and the openssl and gzip tools.

#include "emulator/independent_client.h"
#include "support/emulator.h"
#include "support/tempdir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <filesystem>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

// The last segment is the token that deployment.json reports; the parameter test swaps it for
// another one and expects 404.
const char PARAM_PATH[] = "/api/dynamicParam/v1/app/7c2f90ae61b3d0f4";

// The full set of members the endpoint asks for, all of them strings. Empty values are accepted,
// so a test case can spoil one thing by changing, removing or adding a single member.
QJsonObject parameterRequest()
{
    QJsonObject request;
    for (const char* member : {"appToken", "appVersion", "channel", "point", "brand", "model", "os", "osVersion",
                               "netType", "gid", "carrier", "countryCode", "sendUrlVersion", "transportControlVersion",
                               "eventsVersion", "abTestVersion", "abTestName", "abTestGroupId"}) {
        request[member] = "";
    }
    return request;
}

CurlReply post(const EmulatorProcess& emulator, const std::string& role, const std::string& path,
               const std::string& body, const std::string& contentType = "application/json",
               const std::vector<std::string>& headers = {})
{
    CurlRequest request;
    request.method = "POST";
    request.url = emulator.url(role) + path;
    request.body = body;
    request.contentType = contentType;
    request.headers = headers;
    return runCurl(emulator, request);
}

std::string compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Uses EXPECT because the ASSERT macros return without a value and so do not compile in a function
// that returns a string. After a failure the caller goes on with whatever output there was.
std::string tool(const std::vector<std::string>& argv, const std::string& input)
{
    const ToolResult result = runTool(argv, input);
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

} // namespace

TEST(StatisticsServer, ItsKeyPairAndDeploymentMembers)
{
    testsupport::TempDir dir;
    const std::string stateDir = dir.file("state");
    // Created once, outside the loop, so that both runs share it and the second finds the files of
    // the first.
    std::filesystem::create_directory(stateDir);
    std::string firstKey;
    for (int run = 0; run < 2; ++run) {
        // The emulator stops once it has written its files, since its standard input ends at once.
        const ToolResult started = runTool({OSTREL_EMULATOR_PATH, "--state-dir", stateDir}, "");
        ASSERT_EQ(0, started.exitCode) << started.err;
        const QJsonObject statistics =
            QJsonDocument::fromJson(QByteArray::fromStdString(testsupport::readFile(stateDir + "/deployment.json")))
                .object()
                .value("statistics")
                .toObject();
        const std::string key = statistics.value("publicKey").toString().toStdString();
        // The first run only remembers its key; the checks follow in the second, on a deployment
        // file read after that start.
        if (run == 0) {
            firstKey = key;
            continue;
        }
        // A second start with the same folder keeps the pair.
        EXPECT_EQ(firstKey, key);
        EXPECT_EQ(452u, key.size());
        // Index 0 means that the address starts with this text; the port after it is left open.
        EXPECT_EQ(0u, statistics.value("server").toString().indexOf("https://127.0.0.1:"));
        EXPECT_EQ("7c2f90ae61b3d0f4", statistics.value("token").toString());
        EXPECT_EQ(30, statistics.value("timeoutSeconds").toInt());
        EXPECT_TRUE(
            QRegularExpression("\\A[a-z]{6}\\z").match(statistics.value("storeKeySuffix").toString()).hasMatch());
    }
    const std::string privateKey = stateDir + "/statistics-key.pem";
    // Compared for equality, so a permission for group or others, or an execute bit, fails as well
    // as a missing one.
    EXPECT_EQ(std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
              std::filesystem::status(privateKey).permissions());
    // The armour holds the private key's public half, 2048 bits.
    const std::string publicHalf = tool({"openssl", "pkey", "-in", privateKey, "-pubout"}, "");
    // openssl wraps its base64 and labels it differently. Its armour lines and line breaks are
    // removed, and the rest is put as one line between the RSA labels, which is the form that
    // deployment.json must hold.
    EXPECT_EQ("-----BEGIN RSA PUBLIC KEY-----\n" +
                  QString::fromStdString(publicHalf).remove(QRegularExpression("-----[^-]*-----|\\n")).toStdString() +
                  "\n-----END RSA PUBLIC KEY-----",
              firstKey);
    EXPECT_NE(std::string::npos, tool({"openssl", "pkey", "-in", privateKey, "-noout", "-text"}, "").find("2048 bit"));
}

TEST(StatisticsServer, TheParameterEndpointChecksTheRequest)
{
    EmulatorProcess emulator;
    for (const char* role : {"statistics", "statisticsTls"}) {
        SCOPED_TRACE(role);
        const CurlReply reply = post(emulator, role, PARAM_PATH, compact(parameterRequest()));
        EXPECT_EQ(200, reply.status) << reply.body;
        // Until a test sets one, uploads go to the role itself.
        EXPECT_EQ(QString::fromStdString(emulator.url(role) + "/upload/events"),
                  reply.json().value("sendUrls").toObject().value("urls").toString());
        // Tells milliseconds from seconds: the current time is above 1.6e12 in milliseconds, but
        // only around 1.7e9 in seconds.
        EXPECT_GT(reply.json().value("serverTime").toDouble(), 1.6e12);
    }

    // A configuration set by a test replaces the whole reply: serverTime comes back as 5, and no
    // sendUrls member is added to it.
    const QJsonObject config{{"dynamicUrl", ""}, {"serverTime", 5}, {"abTestTag", QJsonObject{{"name", "exp"}}}};
    emulator.control("PUT", "/statistics/config", config);
    EXPECT_EQ(config, post(emulator, "statistics", PARAM_PATH, compact(parameterRequest())).json());

    // Each variant breaks one rule and keeps the other members as they were: the type of a member,
    // its presence, or the absence of unknown ones.
    QJsonObject numberMember = parameterRequest();
    numberMember["gid"] = 7;
    QJsonObject missingMember = parameterRequest();
    missingMember.remove("abTestGroupId");
    QJsonObject extraMember = parameterRequest();
    extraMember["extra"] = "";
    struct Case {
        const char* name;
        std::string path;
        std::string body;
        std::string contentType;
        int status;
    };
    const Case cases[] = {
        {"the JSON content type with a charset", PARAM_PATH, compact(parameterRequest()),
         "application/json; charset=utf-8", 200},
        {"another content type", PARAM_PATH, compact(parameterRequest()), "text/plain", 400},
        {"a member that is a number", PARAM_PATH, compact(numberMember), "application/json", 400},
        {"a missing member", PARAM_PATH, compact(missingMember), "application/json", 400},
        {"a member too many", PARAM_PATH, compact(extraMember), "application/json", 400},
        {"no JSON", PARAM_PATH, "appToken=", "application/json", 400},
        {"an empty body", PARAM_PATH, "", "application/json", 400},
        {"another token", "/api/dynamicParam/v1/app/0000000000000000", compact(parameterRequest()), "application/json",
         404},
    };
    // The configuration set above is still in force, but the cases compare the status alone, so
    // its content does not matter to them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, post(emulator, "statistics", c.path, c.body, c.contentType).status);
    }
}

TEST(StatisticsServer, UploadsAreDecodedAndListedInOrder)
{
    EmulatorProcess emulator;
    testsupport::TempDir dir;
    // Written to a file because pkeyutl takes the key it encrypts with as a path.
    const std::string publicKey = dir.writeFile(
        "public.pem", tool({"openssl", "pkey", "-in", emulator.stateDir() + "/statistics-key.pem", "-pubout"}, ""));

    // One attribute enciphered by the tools under a key that the server's public half wraps.
    const std::string eventKey = "0123456789abcdef";
    // This padding is random, so the wrapped key differs from run to run. The test therefore
    // compares the listed value with the event it sent, not with a constant.
    const std::string wrappedKey =
        tool({"openssl", "pkeyutl", "-encrypt", "-pubin", "-inkey", publicKey, "-pkeyopt", "rsa_padding_mode:pkcs1"},
             eventKey);
    // The 16 characters of the event key are the 128-bit AES key, given to openssl as 32 hex
    // digits. The IV is 16 zero bytes and is not part of the event, so the server has to use the
    // same one. The 11 digits are padded to one block of 16 bytes.
    const std::string phone =
        tool({"openssl", "enc", "-aes-128-cbc", "-K", hexOf(eventKey), "-iv", std::string(32, '0')}, "13800000000");
    // "_encrypted_fields" names the members to decipher. "k" is not listed and must come through
    // unchanged.
    const QJsonObject event{
        {"_encrypted_key", QString::fromLatin1(QByteArray::fromStdString(wrappedKey).toBase64())},
        {"_encrypted_fields", "phone"},
        {"phone", QString::fromLatin1(QByteArray::fromStdString(phone).toBase64())},
        {"k", "v"},
    };
    const QJsonObject document{{"_p", "10"}, {"_events", QJsonArray{QJsonObject{{"_type", "general"}, {"e", event}}}}};
    // The body is base64 text around the JSON. The zipped upload compresses this text, so the
    // server has to unzip first and decode the base64 afterwards.
    const std::string base64 = QByteArray::fromStdString(compact(document)).toBase64().toStdString();

    const CurlReply plain = post(emulator, "statistics", "/upload/plain", base64);
    EXPECT_EQ(200, plain.status);
    EXPECT_EQ("", plain.body);
    EXPECT_EQ(200,
              post(emulator, "statisticsTls", "/upload/zipped", tool({"gzip", "-c"}, base64), "application/json",
                   {"Content-Encoding: gzip"})
                  .status);
    // These three fail at different stages: text that is not base64, base64 around an array where
    // a document is an object, and a gzip header over a body that is not compressed. Their replies
    // are not checked here; the failures are looked for in the list.
    post(emulator, "statistics", "/upload/notbase64", "{not base64}");
    post(emulator, "statistics", "/upload/notjson", QByteArray("[1]").toBase64().toStdString());
    post(emulator, "statistics", "/upload/notgzip", base64, "application/json", {"Content-Encoding: gzip"});

    const QJsonArray uploads = emulator.control("GET", "/statistics/uploads").value("uploads").toArray();
    // The entries are taken by index below, so a wrong count ends the test. Five means that
    // uploads which could not be decoded are listed too.
    ASSERT_EQ(5, uploads.size());
    QStringList names;
    for (const QJsonValue& upload : uploads) {
        names.append(upload.toObject().value("name").toString());
    }
    // The name is the last segment of the upload path. The order is that of arrival, across both
    // roles.
    EXPECT_EQ((QStringList{"plain", "zipped", "notbase64", "notjson", "notgzip"}), names);
    for (int i = 0; i < 2; ++i) {
        const QJsonObject decoded = uploads.at(i).toObject().value("document").toObject();
        // The phone number must appear in the clear in its old place, while the wrapped key stays
        // in the event as it was sent.
        const QJsonObject deciphered = decoded.value("_events").toArray().at(0).toObject().value("e").toObject();
        EXPECT_EQ("13800000000", deciphered.value("phone").toString());
        EXPECT_EQ("v", deciphered.value("k").toString());
        EXPECT_EQ(event.value("_encrypted_key"), deciphered.value("_encrypted_key"));
    }
    EXPECT_EQ(QJsonValue(true), uploads.at(1).toObject().value("gzip"));
    for (int i = 2; i < 5; ++i) {
        // An upload that failed carries a reason and no document member at all, not an empty one.
        EXPECT_FALSE(uploads.at(i).toObject().value("error").toString().isEmpty()) << i;
        EXPECT_FALSE(uploads.at(i).toObject().contains("document"));
    }

    emulator.control("DELETE", "/statistics/uploads");
    EXPECT_TRUE(emulator.control("GET", "/statistics/uploads").value("uploads").toArray().isEmpty());
}
