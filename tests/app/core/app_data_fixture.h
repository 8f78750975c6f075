#ifndef TESTS_APP_CORE_APP_DATA_FIXTURE_H
#define TESTS_APP_CORE_APP_DATA_FIXTURE_H

#include "core/path_mgr.h"
#include "core/preference/preference_helper.h"
#include "support/scopedenv.h"
#include "support/tempdir.h"
#include "utils/deployment.h"

#include <gtest/gtest.h>

#include <QFileInfo>

// The modes of what the application writes for the user alone: files 0600, folders 0700.
const QFileDevice::Permissions OWNER_READ_WRITE =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
const QFileDevice::Permissions OWNER_ONLY = OWNER_READ_WRITE | QFileDevice::ExeOwner | QFileDevice::ExeUser;

// A fresh user data folder and a deployment with a 25-byte preference key for each test; the preference
// store forgets what an earlier test cached.
class AppDataFixture : public ::testing::Test {
protected:
    static constexpr const char KEY[] = "0123456789abcdefghijklmno";

    AppDataFixture() : dataHome("XDG_DATA_HOME", home.file("data")) {}

    void SetUp() override
    {
        useKey(KEY);
        PreferenceHelper::forgetCache();
    }
    void TearDown() override { PreferenceHelper::forgetCache(); }

    // A deployment whose "app.preferenceKey" is `key`; a null key leaves the member out.
    void useKey(const char* key)
    {
        const std::string app = key ? std::string(R"({"app": {"preferenceKey": ")") + key + "\"}}" : "{}";
        ASSERT_TRUE(Deployment::loadFrom(home.writeFile("deployment.json", app)));
    }

    std::string deploymentPath() const { return home.file("deployment.json"); }
    std::string sessionsFolder() const { return PathMgr::getSessionsFolderPath().toStdString(); }
    std::string preferenceFile() const { return sessionsFolder() + "/preference.json"; }
    std::string preferenceText() const { return testsupport::readFile(preferenceFile()); }
    QFileDevice::Permissions permissionsOf(const std::string& path) const
    {
        return QFileInfo(QString::fromStdString(path)).permissions();
    }

    testsupport::TempDir home;
    testsupport::ScopedEnv dataHome;
};

#endif
