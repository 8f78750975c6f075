#include "dzeltest.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// The library's dynamic symbol table holds its entry points and nothing else: neither its internals nor the
// weak copies of Qt's inline members, which could interpose on the application's.
TEST(DzelsdkLibrary, ExportsOnlyItsEntryPoints)
{
    const testsupport::ShellResult symbols =
        runShell("nm -D --defined-only " + shellQuote(DZELSDK_LIBRARY_PATH) + " | awk '{print $3}'");
    ASSERT_EQ(0, symbols.exitCode);
    for (const QString& name : QString::fromStdString(symbols.output).split('\n', Qt::SkipEmptyParts)) {
        EXPECT_TRUE(name.startsWith("dc_")) << name.toStdString();
    }

    const testsupport::ShellResult dynamic = runShell("readelf -d " + shellQuote(DZELSDK_LIBRARY_PATH));
    ASSERT_EQ(0, dynamic.exitCode);
    EXPECT_NE(std::string::npos, dynamic.output.find("Library soname: [libdzelsdk.so]"));
}

// It stands alone: nothing of the application's libraries is linked in.
TEST(DzelsdkLibrary, LinksNeitherTheFoundationNorTheSdk)
{
    const testsupport::ShellResult symbols =
        runShell("nm -C " + shellQuote(DZELSDK_LIBRARY_PATH) + " | grep -c -E 'nubokit::|NuboException|JsonQtValue'");
    EXPECT_EQ("0\n", symbols.output);
}

} // namespace
