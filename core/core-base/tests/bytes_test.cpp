/*
 * Reads numbers of several widths out of one eight-byte string, in both byte orders, and compares
 * them with values written by hand. The plain reads are tried only at offsets where the whole
 * value fits, while the _or0 reads are also tried at and past the end.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "core_base/bytes.hpp"

namespace {
// High bits set in every byte, so a sign-extending read shows.
const std::string kData("\x81\x92\xA3\xB4\xC5\xD6\xE7\xF8", 8);
} // namespace

TEST(Bytes, ReadsEachWidthInBothOrders) {
    const std::string_view d = kData;
    EXPECT_EQ(core_base::bytes::be16(d, 0), 0x8192u);
    EXPECT_EQ(core_base::bytes::le16(d, 0), 0x9281u);
    // Offset 1 holds 92 A3 B4; the last byte becomes the highest, giving 0xB4A392.
    EXPECT_EQ(core_base::bytes::le24(d, 1), 0xB4A392u);
    EXPECT_EQ(core_base::bytes::be32(d, 1), 0x92A3B4C5u);
    EXPECT_EQ(core_base::bytes::le32(d, 1), 0xC5B4A392u);
    EXPECT_EQ(core_base::bytes::be64(d, 0), 0x8192A3B4C5D6E7F8ull);
    EXPECT_EQ(core_base::bytes::le64(d, 0), 0xF8E7D6C5B4A39281ull);
    // The flag picks the order at run time: true reads little-endian, false big-endian.
    EXPECT_EQ(core_base::bytes::u16(d, 2, true), core_base::bytes::le16(d, 2));
    EXPECT_EQ(core_base::bytes::u16(d, 2, false), core_base::bytes::be16(d, 2));
    EXPECT_EQ(core_base::bytes::u32(d, 2, true), core_base::bytes::le32(d, 2));
    EXPECT_EQ(core_base::bytes::u32(d, 2, false), core_base::bytes::be32(d, 2));
    // The first letter lands in the top byte, and the tag must be computable at compile time.
    static_assert(core_base::bytes::tag("OTTO") == 0x4F54544Fu);
    EXPECT_EQ(core_base::bytes::tag(std::string_view("kern")), core_base::bytes::tag("kern"));
}

// The checked reads answer 0 for a value that would reach past the end,
// including offsets far past it, and read normally up to the last byte.
TEST(Bytes, CheckedReadsAnswerZeroPastTheEnd) {
    const std::string_view d = kData;
    struct Case {
        std::uint64_t at;
        std::uint32_t be16, le16, be32, le32;
    };
    // At offset 5 three bytes remain, so 16 bits can be read but 32 cannot. The largest offset
    // guards the bounds check against overflow: adding 2 to it wraps round to 1, which looks like
    // a position inside the data.
    const Case cases[] = {
        {0, 0x8192, 0x9281, 0x8192A3B4, 0xB4A39281},
        {4, 0xC5D6, 0xD6C5, 0xC5D6E7F8, 0xF8E7D6C5},
        {5, 0xD6E7, 0xE7D6, 0, 0},
        {6, 0xE7F8, 0xF8E7, 0, 0},
        {7, 0, 0, 0, 0},
        {8, 0, 0, 0, 0},
        {~std::uint64_t(0), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(core_base::bytes::be16_or0(d, c.at), c.be16) << c.at;
        EXPECT_EQ(core_base::bytes::le16_or0(d, c.at), c.le16) << c.at;
        EXPECT_EQ(core_base::bytes::be32_or0(d, c.at), c.be32) << c.at;
        EXPECT_EQ(core_base::bytes::le32_or0(d, c.at), c.le32) << c.at;
    }
}
