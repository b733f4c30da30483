#include "scribola_doc/shape_effects.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace scribola_doc;

TEST(ShapeEffectBands, SoftLayersReachTheirOpacity) {
    auto one = effects::bands(0, 0.1f, 0.5f);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_FLOAT_EQ(one[0].first, 0.05f);
    EXPECT_FLOAT_EQ(one[0].second, 0.5f);
    auto wide = effects::bands(0, 30, 1);
    ASSERT_EQ(wide.size(), 12u);
    EXPECT_FLOAT_EQ(wide.front().first, 28.75f);
    EXPECT_FLOAT_EQ(wide.back().second, 1);
    EXPECT_EQ(effects::bands(0, 9, 1).size(), 6u);
    EXPECT_EQ(effects::bands(0, 1, 1).size(), 3u);
    // Painted over each other the layers cover alpha·i/n after band i.
    auto soft = effects::bands(-2, 2, 0.6f);
    double cover = 0;
    for (const auto& [offset, a] : soft) cover = cover + (1 - cover) * a;
    EXPECT_NEAR(cover, 0.6, 1e-5);
    EXPECT_TRUE(effects::bands(0, 5, 0).empty());
    EXPECT_TRUE(effects::bands(0, 5, NAN).empty());
}

TEST(ShapeEffectBands, SanitizedClampsAndDrops) {
    effects::ShapeEffects e;
    e.shadow = effects::Shadow{};
    e.shadow->angle = -90;
    e.shadow->blur = NAN;
    e.shadow->distance = 500;
    e.glow = effects::Glow{};
    e.glow->size = 0;
    e.soft_edge = INFINITY;
    auto s = effects::sanitized(e);
    ASSERT_TRUE(s.shadow);
    EXPECT_FLOAT_EQ(s.shadow->angle, 270);
    EXPECT_FLOAT_EQ(s.shadow->blur, 0);
    EXPECT_FLOAT_EQ(s.shadow->distance, 200);
    EXPECT_FALSE(s.glow);
    EXPECT_FALSE(s.soft_edge);
}

TEST(ShapeEffectBands, ArrowOutlines) {
    using K = graphic::ShapeKind;
    auto right = wrap::arrow_outline(K::Arrow, 100, 40);
    EXPECT_FLOAT_EQ(right[1].first, 0.8f); // the head takes 40·0.5/100 of the length
    EXPECT_EQ(right[3], (std::pair<float, float>{1, 0.5f}));
    auto up = wrap::arrow_outline(K::ArrowUp, 40, 0);
    EXPECT_EQ(up[3], (std::pair<float, float>{0.5f, 0}));
    EXPECT_FLOAT_EQ(up[1].second, 0.5f);
}
