/*
 * Checks the helpers of core_base::text against tables of expected results: UTF-8 and UTF-16
 * coding, base64, size texts, digit parsing, trimming and escaping. A typical test passes each row
 * through one or more functions, so that functions with neighbouring rules are compared on the
 * same input. Some tests sweep a whole range instead, such as every code point or every cut of a
 * UTF-16 text. The tests share the constant kFFFD and the helper times but no changing state, so
 * they do not depend on the order they run in.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core_base/base64_fault.hpp"
#include "core_base/text.hpp"

TEST(Utf8, EncodesEachLengthAtItsBounds) {
    struct Case {
        char32_t c;
        std::string bytes;
    };
    // The rows stand on both sides of each change of length: 0x7F is the last one-byte form and
    // 0x80 the first two-byte form, and likewise at 0x7FF/0x800 and 0xFFFF/0x10000. In between,
    // U+20AC splits into the bits 0010, 000010 and 101100, which give E2, 82 and AC. The zero row
    // needs the counted constructor, as a plain "\0" would become an empty string.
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
        TEST_ROW(cases, c);
        // The cast makes the message print a number: C++20 deletes the output of char32_t to a
        // narrow stream.
        EXPECT_EQ(core_base::text::utf8_encode(c.c), c.bytes) << std::hex << uint32_t(c.c);
    }
    // Appending has to leave the "a" in place. 0x10D is 4 * 64 + 13, hence the bytes C4 (0xC0 + 4)
    // and 8D (0x80 + 13).
    std::string out = "a";
    core_base::text::utf8_append(out, 0x10D);
    EXPECT_EQ(out, "a\xC4\x8D");
}

namespace text = core_base::text;

namespace {

// U+FFFD, the replacement character, as its three UTF-8 bytes.
const std::string kFFFD = "\xEF\xBF\xBD";

// Lets a row state how many replacements it expects; an n of zero or less gives an empty string.
std::string times(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// Each ill-formed sequence is replaced per maximal subpart: a start that
// could still have become well-formed is one unit, anything else one byte.
TEST(Utf8, LossyReplacesEachMaximalSubpart) {
    struct Case {
        std::string in;
        std::string out;
    };
    // ED A0 80 gives three replacements because ED is already a unit of its own when A0 cannot
    // follow it, and A0 and 80 are then stray. F0 9F 98 before E2 is one unit, and E2 must be read
    // afresh as the start of the euro sign, not swallowed. Literals such as "\xBF" "b" are split
    // because a hex escape takes every hex digit after it, and b is one.
    const Case cases[] = {
        {"", ""},
        {"ok \xC4\x8D \xF0\x9F\x98\x80", "ok \xC4\x8D \xF0\x9F\x98\x80"},
        {"\xED\xA0\x80", times(kFFFD, 3)},         // surrogate: ED never takes A0
        {"\xE0\x80\x80", times(kFFFD, 3)},         // overlong three-byte form
        {"\xC0\xAF", times(kFFFD, 2)},             // overlong two-byte form
        {"\xF4\x90\x80\x80", times(kFFFD, 4)},     // past U+10FFFF
        {"\xF5\x80", times(kFFFD, 2)},             // no such lead byte
        {"\xE2\x82", kFFFD},                       // cut short: one unit
        {"\xF0\x9F\x98", kFFFD},                   // cut short: one unit
        {"\xE2\x82x", kFFFD + "x"},                // cut by ASCII
        {"\xF0\x9F\x98\xE2\x82\xAC", kFFFD + "\xE2\x82\xAC"},
        {"a\x80\xBF" "b", "a" + times(kFFFD, 2) + "b"}, // lone continuation bytes
        {"\xFF\xFE", times(kFFFD, 2)},
        {"\xEF\xBF\xBD", kFFFD}, // U+FFFD itself is well-formed
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::utf8_lossy(c.in), c.out) << testing::PrintToString(c.in);
        // Valid input is exactly the input that comes back unchanged. The U+FFFD row guards the
        // converse: a replacement character in the output does not prove that the input was
        // ill-formed.
        EXPECT_EQ(text::utf8_valid(c.in), c.in == c.out) << testing::PrintToString(c.in);
    }
}

TEST(Utf8, DecodeGivesCodePointOrSubpartLength) {
    struct Case {
        std::string in;
        char32_t c;
        // Bytes to step over, for ill-formed input too, where it is the length of the subpart that
        // one U+FFFD stands for.
        int length;
        bool valid;
    };
    // D7FF and E000 are the neighbours of the surrogate range and must decode, while ED A0 80, the
    // form of D800, fails after one byte. In F0 9F "A" the length is 2: the "A" is not part of the
    // broken sequence and is left for the next step.
    const Case cases[] = {
        {"A", U'A', 1, true},
        {"\xC2\x80", 0x80, 2, true},
        {"\xDF\xBF", 0x7FF, 2, true},
        {"\xE0\xA0\x80", 0x800, 3, true},
        {"\xED\x9F\xBF", 0xD7FF, 3, true},
        {"\xEE\x80\x80", 0xE000, 3, true},
        {"\xF0\x90\x80\x80", 0x10000, 4, true},
        {"\xF4\x8F\xBF\xBF", 0x10FFFF, 4, true},
        {"\xC1\xBF", 0xFFFD, 1, false},
        {"\xED\xA0\x80", 0xFFFD, 1, false},
        {"\xF0\x9F\x98", 0xFFFD, 3, false},
        {"\xF0\x9F" "A", 0xFFFD, 2, false},
        {"\x80", 0xFFFD, 1, false},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto d = text::utf8_decode(c.in, 0);
        EXPECT_EQ(uint32_t(d.c), uint32_t(c.c)) << testing::PrintToString(c.in);
        EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.in);
        EXPECT_EQ(d.valid, c.valid) << testing::PrintToString(c.in);
    }
    // At the end of the text the length is 0, so a loop that advances by it must test for the end
    // itself.
    EXPECT_EQ(text::utf8_decode("ab", 2).length, 0);
    EXPECT_EQ(uint32_t(text::utf8_decode("a\xC4\x8D", 1).c), 0x10Du);
}

// Decoding every code point's encoding gives it back; the surrogates'
// three-byte forms are rejected.
TEST(Utf8, EveryCodePointRoundTrips) {
    // The wide type lets c reach 0x110000 and end the loop.
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        std::string bytes = text::utf8_encode(c);
        // The encoder does not refuse D800 to DFFF; it is the decoder and the validity check that
        // must reject the bytes it gives for them.
        bool surrogate = c >= 0xD800 && c <= 0xDFFF;
        auto d = text::utf8_decode(bytes, 0);
        // ASSERT ends the test at the first mismatch; with EXPECT, one broken range could print a
        // failure for each of its many code points.
        ASSERT_EQ(d.valid, !surrogate) << std::hex << uint32_t(c);
        ASSERT_EQ(text::utf8_valid(bytes), !surrogate) << std::hex << uint32_t(c);
        if (!surrogate) {
            ASSERT_EQ(d.c, c);
            ASSERT_EQ(d.length, bytes.size());
        }
    }
}

TEST(Text, HexValueAndAsciiLower) {
    // The counter is an int because an unsigned char would wrap from 255 to 0 and the loop would
    // not end.
    for (int b = 0; b < 256; ++b) {
        int want = b >= '0' && b <= '9'   ? b - '0'
                   : b >= 'a' && b <= 'f' ? b - 'a' + 10
                   : b >= 'A' && b <= 'F' ? b - 'A' + 10
                                          : -1;
        EXPECT_EQ(text::hex_value(static_cast<unsigned char>(b)), want) << b;
        // Where char is signed, bytes from 0x80 up arrive here as negative numbers and must still
        // give -1.
        EXPECT_EQ(text::hex_value(static_cast<char>(b)), want) << b;
    }
    // "@" and "[" lie just outside A to Z, and "`" and "{" just outside a to z, so a range that is
    // off by one shows here. The bytes of the non-ASCII letters must stay as they are.
    EXPECT_EQ(text::ascii_lower("Content-TYPE: Ž\xC3\x84Z@[`{"), "content-type: Ž\xC3\x84z@[`{");
}

TEST(Text, Base64) {
    struct Case {
        std::string bytes, standard, url;
    };
    // "f" is 01100110: its first six bits are 25, "Z", and the other two, filled up with zeros,
    // are 32, "g". FB FF BF splits into 62, 63, 62, 63, the two values whose characters differ
    // between the alphabets. The last row splits into 0, 1, 2, 3 and needs its explicit length
    // because it begins with a zero byte.
    const Case cases[] = {
        {"", "", ""},
        {"f", "Zg==", "Zg"},
        {"fo", "Zm8=", "Zm8"},
        {"foo", "Zm9v", "Zm9v"},
        {"foobar", "Zm9vYmFy", "Zm9vYmFy"},
        {"\xFB\xFF\xBF", "+/+/", "-_-_"},
        {std::string("\0\x10\x83", 3), "ABCD", "ABCD"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::base64(c.bytes), c.standard);
        EXPECT_EQ(text::base64url(c.bytes), c.url);
        EXPECT_EQ(text::base64_decode(c.standard), c.bytes) << c.standard;
    }
    // Wrong length, bytes outside the alphabet, misplaced padding, spare bits.
    for (std::string_view bad : {"Zg=", "Zm9", "Zg==Zg==", "Z===", "====", "Zm9v-_==", "Zh==",
                                 "Zm9=", "Zm 9", "Zg=a"})
        EXPECT_EQ(text::base64_decode(bad), std::nullopt) << bad;
    // The strict reading says why it refuses, and finds no fault in what it reads.
    for (const Case& c : cases)
        EXPECT_EQ(text::base64_fault(c.standard), "") << c.standard;
    // The length is judged first: "Zg=" also lacks a padding character, but the message speaks of
    // its length. In "Zh==" the "h" is 33, 100001, and the last four bits belong to no byte, so
    // they must be zero; in "Zm9=" the "9" is 61, 111101, with two such bits. A blank is named by
    // its byte value, since it would be hard to see between the backquotes.
    const std::pair<std::string_view, std::string_view> faults[] = {
        {"Zg=", "base64 text of length 3, which is not a multiple of 4"},
        {"Zm9", "base64 text of length 3, which is not a multiple of 4"},
        {"Zg==Zg==", "base64 padding `=` at offset 2 before the end"},
        {"Z===", "invalid base64 padding: 3 `=` at the end"},
        {"====", "invalid base64 padding: 4 `=` at the end"},
        {"Zm9v-_==", "invalid base64 character `-` at offset 4"},
        {"Zh==", "invalid last base64 character `h` at offset 1: its unused bits are not zero"},
        {"Zm9=", "invalid last base64 character `9` at offset 2: its unused bits are not zero"},
        {"Zm 9", "invalid base64 character byte 0x20 at offset 2"},
        {"Zg=a", "base64 padding `=` at offset 2 before the end"},
    };
    // The two functions must agree: a text with a fault does not decode, just as the valid rows
    // above have an empty fault.
    for (const auto& [bad, fault] : faults) {
        EXPECT_EQ(text::base64_fault(bad), fault) << bad;
        EXPECT_EQ(text::base64_decode(bad), std::nullopt) << bad;
    }

    // The loose reading: both alphabets, blanks anywhere, padding optional.
    using text::Padding;
    // Turns the decoded bytes into a string for comparison and keeps a failure apart from an empty
    // result.
    const auto loose = [](std::string_view t, Padding p) -> std::optional<std::string> {
        auto b = text::base64_decode_loose(t, p);
        if (!b)
            return std::nullopt;
        return std::string(b->begin(), b->end());
    };
    EXPECT_EQ(loose("Zm9v\nYm Fy", Padding::Skip), "foobar");
    EXPECT_EQ(loose("Zg", Padding::Skip), "f");
    EXPECT_EQ(loose("-_-_", Padding::Skip), "\xFB\xFF\xBF");
    // Skip drops the "==" and reads on in the same bit stream. The digits Z, g, Z, m, 8 give 30
    // bits, that is 66 06 66 and six bits left over, which are dropped. The second group is
    // therefore not decoded on its own, which would have given "fo".
    EXPECT_EQ(loose("Zg==Zm8", Padding::Skip), "f\x06" "f");
    // End stops at the first "=" and ignores what follows.
    EXPECT_EQ(loose("Zg==Zm8", Padding::End), "f");
    EXPECT_EQ(loose("Zg*", Padding::Skip), std::nullopt);
    // One digit holds six bits, too few for a byte: the result is empty, not a failure.
    EXPECT_EQ(loose("Z", Padding::End), "");
}

TEST(Text, SizesAsTheViewsShowThem) {
    // Kilobytes go to the nearest whole number and a tie goes to the even one: 1536 is 1.5 and
    // gives 2, 2560 is 2.5 and gives 2 as well. The unit is chosen from the byte count before
    // rounding, so 1048575 shows as 1024 kB and not as 1.0 MB.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0 B"},           {1023, "1023 B"},      {1024, "1 kB"},        {1536, "2 kB"},
        {2560, "2 kB"},       {3829999, "3.7 MB"},   {1048575, "1024 kB"},  {1048576, "1.0 MB"},
        {1572864, "1.5 MB"},  {5452595, "5.2 MB"},   {10 * 1048576, "10.0 MB"}, {1100, "1 kB"},
        {1600, "2 kB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(core_base::text::size_text(bytes), text) << bytes;
    // The mail views' chips: kilobytes rounded down and a decimal comma;
    // megabytes keep their nearest tenth.
    using Kilobytes = core_base::text::SizeTextOptions::Kilobytes;
    const core_base::text::SizeTextOptions mail{.kilobytes = Kilobytes::Down, .decimal_mark = ','};
    // 2047 and 1048575 are each one byte short of the next kilobyte and must not be rounded up to
    // it.
    const std::pair<std::uint64_t, const char*> down[] = {
        {0, "0 B"},          {1023, "1023 B"},     {1024, "1 kB"},        {1536, "1 kB"},
        {2047, "1 kB"},      {1048575, "1023 kB"}, {1048576, "1,0 MB"},  {2621440, "2,5 MB"},
        {3829999, "3,7 MB"},
    };
    for (const auto& [bytes, text] : down)
        EXPECT_EQ(core_base::text::size_text(bytes, mail), text) << bytes;
    // A message's attachments: the exact kilobytes.
    const core_base::text::SizeTextOptions exact{.kilobytes = Kilobytes::Exact};
    // A count divided by 1024 has at most ten decimals, so it can be written out in full, without
    // trailing zeros: 1500 / 1024 is 1.46484375. Megabytes still show one decimal.
    const std::pair<std::uint64_t, const char*> exactly[] = {
        {1023, "1023 B"}, {1536, "1.5 kB"}, {1500, "1.46484375 kB"}, {2048, "2 kB"},
        {1048575, "1023.9990234375 kB"}, {1048576, "1.0 MB"},
    };
    for (const auto& [bytes, text] : exactly)
        EXPECT_EQ(core_base::text::size_text(bytes, exact), text) << bytes;
    // Negative sizes stay in bytes whatever their magnitude. The cast matters: as an unsigned
    // number, -5 would be a huge size.
    EXPECT_EQ(core_base::text::size_text(std::int64_t(-5)), "-5 B");
    EXPECT_EQ(core_base::text::size_text(std::int64_t(-2048)), "-2048 B");
}

TEST(Text, PlusDigits) {
    // A number too large for 64 bits gives UINT64_MAX instead of failing, so a caller cannot tell
    // it from that exact value. One "+" may lead, at least one digit must follow, and anything
    // else in the text is refused.
    const std::pair<const char *, std::optional<std::uint64_t>> cases[] = {
        {"0", 0}, {"+7", 7}, {"007", 7}, {"18446744073709551615", UINT64_MAX},
        {"99999999999999999999999", UINT64_MAX}, {"", std::nullopt}, {"+", std::nullopt},
        {"-1", std::nullopt}, {"1 ", std::nullopt}, {"++1", std::nullopt}, {"1x", std::nullopt},
    };
    for (const auto &[t, want] : cases) EXPECT_EQ(text::plus_digits(t), want) << t;
}

TEST(Text, SignedDigits) {
    // Unlike plus_digits, a number out of range fails here. INT64_MIN must be read although its
    // magnitude is one more than INT64_MAX, so negating a parsed positive int64 would not do.
    const std::pair<const char *, std::optional<std::int64_t>> cases[] = {
        {"0", 0}, {"+7", 7}, {"-7", -7}, {"-0", 0}, {"007", 7},
        {"9223372036854775807", INT64_MAX}, {"-9223372036854775808", INT64_MIN},
        {"9223372036854775808", std::nullopt}, {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}, {"-", std::nullopt},
        {"+-5", std::nullopt}, {"--5", std::nullopt}, {" 1", std::nullopt}, {"1 ", std::nullopt}, {"1x", std::nullopt},
    };
    for (const auto &[t, want] : cases) EXPECT_EQ(text::signed_digits(t), want) << t;
}

// Each trimming set against the others: what one set removes another keeps.
TEST(WhiteSpaceWords, SplitAtUnicodeSpaceUpToTheCount) {
    using W = std::vector<std::string_view>;
    const std::string nbsp = "\xC2\xA0";
    EXPECT_EQ(core_base::text::white_space_words(""), W{});
    // Runs of space and space at either end give no empty words, and a no-break space separates as
    // a tab does.
    EXPECT_EQ(core_base::text::white_space_words("  a\tbb " + nbsp + "c" + nbsp), (W{"a", "bb", "c"}));
    // At the count the splitting stops; the rest, "c", is dropped and not joined to the last word.
    EXPECT_EQ(core_base::text::white_space_words("a b c", 2), (W{"a", "b"}));
    // A stray lead byte of a no-break space is a letter, not space.
    EXPECT_EQ(core_base::text::white_space_words("a\xC2 b"), (W{"a\xC2", "b"}));
}

TEST(Trim, EachSetRemovesItsOwnSpaceOnly) {
    struct Case {
        std::string in;
        // The expected result of each trim: ascii takes the six ASCII spaces, white all Unicode
        // White_Space, loose the same but also stray continuation bytes behind a trailing space,
        // and set just the characters it is given.
        std::string ascii, white, loose, set; // set: " \t"
    };
    const std::string nbsp = "\xC2\xA0", ideo = "\xE3\x80\x80";
    // In the row of a, U+3000 and BF, trim_white_space meets the stray BF first and removes
    // nothing, while the loose form takes BF and the space together. Text such as "\x1C" "a" is
    // split so that the "a" does not become a digit of the escape.
    const Case cases[] = {
        {"", "", "", "", ""},
        {" \t\n\v\f\r", "", "", "", "\n\v\f\r"},
        {" a b\t", "a b", "a b", "a b", "a b"},
        {nbsp + "a" + ideo, nbsp + "a" + ideo, "a", "a", nbsp + "a" + ideo},
        {"\x1C"
         "a",
         "\x1C"
         "a",
         "\x1C"
         "a",
         "\x1C"
         "a",
         "\x1C"
         "a"}, // U+001C is no White_Space
        {"\x85"
         "a",
         "\x85"
         "a",
         "\x85"
         "a",
         "\x85"
         "a",
         "\x85"
         "a"}, // a lone byte, not U+0085
        {"\xC2\x85"
         "a",
         "\xC2\x85"
         "a",
         "a", "a",
         "\xC2\x85"
         "a"},
        // An ill-formed sequence stops the Unicode trims from either end.
        {"\xC0\xA0 a \xE3\x80", "\xC0\xA0 a \xE3\x80", "\xC0\xA0 a \xE3\x80", "\xC0\xA0 a \xE3\x80",
         "\xC0\xA0 a \xE3\x80"},
        // Stray continuation bytes after a space: kept, or taken with it.
        {"a \x80\x80", "a \x80\x80", "a \x80\x80", "a", "a \x80\x80"},
        {"a" + ideo + "\xBF", "a" + ideo + "\xBF", "a" + ideo + "\xBF", "a", "a" + ideo + "\xBF"},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::trim_ascii(c.in), c.ascii) << c.in;
        EXPECT_EQ(text::trim_white_space(c.in), c.white) << c.in;
        EXPECT_EQ(text::trim_white_space_loose_end(c.in), c.loose) << c.in;
        EXPECT_EQ(text::trim_set(c.in, " \t"), c.set) << c.in;
    }
}

// Offset 0 holds "a", 1 to 3 the euro sign and 4 a stray byte. From end 5 the step passes 80, AC
// and 82 and lands on E2 at 1, although E2 calls for just three bytes. With floor 2 it stops at 2,
// in the middle of the character.
TEST(Utf8, StepsBackToTheLeadByteAboveTheFloor) {
    const std::string s = "a\xE2\x82\xAC\x80";
    struct Case {
        std::size_t end, floor, start;
    };
    const Case cases[] = {{1, 0, 0}, {4, 0, 1}, {3, 0, 1}, {5, 0, 1}, {4, 2, 2}, {5, 4, 4}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::utf8_back(s, c.end, c.floor), c.start) << c.end << " " << c.floor;
    }
    EXPECT_TRUE(text::utf8_continuation('\x80'));
    EXPECT_TRUE(text::utf8_continuation('\xBF'));
    EXPECT_FALSE(text::utf8_continuation('\xC2'));
    EXPECT_FALSE(text::utf8_continuation('a'));
}

TEST(Markup, EscapesTheMarkupCharactersAndQuoteOnRequest) {
    struct Case {
        std::string in, keep, escape;
    };
    // The apostrophe is kept even with Quote::Escape, so the result fits an attribute in double
    // quotes but not one in single quotes. As "&amp;" becomes "&amp;amp;", text must be escaped
    // just once. Control characters, even a zero byte, pass unchanged.
    const Case cases[] = {
        {"", "", ""},
        {"plain \xC4\x8D", "plain \xC4\x8D", "plain \xC4\x8D"},
        {"a<b>&c", "a&lt;b&gt;&amp;c", "a&lt;b&gt;&amp;c"},
        {"\"q\" 'a'", "\"q\" 'a'", "&quot;q&quot; 'a'"},
        {"&amp;", "&amp;amp;", "&amp;amp;"}, // entities are not recognised
        {std::string("\0\x0C<", 3), std::string("\0\x0C&lt;", 6), std::string("\0\x0C&lt;", 6)},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::markup_escaped(c.in, text::Quote::Keep), c.keep) << c.in;
        EXPECT_EQ(text::markup_escaped(c.in, text::Quote::Escape), c.escape) << c.in;
    }
    std::string out = "x";
    text::append_markup_escaped(out, "<", text::Quote::Keep);
    EXPECT_EQ(out, "x&lt;");
}

// Outside text in a message: one line of valid UTF-8, nothing hidden, cut
// short between escapes.
TEST(Shown, EscapesWhatWouldBreakOrHideTheLineAndCutsShort) {
    struct Case {
        std::string in, error;
    };
    const std::string a59(59, 'a'), ellipsis = "\xE2\x80\xA6";
    // The limit is 60 characters of output, counted after escaping, and the ellipsis comes on top.
    // 58 letters and a newline make 58 + 2 = 60 and fit; 59 letters and a newline would make 61,
    // so the escape is left out whole. In the last row 30 letters leave room for six escapes of
    // five characters. Backslashes are doubled so that text which looks like an escape can be told
    // from a real one.
    const Case cases[] = {
        {"word/document.xml", "word/document.xml"},
        {"a\nb\r\tc\\d", "a\\nb\\r\\tc\\\\d"},
        {std::string("x\0y\x01\x7F", 5), "x\\0y\\u{1}\\u{7f}"},
        {"\xC2\x85\xE2\x80\x8B\xE2\x80\xAE\xEF\xBB\xBF", "\\u{85}\\u{200b}\\u{202e}\\u{feff}"},
        {"bad\xFF\xC3 \xE2\x82", "bad\\xFF\\xC3 \\xE2\\x82"},
        {"\"q\" \xC4\x8D\xF0\x9F\x98\x80", "\"q\" \xC4\x8D\xF0\x9F\x98\x80"},
        {a59 + "a", a59 + "a"},
        {a59 + "aa", a59 + "a" + ellipsis},
        {std::string(58, 'a') + "\n", std::string(58, 'a') + "\\n"},
        {a59 + "\nb", a59 + ellipsis},
        {a59 + "\xFF", a59 + ellipsis},
        {std::string(30, 'a') + std::string(40, '\x01'),
         std::string(30, 'a') + "\\u{1}\\u{1}\\u{1}\\u{1}\\u{1}\\u{1}" + ellipsis},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const std::string shown = text::shown_in_error(c.in);
        EXPECT_EQ(shown, c.error) << c.in;
        // Bytes that are not UTF-8 come out as ASCII escapes, so the result is valid whatever came
        // in.
        EXPECT_TRUE(text::utf8_valid(shown)) << c.in;
    }
    std::string json = "[";
    // The appending form has no limit: all 100 letters come through. Here Quote::Escape puts a
    // backslash before the quote, where the markup functions write an entity.
    text::append_shown_escaped(json, "\"a\"\n" + std::string(100, 'b'), text::Quote::Escape);
    EXPECT_EQ(json, "[\\\"a\\\"\\n" + std::string(100, 'b'));
}

// The three boundary questions differ only at offset 0 before a stray
// continuation byte and past the end.
TEST(Utf8, BoundariesAgreeInsideAndDifferAtTheEdges) {
    const std::string ok = "a\xC4\x8D";
    const std::string stray = "\x8D"
                              "a";
    struct Case {
        const std::string* s;
        std::size_t i;
        bool boundary, or_past, or_ends;
    };
    // Offset 2 lies inside the two-byte letter and offset 3 is the end of the text, a boundary for
    // all three. At 4, past the end, or_past alone says yes; at 0 before the stray byte, or_ends
    // alone does.
    const Case cases[] = {
        {&ok, 0, true, true, true},    {&ok, 1, true, true, true},
        {&ok, 2, false, false, false}, {&ok, 3, true, true, true},
        {&ok, 4, false, true, false},  {&stray, 0, false, false, true},
        {&stray, 1, true, true, true},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::utf8_boundary(*c.s, c.i), c.boundary) << c.i;
        EXPECT_EQ(text::utf8_boundary_or_past(*c.s, c.i), c.or_past) << c.i;
        EXPECT_EQ(text::utf8_boundary_or_ends(*c.s, c.i), c.or_ends) << c.i;
    }
}

TEST(Utf8, CountsAndCutsByCharacters) {
    // "Příliš" holds two two-byte letters; "😀" is one four-byte character.
    const std::string_view s = "Příliš 😀!";
    // Six letters, a space, the emoji and "!" make nine, though the text has 15 bytes.
    EXPECT_EQ(text::utf8_count(s), 9u);
    EXPECT_EQ(text::utf8_count(""), 0u);
    EXPECT_EQ(text::utf8_first(s, 0), "");
    EXPECT_EQ(text::utf8_first(s, 2), "Př");
    EXPECT_EQ(text::utf8_first(s, 8), "Příliš 😀");
    // A count beyond the text gives the whole of it.
    EXPECT_EQ(text::utf8_first(s, 100), s);
}

TEST(Utf16, DecodesPairsAndReplacesEveryLoneSurrogate) {
    struct Case {
        std::u16string in;
        std::string out;
    };
    // D83D DE00 is 0x10000 + 0x3D * 0x400 + 0x200 = U+1F600. After a lone high surrogate the next
    // unit must not be lost: in D83D D83D DE00 the first is replaced and the second still begins a
    // pair.
    const Case cases[] = {
        {u"", ""},
        {u"a\u010D\u20AC", "a\xC4\x8D\xE2\x82\xAC"},
        {{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},            // a pair
        {{0xD83D, u'a'}, "\xEF\xBF\xBD" "a"},              // lone high: the next unit read afresh
        {{0xD83D, 0xD83D, 0xDE00}, "\xEF\xBF\xBD\xF0\x9F\x98\x80"},
        {{0xDE00, 0xD83D}, "\xEF\xBF\xBD\xEF\xBF\xBD"},    // lone low, then a high at the end
        {{u'x', 0xDBFF, 0xDFFF}, "x\xF4\x8F\xBF\xBF"},     // the last pair
        {{0xFEFF, u'a'}, "\xEF\xBB\xBF" "a"},              // a mark inside is kept
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(text::utf16_to_utf8(c.in), c.out) << testing::PrintToString(c.out);
        std::string le, be;
        // Writes the same units as bytes in both orders, so one expected text serves every form of
        // the call; U+010D becomes 0D 01 and 01 0D.
        for (char16_t u : c.in) {
            le += {char(u & 0xFF), char(u >> 8)};
            be += {char(u >> 8), char(u & 0xFF)};
        }
        EXPECT_EQ(text::utf16_to_utf8(le, text::ByteOrder::Little), c.out);
        EXPECT_EQ(text::utf16_to_utf8(be, text::ByteOrder::Big), c.out);
        // An odd last byte is ignored, even when it would have made a pair.
        EXPECT_EQ(text::utf16_to_utf8(le + '\xD8', text::ByteOrder::Little), c.out);
        // The mark picks the byte order and is left out of the result. Just one is taken: the row
        // that begins with FEFF has a second mark here, which stays as text.
        EXPECT_EQ(text::utf16_bom_to_utf8("\xFF\xFE" + le), c.out);
        EXPECT_EQ(text::utf16_bom_to_utf8("\xFE\xFF" + be), c.out);
    }
    std::string appended = "x";
    text::utf16_append(appended, std::string_view("\0y", 2), text::ByteOrder::Big);
    EXPECT_EQ(appended, "xy");
    // Without a UTF-16 mark at the start there is no result, and no byte order is guessed. A mark
    // followed by one odd byte is different: it gives an empty text.
    EXPECT_EQ(text::utf16_bom_to_utf8("\xFF"), std::nullopt);
    EXPECT_EQ(text::utf16_bom_to_utf8("\xEF\xBB\xBF" "a"), std::nullopt);
    EXPECT_EQ(text::utf16_bom_to_utf8(std::string_view("a\0", 2)), std::nullopt);
    EXPECT_EQ(text::utf16_bom_to_utf8("\xFF\xFE" "a"), "");
}

TEST(Utf16, PiecesDecodeAsTheWholeWouldAcrossEveryCut) {
    const std::u16string whole = {u'a', 0xD83D, 0xDE00, 0xD83D, u'b', 0xDE00, 0xD83D};
    const std::string want = text::utf16_to_utf8(whole);
    EXPECT_EQ(want, "a\xF0\x9F\x98\x80\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
    // Both ends are included, so either piece may be empty. Cut 2 splits the valid pair and cut 4
    // comes just after a lone high surrogate; in both the decoder must hold the unit until it sees
    // the next piece.
    for (std::size_t cut = 0; cut <= whole.size(); ++cut) {
        text::Utf16Decoder d;
        std::string out;
        d.append(out, std::u16string_view(whole).substr(0, cut));
        d.append(out, std::u16string_view(whole).substr(cut));
        // The text ends in a high surrogate that still waits for its partner; finish has to write
        // its U+FFFD, or the last character would be missing.
        d.finish(out);
        EXPECT_EQ(out, want) << cut;
    }
}

TEST(Utf16, OffsetsMapBothWaysAndSnapInsidePairs) {
    const std::string s = "a\xC4\x8D\xE2\x82\xAC\xF0\x9F\x98\x80z"; // a č € 😀 z
    struct Case {
        std::size_t utf16, utf8;
    };
    // The emoji takes two UTF-16 units and four bytes, so the offsets go from 3 and 6 to 5 and 10.
    for (auto c : {Case{0, 0}, Case{1, 1}, Case{2, 3}, Case{3, 6}, Case{5, 10}, Case{6, 11}}) {
        EXPECT_EQ(text::utf8_offset_of_utf16(s, c.utf16), c.utf8) << c.utf16;
        EXPECT_EQ(text::utf16_offset_of_utf8(s, c.utf8), c.utf16) << c.utf8;
    }
    // An offset inside the pair moves forward to the end of the character.
    EXPECT_EQ(text::utf8_offset_of_utf16(s, 4), 10u); // between the units of the pair
    EXPECT_EQ(text::utf8_offset_of_utf16(s, 99), s.size());
    EXPECT_EQ(text::utf16_offset_of_utf8(s, 99), 6u);
    EXPECT_EQ(text::utf16_offset_of_utf8(s, 2), 2u); // inside č: it counts
    // A cut sequence at the end counts as its lead says and stops at the end.
    EXPECT_EQ(text::utf8_offset_of_utf16("a\xF0\x9F", 2), 3u);
    EXPECT_EQ(text::utf16_offset_of_utf8("a\xF0\x9F", 3), 3u);
    // A stray continuation byte is one unit of its own.
    EXPECT_EQ(text::utf16_offset_of_utf8("\x80" "ab", 3), 3u);
}

TEST(Utf8, LeadLengthStepsOverStrayBytesOneAtATime) {
    struct Case {
        unsigned char b;
        std::size_t length;
    };
    // The top bits alone decide, so C0 and F7 get 2 and 4 although no valid UTF-8 contains them: a
    // length is no proof of validity.
    for (auto c : {Case{0x00, 1}, Case{0x7F, 1}, Case{0x80, 1}, Case{0xBF, 1}, Case{0xC0, 2},
                   Case{0xDF, 2}, Case{0xE0, 3}, Case{0xEF, 3}, Case{0xF0, 4}, Case{0xF7, 4},
                   Case{0xF8, 1}, Case{0xFF, 1}})
        EXPECT_EQ(text::utf8_lead_length(c.b), c.length) << int(c.b);
    const std::string_view s = "a\xC4\x8D\x80\xE2\x82";
    std::vector<std::size_t> steps;
    // Each step is at least one byte, so the loop ends even on broken text. The stray 80 at 3 is a
    // step of its own, and E2 at 4 asks for three bytes but stops at the end, 6.
    for (std::size_t i = 0; i < s.size(); i = text::utf8_next(s, i))
        steps.push_back(i);
    EXPECT_EQ(steps, (std::vector<std::size_t>{0, 1, 3, 4}));
    EXPECT_EQ(text::utf8_next(s, 4), s.size()); // cut at the end
}
