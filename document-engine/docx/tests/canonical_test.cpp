/*
 * Checks the canonical text of document values and the hash taken of it. TextOut keeps what
 * canon::print writes so that a test can compare it, while FnvWriter folds written text into a
 * 64-bit state. The tests go from bytes and numbers through property records and nested objects to
 * glossary_fingerprint, which must repeat its hex digits for an equal list and change them when a
 * value changes. The last test leaves the text aside and checks predicates on inline objects and
 * the dropping of story references after a read.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "canonical.hpp"
#include "read/drawing.hpp"
#include "scribola_doc/block.hpp"
#include "scribola_doc/table.hpp"
#include "visitors.hpp"

namespace {

namespace canon = scribola_docx::canon;
using scribola_docx::visit::FnvWriter;
using scribola_doc::InlineObject;

// Collects the canonical text, to look at it.
struct TextOut final : scribola_docx::visit::TextSink {
    std::string text;
    void write_str(std::string_view t) override { text += t; }
};

template <class T> std::string text_of(const T& v) {
    TextOut out;
    canon::print(out, v);
    return out.text;
}

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
// The piece must not be empty, or each position would count as a hit.
std::size_t count(const std::string& text, std::string_view piece) {
    std::size_t n = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++n;
    return n;
}

// Hash of a text written in one call, the reference for the tests that write it in pieces or
// expect it of a printed value.
std::uint64_t fnv(std::string_view text) {
    FnvWriter w;
    w.write_str(text);
    return w.state();
}

TEST(Canonical, FnvWriterFoldsBytes) {
    // With nothing folded in, the state is still the FNV-1a starting value.
    EXPECT_EQ(fnv(""), 0xcbf29ce484222325ull);
    // The published FNV-1a values.
    EXPECT_EQ(fnv("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(fnv("foobar"), 0x85944171f73967e8ull);
    // A character must be folded as its encoded bytes, so that write_char and write_str agree on
    // é; folding the code point as one number would give another hash.
    FnvWriter one;
    one.write_char(U'é');
    EXPECT_EQ(one.state(), fnv("é"));
    // How a text is cut into writes must not show in the hash, and an empty piece must leave the
    // state alone.
    FnvWriter pieces;
    pieces.write_str("foo");
    pieces.write_str("");
    pieces.write_str("bar");
    EXPECT_EQ(pieces.state(), fnv("foobar"));
}

TEST(Canonical, NumbersAndTexts) {
    // The rows hold both edges of the plain notation: 0.0001 is plain but 0.00009 turns into 9e-5,
    // and 1e16 already has an exponent. Whole numbers keep a ".0", and negative zero keeps its
    // sign, so it prints differently from zero.
    struct Case {
        double v;
        const char* want;
    };
    for (const Case& c : {Case{0.0001, "0.0001"}, Case{0.00009, "9e-5"}, Case{1e16, "1e16"}, Case{100, "100.0"},
                          Case{1, "1.0"}, Case{0.25, "0.25"}, Case{0, "0.0"}, Case{-0.0, "-0.0"}, Case{-2.5, "-2.5"},
                          Case{1.5e-5, "1.5e-5"}, Case{2.5e20, "2.5e20"}, Case{-3e-7, "-3e-7"},
                          Case{std::numeric_limits<double>::quiet_NaN(), "NaN"},
                          Case{std::numeric_limits<double>::infinity(), "inf"},
                          Case{-std::numeric_limits<double>::infinity(), "-inf"}})
        EXPECT_EQ(text_of(c.v), c.want) << c.v;
    // A 32-bit value prints its own shortest form, not that of its widened value.
    EXPECT_EQ(text_of(0.1f), "0.1");
    EXPECT_EQ(text_of(12.75f), "12.75");
    // Quote, backslash, tab and line ends get short escapes, the other control character its hex
    // code in braces; é passes through unescaped.
    EXPECT_EQ(text_of(std::string_view("a\"b\\c\td\r\ne\x01 é")), "\"a\\\"b\\\\c\\td\\r\\ne\\u{1} é\"");
}

TEST(Canonical, EmptyPropertiesPrintEveryField) {
    std::string chars = text_of(scribola_doc::CharProps{});
    EXPECT_TRUE(chars.starts_with("CharProps { style: None, font: None, sym_font: None, size: None, ")) << chars;
    EXPECT_TRUE(chars.ends_with(", ins: None, del: None, fmt_change: None }")) << chars;
    // Both counts being 44 shows that each printed field is None. A new printed field changes this
    // number, and with it any hash taken of the text.
    EXPECT_EQ(count(chars, ": None"), 44u);
    EXPECT_EQ(count(chars, ": "), 44u);
    std::string para = text_of(scribola_doc::ParaProps{});
    EXPECT_TRUE(para.starts_with("ParaProps { style: None, align: None, ")) << para;
    EXPECT_EQ(count(para, ": None"), 41u);
    EXPECT_EQ(count(para, ": "), 41u);
}

TEST(Canonical, VariantsAndNesting) {
    scribola_doc::CharProps c;
    c.bold = true;
    c.color = scribola_doc::props::TextColor::of({1, 2, 3});
    c.underline = scribola_doc::props::Underline::DotDotDash;
    // A set value that is itself named None differs from an unset one: this prints Some(None), an
    // unset highlight prints None.
    c.highlight = scribola_doc::props::Highlight::None;
    c.rare.mut().text_effects = scribola_doc::wordart::TextEffects{};
    c.rare.mut().text_effects->fill = scribola_doc::wordart::TextFill{};
    std::string t = text_of(c);
    for (std::string_view want : {"bold: Some(true)", "color: Some(Rgb(Rgb(1, 2, 3)))", "underline: Some(DotDotDash)",
                                  "highlight: Some(None)",
                                  "text_effects: Some(TextEffects { fill: Some(None), outline: None, "})
        EXPECT_NE(t.find(want), std::string::npos) << want << "\n" << t;
    c.color = scribola_doc::props::TextColor::automatic();
    EXPECT_NE(text_of(c).find("color: Some(Auto)"), std::string::npos);

    EXPECT_EQ(text_of(InlineObject(InlineObject::FieldEnd{})), "FieldEnd");
    EXPECT_EQ(text_of(InlineObject(InlineObject::ControlEnd{})), "ControlEnd");
    EXPECT_EQ(text_of(InlineObject(InlineObject::BookmarkStart{"x"})), "BookmarkStart { name: \"x\" }");
    // A shared graphic prints as the value it points to.
    InlineObject::Graphic g;
    g.graphic = scribola_doc::drawing::Graphic{};
    EXPECT_NE(text_of(InlineObject(g)).find(", graphic: Graphic { kind: Chart"), std::string::npos)
        << text_of(InlineObject(g));
    // An object made without a picture prints like one given a default Graphic, so the text does
    // not tell the two apart.
    EXPECT_EQ(text_of(InlineObject(g)), text_of(InlineObject(InlineObject::Graphic{})));

    scribola_doc::ParaProps p;
    p.line_spacing = scribola_doc::props::LineSpacing::multiple(1);
    // The old properties are a whole ParaProps inside the new one, so the printer enters the same
    // type a second time.
    p.fmt_change = scribola_doc::props::PropChange<scribola_doc::ParaProps>{7, {}};
    std::string pt = text_of(p);
    EXPECT_NE(pt.find("line_spacing: Some(Multiple(1.0))"), std::string::npos) << pt;
    EXPECT_NE(pt.find("fmt_change: Some(PropChange { rev: 7, old: ParaProps { style: None"), std::string::npos);

    // An equation's nodes, characters in single quotes.
    InlineObject::Equation eq;
    eq.linear = "x";
    eq.math.emplace();
    scribola_doc::math::MNode::Nary n;
    n.chr = U'∑';
    n.e.push_back(scribola_doc::math::MNode::run("x"));
    eq.math->nodes.push_back(std::move(n));
    std::string et = text_of(InlineObject(std::move(eq)));
    EXPECT_TRUE(et.starts_with("Equation { linear: \"x\", display: false, math: Some(Math { nodes: [Nary { chr: '∑', "
                               "lim_loc: None, "))
        << et;
    EXPECT_NE(et.find("e: [Run(MRun { text: \"x\", sty: None, scr: Roman, "), std::string::npos) << et;
}

TEST(Canonical, GlossaryFingerprint) {
    std::vector<scribola_doc::BuildingBlock> none;
    std::string empty = canon::glossary_fingerprint(none);
    // Room for 16 hex digits and the closing zero. The format pads with zeros, so a hash with
    // leading zero digits still has 16 characters.
    char want[20];
    std::snprintf(want, sizeof want, "%016llx", static_cast<unsigned long long>(fnv("[]")));
    EXPECT_EQ(empty, want);

    // A table block prints its name around the record; every value takes part.
    scribola_doc::BuildingBlock b;
    b.name = "Box";
    scribola_doc::Table table = scribola_doc::Table::new_(1, 1, 100);
    table.grid = {0.25f};
    b.blocks.push_back(scribola_doc::table_block(table));
    std::vector<scribola_doc::BuildingBlock> list{b};
    std::string first = canon::glossary_fingerprint(list);
    EXPECT_EQ(first.size(), 16u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(canon::glossary_fingerprint(list), first);
    TextOut out;
    canon::print(out, list);
    EXPECT_TRUE(out.text.starts_with("[BuildingBlock { name: \"Box\", gallery: \"\", category: \"\", description: \"\", "
                                     "guid: \"\", style: \"\", types: [], behaviors: [], blocks: [Table(Table { props: "))
        << out.text;
    EXPECT_NE(out.text.find("grid: [0.25]"), std::string::npos);
    // One grid width is the sole difference from the first list, and that is enough to change the
    // fingerprint.
    table.grid = {0.5f};
    list[0].blocks = scribola_doc::Blocks{scribola_doc::table_block(table)};
    EXPECT_NE(canon::glossary_fingerprint(list), first);
}

TEST(Canonical, ObjectTestsOfTheLastPass) {
    InlineObject::Shape with_id;
    with_id.extra.id = 5;
    InlineObject::Shape plain;
    InlineObject::Group group;
    group.children.push_back({0, 0, InlineObject(plain)});
    EXPECT_FALSE(scribola_docx::visit::has_drawing_id(InlineObject(group)));
    group.children.push_back({0, 0, InlineObject(with_id)});
    EXPECT_TRUE(scribola_docx::visit::has_drawing_id(InlineObject(group)));
    EXPECT_TRUE(scribola_docx::visit::has_drawing_id(InlineObject(with_id)));
    EXPECT_FALSE(scribola_docx::visit::has_drawing_id(InlineObject(InlineObject::Image{})));
    // Only direct children count.
    InlineObject::Group outer;
    outer.children.push_back({0, 0, InlineObject(group)});
    EXPECT_FALSE(scribola_docx::visit::has_drawing_id(InlineObject(outer)));

    // Story references to text boxes the document does not hold are dropped.
    scribola_doc::Document doc;
    std::uint32_t box = doc.add_part(scribola_doc::PartKind::TextBox, {});
    std::uint32_t header = doc.add_part(scribola_doc::PartKind::Header, {});
    InlineObject::Shape kept, lost, wrong_kind;
    kept.story = box;
    // Larger than both part numbers just handed out, so it names no part.
    lost.story = box + header + 10;
    // This part exists but is a header, so the reference must go as well.
    wrong_kind.story = header;
    InlineObject::Group holder;
    for (const auto& s : {kept, lost, wrong_kind})
        holder.children.push_back({0, 0, InlineObject(s)});
    InlineObject obj(holder);
    EXPECT_TRUE(scribola_docx::visit::has_text_box_story(obj));
    // keep_read_stories gives a callable bound to the document. It changes obj in place and
    // reaches the shapes inside the group, so the children are looked at after the call.
    scribola_docx::read::keep_read_stories(doc)(obj);
    const auto& children = obj.as<InlineObject::Group>()->children;
    EXPECT_EQ(children[0].obj.as<InlineObject::Shape>()->story, box);
    EXPECT_FALSE(children[1].obj.as<InlineObject::Shape>()->story);
    EXPECT_FALSE(children[2].obj.as<InlineObject::Shape>()->story);
}

} // namespace
