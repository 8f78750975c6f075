// The GUI tests run in one process with one QApplication and one emulator: Chromium starts once, in a private
// home that trusts the emulator's CA, on the display of the ctest run.

#include "support/emulator.h"
#include "support/scopedenv.h"
#include "support/webtesthome.h"
#include "app/ui/webtest.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <iostream>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (testing::GTEST_FLAG(list_tests))
        return RUN_ALL_TESTS();

    std::string error;
    if (!testsupport::useTestDisplay(error)) {
        std::cerr << error << "\n";
        return 1;
    }
    testsupport::EmulatorProcess emulator;
    testsupport::WebTestHome home({emulator.caFile()});
    testsupport::ScopedEnv deployment("OSTREL_DEPLOYMENT", emulator.deploymentPath());
    // No session bus: a signed-in session takes its file form in the private home, never the user's keyring.
    testsupport::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", nullptr);
    uitest::setEmulator(&emulator);

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
