/*
 * Checks the NuboConfig singleton through its getters and setters: where server addresses come
 * from, when international mode applies, and how proxies, thread counts, the folder, platform ids,
 * log levels and speed limits are stored. Addresses are read from a deployment JSON written into a
 * temporary directory, unless an application context is set and still alive, in which case that
 * context answers. Some setters write on into HttpConfig's static settings, so values outlive a
 * single test. The fixture therefore undoes contexts, proxy and deployment after each test, while
 * tests that change thread counts or speed limits set them again before they end.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "http/httpconfig.h"
#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"
#include "support/nubokittest.h"
#include "support/tempdir.h"
#include "utils/deployment.h"
#include "utils/fileutil.h"

using nubokit::INuboConfig;

namespace {

// Answers null for the drive, online security and open API servers, so a test can tell a context
// that has no answer from a deployment that would have one. The document server is a public field,
// which lets a test change the answer after the context has been set.
class TestKwelContext : public nubokit::INuboKwelContext {
public:
    // An empty field is reported as null. Otherwise the pointer refers into the field itself, so
    // it holds only until the field is next changed.
    const char* getKwelServer() override { return kwel.empty() ? nullptr : kwel.c_str(); }
    const char* getDriveServer() override { return nullptr; }
    const char* getPDFPriServer() override { return "https://vip.test/usable"; }
    const char* getOnlineSecurityServer() override { return nullptr; }
    const char* getOpenApiServer() override { return nullptr; }
    const char* getVasPrivilegeServer() override { return "https://vas.test"; }
    std::string kwel;
};

class TestAccountContext : public nubokit::INuboAccountContext {
public:
    const char* getAccountServer() override { return "https://account.test"; }
};

// Each test loads the deployment it needs and leaves the configuration as it found it.
class NuboConfigTest : public ::testing::Test {
protected:
    void SetUp() override { config = NuboConfig::instance(); }
    // The configuration is one object for the whole process, so a context, proxy or deployment
    // left here would be seen by the next test.
    void TearDown() override
    {
        config->uninit();
        config->setNuboProxy(nubokit::NuboProxy());
        Deployment::loadFrom("");
    }

    // ASSERT_TRUE can only be used in a function returning void, so the helper hands nothing back.
    // A second call within a test writes the same file name again and makes the new content the
    // current deployment.
    void loadDeployment(const std::string& json)
    {
        ASSERT_TRUE(Deployment::loadFrom(dir.writeFile("deployment.json", json)));
    }

    // Borrowed from the singleton and not owned by the fixture, so it is not deleted.
    NuboConfig* config = nullptr;
    testsupport::TempDir dir;
};

const char* const SERVERS = R"({"servers": {
    "account": "http://account.example.com",
    "kwel": "http://127.0.0.1:8444/",
    "kwelI18n": "https://drive-intl.example.com",
    "drive": "http://drive.kwel.localhost:8446",
    "notice": "HTTP://notice.example.com/n",
    "pdfPrivilege": "https://vip.example.com/partner/invoke/usable",
    "vasPrivilege": "http://vas.example.com:8449",
    "onlineSecurity": "http://localhost:8450",
    "openApi": "http://127.evil.example.com"},
  "vasKeyPair": {"accessId": "VAS-ID", "secretKey": "VAS-SECRET"}})";

} // namespace

TEST_F(NuboConfigTest, BuiltInServersComeFromTheDeploymentOverTlsUnlessLoopback)
{
    loadDeployment(SERVERS);
    EXPECT_EQ("https://account.example.com", config->getAccountServer());
    // A loopback address comes back untouched, with its scheme, port and trailing slash.
    EXPECT_EQ("http://127.0.0.1:8444/", config->getKwelServer());
    EXPECT_EQ("http://drive.kwel.localhost:8446", config->getDriveServer());
    EXPECT_EQ("https://notice.example.com/n", config->getNoticeServer());
    EXPECT_EQ("https://vip.example.com/partner/invoke/usable", config->getPDFPriServer());
    EXPECT_EQ("https://vas.example.com:8449", config->getVasPrivilegeServer());
    // With no application context set, kwelContext() still returns a usable object that answers
    // from the deployment. It hands out C strings, hence the comparison by content.
    EXPECT_STREQ("http://localhost:8450", config->kwelContext()->getOnlineSecurityServer());
    EXPECT_STREQ("https://127.evil.example.com", config->kwelContext()->getOpenApiServer());
    EXPECT_EQ("VAS-ID", config->getVasAccessId());
    EXPECT_EQ("VAS-SECRET", config->getVasSecretKey());

    // A text handed out earlier stays valid after the deployment changes.
    const char* before = config->kwelContext()->getDriveServer();
    loadDeployment(R"({"servers": {"drive": "https://drive.other"}})");
    EXPECT_EQ("https://drive.other", config->getDriveServer());
    EXPECT_STREQ("http://drive.kwel.localhost:8446", before);
}

TEST_F(NuboConfigTest, ApplicationContextsWinWhileTheyLive)
{
    loadDeployment(SERVERS);
    // The configuration does not keep a context alive, so the test has to hold these pointers for
    // as long as the contexts should answer.
    auto kwel = std::make_shared<TestKwelContext>();
    kwel->kwel = "https://kwel.test";
    auto account = std::make_shared<TestAccountContext>();
    config->setKwelContext(kwel);
    config->setAccountContext(account);
    EXPECT_EQ("https://kwel.test", config->getKwelServer());
    // A living context decides even when it has no answer: null becomes an empty string, and the
    // deployment's drive address is not used in its place.
    EXPECT_EQ("", config->getDriveServer()); // the context answers null
    EXPECT_EQ("https://vip.test/usable", config->getPDFPriServer());
    EXPECT_EQ("https://vas.test", config->getVasPrivilegeServer());
    EXPECT_EQ("https://account.test", config->getAccountServer());
    EXPECT_EQ("https://notice.example.com/n", config->getNoticeServer()); // no context supplies it

    // Dropping the last owner ends the context, and the next call falls back to the deployment
    // without any call to unset it.
    kwel.reset();
    EXPECT_EQ("http://127.0.0.1:8444/", config->getKwelServer());
    config->uninit();
    EXPECT_EQ("https://account.example.com", config->getAccountServer());
    // The account context is still alive here, so it was uninit() and not an expired pointer that
    // brought back the deployment's account address. A count of 1 shows that the configuration
    // holds no owning reference.
    EXPECT_TRUE(account.use_count() == 1);
}

TEST_F(NuboConfigTest, TheDefaultApplicationContextAnswersNull)
{
    // getContext() gives an object even when the application has set none, so callers can use it
    // without a null check on the context; its texts are what may be null.
    const std::shared_ptr<nubokit::INuboContext> context = config->getContext();
    ASSERT_NE(nullptr, context);
    for (const char* text : {context->getPlatform(), context->getPlatformLanguage(), context->getAppName(),
                             context->getAppVersion(), context->getAppChannel(), context->getDeviceId(),
                             context->getDeviceName(), context->getDeviceType(), context->getUserAgent(),
                             context->getXClientVer(), context->getZarovoCookie(), context->getAppPlatformUId()}) {
        EXPECT_EQ(nullptr, text);
    }
    {
        // The scope limits the installed context to this block. After it the default context
        // answers again, which the last expectation confirms.
        nubokittest::ScopedContext installed(nubokittest::TestContext::full());
        EXPECT_STREQ("1.1", config->getContext()->getAppVersion());
    }
    EXPECT_EQ(nullptr, config->getContext()->getAppVersion());
}

TEST_F(NuboConfigTest, InternationalModeFollowsTheKwelServer)
{
    loadDeployment(SERVERS);
    EXPECT_FALSE(config->isI18N());
    EXPECT_TRUE(config->supportHttpProxy());

    auto kwel = std::make_shared<TestKwelContext>();
    // Equal to the deployment's kwelI18n entry, which is what switches the mode on; proxy support
    // goes off with it.
    kwel->kwel = "https://drive-intl.example.com";
    config->setKwelContext(kwel);
    EXPECT_TRUE(config->isI18N());
    EXPECT_FALSE(config->supportHttpProxy());

    // Without an international server in the deployment, a Kwel context that answers nothing is not
    // international.
    loadDeployment("{}");
    kwel->kwel.clear();
    EXPECT_EQ("", config->getKwelServer());
    // Both the current server and the international one are empty now. Comparing them alone would
    // find them equal, so an empty address must not count as a match.
    EXPECT_FALSE(config->isI18N());
}

TEST_F(NuboConfigTest, ProxyTypesMapOntoTheTransportsTypes)
{
    struct Case {
        int type;
        HttpConfig::ProxyType mapped;
    };
    // Types 1 and 2 both become HTTP. The values just outside the range, 0 and 5, become
    // PROXY_NONE instead of being passed on as numbers.
    const Case cases[] = {
        {1, HttpConfig::PROXY_HTTP},   {2, HttpConfig::PROXY_HTTP}, {3, HttpConfig::PROXY_SOCKS4},
        {4, HttpConfig::PROXY_SOCKS5}, {0, HttpConfig::PROXY_NONE}, {5, HttpConfig::PROXY_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        nubokit::NuboProxy proxy;
        proxy.type = c.type;
        proxy.host = "proxy.test";
        proxy.port = 3128;
        proxy.user = "u";
        proxy.password = "p";
        config->setNuboProxy(proxy);
        // The setter writes through to HttpConfig's static proxy, which is why TearDown sets a
        // default one again.
        const HttpConfig::Proxy set = HttpConfig::getNuboExtProxy();
        EXPECT_EQ(c.mapped, set.type);
        EXPECT_EQ("proxy.test", set.host);
        EXPECT_EQ(3128, set.port);
        EXPECT_EQ("u", set.userName);
        EXPECT_EQ("p", set.password);
        // Host, port and credentials are stored even for PROXY_NONE, so support depends on the
        // mapped type and not on whether a host is present.
        EXPECT_EQ(c.mapped == HttpConfig::PROXY_NONE, config->supportHttpProxy());
    }
}

TEST_F(NuboConfigTest, ThreadCountsAreClampedAndUnknownTypesIgnored)
{
    // Read before any change, because the expectation is that 0 and -5 leave the current value
    // alone, whatever it is.
    const int upload = config->uploadMaxThreadCount();
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_UPLOAD, 0);
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_UPLOAD, -5);
    EXPECT_EQ(upload, config->uploadMaxThreadCount());
    // 33 is one above the limit and is stored as 32. The bounds themselves, 32 and 1, pass
    // unchanged below.
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_UPLOAD, 33);
    EXPECT_EQ(32, config->uploadMaxThreadCount());
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_DOWNLOAD, 32);
    EXPECT_EQ(32, config->downloadMaxThreadCount());
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_EVENT, 1);
    EXPECT_EQ(1, config->eventMaxThreadCount());
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_DEFAULT, 3);
    EXPECT_EQ(3, config->defaultMaxThreadCount());

    const int normal = config->normalMaxThreadCount();
    // 7 matches none of the types handled. It must neither fall through to the normal count nor
    // disturb a count set earlier, so upload is still 32.
    config->setMaxThreadCount(static_cast<INuboConfig::NubokitThreadType>(7), 5);
    EXPECT_EQ(normal, config->normalMaxThreadCount());
    EXPECT_EQ(32, config->uploadMaxThreadCount());

    // Leaves ordinary counts behind, so the extremes 32 and 1 do not carry over into later tests
    // of the process.
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_UPLOAD, 8);
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_DOWNLOAD, 8);
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_EVENT, 4);
    config->setMaxThreadCount(INuboConfig::NUBOKIT_THREAD_DEFAULT, 2);
}

TEST_F(NuboConfigTest, TheFolderIsCreatedAndEndsWithOneSlash)
{
    // No other test sets the folder, so the first run in a process sees the default.
    static bool firstRun = true;
    // The static flag matters when the test is repeated within one process: the second round would
    // find the folder set by the first, not the default.
    if (firstRun) {
        EXPECT_EQ("nubokit_temp_dir/", config->getNubokitFolder());
        firstRun = false;
    }
    // Neither a nor b exists yet, so the setter has to create the missing parent as well.
    const std::string fresh = dir.path() + "/a/b";
    config->setNubokitFolder(fresh);
    EXPECT_TRUE(nubokit::isDir(fresh));
    EXPECT_EQ(fresh + "/", config->getNubokitFolder());

    // A path that already ends in a slash must not get a second one.
    config->setNubokitFolder(dir.path() + "/");
    EXPECT_EQ(dir.path() + "/", config->getNubokitFolder());

    // Below a file nothing can be made: the folder stays.
    const std::string file = dir.writeFile("plain", "x");
    config->setNubokitFolder(file + "/sub");
    // An empty path is ignored too; the single check that follows covers both refused calls.
    config->setNubokitFolder("");
    EXPECT_EQ(dir.path() + "/", config->getNubokitFolder());
}

TEST_F(NuboConfigTest, PlatformIdsLogLevelsAndSwitches)
{
    EXPECT_TRUE(config->isValidAppPlatform("re_dodadivu"));
    EXPECT_TRUE(config->isValidAppPlatform("nubokit-open-test"));
    // The match is exact: a different case, a trailing space or an empty id is refused.
    EXPECT_FALSE(config->isValidAppPlatform("RE_DODADIVU"));
    EXPECT_FALSE(config->isValidAppPlatform("re_dodadivu "));
    EXPECT_FALSE(config->isValidAppPlatform(""));

    struct Level {
        int set;
        int mapped;
    };
    // Levels 0 and 1 are kept, and any other number tried here becomes 255. For instance -1 is
    // stored as 255 and not as a negative level.
    for (const Level& level : {Level{0, 0}, Level{1, 1}, Level{2, 255}, Level{-1, 255}}) {
        config->setNubokitLogLevel(static_cast<INuboConfig::NubokitLogLevel>(level.set));
        EXPECT_EQ(level.mapped, config->logLevel()) << level.set;
    }
    config->setNubokitLogDumpAll(true);
    EXPECT_TRUE(config->isDumpAllLog());
    config->setNubokitLogDumpAll(false);
    config->setNubokitSendInfo(false);
    EXPECT_FALSE(config->isSendInfo());

    config->setNubokitUploadLimitSpeedKb(64);
    config->setNubokitDownloadLimitSpeedKb(128);
    EXPECT_EQ(64, HttpConfig::getUploadLimitSpeedKb());
    EXPECT_EQ(128, HttpConfig::getDownloadLimitSpeedKb());
    // The limits are static in HttpConfig, so 64 and 128 would otherwise stay in force after this
    // test.
    config->setNubokitUploadLimitSpeedKb(0);
    config->setNubokitDownloadLimitSpeedKb(0);
}
