#include <gtest/gtest.h>
int nbfPlaceholder();
TEST(Placeholder, Works) { EXPECT_EQ(1, nbfPlaceholder()); }
