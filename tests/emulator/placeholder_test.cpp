/*
 * Registers a single test that passes without exercising any other code.
 */
#include <gtest/gtest.h>
TEST(EmuPlaceholder, Works) { SUCCEED(); }
