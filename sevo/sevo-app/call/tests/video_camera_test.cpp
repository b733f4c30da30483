// The camera thread's choices: the format it asks a camera for, and the
// effect behind the code the device settings write.
#include "media/camera_choice.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

namespace {

using capture::CameraFormat;
using capture::PixelFormat;
using sevo_app::call::media::effect_code;
using sevo_app::call::media::effect_of;
using sevo_app::call::media::preferred_format;
using sevo_fx::background::BlurKind;
using sevo_fx::background::Effect;

// Both sides must match exactly, so 1280 × 800 is left out as 1920 × 1080 is, and the rate must be
// at least 30. When nothing fits the result is empty, not the nearest format, and the caller has
// to cope with that.
TEST(PreferredFormat, TakesJpegAtTheLowestRateOf720pAtThirtyOrMore) {
    struct Case {
        const char* name;
        std::vector<CameraFormat> listed;
        std::optional<CameraFormat> want;
    };
    const CameraFormat mjpeg30{1280, 720, 30, PixelFormat::Mjpeg}, mjpeg60{1280, 720, 60, PixelFormat::Mjpeg},
        yuyv30{1280, 720, 30, PixelFormat::Yuyv}, yuyv60{1280, 720, 60, PixelFormat::Yuyv},
        nv12_30{1280, 720, 30, PixelFormat::Nv12};
    // The order within each list matters: the wanted format is put last in the first two rows, so
    // taking the first that fits would fail them, while the tie is settled by position.
    const Case cases[] = {
        {"JPEG before raw, then the lower rate", {yuyv30, mjpeg60, mjpeg30}, mjpeg30},
        {"raw at the lower rate without JPEG", {yuyv60, yuyv30}, yuyv30},
        {"the first listed on a tie", {yuyv30, nv12_30}, yuyv30},
        {"25 fps is too slow", {{1280, 720, 25, PixelFormat::Mjpeg}, {640, 480, 30, PixelFormat::Mjpeg}}, std::nullopt},
        {"other sizes do not count", {{1920, 1080, 30, PixelFormat::Mjpeg}, {1280, 800, 30, PixelFormat::Yuyv}},
         std::nullopt},
        {"nothing listed", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(preferred_format(c.listed), c.want) << c.name;
    }
}

// The numbers are spelt out because the settings store them: a code that changed its meaning would
// give users another effect than they chose.
TEST(EffectCode, NumbersEachEffectAndBack) {
    const std::pair<Effect, std::uint8_t> known[] = {
        {Effect::none(), 0},
        {Effect::blur(BlurKind::Portrait), 1},
        {Effect::blur(BlurKind::Standard), 2},
        {Effect::colour(0), 3},
        {Effect::colour(1), 4},
        {Effect::colour(2), 5},
    };
    for (const auto& [effect, code] : known) {
        EXPECT_EQ(effect_code(effect), code);
        EXPECT_EQ(effect_of(code), effect);
    }
    // An effect outside the table is written as 0, and an unknown code is read as no effect. The
    // way there and back therefore holds only for 0 to 5: colour 3 comes back as none.
    EXPECT_EQ(effect_code(Effect{Effect::Kind::Blur, 2}), 0);
    EXPECT_EQ(effect_code(Effect::colour(3)), 0);
    EXPECT_EQ(effect_of(6), Effect::none());
    EXPECT_EQ(effect_of(255), Effect::none());
}

} // namespace
