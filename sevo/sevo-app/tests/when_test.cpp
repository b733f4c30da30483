#include "sevo_app/when.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

TEST(Duration, TextByLength) {
    struct Case {
        std::int64_t seconds;
        const char *text;
    } cases[] = {
        {-5, "0 s"},     {0, "0 s"},        {59, "59 s"},          {60, "1 min"},
        {119, "1 min"},  {3599, "59 min"},  {3600, "1 h"},         {3659, "1 h"},
        {3660, "1 h 1 min"}, {7325, "2 h 2 min"}, {90000, "25 h"},
        {std::numeric_limits<std::int64_t>::min(), "0 s"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sevo_app::when::duration(c.seconds), c.text) << c.seconds;
}
