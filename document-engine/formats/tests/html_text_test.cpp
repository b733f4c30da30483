// Escaping, character references and the tokenizer.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "formats_fixtures.hpp"
#include "scribola_formats/txt.hpp"

using namespace scribola_formats;

TEST(HtmlEscape, Esc) {
    // The double quote is escaped, so the result can stand in a double-quoted attribute; the
    // apostrophe is left alone and would end a single-quoted one.
    EXPECT_EQ(html::esc("a<b&\"c'd"), "a&lt;b&amp;&quot;c'd");
    // Form feed and 0x0E are removed, while 0x01 passes through: not all control characters are
    // treated alike.
    EXPECT_EQ(html::esc("x\x0Cy\x0Ez\x01"), "xyz\x01");
    // Bytes beyond ASCII are copied unchanged, so a no-break space stays a character and does not
    // become a named reference.
    EXPECT_EQ(html::esc("\xC2\xA0\xE2\x82\xAC"), "\xC2\xA0\xE2\x82\xAC");
}

TEST(HtmlEscape, UnescapeTable) {
    // Decoding makes a single pass, so "&amp;lt;" ends as "&lt;" and is not decoded again.
    // Whatever is no complete reference stays as written, as with a missing semicolon, a sign or
    // no digits. Numbers that fit 32 bits but name no character, such as 0, surrogates or values
    // past 0x10FFFF, give U+FFFD, while 4294967296 no longer fits and is left alone. Number 128
    // follows windows-1252 to the euro sign; 0x81 has no character there and stays U+0081.
    struct Case {
        std::string in, out;
    } cases[] = {
        {"&amp;lt;", "&lt;"},
        {"&amp", "&amp"},
        {"&foo;", "&foo;"},
        {"&;", "&;"},
        {"&#65;&#x41;&#X41;&#0065;", "AAAA"},
        {"&#x;&#;", "&#x;&#;"},
        {"&#4294967296;", "&#4294967296;"},
        {"&#4294967295;", "\xEF\xBF\xBD"},
        {"&#0;&#xD800;&#x110000;", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"&#128;", "\xE2\x82\xAC"},
        {"&#x81;", "\xC2\x81"},
        {"&#9;", "\t"},
        {"&#-5;&#+5;", "&#-5;&#+5;"},
        {"&Alpha;&alpha;", "&Alpha;\xCE\xB1"},
        {"&AMP;&APOS;&NBSP;", "&'\xC2\xA0"},
        {"&approx;&asymp;", "\xE2\x89\x88\xE2\x89\x88"},
        {"a & b && c", "a & b && c"},
        {"no refs at all in this longer text", "no refs at all in this longer text"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(html::unescape(c.in), c.out) << c.in;
    }
}

TEST(HtmlEscape, ReferenceWindow) {
    // A body of 32 bytes fits the window; 33 do not.
    std::string body32 = "#" + std::string(29, '0') + "65", body33 = "#" + std::string(30, '0') + "65";
    // The count covers what stands between "&" and ";": one "#", 29 zeros and "65" make 32 bytes.
    // One more zero and the same reference is left as text.
    EXPECT_EQ(html::unescape("&" + body32 + ";"), "A");
    EXPECT_EQ(html::unescape("&" + body33 + ";"), "&" + body33 + ";");
    // A multi-byte character straddling the window's end is not split.
    std::string s = "&" + std::string(31, 'a') + "\xE2\x82\xAC;";
    EXPECT_EQ(html::unescape(s), s);
    // This function takes the bare body, without "&" and ";", and reports an unknown or empty one
    // by returning no value.
    EXPECT_EQ(html::decode_entity("#x1F600"), "\xF0\x9F\x98\x80");
    EXPECT_EQ(html::decode_entity(""), std::nullopt);
}

namespace {
// The tokenizer carries the reading position, and next_token advances it until the input is used
// up and it returns nothing. The source is passed as a view, so it has to outlive this call.
std::vector<html::Token> all_tokens(std::string_view s) {
    html::Tokenizer t{s};
    std::vector<html::Token> out;
    while (auto tok = html::next_token(t))
        out.push_back(std::move(*tok));
    return out;
}
} // namespace

TEST(HtmlTokenizer, TagsAttributesAndText) {
    // The ">" inside the quoted value must not end the tag, or there would be more than three
    // tokens. Names are lowered, references are decoded in attribute values as well as in text,
    // and an attribute without a value gets an empty string.
    auto toks = all_tokens("<A HREF='x>y' Title=\"a&amp;b\" width=50% checked/>t&lt;</a >");
    ASSERT_EQ(toks.size(), 3u);
    auto &s = std::get<html::StartTag>(toks[0]);
    EXPECT_EQ(s.name, "a");
    EXPECT_TRUE(s.self_closing);
    ASSERT_EQ(s.attrs.size(), 4u);
    EXPECT_EQ(s.attrs[0], (std::pair<std::string, std::string>{"href", "x>y"}));
    EXPECT_EQ(s.attrs[1].second, "a&b");
    EXPECT_EQ(s.attrs[2].second, "50%");
    EXPECT_EQ(s.attrs[3], (std::pair<std::string, std::string>{"checked", ""}));
    EXPECT_EQ(std::get<html::TextTok>(toks[1]).text, "t<");
    EXPECT_EQ(std::get<html::EndTag>(toks[2]).name, "a");
}

TEST(HtmlTokenizer, StrayMarkupAndLimits) {
    auto toks = all_tokens("a < b<!-- c --><!DOCTYPE html><?xml x?></ x><");
    std::string text;
    // Stray characters may arrive as several text tokens, so the pieces are joined before
    // comparing. The joined text shows that "</ x>" and a final "<" count as text, whereas the
    // comment, the doctype and the processing instruction add nothing to it.
    for (auto &t : toks)
        if (auto *x = std::get_if<html::TextTok>(&t))
            text += x->text;
    EXPECT_EQ(text, "a < b</ x><");
    // An unclosed comment runs to the end.
    EXPECT_EQ(all_tokens("x<!-- never closed <b>").size(), 2u);
    std::string many = "<p";
    for (int i = 0; i < 70; ++i)
        many += " a" + std::to_string(i) + "=1";
    many += ">";
    auto t = all_tokens(many);
    // Of the 70 attributes written the first 64 are kept; the surplus is dropped without losing
    // the tag itself.
    EXPECT_EQ(std::get<html::StartTag>(t[0]).attrs.size(), 64u);
    // A tag name ends at a blank, a slash or ">". A colon belongs to it, so a prefix like "svg:"
    // is kept.
    EXPECT_EQ(html::tag_name("DIV class"), "div");
    EXPECT_EQ(html::tag_name("svg:Rect/>"), "svg:rect");
    EXPECT_EQ(html::tag_name("h1>"), "h1");
    // Input ending inside a tag still gives the tag.
    auto cut = all_tokens("<img src=\"x");
    ASSERT_EQ(cut.size(), 1u);
    EXPECT_EQ(std::get<html::StartTag>(cut[0]).attrs[0].second, "x");
}

// The character set of HTML bytes: a byte-order mark first, then the first
// declaration in the first 2048 bytes, then valid UTF-8 as it stands, then
// the plain-text decoder's guess.
TEST(HtmlDecode, MarkDeclarationOrGuess) {
    // 2,100 blanks push the declaration past the 2,048 bytes that are searched.
    const std::string padding(2100, ' ');
    // The single byte at the end reveals which character set was used: 0x8A in windows-1250 and
    // 0xA9 in ISO-8859-2 are both "Š", which is C5 A0 in UTF-8. Rows without an expected text must
    // match what the plain-text decoder makes of the same bytes, so for them the declaration has
    // no influence.
    struct Case {
        const char *name;
        std::string in;
        std::optional<std::string> out; // none: the plain-text decoder's own result
    } cases[] = {
        {"mark over declaration", "\xEF\xBB\xBF<meta charset=windows-1250>\x8A", std::nullopt},
        {"content type", "<meta content='text/html; charset=windows-1250'>\x8A",
         "<meta content='text/html; charset=windows-1250'>\xC5\xA0"},
        {"xml encoding", "<?xml version='1.0' encoding='ISO-8859-2'?>\xA9",
         "<?xml version='1.0' encoding='ISO-8859-2'?>\xC5\xA0"},
        {"too late", padding + "<meta charset=iso-8859-2>\xA9", std::nullopt},
        {"charset without =", "charset is <?xml encoding=iso-8859-2?>\xA9", std::nullopt},
        {"utf-8", "<p>\xC5\xBDlu\xC5\xA5</p>", "<p>\xC5\xBDlu\xC5\xA5</p>"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(html::decode(c.in), c.out.value_or(txt::decode(c.in))) << c.name;
    }
    // The late declaration and the skipped "encoding" would have read the
    // last byte as "Š".
    EXPECT_NE(txt::decode(padding + "\xA9").back(), '\xA0');
}
