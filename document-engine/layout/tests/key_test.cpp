/*
 * Checks when the layout key of a paragraph must change and when it must stay the same. Tests
 * build an Inputs, change one thing in the context, paragraph, cell or label, and compare the
 * resulting Key with one taken before. The context is more than an argument: computing a key can
 * leave state in it, so some tests keep one Inputs across many calls while others start afresh.
 * Two further tests cover how field names are read and how page count fields are recorded.
 */
#include "scribola_layout/cache.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/styleref.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace scribola_layout;
using scribola_doc::para::InlineObject;
using scribola_doc::para::Paragraph;

namespace {

// Holds one value for each argument of Key::of_para. The defaults give a paragraph whose fields
// and note reference make page, notes and style index matter to its key.
struct Inputs {
    fields::FieldCtx ctx;
    Paragraph para;
    std::optional<para::TableFormatting> cell;
    std::vector<contour::WrapObstacle> wrap;
    std::optional<para::LabelSpec> label;
    std::vector<std::pair<std::uint64_t, float>> heights;
    float width = 300;

    Inputs() {
        // The bytes EF BF BC are U+FFFC, the object placeholder; there are three, matching the
        // three entries of para.objects in order. The space after each \xBC also ends the hex
        // escape, which would otherwise swallow the following "a" as another digit.
        para.text = "Pole: \xEF\xBF\xBC a \xEF\xBF\xBC a \xEF\xBF\xBC";
        para.objects = {InlineObject(InlineObject::Field{"PAGE", "1"}),
                        InlineObject(InlineObject::NoteRef{}),
                        InlineObject(InlineObject::Field{" styleref Heading1 ", "x"})};
        // The typing rows below depend on this number: 77 there means this paragraph and 78 means
        // another one.
        para.rev = 77;
        ctx.has_style_index = true;
    }
    // An unset cell is passed as a null pointer. Calls on the same Inputs share ctx, and with it
    // whatever earlier calls remembered there.
    Key key() {
        return Key::of_para(ctx, para, cell ? &*cell : nullptr, wrap, label, heights, width);
    }
};

} // namespace

TEST(LayoutKey, EveryInputOfTheLayoutChangesTheKey) {
    using Change = std::function<void(Inputs &)>;
    // The line spacing row sets the mode together with the value, because the value alone leaves
    // the key unchanged, as the next test checks.
    const std::vector<std::pair<const char *, Change>> changes = {
        {"revision", [](Inputs &i) { i.para.rev = 78; }},
        {"width", [](Inputs &i) { i.width = 300.5f; }},
        {"label", [](Inputs &i) { i.label = para::LabelSpec{"1."}; }},
        {"page", [](Inputs &i) { i.ctx.page.page = 2; }},
        {"pages", [](Inputs &i) { i.ctx.page.pages = 9; }},
        {"page format", [](Inputs &i) { i.ctx.page.format = 3; }},
        {"line pages", [](Inputs &i) { i.ctx.line_pages = {{0, 1}}; }},
        {"cell", [](Inputs &i) { i.cell = para::TableFormatting{}; }},
        {"notes", [](Inputs &i) { i.ctx.notes = 5; }},
        {"wrap", [](Inputs &i) { i.wrap = {contour::WrapObstacle{nullptr, 0, 10, 0, 50}}; }},
        {"line spacing", [](Inputs &i) { i.ctx.view.line_spacing_mode = 3, i.ctx.view.line_spacing = 1.5f; }},
        {"grid", [](Inputs &i) { i.ctx.grid.present = 1, i.ctx.grid.line_pitch = 18; }},
        {"text box", [](Inputs &i) { i.ctx.boxes.enter(4); }},
        {"box heights", [](Inputs &i) { i.heights = {{0, 12}}; }},
        {"hide deletions", [](Inputs &i) { i.ctx.hide_deletions = 1; }},
        {"hide moves", [](Inputs &i) { i.ctx.hide_moves = 1; }},
        {"what STYLEREF shows on the page", [](Inputs &i) {
             i.ctx.style_index = std::make_shared<const styleref::StyleIndex>();
             i.ctx.styleref_page = std::make_shared<const styleref::Scope>(styleref::Scope::page(0, 0));
         }},
        {"typing", [](Inputs &i) { i.ctx.view.typing_word = {{77, {0, 4}}}; }},
        {"show hidden", [](Inputs &i) { i.ctx.view.show_hidden = true; }},
        {"field codes", [](Inputs &i) { i.ctx.view.field_codes = true; }},
        {"numerals", [](Inputs &i) { i.ctx.view.numerals = NumeralMode::Hindi; }},
        {"proofing", [](Inputs &i) { i.ctx.view.proofing = true; }},
    };
    const Key base = Inputs().key();
    // Two separately built Inputs must agree, so the key cannot depend on where the objects live
    // in memory.
    EXPECT_EQ(Inputs().key(), base);
    EXPECT_EQ(KeyHash{}(Inputs().key()), KeyHash{}(base));
    for (const auto &[name, change] : changes) {
        // A fresh Inputs for each row keeps changes from adding up, so a failure points at the one
        // input named.
        Inputs in;
        change(in);
        EXPECT_NE(in.key(), base) << name;
    }
}

// The counterpart of the test above: a key that changed here would make equal layouts look
// different and cost cache hits.
TEST(LayoutKey, InputsAParagraphDoesNotReadLeaveItsKeyAlone) {
    const std::vector<std::pair<const char *, std::function<void(Inputs &)>>> changes = {
        {"typing in another paragraph", [](Inputs &i) { i.ctx.view.typing_word = {{78, {0, 4}}}; }},
        {"line spacing in another mode", [](Inputs &i) { i.ctx.view.line_spacing = 1.5f; }},
    };
    // Clears the objects and their placeholders together, leaving no field or note that could read
    // the page, the notes or the style index.
    auto plain = [](Inputs &i) { i.para.objects.clear(), i.para.text = "Pole"; };
    const std::vector<std::pair<const char *, std::function<void(Inputs &)>>> plain_changes = {
        {"page of a paragraph without page fields", [](Inputs &i) { i.ctx.page.page = 2; }},
        {"notes of a paragraph citing none", [](Inputs &i) { i.ctx.notes = 5; }},
        {"style index of a paragraph without STYLEREF", [](Inputs &i) { i.ctx.has_style_index = false; }},
    };
    const Key base = Inputs().key();
    for (const auto &[name, change] : changes) {
        Inputs in;
        change(in);
        EXPECT_EQ(in.key(), base) << name;
    }
    Inputs p0;
    plain(p0);
    // The stripped paragraph needs its own base, since the default one has fields that bring those
    // inputs into the key.
    const Key plain_base = p0.key();
    for (const auto &[name, change] : plain_changes) {
        Inputs in;
        plain(in);
        change(in);
        EXPECT_EQ(in.key(), plain_base) << name;
    }
}

TEST(LayoutKey, CellFormattingsAreRememberedByValue) {
    Inputs in;
    in.cell = para::TableFormatting{};
    const Key a = in.key();
    EXPECT_EQ(in.key(), a);
    in.cell->chr.bold = true;
    const Key b = in.key();
    EXPECT_NE(b, a);
    // Going back to the first formatting must bring back the first key, even though another was
    // seen in between.
    in.cell->chr.bold = std::nullopt;
    EXPECT_EQ(in.key(), a);
    // The memo holds at most 64 formattings.
    for (int k = 0; k < 70; ++k) {
        // Sizes 1 to 70 are all distinct, so the loop goes past the limit of 64; the size is
        // checked after every step, not just at the end.
        in.cell->chr.size = float(k + 1);
        in.key();
        ASSERT_LE(in.ctx.cell_contexts.size(), 64u);
    }
}

TEST(FieldNames, FirstWordUpperCased) {
    EXPECT_EQ(fields::field_name("  page \\* arabic"), "PAGE");
    EXPECT_EQ(fields::field_name("NumPages"), "NUMPAGES");
    EXPECT_EQ(fields::field_name(""), "");
    Paragraph p;
    p.objects = {InlineObject(InlineObject::Field{"StyleRef \"Heading 1\"", ""})};
    EXPECT_TRUE(styleref::has_styleref(p));
    // The whole first word has to match; beginning with STYLEREF is not enough.
    p.objects = {InlineObject(InlineObject::Field{"STYLEREFX", ""})};
    EXPECT_FALSE(styleref::has_styleref(p));
}

TEST(FieldNames, PageCountFieldsAreRecordedWhenThePassAsks) {
    Inputs in;
    // Takes the slot of the PAGE field, so the placeholders in the text still match the objects.
    in.para.objects[0] = InlineObject(InlineObject::Field{"NUMPAGES", ""});
    // Called only for its effect on ctx: the use of a page count is noted while record_page_count
    // is set, and otherwise the flag stays 0.
    in.key();
    EXPECT_EQ(in.ctx.uses_page_count, 0);
    in.ctx.record_page_count = 1;
    in.key();
    EXPECT_EQ(in.ctx.uses_page_count, 1);
}

TEST(LayoutKey, ALabelsFormattingKeepsItsNumberWhateverOtherCachesSee) {
    // Another document's many list formattings leave this cache's keys alone.
    LayoutCache mine, other;
    Inputs in;
    in.ctx.cache = &mine;
    in.label = para::LabelSpec{"1."};
    const Key a = in.key();
    Inputs elsewhere;
    elsewhere.ctx.cache = &other;
    elsewhere.label = para::LabelSpec{"1."};
    // Seventy distinct label sizes go through the other cache only, between two key computations
    // that use the first one.
    for (int k = 0; k < 70; ++k) {
        elsewhere.label->props.size = float(k + 1);
        (void)elsewhere.key();
    }
    EXPECT_EQ(in.key(), a);
}

TEST(LayoutKey, LabelFormattingsAreRememberedByValue) {
    Inputs in;
    in.label = para::LabelSpec{"1."};
    const Key a = in.key();
    EXPECT_EQ(in.key(), a);
    in.label->props.bold = true;
    const Key b = in.key();
    EXPECT_NE(b, a);
    EXPECT_EQ(in.key(), b);
    // As with cells, the restored value must give the original key again.
    in.label->props.bold = std::nullopt;
    EXPECT_EQ(in.key(), a);
    // Every part of the label reaches the key.
    const std::vector<std::pair<const char *, std::function<void(para::LabelSpec &)>>> changes = {
        {"text", [](auto &l) { l.text = "2."; }},
        {"empty text", [](auto &l) { l.text.clear(); }},
        {"font", [](auto &l) { l.props.font = "Fixture"; }},
        {"indent", [](auto &l) { l.indent_left = 18; }},
        {"hanging", [](auto &l) { l.hanging = 18; }},
        {"suffix", [](auto &l) { l.suffix = 1; }},
        {"alignment", [](auto &l) { l.align = 2; }},
        {"tab", [](auto &l) { l.tab_set = 1; }},
        {"tab position", [](auto &l) { l.tab_set = 1, l.tab_pos = 36; }},
    };
    // Each row starts from the same "1." label that produced the base key, so the changed part
    // alone accounts for the difference.
    for (const auto &[name, change] : changes) {
        Inputs other;
        other.label = para::LabelSpec{"1."};
        change(*other.label);
        EXPECT_NE(other.key(), a) << name;
    }
    // Many formattings in turn never share a number.
    std::vector<Key> seen;
    for (int k = 0; k < 70; ++k) {
        in.label->props.size = float(k + 1);
        seen.push_back(in.key());
        // Compares the new key with every earlier one, not just the previous, so a number reused
        // after many formattings is caught too; at k = 69 that is 69 comparisons.
        for (int j = 0; j < k; ++j) ASSERT_NE(seen[std::size_t(j)], seen.back()) << k;
    }
}
