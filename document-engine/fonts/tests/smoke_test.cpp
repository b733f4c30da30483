/*
 * Passes once the test program compiles, links and runs.
 */
#include "scribola_fonts/fontdb.hpp"
#include <gtest/gtest.h>
TEST(Smoke, Builds) { EXPECT_TRUE(true); }
