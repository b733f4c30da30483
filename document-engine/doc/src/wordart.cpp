/*
 * Layers one set of text effects over another, where an effect missing from the upper set leaves
 * the lower one in place, and makes copies whose sizes and alphas are finite and in range.
 */
#include "scribola_doc/wordart.hpp"

#include <algorithm>
#include <cmath>

namespace scribola_doc::wordart {

namespace {
void take(std::optional<EffectComponent> &a, const std::optional<EffectComponent> &b) {
    if (b)
        a = b;
}
std::optional<EffectComponent> clean(const std::optional<EffectComponent> &c) {
    if (!c)
        return std::nullopt;
    EffectComponent out = *c;
    // clamp lets a NaN through, so non-finite values are caught first: infinity gives 0, while
    // 2000 gives 1584.
    out.size = std::isfinite(out.size) ? std::clamp(out.size, 0.0f, 1584.0f) : 0.0f;
    out.alpha = std::isfinite(out.alpha) ? std::clamp(out.alpha, 0.0f, 100.0f) : 0.0f;
    return out;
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
    TextEffects t{clean(fill), clean(outline), clean(shadow), clean(glow), clean(reflection)};
    return t;
}

} // namespace scribola_doc::wordart
