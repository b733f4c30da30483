// The side-format model, its utilities and the conversion into documents.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <limits>

#include "formats_fixtures.hpp"
#include "scribola_doc/document.hpp"

using namespace scribola_formats;
using namespace scribola_formats::model;

// push_text drops an empty text and joins a piece to the one before it when both have the same
// format, so a paragraph can be filled in small steps without growing a chain of equal pieces. The
// trimming and the two text readers rest on the same list of inlines.
TEST(Model, PushTrimAndText) {
    Para p;
    Fmt bold;
    bold.bold = true;
    p.push_text("", {});
    EXPECT_TRUE(p.inlines.empty());
    p.push_text("a", {});
    p.push_text("b", {});
    p.push_text("c", bold);
    // "a" and "b" share the default format and become one piece "ab"; the bold "c" starts a second
    // one.
    ASSERT_EQ(p.inlines.size(), 2u);
    EXPECT_EQ(std::get<Text>(p.inlines[0]).text, "ab");
    p.inlines.emplace_back(Ruby{"R", "r", {}});
    p.inlines.emplace_back(Equation{"x^2", false});
    p.inlines.emplace_back(Anchor{"n"});
    // A ruby gives its base "R" and not its reading "r", an equation gives its linear source, and
    // an anchor gives nothing.
    EXPECT_EQ(p.text(), "abcRx^2");

    Para w;
    w.push_text("  ", {});
    w.push_text(" \t", bold);
    // Trimming runs on across pieces: both texts are white space throughout, so both are removed
    // and not merely left empty.
    w.trim_with(" \t", " \t");
    EXPECT_TRUE(w.inlines.empty());
    Para pic;
    pic.inlines.emplace_back(Picture{});
    pic.push_text("  x  ", {});
    // The picture stands first and stops the trim from the left, so "  x  " keeps its two leading
    // spaces and loses the two at its end.
    pic.trim_with(" ", " ");
    ASSERT_EQ(pic.inlines.size(), 2u);
    EXPECT_EQ(std::get<Text>(pic.inlines[1]).text, "  x");

    Para sym;
    Fmt symbol;
    symbol.font = "Symbol";
    sym.push_text("abc", symbol);
    EXPECT_EQ(sym.text(), "abc");
    // text() returns the characters as stored, while shown_text() maps them through the font of
    // their piece: in Symbol a, b and c are drawn as alpha, beta and chi.
    EXPECT_EQ(sym.shown_text(), "\u03B1\u03B2\u03C7");
    Fmt dings;
    dings.font = "Wingdings 2";
    sym.push_text("R", dings);
    // The mapping is chosen piece by piece, so the Greek letters stay as they were and just the
    // new "R" goes through the Wingdings 2 mapping to a ticked box.
    EXPECT_EQ(sym.shown_text(), "\u03B1\u03B2\u03C7\u2611");
}

TEST(Model, CellTextAndCoveredCells) {
    Cell c;
    Para a;
    a.push_text("a", {});
    c.blocks.emplace_back(a);
    FTable inner;
    for (int r = 0; r < 2; ++r) {
        inner.rows.emplace_back();
        for (int k = 0; k < 2; ++k) {
            Cell x;
            Para p;
            // Numbers the cells in reading order: row 1, column 0 gives 1 * 2 + 0 + 1 = 3.
            p.push_text(std::to_string(r * 2 + k + 1), {});
            x.blocks.emplace_back(p);
            inner.rows.back().push_back(x);
        }
    }
    c.blocks.emplace_back(inner);
    // The paragraph and the table are parted by a line break, but the cells of the inner table are
    // joined by spaces, also where a new row begins.
    EXPECT_EQ(c.text(), "a\n1 2 3 4");

    FTable t;
    t.rows.resize(2);
    Cell span;
    // The span asks for three rows where the table has two. Row 1 still gets a covered cell at
    // column 1, below the spanning cell, and so ends with two cells.
    span.rowspan = 3;
    Cell plain;
    t.rows[0] = {plain, span};
    t.rows[1] = {plain};
    t.insert_covered();
    ASSERT_EQ(t.rows[1].size(), 2u);
    EXPECT_TRUE(t.rows[1][1].covered);
}

TEST(Model, ListLabels) {
    ListCounter c;
    // The first value is the number a list starts with, the second the nesting level counted from
    // 0, and the last tells a numbered item from a bullet.
    ListInfo top{1, 0, true}, sub{1, 1, true};
    EXPECT_EQ(c.label(top), "1.");
    EXPECT_EQ(c.label(top), "2.");
    EXPECT_EQ(c.label(top), "3.");
    EXPECT_EQ(c.label(sub), "a.");
    EXPECT_EQ(c.label(top), "4.");
    // The step to "4." on the outer level has reset the inner counter, so the sub-item is "a."
    // again and not "b.".
    EXPECT_EQ(c.label(sub), "a.");
    for (int i = 0; i < 25; ++i)
        c.label(sub);
    // The label "a." above took the first letter and the 25 calls in the loop took b to z, so the
    // 27th item goes over to two letters.
    EXPECT_EQ(c.label(sub), "aa.");
    ListCounter five;
    EXPECT_EQ(five.label({5, 0, true}), "5.");
    EXPECT_EQ(five.label({1, 0, false}), "\u2022");
    // The bullet at the same level ended the numbered run, so this item begins again at its start
    // value 5 and does not go on to 6.
    EXPECT_EQ(five.label({5, 0, true}), "5.");
    // The number style depends on the level: digits at level 0, letters at level 1, small Roman
    // numerals at level 2.
    EXPECT_EQ(five.label({1, 2, true}), "i.");
}

// Short hex digits are doubled, so "#f80" is ff, 88, 00 or 255, 136, 0, and an alpha value is read
// past and dropped. Channels are clamped and rounded: 300 becomes 255, -20 becomes 0, 12.5 becomes
// 13, and 50% is 127.5 and becomes 128. In hsl a plain number is a fraction and not a percentage,
// so a lightness of 50 is clamped to 1 and gives white.
TEST(Model, ParseColor) {
    struct Case {
        const char *in;
        // No value means the text is not taken as a colour, which also holds for "transparent" and
        // for the empty text.
        std::optional<Rgb> out;
    } cases[] = {
        {"  #FFF  ", Rgb{255, 255, 255}},
        {"\u00A0#FFF\u3000", Rgb{255, 255, 255}},
        {"#ffff", Rgb{255, 255, 255}},
        {"#f80", Rgb{255, 136, 0}},
        {"#12", std::nullopt},
        {"#11223344", Rgb{17, 34, 51}},
        {"#1122334", std::nullopt},
        {"#11223g", std::nullopt},
        {"#A0b0C0", Rgb{160, 176, 192}},
        {"rgb(255, 0, 0)", Rgb{255, 0, 0}},
        {"RGB(255 0 0)", Rgb{255, 0, 0}},
        {"rgba(255,0,0,0.5)", Rgb{255, 0, 0}},
        {"rgb(255 0 0 / 50%)", Rgb{255, 0, 0}},
        {"rgb(50%, 50%, 50%)", Rgb{128, 128, 128}},
        {"rgb(300, -20, 12.5)", Rgb{255, 0, 13}},
        {"rgb(1, 2)", std::nullopt},
        {"rgb(1, x, 3)", std::nullopt},
        {"rgb(1,2,3))", Rgb{1, 2, 3}},
        {"rgb (1,2,3)", std::nullopt},
        {"hsl(120, 100%, 25%)", Rgb{0, 128, 0}},
        {"hsl(0.5turn, 100%, 50%)", Rgb{0, 255, 255}},
        {"hsl(-120, 100%, 50%)", Rgb{0, 0, 255}},
        {"hsl(0, 0%, 50%)", Rgb{128, 128, 128}},
        {"hsl(0, 1, 0.5)", Rgb{255, 0, 0}},
        {"hsl(0, 50, 50)", Rgb{255, 255, 255}},
        {"hsl(100grad, 50%, 50%)", std::nullopt},
        {"Grey", Rgb{128, 128, 128}},
        {"FUCHSIA", Rgb{255, 0, 255}},
        {"light blue", std::nullopt},
        {"transparent", std::nullopt},
        {"", std::nullopt},
        {"rgb(1\u00A02\u00A03)", Rgb{1, 2, 3}},
        {"hsl(120\u3000100%\u300025%)", Rgb{0, 128, 0}},
        {"hsl(1e999, 100%, 50%)", std::nullopt},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(parse_color(c.in), c.out) << c.in;
    }
    // A number is read whatever its length.
    EXPECT_EQ(parse_color("rgb(" + std::string(70, '0') + "255, 0, 0)"), (Rgb{255, 0, 0}));
}

TEST(Model, FontsAndInlineFlattening) {
    // Case does not matter, as "MONACO" shows, but a known name at the start is not enough:
    // "Monaco Sans" in the list below does not count.
    for (const char *m : {"Courier New", "DejaVu Sans Mono", "Menlo", "Source Code Pro", "MONACO"})
        EXPECT_TRUE(is_mono(m)) << m;
    for (const char *m : {"", "Monaco Sans", "Lucida Console", "Arial"})
        EXPECT_FALSE(is_mono(m)) << m;
    std::vector<Inline> list = {Text{"A", {}}, Text{"C", {}}};
    std::vector<Inline> made;
    // The addresses are compared, not the contents: with no ruby in it the list itself comes back
    // and no copy is made.
    EXPECT_EQ(&ruby_as_text(list, made), &list) << "nothing to flatten";
    list.insert(list.begin() + 1, Ruby{"B", "b", {}});
    const auto &flat = ruby_as_text(list, made);
    // The ruby's base joins the text before it, so A, ruby B and C become "AB" and one more piece.
    // The reading "b" is lost.
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(std::get<Text>(flat[0]).text, "AB");
    std::vector<Inline> eq = {Text{"A", {}}, Equation{"X", true}, Text{"C", {}}};
    // The list still holds a ruby here, but this function looks for equations alone, so it hands
    // the same list back.
    EXPECT_EQ(&equations_as_text(list, made), &list) << "no equation";
    const auto &e = equations_as_text(eq, made);
    // An equation's text joins on both sides: with equal formats A, X and C end as a single piece.
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(std::get<Text>(e[0]).text, "AXC");
}

TEST(Model, Base64DataUrisAndPictures) {
    EXPECT_EQ(base64_encode(""), "");
    EXPECT_EQ(base64_encode("a"), "YQ==");
    EXPECT_EQ(base64_encode("foobar"), "Zm9vYmFy");
    auto bytes = [](std::string s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // White space between the characters is skipped and the first "=" ends the data, so the "*"
    // after it does no harm.
    EXPECT_EQ(base64_decode("Zm9v\nYm Fy=ignored*"), bytes("foobar"));
    // Padding may be missing: three characters carry 18 bits, which give two whole bytes, and the
    // two bits left over are dropped.
    EXPECT_EQ(base64_decode("Zm9"), bytes("fo"));
    EXPECT_EQ(base64_decode(""), bytes(""));
    // A character outside the alphabet ahead of any "=" makes the whole text fail; no partial
    // result comes back.
    EXPECT_EQ(base64_decode("Zm*v"), std::nullopt);
    EXPECT_EQ(percent_decode("a%20b"), bytes("a b"));
    // A percent sign without two hex digits after it stands for itself, so percent_decode has no
    // failing case here, unlike base64_decode.
    EXPECT_EQ(percent_decode("100%"), bytes("100%"));
    EXPECT_EQ(percent_decode("%zz"), bytes("%zz"));
    EXPECT_EQ(percent_decode("%C3%a9"), bytes("\xC3\xA9"));
    EXPECT_EQ(data_uri("data:,a%2Cb"), bytes("a,b"));
    EXPECT_EQ(data_uri(" data:image/png;base64,Zm9v "), bytes("foo"));
    // A no-break space and an em space stand in front and an ideographic space behind, and all
    // three are trimmed. The literal is split before "data" because d and a are hex digits and
    // would otherwise be read as part of the \x83 escape.
    EXPECT_EQ(data_uri("\xC2\xA0\xE2\x80\x83" "data:,x\xE3\x80\x80"), bytes("x"));
    // The scheme must be in lower case. The next two cases fail for other reasons: one has no
    // comma to begin the data, the other has data that is not base64.
    EXPECT_EQ(data_uri("DATA:,x"), std::nullopt);
    EXPECT_EQ(data_uri("data:image/png;base64"), std::nullopt);
    EXPECT_EQ(data_uri("data:;base64,**"), std::nullopt);
    // The extension is matched in lower case as it stands; "PNG" falls through to the general
    // type.
    EXPECT_EQ(mime_of("PNG"), "application/octet-stream");
    EXPECT_EQ(mime_of("jpg"), "image/jpeg");

    // The four bytes after RIFF are the chunk size, which may be anything; the WEBP mark behind
    // them decides.
    EXPECT_EQ(sniff_image(bytes("RIFF1234WEBP")), "webp");
    EXPECT_EQ(sniff_image(bytes("\x89PN")), std::nullopt);
    EXPECT_EQ(sniff_image(bytes("II*\0abcd")), std::nullopt);
    EXPECT_EQ(image_px(ffx::png_header(800, 600)), (std::pair<std::uint32_t, std::uint32_t>{800, 600}));
    auto cut = ffx::png_header(8, 6);
    // In a PNG the width fills bytes 16 to 19 and the height bytes 20 to 23, so a cut at 20 bytes
    // leaves the width whole and takes the height away.
    cut.resize(20);
    EXPECT_EQ(image_px(cut), std::nullopt);
    EXPECT_EQ(image_px({}), std::nullopt);
    std::vector<std::uint8_t> gif = bytes("GIF89a");
    // A GIF stores its width and then its height behind the signature, two bytes for each with the
    // low byte first: 3, 0 is 3 and 2, 0 is 2.
    for (std::uint8_t b : {3, 0, 2, 0, 0, 0, 0})
        gif.push_back(b);
    EXPECT_EQ(image_px(gif), (std::pair<std::uint32_t, std::uint32_t>{3, 2}));

    // An unreadable size is 72 x 72; a negative or zero width counts as none.
    auto unsized = html::picture_inline(std::nullopt, std::nullopt, "",
                                        PictureBytes(bytes("\x89PNG\r\n\x1A\n")));
    ASSERT_TRUE(unsized);
    EXPECT_FLOAT_EQ(unsized->width, 72);
    auto zero = html::picture_inline(0.0f, std::nullopt, "", PictureBytes(ffx::png_header(40, 20)));
    // The width of 0 is set aside and the picture's own size is used: 40 pixels at 96 to the inch
    // are 30 points.
    EXPECT_FLOAT_EQ(zero->width, 30);
    // A width whose height overflows: both at their largest once scaled.
    auto huge = html::picture_inline(3e38f, std::nullopt, "", PictureBytes(ffx::png_header(20, 40)));
    ASSERT_TRUE(huge);
    EXPECT_FLOAT_EQ(huge->width, 468);
    EXPECT_FLOAT_EQ(huge->height, 1584);
    EXPECT_FALSE(html::picture_inline(std::nullopt, std::nullopt, "", PictureBytes(bytes("II*\0abcdefgh"))));
    EXPECT_EQ(html::v_align(" MIDDLE "), VAlign::Center);
    EXPECT_EQ(html::v_align("baseline"), std::nullopt);
    // A percentage is no pixel size and gives no value, while a "px" ending is taken off even when
    // it is doubled, so " 30pxpx " is 30.
    html::Attrs attrs = {{"width", "50%"}, {"height", " 30pxpx "}};
    EXPECT_EQ(html::px_attr(attrs, "width"), std::nullopt);
    EXPECT_EQ(html::px_attr(attrs, "height"), 30.0f);
    // Values are trimmed of any Unicode white space.
    html::Attrs spaced = {{"width", "200px\u00A0"}, {"height", "\u200340\u2003px"}};
    EXPECT_EQ(html::px_attr(spaced, "width"), 200.0f);
    EXPECT_EQ(html::px_attr(spaced, "height"), 40.0f);
    // A long value is still a number; words and numbers past the range are none.
    html::Attrs long_and_odd = {{"width", "0." + std::string(80, '0') + "5e81px"},
                                {"height", "inf"}, {"alt", "1e39"}};
    // The 5 stands at the 81st decimal place, and e81 moves it back in front of the point, so the
    // result is 5 although the text is over 80 characters long.
    EXPECT_EQ(html::px_attr(long_and_odd, "width"), 5.0f);
    EXPECT_EQ(html::px_attr(long_and_odd, "height"), std::nullopt);
    // 1e39 is a valid number but lies above the largest float, about 3.4e38, so it gives no value
    // and not infinity.
    EXPECT_EQ(html::px_attr(long_and_odd, "alt"), std::nullopt);
    EXPECT_EQ(html::v_align("\u00A0bottom\u3000"), VAlign::Bottom);
    EXPECT_EQ(parse_int(" 12\u3000"), 12u);
    // A leading plus sign is accepted, and the white space trimmed before it may be any Unicode
    // kind.
    EXPECT_EQ(parse_int("\u00A0+7"), 7u);
}

// An empty paragraph whose mark is formatted and tracked as inserted or
// deleted keeps both: the mark's size and its revision.
TEST(ModelToDoc, AnEmptyTrackedParagraphKeepsItsMarksRevision) {
    // Each pass sets exactly one of the two revision marks, so the checks at the end must come out
    // opposite to each other; a mark copied to the wrong side fails both.
    for (const bool inserted : {true, false}) {
        FDoc f;
        Para p;
        Fmt mark;
        mark.size = 20;
        p.mark = mark;
        (inserted ? p.ins : p.del) = RevMark{"Jana", "2026-12-01T10:00:00Z", std::nullopt};
        f.blocks.emplace_back(p);
        auto d = to_doc_in(f, {});
        ASSERT_EQ(d.body.size(), 1u);
        const auto* para = d.body[0]->para();
        ASSERT_TRUE(para);
        EXPECT_EQ(para->mark.size, 20.0f) << inserted;
        EXPECT_EQ(para->mark.ins.has_value(), inserted);
        EXPECT_EQ(para->mark.del.has_value(), !inserted);
    }
}

TEST(ModelToDoc, FrameMetaAndStyles) {
    SectionProps s;
    s.page_w = 500;
    FDoc empty;
    empty.meta.title = "";
    auto d = to_doc_in(empty, s);
    // A model without blocks still gives a body with one block, so a caller can rely on body[0].
    EXPECT_EQ(d.body.size(), 1u);
    EXPECT_EQ(d.last_section->page_w, 500);
    // An empty title is kept as an empty text and is not turned into a missing one.
    EXPECT_EQ(d.core->title, "");
    // The Code style is added when a paragraph needs it, so a document without code does not carry
    // it.
    EXPECT_EQ(d.styles->find("Code"), nullptr);

    FDoc f;
    f.meta = {"T", "A", "S", "K", "D", "C"};
    Para code;
    code.kind = ParaKind::Code;
    code.push_text("x", {});
    Cell cell;
    cell.blocks.emplace_back(code);
    FTable t;
    // The code paragraph stands inside a table cell and nowhere else, so the style is found
    // missing unless the search also goes through tables.
    t.rows = {{cell}};
    f.blocks.emplace_back(t);
    auto g = to_doc_in(f, {});
    ASSERT_NE(g.styles->find("Code"), nullptr);
    EXPECT_EQ(g.core->creator, "A");
    EXPECT_EQ(g.core->created, "C");

    // Tables are searched for Code paragraphs eight deep, no deeper.
    for (auto [levels, styled] : {std::pair{2, true}, {8, true}, {9, false}}) {
        FDoc nested;
        nested.blocks.push_back(ffx::code_in_tables(levels));
        EXPECT_EQ(to_doc_in(nested, {}).styles->find("Code") != nullptr, styled) << levels;
    }
}

TEST(ModelToDoc, CharPropsAndCleanText) {
    Fmt f;
    f.code = true;
    f.font = "Arial";
    f.size = 0.5f;
    // The code flag wins over the font named in the format, here Arial.
    EXPECT_EQ(char_props(f).font, "Courier New");
    // A size out of range is dropped and not clamped: 0.5 and 2000 give no size, while 1638 is
    // still taken as it is.
    EXPECT_EQ(char_props(f).size, std::nullopt);
    f.size = 1638;
    EXPECT_EQ(char_props(f).size, 1638.0f);
    f.size = 2000;
    EXPECT_EQ(char_props(f).size, std::nullopt);
    // A format that is not bold leaves the property unset and does not write false, which would
    // override the style of the paragraph.
    EXPECT_EQ(char_props(Fmt{}).bold, std::nullopt);
    f.sup = f.sub = true;
    // With both flags set, superscript wins.
    EXPECT_EQ(char_props(f).vert_align, scribola_doc::props::VertAlign::Superscript);
    // The carriage return goes, so "\r\n" becomes one line break, while tab and form feed stay.
    // U+FFFC must go because the document uses that character in a paragraph's text to hold the
    // place of an object. The literals are split before "c", which the hex escape would otherwise
    // take in as a digit.
    EXPECT_EQ(clean_text("a\r\nb\t\x0C\xC2\x85\xEF\xBF\xBC" "c\x0E"), "a\nb\t\x0C" "c\x0E");
}

// Plain text is passed over eight bytes at a time: a byte to drop or keep
// is found wherever it falls in a word, next to bytes just outside the set.
TEST(ModelToDoc, CleanTextFindsEachSpecialByteAtEveryOffset) {
    // Pairs of input and expected output. The kept ones are close neighbours of the dropped ones:
    // C2 A0 beside C2 85, and EF BF BD beside EF BF BC, so a test on the first bytes alone would
    // fail.
    const std::pair<std::string, std::string> specials[] = {
        {"\x01", ""},           {"\x1F", ""},          {"\r", ""},
        {"\x7F", ""},           {"\t", "\t"},          {"\n", "\n"},
        {"\xC2\x85", ""},       {"\xC2\xA0", "\xC2\xA0"}, {"\xEF\xBF\xBC", ""},
        {"\xEF\xBF\xBD", "\xEF\xBF\xBD"}, {" ~\x80\xC3\xA9", " ~\x80\xC3\xA9"},
    };
    // 24 letters are three words of eight bytes, so inserting at positions 0 to 24 reaches each
    // offset within a word as well as both ends of the text.
    std::string plain;
    for (int k = 0; k < 24; ++k)
        plain += static_cast<char>('a' + k);
    for (const auto &[in, out] : specials)
        for (std::size_t at = 0; at <= plain.size(); ++at)
            EXPECT_EQ(clean_text(plain.substr(0, at) + in + plain.substr(at)), plain.substr(0, at) + out + plain.substr(at))
                << at;
}

// A model given up may lend its texts to the document; what comes out must
// be what a kept model gives: texts that need cleaning, formatted and empty
// first texts (whose revision marks still count), objects before text,
// headings, lists and table cells.
TEST(ModelToDoc, GivenUpModelConvertsAsAKeptOne) {
    auto text = [](std::string t, Fmt f = {}) { return Inline(Text{std::move(t), std::move(f)}); };
    auto para = [](std::vector<Inline> in, ParaKind kind = ParaKind::Normal) {
        Para p;
        p.inlines = std::move(in);
        p.kind = kind;
        // Level 2 is what gives the style name "Heading2" checked at the end; the other kinds stay
        // at level 0.
        p.level = kind == ParaKind::Heading ? 2 : 0;
        return p;
    };
    Fmt bold;
    bold.bold = true;
    Fmt inserted;
    inserted.ins = RevMark{"Eva", "2024-01-02T03:04:05Z", 7};
    Fmt odd_font; // a format whose properties come out empty
    odd_font.font = "";
    // Forty characters are more than the common standard libraries keep inside a string object, so
    // the text lies on the heap and a move can hand over its buffer instead of copying it.
    const std::string long_plain(40, 'x');
    FDoc f;
    f.blocks.emplace_back(para({text(long_plain), text(" tail")}));
    f.blocks.emplace_back(para({text("ctl\x01 and \xC2\x85 and \xEF\xBF\xBC out " + long_plain)}));
    f.blocks.emplace_back(para({text(long_plain, bold), text(" plain"), text(" bold", bold)}));
    // The empty first piece leaves no characters behind, but its inserted mark must still be
    // entered in the revisions.
    f.blocks.emplace_back(para({text("", inserted), text(long_plain)}));
    f.blocks.emplace_back(para({text(long_plain, odd_font), text(" joins")}));
    f.blocks.emplace_back(para({Inline(Anchor{"here"}), text(long_plain)}));
    f.blocks.emplace_back(para({Inline(Placeholder{"alt"}), text(long_plain)}));
    f.blocks.emplace_back(para({text("Heading " + long_plain)}, ParaKind::Heading));
    for (int k = 0; k < 3; ++k) {
        Para item = para({text("item " + std::to_string(k) + long_plain)});
        // The levels run 0, 1, 0, so the list goes down and comes back up.
        item.list = ListInfo{1, static_cast<std::uint8_t>(k % 2), true};
        f.blocks.emplace_back(std::move(item));
    }
    FTable t;
    Cell c;
    c.blocks.emplace_back(para({text("cell " + long_plain)}));
    t.rows.push_back({c, c});
    f.blocks.emplace_back(std::move(t));

    // The copy must be made before the move below, which may leave f without its texts. Being
    // const, it can also not be given up by the first conversion.
    const FDoc kept = f;
    const auto a = to_doc_in(kept, {});
    const auto b = to_doc_in(std::move(f), {});
    EXPECT_TRUE(a.body == b.body);
    EXPECT_TRUE(a.revisions.get() == b.revisions.get());
    // The one revision is the mark on the empty text, since no other piece carries one.
    ASSERT_EQ(b.revisions->size(), 1u);
    // The dropped characters stood between spaces, so two spaces in a row remain where U+0085 and
    // U+FFFC were.
    EXPECT_EQ(b.body[1]->para()->text, "ctl and  and  out " + long_plain);
    // The empty font name yields no property, so this piece has the same properties as " joins"
    // after it, and the two form one run.
    EXPECT_EQ(b.body[4]->para()->runs.size(), 1u);
    EXPECT_EQ(*b.body[7]->para()->props.style, "Heading2");
}

TEST(ModelToDoc, HtmlImportBuildsListsHeadingsAndTables) {
    auto d = html::import("<h9>x</h9><h1>t</h1><ol start=3><li>a<li>b<ul><li>c</ul></ol>"
                          "<ul><li>d</ul><blockquote><ul><li>q</ul></blockquote>"
                          "<table border=1><tr><th>h</th><td rowspan=2>r</td></tr><tr><td>z</td></tr></table>"
                          "<p><b>bold</b> and <a href='https://x.org'>link</a></p>");
    EXPECT_EQ(d.last_section->page_w, 612);
    EXPECT_EQ(d.last_section->margin_left, 72);
    std::vector<const scribola_doc::Paragraph *> ps;
    const scribola_doc::Table *table = nullptr;
    // Only the top level of the body is walked, so the paragraphs inside the table's cells are not
    // among those counted below.
    for (const auto &b : d.body) {
        if (auto *p = b->para())
            ps.push_back(p);
        else
            table = b->table();
    }
    ASSERT_EQ(ps.size(), 8u);
    EXPECT_EQ(ps[0]->props.style, std::nullopt); // h9 is no heading
    EXPECT_EQ(ps[1]->props.style, "Heading1");
    EXPECT_EQ(ps[2]->props.style, "ListParagraph");
    ASSERT_TRUE(ps[2]->props.numbering);
    auto num = ps[2]->props.numbering->num;
    EXPECT_EQ(ps[3]->props.numbering->num, num);
    EXPECT_EQ(ps[4]->props.numbering->num, num);
    // The nested bullet stays in the numbering of the list around it and differs by its level;
    // level 1 of that shared definition is therefore a bullet, as checked further down.
    EXPECT_EQ(ps[4]->props.numbering->level, 1);
    // A level-0 item of the other kind starts another list.
    EXPECT_NE(ps[5]->props.numbering->num, num);
    // The quote decides the style of an item inside it, while the item keeps its numbering.
    EXPECT_EQ(ps[6]->props.style, "Quote");
    EXPECT_TRUE(ps[6]->props.numbering.has_value());
    // The quoted item continues the run of bullets before it.
    EXPECT_EQ(ps[6]->props.numbering->num, ps[5]->props.numbering->num);
    // One entry serves a, b and c, the other serves d and q.
    EXPECT_EQ(d.numbering->nums.size(), 2u);
    const auto &abs = d.numbering->abstracts.at(0);
    EXPECT_EQ(abs.levels.at(0).format, scribola_doc::NumFormat::Decimal);
    EXPECT_EQ(abs.levels.at(1).format, scribola_doc::NumFormat::Bullet);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 2u);
    EXPECT_FALSE(table->rows[0].props.header); // a th beside a td
    EXPECT_EQ(table->rows[0].cells[1].props.vmerge, scribola_doc::table::VMerge::Restart);
    // The second row has just the cell "z" in the source; the cell at column 1 was added to carry
    // on the span that starts above it.
    EXPECT_EQ(table->rows[1].cells[1].props.vmerge, scribola_doc::table::VMerge::Continue);
    EXPECT_EQ(ps[7]->text, "bold and link");
    // The runs are "bold", " and " and "link"; the link's address is a property of its run, not a
    // separate object.
    ASSERT_EQ(ps[7]->runs.size(), 3u);
    EXPECT_EQ(ps[7]->runs[0].props.bold, true);
    EXPECT_EQ(ps[7]->runs[2].props.link, "https://x.org");
}

namespace {
Cell text_cell(const std::string &text, bool header = false) {
    Para p;
    p.push_text(text, {});
    Cell c;
    c.blocks.emplace_back(std::move(p));
    c.header = header;
    return c;
}

// The body's last table, or null when it has none.
const scribola_doc::Table *only_table(const scribola_doc::Document &d) {
    // Each table found replaces the one before it, so the pointer ends at the last. It points into
    // the document, which must outlive it.
    const scribola_doc::Table *found = nullptr;
    for (const auto &b : d.body)
        if (b->is_table())
            found = b->table();
    return found;
}

scribola_doc::Document table_doc(FTable t) {
    FDoc f;
    f.blocks.emplace_back(std::move(t));
    return to_doc_in(f, {});
}
} // namespace

// Every cell ends with a paragraph, however deep its table stands and
// whether it is in the body or in a header.
TEST(ModelToDoc, EveryCellEndsWithAParagraph) {
    // The tables are built from the inside out because a block is stored by value: a cell has to
    // be complete before it is copied into the table around it.
    FTable innermost;
    innermost.rows = {{text_cell("x")}};
    Cell middle_cell;
    middle_cell.blocks.emplace_back(innermost);
    FTable middle;
    middle.rows = {{middle_cell}};
    Cell outer_cell;
    outer_cell.blocks.emplace_back(middle);
    FTable outer;
    outer.rows = {{outer_cell}};

    // The ASSERT macros return from the function they stand in, so in a lambda a failure ends this
    // check alone and the header is still tested after the body.
    auto check = [](const scribola_doc::Blocks &blocks, const char *where) {
        ASSERT_FALSE(blocks.empty()) << where;
        const scribola_doc::Table *t = blocks.front()->table();
        ASSERT_TRUE(t) << where;
        for (int level = 0; level < 2; ++level) {
            const auto &cell = t->rows.at(0).cells.at(0).blocks;
            // The two outer cells hold a table and nothing after it in the model, so the second
            // block is the paragraph added by the conversion.
            ASSERT_EQ(cell.size(), 2u) << where << " level " << level;
            ASSERT_TRUE(cell.back()->para()) << where << " level " << level;
            t = cell.front()->table();
            ASSERT_TRUE(t) << where << " level " << level;
        }
        const auto &last = t->rows.at(0).cells.at(0).blocks;
        // The innermost cell already ends with its own paragraph "x", so none is added.
        ASSERT_EQ(last.size(), 1u) << where;
        EXPECT_EQ(last[0]->para()->text, "x") << where;
    };
    check(table_doc(outer).body, "body");
    auto doc = scribola_doc::Document::new_();
    check(part_blocks(doc, {FBlock(outer)}), "header");
}

TEST(ModelToDoc, TablesKeepRowsHeadersGridAndStyleAsTheFileGivesThem) {
    // No rows, or only rows without cells: no table at all.
    EXPECT_EQ(only_table(table_doc({})), nullptr);
    FTable empty_rows;
    empty_rows.rows = {{}, {}};
    EXPECT_EQ(only_table(table_doc(empty_rows)), nullptr);

    FTable t;
    // A covered cell with text of its own, to show that joining it to the cell above does not
    // throw the text away.
    Cell covered = text_cell("x");
    covered.covered = true;
    t.rows = {{}, {text_cell("h", true), text_cell("h", true)}, {text_cell("h", true), text_cell("p")},
              {text_cell("a"), covered}};
    auto d = table_doc(t);
    const auto *table = only_table(d);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows.size(), 3u); // the row without cells is gone
    // Rows are counted after the empty one is gone, so row 0 here is the second row of the model.
    // It is a header because both of its cells are.
    EXPECT_TRUE(table->rows[0].props.header);
    EXPECT_FALSE(table->rows[1].props.header); // one plain cell is enough
    EXPECT_FALSE(table->rows[2].props.header);
    const auto &kept = table->rows[2].cells[1];
    EXPECT_EQ(kept.props.vmerge, scribola_doc::table::VMerge::Continue);
    EXPECT_EQ(kept.blocks[0]->para()->text, "x");
    EXPECT_EQ(table->props.style, "TableGrid");
    t.borderless = true;
    EXPECT_EQ(only_table(table_doc(t))->props.style, std::nullopt);

    FTable plain;
    plain.rows = {{text_cell("a"), text_cell("b")}};
    // The grid of the same table without widths serves as the expected value wherever given widths
    // are refused, so the test does not depend on its numbers.
    const std::vector<float> default_grid = only_table(table_doc(plain))->grid;
    struct Case {
        std::vector<float> widths, grid;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Usable widths are clamped one by one: 2 is raised to 6 and 5000 lowered to 1584. A width of
    // 1 or less, an infinite one, or one width for two columns discards the whole set, also the
    // good 100 beside it.
    const Case cases[] = {
        {{100, 200}, {100, 200}},
        {{2, 5000}, {6, 1584}},
        {{0.5f, 100}, default_grid},
        {{1, 100}, default_grid},
        {{inf, 100}, default_grid},
        {{100}, default_grid},
    };
    for (const Case &c : cases) {
        plain.widths = c.widths;
        EXPECT_EQ(only_table(table_doc(plain))->grid, c.grid) << c.widths.size() << " " << c.widths[0];
    }
}

TEST(ModelToDoc, PictureSizesAndEmptyEquations) {
    struct Case {
        float w, h, want_w, want_h;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A finite size is clamped, so 0 becomes 1 and 5000 becomes 1584, while one that is not a
    // finite number becomes 72. Width and height are treated apart: -inf by 30 gives 72 by 30.
    const Case cases[] = {
        {0, 5000, 1, 1584},
        {nan, inf, 72, 72},
        {-inf, 30, 72, 30},
        {100, 0.5f, 100, 1},
    };
    for (const Case &c : cases) {
        Picture pic;
        pic.format = "png";
        // The picture has a link and no bytes, and still becomes an image object.
        pic.link = "https://x.org/a.png";
        pic.width = c.w;
        pic.height = c.h;
        Para p;
        p.inlines.emplace_back(pic);
        FDoc f;
        f.blocks.emplace_back(p);
        auto d = to_doc_in(f, {});
        const auto *img = d.body[0]->para()->objects.at(0).as<scribola_doc::InlineObject::Image>();
        ASSERT_TRUE(img);
        EXPECT_EQ(img->w, c.want_w) << c.w;
        EXPECT_EQ(img->h, c.want_h) << c.h;
    }
    // The second value is the number of objects expected. An equation made of U+FFFC alone is
    // empty once cleaned, so like the empty one it leaves no object.
    const std::pair<std::string, std::size_t> equations[] = {{"", 0}, {"\xEF\xBF\xBC", 0}, {"x^2", 1}};
    for (const auto &[linear, objects] : equations) {
        Para p;
        p.inlines.emplace_back(Equation{linear, true});
        FDoc f;
        f.blocks.emplace_back(p);
        EXPECT_EQ(to_doc_in(f, {}).body[0]->para()->objects.size(), objects) << linear;
    }
}

TEST(ModelToDoc, PicturesGoToTheMediaStore) {
    auto d = html::import("<p><img src='" + ffx::data_png(8, 8) + "' alt=pic></p>");
    ASSERT_EQ(d.media.size(), 1u);
    const auto *p = d.body[0]->para();
    ASSERT_EQ(p->objects.size(), 1u);
    auto *img = p->objects[0].as<scribola_doc::InlineObject::Image>();
    ASSERT_TRUE(img);
    // The image holds a key into the media store, not the bytes, so the key must be found there.
    EXPECT_EQ(d.media.count(img->media), 1u);
    // 8 pixels at 96 to the inch are 6 points.
    EXPECT_FLOAT_EQ(img->w, 6);
    EXPECT_EQ(p->text, "\xEF\xBF\xBC");
}

TEST(ModelToDoc, PartBlocksNeverEmpty) {
    auto doc = scribola_doc::Document::new_();
    // A part without blocks still gets one paragraph, as a body does.
    auto empty = part_blocks(doc, {});
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_TRUE(empty[0]->para());
    Para item;
    item.list = ListInfo{1, 0, true};
    item.push_text("n", {});
    auto blocks = part_blocks(doc, {FBlock(item)});
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(blocks[0]->para()->props.numbering.has_value());
    // The part's list is entered in the numbering of the document passed in, so that document has
    // to be the one the blocks are then put into.
    EXPECT_EQ(doc.numbering->nums.size(), 1u);
}

TEST(ModelToDoc, TextBoxesAndFieldsBecomeShapesWithStoriesAndFields) {
    Para inner;
    inner.push_text("b", {});
    TextBox page_box;
    page_box.blocks = {FBlock(inner)};
    page_box.width = 144;
    page_box.height = 72;
    page_box.floating = page_box.on_page = true;
    page_box.x = 10;
    page_box.y = 20;
    page_box.fill = Rgb{255, 255, 255};
    page_box.stroke = Rgb{0, 0, 0};
    page_box.stroke_width = 0.5f;
    TextBox in_line;
    in_line.blocks = {FBlock(inner)};
    Fmt bold;
    bold.bold = true;
    Para p;
    // The control character in the field's result is there to be removed: the result goes through
    // the same cleaning as other text and comes out as "7".
    p.inlines = {page_box, in_line, Field{"PAGE", "7\x01", bold}};
    FDoc f;
    f.blocks = {FBlock(p)};
    auto d = to_doc_in(f, SectionProps{});
    const auto &out = *d.body[0]->para();
    ASSERT_EQ(out.objects.size(), 3u);
    using IO = scribola_doc::InlineObject;
    const auto *a = out.objects[0].as<IO::Shape>();
    const auto *b = out.objects[1].as<IO::Shape>();
    ASSERT_TRUE(a && b && a->story && b->story);
    // The boxes have equal contents, yet each gets a story part of its own, so editing one does
    // not change the other.
    EXPECT_NE(*a->story, *b->story);
    EXPECT_EQ(d.parts.at(*a->story).kind, scribola_doc::PartKind::TextBox);
    EXPECT_EQ(d.parts.at(*a->story).blocks[0]->para()->text, "b");
    EXPECT_EQ(a->kind, scribola_doc::drawing::ShapeKind::TextBox);
    EXPECT_EQ(a->w, 144);
    EXPECT_EQ(a->h, 72);
    EXPECT_EQ(a->float_.wrap, scribola_doc::para::WrapMode::TopAndBottom);
    // The box was marked as placed on the page, so its y of 20 counts from the top edge of the
    // page.
    EXPECT_EQ(a->float_.v_rel, scribola_doc::para::RelativeFrom::Page);
    EXPECT_EQ(a->float_.y, 20);
    EXPECT_EQ(a->stroke, (Rgb{0, 0, 0}));
    EXPECT_TRUE(a->fill);
    // A box without a size of its own is a small one in the line.
    EXPECT_EQ(b->float_.wrap, scribola_doc::para::WrapMode::Inline);
    EXPECT_EQ(b->w, 144);
    EXPECT_EQ(b->h, 72);
    EXPECT_FALSE(b->fill);
    const auto *field = out.objects[2].as<IO::Field>();
    ASSERT_TRUE(field);
    EXPECT_EQ(field->instr, "PAGE");
    EXPECT_EQ(field->result, "7");
    // The field's bold format is carried by the run that covers it in the paragraph.
    EXPECT_EQ(out.runs.back().props.bold, true);
}

// A paragraph keeps with the next one when it says so; a formatting change
// of a paragraph that was in a list keeps that list in what it was; a code
// paragraph's runs keep their monospaced font, also in a header, where no
// Code style is made; a ruby with only one of its texts is that text.
TEST(ModelToDoc, ParagraphKeepsItsOldListCodeItsFontAndRubyItsText) {
    FDoc f;
    Para keep;
    keep.keep_next = true;
    keep.push_text("k", {});
    f.blocks.emplace_back(keep);
    Para changed;
    changed.push_text("c", {});
    changed.change = ParaChange{RevMark{"A", "2026-01-01T00:00:00Z", {}}, Para{}};
    // The list is set on the old state and not on the paragraph itself, so numbering found in the
    // change record can have come from nowhere else.
    changed.change->old.list = ListInfo{1, 0, true};
    f.blocks.emplace_back(changed);
    Para code;
    code.kind = ParaKind::Code;
    Fmt mono;
    mono.code = true;
    code.push_text("x = 1", mono);
    f.blocks.emplace_back(code);
    // This local type hides the model's type of the same name, which is why the inline below is
    // written as model::Ruby.
    struct Ruby {
        const char *base, *text, *shown;
        std::size_t objects;
    } rubies[] = {{"\xE6\xBC\xA2", "", "\xE6\xBC\xA2", 0}, {"", "kan", "kan", 0},
                  {"\xEF\xBF\xBC", "", "", 0}, {"\xE6\xBC\xA2", "kan", "\xEF\xBF\xBC", 1}};
    for (const auto &r : rubies) {
        Para p;
        p.inlines.emplace_back(model::Ruby{r.base, r.text, {}});
        f.blocks.emplace_back(p);
    }
    auto d = to_doc_in(f, {});
    ASSERT_EQ(d.body.size(), 3u + std::size(rubies));
    EXPECT_TRUE(d.body[0]->para()->props.keep_next);
    const auto &old = d.body[1]->para()->props.fmt_change;
    ASSERT_TRUE(old);
    EXPECT_TRUE(old->old.numbering);
    const auto *c = d.body[2]->para();
    ASSERT_EQ(c->props.style, "Code");
    for (const auto &run : c->runs)
        EXPECT_EQ(run.props.font, "Courier New");
    auto fresh = scribola_doc::Document::new_();
    auto header = part_blocks(fresh, {FBlock(code)});
    ASSERT_FALSE(header.empty());
    ASSERT_FALSE(header[0]->para()->runs.empty());
    EXPECT_EQ(header[0]->para()->runs[0].props.font, "Courier New");
    for (std::size_t i = 0; i < std::size(rubies); ++i) {
        TEST_ROW(rubies, rubies[i]);
        // The three paragraphs added before the rubies shift their index by 3.
        const auto *p = d.body[3 + i]->para();
        EXPECT_EQ(p->text, rubies[i].shown);
        EXPECT_EQ(p->objects.size(), rubies[i].objects);
    }
}

// Equal pictures share one entry of the media store.
TEST(ModelToDoc, EqualPicturesShareOneStoreEntry) {
    auto png = ffx::png_header(4, 4);
    Picture pic;
    pic.format = "png";
    pic.data = PictureBytes(std::vector<std::uint8_t>(png.begin(), png.end()));
    pic.width = pic.height = 10;
    Para p;
    p.inlines.emplace_back(pic);
    // The same picture is placed twice: the paragraph keeps two objects, and both draw on the
    // single stored entry.
    p.inlines.emplace_back(pic);
    FDoc f;
    f.blocks.emplace_back(p);
    auto d = to_doc_in(f, {});
    EXPECT_EQ(d.media.size(), 1u);
    ASSERT_EQ(d.body[0]->para()->objects.size(), 2u);
}

// A cell past the grid keeps its text; a table without a style of its own
// gets no borders of its own either; the table's width leaves the gutter out.
TEST(ModelToDoc, TableCellsPastTheGridAndTheWidthBetweenTheMargins) {
    FTable t;
    Cell wide = text_cell("a");
    // The wide cell takes columns 0 to 61 and "b" takes column 62, so "c" begins where the grid
    // has ended. It keeps its text and a span of 1 but has a width of 0.
    wide.colspan = 62;
    t.rows = {{wide, text_cell("b"), text_cell("c")}};
    t.borderless = true;
    FDoc f;
    f.blocks.emplace_back(t);
    scribola_doc::SectionProps s;
    s.page_w = 612;
    s.margin_left = s.margin_right = 72;
    s.gutter = 36;
    auto d = to_doc_in(f, s);
    const auto *table = only_table(d);
    ASSERT_TRUE(table);
    const auto &cells = table->rows.at(0).cells;
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_EQ(cells[2].blocks[0]->para()->text, "c");
    EXPECT_EQ(cells[2].props.span, 1u);
    EXPECT_EQ(cells[2].props.width, 0.0f);
    EXPECT_FALSE(table->props.borders);
    float grid = 0;
    for (float w : table->grid)
        grid += w;
    // The page of 612 less two margins of 72 and the gutter of 36 leaves 432. The tolerance allows
    // for rounding in a sum of many small floats.
    EXPECT_NEAR(grid, 432.0f, 0.01);
}

// A header's change of the author and date the body's change has takes the
// same revision.
TEST(ModelToDoc, APartsChangeTakesTheDocumentsRevision) {
    auto doc = scribola_doc::Document::new_();
    // The document starts with this revision at index 0, as if its body had been converted
    // already.
    doc.revisions.mut().push_back(
        scribola_doc::Revision{scribola_doc::Revision::Kind::Insert, "A", "2026-01-01T00:00:00Z", std::nullopt});
    Para p;
    Fmt inserted;
    inserted.ins = RevMark{"A", "2026-01-01T00:00:00Z", {}};
    p.push_text("h", inserted);
    auto blocks = part_blocks(doc, {FBlock(p)});
    EXPECT_EQ(doc.revisions->size(), 1u);
    ASSERT_FALSE(blocks[0]->para()->runs.empty());
    // A run stores the position of its revision in the document's list, so the reused entry shows
    // as 0; a second entry would have given 1.
    EXPECT_EQ(blocks[0]->para()->runs[0].props.ins, std::optional<std::uint32_t>(0));
}
