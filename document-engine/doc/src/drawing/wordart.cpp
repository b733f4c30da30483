// Text effects of runs: read values cleaned into range and one effect laid
// over another.
#include "scribola_doc/wordart.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_doc::wordart {

namespace {

template <class C> void take(std::optional<C> &a, const std::optional<C> &b) {
    if (b)
        a = b;
}
// The largest length a drawing takes, in points.
constexpr float kMaxLength = 1584;
float length(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, kMaxLength) : 0.0f;
}
float percent(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 100.0f) : 0.0f;
}
float angle(float v) {
    return std::isfinite(v) ? v : 0.0f;
}
void clean(GradStop &s) {
    s.pos = percent(s.pos);
    s.transparency = percent(s.transparency);
}
void clean(TextFill &f) {
    if (auto *s = std::get_if<SolidTextFill>(&f.kind)) {
        s->transparency = percent(s->transparency);
    } else if (auto *g = std::get_if<GradientTextFill>(&f.kind)) {
        for (auto &s : g->stops)
            clean(s);
        g->angle = angle(g->angle);
    }
}
void clean(TextOutline &o) {
    o.width = length(o.width);
    o.transparency = percent(o.transparency);
}
void clean(Shadow &s) {
    s.transparency = percent(s.transparency);
    s.blur = length(s.blur);
    s.distance = length(s.distance);
    s.angle = angle(s.angle);
}
void clean(Glow &g) {
    g.size = length(g.size);
    g.transparency = percent(g.transparency);
}
void clean(Reflection &r) {
    r.transparency = percent(r.transparency);
    r.size = percent(r.size);
    r.distance = length(r.distance);
    r.blur = length(r.blur);
}
template <class C> void clean(std::optional<C> &c) {
    if (c)
        clean(*c);
}

} // namespace

void TextEffects::overlay(const TextEffects &o) {
    take(fill, o.fill);
    take(outline, o.outline);
    take(shadow, o.shadow);
    take(glow, o.glow);
    take(reflection, o.reflection);
}

std::optional<TextEffects> TextEffects::sanitized() const {
    std::optional<TextEffects> t = *this;
    clean(t->fill);
    clean(t->outline);
    clean(t->shadow);
    clean(t->glow);
    clean(t->reflection);
    return t;
}

} // namespace scribola_doc::wordart
