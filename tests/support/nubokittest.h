#ifndef TESTS_SUPPORT_NUBOKITTEST_H
#define TESTS_SUPPORT_NUBOKITTEST_H

// Helpers of the SDK core's tests: an application context with settable texts, and digests computed by the
// coreutils tools over exact bytes.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"
#include "support/shell.h"

namespace nubokittest {

// Every text is null until set.
class TestContext : public nubokit::INuboContext {
public:
    const char* getPlatform() override { return text(platform); }
    const char* getPlatformLanguage() override { return text(platformLanguage); }
    const char* getAppName() override { return text(appName); }
    const char* getAppVersion() override { return text(appVersion); }
    const char* getAppChannel() override { return text(appChannel); }
    const char* getDeviceId() override { return text(deviceId); }
    const char* getDeviceName() override { return text(deviceName); }
    const char* getDeviceType() override { return text(deviceType); }
    const char* getUserAgent() override { return text(userAgent); }
    const char* getXClientVer() override { return text(clientVersion); }
    const char* getZarovoCookie() override { return text(zarovoCookie); }
    const char* getAppPlatformUId() override { return text(appPlatformUId); }

    // A context with every text set.
    static std::shared_ptr<TestContext> full()
    {
        auto context = std::make_shared<TestContext>();
        context->platform = "linux";
        context->platformLanguage = "en-GB";
        context->appName = "ostrel";
        context->appVersion = "1.1";
        context->appChannel = "stable";
        context->deviceId = "dev-1";
        context->deviceName = "desk";
        context->deviceType = "pc";
        context->userAgent = "ignored";
        context->clientVersion = "cv9";
        context->zarovoCookie = "Zm9v";
        context->appPlatformUId = "re_dodadivu";
        return context;
    }

    std::optional<std::string> platform, platformLanguage, appName, appVersion, appChannel, deviceId, deviceName,
        deviceType, userAgent, clientVersion, zarovoCookie, appPlatformUId;

private:
    static const char* text(const std::optional<std::string>& value) { return value ? value->c_str() : nullptr; }
};

// Installs a context for its scope; the configuration falls back to its default afterwards.
class ScopedContext {
public:
    explicit ScopedContext(std::shared_ptr<TestContext> context) : m_context(std::move(context))
    {
        NuboConfig::instance()->setContext(m_context);
    }
    ~ScopedContext() { NuboConfig::instance()->setContext(std::weak_ptr<nubokit::INuboContext>()); }
    TestContext& operator*() const { return *m_context; }
    TestContext* operator->() const { return m_context.get(); }

private:
    std::shared_ptr<TestContext> m_context;
};

// The lower-case hex digest that `tool` (md5sum, sha1sum) prints for exactly `bytes`.
inline std::string toolDigest(const char* tool, const std::string& bytes)
{
    const testsupport::ShellResult result =
        testsupport::runShell("printf '%s' " + testsupport::shellQuote(bytes) + " | " + tool);
    EXPECT_EQ(0, result.exitCode);
    return result.output.substr(0, result.output.find(' '));
}

// The document service's address as the Kwel context answers it, read at every call, and the drive's when the
// test sets one (else null); the other servers are unset.
class KwelServer : public nubokit::INuboKwelContext {
public:
    explicit KwelServer(std::string address) : server(std::move(address)) {}
    const char* getKwelServer() override { return server.c_str(); }
    const char* getDriveServer() override { return drive ? drive->c_str() : nullptr; }
    const char* getPDFPriServer() override { return nullptr; }
    const char* getOnlineSecurityServer() override { return nullptr; }
    const char* getOpenApiServer() override { return nullptr; }
    const char* getVasPrivilegeServer() override { return nullptr; }

    std::string server;
    std::optional<std::string> drive;
};

} // namespace nubokittest

#endif
