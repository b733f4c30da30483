#include <gtest/gtest.h>

#include "scribola_doc/link.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/symbol_fonts.hpp"

using namespace scribola_doc;

TEST(Link, SafeHrefTable) {
    struct Case {
        const char *href;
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
    for (const auto &c : cases)
        EXPECT_EQ(link::is_safe_href(c.href), c.safe) << c.href;
}

TEST(Link, WebOrMail) {
    EXPECT_TRUE(link::is_web_or_mail_link("Mailto:a@b.c"));
    EXPECT_TRUE(link::is_web_or_mail_link("HTTP://x"));
    EXPECT_FALSE(link::is_web_or_mail_link(" https://x"));
    EXPECT_FALSE(link::is_web_or_mail_link("example.org"));
    EXPECT_FALSE(link::is_web_or_mail_link("ftp://x"));
}

TEST(SymbolFonts, SymbolCodes) {
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0x61), U'\u03B1');
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0xF061), U'\u03B1');
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0xAD), std::nullopt);
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0xF0AD), U'\u2191');
    EXPECT_EQ(symbol_fonts::symbol_char("  SYMBOL (pcl6) ", 0xA5), U'\u221E');
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0x60), std::nullopt);
    EXPECT_EQ(symbol_fonts::symbol_char("Symbol", 0x1F), std::nullopt);
    EXPECT_EQ(symbol_fonts::symbol_char("Arial", 0x61), std::nullopt);
    EXPECT_EQ(symbol_fonts::map_text("Symbol", "abc"), "\u03B1\u03B2\u03C7");
    EXPECT_EQ(symbol_fonts::map_text("Symbol", "a\n\uFFFC"), "\u03B1\n\uFFFC");
    EXPECT_EQ(symbol_fonts::map_text("Arial", "abc"), "abc");
}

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
