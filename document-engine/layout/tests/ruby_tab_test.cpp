// Ruby text over its base and positional tabs on the line, worked out with
// the font of round metrics (at 10 pt every character is 5 pt wide).
#include "layout_fonts.hpp"
#include "round_page.hpp"

#include "scribola_doc/document.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_layout/cache.hpp"
#include "scribola_layout/fields.hpp"
#include "scribola_layout/para.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using scribola_doc::InlineObject;

struct Lay {
    std::shared_ptr<scribola_doc::Document> doc =
        std::make_shared<scribola_doc::Document>(scribola_doc::Document::new_());
    scribola_layout::LayoutCache cache;
    scribola_layout::fields::FieldCtx ctx;
    Lay() {
        layout_fonts::use_round_font();
        ctx.document = doc, ctx.cache = &cache;
    }
    std::shared_ptr<const scribola_layout::para::ParaLayout> operator()(const std::string &before, InlineObject obj,
                                                                       const std::string &after = "") {
        scribola_doc::Paragraph p = round_page::para(0, before + after);
        EXPECT_TRUE(p.insert_object(before.size(), std::move(obj), round_page::chars()));
        return cache.para(ctx, p, nullptr, {}, std::nullopt, 400);
    }
};

} // namespace

TEST(RubyOnTheLine, AlignsOverTheWiderOfBaseAndRuby) {
    Lay lay;
    // A 20 pt base under twelve ruby letters at half the size (2.5 pt each).
    struct Case {
        scribola_doc::para::RubyAlign align;
        float ruby_x, base_x;
    } cases[] = {
        {scribola_doc::para::RubyAlign::Center, 0, 5},
        {scribola_doc::para::RubyAlign::Left, 0, 0},
        {scribola_doc::para::RubyAlign::Right, 0, 10},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        InlineObject::Ruby r;
        r.base = "abcd", r.ruby = "abcdefghijkl", r.align = c.align;
        const auto L = lay("x", InlineObject(r));
        ASSERT_EQ(L->rubies.size(), 1u);
        const auto &ru = L->rubies[0];
        ASSERT_EQ(ru.glyphs.size(), 12u);
        EXPECT_NEAR(ru.glyphs[0].second.x, c.ruby_x, 1e-4) << int(c.align);
        EXPECT_NEAR(ru.glyphs[11].second.x, c.ruby_x + 27.5f, 1e-4);
        EXPECT_EQ(ru.ranges[11], (std::pair<std::uint64_t, std::uint64_t>{11, 12}));
        EXPECT_NEAR(ru.raise, 10, 1e-4); // the run size when none is given
        const auto &base = L->clusters[ru.base];
        EXPECT_NEAR(base.width, 30, 1e-4);
        EXPECT_NEAR(L->glyphs[base.first_glyph].x, c.base_x, 1e-4);
    }
    // A ruby narrower than its base is centred over it; the base stays.
    InlineObject::Ruby narrow;
    narrow.base = "abcd", narrow.ruby = "ab";
    const auto N = lay("x", InlineObject(narrow));
    EXPECT_NEAR(N->rubies[0].glyphs[0].second.x, 7.5, 1e-4);
    EXPECT_NEAR(N->clusters[N->rubies[0].base].width, 20, 1e-4);
}

// The ruby text keeps every property of its run (strike, highlight) under
// the ones the ruby sets of its own (underline, bold), at half the size.
TEST(RubyOnTheLine, RubyTextWearsItsRunsFormattingUnderItsOwn) {
    Lay lay;
    scribola_doc::CharProps run = round_page::chars();
    run.strike = true;
    run.highlight = scribola_doc::props::Highlight::Yellow;
    scribola_doc::Paragraph p = scribola_doc::Paragraph::with_text("x", run);
    p.mark = round_page::chars();
    p.props.style = "Normal";
    InlineObject::Ruby r;
    r.base = "ab", r.ruby = "cd";
    scribola_doc::CharProps own;
    own.underline = scribola_doc::props::Underline::Single;
    own.bold = true;
    r.props = own;
    ASSERT_TRUE(p.insert_object(1, InlineObject(r), run));
    const auto L = lay.cache.para(lay.ctx, p, nullptr, {}, std::nullopt, 400);
    ASSERT_EQ(L->rubies.size(), 1u);
    ASSERT_FALSE(L->rubies[0].glyphs.empty());
    const auto &small = *L->style_runs.at(L->rubies[0].glyphs[0].first).props;
    EXPECT_TRUE(small.strike);
    EXPECT_TRUE(small.highlight);
    EXPECT_EQ(small.underline, scribola_doc::props::Underline::Single);
    EXPECT_TRUE(small.bold);
    EXPECT_NEAR(small.size, 5, 1e-4);
    const auto &base = *L->style_runs.at(L->clusters[L->rubies[0].base].style_run).props;
    EXPECT_EQ(base.underline, scribola_doc::props::Underline::None);
    EXPECT_FALSE(base.bold);
}

// Content kept but not understood shows the text left in its place, as one
// unbreakable piece; the note separators keep their room of a rule.
TEST(OpaqueOnTheLine, ShowsItsFallbackText) {
    Lay lay;
    struct Case {
        const char *name;
        InlineObject::Opaque o;
        float width;
        bool glyphs;
    } cases[] = {
        {"docx", {"docx", "<w:r><w:object/></w:r>", "[graf]"}, 30, true},
        {"other", {"odt", "<draw:frame/>", "ab"}, 10, true},
        {"separator", {"docx", "<w:r><w:separator/></w:r>", ""}, 144, false},
        {"continuation", {"docx", "<w:r><w:continuationSeparator/></w:r>", ""}, 400, false},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        const auto L = lay("x", InlineObject(c.o), "y");
        std::size_t at = 0;
        while (at < L->clusters.size() && L->clusters[at].start != 1) ++at;
        ASSERT_LT(at, L->clusters.size());
        const auto &cl = L->clusters[at];
        EXPECT_EQ(cl.end, 4u); // the whole U+FFFC
        EXPECT_NEAR(cl.width, c.width, 1e-4);
        EXPECT_EQ(cl.end_glyph > cl.first_glyph, c.glyphs);
        EXPECT_EQ(L->cluster_ascent(at), 0); // a width only
    }
}

TEST(PositionalTabOnTheLine, StopsAtTheMarginItNames) {
    Lay lay;
    struct Case {
        scribola_doc::para::PTabAlign align;
        float x; // where "cd" starts
    } cases[] = {
        {scribola_doc::para::PTabAlign::Right, 390},
        {scribola_doc::para::PTabAlign::Center, 195},
    };
    for (const auto &c : cases) {
        TEST_ROW(cases, c);
        InlineObject::PositionalTab t;
        t.align = c.align;
        const auto L = lay("ab", InlineObject(t), "cd");
        ASSERT_EQ(L->positional_tabs.size(), 1u);
        ASSERT_EQ(L->lines.size(), 1u);
        const auto x = L->x_of(0, L->text_len - 2);
        ASSERT_TRUE(x);
        EXPECT_NEAR(*x, c.x, 1e-3) << int(c.align);
    }
}
