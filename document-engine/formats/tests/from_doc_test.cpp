// A document into the side-format model, and the round trip through HTML.
#include <gtest/gtest.h>

#include "formats_fixtures.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/linear_format.hpp"
#include "scribola_doc/math_latex.hpp"

using namespace scribola_formats;
using namespace scribola_formats::model;
namespace sd = scribola_doc;

namespace {
sd::Paragraph para_with(std::string text, sd::props::CharProps props = {}) {
    return sd::Paragraph::with_text(text, props);
}
sd::Document doc_of(std::vector<sd::Block> blocks) {
    sd::Document d = sd::Document::new_();
    d.body.clear();
    for (auto &b : blocks)
        d.body.push_back(sd::BlockRef(std::move(b)));
    return d;
}
} // namespace

TEST(FromDoc, RoundTripThroughHtml) {
    auto doc = html::import("<head><title>T</title></head><h2>Head</h2><p><b>bold</b> <i>it</i>"
                            " <a href='https://x.org'>l</a></p><ol><li>a<li>b<ul><li>c</ul></ol>"
                            "<table border=1><tr><th>h</th><td rowspan=2>r</td></tr><tr><td>z</td></tr></table>"
                            "<pre>code</pre><hr>");
    FDoc f = from_doc(doc, false);
    EXPECT_EQ(f.meta.title, "T");
    ASSERT_GE(f.blocks.size(), 7u);
    auto *h = f.blocks[0].para();
    EXPECT_EQ(h->kind, ParaKind::Heading);
    EXPECT_EQ(h->level, 2);
    auto *p = f.blocks[1].para();
    EXPECT_EQ(p->text(), "bold it l");
    EXPECT_TRUE(std::get<Text>(p->inlines[0]).fmt.bold);
    EXPECT_EQ(std::get<Text>(p->inlines.back()).fmt.link, "https://x.org");
    EXPECT_FALSE(std::get<Text>(p->inlines.back()).fmt.underline);
    // The items of one list, its nested level's too, are of one instance.
    const std::uint32_t list = f.blocks[2].para()->list.value().list;
    EXPECT_NE(list, 0u);
    EXPECT_EQ(f.blocks[2].para()->list, (ListInfo{1, 0, true, list}));
    EXPECT_EQ(f.blocks[4].para()->list, (ListInfo{1, 1, false, list}));
    auto *t = f.blocks[5].table();
    ASSERT_TRUE(t);
    EXPECT_FALSE(t->borderless); // the table names a style
    EXPECT_TRUE(t->rows[0][0].header);
    EXPECT_EQ(t->rows[0][1].rowspan, 2u);
    EXPECT_TRUE(t->rows[1][1].covered);
    EXPECT_EQ(f.blocks[6].para()->kind, ParaKind::Code);
    EXPECT_EQ(f.blocks[7].para()->kind, ParaKind::Rule);
}

TEST(FromDoc, PageBreaksHiddenDeletedAndBookmarks) {
    sd::props::CharProps hidden;
    hidden.hidden = true;
    sd::props::CharProps deleted;
    deleted.del = 0;
    sd::Paragraph p = para_with("one\x0Ctwo");
    ASSERT_TRUE(p.insert_text(p.text.size(), "gone", hidden));
    ASSERT_TRUE(p.insert_text(p.text.size(), "del", deleted));
    auto d = doc_of({sd::Block(std::move(p))});
    d.revisions.mut().push_back(sd::Revision{sd::Revision::Kind::Delete, "Ann", "2024", std::nullopt});
    FDoc f = from_doc(d, false);
    ASSERT_EQ(f.blocks.size(), 2u);
    EXPECT_EQ(f.blocks[0].para()->text(), "one");
    EXPECT_EQ(f.blocks[1].para()->text(), "two");
    EXPECT_TRUE(f.blocks[1].para()->page_break_before);
    FDoc r = from_doc(d, true);
    auto *last = r.blocks.back().para();
    EXPECT_EQ(last->text(), "twodel");
    auto &del = std::get<Text>(last->inlines.back()).fmt.del;
    ASSERT_TRUE(del);
    EXPECT_EQ(del->author, "Ann");

    sd::Paragraph b = para_with("x");
    ASSERT_TRUE(b.insert_object(0, sd::InlineObject(sd::InlineObject::BookmarkStart{"_GoBack"}), {}));
    ASSERT_TRUE(b.insert_object(0, sd::InlineObject(sd::InlineObject::BookmarkStart{"keep"}), {}));
    auto bd = doc_of({sd::Block(std::move(b))});
    FDoc bf = from_doc(bd, false);
    auto &inl = bf.blocks[0].para()->inlines;
    ASSERT_EQ(inl.size(), 2u);
    EXPECT_EQ(std::get<Anchor>(inl[0]).name, "keep");
}

// An equation keeps its stored linear text; one that holds only its tree
// is exported with the linear text made from that tree.
TEST(FromDoc, EquationsCarryTheirLinearText) {
    const sd::math::Nodes frac = sd::math_latex::parse_latex("\\frac{a}{b}");
    const std::string made = sd::math::to_linear(frac);
    ASSERT_FALSE(made.empty());
    struct Case {
        const char *what;
        std::string linear;
        bool with_tree;
        std::string want;
    };
    for (const Case &c : std::vector<Case>{
             {"stored text, no tree", "x+1", false, "x+1"},
             {"stored text wins over the tree", "x+1", true, "x+1"},
             {"only the tree", "", true, made},
         }) {
        sd::InlineObject::Equation eq;
        eq.linear = c.linear;
        eq.display = true;
        if (c.with_tree) {
            eq.math.emplace();
            eq.math->nodes = frac;
        }
        sd::Paragraph p = para_with("x");
        ASSERT_TRUE(p.insert_object(0, sd::InlineObject(std::move(eq)), {})) << c.what;
        FDoc f = from_doc(doc_of({sd::Block(std::move(p))}), false);
        const auto &inl = f.blocks[0].para()->inlines;
        ASSERT_FALSE(inl.empty()) << c.what;
        const auto *got = std::get_if<Equation>(&inl[0]);
        ASSERT_NE(got, nullptr) << c.what;
        EXPECT_EQ(*got, (Equation{c.want, true})) << c.what;
    }
}

TEST(FromDoc, KindsFromStylesAndBorders) {
    auto doc = sd::Document::new_();
    auto kind_with = [&](sd::props::ParaProps props, std::string text) {
        sd::Paragraph p = para_with(text);
        p.props = props;
        return para_kind(doc, p);
    };
    sd::props::ParaProps outline;
    outline.outline_level = 8;
    EXPECT_EQ(kind_with(outline, "x").level, 6);
    for (const char *name : {"Source Code", "code-block", "Plain_Text"}) {
        sd::props::ParaProps s;
        s.style = name;
        EXPECT_EQ(kind_with(s, "x").kind, ParaKind::Code) << name;
    }
    sd::props::ParaProps codex;
    codex.style = "Codex";
    EXPECT_EQ(kind_with(codex, "x").kind, ParaKind::Normal);
    sd::props::ParaProps bottom;
    bottom.borders = sd::props::Borders{};
    bottom.borders->bottom = sd::props::Border{sd::props::BorderStyle::Single, 1, std::nullopt, 0};
    EXPECT_EQ(kind_with(bottom, "").kind, ParaKind::Rule);
    EXPECT_EQ(kind_with(bottom, "text").kind, ParaKind::Normal);
    sd::props::ParaProps top;
    top.borders = sd::props::Borders{};
    top.borders->top = sd::props::Border{sd::props::BorderStyle::Single, 1, std::nullopt, 0};
    EXPECT_EQ(kind_with(top, "").kind, ParaKind::Normal);
}

namespace {
// The deepest table nesting, and whether `word` appears in any paragraph.
int table_depth(const std::vector<FBlock> &blocks, const std::string &word, bool &found) {
    int best = 0;
    for (const auto &b : blocks) {
        if (auto *p = b.para())
            found = found || p->text().find(word) != std::string::npos;
        else if (auto *t = b.table())
            for (const auto &row : t->rows)
                for (const auto &c : row)
                    best = std::max(best, 1 + table_depth(c.blocks, word, found));
    }
    return best;
}
} // namespace

TEST(FromDoc, DeepTablesFlattenAndHeaderLook) {
    std::string html;
    for (int i = 0; i < 12; ++i)
        html += "<table><tr><td>";
    html += "deep";
    bool found = false;
    // With eight tables open, rows and cells read as plain blocks, so the
    // eighth table holds no cell and is dropped; its text stays.
    EXPECT_EQ(table_depth(html::read(html).blocks, "deep", found), 7);
    EXPECT_TRUE(found);
    // Nine nested tables in the model: the ninth is inlined into its cell.
    FDoc nine;
    nine.blocks.emplace_back(Para{});
    std::get<Para>(nine.blocks[0].v).push_text("deep", {});
    for (int i = 0; i < 9; ++i) {
        FTable t;
        Cell c;
        c.blocks = std::move(nine.blocks);
        t.rows = {{std::move(c)}};
        nine.blocks.clear();
        nine.blocks.emplace_back(std::move(t));
    }
    FDoc back = from_doc(to_doc_in(nine, {}), false);
    found = false;
    EXPECT_EQ(table_depth(back.blocks, "deep", found), 8);
    EXPECT_TRUE(found);

    FDoc g = from_doc(html::import("<table><tr><td>a</td></tr></table>"), false);
    EXPECT_FALSE(g.blocks[0].table()->rows[0][0].header);
    FDoc two = from_doc(html::import("<table><tr><td>a</td></tr><tr><td>b</td></tr></table>"), false);
    EXPECT_TRUE(two.blocks[0].table()->rows[0][0].header); // new tables have the header-row look
}

TEST(FromDoc, RevisionsSurviveTheRoundTrip) {
    sd::props::CharProps changed;
    changed.bold = true;
    changed.rare.mut().fmt_change = sd::props::PropChange<sd::props::CharProps>{1, {}};
    sd::props::CharProps inserted;
    inserted.ins = 0;
    sd::Paragraph p = para_with("new", inserted);
    ASSERT_TRUE(p.insert_text(p.text.size(), "bold", changed));
    p.props.fmt_change = sd::props::PropChange<sd::props::ParaProps>{1, {}};
    auto d = doc_of({sd::Block(std::move(p))});
    d.revisions.mut().push_back(sd::Revision{sd::Revision::Kind::Insert, "Ann", "d1", std::nullopt});
    d.revisions.mut().push_back(sd::Revision{sd::Revision::Kind::Format, "Bob", "d2", std::nullopt});
    FDoc f = from_doc(d, true);
    auto *para = f.blocks.at(0).para();
    ASSERT_EQ(para->inlines.size(), 2u);
    EXPECT_EQ(std::get<Text>(para->inlines[0]).fmt.ins->author, "Ann");
    const auto &change = std::get<Text>(para->inlines[1]).fmt.change;
    ASSERT_TRUE(change);
    EXPECT_EQ(change->mark.author, "Bob");
    EXPECT_FALSE(change->old.bold);
    ASSERT_TRUE(para->change);
    EXPECT_EQ(para->change->mark.date, "d2");
    // Back into a document and out again: the same marks and changes.
    auto again = from_doc(to_doc_in(f, {}), true);
    auto *p2 = again.blocks.at(0).para();
    EXPECT_EQ(std::get<Text>(p2->inlines[0]).fmt.ins->author, "Ann");
    EXPECT_EQ(std::get<Text>(p2->inlines[1]).fmt.change->mark.author, "Bob");
    EXPECT_EQ(p2->change->mark.author, "Bob");
    EXPECT_FALSE(from_doc(d, false).blocks.at(0).para()->change);
}

// White space is Unicode's wherever a text counts as blank; a list's level
// override wins over its definition; the old paragraph of a tracked change
// holds no text, so a bottom line makes it a rule.
TEST(FromDoc, UnicodeBlanksLevelOverridesAndOldParagraphs) {
    namespace sp = sd::props;
    sp::ParaProps bottom;
    bottom.borders = sp::Borders{};
    bottom.borders->bottom = sp::Border{sp::BorderStyle::Single, 1, std::nullopt, 0};
    auto doc = sd::Document::new_();
    for (const char *blank : {"", " \t", "\u00A0", "\u3000\u2028"}) {
        sd::Paragraph p = para_with(blank);
        p.props = bottom;
        EXPECT_EQ(para_kind(doc, p).kind, ParaKind::Rule) << blank;
    }

    for (const char *alt : {"\r", "\u00A0", "\u3000"}) {
        sd::InlineObject::Graphic g;
        g.alt = alt;
        sd::Paragraph p = para_with("x");
        ASSERT_TRUE(p.insert_object(0, sd::InlineObject(std::move(g)), {}));
        FDoc f = from_doc(doc_of({sd::Block(std::move(p))}), false);
        for (const auto &item : f.blocks[0].para()->inlines)
            EXPECT_FALSE(std::holds_alternative<Placeholder>(item)) << alt;
    }
    sp::CharProps sym;
    sym.font = "Arial";
    sym.rare.mut().sym_font = "\u00A0";
    FDoc sf = from_doc(doc_of({sd::Block(para_with("x", sym))}), false);
    EXPECT_EQ(std::get<Text>(sf.blocks[0].para()->inlines[0]).fmt.font, "Arial");

    sd::Paragraph item = para_with("item");
    item.props.numbering = sp::NumRef{3, 0};
    auto listed = doc_of({sd::Block(std::move(item))});
    auto &numbering = listed.numbering.mut();
    numbering.abstracts = {{7, {sd::Numbering::Level{}}}};
    sd::Numbering::Level bullet;
    bullet.format = sd::NumFormat::Bullet;
    bullet.start = 4;
    numbering.nums = {{3, 7, {}, {{0, bullet}}}};
    EXPECT_EQ(from_doc(listed, false).blocks[0].para()->list, (ListInfo{4, 0, false, 3}));

    sd::Paragraph changed = para_with("now");
    changed.props.fmt_change = sp::PropChange<sp::ParaProps>{0, bottom};
    auto cd = doc_of({sd::Block(std::move(changed))});
    cd.revisions.mut().push_back(sd::Revision{sd::Revision::Kind::Format, "Ann", "d", std::nullopt});
    const FDoc cf = from_doc(cd, true);
    const auto *now = cf.blocks.at(0).para();
    ASSERT_TRUE(now->change);
    EXPECT_EQ(now->change->old.kind, ParaKind::Rule);
}
