// HTTP-DNS and the address list as a client sees them: the HTTP-DNS answer is unwrapped with the deployment's
// private key and deciphered by the openssl tool.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <fstream>

using namespace emulatortest;
using testsupport::EmulatorProcess;

namespace {

std::string base64Decoded(const std::string& text)
{
    ToolResult result = runTool({"openssl", "base64", "-d", "-A"}, text);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

CurlReply queryHttpDns(const EmulatorProcess& emulator, const std::string& body, const std::string& prefix,
                       const std::function<void(CurlRequest&)>& tamper = nullptr)
{
    const std::string contentType = "application/x-www-form-urlencoded";
    Signature signature = sign(prefix, httpDnsKeyPair(emulator), "", body, contentType, std::time(nullptr));
    CurlRequest request;
    request.method = "POST";
    request.url = emulator.url("httpDns");
    request.body = body;
    request.contentType = contentType;
    request.headers = {"Date: " + signature.date, "Authorization: " + signature.authorization,
                       "Content-MD5: " + signature.contentMd5};
    if (tamper)
        tamper(request);
    return runCurl(emulator, request);
}

// Unwraps the AES key with the private key and deciphers the list, both with the openssl tool.
QJsonArray decipherAnswer(const EmulatorProcess& emulator, const QJsonObject& reply)
{
    std::string keyFile = emulator.stateDir() + "/client-httpdns-key.pem";
    std::ofstream(keyFile)
        << emulator.deployment().value("httpDns").toObject().value("privateKey").toString().toStdString();
    QJsonObject data = reply.value("data").toObject();
    ToolResult unwrap =
        runTool({"openssl", "pkeyutl", "-decrypt", "-inkey", keyFile, "-pkeyopt", "rsa_padding_mode:pkcs1"},
                base64Decoded(data.value("sign").toString().toStdString()));
    EXPECT_EQ(unwrap.exitCode, 0) << unwrap.err;
    EXPECT_EQ(unwrap.out.size(), 32u);
    ToolResult plain = runTool(
        {"openssl", "enc", "-d", "-aes-256-cbc", "-K", hexOf(unwrap.out), "-iv", hexOf(unwrap.out.substr(0, 16))},
        base64Decoded(data.value("list").toString().toStdString()));
    EXPECT_EQ(plain.exitCode, 0) << plain.err;
    return QJsonDocument::fromJson(QByteArray::fromStdString(plain.out)).array();
}

} // namespace

TEST(EmulatorAddresses, HttpDnsAnswersEncipheredForTheDeploymentKey)
{
    EmulatorProcess emulator;
    std::string privateKey =
        emulator.deployment().value("httpDns").toObject().value("privateKey").toString().toStdString();
    EXPECT_EQ(privateKey.rfind("-----BEGIN RSA PRIVATE KEY-----\n", 0), 0u);
    ToolResult keyText = runTool({"openssl", "rsa", "-noout", "-text"}, privateKey);
    EXPECT_NE(keyText.out.find("Private-Key: (1024 bit"), std::string::npos) << keyText.out << keyText.err;

    CurlReply reply = queryHttpDns(emulator, "domain=account.kwel.localhost", "");
    ASSERT_EQ(reply.status, 200) << reply.body;
    QJsonArray answer = decipherAnswer(emulator, reply.json());
    ASSERT_EQ(answer.size(), 1);
    EXPECT_EQ(answer[0].toObject().value("ip").toString(), "127.0.0.1");
    EXPECT_EQ(answer[0].toObject().value("ttl").toInt(), 600);

    emulator.setDnsAnswer("kwel.localhost", "127.0.0.2;127.0.0.3", 30);
    answer = decipherAnswer(emulator, queryHttpDns(emulator, "domain=kwel.localhost", "").json());
    EXPECT_EQ(answer[0].toObject().value("ip").toString(), "127.0.0.2;127.0.0.3");
    EXPECT_EQ(answer[0].toObject().value("ttl").toInt(), 30);

    answer = decipherAnswer(emulator, queryHttpDns(emulator, "domain=unknown.example", "").json());
    EXPECT_EQ(answer[0].toObject().value("ip").toString(), "");
}

TEST(EmulatorAddresses, HttpDnsRefusesAChangedQueryOrTheServiceSignatureForm)
{
    EmulatorProcess emulator;
    auto flipBody = [](CurlRequest& request) { request.body->back() = 'x'; };
    auto flipDate = [](CurlRequest& request) { request.headers[0][request.headers[0].size() - 5] ^= 1; };
    EXPECT_EQ(queryHttpDns(emulator, "domain=kwel.localhost", "", flipBody).status, 401);
    EXPECT_EQ(queryHttpDns(emulator, "domain=kwel.localhost", "", flipDate).status, 401);
    CurlReply prefixed = queryHttpDns(emulator, "domain=kwel.localhost", "ZORV-2:");
    EXPECT_EQ(prefixed.status, 401);
    EXPECT_EQ(prefixed.json().value("result").toString(), "InvalidAccessId");
}

TEST(EmulatorAddresses, AddressListIsServedAsSet)
{
    EmulatorProcess emulator;
    CurlRequest request;
    request.url = emulator.url("ipList");
    CurlReply reply = runCurl(emulator, request);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.json().value("ips").toArray(), (QJsonArray{"127.0.0.8", "127.0.0.9"}));

    QJsonObject replaced{{"ips", QJsonArray{"127.0.0.4"}}, {"proxy", QJsonArray{"127.0.0.4:37070"}}};
    emulator.setIpList(replaced);
    EXPECT_EQ(runCurl(emulator, request).json(), replaced);
}
