/*
 * Checks where the application's folders lie and how private folders are made. The first test
 * points XDG_DATA_HOME into a temporary folder and compares the returned paths as text; the second
 * lets makePrivateFolder work on real folders and reads their permissions back.
 */
#include "app/core/app_data_fixture.h"
#include "core/path_mgr.h"
#include "core/path_util.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

using testsupport::ScopedEnv;
using testsupport::TempDir;

namespace {

TEST(PathMgr, FoldersLieInTheApplicationFolderOfTheDataFolderAndAskingCreatesNothing)
{
    TempDir home;
    const QString data = QString::fromStdString(home.file("data"));
    ScopedEnv xdg("XDG_DATA_HOME", data.toStdString());

    EXPECT_EQ(data + "/Ostrel", PathMgr::getAppFolderPath());
    EXPECT_EQ(data + "/Ostrel/nubokit", PathMgr::getNubokitFolderPath());
    EXPECT_EQ(data + "/Ostrel/sessions", PathMgr::getSessionsFolderPath());
    EXPECT_EQ(data + "/Ostrel/url_cache/all_users", PathMgr::getPublicUrlCacheFolderPath());
    EXPECT_EQ(data + "/webengine", PathUtil::getMacPath("webengine"));
    // Nothing here has made this folder, so its absence shows that the five lookups above only
    // build paths.
    EXPECT_FALSE(QFileInfo::exists(data));

    // Asked afresh: a changed data folder shows at once.
    ScopedEnv moved("XDG_DATA_HOME", home.file("other"));
    EXPECT_EQ(QString::fromStdString(home.file("other")) + "/Ostrel/sessions", PathMgr::getSessionsFolderPath());
}

TEST(PathUtil, MakePrivateFolderCreatesMissingFoldersForTheOwnerAloneAndLeavesOthersAlone)
{
    TempDir home;
    const QString existing = QString::fromStdString(home.path());
    // Taken before the call, so that the later comparison shows a folder that was already there
    // keeps its own permissions.
    const QFileDevice::Permissions before = QFileInfo(existing).permissions();
    const QString deep = existing + "/a/b/c";

    ASSERT_TRUE(PathUtil::makePrivateFolder(deep));
    // Each level is checked, because restricting only the last folder would leave a and a/b with
    // wider permissions.
    for (const QString& made : {existing + "/a", existing + "/a/b", deep}) {
        SCOPED_TRACE(made.toStdString());
        EXPECT_TRUE(QFileInfo(made).isDir());
        EXPECT_EQ(OWNER_ONLY, QFileInfo(made).permissions());
    }
    EXPECT_EQ(before, QFileInfo(existing).permissions());
    // A folder that already exists counts as success, so callers may repeat the call.
    EXPECT_TRUE(PathUtil::makePrivateFolder(deep));

    // A file in the way is no folder.
    QFile blocker(existing + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(PathUtil::makePrivateFolder(existing + "/file/sub"));
    EXPECT_FALSE(PathUtil::makePrivateFolder(""));
}

} // namespace
