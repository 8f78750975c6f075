#include <gtest/gtest.h>
int nubokitPlaceholder();
TEST(NubokitPlaceholder, Works) { EXPECT_EQ(1, nubokitPlaceholder()); }
