/*
 * Checks the user agent, its Base64 form and the device id that AppInfo builds from the product
 * text, the machine id and the host name. Fixed inputs go through getPlatformFromProduct and
 * _getUa and are compared as whole strings, while the running machine's own values are checked by
 * their frame and by decoding them in a shell. The device id tests read machine-id files from a
 * temporary root, which has to be set before the first read and put back afterwards.
 */
#include "core/info/app_info.h"
#include "core/info/device_util.h"
#include "core/platform/platform.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>

using testsupport::TempDir;

namespace {

// hmacOf places this key in a shell command without quotes, so it must stay free of spaces and
// shell characters.
const char SERIAL_KEY[] = "org.ostrel.device-serial";

// Points the machine-id reader at a folder of the test's own for its lifetime.
class DeviceSerial : public ::testing::Test {
protected:
    void SetUp() override { Platform::setSystemRoot(QString::fromStdString(root.path())); }
    void TearDown() override { Platform::setSystemRoot(QStringLiteral("/")); }

    void writeId(const std::string& relativePath, const std::string& content)
    {
        // Dropping the last path part leaves the folder: "etc/machine-id" needs "etc" below the
        // root. mkpath also succeeds when the folder exists, so a file can be written twice.
        QDir().mkpath(QString::fromStdString(root.file(relativePath)).section('/', 0, -2));
        testsupport::writeFile(root.file(relativePath), content);
    }

    TempDir root;
};

// printf %s adds no newline, so exactly the id is hashed. With -r the digest comes first in the
// output, and the first 32 of its 64 hex digits are kept.
std::string hmacOf(const std::string& machineId)
{
    const testsupport::ShellResult result = testsupport::runShell(
        "printf %s " + testsupport::shellQuote(machineId) + " | openssl dgst -sha256 -hmac " + SERIAL_KEY + " -r");
    EXPECT_EQ(0, result.exitCode);
    return result.output.substr(0, 32);
}

TEST(AppInfo, MachineValuesAreCleanedOrEncodedInTheUserAgent)
{
    struct Case {
        const char* name;
        QString product;
        QString serial;
        QString host;
        std::string expected;
    };
    const Case cases[] = {
        {"every separator of the platform and serial becomes a dash", "a:b;c/d e", "s:1;2/3 4", "h",
         "ZAROVO/1.0 (re_dodadivu:1.1;mac:a-b-c-d-e;s-1-2-3-4:aA==)"},
        {"a Debian product text loses its parentheses", "Debian GNU/Linux 12 (bookworm)", "0123abcd", "h",
         "ZAROVO/1.0 (re_dodadivu:1.1;mac:Debian-GNU-Linux-12-bookworm;0123abcd:aA==)"},
        {"dots of a version become underscores", "macOS High Sierra (10.13)", "", "h",
         "ZAROVO/1.0 (re_dodadivu:1.1;mac:macOS-High-Sierra-10_13;:aA==)"},
        // Base64 "d3N+MDE/Pg==": only the plus changes.
        {"the host name's Base64 keeps slash and padding", "p", "", "ws~01?>",
         "ZAROVO/1.0 (re_dodadivu:1.1;mac:p;:d3N-MDE/Pg==)"},
        {"UTF-8 texts survive", QString::fromUtf8("系统 1.0"), "", QString::fromUtf8("主机"),
         "ZAROVO/1.0 (re_dodadivu:1.1;mac:" + std::string("系统-1_0") + ";:5Li75py6)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the product text is cleaned before the call; serial and host go in raw, so _getUa
        // itself must replace the serial's separators and encode the host.
        EXPECT_EQ(c.expected, AppInfo::_getUa(DeviceUtil::getPlatformFromProduct(c.product), c.serial, c.host));
    }
}

TEST(AppInfo, TheBase64UserAgentDecodesToTheUserAgentOfThisMachine)
{
    const std::string ua = AppInfo::getAppUserAgent();
    // rfind with position 0 can match only at the start, which makes this a prefix test.
    EXPECT_EQ(0u, ua.rfind("ZAROVO/1.0 (re_dodadivu:1.1;mac:", 0)) << ua;
    EXPECT_EQ(')', ua.back());
    const testsupport::ShellResult decoded = testsupport::runShell(
        "printf %s " + testsupport::shellQuote(AppInfo::getAppBase64UserAgent()) + " | base64 -d");
    EXPECT_EQ(0, decoded.exitCode);
    EXPECT_EQ(ua, decoded.output);
    EXPECT_EQ(DeviceUtil::getHostName().toStdString(), AppInfo::getAppDeviceName());
}

TEST_F(DeviceSerial, IsTheKeyedHashOfTheMachineIdAndEmptyWithoutOne)
{
    EXPECT_EQ("", AppInfo::getAppDeviceId());
    EXPECT_EQ("ZAROVO/1.0 (re_dodadivu:1.1;mac:p;:aA==)",
              AppInfo::_getUa("p", DeviceUtil::getSerialNumberString(), "h"));

    // The D-Bus copy stands in when the systemd file is missing or blank.
    writeId("var/lib/dbus/machine-id", "fedcba9876543210fedcba9876543210\n");
    EXPECT_EQ(hmacOf("fedcba9876543210fedcba9876543210"), AppInfo::getAppDeviceId());
    writeId("etc/machine-id", " \n");
    // A blank first file must not count as an id, so the hash is still that of the D-Bus copy.
    EXPECT_EQ(hmacOf("fedcba9876543210fedcba9876543210"), AppInfo::getAppDeviceId());

    writeId("etc/machine-id", "0123456789abcdef0123456789abcdef\n");
    const std::string id = AppInfo::getAppDeviceId();
    EXPECT_EQ(hmacOf("0123456789abcdef0123456789abcdef"), id);
    // The value docs/device-id.md gives, which the statistics library must match.
    EXPECT_EQ("1372d021eb9ef24bb8792b226eaa26c1", id);
}

} // namespace
