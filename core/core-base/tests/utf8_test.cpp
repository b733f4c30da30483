/*
 * Checks that core_base::utf8 encodes code points at the limits of each UTF-8 length, and appends
 * to a string without losing its content.
 */
#include <gtest/gtest.h>

#include <string>

#include "core_base/utf8.hpp"

TEST(Utf8, EncodesEachLengthAtItsBounds) {
    struct Case {
        char32_t c;
        std::string bytes;
    };
    // 0x7FF fills all 11 bits of two bytes, so 0x800 needs a third.
    const Case cases[] = {
        {U'\0', std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0x20AC, "\xE2\x82\xAC"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(core_base::utf8::encode(c.c), c.bytes) << std::hex << uint32_t(c.c);
    }
    std::string out = "a";
    core_base::utf8::append(out, 0x10D);
    EXPECT_EQ(out, "a\xC4\x8D");
}
