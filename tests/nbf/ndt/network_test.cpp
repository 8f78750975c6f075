/*
 * Expects the network and proxy probes to answer true on repeated calls.
 */
#include "ndt/network.h"

#include <gtest/gtest.h>

TEST(PlatformProbes, AnswerYesOnThisPlatform)
{
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(Network::isNetworkConnected());
        EXPECT_TRUE(Regedit::useHttpProxy());
    }
}
