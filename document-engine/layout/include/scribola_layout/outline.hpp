#pragma once
// The outline text wraps tightly around: a stored wrap polygon, a preset
// shape's outline, or the convex outline of a picture's opaque pixels, in
// unit coordinates of the frame.
#include <map>
#include <optional>
#include <string>

#include "scribola_layout/cache.hpp"

namespace scribola_doc::para {
struct InlineObject;
}

namespace scribola_layout {

using Media = std::map<std::string, scribola_doc::Shared<std::vector<std::uint8_t>>>;

// None for objects that do not wrap tightly or through, and whenever the
// frame rectangle serves (no stored polygon, a shape whose outline is its
// frame, a picture without transparency, one above 8192 pixels a side, one
// that fills its crop).
std::optional<Outline> picture_wrap_outline(const Media &media, LayoutCache &cache,
                                            const scribola_doc::para::InlineObject &object);

} // namespace scribola_layout
