#pragma once
// Small numeric helpers the table layout files share.
#include <cmath>

namespace scribola_layout::table {

// A fit or a place at the column top is judged within this.
inline constexpr float eps = 0.01f;
inline float fin(float v, float d = 0) { return std::isfinite(v) ? v : d; }
inline float pos(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

} // namespace scribola_layout::table
