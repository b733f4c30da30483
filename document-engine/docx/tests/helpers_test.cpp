/*
 * Checks small building blocks of docx reading and writing directly, without a package around
 * them. The first test covers value conversions and lookups on XML elements built by hand. The
 * others build paragraphs with control or field objects in them, turn them into blocks, and look
 * at which blocks a content control or a table of contents spans. Objects are placed by byte
 * offset in the paragraph text, so the order of insertions decides the offsets expected later.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "scribola_docx/helpers.hpp"

namespace {

namespace xml = scribola_docx::xml;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

// No value leaves out the w:val attribute altogether, which is a different case from an attribute
// with an empty value.
xml::El el_with_val(std::optional<std::string> v) {
    xml::El e{"w:b"};
    if (v)
        e.attrs.emplace_back("w:val", *v);
    return e;
}

TEST(Helpers, OnOffNamesAndEmu) {
    EXPECT_TRUE(scribola_docx::read::on_off(el_with_val(std::nullopt)));
    EXPECT_FALSE(scribola_docx::read::on_off(el_with_val(" false ")));
    EXPECT_FALSE(scribola_docx::read::on_off(el_with_val("0")));
    // These all count as on: case matters, and an unknown word or an empty value doesn't switch a
    // property off.
    for (const char* on : {"Off", "OFF", "no", "", "1"})
        EXPECT_TRUE(scribola_docx::read::on_off(el_with_val(on))) << on;
    using scribola_docx::util::names_match;
    // The two URLs are different namespace forms of the same relationship type and must match. The
    // next pair shows that a common beginning isn't enough: the last name is compared whole.
    EXPECT_TRUE(names_match("http://schemas.openxmlformats.org/officeDocument/2006/relationships/image",
                            "http://purl.oclc.org/ooxml/officeDocument/relationships/image"));
    EXPECT_FALSE(names_match("http://x/styles", "http://x/stylesWithEffects"));
    using scribola_docx::write::pt_to_emu_text;
    // A point is 12,700 EMU, so 1.5 gives 19,050. 20,000 points would be 254,000,000 and are
    // capped at 182,880,000, which is 14,400 points. NaN becomes 0, and a tiny negative value
    // rounds to "0", not "-0".
    EXPECT_EQ(pt_to_emu_text(1.5f), "19050");
    EXPECT_EQ(pt_to_emu_text(20000.f), "182880000");
    EXPECT_EQ(pt_to_emu_text(std::nanf("")), "0");
    EXPECT_EQ(pt_to_emu_text(-0.00001f), "0");

    xml::El c{"a:srgbClr"};
    // The key says what is odd about the value. "huge" has more digits than 64 bits can hold, and
    // its low 64 bits are FF, so a parser that wrapped around would wrongly accept it.
    for (auto [k, v] : {std::pair{"plus", "+7f"}, {"ff", "FF"}, {"big", "100"}, {"neg", "-1"}, {"sign", "+"},
                        {"zeros", "0FF"}, {"long", "000000080"}, {"huge", "1000000000000000000FF"}, {"bad", "0G"}})
        c.attrs.emplace_back(k, v);
    EXPECT_DOUBLE_EQ(*xml::hex_fraction_attr(c, "plus"), 127.0 / 255);
    EXPECT_DOUBLE_EQ(*xml::hex_fraction_attr(c, "ff"), 1.0);
    // Leading zeros don't count against the range: 0FF is 255 and 000000080 is 128. The -1 can't
    // be a real fraction, so a missing result shows as a mismatch.
    EXPECT_DOUBLE_EQ(xml::hex_fraction_attr(c, "zeros").value_or(-1), 1.0);
    EXPECT_DOUBLE_EQ(xml::hex_fraction_attr(c, "long").value_or(-1), 128.0 / 255);
    for (const char* none : {"big", "neg", "sign", "missing", "huge", "bad"})
        EXPECT_FALSE(xml::hex_fraction_attr(c, none)) << none;
    xml::El outer{"a:theme"}, list{"a:fillStyleLst"};
    // The lookup returns the children of the named child, here 1,200 of them, and stops at 999. A
    // null parent gives an empty list.
    for (int i = 0; i < 1200; ++i)
        list.push(xml::El{"a:solidFill"});
    outer.push(std::move(list));
    EXPECT_EQ(xml::child_elements_of(&outer, "a:fillStyleLst").size(), 999u);
    EXPECT_TRUE(xml::child_elements_of(nullptr, "a:fillStyleLst").empty());
}

InlineObject control_start(bool block) {
    scribola_doc::ContentControl c;
    c.block = block;
    return InlineObject(InlineObject::ControlStart{scribola_doc::Boxed<scribola_doc::ContentControl>(c)});
}

// A paragraph "{prefix}<start>text<end>".
Paragraph wrapped(std::string_view prefix, bool block) {
    // The start goes in first, so that text.size() in the second insertion already includes it and
    // the end lands behind the last letter. The checks are EXPECT because ASSERT can't be used in
    // a function that returns a value.
    Paragraph p = Paragraph::with_text(std::string(prefix) + "text", {});
    EXPECT_TRUE(p.insert_object(prefix.size(), control_start(block), {}));
    EXPECT_TRUE(p.insert_object(p.text.size(), InlineObject(InlineObject::ControlEnd{}), {}));
    return p;
}

TEST(Helpers, BlockControls) {
    scribola_doc::Blocks whole{scribola_doc::para_block(wrapped("", true))};
    auto plan = scribola_docx::block_controls(whole);
    EXPECT_EQ(plan.opens[0].size(), 1u);
    EXPECT_EQ(plan.closes[0], 1u);
    EXPECT_TRUE(plan.inline_marks[0].empty());

    scribola_doc::Blocks partial{scribola_doc::para_block(wrapped("x", true))};
    plan = scribola_docx::block_controls(partial);
    EXPECT_TRUE(plan.opens[0].empty());
    // With a letter outside the control it can't wrap the whole paragraph, so its marks stay
    // inline. The start is at 1 and the end at 8: one byte of prefix, three for the start object
    // and four for "text".
    EXPECT_EQ(plan.inline_marks[0], (std::vector<std::size_t>{1, 8}));

    // A control that starts in one paragraph and ends in another wraps blocks.
    Paragraph a = Paragraph::with_text("a", {});
    // This control isn't flagged as a block one. Crossing a paragraph border is enough to have it
    // opened at block 0 and closed at block 1.
    ASSERT_TRUE(a.insert_object(1, control_start(false), {}));
    Paragraph b = Paragraph::with_text("b", {});
    ASSERT_TRUE(b.insert_object(0, InlineObject(InlineObject::ControlEnd{}), {}));
    scribola_doc::Blocks span{scribola_doc::para_block(a), scribola_doc::para_block(b)};
    plan = scribola_docx::block_controls(span);
    EXPECT_EQ(plan.opens[0].size(), 1u);
    EXPECT_EQ(plan.closes[1], 1u);
}

Paragraph styled(std::string style) {
    Paragraph p = Paragraph::with_text("entry", {});
    p.props.style = std::move(style);
    return p;
}

TEST(Helpers, FindTocHeading) {
    Paragraph toc = Paragraph::with_text("", {});
    ASSERT_TRUE(toc.insert_object(0, InlineObject(InlineObject::Field{" toc \\o \"1-3\"", "", false, false, false, ""}), {}));
    // Takes toc by reference, so the assignment further down changes the field paragraph in later
    // calls.
    auto blocks = [&](std::vector<Paragraph> after) {
        scribola_doc::Blocks b{scribola_doc::para_block(toc)};
        for (auto& p : after)
            b.push_back(scribola_doc::para_block(std::move(p)));
        return b;
    };
    using Range = std::optional<std::pair<std::size_t, std::size_t>>;
    // The field keyword is found in lower case and after a space. The blocks are the field, TOC1,
    // TOC2 and Normal; the result starts at the field and leaves out Normal at index 3.
    EXPECT_EQ(scribola_docx::find_toc_heading(blocks({styled("TOC1"), styled("TOC2"), styled("Normal")})),
              Range(std::make_pair(0u, 2u)));
    // The entries must follow the field directly: a TOCHeading in between ends the search,
    // although a TOC1 comes after it. A field with no entries gives nothing either.
    EXPECT_EQ(scribola_docx::find_toc_heading(blocks({styled("TOCHeading"), styled("TOC1")})), Range());
    EXPECT_EQ(scribola_docx::find_toc_heading(blocks({})), Range());
    // The keyword has to match as a whole word, so a field that merely begins with TOC isn't a
    // table of contents.
    Paragraph tocx = Paragraph::with_text("", {});
    ASSERT_TRUE(tocx.insert_object(0, InlineObject(InlineObject::Field{"TOCX", "", false, false, false, ""}), {}));
    toc = tocx;
    EXPECT_EQ(scribola_docx::find_toc_heading(blocks({styled("TOC1")})), Range());
}

} // namespace
