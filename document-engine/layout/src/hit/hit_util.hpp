#pragma once
// Small shared pieces of the hit-testing queries.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>

#include "scribola_layout/hit.hpp"

namespace scribola_layout::hit::detail {

inline float finite0(float v) { return std::isfinite(v) ? v : 0.0f; }

// A key that orders floats in their total order (NaN above infinity), so a
// NaN score never beats a real one.
inline std::int32_t total_key(float f) {
    std::int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i < 0 ? std::int32_t(i ^ 0x7fffffff) : i;
}

inline scribola_doc::Pos pos_in(scribola_doc::StoryRef story, const Path &path, std::uint64_t off) {
    return scribola_doc::Pos{story, scribola_doc::Path(path), std::size_t(off)};
}

// Whether a piece's record shows the story (a part must have the same id).
inline bool of_story(const Placed::Lines &l, scribola_doc::StoryRef story) {
    return l.story.is_body == story.is_body && (story.is_body || l.story.id == story.id);
}

// The line index holding the offset and the first piece showing it.
struct Located {
    Piece piece;
    std::size_t line = 0;
};
// The position under a point in turned lines: the line whose band across
// the text is nearest, then the caret stop along it.
std::optional<scribola_doc::Pos> turned_pos(const Placed::Lines &l, float x, float y);

std::optional<Located> locate(const DocLayout &layout, const scribola_doc::Pos &pos, std::size_t hint);

} // namespace scribola_layout::hit::detail
