#include "core_base/uuid.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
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

// A kernel source that fails with the error of the row, and after 100 calls
// gives bytes of 0xA5, so that a loop that asks it for ever still ends.
int calls = 0;
int failure = 0;
int failures_left = 0;
long scripted(void* to, std::size_t length, unsigned) {
    ++calls;
    if (calls <= 100 && failures_left != 0) {
        --failures_left;
        errno = failure;
        return -1;
    }
    std::memset(to, 0xA5, length);
    return static_cast<long>(length);
}

// Only an interrupted call is asked again; a source that refuses (an old
// kernel, a sandbox's filter) is asked once, and the ids still differ.
TEST(UuidV7, AKernelSourceThatRefusesIsAskedOnceAndIdsStayUnique) {
    struct Case {
        const char* name;
        int error;
        int failures;
        int calls;
        bool from_source;
    } cases[] = {
        {"interrupted once", EINTR, 1, 2, true},
        {"no such call", ENOSYS, -1, 1, false},
        {"refused by a filter", EPERM, -1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        core_base::uuid::set_random_source(scripted);
        calls = 0, failure = c.error, failures_left = c.failures;
        const auto first = core_base::uuid::v7_bytes(1);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(first[15] == 0xA5 && first[7] == 0xA5, c.from_source);
        if (!c.from_source) {
            std::set<std::array<std::uint8_t, 16>> seen;
            for (int i = 0; i < 100; ++i) {
                calls = 0, failures_left = -1;
                seen.insert(core_base::uuid::v7_bytes(1));
            }
            EXPECT_EQ(seen.size(), 100u);
        }
        core_base::uuid::set_random_source(nullptr);
    }
}

} // namespace
