#include "dzeltest.h"
#include "support/dzelsdklibrary.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

using testsupport::runShell;
using testsupport::shellQuote;

namespace {

// The library's dynamic symbol table holds its eight entry points and nothing else: neither its internals nor
// the weak copies of Qt's inline members, which could interpose on the application's.
TEST(DzelsdkLibrary, ExportsExactlyItsEightEntryPoints)
{
    const testsupport::ShellResult symbols =
        runShell("nm -D --defined-only " + shellQuote(DZELSDK_LIBRARY_PATH) + " | awk '{print $3}' | sort");
    ASSERT_EQ(0, symbols.exitCode);
    EXPECT_EQ("dc_AddKeyValue\ndc_CheckABTestTagExist\ndc_CloseDataHandle\ndc_CreateDataHandle\ndc_Init\n"
              "dc_SendInfoc\ndc_Uninit\ndc_UpdateAccountID\n",
              symbols.output);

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

// Loaded by path and bound through the header's pointer types, as a host does it. Data handles need no session.
TEST(DzelsdkLibrary, DataHandlesThroughTheEntryPoints)
{
    testsupport::DzelsdkLibrary library;
    ASSERT_EQ("", library.error());
    EXPECT_FALSE(library.addKeyValue(nullptr, u"k", u"v"));
    library.closeDataHandle(nullptr);

    DcDataHandle* handle = library.createDataHandle();
    ASSERT_NE(nullptr, handle);
    EXPECT_TRUE(library.addKeyValue(handle, u"k", u"v"));
    EXPECT_TRUE(library.addKeyValue(handle, u"k", u"replaced"));
    // A null text reads as empty.
    EXPECT_TRUE(library.addKeyValue(handle, nullptr, nullptr));
    library.closeDataHandle(handle);
}

} // namespace
