#include "core_base/uuid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(UuidV7, CarriesTimeVersionAndVariant) {
    auto b = core_base::uuid::v7_bytes(0x0123456789abULL);
    EXPECT_EQ(b[0], 0x01);
    EXPECT_EQ(b[5], 0xab);
    EXPECT_EQ(b[6] >> 4, 7);
    EXPECT_EQ(b[8] >> 6, 2);
}

TEST(UuidV7, TextIsLowerHexAndOrderedByTime) {
    std::set<std::string> seen;
    std::string before = core_base::uuid::v7();
    for (int i = 0; i < 200; ++i) {
        std::string id = core_base::uuid::v7();
        ASSERT_EQ(id.size(), 32u);
        EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
        EXPECT_EQ(id[12], '7');
        // The millisecond prefix never goes back.
        EXPECT_GE(id.substr(0, 12), before.substr(0, 12));
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 200u);
}

} // namespace
