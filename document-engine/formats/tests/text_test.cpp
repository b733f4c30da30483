// Plain text: decoding by mark, census, UTF-8 and the detector; the text
// check; import and export; the comments section; the dispatch by extension;
// the value readers and scans the side formats share.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "formats_fixtures.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_formats/comments.hpp"
#include "scribola_formats/dispatch.hpp"
#include "scribola_formats/latex.hpp"
#include "scribola_formats/markdown.hpp"
#include "scribola_formats/odt.hpp"
#include "scribola_formats/txt.hpp"
#include "scribola_formats/values.hpp"

using namespace scribola_formats;
namespace sd = scribola_doc;

namespace {

// The values are ints because 0xFF in braces would be a narrowing error where char is signed, and
// a plain literal would end at its first zero byte. Zeros pushed here count towards the length.
std::string bytes(std::initializer_list<int> b) {
    std::string s;
    for (int x : b)
        s.push_back(static_cast<char>(x));
    return s;
}

// Walks the top level of the body only; a block that is no paragraph adds nothing, so the result
// can be shorter than the body.
std::vector<std::string> para_texts(const sd::Document &d) {
    std::vector<std::string> out;
    for (const auto &b : d.body)
        if (const auto *p = b->para())
            out.push_back(p->text);
    return out;
}

// A document built through the side-format model (lists, tables).
sd::Document doc_of(model::FDoc f) { return model::to_doc_in(f, model::SectionProps{}); }

model::Para para(std::string text, std::optional<model::ListInfo> list = std::nullopt) {
    model::Para p;
    p.push_text(text, {});
    p.list = list;
    return p;
}

} // namespace

TEST(TextDecode, MarksCensusUtf8AndLegacy) {
    struct Case {
        // Strings with a length, since several rows hold zero bytes; "A\0B" is built with an
        // explicit 3 for the same reason.
        std::string in, out;
    };
    // A mark settles the encoding: half a UTF-16 unit at the end is dropped, a lone surrogate
    // becomes U+FFFD, and D83D DE00 joins into U+1F600. A bad byte after a UTF-8 mark also gives
    // U+FFFD, with no fall back to a legacy page. Without a mark the place of the zeros decides:
    // 41 00 42 00 is little-endian, 00 41 00 42 big-endian, while the odd length of 41 00 42 rules
    // UTF-16 out and keeps the zero. A lone E9 is not valid UTF-8, so it is read as Western.
    const std::vector<Case> cases = {
        {bytes({0xFF, 0xFE}), ""},
        {bytes({0xFF, 0xFE, 0x41}), ""},
        {bytes({0xEF, 0xBB, 0xBF}), ""},
        {bytes({0xEF, 0xBB, 0xBF, 'a', 0xFF}), "a\xEF\xBF\xBD"},
        {bytes({0x41, 0, 0x42, 0}), "AB"},
        {bytes({0, 0x41, 0, 0x42}), "AB"},
        {bytes({0xFE, 0xFF, 0, 0x41, 0xD8, 0x3D}), "A\xEF\xBF\xBD"},
        {bytes({0x41, 0, 0x42}), std::string("A\0B", 3)},
        {bytes({0xFF, 0xFE, 0x41, 0x00, 0x00, 0xDC, 0x42, 0x00}), "A\xEF\xBF\xBD" "B"},
        {bytes({0xFF, 0xFE, 0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"caf\xE9", "caf\xC3\xA9"},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(txt::decode(c.in), c.out) << testing::PrintToString(c.in);
    }
}

// A short Czech list in Windows-1250 scores a Western page first; its
// letters ť (9D) and ř (F8) would come out as a control and "ø".
TEST(TextDecode, ShortCzechWindows1250IsNotReadAsWestern) {
    // Only F8 and 9D tell the two pages apart here; the other accented letters, 8A and 8E
    // included, are the same in Windows-1252. The literal is split after \x9D because the "a" that
    // follows would be taken as one more hex digit.
    const std::string cp1250 = "Jm\xE9no,P\xF8\xEDjmen\xED,E-mail\r\nJi\xF8\xED,\x8A\x9D" "astn\xFD,jiri@example.cz\r\n"
                               "\x8Eofie,Dvo\xF8\xE1kov\xE1,\r\n";
    EXPECT_EQ(txt::decode(cp1250), "Jm\xC3\xA9no,P\xC5\x99\xC3\xADjmen\xC3\xAD,E-mail\r\nJi\xC5\x99\xC3\xAD,"
                                   "\xC5\xA0\xC5\xA5" "astn\xC3\xBD,jiri@example.cz\r\n\xC5\xBD" "ofie,Dvo\xC5\x99"
                                   "\xC3\xA1kov\xC3\xA1,\r\n");
}

TEST(TextDecode, LabelsAndLegacyCodePages) {
    // Blanks around a label and its case are ignored.
    EXPECT_EQ(txt::decode_as("caf\xE9", " Latin1 "), "caf\xC3\xA9");
    // The label latin1 means Windows-1252, so 80 is the euro sign; 81, unassigned there, stays the
    // control U+0081.
    EXPECT_EQ(txt::decode_as("\x80\x81", "latin1"), "\xE2\x82\xAC\xC2\x81");
    // An unknown label gives no result instead of falling back to detection.
    EXPECT_FALSE(txt::decode_as("x", "no-such-label"));
    // A UTF-8 mark overrides the label and is itself removed.
    EXPECT_EQ(txt::decode_as("\xEF\xBB\xBFx", "koi8-r"), "x");
    EXPECT_EQ(txt::decode_as("\x8A\xF8\xE8", "windows-1250"), "\xC5\xA0\xC5\x99\xC4\x8D"); // Š ř č
    EXPECT_EQ(txt::decode_as("\xA9\xF8", "iso-8859-2"), "\xC5\xA0\xC5\x99");        // Š ř
    EXPECT_EQ(txt::decode_as("\xE1", "koi8-r"), "\xD0\x90");                        // А
    EXPECT_EQ(txt::decode_as("\x82\xA0", "shift_jis"), "\xE3\x81\x82");             // あ
    // The upper half maps to private use from U+F780 on: FF gives F780 + 7F = U+F7FF.
    EXPECT_EQ(txt::decode_as("\xFF", "x-user-defined"), "\xEF\x9F\xBF");
    EXPECT_EQ(txt::decode_as("\x8A", "CP1250"), "\xC5\xA0"); // Š
}

// The bytes at which the standard's single-byte indexes part from the
// common code-page tables: each must give the standard's character.
TEST(TextDecode, SingleBytePagesFollowTheStandardsIndexes) {
    struct Case {
        const char *label;
        // Unsigned, so that a value such as 0xAE fits without narrowing; the loop casts it to char
        // for the one-byte input and to int so that a failure prints a number.
        unsigned char byte;
        const char *utf8;
    } const cases[] = {
        {"koi8-u", 0xAE, "\xD1\x9E"},           // ў
        {"koi8-u", 0xBE, "\xD0\x8E"},           // Ў
        {"koi8-ru", 0xAE, "\xD1\x9E"},          // ў
        {"koi8-u", 0xAD, "\xD2\x91"},           // ґ
        {"windows-1255", 0xCA, "\xD6\xBA"},     // holam haser for vav
        {"windows-1253", 0xAA, "\xEF\xBF\xBD"}, // a hole
        {"windows-1253", 0xA2, "\xCE\x86"},     // Ά
        {"windows-874", 0xDB, "\xEF\xBF\xBD"},  // a hole, not private use
        {"windows-874", 0xFF, "\xEF\xBF\xBD"},
        {"windows-874", 0xA1, "\xE0\xB8\x81"},    // ก
        {"x-mac-cyrillic", 0xA2, "\xD2\x90"},     // Ґ
        {"x-mac-cyrillic", 0xB6, "\xD2\x91"},     // ґ
        {"x-mac-cyrillic", 0xFF, "\xE2\x82\xAC"}, // €
        {"iso-8859-16", 0xAA, "\xC8\x98"},        // Ș
        {"iso-8859-16", 0xBA, "\xC8\x99"},        // ș
        {"iso-8859-16", 0xDE, "\xC8\x9A"},        // Ț
        {"iso-8859-16", 0xFE, "\xC8\x9B"},        // ț
        {"iso-8859-16", 0xA4, "\xE2\x82\xAC"},    // €
        {"iso-8859-16", 0xE3, "\xC4\x83"},        // ă
        {"iso-8859-16", 0xE2, "\xC3\xA2"},        // â, as in Latin-1
        {"iso-8859-16", 0x85, "\xC2\x85"},        // a C1 control
    };
    for (const Case &c : cases)
        EXPECT_EQ(txt::decode_as(std::string(1, static_cast<char>(c.byte)), c.label), c.utf8)
            << c.label << " " << int(c.byte);
    // A Romanian word keeps its letters around ASCII.
    EXPECT_EQ(txt::decode_as("\xBAi \xFE" "ar\xE3", "iso-8859-16"),
              "\xC8\x99i \xC8\x9B" "ar\xC4\x83"); // și țară
}

TEST(TextCheck, ControlsZerosPdfAndUtf16) {
    EXPECT_TRUE(txt::is_text(""));
    EXPECT_TRUE(txt::is_text("A"));
    EXPECT_FALSE(txt::is_text(bytes({0})));
    EXPECT_FALSE(txt::is_text(bytes({7})));
    // The allowance for control characters depends on the length: two in 200 bytes pass and three
    // fail, while a single one fails when it is the whole input, as above.
    std::string two(200, 'a');
    two[10] = two[20] = '\x01';
    EXPECT_TRUE(txt::is_text(two));
    two[30] = '\x01';
    EXPECT_FALSE(txt::is_text(two));
    // The PDF signature alone refuses the input, although every byte here is printable or a line
    // end.
    EXPECT_FALSE(txt::is_text("%PDF-1.7\nplain looking"));
    // The UTF-16 mark is enough to accept the zeros and low bytes behind it.
    EXPECT_TRUE(txt::is_text(bytes({0xFF, 0xFE, 0, 0, 1, 2})));
    std::string utf16;
    // The braces make a string of two characters, the letter and a zero; parentheses would ask for
    // as many zeros as the letter's code. The result is 46 bytes of little-endian UTF-16 without a
    // mark.
    for (char c : std::string("hello world, plain text"))
        utf16 += std::string{c, '\0'};
    EXPECT_TRUE(txt::is_text(utf16));
    // One more byte makes the length odd, so the text can no longer be UTF-16 and its zeros count
    // against it.
    EXPECT_FALSE(txt::is_text(utf16 + "x"));
}

TEST(TextImport, LineEndsAndControls) {
    // CR LF is a single break; taken as two it would leave an empty paragraph between "a" and "b".
    EXPECT_EQ(para_texts(txt::import("a\r\nb\rc\nd")), (std::vector<std::string>{"a", "b", "c", "d"}));
    // A line end at the very end opens one more, empty paragraph.
    EXPECT_EQ(para_texts(txt::import("a\n")), (std::vector<std::string>{"a", ""}));
    // BEL, DEL and U+0085 are dropped; tab and form feed stay in the text, and neither they nor
    // U+0085 split the paragraph.
    EXPECT_EQ(para_texts(txt::import("x\x07y\x7F\xC2\x85z\tw\fv")),
              (std::vector<std::string>{"xyz\tw\fv"}));
    // Two layers to check: the optional is empty for an extension without an importer, and ok()
    // tells whether the import worked. An empty file still gives one empty paragraph.
    auto empty = import("txt", "");
    ASSERT_TRUE(empty && empty->ok());
    EXPECT_EQ(para_texts(empty->value()), (std::vector<std::string>{""}));
}

TEST(TextExport, ListsTablesAndBreaks) {
    model::ListInfo num{1, 0, true};
    model::ListInfo deep{1, 2, false};
    model::FDoc f;
    f.blocks.emplace_back(para("one", num));
    f.blocks.emplace_back(para("two", num));
    f.blocks.emplace_back(para("plain"));
    f.blocks.emplace_back(para("again", num));
    f.blocks.emplace_back(para("deep", deep));
    model::FTable t;
    model::Cell x, y;
    x.blocks.emplace_back(para("x"));
    x.blocks.emplace_back(para("z"));
    y.blocks.emplace_back(para("y"));
    t.rows.push_back({x, y});
    f.blocks.emplace_back(std::move(t));
    f.blocks.emplace_back(para("line\nbreak"));
    // Numbers run on while ordered items follow each other; "plain" breaks the run, so "again"
    // starts at 1. Level 2 gives two tabs before the bullet. Paragraphs of one cell are joined by
    // a space and cells by a tab, and no line end follows the last block.
    const std::string out = txt::export_(doc_of(f));
    EXPECT_EQ(out, "1.\tone\r\n2.\ttwo\r\nplain\r\n1.\tagain\r\n\t\t\xE2\x96\xAA\tdeep\r\nx z\ty\r\n"
                   "line\r\nbreak");
    EXPECT_EQ(txt::export_(sd::Document::new_()), "");
}

TEST(TextExport, CommentsSection) {
    sd::Document d = txt::import("hello world");
    auto &p = *d.body[0].make_mut().para();
    // The end goes in before the start, so both offsets count in the bare text. Offset 6 lies
    // after the space behind "hello", yet the quote expected below has no such space.
    ASSERT_TRUE(p.insert_object(6, sd::InlineObject{sd::InlineObject::CommentEnd{3}}, {}).ok());
    ASSERT_TRUE(p.insert_object(0, sd::InlineObject{sd::InlineObject::CommentStart{3}}, {}).ok());
    auto part = d.add_part(sd::PartKind::Comment, sd::Document::from_text("Check  this").body);
    auto reply = d.add_part(sd::PartKind::Comment, sd::Document::from_text("Done").body);
    auto loose = d.add_part(sd::PartKind::Comment, sd::Document::from_text("No anchor").body);
    // The keys are out of step with the expected order on purpose of the check: 3 is anchored and
    // comes first, 1 has no anchor and comes after it, and 9 names 3 as its parent, so it becomes
    // a reply and no note of its own.
    auto &comments = d.comments.mut();
    comments[3] = sd::CommentInfo{"  Ann ", "", "", std::nullopt, false, part, {}, {}};
    comments[1] = sd::CommentInfo{"  ", "", "", std::nullopt, false, loose, {}, {}};
    comments[9] = sd::CommentInfo{"Bob", "", "", 3, false, reply, {}, {}};

    auto notes = comments::notes(d);
    ASSERT_EQ(notes.size(), 2u);
    EXPECT_EQ(notes[0].author, "Ann");
    EXPECT_EQ(notes[0].quote, "hello");
    // The two blanks typed in the comment's body come out as one.
    EXPECT_EQ(notes[0].text, "Check this");
    ASSERT_EQ(notes[0].replies.size(), 1u);
    EXPECT_EQ(notes[0].replies[0].first, "Bob");
    // An author of blanks only is replaced by the word "Author".
    EXPECT_EQ(notes[1].author, "Author");
    EXPECT_EQ(notes[1].quote, "");

    auto saved = export_with("TXT", d, WITH_COMMENTS);
    ASSERT_TRUE(saved && saved->ok());
    // The text has no line end of its own, so the section first closes that line. The numbers are
    // positions in the notes, 1 and 2, not the keys 3 and 1, and a note without a quote leaves out
    // the "on" part.
    EXPECT_EQ(saved->value(), "hello world\r\n\r\nComments\r\n"
                              "\r\n[1] Ann on \xE2\x80\x9Chello\xE2\x80\x9D: Check this\r\n"
                              "    Bob: Done\r\n"
                              "\r\n[2] Author: No anchor\r\n");
    EXPECT_EQ(export_with("txt", d, 0)->value(), "hello world");
    // The section goes in just before the closing body tag, so the file stays well formed.
    EXPECT_EQ(comments::append("html", d, "<body><p>x</p></body></html>"),
              "<body><p>x</p><section class=\"comments\">\n<h2>Comments</h2>\n<ol>\n"
              "<li id=\"comment-1\"><p><strong>Ann</strong> on <q>hello</q>: Check this</p>"
              "<ul><li><strong>Bob</strong>: Done</li></ul></li>\n"
              "<li id=\"comment-2\"><p><strong>Author</strong>: No anchor</p></li>\n"
              "</ol>\n</section>\n</body></html>");
    EXPECT_EQ(comments::append("md", d, "x"),
              "x\n\n## Comments\n\n1. **Ann** on \xE2\x80\x9Chello\xE2\x80\x9D: Check this\n"
              "    - **Bob**: Done\n2. **Author**: No anchor\n");
    // A format with no comments section here gets its text back unchanged, and so does the
    // upper-case name with a text that has no closing body tag.
    EXPECT_EQ(comments::append("odt", d, "x"), "x");
    EXPECT_EQ(comments::append("HTML", d, "x"), "x");
}

TEST(Dispatch, ExtensionsAreNormalised) {
    const sd::Document d = sd::Document::from_text("a");
    // Case and any number of leading dots are ignored.
    for (const char *ext : {"txt", ".TXT", "..text", "MD", ".markdown", "tex", "LTX", "latex", "Html"})
        EXPECT_TRUE(export_(ext, d)) << ext;
    // The rest must match a whole name: a trailing blank is not trimmed, and "md5" or "texi" do
    // not pass for "md" or "tex".
    for (const char *ext : {"", ".", "txt ", "odt-x", "md5", "texi"})
        EXPECT_FALSE(export_(ext, d)) << ext;
    EXPECT_FALSE(import("", "x"));
    EXPECT_FALSE(import_on(".", "x", model::SectionProps{}));
    model::SectionProps a4;
    // 595 points is the width of A4; 612, expected below for tex and rtf, is that of US Letter,
    // which shows that these two do not take the page handed in.
    a4.page_w = 595;
    auto on = import_on("Txt", "x", a4);
    ASSERT_TRUE(on && on->ok());
    EXPECT_EQ(on->value().last_section->page_w, 595);
    for (const char *own_page : {"tex", "rtf"}) {
        // The string_view makes this a comparison of characters; two plain char pointers would be
        // compared by address.
        auto kept = import_on(own_page, own_page == std::string_view("rtf") ? "{\\rtf1 x}" : "x", a4);
        ASSERT_TRUE(kept && kept->ok()) << own_page;
        EXPECT_EQ(kept->value().last_section->page_w, 612) << own_page;
    }
    // The importer gets raw bytes, so the charset in the meta tag has to be applied before 8A can
    // become U+0160.
    auto html = import("HTM", "<meta charset=windows-1250><p>\x8A</p>");
    ASSERT_TRUE(html && html->ok());
    EXPECT_EQ(para_texts(html->value()), (std::vector<std::string>{"\xC5\xA0"}));
}

TEST(Values, NumbersFlagsDatesAndKinds) {
    EXPECT_EQ(sheet::parse_u32(" 42 "), 42u);
    // One past the largest 32-bit value is refused, not wrapped to 0.
    EXPECT_FALSE(sheet::parse_u32("4294967296"));
    EXPECT_FALSE(sheet::parse_u32("-1"));
    EXPECT_FALSE(sheet::parse_u32("+"));
    EXPECT_EQ(sheet::parse_u64("18446744073709551615"), 18446744073709551615ull);
    EXPECT_TRUE(sheet::parse_flag("TRUE"));
    // Unlike the numbers above, a flag is not trimmed.
    EXPECT_FALSE(sheet::parse_flag("1 "));
    EXPECT_EQ(sheet::leading_digits("15T10:30"), "15");
    // The two numbers are a start and an end, the end not included: 5 to 7 covers "07". Starting
    // at 4 takes in the dash and fails, as does an end before the start.
    EXPECT_EQ(rtf::date_field("2024-07-05T10:30", 5, 7), 7u);
    EXPECT_FALSE(rtf::date_field("2024-07-05T10:30", 4, 7));
    EXPECT_FALSE(rtf::date_field("2024", 3, 2));
    EXPECT_EQ(model::color_component("50 %"), 0.5);
    // Without a percent sign the value is a fraction, so 150 is clamped to 1.
    EXPECT_EQ(model::color_component("150"), 1.0);
    EXPECT_EQ(model::color_component("-3%"), 0.0);
    EXPECT_FALSE(model::color_component("word%"));
    // The 5 stands in the 71st decimal place, 5e-71, and the percent sign divides by 100. Long
    // runs of digits must be read to the end, or this would be 0.
    EXPECT_DOUBLE_EQ(*model::color_component("0." + std::string(70, '0') + "5%"), 5e-73);
    EXPECT_EQ(model::color_component("0.5" + std::string(70, '0')), 0.5);
    for (const char *name : {"Source Code", "source_code", "HTML Preformatted", "Code-Block"})
        EXPECT_TRUE(model::is_code_style(name)) << name;
    for (const char *name : {"Codes", "Verbatim"})
        EXPECT_FALSE(model::is_code_style(name)) << name;

    // The search goes down into nested tables only so far: the paragraph is found with 2 and no
    // longer with 9.
    EXPECT_TRUE(model::block_has_kind(ffx::code_in_tables(2), model::ParaKind::Code, 0, 0));
    EXPECT_FALSE(model::block_has_kind(ffx::code_in_tables(9), model::ParaKind::Code, 0, 0));
}

TEST(Scans, ValueEndsReferencesAndColumns) {
    EXPECT_EQ(markdown::trim_trailing_blanks("---  \t"), "---");
    // Only ASCII blanks are trimmed; the no-break space stays, and it shields the space before it.
    EXPECT_EQ(markdown::trim_trailing_blanks("--- \xC2\xA0"), "--- \xC2\xA0");
    EXPECT_EQ(markdown::attr_value_end("abcde>"), 5u);
    // Here a no-break space does end the value. The result is the byte offset of the ending
    // character, and a value that never ends gives none.
    EXPECT_EQ(markdown::attr_value_end("abcde\xC2\xA0x"), 5u);
    EXPECT_FALSE(markdown::attr_value_end("abcde"));
    // The zero width space does not end the destination but the ideographic space does: 1 + 3 + 1
    // bytes come before it.
    EXPECT_EQ(markdown::destination_end("a\xE2\x80\x8B" "b\xE3\x80\x80"), 5u);
    EXPECT_EQ(markdown::escape_inline("a*b\\c\fd"), "a\\*b\\\\cd");
    EXPECT_EQ(odt::strip_dot_slash("././Pictures/a.png"), "Pictures/a.png");
    EXPECT_EQ(odt::strip_dot_slash("../a"), "../a");
    EXPECT_EQ(odt::strip_dot_slash("./"), "");
    sd::section::Columns one{1, 20, false, {}}, one36{1, 36, false, {}};
    sd::section::Columns two{2, 36, false, {}}, three{3, 36, false, {}};
    sd::section::Columns two_w{2, 36, false, {{100, 10}, {100, 0}}};
    // With a single column the gap has nothing to separate, so 20 against 36 is no change.
    EXPECT_FALSE(odt::changed_columns(one, one36));
    EXPECT_TRUE(odt::changed_columns(two, three));
    // Same count and gap, but widths of their own against equal ones count as a change.
    EXPECT_TRUE(odt::changed_columns(two_w, two));
    EXPECT_FALSE(odt::changed_columns(two, two));
    EXPECT_FALSE(odt::changed_columns(std::nullopt, two));
    EXPECT_EQ(latex::size_or_number(std::nullopt, "12"), 12.0f);
    EXPECT_EQ(latex::size_or_number(std::nullopt, " 10.5 "), 10.5f);
    EXPECT_EQ(latex::size_or_number(7.0f, "12"), 7.0f);
    EXPECT_FALSE(latex::size_or_number(std::nullopt, "word"));
    EXPECT_FALSE(latex::size_or_number(std::nullopt, "12pt"));
    // Common float parsers accept "inf", so it needs a refusal of its own.
    EXPECT_FALSE(latex::size_or_number(std::nullopt, "inf"));
}
