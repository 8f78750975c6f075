#include "dns/fixedip.h"
#include "dns/httpdns.h"
#include "dns/iplist.h"
#include "utils/deployment.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <cstdlib>

using testsupport::TempDir;

namespace {

using Texts = std::vector<std::string>;

TEST(Deployment, ReadsEveryMember)
{
    TempDir dir;
    const std::string path = dir.writeFile("deployment.json", R"({
        "servers": {"account": "https://account.kwel.localhost:8443", "usageEvents": "http://127.0.0.1:8452"},
        "managedHosts": {"account": "account.kwel.localhost", "kwel": "kwel.localhost", "proxy": "proxy.kwel.localhost"},
        "appKeyPair": {"accessId": "app-id", "secretKey": "app-secret"},
        "vasKeyPair": {"accessId": "vas-id", "secretKey": "vas-secret"},
        "httpDns": {"url": "http://127.0.0.1:8453/httpdns/v1", "accessId": "abcde",
                    "secretKey": "0123456789abcdef0123456789abcdef",
                    "privateKey": "-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n"},
        "ipListUrl": "https://cdn.kwel.localhost:8454/account/iplist.json",
        "fallbackIps": ["127.0.0.2", "127.0.0.3"],
        "fallbackProxies": ["127.0.0.2:37070"],
        "addressListTimeoutSeconds": 3,
        "caFile": "/tmp/test-ca.pem",
        "cookieDomain": ".kwel.localhost",
        "statistics": {"server": "https://stats.kwel.localhost:8455", "token": "stats-token",
                       "library": "/opt/ostrel/libdzelsdk.so"},
        "webOrigins": ["https://kwel.localhost:8444"],
        "app": {"accountWeb": "https://account.kwel.localhost:8443", "driveHome": "https://drive.kwel.localhost:8446/",
                "membershipWeb": "https://vip.kwel.localhost:8448", "feedbackMail": "feedback@kwel.localhost",
                "qrAccessId": "804391527", "preferenceKey": "0123456789abcdefghijklmno"},
        "unknown": {"ignored": true}
    })");
    ASSERT_TRUE(Deployment::loadFrom(path));
    EXPECT_EQ("https://account.kwel.localhost:8443", Deployment::server("account"));
    EXPECT_EQ("http://127.0.0.1:8452", Deployment::server("usageEvents"));
    EXPECT_EQ("", Deployment::server("drive"));
    EXPECT_EQ("account.kwel.localhost", Deployment::accountHost());
    EXPECT_EQ("kwel.localhost", Deployment::kwelHost());
    EXPECT_EQ("proxy.kwel.localhost", Deployment::proxyHost());
    EXPECT_EQ("app-id", Deployment::appAccessId());
    EXPECT_EQ("app-secret", Deployment::appSecretKey());
    EXPECT_EQ("vas-id", Deployment::vasAccessId());
    EXPECT_EQ("vas-secret", Deployment::vasSecretKey());
    EXPECT_EQ("http://127.0.0.1:8453/httpdns/v1", Deployment::httpDnsUrl());
    EXPECT_EQ("abcde", Deployment::httpDnsAccessId());
    EXPECT_EQ("0123456789abcdef0123456789abcdef", Deployment::httpDnsSecretKey());
    EXPECT_EQ("-----BEGIN RSA PRIVATE KEY-----\nAAAA\n-----END RSA PRIVATE KEY-----\n",
              Deployment::httpDnsPrivateKey());
    EXPECT_EQ("https://cdn.kwel.localhost:8454/account/iplist.json", Deployment::ipListUrl());
    EXPECT_EQ((Texts{"127.0.0.2", "127.0.0.3"}), Deployment::fallbackIps());
    EXPECT_EQ((Texts{"127.0.0.2:37070"}), Deployment::fallbackProxies());
    EXPECT_EQ(3, Deployment::addressListTimeoutSeconds());
    EXPECT_EQ("/tmp/test-ca.pem", Deployment::caFile());
    EXPECT_EQ(".kwel.localhost", Deployment::cookieDomain());
    EXPECT_EQ("https://stats.kwel.localhost:8455", Deployment::statisticsServer());
    EXPECT_EQ("stats-token", Deployment::statisticsToken());
    EXPECT_EQ("/opt/ostrel/libdzelsdk.so", Deployment::statisticsLibrary());
    EXPECT_EQ((Texts{"https://kwel.localhost:8444"}), Deployment::webOrigins());
    EXPECT_EQ("https://account.kwel.localhost:8443", Deployment::accountWeb());
    EXPECT_EQ("https://drive.kwel.localhost:8446/", Deployment::driveHome());
    EXPECT_EQ("https://vip.kwel.localhost:8448", Deployment::membershipWeb());
    EXPECT_EQ("feedback@kwel.localhost", Deployment::feedbackMail());
    EXPECT_EQ("804391527", Deployment::qrAccessId());
    EXPECT_EQ("0123456789abcdefghijklmno", Deployment::preferenceKey());

    // The transport's settings keep their names and follow the file.
    EXPECT_EQ("http://127.0.0.1:8453/httpdns/v1", HttpDns::SERVICE_URL.value());
    EXPECT_EQ("abcde", static_cast<std::string>(HttpDns::ACCESS_ID));
    EXPECT_EQ("account.kwel.localhost", IPList::ACCOUNT_DOMAIN.value());
    EXPECT_EQ((Texts{"127.0.0.2", "127.0.0.3"}), FixedIp::FIXED_IPS.value());
}

TEST(Deployment, MissingMembersAndBadFiles)
{
    TempDir dir;
    const unsigned before = Deployment::generation();
    ASSERT_TRUE(Deployment::loadFrom(dir.writeFile("partial.json", R"({"managedHosts": {"kwel": "kwel.localhost"},
                                                                      "addressListTimeoutSeconds": 0})")));
    EXPECT_GT(Deployment::generation(), before);
    EXPECT_EQ("kwel.localhost", Deployment::kwelHost());
    EXPECT_EQ("", Deployment::accountHost());
    EXPECT_EQ("", Deployment::httpDnsPrivateKey());
    EXPECT_TRUE(Deployment::fallbackIps().empty());
    EXPECT_EQ(15, Deployment::addressListTimeoutSeconds());

    for (const std::string& bad :
         {dir.writeFile("array.json", "[1]"), dir.writeFile("broken.json", "{\"a\":"), dir.file("missing.json")}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Deployment::loadFrom(bad));
        EXPECT_EQ("", Deployment::kwelHost());
        EXPECT_EQ(15, Deployment::addressListTimeoutSeconds());
    }
}

TEST(Deployment, FoundThroughTheEnvironmentElseBesideTheProgram)
{
    TempDir dir;
    const std::string path = dir.writeFile("mine.json", R"({"managedHosts": {"proxy": "proxy.kwel.localhost"}})");
    const char* previous = std::getenv("OSTREL_DEPLOYMENT");
    const std::string saved = previous ? previous : "";
    setenv("OSTREL_DEPLOYMENT", path.c_str(), 1);
    EXPECT_EQ(path, Deployment::defaultPath());
    ASSERT_TRUE(Deployment::loadFrom(Deployment::defaultPath()));
    EXPECT_EQ("proxy.kwel.localhost", Deployment::proxyHost());
    unsetenv("OSTREL_DEPLOYMENT");
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
    EXPECT_EQ((QFileInfo(program).absolutePath() + "/deployment.json").toStdString(), Deployment::defaultPath());
    if (previous) {
        setenv("OSTREL_DEPLOYMENT", saved.c_str(), 1);
    }
}

} // namespace
