/*
 * Checks how the deployment file is read into process-wide settings, which of its values are
 * refused, and where it is looked for. `loadFrom` replaces the settings that the static getters
 * return, so the tests write a small JSON file, load it and then ask the getters. Because that
 * state outlives a test, what one test loads is still there when the next begins.
 */
#include "dzeldeployment.h"

#include "dzeltest.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using dzelsdk::DzelDeployment;

namespace {

TEST(DzelDeployment, ReadsTheStatisticsMembers)
{
    testsupport::TempDir dir;
    // `caFile` sits at the top level while the other values read here sit under `statistics`. The
    // members `servers` and `unknown` must not disturb the load.
    const std::string path = dir.writeFile("deployment.json", R"({
        "servers": {"account": "https://account.kwel.localhost:8443"},
        "caFile": "/tmp/test-ca.pem",
        "statistics": {"server": "https://127.0.0.1:8456", "token": "app-token",
                       "publicKey": "-----BEGIN RSA PUBLIC KEY-----\nAAAA\n-----END RSA PUBLIC KEY-----",
                       "storeKeySuffix": "qwerty", "timeoutSeconds": 7, "library": "/opt/ostrel/libdzelsdk.so",
                       "unknown": true}
    })");
    ASSERT_TRUE(DzelDeployment::loadFrom(QString::fromStdString(path)));
    EXPECT_EQ("https://127.0.0.1:8456", DzelDeployment::server());
    EXPECT_EQ("app-token", DzelDeployment::token());
    EXPECT_EQ("-----BEGIN RSA PUBLIC KEY-----\nAAAA\n-----END RSA PUBLIC KEY-----", DzelDeployment::publicKey());
    EXPECT_EQ("qwerty", DzelDeployment::storeKeySuffix());
    EXPECT_EQ(7, DzelDeployment::timeoutSeconds());
    EXPECT_EQ("/opt/ostrel/libdzelsdk.so", DzelDeployment::library());
    EXPECT_EQ("/tmp/test-ca.pem", DzelDeployment::caFile());
}

TEST(DzelDeployment, MissingMembersAndBadFiles)
{
    testsupport::TempDir dir;
    struct Case {
        const char* name;
        std::string content;
        // A file loads when it holds a JSON object, even if its members are absent or of the wrong
        // type; those members then read as their defaults.
        bool loads;
    };
    const Case cases[] = {
        {"no statistics object", R"({"caFile": 5})", true},
        {"members of other types", R"({"statistics": {"server": 1, "token": [], "timeoutSeconds": "9"}})", true},
        {"a timeout that is not positive", R"({"statistics": {"timeoutSeconds": 0}})", true},
        {"an array", "[]", false},
        {"not JSON", "{", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.loads, DzelDeployment::loadFrom(QString::fromStdString(dir.writeFile("d.json", c.content))));
        // The defaults are expected after failed loads too. When the test above has run in the
        // same process, the first case also shows that its values do not survive a new load.
        EXPECT_EQ("", DzelDeployment::server());
        EXPECT_EQ("", DzelDeployment::token());
        EXPECT_EQ("", DzelDeployment::caFile());
        EXPECT_EQ(30, DzelDeployment::timeoutSeconds());
    }
    EXPECT_FALSE(DzelDeployment::loadFrom(QString::fromStdString(dir.file("missing.json"))));
}

// Qt takes the timeout in milliseconds as an int: a value past a day could overflow it into a negative timer,
// which is no limit at all. Only whole seconds from 1 to 86,400 stand; anything else gives the default and a
// warning.
TEST(DzelDeployment, TheTimeoutStandsOnlyFromOneSecondToADay)
{
    testsupport::TempDir dir;
    struct Case {
        const char* value;
        int seconds;
        bool warns;
    };
    // 2147484 seconds are 2,147,484,000 ms, just above the int limit of 2,147,483,647. 86401 is
    // the first value past a day, and a quoted 60 is a string, not a number.
    const Case cases[] = {
        {"1", 1, false},      {"86400", 86400, false}, {"0", 30, true},    {"-5", 30, true},
        {"86401", 30, true},  {"2147484", 30, true},   {"1e12", 30, true}, {"2.5", 30, true},
        {"\"60\"", 30, true}, {"null", 30, true},      {"[60]", 30, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        const std::string content = std::string(R"({"statistics": {"timeoutSeconds": )") + c.value + "}}";
        // Must exist before the load, since the warning comes while the file is read.
        const dzeltest::WarningCapture warnings;
        ASSERT_TRUE(DzelDeployment::loadFrom(QString::fromStdString(dir.writeFile("d.json", content))));
        EXPECT_EQ(c.seconds, DzelDeployment::timeoutSeconds());
        // Filtering by the member's name keeps other messages out of the count, and a refused
        // value must warn exactly once.
        EXPECT_EQ(c.warns ? 1 : 0, warnings.messages().filter("timeoutSeconds").size());
    }
}

TEST(DzelDeployment, FoundThroughTheEnvironmentElseBesideTheProgram)
{
    {
        // The block ends the override before the second half looks at the path without it.
        const testsupport::ScopedEnv set("OSTREL_DEPLOYMENT", "/somewhere/deployment.json");
        EXPECT_EQ("/somewhere/deployment.json", DzelDeployment::defaultPath());
    }
    // The variable must be gone, not merely left as found, or a value from the caller's
    // environment would decide the result.
    const testsupport::ScopedEnv unset("OSTREL_DEPLOYMENT", nullptr);
    // Resolving the link gives the running test program itself, so the expected folder does not
    // depend on the working directory.
    EXPECT_EQ(QFileInfo(QFileInfo("/proc/self/exe").canonicalFilePath()).absolutePath() + "/deployment.json",
              DzelDeployment::defaultPath());
}

} // namespace
