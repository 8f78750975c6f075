// The real program end to end: each test starts ostrel out of process, on the display of the ctest run (or, to
// press its buttons, on one of its own), against an emulator of its own.

#include "support/webtesthome.h"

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
    return RUN_ALL_TESTS();
}
