#include "scribola_doc/shape_effects.hpp"
#include "scribola_doc/freeform.hpp"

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

TEST(ShapeEffectBands, ExtentOfShadowAndGlow) {
    effects::ShapeEffects e;
    e.shadow = effects::Shadow{};
    e.shadow->blur = 4;
    e.shadow->distance = 3;
    e.shadow->angle = 0;
    auto x = effects::extent(e);
    EXPECT_EQ(x, (std::array<float, 4>{0, 2, 5, 2}));
    e.glow = effects::Glow{};
    e.glow->size = 6;
    EXPECT_EQ(effects::extent(e), (std::array<float, 4>{6, 6, 6, 6}));
    e.shadow->angle = 45;
    e.glow.reset();
    x = effects::extent(e);
    EXPECT_FLOAT_EQ(x[2], 4.12f);
    EXPECT_FLOAT_EQ(x[0], 0);
    EXPECT_EQ(effects::extent({}), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(ShapeEffectBands, WrapOutlinesOfShapes) {
    using K = graphic::ShapeKind;
    for (K k : {K::Rectangle, K::Line, K::TextBox, K::Freeform, K::StraightConnector})
        EXPECT_FALSE(wrap::shape_outline(k, std::nullopt, 10, 10));
    auto ellipse = wrap::shape_outline(K::Ellipse, std::nullopt, 10, 10);
    ASSERT_TRUE(ellipse);
    EXPECT_EQ(ellipse->size(), 48u);
    EXPECT_FLOAT_EQ(ellipse->front().first, 1);
    EXPECT_FLOAT_EQ(ellipse->front().second, 0.5f);
    auto star = wrap::shape_outline(K::Star, std::nullopt, 10, 10);
    ASSERT_EQ(star->size(), 10u);
    EXPECT_NEAR((*star)[1].first, 0.617557, 1e-5);
    EXPECT_NEAR((*star)[1].second, 0.338197, 1e-5);
    EXPECT_EQ(wrap::shape_outline(K::Heart, std::nullopt, 10, 10)->size(), 40u);
    auto round = wrap::shape_outline(K::RoundedRectangle, std::nullopt, 100, 50);
    ASSERT_EQ(round->size(), 28u);
    EXPECT_NEAR(round->front().second, 1 - 0.16, 1e-6);
    EXPECT_NEAR(round->back().second, 0.16, 1e-6);
    EXPECT_NEAR(round->back().first, 1, 1e-6);
    auto half = wrap::shape_outline(K::RoundedRectangle, 90000u, 100, 50);
    EXPECT_NEAR(half->front().second, 0.5, 1e-6);
    EXPECT_EQ(wrap::shape_outline(K::ArrowUp, std::nullopt, 40, 200)->size(), 7u);
}

TEST(ShapeEffectBands, FreeformSanitized) {
    freeform::Freeform f;
    f.w = NAN;
    f.h = 2e6f;
    f.alpha = 3;
    f.paths.resize(300);
    auto s = f.sanitized();
    EXPECT_EQ(s.w, 0);
    EXPECT_EQ(s.h, 1e6f);
    EXPECT_EQ(s.alpha, 1);
    EXPECT_EQ(s.paths.size(), 256u);
    f.alpha = -0.5f;
    EXPECT_EQ(f.sanitized().alpha, 0);
    f.alpha = NAN;
    EXPECT_EQ(f.sanitized().alpha, 1);
}
