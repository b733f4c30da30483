// The four-number argument reader and the text-effect merge of one run.
#include <gtest/gtest.h>

#include "scribola_engine/effect_args.hpp"
#include "support.hpp"

using namespace scribola_engine::cmd::effect_args;
using scribola_doc::props::CharProps;
using scribola_doc::props::Rgb;
namespace wa = scribola_doc::wordart;

TEST(EffectArgs, FourNumbers) {
    using Four = std::array<float, 4>;
    EXPECT_EQ(four_numbers_arg(support::J(R"({"focus": [10, 20]})"), "focus", 50), (Four{10, 20, 50, 50}));
    EXPECT_EQ(four_numbers_arg(support::J(R"({"tile": ["a", 5, null, 7, 9]})"), "tile", 0), (Four{0, 5, 0, 7}));
    EXPECT_EQ(four_numbers_arg(support::J(R"({"tile": [-1.5]})"), "tile", 0), (Four{-1.5f, 0, 0, 0}));
    EXPECT_EQ(four_numbers_arg(support::J(R"({"tile": []})"), "tile", 3), (Four{3, 3, 3, 3}));
    EXPECT_FALSE(four_numbers_arg(support::J(R"({"tile": 5})"), "tile", 0));
    EXPECT_FALSE(four_numbers_arg(support::J(R"({"tile": "1,2"})"), "tile", 0));
    EXPECT_FALSE(four_numbers_arg(support::J("[1, 2]"), "tile", 0));
}

TEST(EffectArgs, MergeTextEffects) {
    const wa::TextFill red{wa::TextFill::Solid{Rgb{255, 0, 0}, 0}};
    const wa::TextFill blue{wa::TextFill::Solid{Rgb{0, 0, 255}, 0}};
    CharProps run;
    wa::TextEffects own;
    own.fill = red;
    own.outline = wa::TextOutline{};
    run.rare.mut().text_effects = own;

    // Only a glow given: the run keeps its other parts.
    TextEffectsChange glow;
    glow.glow = std::optional<wa::Glow>(wa::Glow{});
    CharProps a = run;
    merge_text_effects(glow, a);
    ASSERT_TRUE(a.rare->text_effects);
    EXPECT_TRUE(a.rare->text_effects->fill && a.rare->text_effects->outline && a.rare->text_effects->glow);
    // A run without effects gets the glow alone; a glow of size 0 leaves nothing.
    CharProps plain;
    merge_text_effects(glow, plain);
    ASSERT_TRUE(plain.rare->text_effects);
    EXPECT_FALSE(plain.rare->text_effects->fill);
    TextEffectsChange flat;
    wa::Glow none_glow;
    none_glow.size = 0;
    flat.glow = std::optional<wa::Glow>(none_glow);
    CharProps b;
    merge_text_effects(flat, b);
    EXPECT_FALSE(b.rare->text_effects);
    // A style replaces the run's effects as a whole, the given fill over it.
    TextEffectsChange styled;
    wa::TextEffects style;
    style.shadow = wa::Shadow{};
    style.fill = red;
    styled.style = style;
    styled.fill = std::optional<wa::TextFill>(blue);
    CharProps c = run;
    merge_text_effects(styled, c);
    ASSERT_TRUE(c.rare->text_effects);
    EXPECT_FALSE(c.rare->text_effects->outline);
    EXPECT_TRUE(c.rare->text_effects->shadow);
    EXPECT_EQ(c.rare->text_effects->fill, blue);
    // Clearing, and removing the only part, leave no effects.
    TextEffectsChange clear;
    clear.clear = true;
    CharProps d = run;
    merge_text_effects(clear, d);
    EXPECT_FALSE(d.rare->text_effects);
    TextEffectsChange drop;
    drop.fill = std::optional<wa::TextFill>();
    CharProps e;
    wa::TextEffects only_fill;
    only_fill.fill = red;
    e.rare.mut().text_effects = only_fill;
    merge_text_effects(drop, e);
    EXPECT_FALSE(e.rare->text_effects);
    // A gradient without stops cleans to no fill.
    TextEffectsChange empty_gradient;
    empty_gradient.fill = std::optional<wa::TextFill>(wa::TextFill{wa::TextFill::Gradient{}});
    CharProps f;
    merge_text_effects(empty_gradient, f);
    EXPECT_FALSE(f.rare->text_effects && f.rare->text_effects->fill);
}
