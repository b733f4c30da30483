// Text effects of runs: read values cleaned into range and one effect laid
// over another.
#include "scribola_doc/wordart.hpp"

#include <variant>

#include "clamps.hpp"

namespace scribola_doc::wordart {

namespace {

using drawing_clamps::clamp_or;

template <class C> void take(std::optional<C> &a, const std::optional<C> &b) {
    if (b)
        a = b;
}

TextOutline clean(TextOutline o) {
    o.width = clamp_or(o.width, 0, 20, 0.75f);
    o.transparency = clamp_or(o.transparency, 0, 100);
    return o;
}
Reflection clean(Reflection r) {
    r.transparency = clamp_or(r.transparency, 0, 100, 50);
    r.size = clamp_or(r.size, 0, 100, 50);
    r.distance = clamp_or(r.distance, 0, 100);
    r.blur = clamp_or(r.blur, 0, 100);
    return r;
}

} // namespace

std::optional<TextFill> TextFill::sanitized() const {
    TextFill out = *this;
    if (auto *s = std::get_if<Solid>(&out.kind)) {
        s->transparency = clamp_or(s->transparency, 0, 100);
    } else if (auto *g = std::get_if<Gradient>(&out.kind)) {
        if (g->stops.empty())
            return std::nullopt;
        g->stops = drawing_clamps::gradient_stops(g->stops);
        g->angle = drawing_clamps::turn(g->angle, 0);
    }
    return out;
}

TextEffects &TextEffects::overlay(const TextEffects &o) {
    take(fill, o.fill);
    take(outline, o.outline);
    take(shadow, o.shadow);
    take(glow, o.glow);
    take(reflection, o.reflection);
    return *this;
}

TextEffects TextEffects::sanitized() const {
    TextEffects t;
    if (fill)
        t.fill = fill->sanitized();
    if (outline)
        t.outline = clean(*outline);
    if (shadow)
        t.shadow = shadow->sanitized();
    if (glow)
        t.glow = glow->sanitized();
    if (reflection)
        t.reflection = clean(*reflection);
    return t;
}

} // namespace scribola_doc::wordart
