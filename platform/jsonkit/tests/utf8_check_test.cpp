// The reader's inline UTF-8 check against the shared validator: both must
// accept and reject exactly the same byte strings.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "core_base/text.hpp"
#include "pull_internal.hpp"
#include "jsonkit/pull.hpp"

namespace {

// Byte strings that are only string content: no quote, backslash or control
// byte, so that the reader's verdict is the UTF-8 verdict.
bool plain(const std::string& s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == '"' || c == '\\')
            return false;
    return true;
}

// The verdicts of the inline check and of the reader, in both of its string
// paths (a plain string, and one with an escape), against the shared one.
void expect_agreement(const std::string& s) {
    const bool want = core_base::text::utf8_valid(s);
    ASSERT_EQ(jsonkit::internal::valid_utf8(s), want) << testing::PrintToString(s);
    if (!plain(s))
        return;
    for (const std::string& doc : {"\"" + s + "\"", "\"\\n" + s + "\""}) {
        jsonkit::Reader r(doc);
        std::string_view out;
        const bool ok = jsonkit::read_str(r, out);
        ASSERT_EQ(ok, want) << testing::PrintToString(doc);
        if (!ok) {
            ASSERT_EQ(r.error().message, jsonkit::msg::invalid_code_point);
        }
    }
}

// Every lead byte with second bytes at and around each range bound, third
// and fourth bytes in and out of the continuation range, each cut short at
// every length: overlong forms, surrogates, values past U+10FFFF and
// truncations among them.
std::vector<std::string> boundary_sequences() {
    const unsigned char seconds[] = {0x00, 0x41, 0x7F, 0x80, 0x8F, 0x90, 0x9F,
                                     0xA0, 0xBF, 0xC0, 0xC2, 0xE0, 0xF4, 0xFF};
    const unsigned char laters[] = {0x41, 0x7F, 0x80, 0xBF, 0xC0};
    std::vector<std::string> out;
    for (int lead = 0x00; lead <= 0xFF; ++lead) {
        out.push_back(std::string(1, static_cast<char>(lead)));
        if (lead < 0x80)
            continue;
        for (unsigned char b1 : seconds)
            for (unsigned char b2 : laters)
                for (unsigned char b3 : laters) {
                    const std::string seq{static_cast<char>(lead), static_cast<char>(b1),
                                          static_cast<char>(b2), static_cast<char>(b3)};
                    for (std::size_t n = 2; n <= 4; ++n)
                        out.push_back(seq.substr(0, n));
                }
    }
    return out;
}

TEST(Utf8Check, AgreesWithSharedValidatorOnBoundarySequences) {
    const std::vector<std::string> seqs = boundary_sequences();
    // Behind runs of ASCII of each length around the eight-byte step, after
    // a two-byte character, and followed by more text.
    for (const std::string& seq : seqs)
        for (const char* before : {"", "abcdefg", "abcdefghi", "abcdefgh\xC4\x8D"})
            for (const char* after : {"", "z", "\xE2\x82\xAC"})
                expect_agreement(before + seq + after);
}

TEST(Utf8Check, AgreesWithSharedValidatorOnEveryCodePoint) {
    for (char32_t c = 0x80; c <= 0x10FFFF; c += (c < 0x10000 ? 1 : 61))
        expect_agreement("x" + core_base::text::utf8_encode(c));
}

// Seeded random strings, drawn mostly from non-ASCII bytes so that the
// interesting paths are hit often.
TEST(Utf8Check, AgreesWithSharedValidatorOnRandomBytes) {
    std::mt19937 rng(20261217);
    const std::string pieces[] = {"a",
                                  "\xC4\x8D",
                                  "\xE2\x82\xAC",
                                  "\xF0\x9F\x98\x80",
                                  "\xED\x9F\xBF",
                                  "\xEE\x80\x80",
                                  "\xF4\x8F\xBF\xBF"};
    int accepted = 0;
    for (int round = 0; round < 200000; ++round) {
        std::string s;
        const int len = static_cast<int>(rng() % 24);
        for (int k = 0; k < len; ++k) {
            const unsigned r = rng() % 8;
            if (r < 3)
                s += pieces[rng() % std::size(pieces)];
            else if (r < 6)
                s += static_cast<char>(0x80 + rng() % 0x80);
            else
                s += static_cast<char>(0x20 + rng() % 0x60);
        }
        accepted += core_base::text::utf8_valid(s);
        expect_agreement(s);
    }
    // Both verdicts came up often.
    EXPECT_GT(accepted, 10000);
    EXPECT_LT(accepted, 190000);
}

// An escape between two runs of a string: the reader's verdict is that of
// the decoded string, whether the escape stands for a one-byte character, a
// two-byte one or, read with NUL escapes dropped, for nothing, so that a
// character cut by it is whole again.
TEST(Utf8Check, RunsAroundAnEscapeAgreeWithTheDecodedString) {
    struct Escape {
        const char* text;
        const char* decoded;
        bool drop_nul;
    };
    const Escape escapes[] = {
        {"\\n", "\n", false},
        {"\\u010d", "\xC4\x8D", false},
        {"\\u0000", "", true},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80", false},
    };
    std::mt19937 rng(20261221);
    const std::string pieces[] = {"ab", "\xC4\x8D", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
                                  "\xED\xA0\x80", "\xC0\xAF", "abcdefghijklmnopq"};
    for (int round = 0; round < 20000; ++round) {
        std::string s;
        for (int k = static_cast<int>(rng() % 5); k > 0; --k)
            s += pieces[rng() % std::size(pieces)];
        // Cut anywhere, inside a character too; now and then a stray byte.
        const std::size_t cut = s.empty() ? 0 : rng() % (s.size() + 1);
        if (rng() % 4 == 0)
            s.insert(rng() % (s.size() + 1), 1, static_cast<char>(0x80 + rng() % 0x80));
        const std::size_t at = std::min(cut, s.size());
        for (const Escape& e : escapes) {
            const std::string doc = "\"" + s.substr(0, at) + e.text + s.substr(at) + "\"";
            const std::string decoded = s.substr(0, at) + e.decoded + s.substr(at);
            jsonkit::ParseOptions options;
            options.drop_nul = e.drop_nul;
            jsonkit::Reader r(doc, options);
            std::string_view out;
            const bool ok = jsonkit::read_str(r, out);
            ASSERT_EQ(ok, core_base::text::utf8_valid(decoded)) << testing::PrintToString(doc);
            if (ok) {
                ASSERT_EQ(out, decoded);
            } else {
                ASSERT_EQ(r.error().message, jsonkit::msg::invalid_code_point);
                // Given at the closing quote, as for a string without escapes.
                ASSERT_EQ(r.error().column, doc.size());
            }
        }
    }
}

} // namespace
