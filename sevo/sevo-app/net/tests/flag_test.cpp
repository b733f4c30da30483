/*
 * Checks that flag_body gives a JSON object with a single member, named by its first argument and
 * holding the second as a boolean.
 */
#include "sevo_app/net/flag.hpp"

#include <jsonkit/write.hpp>

#include <gtest/gtest.h>

TEST(FlagBody, OneMemberWithTheNewState) {
    auto on = sevo_app::net::flag_body("dnd", true);
    auto off = sevo_app::net::flag_body("notify_all", false);
    ASSERT_TRUE(off.is_object());
    EXPECT_EQ(off.get_object().size(), 1u);
    EXPECT_EQ(jsonkit::to_string(on), R"({"dnd":true})");
    EXPECT_EQ(jsonkit::to_string(off), R"({"notify_all":false})");
}
