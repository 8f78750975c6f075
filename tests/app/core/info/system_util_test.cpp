/*
 * Checks that the first-start answer is true once for each configuration folder, and that the
 * version test accepts 10.13.0 on Linux. The first-start calls run in a probe process, whose
 * printed answers are compared.
 */
#include "core/info/system_util.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QFileInfo>

using testsupport::TempDir;

namespace {

// The settings store binds its folder once per process, so each run is a process of its own.
std::string runFirstStart(const TempDir& config, int calls)
{
    // The probe prints one digit per call, so three calls on a fresh folder give "1 0 0".
    const testsupport::ShellResult result =
        testsupport::runShell("XDG_CONFIG_HOME=" + testsupport::shellQuote(config.path()) +
                              " " APP_CORE_PROBE_PATH " first-start " + std::to_string(calls));
    EXPECT_EQ(0, result.exitCode);
    return result.output;
}

TEST(SystemUtil, FirstStartIsTrueOnceThenFalseInThisRunAndInLaterRuns)
{
    TempDir config;
    EXPECT_EQ("1 0 0\n", runFirstStart(config, 3));
    EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(config.file("Ostrel.ini"))));
    EXPECT_EQ("0\n", runFirstStart(config, 1));

    // A second empty folder starts afresh, so the answer belongs to the folder.
    TempDir otherAccount;
    EXPECT_EQ("1\n", runFirstStart(otherAccount, 1));
}

TEST(SystemUtil, EveryLinuxIsNewEnough)
{
    EXPECT_TRUE(SystemUtil::isOperatingSystemAtLeastVersion(10, 13, 0));
}

} // namespace
