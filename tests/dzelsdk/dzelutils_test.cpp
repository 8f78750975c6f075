/*
 * Checks that time texts are at +0800 whatever zone the process runs in, and that the clock
 * functions agree with Qt's clock. The same instants are printed by a child process for each zone
 * and compared with texts built from the `date` command, an independent source.
 */
#include "utils/dzelutils.h"

#include "dzeltest.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <string>

namespace utils = dzelsdk::utils;

namespace {

// Milliseconds since 1970. 1709251199999 is the last one of 29 February 2024 in UTC, already 1
// March at +0800.
const long long INSTANTS[] = {0, 1700000000123LL, 1709251199999LL, 951868799999LL, 4102444799999LL};

int printTimeTexts(std::string& output)
{
    for (long long instant : INSTANTS) {
        output += utils::timestamp2Time(instant).toStdString() + "\n";
    }
    return 0;
}

const dzeltest::ChildTaskName timeTexts("time-texts", printTimeTexts);

// `date -u` of the instant eight hours on, with the milliseconds and the fixed suffix.
std::string expectedText(long long instant)
{
    // Instant 0 becomes 28800 seconds, which `date -u` prints as 08:00:00.
    const long long seconds = instant / 1000 + 8 * 3600;
    const testsupport::ShellResult date =
        testsupport::runShell("date -u -d @" + std::to_string(seconds) + " '+%Y-%m-%d %H:%M:%S' | tr -d '\\n'");
    EXPECT_EQ(0, date.exitCode);
    char milliseconds[8];
    std::snprintf(milliseconds, sizeof milliseconds, ".%03lld", instant % 1000);
    return date.output + milliseconds + " +0800";
}

TEST(DzelUtils, TimeTextsAreInTheOffsetTheyName)
{
    EXPECT_EQ("1970-01-01 08:00:00.000 +0800", utils::timestamp2Time(0));

    std::string expected;
    for (long long instant : INSTANTS) {
        expected += expectedText(instant) + "\n";
    }
    // In TZ notation the sign is reversed: "UTC-8" lies eight hours east of UTC.
    for (const char* zone : {"UTC", "UTC-8", "America/New_York"}) {
        SCOPED_TRACE(zone);
        const testsupport::ShellResult child = dzeltest::runChild("time-texts", "TZ=" + testsupport::shellQuote(zone));
        EXPECT_EQ(0, child.exitCode);
        EXPECT_EQ(expected, child.output);
    }
}

TEST(DzelUtils, ClockAndFixedValues)
{
    const long long before = QDateTime::currentMSecsSinceEpoch();
    const long long now = utils::currentTimestampLL();
    EXPECT_LE(before, now);
    EXPECT_LE(now, QDateTime::currentMSecsSinceEpoch());
    EXPECT_LE(now, utils::currentTimestampStr().toLongLong());
    EXPECT_TRUE(utils::currentTime().endsWith(" +0800"));
    EXPECT_EQ(8, utils::currentTimeZone());
    EXPECT_EQ("CN", utils::currentCountryCode());
}

} // namespace
