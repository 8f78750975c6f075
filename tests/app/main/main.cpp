// The statistics bridge lives on the application's thread, and the services' shutdown runs there once the event
// loop has ended, so their tests run under one QCoreApplication, with the user's settings (the first-start flags)
// in a private folder.

#include "support/scopedenv.h"
#include "support/tempdir.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    testsupport::TempDir home;
    testsupport::ScopedEnv config("XDG_CONFIG_HOME", home.file("config"));
    QCoreApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
