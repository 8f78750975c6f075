#include <gtest/gtest.h>

#include <QJsonObject>

#include <memory>
#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "http/httpconfig.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apirequestresult.h"
#include "nubokit/api/sign/accountreqbuilder.h"
#include "nubokit/model/session/session.h"
#include "support/emulator.h"
#include "support/nubokittest.h"
#include "utils/codec.h"

using nubokittest::ScopedContext;
using nubokittest::TestContext;
using testsupport::EmulatorProcess;
using testsupport::RecordedRequest;

namespace {

// Requests built and signed here go to the emulator, whose signature check is written independently of
// ours: a request it accepts was signed as the service expects.
class AccountReqBuilderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        emulator = new EmulatorProcess();
        HttpConfig::setCaFile(emulator->caFile());
    }
    static void TearDownTestSuite()
    {
        HttpConfig::setCaFile("");
        delete emulator;
        emulator = nullptr;
    }

    void SetUp() override
    {
        const QJsonObject pair = emulator->deployment().value("appKeyPair").toObject();
        appAccessId = pair.value("accessId").toString().toStdString();
        appSecretKey = pair.value("secretKey").toString().toStdString();
        NuboConfig::instance()->setSignKeyPair(appAccessId, appSecretKey);
        emulator->reset();
    }
    void TearDown() override { NuboConfig::instance()->setSignKeyPair("", ""); }

    // Sends the request and checks the reply as every API attempt does.
    static void execute(SignReqBuilder& builder, JsonQtDoc& doc)
    {
        std::unique_ptr<Request> request = builder.buildRequest();
        ApiRequestResult::parseResponse(request->execute(), doc);
    }

    static EmulatorProcess* emulator;
    std::string appAccessId;
    std::string appSecretKey;
};

EmulatorProcess* AccountReqBuilderTest::emulator = nullptr;

} // namespace

TEST_F(AccountReqBuilderTest, ASignedGetWithAnEncipheredSessionIdPassesTheServersChecks)
{
    ScopedContext context(TestContext::full());
    AccountReqBuilder builder(emulator->url("account"), SignReqBuilder::GET);
    EXPECT_EQ(appAccessId, builder.getKeyPair().getAccessId());

    const std::string cipher = nubokit::encrypt("sid-ada-0001", builder.getKeyPair().getSecretKey());
    // The text cipher as openssl computes it: AES-256-ECB under the ASCII of the key's MD5 hex.
    const std::string keyHex =
        testsupport::runShell("printf '%s' " +
                              testsupport::shellQuote(nubokittest::toolDigest("md5sum", appSecretKey)) +
                              " | od -An -tx1 | tr -d ' \\n'")
            .output;
    const testsupport::ShellResult openssl = testsupport::runShell(
        "printf '%s' sid-ada-0001 | openssl enc -aes-256-ecb -K " + keyHex + " | base64 -w0 | tr '+/' '-_'");
    ASSERT_EQ(0, openssl.exitCode);
    EXPECT_EQ(openssl.output, cipher);

    builder.addPath("/api/session/" + cipher);
    JsonQtDoc doc;
    execute(builder, doc);
    const nubokit::Session session = nubokit::Session::fromJsonObject(doc);
    EXPECT_EQ("sid-ada-0001", session.getZorvSid());
    EXPECT_EQ("100001", session.getUserId());

    const RecordedRequest received = emulator->requests("account").at(0);
    // Right after the builder's default lines ("Accept" is libcurl's own).
    std::vector<std::string> names;
    for (const auto& line : received.headers) {
        if (line.first != "Accept") {
            names.push_back(line.first);
        }
    }
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ((std::vector<std::string>{"Host", "Accept-Encoding", "X-App-Version"}),
              std::vector<std::string>(names.begin(), names.begin() + 3));
    int appVersions = 0;
    for (const auto& line : received.headers) {
        appVersions += line.first == "X-App-Version" && line.second == "1.1";
    }
    EXPECT_EQ(2, appVersions);
    EXPECT_EQ(0u, received.header("Authorization")->find("ZORV-2:" + appAccessId + ":"));
}

TEST_F(AccountReqBuilderTest, ASignedPostWithABodyPassesTheServersChecks)
{
    AccountReqBuilder builder(emulator->url("account"), SignReqBuilder::POST);
    builder.addPath("/api/v3/app/login").addBody("ssid", std::string("ssid-ada-0001"));
    JsonQtDoc doc;
    execute(builder, doc);
    EXPECT_EQ("100001", nubokit::SessionExt::fromJsonObject(doc).getUserId());
    // Without a context there is no application version to send.
    EXPECT_EQ(nullptr, emulator->requests("account").at(0).header("X-App-Version"));
}

TEST_F(AccountReqBuilderTest, ASessionSignedRequestPassesAndAWrongSecretIsRefused)
{
    const nubokit::Session session("SKADA0000000000001", "a1d2a3s4e5s6s7i8o9n0s1e2c3r4e5t6", "sid-ada-0001", "100001");
    SignReqBuilder signedBuilder(emulator->url("kwel"), session.getKeyPair(), SignReqBuilder::GET);
    signedBuilder.addPath("/api/recover/privilege");
    JsonQtDoc doc;
    execute(signedBuilder, doc);

    SignReqBuilder wrongBuilder(emulator->url("kwel"), nubokit::SignKeyPair("SKADA0000000000001", "wrong"),
                                SignReqBuilder::GET);
    wrongBuilder.addPath("/api/recover/privilege");
    try {
        JsonQtDoc refused;
        execute(wrongBuilder, refused);
        FAIL() << "accepted";
    } catch (const NuboResultException& e) {
        EXPECT_EQ(401, e.getCode());
        EXPECT_STREQ("InvalidAccessId", e.getResult());
    }
}

TEST_F(AccountReqBuilderTest, ANewConfiguredPairSignsTheNextBuilder)
{
    AccountReqBuilder before(emulator->url("account"), SignReqBuilder::GET);
    NuboConfig::instance()->setSignKeyPair("AK-NEW", "SK-NEW");
    AccountReqBuilder after(emulator->url("account"), SignReqBuilder::GET);
    EXPECT_EQ(appAccessId, before.getKeyPair().getAccessId());
    EXPECT_EQ(appSecretKey, before.getKeyPair().getSecretKey());
    EXPECT_EQ("AK-NEW", after.getKeyPair().getAccessId());
    EXPECT_EQ("SK-NEW", after.getKeyPair().getSecretKey());

    // An empty configured pair sends account requests unsigned.
    NuboConfig::instance()->setSignKeyPair("", "SK-NEW");
    AccountReqBuilder unsignedBuilder(emulator->url("account"), SignReqBuilder::GET);
    unsignedBuilder.addPath("/api/server_ok");
    unsignedBuilder.buildRequest()->execute();
    EXPECT_EQ(nullptr, emulator->requests("account").at(0).header("Authorization"));
}

TEST_F(AccountReqBuilderTest, ContainsAppAccessIdIsAnExactSubstringTest)
{
    NuboConfig::instance()->setSignKeyPair("AKOSTREL", "SK");
    EXPECT_TRUE(AccountReqBuilder::isContainsAppAccessId("ZORV-2:AKOSTREL:abc"));
    EXPECT_FALSE(AccountReqBuilder::isContainsAppAccessId("ZORV-2:akostrel:abc"));
    EXPECT_FALSE(AccountReqBuilder::isContainsAppAccessId(""));
    NuboConfig::instance()->setSignKeyPair("", "SK");
    EXPECT_TRUE(AccountReqBuilder::isContainsAppAccessId(""));
    EXPECT_TRUE(AccountReqBuilder::isContainsAppAccessId("anything"));
}
