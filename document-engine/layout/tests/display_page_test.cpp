// Display lists of laid-out pages, checked by content: the text of the runs
// is the document's, and rectangles, colours and order are where the font of
// round metrics puts them (5 pt per character at 10 pt, 12 pt lines, body
// at (50, 50) on 200 x 200 pt pages).
#include "round_page.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/numbering.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_doc/resolve.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_doc/table.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/word.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/page.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A namespace of its own: the test files share compilation units.
namespace display_page_test {

using namespace scribola_layout::display;
using scribola_doc::CharProps;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_doc::Rgb;
using scribola_doc::StoryRef;
using scribola_layout::DocLayout;
using scribola_layout::Placed;

namespace {

// Every item of the list and of the groups in it, depth first, in order.
void flatten(const std::vector<Draw>& items, std::vector<const Draw*>& out) {
    // The pointers go into the caller's list, which must outlive them. A container is pushed
    // before its children. A new kind of Draw with children needs a branch here, or the tests
    // would not see what is inside it.
    for (const auto& d : items) {
        out.push_back(&d);
        if (const auto* g = d.as<Draw::Group>())
            flatten(g->children, out);
        if (const auto* t = d.as<Draw::Turned>())
            flatten(t->children, out);
        if (const auto* s = d.as<Draw::Spun>())
            flatten(s->children, out);
        if (const auto* c = d.as<Draw::Clipped>())
            flatten(c->children, out);
    }
}
// The result borrows from items, so tests keep the list in a variable for as long as they read the
// pointers. Passing a temporary only works for a question answered in the same expression, such as
// empty().
template <class T> std::vector<const T*> all(const std::vector<Draw>& items) {
    std::vector<const Draw*> flat;
    flatten(items, flat);
    std::vector<const T*> out;
    for (const auto* d : flat)
        if (const auto* t = d->as<T>())
            out.push_back(t);
    return out;
}
// Joins the runs in drawing order, which includes list labels, hyphens and runs of alpha 0. Tab
// leaders add nothing because their text is empty.
std::string shown_text(const std::vector<Draw>& items) {
    std::string s;
    for (const auto* g : all<Draw::Glyphs>(items))
        s += g->text;
    return s;
}

// Holds a document, its latest layout and the display options. lines() and baseline() read d, so
// they mean something only after page() or an assignment of env.run() to d. A later page()
// replaces d, and references taken from the earlier layout must not be used after that.
struct Fixture {
    round_page::Env env;
    DocLayout d;
    DisplayOptions opt;
    Fixture() { opt.changed_lines = ChangedLines::None; } // bars have a test of their own
    Fixture& add(Paragraph p) {
        env.add(std::move(p));
        return *this;
    }
    // Lays the document out afresh at each call, so a change to the document or the options
    // between two calls shows in the second. A page index past the end throws from at().
    std::vector<Draw> page(std::size_t i = 0) {
        d = env.run();
        return page_display(env.doc, d.pages.at(i), opt);
    }
    const Placed::Lines& lines(std::uint32_t b, std::size_t k = 0) const {
        return round_page::stretch(d, b, k);
    }
    // The page y of line li's baseline of body block b's first stretch.
    float baseline(std::uint32_t b, std::size_t li) const {
        // Line tops and baselines count from the start of the paragraph, whereas l.y is where the
        // first line of this stretch stands. Taking off that line's top keeps the result right for
        // a stretch that begins in the middle of a paragraph.
        const auto& l = lines(b);
        return l.y + l.layout->lines[li].baseline - l.layout->lines[l.first].top;
    }
};

// A count of 0 leaves out the filler lines of "abcd", so the paragraph holds just the given text.
Paragraph text_para(const std::string& text) {
    Paragraph p = round_page::para(0, text);
    return p;
}

// The paragraph with the character change applied to [a, b).
Paragraph formatted(Paragraph p, std::size_t a, std::size_t b,
                    const std::function<void(CharProps&)>& f) {
    (void)p.format(a, b, f);
    // The paragraph came in by value, so the caller's copy keeps its formatting. The range counts
    // offsets in the text, end excluded.
    return p;
}

// The test font is put in place before the name is looked up. The caller borrows the face and must
// not delete it.
const scribola_fonts::fontdb::FontFace* round_face() {
    layout_fonts::use_round_font();
    return scribola_fonts::word::resolve("Fixture Round", false, false).face.get();
}

} // namespace

TEST(DisplayPage, RunsShowTheDocumentTextWhereTheLinesStand) {
    Fixture f;
    // The body is 100 pt wide, which is 20 characters of 5 pt. Two filler lines and the tail
    // therefore give two lines of 20 characters, each ending in a space, and a last line "ab".
    f.add(round_page::para(2, " ab"));
    const auto items = f.page();
    const auto runs = all<Draw::Glyphs>(items);
    ASSERT_EQ(runs.size(), 3u) << "one run per line";
    const auto* para = f.env.doc.body[0]->para();
    EXPECT_EQ(shown_text(items), para->text);
    EXPECT_EQ(runs[0]->text, "abcd abcd abcd abcd ");
    EXPECT_EQ(runs[2]->text, "ab");
    ASSERT_EQ(runs[0]->glyphs.size(), 20u);
    // Glyph i belongs to character i, so it stands at 50 + 5 * i: the last of the 20 is at 145.
    // glyph_text holds ranges in the run's own text, here one character per glyph.
    for (std::size_t i = 0; i < runs[0]->glyphs.size(); ++i) {
        EXPECT_NEAR(runs[0]->glyphs[i].x, 50 + 5 * i, 0.01) << i;
        EXPECT_NEAR(runs[0]->glyphs[i].y, f.baseline(0, 0), 0.01) << i;
        EXPECT_EQ(runs[0]->glyph_text[i], (Draw::Range{i, i + 1}));
    }
    EXPECT_NEAR(runs[1]->glyphs[0].y - runs[0]->glyphs[0].y, 12, 0.01);
    EXPECT_EQ(runs[0]->color, (Rgb{0, 0, 0}));
    EXPECT_FLOAT_EQ(runs[0]->alpha, 1);
    EXPECT_FLOAT_EQ(runs[0]->size, 10);
    EXPECT_NE(runs[0]->face, nullptr);
}

// A row of exact height cuts its cells: the lines of a cell that overflow it
// are drawn inside one clip of the cell's box, a cell that fits is not.
TEST(DisplayPage, ExactRowHeightClipsTheOverflowingCell) {
    Fixture f;
    auto t = scribola_doc::Table::new_(1, 2, 60);
    // Each column is 30 pt wide and has no margins, so one word of 20 pt fits on a line but two
    // words of 45 pt do not. The first cell gets three lines, 36 pt in all, against an exact
    // height of 20; the second needs only 12.
    t.grid.assign(2, 30);
    t.props.cell_margins = std::array<float, 4>{0, 0, 0, 0};
    t.props.fixed = true;
    t.rows[0].props.height = 20;
    t.rows[0].props.height_rule = scribola_doc::table::HeightRule::Exact;
    t.rows[0].cells[0].blocks = scribola_doc::Blocks{scribola_doc::BlockRef(scribola_doc::Block(text_para("abcd abcd abcd")))};
    t.rows[0].cells[1].blocks = scribola_doc::Blocks{scribola_doc::BlockRef(scribola_doc::Block(text_para("efgh")))};
    f.env.doc.body.push_back(scribola_doc::BlockRef(scribola_doc::Block(std::move(t))));
    const auto items = f.page();
    // Found in f.d after f.page(), so the box comes from the same layout as the items. The
    // expected clip is read from it, not worked out again.
    const Placed::TableBox* first = nullptr;
    for (const auto& pl : f.d.pages.at(0).items)
        if (const auto* b = std::get_if<Placed::TableBox>(&pl.v); b && b->cell == 0)
            first = b;
    ASSERT_TRUE(first && first->clipped);
    std::vector<const Draw::Clipped*> clips;
    std::string outside;
    // Looks at the top level only. Text inside a clip must not count as outside, and
    // shown_text({d}) still reaches into other containers.
    for (const auto& d : items) {
        if (const auto* c = d.as<Draw::Clipped>())
            clips.push_back(c);
        else
            outside += shown_text({d});
    }
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->clip, (Box{first->x, first->y, first->w, first->h}));
    EXPECT_EQ(shown_text(clips[0]->children), "abcd abcd abcd");
    EXPECT_NE(outside.find("efgh"), std::string::npos);
    EXPECT_EQ(outside.find("abcd"), std::string::npos);
}

TEST(DisplayPage, FadesAndLayers) {
    Fixture f;
    f.add(round_page::para(1));
    f.d = f.env.run();
    // A copy, so that the piece added to the header leaves f.d as it was.
    auto page = f.d.pages[0];
    // The same piece again as header content.
    page.header.push_back(page.items.front());
    f.opt.fade_main = true;
    // page_display() writes the fade into the items themselves: the header run keeps alpha 1 and
    // the main run gets 0.45.
    const auto items = page_display(f.env.doc, page, f.opt);
    const auto runs = all<Draw::Glyphs>(items);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_FLOAT_EQ(runs[0]->alpha, 1) << "header content comes first, unfaded";
    EXPECT_FLOAT_EQ(runs[1]->alpha, 0.45f);

    // page_layers() puts the same fade on the layer and leaves the items at alpha 1. A caller that
    // draws the layer with its alpha would fade the text twice if the items carried 0.45 as well.
    const auto layers = page_layers(f.env.doc, page, f.opt);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_FLOAT_EQ(layers[0].alpha, 1);
    EXPECT_FLOAT_EQ(layers[1].alpha, 0.45f);
    EXPECT_FLOAT_EQ(all<Draw::Glyphs>(layers[1].items).at(0)->alpha, 1);
}

TEST(DisplayPage, UnderlinesAndStrikes) {
    using U = scribola_doc::props::Underline;
    Fixture f;
    // Line 0 ends in a space: the underline stops before it.
    f.add(formatted(round_page::para(1, " ab"), 0, 22,
                    [](CharProps& c) { c.underline = U::Single; }));
    f.add(formatted(text_para("ab cd"), 0, 5, [](CharProps& c) { c.underline = U::Words; }));
    f.add(formatted(text_para("abcd"), 0, 4,
                    [](CharProps& c) { c.strike = true, c.underline = U::Thick; }));
    const auto items = f.page();
    const auto segs = all<Draw::LineSeg>(items);
    // Two for the first paragraph's two lines, four for the letters underlined one by one, and an
    // underline and a strike for the last paragraph.
    ASSERT_EQ(segs.size(), 8u);
    // The stroke is the font size divided by 18, so about 0.56 pt at 10 pt.
    const float t = 10.0f / 18;
    // Single underline: line 0 up to its trailing space, line 1 whole.
    EXPECT_NEAR(segs[0]->from.x, 50, 0.01);
    EXPECT_NEAR(segs[0]->to.x, 50 + 95, 0.01);
    EXPECT_NEAR(segs[0]->from.y, f.baseline(0, 0) + 1.2f, 0.01);
    EXPECT_NEAR(segs[0]->width, t, 1e-4);
    EXPECT_NEAR(segs[1]->to.x, 60, 0.01);
    // Words: one line under each letter, none under the space.
    const std::vector<std::pair<float, float>> words = {{50, 55}, {55, 60}, {65, 70}, {70, 75}};
    // The space of "ab cd" covers 60 to 65, which is why the third segment starts at 65.
    for (std::size_t i = 0; i < words.size(); ++i) {
        EXPECT_NEAR(segs[2 + i]->from.x, words[i].first, 0.01) << i;
        EXPECT_NEAR(segs[2 + i]->to.x, words[i].second, 0.01) << i;
    }
    // A thick underline twice as thick, then the strike above the baseline.
    EXPECT_NEAR(segs[6]->width, 2 * t, 1e-4);
    // y grows downwards: an underline adds 1.2 to the baseline and a strike takes off 2.8. The
    // underline of a run comes before its strike in the list, which the indices 6 and 7 rely on.
    EXPECT_NEAR(segs[6]->from.y, f.baseline(2, 0) + 1.2f, 0.01);
    EXPECT_NEAR(segs[7]->width, t, 1e-4);
    EXPECT_NEAR(segs[7]->from.y, f.baseline(2, 0) - 2.8f, 0.01);
    EXPECT_EQ(segs[7]->style, LineStyle::Solid);
}

TEST(DisplayPage, RevisionsShowByMarkAndAuthor) {
    Fixture f;
    // The del and ins values set on characters below are indices into this list, so the entries
    // must be there before the page is drawn. Entry 0 is a deletion, and the test turns it into a
    // move at the end.
    auto& revs = f.env.doc.revisions.mut();
    revs.resize(3);
    revs[0].author = "Ana", revs[1].author = "Ana", revs[2].author = "Ben";
    revs[0].kind = scribola_doc::Revision::Kind::Delete;
    // "aa" deleted by Ana, "bb" plain, "cc" inserted by Ben.
    Paragraph p = text_para("aabbcc");
    (void)p.format(0, 2, [](CharProps& c) { c.del = 0u; });
    (void)p.format(4, 6, [](CharProps& c) { c.ins = 2u; });
    f.add(p);

    // The segment counts add up from the marks. A strikethrough is one and the insertion's
    // underline one, which makes 2; a caret is two strokes, so 3 with the underline. Hidden and
    // hash-marked deletions add no stroke of their own and leave 1. With markup off the deleted
    // letters vanish and nothing is marked.
    struct Case {
        const char* name;
        bool markup;
        DeleteMark del;
        std::string text;
        std::size_t segs;
    };
    for (const auto& c :
         std::vector<Case>{{"marked up", true, DeleteMark::Strikethrough, "aabbcc", 2},
                           {"markup off", false, DeleteMark::Strikethrough, "bbcc", 0},
                           {"hidden deletions", true, DeleteMark::Hidden, "bbcc", 1},
                           {"caret", true, DeleteMark::Caret, "bbcc", 3},
                           {"hash", true, DeleteMark::Hash, "aabbcc", 1}}) {
        f.opt.show_markup = c.markup;
        f.opt.delete_mark = c.del;
        const auto items = f.page();
        EXPECT_EQ(shown_text(items), c.text) << c.name;
        const auto runs = all<Draw::Glyphs>(items);
        const auto segs = all<Draw::LineSeg>(items);
        EXPECT_EQ(segs.size(), c.segs) << c.name;
        // Runs come in text order, so the last one holds the inserted "cc" in each case.
        const Draw::Glyphs* inserted = runs.back();
        if (c.markup) {
            // Colours go by author, not by revision: Ana has entries 0 and 1, so Ben gets the
            // second colour although his revision is entry 2.
            EXPECT_EQ(inserted->color, author_color(1)) << c.name << ": Ben is the second author";
            EXPECT_EQ(segs.back()->color, author_color(1)) << c.name;
            // "cc" stands at 50 + 4 * 5 = 70 even where "aa" is not drawn. Hiding a deletion
            // changes the display only, and its 10 pt of width stay in the line.
            EXPECT_NEAR(segs.back()->from.x, 70, 0.01) << c.name;
        } else {
            EXPECT_EQ(inserted->color, (Rgb{0, 0, 0})) << c.name;
        }
        if (c.del == DeleteMark::Strikethrough && c.markup) {
            EXPECT_EQ(runs[0]->color, author_color(0)) << c.name;
            EXPECT_NEAR(segs[0]->from.y, f.baseline(0, 0) - 2.8f, 0.01) << c.name << ": a strike";
        }
        if (c.del == DeleteMark::Caret) {
            // The first caret stroke rises or falls towards x 50, the left edge of the deleted
            // letters, from 1.8 pt before it.
            EXPECT_NEAR(segs[0]->to.x, 50, 0.01);
            EXPECT_NEAR(segs[0]->from.x, 50 - 1.8f, 0.01);
        }
        if (c.del == DeleteMark::Hash) {
            // Only the glyph ids are exchanged for the one of '#'. The run keeps "aa" as its text,
            // so text read from the page does not turn into hashes.
            const auto* face = runs[0]->face;
            ASSERT_NE(face, nullptr);
            for (const auto& g : runs[0]->glyphs)
                EXPECT_EQ(g.id, face->glyph_for(U'#'));
            EXPECT_EQ(runs[0]->text, "aa") << "the text stays the document's";
        }
    }

    // A move shown without a mark is ordinary text.
    f.env.doc.revisions.mut()[0].move_name = "m";
    f.opt.show_markup = true;
    f.opt.delete_mark = DeleteMark::Strikethrough;
    f.opt.move_from_mark = DeleteMark::None;
    const auto items = f.page();
    EXPECT_EQ(all<Draw::Glyphs>(items)[0]->color, (Rgb{0, 0, 0}));
    EXPECT_EQ(all<Draw::LineSeg>(items).size(), 1u) << "only the insertion's underline";
    // A fixed colour takes the place of the author's. The double strikethrough is a single segment
    // of style Double, and it comes first because "aa" is the first run.
    f.opt.move_from_color = Rgb{1, 2, 3};
    f.opt.move_from_mark = DeleteMark::DoubleStrikethrough;
    const auto moved = f.page();
    EXPECT_EQ(all<Draw::Glyphs>(moved)[0]->color, (Rgb{1, 2, 3}));
    EXPECT_EQ(all<Draw::LineSeg>(moved)[0]->style, LineStyle::Double);
}

TEST(DisplayPage, BackgroundsBordersAndAutomaticColour) {
    using BS = scribola_doc::props::BorderStyle;
    Fixture f;
    Paragraph p = text_para("aabbcc");
    (void)p.format(0, 2, [](CharProps& c) {
        // Both are set on the same letters on purpose. The fill that gets drawn is the yellow
        // highlight, while the automatic text colour still goes by the shading: 0x10 grey is dark,
        // so the text turns white.
        c.highlight = scribola_doc::props::Highlight::Yellow;
        c.shading = Rgb{0x10, 0x10, 0x10};
    });
    // Letters 2 to 6 share this border, and bold on 4 to 6 splits them into two runs. As the
    // border is the same on both, they get one box from 60 to 80. The second paragraph has two
    // different borders side by side and so gets two boxes.
    const scribola_doc::props::Border thin{BS::Single, 1, Rgb{9, 9, 9}, 0};
    (void)p.format(2, 6, [&](CharProps& c) { c.rare.mut().border = thin; });
    (void)p.format(4, 6, [&](CharProps& c) { c.bold = true; });
    Paragraph q = text_para("aabb");
    (void)q.format(0, 2, [&](CharProps& c) { c.rare.mut().border = thin; });
    (void)q.format(2, 4, [&](CharProps& c) {
        c.rare.mut().border = scribola_doc::props::Border{BS::Thick, 1, std::nullopt, 0};
    });
    f.add(p).add(q);
    const auto items = f.page();
    const auto fills = all<Draw::FillRect>(items);
    ASSERT_EQ(fills.size(), 2u) << "one rectangle per cluster";
    EXPECT_TRUE(fills[0]->highlight);
    EXPECT_EQ(fills[0]->color,
              *scribola_doc::props::highlight_rgb(scribola_doc::props::Highlight::Yellow));
    // The second fill starts one letter further on: the highlight of "aa" is drawn as 50 to 55 and
    // 55 to 60.
    EXPECT_NEAR(fills[1]->rect.x, 55, 0.01);
    EXPECT_NEAR(fills[1]->rect.width, 5, 0.01);
    const auto runs = all<Draw::Glyphs>(items);
    EXPECT_EQ(runs[0]->color, (Rgb{0xFF, 0xFF, 0xFF})) << "chosen against the dark shading";
    EXPECT_EQ(runs[0]->background,
              *scribola_doc::props::highlight_rgb(scribola_doc::props::Highlight::Yellow));
    const auto segs = all<Draw::LineSeg>(items);
    // Each box has four sides, and the boxes follow each other in the list: segments 0 to 3 go
    // round the first paragraph's letters, 4 to 7 round "aa" and 8 to 11 round "bb" of the second.
    ASSERT_EQ(segs.size(), 12u) << "one box over two runs alike, two boxes where the width changes";
    EXPECT_NEAR(segs[0]->from.x, 60, 0.01);
    EXPECT_NEAR(segs[0]->to.x, 80, 0.01);
    EXPECT_EQ(segs[0]->color, (Rgb{9, 9, 9}));
    // The thick box begins where the second paragraph's "bb" does, at 50 + 10. Its border has no
    // colour, which comes out as black, and its width of 1 is raised to 1.5.
    EXPECT_NEAR(segs[8]->from.x, 60, 0.01);
    EXPECT_FLOAT_EQ(segs[8]->width, 1.5f) << "a thick border is at least 1.5 pt";
    EXPECT_EQ(segs[8]->color, (Rgb{0, 0, 0}));
}

TEST(DisplayPage, FormattingMarks) {
    Fixture f;
    f.add(text_para("ab cd"));
    f.opt.show_spaces = true;
    auto items = f.page();
    auto marks = all<Draw::MarkGlyph>(items);
    ASSERT_EQ(marks.size(), 1u) << "a middle dot and no pilcrow";
    EXPECT_EQ(marks[0]->ch, U'\u00B7');
    // The space covers 60 to 65. The dot's glyph is placed 1.2 pt left of the middle at 62.5 and
    // 0.8 pt above the baseline.
    EXPECT_NEAR(marks[0]->x, 62.5f - 1.2f, 0.01);
    EXPECT_NEAR(marks[0]->y, f.baseline(0, 0) - 0.8f, 0.01);

    f.opt.show_spaces = false;
    f.opt.show_paragraph_marks = true;
    // marks points into items, so after each new page it has to be collected again before it is
    // read.
    items = f.page();
    marks = all<Draw::MarkGlyph>(items);
    ASSERT_EQ(marks.size(), 1u);
    EXPECT_EQ(marks[0]->ch, U'\u00B6');
    // The five characters end at 75, and the pilcrow follows after 1 pt.
    EXPECT_NEAR(marks[0]->x, 50 + 25 + 1, 0.01);
    EXPECT_FALSE(marks[0]->color);

    // A deleted paragraph mark under a hidden deletion mark shows nothing.
    f.env.doc.revisions.mut().resize(1);
    // The paragraph is copied, marked and put back as a new block. del on the mark refers to
    // revision 0, which the resize above has just created.
    Paragraph p = *f.env.doc.body[0]->para();
    p.mark.del = 0u;
    f.env.doc.body[0] = scribola_doc::BlockRef(scribola_doc::Block(p));
    f.opt.delete_mark = DeleteMark::Hidden;
    EXPECT_TRUE(all<Draw::MarkGlyph>(f.page()).empty());
    f.opt.delete_mark = DeleteMark::Strikethrough;
    items = f.page();
    marks = all<Draw::MarkGlyph>(items);
    ASSERT_EQ(marks.size(), 1u);
    // Once its deletion is shown, the pilcrow takes the author's colour; an unchanged one has no
    // colour set.
    EXPECT_EQ(marks[0]->color, author_color(0));
}

TEST(DisplayPage, SectionBreakLabels) {
    Fixture f;
    f.add(text_para("ab"));
    auto s = round_page::small_page();
    f.env.end_section(s);
    f.add(text_para("cd"));
    // The label at the end of "ab" names how the following section starts. That section is the
    // document's last one, hence the change here and not in s.
    f.env.doc.last_section.mut().start = scribola_doc::section::SectionStart::Continuous;
    f.opt.show_paragraph_marks = true;
    const auto items = f.page();
    const auto labels = all<Draw::MarkLabel>(items);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text, "Section Break (Continuous)");
    EXPECT_FLOAT_EQ(labels[0]->size, 8);
    const auto marks = all<Draw::MarkGlyph>(items);
    // The paragraph that ends the first section shows the label in place of its pilcrow.
    ASSERT_EQ(marks.size(), 1u) << "the last paragraph keeps its pilcrow";
    const float w = mark_text_width(labels[0]->text, 8);
    // a is 2 pt after the text "ab", which ends at 60, and z is the right edge of the body. That
    // leaves 88 pt for the label and its dotted rules.
    const float a = 50 + 10 + 2, z = 150;
    const auto rules = all<Draw::LineSeg>(items);
    // Rules are drawn only if 12.8 pt remain beyond the label, so a label of less than 75.2 pt
    // gets them. Its width comes from mark_text_width(), so the test follows whichever layout
    // applies: centred between the rules, or alone at a.
    if (z - a > w + 4 * 3.2f) {
        ASSERT_EQ(rules.size(), 4u);
        EXPECT_NEAR(labels[0]->x, (a + z - w) / 2, 0.01);
        EXPECT_NEAR(rules[0]->from.x, a, 0.01);
        EXPECT_EQ(rules[0]->style, LineStyle::Dotted);
        EXPECT_NEAR(rules[3]->to.x, z, 0.01);
    } else {
        EXPECT_TRUE(rules.empty());
        EXPECT_NEAR(labels[0]->x, a, 0.01);
    }
}

TEST(DisplayPage, CommentRangesAreShaded) {
    Fixture f;
    // The comment starts before "c", at 50 + 2 * 5 = 60. No end is inserted, so the shading has to
    // run on to the end of the line.
    Paragraph p = text_para("abcdef");
    (void)p.insert_object(2, InlineObject(InlineObject::CommentStart{1}), round_page::chars());
    f.add(p);
    f.opt.show_comments = true;
    const auto items = f.page();
    const auto fills = all<Draw::FillRect>(items);
    ASSERT_FALSE(fills.empty());
    EXPECT_EQ(fills[0]->color, (Rgb{0xEF, 0xE3, 0xF7}));
    EXPECT_NEAR(fills[0]->rect.x, 60, 0.01) << "from the comment start";
    // The line's end is taken from its last position, so whatever width the comment object itself
    // has is counted.
    EXPECT_NEAR(fills.back()->rect.x + fills.back()->rect.width,
                50 + f.lines(0).layout->lines[0].positions.back(), 0.01);
    f.opt.show_comments = false;
    EXPECT_TRUE(all<Draw::FillRect>(f.page()).empty());
}

TEST(DisplayPage, TabLeadersLineUp) {
    Fixture f;
    // The two texts end at 55 and 65 but share a tab stop at 90 pt, which is x 140 on the page.
    // With different starts, dots placed from the end of each text need not line up.
    for (const char* t : {"a\tb", "abc\tb"}) {
        Paragraph p = text_para(t);
        p.props.tabs = std::vector<scribola_doc::props::TabStop>{
            {90, scribola_doc::props::TabAlign::Left, scribola_doc::props::TabLeader::Dot}};
        f.add(p);
    }
    const auto items = f.page();
    // A leader is recognised by its empty text: its dots are no characters of the document and
    // must not be found by a text search or copied.
    std::vector<const Draw::Glyphs*> leaders;
    for (const auto* g : all<Draw::Glyphs>(items))
        if (g->text.empty())
            leaders.push_back(g);
    ASSERT_EQ(leaders.size(), 2u);
    for (const auto* l : leaders) {
        ASSERT_FALSE(l->glyphs.empty());
        // The dots stand on multiples of 5 pt counted from the page's edge, not from the text.
        // That is what puts the last dots of both lines at the same x.
        for (const auto& g : l->glyphs)
            EXPECT_NEAR(std::fmod(g.x, 5.0f), 0, 0.01) << g.x;
        EXPECT_LT(l->glyphs.back().x, 140 - 6);
        EXPECT_TRUE(l->glyph_text.empty());
    }
    EXPECT_NEAR(leaders[0]->glyphs.front().x, 60, 0.01);
    EXPECT_NEAR(leaders[1]->glyphs.front().x, 70, 0.01);
    EXPECT_EQ(leaders[0]->glyphs.back().x, leaders[1]->glyphs.back().x);
}

TEST(DisplayPage, InlinePicturesAndTheHiddenOne) {
    Fixture f;
    // The picture goes in at 1 first and then at 0, since the insertion at 0 moves all that
    // follows by one. The line reads picture, "a", picture, "b": the first picture covers 50 to
    // 70, "a" ends at 75, and the second picture starts there.
    Paragraph p = text_para("ab");
    InlineObject::Image im;
    im.media = "media/1.png";
    im.w = 20, im.h = 10;
    (void)p.insert_object(1, InlineObject(im), round_page::chars());
    (void)p.insert_object(0, InlineObject(im), round_page::chars());
    f.add(p);
    auto items = f.page();
    auto pics = all<Draw::Picture>(items);
    ASSERT_EQ(pics.size(), 2u);
    EXPECT_EQ(pics[0]->data, "media/1.png");
    EXPECT_NEAR(pics[0]->rect.x, 50, 0.01);
    EXPECT_NEAR(pics[0]->rect.width, 20, 0.01);
    EXPECT_NEAR(pics[0]->rect.y + pics[0]->rect.height, f.baseline(0, 0), 0.01)
        << "standing on the baseline";
    EXPECT_NEAR(pics[1]->rect.x, 75, 0.01);

    // An object is named by its story, block path and offset, not by its media. Only the picture
    // at offset 0 goes, and the other one stays at 75 because the layout still keeps the hidden
    // picture's room.
    f.opt.hidden_object = ObjectPos{StoryRef::body(), {0}, 0};
    items = f.page();
    pics = all<Draw::Picture>(items);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_NEAR(pics[0]->rect.x, 75, 0.01) << "the same picture elsewhere stays";
}

TEST(DisplayPage, FloatingPicturesDrawWhereThePageHasThem) {
    Fixture f;
    Paragraph p = text_para("ab");
    InlineObject::Image im;
    im.media = "media/float.png";
    im.w = 30, im.h = 20;
    im.float_.wrap = scribola_doc::para::WrapMode::Square;
    im.float_.rot = 90;
    (void)p.insert_object(0, InlineObject(im), round_page::chars());
    f.add(p);
    f.d = f.env.run();
    // The page keeps where the object stands; the document what it is.
    auto page = f.d.pages[0];
    // Points into the copied page, so that list must not grow while rec is in use.
    Placed::Object *rec = nullptr;
    for (auto &it : page.items)
        if (auto *o = std::get_if<Placed::Object>(&it.v)) rec = o;
    ASSERT_TRUE(rec) << "the layout placed the floating picture";
    EXPECT_EQ(rec->path, (scribola_layout::Path{0}));
    EXPECT_EQ(rec->offset, 0u);
    // Replaces the place the layout chose, so that the numbers below do not depend on how floats
    // are positioned. It also shows that drawing takes the box from the page and only the media
    // and the turn from the document.
    rec->x = 70, rec->y = 100, rec->w = 30, rec->h = 20;
    auto items = page_display(f.env.doc, page, f.opt);
    auto pics = all<Draw::Picture>(items);
    ASSERT_EQ(pics.size(), 1u);
    EXPECT_EQ(pics[0]->data, "media/float.png");
    // The picture keeps its unturned box. The 90 degrees are in the group around it, whose centre
    // is 70 + 15 and 100 + 10.
    EXPECT_EQ(pics[0]->rect, (Box{70, 100, 30, 20}));
    const auto* spun = items.back().as<Draw::Spun>();
    ASSERT_TRUE(spun) << "turned about its centre, over the text";
    EXPECT_FLOAT_EQ(spun->spin.angle, 90);
    EXPECT_EQ(spun->centre, (scribola_layout::display::Point{85, 110}));

    f.opt.hidden_object = ObjectPos{StoryRef::body(), {0}, 0};
    items = page_display(f.env.doc, page, f.opt);
    EXPECT_TRUE(all<Draw::Picture>(items).empty());
    // Hiding the picture must leave the text of its anchor paragraph alone.
    EXPECT_NE(shown_text(items).find('a'), std::string::npos);
}

// A text box shape turned in its line: its text is laid out in the shape's
// unturned frame and turned with it about the frame's centre.
TEST(DisplayPage, TurnedInlineShapeTurnsItsText) {
    // An unturned shape, a quarter turn, and a negative angle, which the layout is expected to
    // bring into the range from 0: -30 becomes 330.
    for (const float rot : {0.0f, 90.0f, -30.0f}) {
        SCOPED_TRACE(rot);
        Fixture f;
        scribola_doc::Blocks story;
        story.push_back(scribola_doc::para_block(text_para("efgh")));
        // The text lives in a part of its own, and the shape refers to it by the index that
        // add_part() returns.
        const auto box = f.env.doc.add_part(scribola_doc::PartKind::TextBox, story);
        InlineObject::Shape shape;
        shape.kind = scribola_doc::drawing::ShapeKind::TextBox;
        shape.w = 80, shape.h = 40, shape.story = box;
        shape.float_.wrap = scribola_doc::para::WrapMode::Inline;
        shape.float_.rot = rot;
        Paragraph p = text_para("ab");
        ASSERT_TRUE(p.insert_object(1, InlineObject(shape), round_page::chars()));
        f.add(p);
        const auto items = f.page();
        // The text_box flag tells the shape's record from other placed objects. It is looked up
        // after f.page(), since that call replaces f.d.
        const Placed::Object* rec = nullptr;
        for (const auto& it : f.d.pages[0].items)
            if (const auto* o = std::get_if<Placed::Object>(&it.v); o && o->text_box) rec = o;
        ASSERT_TRUE(rec) << "the shape's text box stands in the line";
        EXPECT_TRUE(rec->in_line);
        EXPECT_FLOAT_EQ(rec->rot, rot < 0 ? rot + 360 : rot);
        // The frame is the unturned shape, scaled to fill the line's box.
        EXPECT_NEAR(rec->w / rec->h, 2, 0.01);
        // Other turned groups may hold the shape's outline, so the one wanted is picked by its
        // text. For an angle of 0 there must be none.
        const Draw::Spun* turned = nullptr;
        for (const auto* sp : all<Draw::Spun>(items))
            if (shown_text(sp->children).find("efgh") != std::string::npos) turned = sp;
        EXPECT_NE(shown_text(items).find("efgh"), std::string::npos) << "the box's text is drawn";
        if (rot == 0) {
            EXPECT_FALSE(turned) << "unturned text stays as it is";
            continue;
        }
        ASSERT_TRUE(turned) << "the box's text turns with its shape";
        EXPECT_FLOAT_EQ(turned->spin.angle, rot < 0 ? rot + 360 : rot);
        EXPECT_NEAR(turned->centre.x, rec->x + rec->w / 2, 0.01);
        EXPECT_NEAR(turned->centre.y, rec->y + rec->h / 2, 0.01);
        // Within the turned group the lines stand in the unturned frame.
        for (const auto* g : all<Draw::Glyphs>(turned->children))
            for (const auto& gl : g->glyphs) {
                // Glyph positions inside the group are those before the turn. If they were already
                // turned, the group would turn them a second time, and at 90 degrees they could
                // leave this frame.
                EXPECT_GE(gl.x, rec->x - 0.01);
                EXPECT_LE(gl.x, rec->x + rec->w + 0.01);
                EXPECT_GE(gl.y, rec->y - 0.01);
                EXPECT_LE(gl.y, rec->y + rec->h + 0.01);
            }
    }
}

TEST(DisplayPage, ChangeBars) {
    Fixture f;
    f.env.doc.revisions.mut().resize(1);
    Paragraph p = round_page::para(2, " ab");
    // Marks only the paragraph's end as inserted. Its three lines cover y 50 to 86, and the mark
    // sits on the last one, so the bar runs from 74 to 86 and the first two lines get none.
    p.mark.ins = 0u;
    f.add(p);
    f.add(formatted(text_para("xy"), 0, 1, [](CharProps& c) { c.del = 0u; }));
    // Each call lays the document out again, because mirrored margins are a setting of the
    // document and not of the display. The result is returned by value, and pointers from as()
    // hold only while that list lives, which is why left is a variable.
    auto bars = [&](ChangedLines side, bool mirror) {
        f.opt.changed_lines = side;
        f.env.doc.settings.mut().mirror_margins = mirror;
        std::vector<Draw> out;
        f.d = f.env.run();
        change_bars(f.env.doc, f.d.pages[0], f.opt, out, 1);
        return out;
    };
    const auto left = bars(ChangedLines::Outside, false);
    ASSERT_EQ(left.size(), 2u) << "the inserted mark's last line, and the line with a deletion";
    const auto* b0 = left[0].as<Draw::LineSeg>();
    // The bar stands 9 pt outside the body: 50 - 9 on the left, 150 + 9 on the right. Outside
    // means the left here, and the right once the margins are mirrored.
    EXPECT_NEAR(b0->from.x, 41, 0.01);
    EXPECT_NEAR(b0->from.y, 50 + 24, 0.01);
    EXPECT_NEAR(b0->to.y, 50 + 36, 0.01);
    EXPECT_FLOAT_EQ(b0->width, 0.75f);
    EXPECT_EQ(b0->color, (Rgb{80, 80, 80}));
    EXPECT_NEAR(bars(ChangedLines::Outside, true)[0].as<Draw::LineSeg>()->from.x, 159, 0.01)
        << "page 1 is a right-hand page";
    EXPECT_NEAR(bars(ChangedLines::Right, false)[0].as<Draw::LineSeg>()->from.x, 159, 0.01);
    EXPECT_TRUE(bars(ChangedLines::None, false).empty());
    // Without markup there are no bars even when a side is chosen.
    f.opt.show_markup = false;
    EXPECT_TRUE(bars(ChangedLines::Left, false).empty());
}

TEST(DisplayPage, TurnedPiecesAndHiddenTextBoxes) {
    Fixture f;
    f.add(
        formatted(text_para("ab"), 0, 2, [](CharProps& c) { c.link = "https://example.invalid"; }));
    // The layout runs before the text box and its shape are added to the document. The page is
    // then put together by hand from copies of its one piece, and a further run would throw that
    // away.
    f.d = f.env.run();
    auto page = f.d.pages[0];
    auto turned = page.items.front();
    std::get<Placed::Lines>(turned.v).turn = 1;
    // A text box's story on the page, and the shape that holds it.
    Paragraph box_text = text_para("zz");
    const auto part = f.env.doc.add_part(scribola_doc::PartKind::TextBox, {});
    f.env.doc.parts[part].blocks.push_back(scribola_doc::BlockRef(scribola_doc::Block(box_text)));
    Paragraph anchor = *f.env.doc.body[0]->para();
    InlineObject::Shape shape;
    shape.story = part;
    shape.float_.wrap = scribola_doc::para::WrapMode::Square;
    (void)anchor.insert_object(0, InlineObject(shape), round_page::chars());
    f.env.doc.body[0] = scribola_doc::BlockRef(scribola_doc::Block(anchor));
    auto box_piece = page.items.front();
    // The piece still shows "ab" from its old layout. What counts is the story it claims to belong
    // to, as that decides whether it goes when the shape is hidden.
    std::get<Placed::Lines>(box_piece.v).story = StoryRef::part(part);
    std::get<Placed::Lines>(box_piece.v).path = {0};
    page.items = {turned, box_piece};

    auto items = page_display(f.env.doc, page, f.opt);
    ASSERT_EQ(items.size(), 2u);
    const auto* t = items[0].as<Draw::Turned>();
    ASSERT_TRUE(t);
    EXPECT_EQ(t->turn, 1);
    // The group carries the offset to the piece's place at x 50, and its children are drawn from x
    // 0. Had the children kept their page position, the offset would apply twice.
    EXPECT_FLOAT_EQ(t->dx, 50);
    const auto* run = t->children.at(0).as<Draw::Glyphs>();
    ASSERT_TRUE(run);
    EXPECT_FALSE(run->link) << "turned runs lose their links";
    EXPECT_NEAR(run->glyphs[0].x, 0, 0.01) << "drawn at the origin";

    // Names the shape in the body, not the text box. page_display() has to go from the shape to
    // its part and leave out the pieces of that story, while the turned body piece stays.
    f.opt.hidden_object = ObjectPos{StoryRef::body(), {0}, 0};
    items = page_display(f.env.doc, page, f.opt);
    ASSERT_EQ(items.size(), 1u) << "the hidden shape's text is left out";
    EXPECT_TRUE(items[0].as<Draw::Turned>());
}

// Linked text boxes carry one story, laid out under the chain's first box:
// hiding the shape of a later box leaves that story out too.
TEST(DisplayPage, HiddenTextBoxOfAChainHidesTheChainsText) {
    Fixture f;
    f.add(text_para("ab"));
    f.d = f.env.run();
    auto page = f.d.pages[0];
    const auto first = f.env.doc.add_part(scribola_doc::PartKind::TextBox, {});
    f.env.doc.parts[first].blocks.push_back(scribola_doc::BlockRef(scribola_doc::Block(text_para("zz"))));
    const auto second = f.env.doc.add_part(scribola_doc::PartKind::TextBox, {});
    // Links the two parts: the text is in first, and the shape below holds only second. Hiding
    // works only if the chain is followed from the piece's story on to the hidden shape's.
    f.env.doc.parts[first].next = second;
    Paragraph anchor = *f.env.doc.body[0]->para();
    InlineObject::Shape shape;
    shape.story = second;
    shape.float_.wrap = scribola_doc::para::WrapMode::Square;
    (void)anchor.insert_object(0, InlineObject(shape), round_page::chars());
    f.env.doc.body[0] = scribola_doc::BlockRef(scribola_doc::Block(anchor));
    auto chain_piece = page.items.front();
    std::get<Placed::Lines>(chain_piece.v).story = StoryRef::part(first);
    std::get<Placed::Lines>(chain_piece.v).path = {0};
    page.items = {page.items.front(), chain_piece};
    // Both pieces must show before the shape is hidden; otherwise the count of 1 below would prove
    // nothing.
    ASSERT_EQ(page_display(f.env.doc, page, f.opt).size(), 2u);

    f.opt.hidden_object = ObjectPos{StoryRef::body(), {0}, 0};
    const auto items = page_display(f.env.doc, page, f.opt);
    EXPECT_EQ(items.size(), 1u) << "the chain's text is left out with the hidden box";
}

TEST(DisplayPage, AFloatingGroupClipsItsMembersToItsBox) {
    // Without a canvas too, a floating group's members are drawn clipped to
    // the group's own box.
    Fixture f;
    Paragraph p = text_para("ab");
    InlineObject::Image member;
    member.media = "media/member.png";
    member.w = member.h = 10;
    InlineObject::Group g;
    // The group's inner size equals its outer size, so its members are not scaled. The 10 pt
    // picture at (30, 30) ends exactly at the group's corner, (40, 40).
    g.w = g.h = g.ch_w = g.ch_h = 40;
    g.float_.wrap = scribola_doc::para::WrapMode::Square;
    g.children.push_back({30, 30, InlineObject(member)});
    (void)p.insert_object(0, InlineObject(std::move(g)), round_page::chars());
    f.add(p);
    f.d = f.env.run();
    auto page = f.d.pages[0];
    Placed::Object *rec = nullptr;
    for (auto &it : page.items)
        if (auto *o = std::get_if<Placed::Object>(&it.v)) rec = o;
    ASSERT_TRUE(rec);
    // Fixes the box by hand, as the expected clip must match it and not the place the layout
    // found.
    rec->x = 70, rec->y = 100, rec->w = 40, rec->h = 40;
    const auto items = page_display(f.env.doc, page, f.opt);
    const auto clips = all<Draw::Clipped>(items);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0]->clip, (Box{70, 100, 40, 40}));
    EXPECT_EQ(all<Draw::Picture>(clips[0]->children).size(), 1u);
}

TEST(DisplayPage, HostileObjectsInARealLayout) {
    Fixture f;
    Paragraph p = text_para("ab");
    InlineObject::Image huge;
    huge.media = "media/huge.png";
    huge.w = huge.h = 30000;
    InlineObject::Image odd = huge;
    // Neither size is a number that can be laid out, and the angle and an effect value are NaN
    // too. Each must be caught before it reaches a coordinate.
    odd.w = std::nanf(""), odd.h = -std::numeric_limits<float>::infinity();
    odd.float_.rot = std::nanf(""), odd.float_.effect[0] = std::nanf("");
    InlineObject nested = InlineObject(huge);
    // Wraps the huge picture in 200 groups, each moved into the next. Code that walks down the
    // groups meets a NaN box, a giant offset and a giant angle at each level.
    for (int i = 0; i < 200; ++i) {
        InlineObject::Group g;
        g.w = g.h = g.ch_w = g.ch_h = std::nanf("");
        g.float_.rot = 1e30f;
        g.children.push_back({std::nanf(""), 1e30f, std::move(nested)});
        nested = InlineObject(std::move(g));
    }
    (void)p.insert_object(1, InlineObject(huge), round_page::chars());
    (void)p.insert_object(0, InlineObject(odd), round_page::chars());
    (void)p.insert_object(0, std::move(nested), round_page::chars());
    f.add(p);
    f.opt.show_all_marks = true;
    const auto items = f.page();
    std::size_t shown = 0;
    // How many pictures survive is left open, but those that do need usable boxes. A NaN width or
    // height fails the >= 0 test as well, since comparisons with NaN are false.
    for (const auto* pic : all<Draw::Picture>(items)) {
        ++shown;
        EXPECT_TRUE(std::isfinite(pic->rect.x) && std::isfinite(pic->rect.y)) << pic->data;
        EXPECT_TRUE(pic->rect.width >= 0 && pic->rect.height >= 0) << pic->data;
    }
    EXPECT_GE(shown, 1u);
    const std::string text = shown_text(items);
    // The bad objects stand before "a" and between the letters, so both letters show only if
    // drawing carries on past them.
    EXPECT_NE(text.find('a'), std::string::npos);
    EXPECT_NE(text.find('b'), std::string::npos);
}

TEST(DisplayPage, ItemsOfALineComeInDrawingOrder) {
    Fixture f;
    Paragraph p = text_para("ab cd");
    (void)p.format(0, 2,
                   [](CharProps& c) { c.highlight = scribola_doc::props::Highlight::Yellow; });
    (void)p.format(3, 5,
                   [](CharProps& c) { c.underline = scribola_doc::props::Underline::Single; });
    InlineObject::Image im;
    im.media = "m";
    im.w = im.h = 5;
    (void)p.insert_object(2, InlineObject(im), round_page::chars());
    (void)p.insert_object(0, InlineObject(InlineObject::CommentStart{1}), round_page::chars());
    f.add(p);
    f.opt.show_comments = true;
    f.opt.show_all_marks = true;
    const auto items = f.page();
    // Neighbouring items of one kind count once, so the test checks the order of kinds and not the
    // number of items.
    std::vector<std::size_t> kinds;
    for (const auto& d : items)
        if (kinds.empty() || kinds.back() != d.v.index())
            kinds.push_back(d.v.index());
    // Comment shading and highlights (rectangles), runs each followed by its
    // underline, the picture, then the marks.
    const std::vector<std::size_t> expect = {1, 0, 2, 3, 8};
    EXPECT_EQ(kinds, expect);
}

TEST(DisplayPage, ListLabelsCapitalsAndSymbolFonts) {
    Fixture f;
    using scribola_doc::numbering::ListKind;
    const auto numbered =
        f.env.doc.numbering.mut().try_add_levels(std::nullopt, levels_for(ListKind(ListKind::Numbered)));
    ASSERT_TRUE(numbered);
    Paragraph item = text_para("ab");
    // Refers to the list definition added above, at level 0. It is the first item of that list,
    // hence the label "1.".
    item.props.numbering = scribola_doc::props::NumRef{*numbered, 0};
    f.add(item);
    f.add(formatted(text_para("ab"), 0, 2, [](CharProps& c) { c.caps = true; }));
    f.add(formatted(text_para("J"), 0, 1, [](CharProps& c) { c.font = "Wingdings"; }));
    const auto items = f.page();
    const auto runs = all<Draw::Glyphs>(items);
    // One run per paragraph, and one more for the label.
    ASSERT_EQ(runs.size(), 4u);
    EXPECT_EQ(runs[0]->text, "1.") << "the label first, with its own text";
    EXPECT_TRUE(runs[0]->glyph_text.empty());
    const auto& label = *f.lines(0).layout->label;
    // Three offsets add up: the body's edge, the label within the paragraph and the glyph within
    // the label.
    EXPECT_NEAR(runs[0]->glyphs[0].x, 50 + label.x + label.glyphs[0].x, 0.01);
    EXPECT_EQ(runs[1]->text, "ab");
    EXPECT_EQ(runs[2]->text, "AB") << "capitals show in the searchable text";
    // The run's text is the mapped character, since a plain "J" would say something other than
    // what the symbol font shows.
    EXPECT_EQ(runs[3]->text, scribola_doc::symbol_fonts::map_text("Wingdings", "J"));
    EXPECT_NE(runs[3]->text, "J");
}

TEST(DisplayPage, HyphensAndSquigglesFromTheLayout) {
    Fixture f;
    f.add(text_para("abcd efgh"));
    f.page();
    // The laid-out paragraph, given a line-end hyphen and two proofing marks.
    auto lay = *f.lines(0).layout;
    auto& line = lay.lines[0];
    // Sets the style run, glyph id and width that the hyphen is drawn with. The positions stay as
    // they were, so the line's end is taken to include the 3 pt.
    line.hyphenated = 1, line.hyphen_run = 0, line.hyphen_id = 7, line.hyphen_width = 3;
    // Each mark gives a start, an end and a kind. Kind 0 comes out as a red wave under "abcd",
    // from 50 to 70, and kind 1 as a blue double line that starts under "efgh" at 75.
    lay.marks = {{0, 4, 0}, {5, 9, 1}};
    std::vector<Draw> out;
    para_lines(f.env.doc, StoryRef::body(), {0}, lay, 0, 1, f.opt, 50, 50, 1, false, out);
    const auto runs = all<Draw::Glyphs>(out);
    ASSERT_EQ(runs.size(), 2u);
    // The hyphen follows the line's text, so that the words read from the
    // page (a PDF's text, a screen reader) end with it.
    EXPECT_EQ(runs[0]->text, "abcd efgh");
    EXPECT_EQ(runs[1]->text, "-");
    EXPECT_EQ(runs[1]->glyphs.at(0).id, 7u);
    // The hyphen ends where the line does: the nine characters reach 95, so it starts at 92.
    EXPECT_NEAR(runs[1]->glyphs[0].x, 50 + line.positions.back() - 3, 0.01);
    const auto segs = all<Draw::LineSeg>(out);
    ASSERT_EQ(segs.size(), 2u);
    const float b = 50 + line.baseline - line.top;
    EXPECT_EQ(segs[0]->style, LineStyle::Wave);
    EXPECT_EQ(segs[0]->color, (Rgb{0xE0, 0x24, 0x24}));
    EXPECT_NEAR(segs[0]->from.y, b + 2.5f, 0.01);
    EXPECT_NEAR(segs[0]->to.x, 70, 0.01);
    EXPECT_EQ(segs[1]->style, LineStyle::Double);
    EXPECT_EQ(segs[1]->color, (Rgb{0x2B, 0x57, 0xC0}));
    EXPECT_NEAR(segs[1]->from.x, 75, 0.01);
}

// Text with effects is drawn as its outlines, unless its glyphs must stay:
// hash-marked deletions, upright characters of vertical text, colour glyphs.
// Synthetic bold widens the outline, which has no bold of its own.
TEST(DisplayPage, EffectsOutlinesAndWhereTheGlyphsStay) {
    Fixture f;
    f.env.doc.revisions.mut().resize(1);
    f.env.doc.revisions.mut()[0].kind = scribola_doc::Revision::Kind::Delete;
    f.add(text_para("ab"));
    f.page();
    const auto lay = *f.lines(0).layout;
    auto emoji_bytes =
        scribola_fonts::fontdb::read_font_file("/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf");
    ASSERT_TRUE(emoji_bytes) << "the colour emoji font is missing";
    // The face is built over these bytes, so they are held in a static owner next to the static
    // face. A second run of the test in one process reads the file again but keeps using the first
    // face.
    static const auto owner = std::make_shared<const std::string>(std::move(*emoji_bytes));
    static const auto emoji = scribola_fonts::fontdb::build_face({*owner, owner}, 0, "Noto Color Emoji",
                                                                "Regular", "Noto Color Emoji", {});
    ASSERT_TRUE(emoji && emoji->has_color_glyphs());
    scribola_doc::wordart::TextEffects red_fill;
    red_fill.fill = scribola_doc::wordart::TextFill{scribola_doc::wordart::TextFill::Solid{Rgb{200, 0, 0}, 0}};
    const std::string ideograph_b = std::string("\xE6\x97\xA5") + "b";

    // The defaults describe plain outlined text: a black outline 0.5 pt wide and no fill of its
    // own. Each row changes only what it is about.
    struct Case {
        const char* name = "";
        bool fake_bold = false, upright = false, colour_face = false, hash_deleted = false;
        std::optional<std::string> shown; // text shown in place of the paragraph's
        bool red_fill_only = false;       // effects of a solid fill, no outline
        bool outlined = true;
        std::optional<Rgb> outline_color = Rgb{0, 0, 0};
        float outline_width = 0.5f;
    };
    const auto row = [](const char* name, const std::function<void(Case&)>& set) {
        Case c;
        c.name = name;
        set(c);
        return c;
    };
    // Synthetic bold adds 0.3 pt at this size: 0.5 becomes 0.8, and text with only a fill gets an
    // outline of 0.3 in the fill's colour. In vertical text one ideograph is enough to keep the
    // run as glyphs, although a Latin letter follows it.
    const std::vector<Case> cases = {
        row("an outline", [](Case&) {}),
        row("synthetic bold widens it", [](Case& c) { c.fake_bold = true, c.outline_width = 0.8f; }),
        row("a solid fill gets an outline of its colour under synthetic bold",
            [](Case& c) {
                c.fake_bold = c.red_fill_only = true;
                c.outline_color = Rgb{200, 0, 0}, c.outline_width = 0.3f;
            }),
        row("Latin text of vertical text", [](Case& c) { c.upright = true; }),
        row("ideographs of vertical text stand upright as glyphs",
            [&](Case& c) { c.upright = true, c.shown = ideograph_b, c.outlined = false; }),
        row("ideographs of upright text", [&](Case& c) { c.shown = ideograph_b; }),
        row("colour glyphs", [](Case& c) { c.colour_face = true, c.outlined = false; }),
        row("a hash-marked deletion", [](Case& c) { c.hash_deleted = true, c.outlined = false; }),
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto l = lay;
        // The resolved properties are shared with lay, so each row changes a copy of its own.
        // Otherwise the deletion or the fill of one row would show up in the next.
        auto props = std::make_shared<scribola_doc::resolve::ResolvedChar>(*l.style_runs[0].props);
        if (c.red_fill_only)
            props->text_effects = red_fill;
        else
            props->outline = true;
        if (c.hash_deleted)
            props->del = 0u;
        l.style_runs[0].props = props;
        l.style_runs[0].fake_bold = c.fake_bold;
        if (c.colour_face)
            l.style_runs[0].face = emoji.get();
        if (c.shown)
            l.inline_texts = {{*c.shown, 0, {}}};
        auto opt = f.opt;
        // Set for each row, but it matters only to the one whose run carries a deletion.
        opt.delete_mark = DeleteMark::Hash;
        std::vector<Draw> out;
        para_lines(f.env.doc, StoryRef::body(), {0}, l, 0, 1, opt, 50, 50, 1, c.upright, out);
        const auto paths = all<Draw::ArtPath>(out);
        const auto runs = all<Draw::Glyphs>(out);
        // The glyph run is there whether or not an outline is drawn. Only its alpha tells the
        // cases apart: 1 when the glyphs are what is seen, 0 when the outline stands in for them.
        ASSERT_EQ(runs.size(), 1u) << c.name;
        if (!c.outlined) {
            EXPECT_TRUE(paths.empty()) << c.name;
            EXPECT_FLOAT_EQ(runs[0]->alpha, 1) << c.name;
            continue;
        }
        ASSERT_EQ(paths.size(), 1u) << c.name;
        EXPECT_FLOAT_EQ(runs[0]->alpha, 0) << c.name << ": the glyphs stay, unseen, for their text";
        ASSERT_TRUE(paths[0]->effects.outline) << c.name;
        EXPECT_EQ(paths[0]->effects.outline->color, c.outline_color) << c.name;
        EXPECT_NEAR(paths[0]->effects.outline->width, c.outline_width, 1e-5) << c.name;
    }
}

// Text shown in place of the paragraph's own (field results and the like).
TEST(DisplayPage, OverrideTextAndItsGlyphRanges) {
    Fixture f;
    f.add(text_para("ab"));
    f.page();
    auto lay = *f.lines(0).layout;
    // The rewrite below needs both clusters, one per letter.
    ASSERT_GE(lay.clusters.size(), 2u);
    // Cluster 0 draws two glyphs, cluster 1 none.
    lay.clusters.rewrite([](auto &cl) {
        cl[0].first_glyph = 0, cl[0].end_glyph = 2;
        cl[1].first_glyph = cl[1].end_glyph = 2;
    });
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        bool caps;
        std::string shown;
        std::vector<Draw::Range> glyph_text;
    };
    // The new text replaces cluster 0, and the "b" of cluster 1 follows it. Without ranges, glyph
    // 0 takes "X" and glyph 1 the rest, 1 to 3. As "b" has no glyph, the last range grows over it
    // to 4. With the entry's own ranges, 2 to 3 grows to 2 to 4 in the same way.
    const std::vector<Case> cases = {
        {"one character each", "XYZ", {}, false, "XYZb", {{0, 1}, {1, 4}}},
        {"the entry's own ranges", "XYZ", {{0, 2}, {2, 3}}, false, "XYZb", {{0, 2}, {2, 4}}},
        // Both glyphs start at the one character; the glyphless "b" after
        // them joins every glyph of that start.
        {"capitals keep one character", "\xC3\x9F", {}, true, "SB", {{0, 2}, {0, 2}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto l = lay;
        // The entry names its text, the cluster it stands for and the text range of each glyph; an
        // empty list leaves the ranges to be worked out.
        l.inline_texts = {{c.text, 0, c.ranges}};
        auto props = std::make_shared<scribola_doc::resolve::ResolvedChar>(*l.style_runs[0].props);
        props->caps = c.caps;
        l.style_runs[0].props = props;
        std::vector<Draw> out;
        para_lines(f.env.doc, StoryRef::body(), {0}, l, 0, 1, f.opt, 50, 50, 1, false, out);
        const auto runs = all<Draw::Glyphs>(out);
        ASSERT_EQ(runs.size(), 1u) << c.name;
        EXPECT_EQ(runs[0]->text, c.shown) << c.name;
        EXPECT_EQ(runs[0]->glyph_text, c.glyph_text) << c.name;
    }
}

// Enclosures of EQ fields and ruby text drawn beside a line's clusters.
TEST(DisplayPage, EnclosuresAndRubyText) {
    using ResolvedCharT = scribola_doc::resolve::ResolvedChar;
    using scribola_doc::drawing::ShapeKind;
    using scribola_doc::props::TextColor;
    Fixture f;
    f.add(text_para("ab"));
    f.page();
    const auto base = *f.lines(0).layout;
    ASSERT_GE(base.clusters.size(), 2u);
    ASSERT_EQ(base.style_runs.size(), 1u);
    const float baseline = 50 + base.lines[0].baseline - base.lines[0].top;
    // Takes the layout by value and gives it new properties, so base stays plain for the cases
    // that follow. A shift raises the run above the baseline.
    auto with_run = [](scribola_layout::para::ParaLayout l, float shift, const std::function<void(ResolvedCharT&)>& f) {
        auto props = std::make_shared<ResolvedCharT>(*l.style_runs[0].props);
        f(*props);
        l.style_runs[0].props = props;
        l.style_runs[0].shift = shift;
        return l;
    };

    // Around cluster 1 ("b", 5 pt from the piece's left edge at 50).
    struct Enc {
        const char* name;
        scribola_layout::para::Enclosed en;
        std::optional<Rgb> color;
        float shift;
        Draw::Shape shape;
    };
    const auto shape = [](Box r, Rgb stroke, float width, ShapeKind kind) {
        Draw::Shape s;
        s.rect = r, s.stroke = stroke, s.stroke_width = width, s.kind = kind;
        return s;
    };
    // An enclosure gives its left edge from the cluster, its rise above the baseline, width,
    // height, stroke and kind. The circle starts at 55 - 1 = 54 and its top is 9 above the
    // baseline. The square's rise of 2 adds to the run's shift of 3, so 5. A negative or NaN size
    // becomes 0.
    const std::vector<Enc> encs = {
        {"a circle in the run's colour", {-1, 9, 7, 11, 0.75f, 2}, Rgb{200, 0, 0}, 0,
         shape({54, baseline - 9, 7, 11}, {200, 0, 0}, 0.75f, ShapeKind::Ellipse)},
        {"a raised square in the default colour", {0, 2, 5, 4, 1, 0}, std::nullopt, 3,
         shape({55, baseline - 5, 5, 4}, {0, 0, 0}, 1, ShapeKind::Rectangle)},
        {"a diamond of negative size", {1, 0, -3, std::nanf(""), 0.5f, 6}, std::nullopt, 0,
         shape({56, baseline, 0, 0}, {0, 0, 0}, 0.5f, ShapeKind::Diamond)},
        {"a triangle", {0, 0, 5, 5, 0.25f, 4}, Rgb{0, 0, 255}, 0,
         shape({55, baseline, 5, 5}, {0, 0, 255}, 0.25f, ShapeKind::Triangle)},
    };
    for (const auto& c : encs) {
        TEST_ROW(encs, c);
        auto l = with_run(base, c.shift, [&](ResolvedCharT& p) {
            p.color = c.color ? TextColor::of(*c.color) : TextColor::automatic();
        });
        // The 1 is the cluster index, so the offsets count from 55, where "b" starts.
        l.enclosures.push_back({1, c.en});
        std::vector<Draw> out;
        para_lines(f.env.doc, StoryRef::body(), {0}, l, 0, 1, f.opt, 50, 50, 1, false, out);
        const auto shapes = all<Draw::Shape>(out);
        ASSERT_EQ(shapes.size(), 1u);
        EXPECT_EQ(*shapes[0], c.shape);
    }

    // Ruby over cluster 0 whose glyphs use two layout runs.
    struct Ruby {
        const char* name;
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        bool deleted, markup;
        std::vector<std::vector<Draw::Range>> glyph_text; // per Glyphs item drawn
    };
    // Three ruby glyphs in two style runs make two items, and the list of ranges is shared out
    // between them in glyph order. Two ranges are used up by the first item and leave the second
    // with none. Ruby over deleted text goes with that text when markup is hidden.
    const std::vector<Ruby> rubies = {
        {"a range per glyph", {{0, 1}, {1, 2}, {2, 3}}, false, false, {{{0, 1}, {1, 2}}, {{2, 3}}}},
        {"a range list ending inside the second group", {{0, 1}, {1, 2}}, false, false, {{{0, 1}, {1, 2}}, {}}},
        {"over deleted text with markup shown", {}, true, true, {{}, {}}},
        {"over deleted text with markup hidden", {}, true, false, {}},
    };
    for (const auto& c : rubies) {
        TEST_ROW(rubies, c);
        auto l = with_run(base, 2, [&](ResolvedCharT& p) {
            if (c.deleted) p.del = 0;
        });
        // A second style run of half the size, with the plain properties of base. It carries no
        // deletion itself, so in the hidden case its glyph must go because of the text below the
        // ruby.
        auto small = l.style_runs[0];
        small.size = 5;
        small.props = std::make_shared<ResolvedCharT>(*base.style_runs[0].props);
        l.style_runs.push_back(small);
        // Each glyph names its style run, then its id and its offsets to the right and upwards.
        // The last number, 8, is how far the ruby stands above the text.
        l.rubies.push_back({{{0, {7, 0, 0}}, {0, {8, 3, 1}}, {1, {9, 6, 0}}}, "xyz", c.ranges, 0, 8});
        auto opt = f.opt;
        opt.show_markup = c.markup;
        std::vector<Draw> out;
        para_lines(f.env.doc, StoryRef::body(), {0}, l, 0, 1, opt, 50, 50, 1, false, out);
        std::vector<const Draw::Glyphs*> runs;
        for (const auto* g : all<Draw::Glyphs>(out))
            if (g->text == "xyz") runs.push_back(g);
        ASSERT_EQ(runs.size(), c.glyph_text.size());
        for (std::size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i]->glyph_text, c.glyph_text[i]) << i;
        if (runs.size() != 2) continue;
        // The rise of 8 adds to the run's shift of 2. Glyph 8 is a further 1 pt up and 3 pt to the
        // right, which puts it at x 53.
        const float y0 = baseline - 2 - 8;
        ASSERT_EQ(runs[0]->glyphs.size(), 2u);
        ASSERT_EQ(runs[1]->glyphs.size(), 1u);
        EXPECT_EQ(runs[0]->glyphs[1].id, 8u);
        EXPECT_FLOAT_EQ(runs[0]->glyphs[1].x, 53);
        EXPECT_FLOAT_EQ(runs[0]->glyphs[1].y, y0 - 1);
        EXPECT_FLOAT_EQ(runs[0]->size, 10);
        EXPECT_FLOAT_EQ(runs[1]->size, 5);
        EXPECT_FLOAT_EQ(runs[1]->glyphs[0].x, 56);
    }
}

// Layouts no paragraph layout makes: not finite, out of range, huge.
TEST(DisplayPage, HostileLayoutsDrawWithoutFailing) {
    const auto* face = round_face();
    ASSERT_NE(face, nullptr);
    auto props = std::make_shared<scribola_doc::resolve::ResolvedChar>();
    props->underline = scribola_doc::props::Underline::Single;
    scribola_layout::para::ParaLayout lay;
    // The only style run, so the run indices 7, 40, 5 and 2 used below all point past the end.
    lay.style_runs.push_back({face, props, 10, 8, 2, 0, 0, 0, 0});
    const float nan = std::nanf("");
    // A tab a million points wide under a dot leader.
    using scribola_layout::para::ClusterKind;
    std::vector<scribola_layout::para::Cluster> cl;
    cl.push_back({.kind = ClusterKind::Tab, .start = 0, .end = 1, .width = 1e6f});
    // Clusters pointing past the glyphs, runs and objects.
    cl.push_back({.kind = ClusterKind::Text, .start = 1, .end = 9, .width = nan, .style_run = 7, .first_glyph = 5,
                  .end_glyph = 900});
    cl.push_back({.kind = ClusterKind::Object, .start = 1, .end = 2, .width = nan});
    cl.push_back({.kind = ClusterKind::Object, .start = 1, .end = 2, .width = 1e30f});
    lay.clusters = cl;
    lay.cluster_boxes = {{2, 99, nan, 0}, {3, 0, 1e30f, nan}};
    scribola_layout::para::Line line;
    // There are four clusters, so a loop up to line.end without a check would read beyond them.
    line.first = 0, line.end = 9; // past the clusters
    line.positions = {0, 1e6f, nan, nan, 1e30f, 5};
    // The first leader belongs to the wide tab, the second names a text cluster and the third a
    // cluster that does not exist.
    line.leaders = {{0, 1}, {1, 4}, {77, 1}};
    line.top = nan, line.height = nan, line.baseline = nan, line.ending = 4;
    line.hyphenated = 1, line.hyphen_run = 40;
    lay.lines.push_back(line);
    lay.marks.push_back({0, 100, 0});
    lay.enclosures.push_back({1, {}});
    lay.rubies.push_back({{{5, {1, 0, 0}}}, "r", {}, 2, nan});

    scribola_doc::Document doc = scribola_doc::Document::new_();
    DisplayOptions opt;
    opt.show_all_marks = opt.show_comments = true;
    std::vector<Draw> out;
    para_lines(doc, StoryRef::body(), {0}, lay, 0, 5, opt, 0, 0, 1, false, out);
    para_lines(doc, StoryRef::part(77), {3, 1, 4}, lay, 0, 5, opt, nan, nan, 1, true, out);
    para_lines(doc, StoryRef::body(), {0}, lay, 3, 5, opt, 0, 0, 1, false, out);
    std::size_t leader_glyphs = 0;
    for (const auto* g : all<Draw::Glyphs>(out))
        if (g->text.empty())
            leader_glyphs = std::max(leader_glyphs, g->glyphs.size());
    // With a dot each 5 pt, the million points of the tab would take about 200000 glyphs.
    EXPECT_EQ(leader_glyphs, 2000u) << "a leader is never longer than 2000 glyphs";

    // A million tabs on one line, every mark shown.
    scribola_layout::para::ParaLayout tabs;
    tabs.style_runs = lay.style_runs;
    scribola_layout::para::Line wide;
    const std::size_t n = 1000000;
    tabs.clusters = std::vector<scribola_layout::para::Cluster>(n, {.kind = ClusterKind::Tab, .start = 0, .end = 1});
    wide.first = 0, wide.end = n;
    // Positions are edges, one more than there are clusters. With all of them at 0 no tab has any
    // width, so each of the million leaders comes out empty.
    wide.positions = std::vector<float>(n + 1, 0);
    wide.leaders.list().reserve(n);
    for (std::size_t i = 0; i < n; ++i)
        wide.leaders.emplace_back(i, 1);
    tabs.lines.push_back(std::move(wide));
    std::vector<Draw> many;
    // Tab marks would fill the list, so they are off here and an empty result speaks for the
    // leaders alone.
    opt.show_all_marks = false;
    para_lines(doc, StoryRef::body(), {0}, tabs, 0, 1, opt, 0, 0, 1, false, many);
    EXPECT_TRUE(many.empty()) << "no text, no glyphs, and no leader glyphs in tabs of no width";
}

} // namespace display_page_test
