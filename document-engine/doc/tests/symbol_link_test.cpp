/*
 * Checks which link targets are accepted, how codes and text in symbol fonts turn into Unicode,
 * and what the default list levels contain. The longer checks are tables of inputs with the
 * expected answer, run in a loop that prints the input on a failure. The font tests approach one
 * set of tables from three sides: a single code, a whole string, and the identity of the table
 * that a font name leads to. The tests share no state, so their order does not matter.
 */
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <set>

#include "scribola_doc/link.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/symbol_fonts.hpp"

using namespace scribola_doc;

// An href passes with an http, https or mailto scheme in any letter case, or with no scheme at
// all, as a path, query or fragment. Spaces, tabs and control characters do not hide a scheme, so
// " java script:alert(1)" is refused like the plain form. Two leading slashes, in any mix with
// backslashes, are refused as well, because they name a host and not a path. A colon after a slash
// belongs to the path.
TEST(Link, SafeHrefTable) {
    struct Case {
        const char* href;
        bool safe;
    } cases[] = {
        {"", false},
        {"   ", false},
        {"HTTPS://example.org", true},
        {"http://example.org/a?b=c", true},
        {"mailto:someone@example.org", true},
        {"javascript:alert(1)", false},
        {"JaVaScRiPt:alert(1)", false},
        {"java\tscript:alert(1)", false},
        {" java script:alert(1)", false},
        {"\x01javascript:alert(1)", false},
        {"vbscript:msgbox", false},
        {"data:text/html,<script>alert(1)</script>", false},
        {"DATA:text/html;base64,PHNjcmlwdD4=", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org", false},
        {"//evil.example", false},
        {"\\\\evil.example", false},
        {"/\\evil.example", false},
        {"\\/evil.example", false},
        {" //evil.example", false},
        {"docs/page.html", true},
        {"page.html", true},
        {"#section", true},
        {"?q=1", true},
        {"1abc:thing", true}, // a scheme begins with a letter
        {":nothing", true},   // an empty scheme is no scheme
        {"/path/with:colon", true},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(link::is_safe_href(c.href), c.safe) << c.href;
    }
}

// Stricter than is_safe_href about form: the scheme has to be there and has to start at the first
// character. So "example.org" fails although a relative path passes the other check, and a single
// leading space is enough to fail.
TEST(Link, WebOrMail) {
    EXPECT_TRUE(link::is_web_or_mail_link("Mailto:a@b.c"));
    EXPECT_TRUE(link::is_web_or_mail_link("HTTP://x"));
    EXPECT_FALSE(link::is_web_or_mail_link(" https://x"));
    EXPECT_FALSE(link::is_web_or_mail_link("example.org"));
    EXPECT_FALSE(link::is_web_or_mail_link("ftp://x"));
}

// A code may come as the plain byte or in its private-use form, 0xF000 higher, and 0x61 and 0xF061
// give the same letter.
TEST(SymbolFonts, SymbolCodes) {
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0x61), U'\u03B1');
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0xF061), U'\u03B1');
    // 0xAD is an exception: the plain code is the soft hyphen in Unicode and gives nothing, while
    // 0xF0AD gives the arrow.
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0xAD), std::nullopt);
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0xF0AD), U'\u2191');
    EXPECT_EQ(symbol_fonts::symbol_char("  SYMBOL (pcl6) ", 0xA5), U'\u221E');
    // The trimming covers Unicode spaces too, here a thin space in front and a no-break space
    // behind.
    EXPECT_EQ(symbol_fonts::symbol_char("\u2009Symbol\u00A0", 0x61), U'\u03B1');
    // 0x60 is a gap inside the table and 0x1F lies below its first code, 0x20. Both give no
    // character rather than the code itself.
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0x60), std::nullopt);
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0x1F), std::nullopt);
    EXPECT_EQ(symbol_fonts::symbol_char("Arial", 0x61), std::nullopt);
    EXPECT_EQ(symbol_fonts::map_text("Symbol", "abc"), "\u03B1\u03B2\u03C7");
    // The line break and the object placeholder pass through unchanged. Replacing them would alter
    // the line structure or lose the place of an object.
    EXPECT_EQ(symbol_fonts::map_text("Symbol", "a\n\uFFFC"), "\u03B1\n\uFFFC");
    EXPECT_EQ(symbol_fonts::map_text("Arial", "abc"), "abc");
}

// Characteristic codes of each table, their private-use forms, and the codes
// each table leaves unmapped (0 = no character).
TEST(SymbolFonts, EachTableMapsItsGlyphsAndLeavesItsGapsUnmapped) {
    // The last rows hold names close to a known one, such as "Wingdings2" without its space, which
    // must not match. 0x100 is one past the last byte code.
    struct Case {
        const char* font;
        char32_t code;
        char32_t want;
    } cases[] = {
        {"Symbol", 0x22, 0x2200},      {"Symbol", 0x27, 0x220B},
        {"Symbol", 0x43, 0x03A7},      {"Symbol", 0x4A, 0x03D1},
        {"Symbol", 0x5C, 0x2234},      {"Symbol", 0x76, 0x03D6},
        {"Symbol", 0x7E, 0x223C},      {"Symbol", 0xA0, 0x20AC},
        {"Symbol", 0xB7, 0x2022},      {"Symbol", 0xC6, 0x2205},
        {"Symbol", 0xE5, 0x2211},      {"Symbol", 0xF2, 0x222B},
        {"Symbol", 0x7F, 0},           {"Symbol", 0x9F, 0},
        {"Symbol", 0xBD, 0},           {"Symbol", 0xD3, 0},
        {"Symbol", 0xE8, 0},           {"Symbol", 0xF4, 0},
        {"Symbol", 0xFF, 0},           {"Wingdings", 0x20, 0x0020},
        {"Wingdings", 0x21, 0x1F589},  {"Wingdings", 0x22, 0x2702},
        {"Wingdings", 0xF04A, 0x263A}, {"Wingdings", 0x6C, 0x26AB},
        {"Wingdings", 0x80, 0x1F10B},  {"Wingdings", 0x81, 0x2780},
        {"Wingdings", 0x8C, 0x278A},   {"Wingdings", 0xFC, 0x2713},
        {"Wingdings", 0x7F, 0},        {"Wingdings", 0xFF, 0},
        {"Wingdings", 0xF0FF, 0},      {"Wingdings 2", 0x21, 0x1F58A},
        {"Wingdings 2", 0x52, 0x2611}, {"Wingdings 2", 0x54, 0x2612},
        {"Wingdings 2", 0x6A, 0x2460}, {"Wingdings 2", 0xF098, 0x25CF},
        {"Wingdings 2", 0x7F, 0},      {"Wingdings 2", 0xFA, 0},
        {"Wingdings 2", 0xFF, 0},      {"Wingdings 3", 0x21, 0x2B60},
        {"Wingdings 3", 0x70, 0x25B2}, {"Wingdings 3", 0x71, 0x25BC},
        {"Wingdings 3", 0xC9, 0x2BA8}, {"Wingdings 3", 0x7F, 0},
        {"Wingdings 3", 0xF1, 0},      {"Wingdings 3", 0xFF, 0},
        {"Webdings", 0x21, 0x1F577},   {"Webdings", 0x61, 0x2714},
        {"Webdings", 0xCF, 0x1F512},   {"Webdings", 0xFF, 0x1F54A},
        {"Webdings", 0xF0FF, 0x1F54A}, {"Webdings", 0x7F, 0},
        {"Webdings", 0xAD, 0},         {"Webdings", 0x100, 0},
        {"Wingdings 4", 0x21, 0},      {"Wingdings2", 0x21, 0},
        {"Webding", 0x21, 0},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto got = symbol_fonts::symbol_char(c.font, c.code);
        // A gap must come back as nullopt. An optional that holds U+0000 would fail here, which a
        // plain comparison with 0 could not tell apart. The code is cast to print as a hex number.
        if (c.want == 0)
            EXPECT_EQ(got, std::nullopt) << c.font << " " << std::hex << unsigned(c.code);
        else
            EXPECT_EQ(got, c.want) << c.font << " " << std::hex << unsigned(c.code);
    }
}

// Names match trimmed and without regard to ASCII case; each name reaches its
// own table, and only the two Symbol names share one.
TEST(SymbolFonts, FontNamesReachTheirTables) {
    const auto* sym = symbol_fonts::font_table("Symbol");
    const auto* wd = symbol_fonts::font_table(" WINGDINGS ");
    const auto* wd2 = symbol_fonts::font_table("wingdings 2");
    const auto* wd3 = symbol_fonts::font_table("\tWingDings 3");
    const auto* web = symbol_fonts::font_table("webDINGS\n");
    // The pointers are dereferenced below, so a missing table has to end the test here.
    ASSERT_TRUE(sym && wd && wd2 && wd3 && web);
    EXPECT_EQ(symbol_fonts::font_table("symbol (PCL6)"), sym);
    // A set keeps equal pointers once, so a size of 5 shows that no two of these names share a
    // table.
    std::set<const symbol_fonts::CodeTable*> distinct{sym, wd, wd2, wd3, web};
    EXPECT_EQ(distinct.size(), 5u);
    for (const auto* t : distinct) {
        // A table is indexed by code minus 0x20: entry 0 is the space, and entry 0x5F, for code
        // 0x7F, is 0 and so unmapped.
        EXPECT_EQ((*t)[0], U' ');
        EXPECT_EQ((*t)[0x7F - 0x20], 0u);
    }
    // Only the ends are trimmed. A doubled space inside the name is kept and makes it a different
    // name.
    EXPECT_EQ(symbol_fonts::font_table("Wingdings  2"), nullptr);
    EXPECT_EQ(symbol_fonts::font_table(""), nullptr);
    // A list of families with semicolons is its first, as its face is.
    EXPECT_EQ(symbol_fonts::font_table(" Wingdings ;Arial"), wd);
    // Symbol stands second in this list and is not considered.
    EXPECT_EQ(symbol_fonts::font_table("Arial;Symbol"), nullptr);
    // Line breaks, object placeholders and characters that are already Unicode
    // stay as they are.
    EXPECT_EQ(symbol_fonts::map_text("Wingdings", "\xEF\x81\x8A\n\uFFFC\u263A\u00AD!"),
              "\u263A\n\uFFFC\u263A\u00AD\U0001F589");
}

// Levels are indexed from 0, while the placeholder in a level's text counts from 1, so level 1
// shows its own number with "%2.". The sizes are asserted first because the checks below index up
// to 5.
TEST(Numbering, DefaultLevels) {
    auto b = numbering::levels_for(numbering::ListKind::Bullet);
    auto n = numbering::levels_for(numbering::ListKind::Numbered);
    ASSERT_EQ(b.size(), 9u);
    ASSERT_EQ(n.size(), 9u);
    EXPECT_EQ(b[0].text, "\u2022");
    EXPECT_EQ(b[4].text, "\u25CB");
    EXPECT_EQ(b[0].format, NumFormat::Bullet);
    EXPECT_EQ(n[1].text, "%2.");
    EXPECT_EQ(n[1].format, NumFormat::LowerLetter);
    EXPECT_EQ(n[5].format, NumFormat::LowerRoman);
}
