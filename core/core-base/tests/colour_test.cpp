#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <array>

#include "core_base/colour.hpp"

// Primary, secondary and grey colours at the corners of each sixth of the
// circle, in both precisions, and hues past either end going round.
TEST(Colour, HslToRgbAtTheCornersOfTheCircle) {
    struct Case {
        double h, s, l;
        std::array<double, 3> rgb;
    };
    const Case cases[] = {
        {0, 1, 0.5, {1, 0, 0}},
        {1.0 / 3, 1, 0.5, {0, 1, 0}},
        {2.0 / 3, 1, 0.5, {0, 0, 1}},
        {0.5, 1, 0.5, {0, 1, 1}},
        {1.0 / 6, 1, 0.25, {0.5, 0.5, 0}},
        {0.25, 0, 0.4, {0.4, 0.4, 0.4}}, // no saturation: grey whatever the hue
        {0, 1, 1, {1, 1, 1}},
        {1, 1, 0.5, {1, 0, 0}},
        {-0.5, 1, 0.5, {0, 1, 1}},
        {1.5, 1, 0.5, {0, 1, 1}},
        {2.5, 1, 0.5, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        const auto d = core_base::hsl_to_rgb(c.h, c.s, c.l);
        const auto f = core_base::hsl_to_rgb(float(c.h), float(c.s), float(c.l));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(d[i], c.rgb[i], 1e-12) << c.h << " " << c.s << " " << c.l << " #" << i;
            EXPECT_NEAR(f[i], c.rgb[i], 1e-6) << c.h << " " << c.s << " " << c.l << " #" << i;
        }
    }
    static_assert(core_base::Rgba{} == core_base::Rgba{0, 0, 0, 0});
}
