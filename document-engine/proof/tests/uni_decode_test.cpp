// The proofing library's inline decoder against the shared one: the same
// code points and the same steps on every input, U+FFFD per maximal subpart.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "core_base/text.hpp"
#include "uni.hpp"

namespace scribola_proof::uni {
namespace {

void expect_same_steps(const std::string& s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const core_base::text::Decoded want = core_base::text::utf8_decode(s, i);
        std::size_t j = i;
        const char32_t got = next(s, j);
        ASSERT_EQ(std::uint32_t(got), std::uint32_t(want.c))
            << testing::PrintToString(s) << " @" << i;
        ASSERT_EQ(j - i, want.length) << testing::PrintToString(s) << " @" << i;
        i = j;
    }
    EXPECT_EQ(valid(s), core_base::text::utf8_valid(s)) << testing::PrintToString(s);
}

TEST(UniDecode, AgreesWithSharedDecoder) {
    // Every lead byte with second and third bytes at the range bounds, cut
    // short at each length, and after a two-byte character.
    const unsigned char follow[] = {0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC4};
    for (int lead = 0; lead <= 0xFF; ++lead)
        for (unsigned char b1 : follow)
            for (unsigned char b2 : follow) {
                const std::string seq{static_cast<char>(lead), static_cast<char>(b1),
                                      static_cast<char>(b2), '\x80'};
                for (std::size_t n = 1; n <= 4; ++n) {
                    expect_same_steps(seq.substr(0, n));
                    expect_same_steps("\xC4\x8D" + seq.substr(0, n) + "x");
                }
            }
    std::mt19937 rng(4242);
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (int k = static_cast<int>(rng() % 16); k > 0; --k)
            s += static_cast<char>(rng() % 3 ? 0x80 + rng() % 0x80 : rng() % 0x80);
        expect_same_steps(s);
    }
}

} // namespace
} // namespace scribola_proof::uni
