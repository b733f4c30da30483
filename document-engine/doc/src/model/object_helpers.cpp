// Services of inline objects: the placement and size of floating ones, the
// room their effects take, and new content controls.
#include "scribola_doc/object_helpers.hpp"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <variant>

namespace scribola_doc {

namespace para {

// Finds the placement record of images, graphics, shapes and groups, works out the room a floating
// object needs around it, and makes new content controls. The other two overloads go through this
// one, which also hands back the width and height. For other kinds of object it returns null and
// leaves w and h as the caller set them.
const Float* placement_of(const InlineObject& o, float& w, float& h) {
    if (const auto* i = o.as<InlineObject::Image>())
        return w = i->w, h = i->h, &i->float_;
    if (const auto* g = o.as<InlineObject::Graphic>())
        return w = g->w, h = g->h, &g->float_;
    if (const auto* s = o.as<InlineObject::Shape>())
        return w = s->w, h = s->h, &s->float_;
    if (const auto* g = o.as<InlineObject::Group>())
        return w = g->w, h = g->h, &g->float_;
    return nullptr;
}

const Float* placement_of(const InlineObject& o) {
    float w = 0, h = 0;
    return placement_of(o, w, h);
}

Float* placement_of(InlineObject& o) {
    // The cast is sound because the object came in as non-const.
    return const_cast<Float*>(placement_of(static_cast<const InlineObject&>(o)));
}

// NaN, infinite and negative extents count as 0, and larger ones stop at 1584, so callers can add
// the four values to a box without checking them.
std::array<float, 4> Float::effect_extent() const {
    std::array<float, 4> out{};
    for (std::size_t i = 0; i < 4; ++i)
        out[i] = std::isfinite(effect[i]) ? std::clamp(effect[i], 0.0f, 1584.0f) : 0.0f;
    return out;
}

// Gives half the difference between the upright box around the turned object and the object
// itself, across and down. A 100 by 40 object turned 90 degrees yields (-30, 30): the box is 30
// narrower on each side and 30 taller above and below.
std::pair<float, float> Float::spin_pad(float width, float height) const {
    float angle = spin().angle;
    if (angle >= 360.0f)
        angle = 0;
    const double rad = angle * 0.017453292;
    auto size = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 4000.0f) : 0.0f; };
    const double w = size(width), h = size(height);
    const double s = std::fabs(std::sin(rad)), c = std::fabs(std::cos(rad));
    return {static_cast<float>((c * w + s * h - w) / 2),
            static_cast<float>((s * w + c * h - h) / 2)};
}

} // namespace para

namespace control {

ContentControl new_control(ControlKind kind) {
    ContentControl c;
    c.placeholder_text = std::visit(
        [](const auto& k) -> std::string {
            using T = std::decay_t<decltype(k)>;
            if constexpr (std::is_same_v<T, ControlKind::ComboBox> ||
                          std::is_same_v<T, ControlKind::DropDown>)
                return "Pick an option.";
            else if constexpr (std::is_same_v<T, ControlKind::Date>)
                return "Pick a date.";
            else if constexpr (std::is_same_v<T, ControlKind::RichText> ||
                               std::is_same_v<T, ControlKind::Text> ||
                               std::is_same_v<T, ControlKind::Gallery>)
                return "Type here.";
            else
                return "";
        },
        kind.v);
    // Moved only after the visit above has read kind to choose the text.
    c.kind = std::move(kind);
    return c;
}

} // namespace control

} // namespace scribola_doc
