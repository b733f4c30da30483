// Paragraph text views and the boundary searches: words, sentences, clusters
// (against Unicode's own grapheme break tests) and Backspace.
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "support.hpp"

using namespace scribola_doc;

namespace {

// Spells code points out as UTF-8. The offsets in these tests count its bytes: U+0301 takes two,
// U+0915 three and U+1F44D four.
std::string chars(std::initializer_list<char32_t> cs) {
    std::string s;
    for (char32_t c : cs)
        core_base::text::utf8_append(s, c);
    return s;
}

Paragraph plain(std::string_view text) {
    return Paragraph::with_text(text, {});
}

// "a" U+FFFC "b" with the given object on the U+FFFC.
Paragraph with_object(InlineObject o) {
    // Offset 1 lies between the two letters. The U+FFFC put there is three bytes long, so "b"
    // moves from 1 to 4.
    Paragraph p = plain("ab");
    EXPECT_TRUE(p.insert_object(1, std::move(o), {}).ok());
    return p;
}

// Characters whose clusters follow the joins of the stacking scripts, or
// whose Backspace removes a single code point.
bool own_rule(char32_t c) {
    return (c >= 0x0900 && c <= 0x109F) || (c >= 0x1780 && c <= 0x17FF) ||
           (c >= 0x1A20 && c <= 0x1AAF) || (c >= 0x1B00 && c <= 0x1B7F) ||
           (c >= 0xA980 && c <= 0xA9FF) || (c >= 0xAA60 && c <= 0xAA7F);
}

} // namespace

TEST(TextViews, ObjectsSymbolFontsAndLeftOutRanges) {
    // Each object puts its own text in place of its U+FFFC: a field its result and not its code, a
    // tab a tab character, an equation its source, an image nothing.
    EXPECT_EQ(with_object(InlineObject::Field{"PAGE", "12"}).plain_text(), "a12b");
    EXPECT_EQ(with_object(InlineObject::PositionalTab{}).plain_text(), "a\tb");
    EXPECT_EQ(with_object(InlineObject::Image{}).plain_text(), "ab");
    EXPECT_EQ(with_object(InlineObject::Equation{"x^2"}).plain_text(), "ax^2b");
    Paragraph bare = plain("a" + std::string(para::OBJ) + "b"); // a U+FFFC with no object
    EXPECT_EQ(bare.plain_text(), "ab");
    // Ill-formed bytes next to object characters: the plain text is the
    // object-spelling view with nothing left out.
    for (const std::string& t : {"\xE2" + std::string(para::OBJ) + "x", "\xF0\x9F" + std::string(para::OBJ),
                                std::string(para::OBJ) + "\xBF\xBC" + std::string(para::OBJ), std::string("\xEF\xBF")}) {
        Paragraph p = plain(t);
        // Setting the list directly bypasses insert_object, so objects and markers need not match
        // in number: the third text has two markers for one object, and the last has only the
        // first two bytes of a marker. Both views must still agree.
        p.objects = {InlineObject(InlineObject::Field{"PAGE", "7"})};
        EXPECT_EQ(p.plain_text(), p.text_without({}));
    }

    CharProps symbol;
    symbol.font = "Symbol";
    const std::string alpha = chars({0xF061});
    // The Symbol font turns U+F061 into a Greek alpha, as it does a plain "a" further down. The
    // soft hyphen keeps its code point under the same font, and without the font U+F061 stays as
    // it is.
    EXPECT_EQ(Paragraph::with_text(alpha, symbol).shown_text(), chars({0x03B1}));
    EXPECT_EQ(Paragraph::with_text(chars({0xAD}), symbol).shown_text(), chars({0xAD}));
    EXPECT_EQ(plain(alpha).shown_text(), alpha);
    CharProps blank_sym = symbol;
    blank_sym.rare.mut().sym_font = "  "; // blank: the run's font decides
    EXPECT_EQ(Paragraph::with_text("a", blank_sym).shown_text(), chars({0x03B1}));

    // Ranges may overlap and come in any order: 3 to 6 and 2 to 4 together leave out 2 to 6, which
    // is "cdef".
    EXPECT_EQ(plain("abcdefgh").text_without({{3, 6}, {2, 4}}), "abgh");
    EXPECT_EQ(plain("abcdefgh").text_without({}), "abcdefgh");
    // A left-out object still counts, so the next object keeps its own text.
    Paragraph two = with_object(InlineObject::Field{"A", "1"});
    // The text is now "a", two object characters and "b". Leaving out bytes 1 to 4 drops the first
    // object character; if objects were counted over the kept text alone, the second would show
    // "1" instead of "2".
    ASSERT_TRUE(two.insert_object(4, InlineObject::Field{"B", "2"}, {}).ok());
    EXPECT_EQ(two.text_without({{1, 4}}), "a2b");

    CharProps del;
    // Zero is a real value here: what marks a run as deleted is that del is set, not that it is
    // nonzero.
    del.del = 0;
    Paragraph deleted = Paragraph::with_text("abc", del);
    CharProps del2;
    del2.del = 1;
    ASSERT_TRUE(deleted.insert_text(3, "defg", del2).ok());
    ASSERT_TRUE(deleted.insert_text(7, "h", {}).ok());
    using R = std::vector<std::pair<std::size_t, std::size_t>>;
    // The two ranges touch at 3 but stay apart because their del values differ. The "h", with no
    // del, is in neither.
    EXPECT_EQ(deleted.deleted_ranges(), (R{{0, 3}, {3, 7}}));
}

TEST(Boundaries, Words) {
    struct Case {
        const char* text;
        std::size_t at, start, end;
    };
    // word_at
    for (const Case& c : {Case{"hello world", 2, 0, 6}, Case{"hello world", 5, 0, 6},
                          Case{"hello world", 6, 6, 11}, Case{"a,  b", 2, 2, 4},
                          Case{"don't stop", 1, 0, 6}, Case{"ab", 2, 0, 2}, Case{"", 0, 0, 0}})
        EXPECT_EQ(plain(c.text).word_at(c.at), std::make_pair(c.start, c.end))
            << c.text << " @" << c.at;

    struct One {
        const char* text;
        std::size_t at, want;
    };
    // The search backwards passes spaces and punctuation before it reaches a word: from 7 in "x
    // abc, " it skips the space and the comma and stops at 2. An offset past the end, such as 99,
    // counts as the end.
    for (const One& c : {One{"x abc, ", 7, 2}, One{"x abc, ", 0, 0}, One{"two words  ", 11, 4},
                         One{"don't", 5, 0}, One{"  ab", 99, 2}})
        EXPECT_EQ(plain(c.text).word_start(c.at), c.want) << c.text << " @" << c.at;
    // Forwards, the search also passes the spaces after a word, no-break space included, and so
    // lands on the next word, but it stops before a comma. An apostrophe inside "don't" joins the
    // word, while the one that opens "'tis" is passed alone.
    for (const One& c : {One{"hello  world", 0, 7}, One{"hello  world", 5, 7}, One{"a, b", 1, 3},
                         One{"word, x", 0, 4}, One{"don't go", 0, 6}, One{"'tis", 0, 1},
                         One{"ab", 2, 2}, One{"a\xC2\xA0" "b", 0, 3}})
        EXPECT_EQ(plain(c.text).word_end(c.at), c.want) << c.text << " @" << c.at;

    // Arabic with its marks and a joiner is one word; the offset inside a
    // character moves back to its start.
    const std::string ar = chars({0x0643, 0x0650, 0x062A, 0x200C, 0x0627, 0x0628});
    // Offset 3 is the second byte of the mark at 2. The six characters take 13 bytes, the joiner
    // being three of them, and the space brings the end to 14.
    EXPECT_EQ(plain(ar + " x").word_at(3), (std::pair<std::size_t, std::size_t>(0, 14)));
    EXPECT_EQ(plain(ar).word_start(ar.size()), 0u);
}

TEST(Boundaries, Sentences) {
    struct Case {
        const char* text;
        std::size_t at, start, end;
    };
    // A full stop closes a sentence even between digits, so "3.14" splits at 2, and one space
    // after it goes with the sentence it ends. In "Hi!! Yo" the first sentence ends at 3, right
    // after the first exclamation mark.
    for (const Case& c : {Case{"A. B", 0, 0, 3}, Case{"A. B", 2, 0, 3}, Case{"A. B", 3, 3, 4},
                          Case{"3.14", 3, 2, 4}, Case{"Hi!! Yo", 5, 5, 7},
                          Case{"Hi!! Yo", 0, 0, 3}, Case{"", 0, 0, 0}})
        EXPECT_EQ(plain(c.text).sentence_at(c.at), std::make_pair(c.start, c.end))
            << c.text << " @" << c.at;
}

TEST(Boundaries, CharacterTests) {
    for (char32_t c : {U'a', U'7', U'\'', U'_', char32_t(0x0640), char32_t(0x0301),
                       char32_t(0x064E), char32_t(0x200D), char32_t(0x05D0), char32_t(0x0662)})
        EXPECT_TRUE(bidi::is_word_char(c)) << std::hex << unsigned(c);
    // The curly apostrophe U+2019 is no word character, unlike the ASCII one above.
    for (char32_t c : {U' ', U'-', U',', char32_t(0x2019), char32_t(0x00A0)})
        EXPECT_FALSE(bidi::is_word_char(c)) << std::hex << unsigned(c);

    const std::string shalom = chars({0x05E9, 0x05DC, 0x05D5, 0x05DD});
    // Digits, spaces and commas have no strong direction and are passed over until a letter or a
    // direction mark decides. When nothing decides, as in empty text, the answer is left to right.
    EXPECT_TRUE(bidi::first_strong_is_rtl("123 " + shalom));
    EXPECT_FALSE(bidi::first_strong_is_rtl("abc " + shalom));
    EXPECT_TRUE(bidi::first_strong_is_rtl(chars({0x200F}) + "abc"));
    EXPECT_FALSE(bidi::first_strong_is_rtl(chars({0x200E}) + shalom));
    EXPECT_TRUE(bidi::first_strong_is_rtl(chars({0x0627})));
    EXPECT_FALSE(bidi::first_strong_is_rtl(""));
    EXPECT_FALSE(bidi::first_strong_is_rtl("12 ,"));
}

TEST(Boundaries, BackspaceAndClusters) {
    const std::string ksha = chars({0x0915, 0x094D, 0x0937});
    EXPECT_EQ(plain(ksha).backspace_from(9), 6u); // only the last code point
    // An "e" with a combining acute goes as a whole, as does the thumb with its skin tone below.
    // The Indic text above loses one code point at a time.
    EXPECT_EQ(plain("e\xCC\x81").backspace_from(3), 0u);
    const std::string thumbs = chars({0x1F44D, 0x1F3FD});
    EXPECT_EQ(plain("a" + thumbs).backspace_from(9), 1u);
    EXPECT_EQ(plain("a" + thumbs).next_boundary(1), 9u);
    EXPECT_EQ(plain("a" + thumbs).next_boundary(3), 9u); // from inside a character
    EXPECT_EQ(plain("ab").backspace_from(0), 0u);
    // Offsets past the end are pulled back to it: 50 acts as 2, and the last character starts at
    // 1.
    EXPECT_EQ(plain("ab").backspace_from(50), 1u);
    EXPECT_EQ(plain("ab").next_boundary(2), 2u);
    EXPECT_EQ(plain("ab").prev_boundary(0), 0u);
    // Myanmar consonant and vowel sign join into one cluster; Backspace still
    // takes the last code point.
    const std::string my = chars({0x1000, 0x102B, 0x1001});
    EXPECT_EQ(plain(my).next_boundary(0), 6u);
    EXPECT_EQ(plain(my).prev_boundary(6), 0u);
    EXPECT_EQ(plain(my).backspace_from(6), 3u);
}

TEST(Boundaries, AgreeWithUnicodeGraphemeBreakTests) {
    // The data comes from the system and is tried at two places. If neither has it the test fails,
    // so a machine without the data cannot pass unnoticed.
    std::ifstream in("/usr/share/unicode/auxiliary/GraphemeBreakTest.txt");
    if (!in)
        in.open("/usr/share/unicode/GraphemeBreakTest.txt");
    ASSERT_TRUE(in) << "unicode-data is not installed";
    std::string line;
    std::size_t cases = 0;
    while (std::getline(in, line)) {
        // The uncut line is kept for failure messages, since its remark after the '#' describes
        // the case.
        const std::string source = line;
        line = line.substr(0, line.find('#'));
        if (line.empty())
            continue;
        std::stringstream ss(line);
        std::string tok, text;
        std::vector<std::size_t> bounds, char_starts;
        bool skip = false;
        while (ss >> tok) {
            if (tok == "\xC3\xB7") { // a break
                // Lines open and close with a break sign, so the bounds run from 0 to the text's
                // size. For "÷ 0020 × 0308 ÷ 0020 ÷" they are 0, 3 and 4, and the characters start
                // at 0, 1 and 3.
                bounds.push_back(text.size());
            } else if (tok != "\xC3\x97") { // a character
                const char32_t c = char32_t(std::stoul(tok, nullptr, 16));
                // One character under our own rules is enough to drop the whole line, so the flag
                // stays set once raised.
                skip = skip || own_rule(c);
                char_starts.push_back(text.size());
                core_base::text::utf8_append(text, c);
            }
        }
        if (skip)
            continue;
        ++cases;
        const Paragraph p = plain(text);
        for (std::size_t k = 0; k + 1 < bounds.size(); ++k) {
            EXPECT_EQ(p.next_boundary(bounds[k]), bounds[k + 1]) << source;
            EXPECT_EQ(p.prev_boundary(bounds[k + 1]), bounds[k]) << source;
            // With the scripts of own_rule left out, Backspace removes a whole cluster and must
            // agree with prev_boundary.
            EXPECT_EQ(p.backspace_from(bounds[k + 1]), bounds[k]) << source;
        }
        // From a character inside a cluster the search goes to the cluster's ends.
        for (std::size_t at : char_starts) {
            // The next end lies strictly after the character and the previous one strictly before
            // it, hence upper_bound here and lower_bound below. With bounds 0, 3 and 4, a
            // character at 1 gives 3 and 0, and one at 3 gives 4 and 0. Offset 0 has nothing
            // before it, so it is answered without stepping back from begin.
            auto after = std::upper_bound(bounds.begin(), bounds.end(), at);
            ASSERT_NE(after, bounds.end()) << source;
            EXPECT_EQ(p.next_boundary(at), *after) << source << " @" << at;
            EXPECT_EQ(p.prev_boundary(at), at == 0 ? 0 : *std::prev(std::lower_bound(
                                                              bounds.begin(), bounds.end(), at)))
                << source << " @" << at;
        }
    }
    // Guards against a data file that opens but yields few or no cases, with which the loop would
    // pass without testing anything.
    EXPECT_GT(cases, 500u);
}
