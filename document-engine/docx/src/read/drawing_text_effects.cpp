// Word 2010 text effects of runs: fill, outline, shadow, glow and reflection.
#include <algorithm>
#include <cmath>

#include "read/drawing.hpp"
#include "read/props.hpp"
#include "scribola_docx/xml.hpp"

namespace scribola_docx::read {

namespace {

using scribola_doc::wordart::TextEffects;
using scribola_doc::wordart::TextFill;

// Read by read_w14_color when the document's own scheme has too few colours to reach the index a
// scheme name maps to.
const Rgb BUILT_IN_SCHEME[12] = {{0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF}, {0x0E, 0x28, 0x41}, {0xE8, 0xE8, 0xE8},
                                 {0x15, 0x60, 0x82}, {0xE9, 0x71, 0x32}, {0x19, 0x6B, 0x24}, {0x0F, 0x9E, 0xD5},
                                 {0xA0, 0x2B, 0x93}, {0x4E, 0xA7, 0x2E}, {0x46, 0x78, 0x86}, {0x96, 0x60, 0x7D}};

// Reads a length given in English Metric Units, 12700 to the point, and holds it within 0 to `hi`.
// A missing, unreadable or non-finite value becomes 0, so callers can store the result without
// checking it. The finite test has to come first because std::clamp would let a NaN through.
float w14_length(const El& el, std::string_view name, float hi) {
    auto v = measure_attr(el, name, 12700);
    return v && std::isfinite(*v) ? std::clamp(*v, 0.0f, hi) : 0.0f;
}

// Angles are stored in 60000ths of a degree, so 21,600,000 is a full turn. The C++ remainder keeps
// the sign of the dividend, hence the added turn: -5,400,000 becomes 16,200,000, which gives 270
// degrees. Missing or unreadable text gives 0.
float w14_angle(const El& el, std::string_view name) {
    std::int64_t a = xml::parse_number(el.attr(name).value_or("")).value_or(0) % 21'600'000;
    if (a < 0)
        a += 21'600'000;
    return static_cast<float>(static_cast<double>(a) / 60000.0);
}

} // namespace

// Takes the first RGB or scheme colour child of `parent` and then applies that colour's own
// children as modifiers. Nothing is returned when there is no such child, no value on it, or a
// value that cannot be resolved; each caller then picks its own fallback.
std::optional<Colour> read_w14_color(const El& parent, const std::vector<Rgb>& scheme) {
    const El* c = nullptr;
    for (const El* k : parent.elements())
        if (k->name == "w14:srgbClr" || k->name == "w14:schemeClr") {
            c = k;
            break;
        }
    auto v = c ? c->attr("w14:val") : std::nullopt;
    if (!v)
        return std::nullopt;
    std::optional<Rgb> rgb;
    if (c->name == "w14:srgbClr") {
        rgb = Rgb::parse(*v);
    } else if (auto i = scheme_colour_index(*v)) {
        // The document's scheme wins wherever it is long enough; a short or empty one falls back
        // to the built-in table entry by entry.
        rgb = *i < scheme.size() ? scheme[*i] : BUILT_IN_SCHEME[*i];
    }
    if (!rgb)
        return std::nullopt;
    Colour out{*rgb, 0};
    // Modifiers apply in document order, each to the colour left by the one before, so the order
    // of the children can change the result. Values are 100000ths: 75000 becomes 0.75. An alpha of
    // 40000 is stored directly as a transparency of 40, not as an opacity.
    for (const El* m : c->elements()) {
        double val = std::clamp(static_cast<double>(xml::parse_number(m->attr("w14:val").value_or("")).value_or(0)) /
                                    100000.0,
                                -10.0, 10.0);
        if (m->name == "w14:alpha")
            out.transparency = static_cast<float>(std::clamp(val, 0.0, 1.0) * 100);
        else if (m->name == "w14:lumMod")
            out.rgb = out.rgb.modified("lumMod", val);
        else if (m->name == "w14:lumOff")
            out.rgb = out.rgb.modified("lumOff", val);
    }
    return out;
}

// Accepts either a fill element itself or a parent holding one, since read_w14_effect calls it
// both ways; in a parent the first fill child counts. An explicit no-fill returns a value of its
// own, while an empty result means that no usable fill was found.
std::optional<TextFill> read_w14_fill(const El& el, const std::vector<Rgb>& scheme) {
    auto is_fill = [](std::string_view n) { return n == "w14:noFill" || n == "w14:solidFill" || n == "w14:gradFill"; };
    const El* f = is_fill(el.name) ? &el : nullptr;
    if (!f)
        for (const El* k : el.elements())
            if (is_fill(k->name)) {
                f = k;
                break;
            }
    if (!f)
        return std::nullopt;
    if (f->name == "w14:noFill")
        return TextFill{scribola_doc::wordart::NoTextFill{}};
    if (f->name == "w14:solidFill") {
        auto c = read_w14_color(*f, scheme);
        if (!c)
            return std::nullopt;
        return TextFill{scribola_doc::wordart::SolidTextFill{c->rgb, c->transparency}};
    }
    scribola_doc::wordart::GradientTextFill g;
    if (const El* list = f->child("w14:gsLst")) {
        std::size_t seen = 0;
        for (const El* gs : list->elements()) {
            if (gs->name != "w14:gs")
                continue;
            // The cap counts stop elements before their colours are read, so unreadable stops use
            // up places too: ten bad stops followed by a good one leave the gradient without
            // stops.
            if (++seen > 10)
                break;
            auto c = read_w14_color(*gs, scheme);
            if (!c)
                continue;
            // Positions are clamped to 0 to 100000 and stored as percentages, so 50000 becomes 50.
            // A missing position counts as 0.
            auto pos = std::clamp<std::int64_t>(xml::parse_number(gs->attr("w14:pos").value_or("")).value_or(0), 0, 100000);
            g.stops.push_back({static_cast<float>(static_cast<double>(pos) / 1000.0), c->rgb, c->transparency});
        }
    }
    const El* lin = f->child("w14:lin");
    // A gradient without a linear direction gets 90 degrees, whereas a w14:lin element lacking its
    // angle gets 0 from w14_angle.
    g.angle = lin ? w14_angle(*lin, "w14:ang") : 90.0f;
    return TextFill{std::move(g)}.sanitized();
}

// Turns one effect element into its slot in `fx` and leaves the other slots alone, so a caller can
// feed a run's elements one after another into the same object. A repeated element overwrites what
// the earlier one stored, and unknown names change nothing.
void read_w14_effect(const El& el, const std::vector<Rgb>& scheme, TextEffects& fx) {
    const std::string_view n = el.name;
    if (n == "w14:textFill") {
        fx.fill = read_w14_fill(el, scheme);
    } else if (n == "w14:textOutline") {
        scribola_doc::wordart::TextOutline o;
        o.transparency = 0;
        const El* fill = nullptr;
        for (const El* k : el.elements())
            if (k->name == "w14:noFill" || k->name == "w14:solidFill" || k->name == "w14:gradFill") {
                fill = k;
                break;
            }
        // A fill child that yields no colour, such as w14:noFill, must leave the outline's colour
        // empty. Black is used only when there is no fill child at all.
        if (fill) {
            o.color.reset();
            if (auto tf = read_w14_fill(*fill, scheme)) {
                if (const auto* s = std::get_if<scribola_doc::wordart::SolidTextFill>(&tf->kind)) {
                    o.color = s->color;
                    o.transparency = s->transparency;
                } else if (const auto* g = std::get_if<scribola_doc::wordart::GradientTextFill>(&tf->kind)) {
                    // An outline holds a single colour, so a gradient is reduced to its middle
                    // stop: index 1 of three stops, index 2 of four. The size test guards the
                    // index.
                    if (!g->stops.empty())
                        o.color = g->stops[g->stops.size() / 2].color;
                }
            }
        } else {
            o.color = Rgb{0, 0, 0};
        }
        o.width = w14_length(el, "w14:w", 2000);
        fx.outline = o;
    } else if (n == "w14:shadow") {
        scribola_doc::effects::Shadow s;
        if (auto c = read_w14_color(el, scheme)) {
            s.color = c->rgb;
            s.transparency = c->transparency;
        } else {
            s.color = Rgb{0, 0, 0};
            s.transparency = 60;
        }
        s.blur = w14_length(el, "w14:blurRad", 2000);
        s.distance = w14_length(el, "w14:dist", 2000);
        s.angle = w14_angle(el, "w14:dir");
        s.rot_with_shape = false;
        fx.shadow = s.sanitized();
    } else if (n == "w14:glow") {
        scribola_doc::effects::Glow g;
        if (auto c = read_w14_color(el, scheme)) {
            g.color = c->rgb;
            g.transparency = std::isfinite(c->transparency) ? std::clamp(c->transparency, 0.0f, 100.0f) : 60.0f;
        } else {
            g.color = Rgb{0x15, 0x60, 0x82};
            g.transparency = 60;
        }
        g.size = w14_length(el, "w14:rad", 150);
        // A glow without size is stored as no glow, which also clears one set by an earlier
        // element.
        if (g.size > 0)
            fx.glow = g;
        else
            fx.glow.reset();
    } else if (n == "w14:reflection") {
        // Percentages arrive as 1000ths and are clamped to 0 to 100. A missing or unreadable one
        // counts as 50.
        auto pct = [&](std::string_view a) {
            auto v = el.attr(a);
            auto num = v ? xml::parse_number(*v) : std::nullopt;
            return num ? static_cast<float>(static_cast<double>(std::clamp<std::int64_t>(*num, 0, 100000)) / 1000.0)
                       : 50.0f;
        };
        scribola_doc::wordart::Reflection r;
        // The start alpha is an opacity here, so it is inverted: 52000 reads as 52 and gives a
        // transparency of 48.
        r.transparency = 100 - pct("w14:stA");
        r.size = pct("w14:endPos");
        r.distance = w14_length(el, "w14:dist", 2000);
        r.blur = w14_length(el, "w14:blurRad", 2000);
        fx.reflection = r;
    }
}

} // namespace scribola_docx::read
