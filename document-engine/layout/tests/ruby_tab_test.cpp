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
