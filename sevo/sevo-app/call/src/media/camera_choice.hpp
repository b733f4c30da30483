#pragma once
// The camera thread's choices: which 1280 × 720 format it switches to, and
// the background effect behind an effect code.
#include "capture/camera.hpp"
#include "sevo_fx/background.hpp"

#include <optional>
#include <vector>

namespace sevo_app::call::media {

// 1280 × 720 at 30 fps or more: MJPEG first, then the lowest rate, then the
// first listed; nothing when none qualifies.
std::optional<capture::CameraFormat> preferred_format(const std::vector<capture::CameraFormat>& formats);
// 0 none, 1 and 2 the blurs, 3 to 5 the colours; 0 for variants out of range.
std::uint8_t effect_code(const sevo_fx::background::Effect& effect);
sevo_fx::background::Effect effect_of(std::uint8_t code);

} // namespace sevo_app::call::media
