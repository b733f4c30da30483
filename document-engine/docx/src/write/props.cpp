// The property writers: run, paragraph, section, table, row and cell
// properties, with the border, margin, shading and colour elements they share.
#include "write/props.hpp"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>

#include "scribola_docx/xml.hpp"

namespace scribola_docx::write::props {

namespace {

namespace dp = scribola_doc::props;
namespace ds = scribola_doc::section;
namespace dt = scribola_doc::table;

using xml::Attr;

// Infinity becomes 0 as well, so the helpers that use this do not take it to their upper limit.
double finite_or_zero(double v) { return std::isfinite(v) ? v : 0.0; }

// Limits are in points and apply before doubling: 10.5 pt gives 21. NaN is caught first because
// std::clamp would hand it on, while infinities end at a limit.
long long half_points(double v, double low, double high) {
    if (std::isnan(v))
        return 0;
    return nearest(std::clamp(v, low, high) * 2);
}

// EMU of a length, clamped to 0..2000 pt.
std::string emu(double v) {
    // One point is 12700 EMU, so 1.5 pt gives 19050.
    return num(nearest(std::clamp(finite_or_zero(v), 0.0, 2000.0) * 12700.0));
}

// Thousandths of a percent, clamped to 0..100.
std::string per_mille_pct(double v) { return num(nearest(std::clamp(finite_or_zero(v), 0.0, 100.0) * 1000)); }

// Sixty-thousandths of a degree. fmod keeps the sign, so -90 stays -90 and is lifted to 270,
// giving 16200000, while 450 becomes 90 and gives 5400000. The upper limit is a full turn, which a
// tiny negative angle can reach by rounding.
std::string angle(double deg) {
    double a = std::fmod(finite_or_zero(deg), 360.0);
    if (a < 0)
        a += 360;
    return num(std::clamp<long long>(nearest(a * 60000), 0, 21600000));
}

// For properties with three states. Unset writes nothing, so the value from the style applies;
// false must be written as "0" to switch off what a style switches on. Using flag for such a
// property would lose that difference.
void toggle(std::string& out, std::string_view name, const std::optional<bool>& v) {
    if (!v)
        return;
    if (*v)
        xml::write_empty(out, name);
    else
        xml::write_empty(out, name, {{"w:val", "0"}});
}

// For properties with two states, where a missing element already means off.
void flag(std::string& out, std::string_view name, bool v) {
    if (v)
        xml::write_empty(out, name);
}

void val(std::string& out, std::string_view name, std::string_view v) { xml::write_empty(out, name, {{"w:val", v}}); }

// For attributes whose values were computed and are held as strings in attrs. The list handed to
// the XML writer is built just for the call, while attrs keeps the text alive. start_owned does
// the same for an element with content.
void empty_owned(std::string& out, std::string_view name, const OwnedAttrs& attrs) {
    std::vector<Attr> view(attrs.begin(), attrs.end());
    xml::write_empty(out, name, xml::Attrs(view));
}

void start_owned(std::string& out, std::string_view name, const OwnedAttrs& attrs) {
    std::vector<Attr> view(attrs.begin(), attrs.end());
    xml::write_start(out, name, xml::Attrs(view));
}

// The switch has no default, so that a compiler can warn about a style added without a name. The
// return after it covers values outside the enum.
std::string_view border_style(dp::BorderStyle s) {
    switch (s) {
    case dp::BorderStyle::None: return "nil";
    case dp::BorderStyle::Single: return "single";
    case dp::BorderStyle::Double: return "double";
    case dp::BorderStyle::Dotted: return "dotted";
    case dp::BorderStyle::Dashed: return "dashed";
    case dp::BorderStyle::Thick: return "thick";
    case dp::BorderStyle::Triple: return "triple";
    case dp::BorderStyle::DotDash: return "dotDash";
    case dp::BorderStyle::Wave: return "wave";
    }
    return "single";
}

// The names in the file differ from those of the enum: BrightGreen is "green" while Green is
// "darkGreen", and Turquoise is "cyan" while Teal is "darkCyan". Matching by name would swap
// colours.
std::string_view highlight_name(dp::Highlight h) {
    using H = dp::Highlight;
    switch (h) {
    case H::None: return "none";
    case H::Yellow: return "yellow";
    case H::BrightGreen: return "green";
    case H::Turquoise: return "cyan";
    case H::Pink: return "magenta";
    case H::Blue: return "blue";
    case H::Red: return "red";
    case H::DarkBlue: return "darkBlue";
    case H::Teal: return "darkCyan";
    case H::Green: return "darkGreen";
    case H::Violet: return "darkMagenta";
    case H::DarkRed: return "darkRed";
    case H::DarkYellow: return "darkYellow";
    case H::Gray50: return "darkGray";
    case H::Gray25: return "lightGray";
    case H::Black: return "black";
    case H::White: return "white";
    }
    return "none";
}

// Just one underline has another name in the file than the one dp::name gives.
std::string_view underline_name(dp::Underline u) {
    return u == dp::Underline::DoubleWave ? std::string_view("wavyDouble") : dp::name(u);
}

std::string_view text_direction(dp::TextDirection d) {
    switch (d) {
    case dp::TextDirection::Down: return "tbRl";
    case dp::TextDirection::Up: return "btLr";
    default: return "lrTb";
    }
}

// Writes the w14 effect elements in the order the extension schema lists them, so a new effect has
// to go in at its place. It works on the sanitized copy, and its lengths, angles and percentages
// still pass through the clamping helpers.
void write_text_effects(std::string& out, const scribola_doc::wordart::TextEffects& raw) {
    const auto fx = raw.sanitized();
    if (fx.glow) {
        xml::write_start(out, "w14:glow", {{"w14:rad", emu(fx.glow->size)}});
        write_w14_color(out, fx.glow->color, static_cast<float>(finite_or_zero(fx.glow->transparency)));
        xml::write_end(out, "w14:glow");
    }
    // The scale of 100000 is 100 percent and the skews are 0, so the shadow keeps the size and
    // shape of the text. Only blur, distance, angle and colour vary.
    if (fx.shadow) {
        const auto& s = *fx.shadow;
        xml::write_start(out, "w14:shadow",
                         {{"w14:blurRad", emu(s.blur)}, {"w14:dist", emu(s.distance)}, {"w14:dir", angle(s.angle)},
                          {"w14:sx", "100000"}, {"w14:sy", "100000"}, {"w14:kx", "0"}, {"w14:ky", "0"},
                          {"w14:algn", "ctr"}});
        write_w14_color(out, s.color, static_cast<float>(finite_or_zero(s.transparency)));
        xml::write_end(out, "w14:shadow");
    }
    if (fx.reflection) {
        const auto& r = *fx.reflection;
        // w14:stA is an opacity, so the transparency is turned round: 40 gives 60000. The
        // reflection fades to an opacity of 0 at the position given by its size. The negative
        // vertical scale mirrors the text, and 5400000 is 90 degrees, straight down.
        xml::write_empty(out, "w14:reflection",
                         {{"w14:blurRad", emu(r.blur)},
                          {"w14:stA", per_mille_pct(100 - finite_or_zero(r.transparency))},
                          {"w14:stPos", "0"},
                          {"w14:endA", "0"},
                          {"w14:endPos", per_mille_pct(r.size)},
                          {"w14:dist", emu(r.distance)},
                          {"w14:dir", "5400000"},
                          {"w14:fadeDir", "5400000"},
                          {"w14:sx", "100000"},
                          {"w14:sy", "-100000"},
                          {"w14:kx", "0"},
                          {"w14:ky", "0"},
                          {"w14:algn", "bl"}});
    }
    if (fx.outline) {
        const auto& o = *fx.outline;
        xml::write_start(out, "w14:textOutline",
                         {{"w14:w", emu(o.width)}, {"w14:cap", "flat"}, {"w14:cmpd", "sng"}, {"w14:algn", "ctr"}});
        // An outline without a colour is written as an explicit w14:noFill, not left out.
        if (o.color) {
            xml::write_start(out, "w14:solidFill");
            write_w14_color(out, *o.color, static_cast<float>(finite_or_zero(o.transparency)));
            xml::write_end(out, "w14:solidFill");
        } else {
            xml::write_empty(out, "w14:noFill");
        }
        xml::write_empty(out, "w14:prstDash", {{"w14:val", "solid"}});
        xml::write_empty(out, "w14:round");
        xml::write_end(out, "w14:textOutline");
    }
    if (fx.fill) {
        xml::write_start(out, "w14:textFill");
        using scribola_doc::wordart::TextFill;
        // An explicit "no fill" is different from no fill setting, which writes no w14:textFill at
        // all.
        if (std::holds_alternative<TextFill::None>(fx.fill->kind)) {
            xml::write_empty(out, "w14:noFill");
        } else if (const auto* s = std::get_if<TextFill::Solid>(&fx.fill->kind)) {
            xml::write_start(out, "w14:solidFill");
            write_w14_color(out, s->color, static_cast<float>(finite_or_zero(s->transparency)));
            xml::write_end(out, "w14:solidFill");
        } else if (const auto* g = std::get_if<TextFill::Gradient>(&fx.fill->kind)) {
            xml::write_start(out, "w14:gradFill");
            xml::write_start(out, "w14:gsLst");
            // Stops are written in the order given, each with its position in thousandths of a
            // percent, so 50 becomes 50000.
            for (const auto& stop : g->stops) {
                xml::write_start(out, "w14:gs", {{"w14:pos", per_mille_pct(stop.pos)}});
                write_w14_color(out, stop.color, static_cast<float>(finite_or_zero(stop.transparency)));
                xml::write_end(out, "w14:gs");
            }
            xml::write_end(out, "w14:gsLst");
            xml::write_empty(out, "w14:lin", {{"w14:ang", angle(g->angle)}, {"w14:scaled", "0"}});
            xml::write_end(out, "w14:gradFill");
        }
        xml::write_end(out, "w14:textFill");
    }
}

// PosAlign is shared by both axes, so the same value needs a different word for each: Start is
// "left" here and "top" in v_spec. The two must not be exchanged.
std::string_view h_spec(dt::PosAlign a) {
    switch (a) {
    case dt::PosAlign::Start: return "left";
    case dt::PosAlign::Center: return "center";
    case dt::PosAlign::End: return "right";
    case dt::PosAlign::Inside: return "inside";
    case dt::PosAlign::Outside: return "outside";
    }
    return "left";
}

std::string_view v_spec(dt::PosAlign a) {
    switch (a) {
    case dt::PosAlign::Start: return "top";
    case dt::PosAlign::Center: return "center";
    case dt::PosAlign::End: return "bottom";
    case dt::PosAlign::Inside: return "inside";
    case dt::PosAlign::Outside: return "outside";
    }
    return "top";
}

std::string_view anchor(dt::AnchorKind k) {
    switch (k) {
    case dt::AnchorKind::Margin: return "margin";
    case dt::AnchorKind::Page: return "page";
    default: return "text";
    }
}

} // namespace

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Converting NaN or infinity to an
// integer is undefined in C++, so NaN gives 0 and infinities the ends of the range. A finite value
// must already fit a long long; the callers here clamp before they call.
long long nearest(double v) {
    if (!std::isfinite(v))
        return std::isnan(v) ? 0 : (v > 0 ? LLONG_MAX : LLONG_MIN);
    return static_cast<long long>(std::round(v));
}

// A twip is a twentieth of a point, so 72 pt gives 1440. low and high are in points, not twips: a
// limit of 1584 means 31680 in the file. Infinities end at a limit, but NaN returns 0 before the
// clamp, whatever the limits are.
long long twips(double v, double low, double high) {
    if (std::isnan(v))
        return 0;
    return nearest(std::clamp(v, low, high) * 20);
}

std::string num(long long v) { return std::to_string(v); }

// The width is in eighths of a point, so 0.5 pt gives 4 and the limit of 12 pt gives 96, while the
// space is in whole points up to 31. A border without a colour is written as "auto".
void write_border(std::string& out, std::string_view name, const dp::Border& b) {
    double w = std::isnan(b.width) ? 0.0 : std::clamp<double>(b.width, 0, 12);
    double s = std::isnan(b.space) ? 0.0 : std::clamp<double>(b.space, 0, 31);
    std::string color = b.color ? b.color->hex() : std::string("auto");
    xml::write_empty(out, name,
                     {{"w:val", border_style(b.style)},
                      {"w:sz", num(nearest(w * 8))},
                      {"w:space", num(nearest(s))},
                      {"w:color", color}});
}

// Shared by paragraphs, pages, tables and cells. Sides that are not set are left out, and the rest
// follow the schema's order. The container is written even when no side is set.
void write_borders(std::string& out, std::string_view container, const dp::Borders& b,
                   std::optional<std::string_view> fifth, const OwnedAttrs& container_attrs) {
    start_owned(out, container, container_attrs);
    if (b.top)
        write_border(out, "w:top", *b.top);
    if (b.left)
        write_border(out, "w:left", *b.left);
    if (b.bottom)
        write_border(out, "w:bottom", *b.bottom);
    if (b.right)
        write_border(out, "w:right", *b.right);
    // b.between serves two purposes: fifth names it "w:between" for paragraphs and "w:insideH" for
    // tables and cells. Only the second kind has inner vertical borders, hence the test on the
    // name below. Page borders pass no fifth and get neither.
    if (fifth && b.between)
        write_border(out, *fifth, *b.between);
    if (fifth && *fifth == "w:insideH" && b.inside_v)
        write_border(out, "w:insideV", *b.inside_v);
    xml::write_end(out, container);
}

// The array runs top, left, bottom, right, the same as the names in sides. A side without a value
// is left out, which is not the same as a margin of 0.
void write_margins(std::string& out, std::string_view container, const std::array<std::optional<float>, 4>& m) {
    static constexpr std::array<std::string_view, 4> sides = {"w:top", "w:left", "w:bottom", "w:right"};
    xml::write_start(out, container);
    for (std::size_t i = 0; i < 4; ++i)
        if (m[i])
            xml::write_empty(out, sides[i], {{"w:w", num(twips(*m[i], 0, 1584))}, {"w:type", "dxa"}});
    xml::write_end(out, container);
}

// The form for four known margins: wraps each value, so that all sides are written by the overload
// above.
void write_margins(std::string& out, std::string_view container, const std::array<float, 4>& m) {
    write_margins(out, container, std::array<std::optional<float>, 4>{m[0], m[1], m[2], m[3]});
}

// The "clear" pattern shows only the fill, so the pattern colour can stay "auto".
void write_shading(std::string& out, const dp::Rgb& fill) {
    xml::write_empty(out, "w:shd", {{"w:val", "clear"}, {"w:color", "auto"}, {"w:fill", fill.hex()}});
}

// Writes a colour with an optional w14:alpha. The value written is the transparency itself and not
// an opacity, so 40 gives 40000.
void write_w14_color(std::string& out, const dp::Rgb& color, float transparency) {
    std::string hex = color.hex();
    // Put as a negated comparison so that NaN takes this branch too, together with 0 and negative
    // values; all of them give a plain colour without alpha.
    if (!(transparency > 0)) {
        xml::write_empty(out, "w14:srgbClr", {{"w14:val", hex}});
        return;
    }
    double t = std::isfinite(transparency) ? std::min<double>(transparency, 100) : 0;
    xml::write_start(out, "w14:srgbClr", {{"w14:val", hex}});
    xml::write_empty(out, "w14:alpha", {{"w14:val", num(nearest(t * 1000))}});
    xml::write_end(out, "w14:srgbClr");
}

// ---- run properties ----

void write_rpr(std::string& out, const scribola_doc::CharProps& p) {
    const auto& r = *p.rare;
    if (p.style)
        val(out, "w:rStyle", *p.style);
    // One font setting fills both w:ascii and w:hAnsi. The East Asian and complex script fonts are
    // separate and are left out when unset, so they can still come from the style.
    if (p.font || r.font_ea || r.font_cs) {
        std::vector<Attr> a;
        if (p.font) {
            a.emplace_back("w:ascii", *p.font);
            a.emplace_back("w:hAnsi", *p.font);
        }
        if (r.font_ea)
            a.emplace_back("w:eastAsia", *r.font_ea);
        if (r.font_cs)
            a.emplace_back("w:cs", *r.font_cs);
        xml::write_empty(out, "w:rFonts", xml::Attrs(a));
    }
    toggle(out, "w:b", p.bold);
    toggle(out, "w:bCs", p.bold_cs);
    toggle(out, "w:i", p.italic);
    toggle(out, "w:iCs", p.italic_cs);
    toggle(out, "w:caps", p.caps);
    toggle(out, "w:smallCaps", p.small_caps);
    toggle(out, "w:strike", p.strike);
    toggle(out, "w:dstrike", r.double_strike);
    toggle(out, "w:outline", r.outline);
    toggle(out, "w:shadow", r.shadow);
    toggle(out, "w:emboss", r.emboss);
    toggle(out, "w:imprint", r.engrave);
    toggle(out, "w:noProof", r.no_proof);
    toggle(out, "w:vanish", p.hidden);
    if (p.color)
        val(out, "w:color", p.color->is_auto ? std::string("auto") : p.color->rgb.hex());
    if (p.spacing)
        val(out, "w:spacing", num(twips(*p.spacing, -1584, 1584)));
    // A percentage from 1 to 600, written as it is.
    if (r.scale)
        val(out, "w:w", num(std::isnan(*r.scale) ? 0 : nearest(std::clamp<double>(*r.scale, 1, 600))));
    if (r.kern)
        val(out, "w:kern", num(half_points(*r.kern, 0, 1638)));
    if (p.position)
        val(out, "w:position", num(half_points(*p.position, -1584, 1584)));
    // Half-points again, so 11 pt gives 22. NaN becomes 2, the same as the lower limit of 1 pt,
    // since a size of 0 would be no usable text size.
    auto size = [](float v) { return num(std::isnan(v) ? 2 : half_points(v, 1, 1638)); };
    if (p.size)
        val(out, "w:sz", size(*p.size));
    if (p.size_cs)
        val(out, "w:szCs", size(*p.size_cs));
    if (p.highlight)
        val(out, "w:highlight", highlight_name(*p.highlight));
    // A colour without an underline type still gives a w:u, with no w:val, so the type can come
    // from the style. The colour text is kept in a local that outlives the attribute list.
    if (p.underline || r.underline_color) {
        std::string color = r.underline_color ? r.underline_color->hex() : std::string();
        std::vector<Attr> a;
        if (p.underline)
            a.emplace_back("w:val", underline_name(*p.underline));
        if (r.underline_color)
            a.emplace_back("w:color", color);
        xml::write_empty(out, "w:u", xml::Attrs(a));
    }
    if (r.border)
        write_border(out, "w:bdr", *r.border);
    if (p.shading)
        write_shading(out, *p.shading);
    if (p.vert_align)
        val(out, "w:vertAlign", dp::name(*p.vert_align));
    toggle(out, "w:rtl", p.rtl);
    toggle(out, "w:cs", r.cs);
    // The main, East Asian and bidi languages share one w:lang. The bidi one may have been filled
    // in by make_pieces for right-to-left text.
    if (p.lang || r.lang_ea || r.lang_bidi) {
        std::vector<Attr> a;
        if (p.lang)
            a.emplace_back("w:val", *p.lang);
        if (r.lang_ea)
            a.emplace_back("w:eastAsia", *r.lang_ea);
        if (r.lang_bidi)
            a.emplace_back("w:bidi", *r.lang_bidi);
        xml::write_empty(out, "w:lang", xml::Attrs(a));
    }
    if (r.east_asian_layout) {
        const auto& e = *r.east_asian_layout;
        std::vector<Attr> a;
        // Kept in a string of its own until the element is written, and only used when an id is
        // set.
        std::string id = e.id ? num(*e.id) : std::string();
        if (e.id)
            a.emplace_back("w:id", id);
        if (e.combine)
            a.emplace_back("w:combine", *e.combine ? "1" : "0");
        if (e.combine_brackets)
            a.emplace_back("w:combineBrackets", dp::name(*e.combine_brackets));
        if (e.vert)
            a.emplace_back("w:vert", *e.vert ? "1" : "0");
        if (e.vert_compress)
            a.emplace_back("w:vertCompress", *e.vert_compress ? "1" : "0");
        xml::write_empty(out, "w:eastAsianLayout", xml::Attrs(a));
    }
    if (r.text_effects)
        write_text_effects(out, *r.text_effects);
    if (r.ligatures)
        xml::write_empty(out, "w14:ligatures", {{"w14:val", r.ligatures->ooxml()}});
}

// Writes no element when there is no formatting, so runs without any do not get an empty w:rPr.
void write_rpr_element(std::string& out, const scribola_doc::CharProps& p) {
    if (p.formatting().is_empty())
        return;
    xml::write_start(out, "w:rPr");
    write_rpr(out, p);
    xml::write_end(out, "w:rPr");
}

// ---- paragraph properties ----

void write_ppr(std::string& out, const scribola_doc::ParaProps& p, bool drop_cap, const OwnedAttrs* num_change) {
    if (p.style)
        val(out, "w:pStyle", *p.style);
    toggle(out, "w:keepNext", p.keep_next);
    toggle(out, "w:keepLines", p.keep_lines);
    toggle(out, "w:pageBreakBefore", p.page_break_before);
    // A drop cap and a frame both use w:framePr, of which a paragraph can have only one, so the
    // drop cap wins. Without the drop_cap argument, or with 0 lines, the frame is written if there
    // is one.
    if (drop_cap && p.drop_cap.value_or(0) != 0) {
        // At most 10 lines, so a larger value is cut to 10.
        std::string lines = num(std::min<int>(*p.drop_cap, 10));
        std::string space;
        std::vector<Attr> a{{"w:dropCap", p.drop_cap_margin.value_or(false) ? "margin" : "drop"},
                            {"w:lines", lines}};
        // A distance of 0, a negative one or one that is not finite is left out. 7.2 pt gives 144.
        // space is declared outside the block so that its text lasts until the element is written.
        if (p.drop_cap_distance && std::isfinite(*p.drop_cap_distance) && *p.drop_cap_distance > 0) {
            space = num(nearest(std::min<double>(*p.drop_cap_distance, 1584) * 20));
            a.emplace_back("w:hSpace", space);
        }
        a.emplace_back("w:wrap", "around");
        a.emplace_back("w:vAnchor", "text");
        a.emplace_back("w:hAnchor", "text");
        xml::write_empty(out, "w:framePr", xml::Attrs(a));
    } else if (p.frame) {
        const auto& f = *p.frame;
        OwnedAttrs a;
        auto len = [](float v) { return num(twips(v, -14400, 14400)); };
        if (f.w)
            a.emplace_back("w:w", len(*f.w));
        // The height rule has a meaning only together with a height, so both are written or
        // neither.
        if (f.h) {
            a.emplace_back("w:h", len(*f.h));
            a.emplace_back("w:hRule", f.h_exact ? "exact" : "atLeast");
        }
        if (f.h_space > 0)
            a.emplace_back("w:hSpace", len(f.h_space));
        if (f.v_space > 0)
            a.emplace_back("w:vSpace", len(f.v_space));
        a.emplace_back("w:wrap", f.wrap);
        a.emplace_back("w:vAnchor", f.v_anchor);
        a.emplace_back("w:hAnchor", f.h_anchor);
        // An alignment takes the place of the offset on its axis, so w:xAlign and w:x never appear
        // together. The same holds for w:yAlign and w:y.
        if (f.x_align)
            a.emplace_back("w:xAlign", std::string(*f.x_align));
        else
            a.emplace_back("w:x", len(f.x));
        if (f.y_align)
            a.emplace_back("w:yAlign", std::string(*f.y_align));
        else
            a.emplace_back("w:y", len(f.y));
        empty_owned(out, "w:framePr", a);
    }
    toggle(out, "w:widowControl", p.widow_control);
    if (p.numbering) {
        xml::write_start(out, "w:numPr");
        // Levels count from 0, so 8 is the ninth and last.
        val(out, "w:ilvl", num(std::min<int>(p.numbering->level, 8)));
        val(out, "w:numId", num(p.numbering->num));
        // The earlier numbering is recorded inside w:numPr. A num_change passed for a paragraph
        // without numbering is therefore not written.
        if (num_change)
            empty_owned(out, "w:numberingChange", *num_change);
        xml::write_end(out, "w:numPr");
    }
    toggle(out, "w:suppressLineNumbers", p.suppress_line_numbers);
    if (p.borders)
        write_borders(out, "w:pBdr", *p.borders, "w:between");
    if (p.shading)
        write_shading(out, *p.shading);
    // An empty list writes no w:tabs, and at most the first 64 stops are written.
    if (p.tabs && !p.tabs->empty()) {
        xml::write_start(out, "w:tabs");
        std::size_t n = std::min<std::size_t>(p.tabs->size(), 64);
        for (std::size_t i = 0; i < n; ++i) {
            const auto& t = (*p.tabs)[i];
            std::string pos = num(twips(t.pos, -14400, 14400));
            std::vector<Attr> a{{"w:val", dp::name(t.align)}};
            // No leader is the default, so the attribute is left out.
            if (t.leader != dp::TabLeader::None)
                a.emplace_back("w:leader", dp::name(t.leader));
            a.emplace_back("w:pos", pos);
            xml::write_empty(out, "w:tab", xml::Attrs(a));
        }
        xml::write_end(out, "w:tabs");
    }
    toggle(out, "w:suppressAutoHyphens", p.suppress_hyphens);
    toggle(out, "w:kinsoku", p.kinsoku);
    toggle(out, "w:wordWrap", p.word_wrap);
    toggle(out, "w:overflowPunct", p.overflow_punct);
    toggle(out, "w:topLinePunct", p.top_line_punct);
    toggle(out, "w:autoSpaceDE", p.auto_space_de);
    toggle(out, "w:autoSpaceDN", p.auto_space_dn);
    toggle(out, "w:bidi", p.bidi);
    toggle(out, "w:snapToGrid", p.snap_to_grid);
    // Any one of these values is enough for a w:spacing, and each attribute is written only if its
    // value is set, so the others can still be inherited.
    if (p.space_before || p.space_after || p.line_spacing || p.space_before_auto || p.space_after_auto) {
        OwnedAttrs a;
        if (p.space_before)
            a.emplace_back("w:before", num(twips(*p.space_before, 0, 14400)));
        if (p.space_before_auto)
            a.emplace_back("w:beforeAutospacing", *p.space_before_auto ? "1" : "0");
        if (p.space_after)
            a.emplace_back("w:after", num(twips(*p.space_after, 0, 14400)));
        if (p.space_after_auto)
            a.emplace_back("w:afterAutospacing", *p.space_after_auto ? "1" : "0");
        if (p.line_spacing) {
            using Rule = dp::LineSpacing::Rule;
            double v = p.line_spacing->value;
            if (p.line_spacing->rule == Rule::Multiple) {
                // A multiple is stored in 240ths of a line: 1.5 gives 360, and the limits 0.06 and
                // 132 give 14 and 31680.
                a.emplace_back("w:line", num(std::isnan(v) ? 0 : nearest(std::clamp(v, 0.06, 132.0) * 240)));
                a.emplace_back("w:lineRule", "auto");
            } else {
                // Fixed and minimum line heights are twips. The sign is dropped, so -12 pt gives
                // 240 like 12 pt, and the rule says which of the two is meant.
                a.emplace_back("w:line", num(std::isnan(v) ? 0 : nearest(std::min(std::fabs(v), 14400.0) * 20)));
                a.emplace_back("w:lineRule", p.line_spacing->rule == Rule::AtLeast ? "atLeast" : "exact");
            }
        }
        empty_owned(out, "w:spacing", a);
    }
    if (p.indent_left || p.indent_right || p.indent_first || p.indent_left_chars || p.indent_right_chars ||
        p.indent_first_chars) {
        OwnedAttrs a;
        // Indents counted in characters are stored in hundredths, so 2 characters give 200. They
        // are written next to the lengths and do not replace them.
        auto chars = [](float v) { return num(std::isnan(v) ? 0 : nearest(std::clamp<double>(v, -1584, 1584) * 100)); };
        if (p.indent_left_chars)
            a.emplace_back("w:leftChars", chars(*p.indent_left_chars));
        if (p.indent_left)
            a.emplace_back("w:left", num(twips(*p.indent_left, -14400, 14400)));
        if (p.indent_right_chars)
            a.emplace_back("w:rightChars", chars(*p.indent_right_chars));
        if (p.indent_right)
            a.emplace_back("w:right", num(twips(*p.indent_right, -14400, 14400)));
        if (p.indent_first_chars) {
            double v = *p.indent_first_chars;
            // As with w:hanging below, the sign picks the attribute and the value itself is
            // written without it: -2 gives w:hangingChars 200, 2 gives w:firstLineChars 200.
            a.emplace_back(v < 0 ? "w:hangingChars" : "w:firstLineChars",
                           num(std::isnan(v) ? 0 : nearest(std::min(std::fabs(v), 1584.0) * 100)));
        }
        if (p.indent_first) {
            double v = *p.indent_first;
            // -18 pt gives w:hanging 360 and 18 pt gives w:firstLine 360. Just one of the two is
            // written, as they are opposites.
            a.emplace_back(v < 0 ? "w:hanging" : "w:firstLine",
                           num(std::isnan(v) ? 0 : nearest(std::min(std::fabs(v), 14400.0) * 20)));
        }
        empty_owned(out, "w:ind", a);
    }
    toggle(out, "w:contextualSpacing", p.contextual_spacing);
    toggle(out, "w:mirrorIndents", p.mirror_indents);
    if (p.align) {
        std::string_view jc = "left";
        switch (*p.align) {
        case dp::Align::Left: jc = "left"; break;
        case dp::Align::Center: jc = "center"; break;
        case dp::Align::Right: jc = "right"; break;
        // Justified text is called "both" in the file.
        case dp::Align::Justify: jc = "both"; break;
        case dp::Align::Distribute: jc = "distribute"; break;
        }
        val(out, "w:jc", jc);
    }
    // Levels count from 0; 9 stands for body text, so larger values end there.
    if (p.outline_level)
        val(out, "w:outlineLvl", num(std::min<int>(*p.outline_level, 9)));
}

// ---- section properties ----

void write_note_props(std::string& out, const ds::NoteProps& n) {
    // The name tables are indexed by the enum's number, so the order of the enum and of its table
    // must stay the same. This also holds for the restart names below.
    if (n.pos)
        val(out, "w:pos", ds::note_pos_names[static_cast<std::size_t>(*n.pos)]);
    if (n.num_fmt)
        val(out, "w:numFmt", ds::ooxml(*n.num_fmt));
    // Note numbers start at 1 or later, so 0 is raised to 1, and 32767 is the upper limit.
    if (n.num_start)
        val(out, "w:numStart", num(std::clamp<std::uint32_t>(*n.num_start, 1, 32767)));
    if (n.num_restart)
        val(out, "w:numRestart", ds::note_restart_names[static_cast<std::size_t>(*n.num_restart)]);
}

// Writes the children of w:sectPr in the order the schema fixes. Type, page size, margins and
// columns are always written; the rest appear only when they are set or differ from the default.
void write_section_props(std::string& out, const scribola_doc::SectionProps& s) {
    auto note = [&](std::string_view name, const ds::NoteProps& n) {
        // Notes with default settings write no element, not even an empty one.
        if (n == ds::NoteProps{})
            return;
        xml::write_start(out, name);
        write_note_props(out, n);
        xml::write_end(out, name);
    };
    note("w:footnotePr", s.footnote_pr);
    note("w:endnotePr", s.endnote_pr);
    std::string_view type = "nextPage";
    switch (s.start) {
    case ds::SectionStart::NextPage: type = "nextPage"; break;
    case ds::SectionStart::Continuous: type = "continuous"; break;
    case ds::SectionStart::EvenPage: type = "evenPage"; break;
    case ds::SectionStart::OddPage: type = "oddPage"; break;
    case ds::SectionStart::NextColumn: type = "nextColumn"; break;
    }
    val(out, "w:type", type);
    {
        // Sizes from 36 to 14400 pt. A page of 612 by 792 pt gives 12240 by 15840.
        std::string w = num(twips(s.page_w, 36, 14400)), h = num(twips(s.page_h, 36, 14400));
        std::vector<Attr> a{{"w:w", w}, {"w:h", h}};
        // Only adds the attribute. Width and height go out as they are stored and are not swapped,
        // so a landscape page must already be wider than high.
        if (s.landscape)
            a.emplace_back("w:orient", "landscape");
        xml::write_empty(out, "w:pgSz", xml::Attrs(a));
    }
    // Only the top and bottom margins may be negative, which in this format fixes the margin
    // whatever the height of the header or footer. The other distances are raised to 0 at least.
    xml::write_empty(out, "w:pgMar",
                     {{"w:top", num(twips(s.margin_top, -14400, 14400))},
                      {"w:right", num(twips(s.margin_right, 0, 14400))},
                      {"w:bottom", num(twips(s.margin_bottom, -14400, 14400))},
                      {"w:left", num(twips(s.margin_left, 0, 14400))},
                      {"w:header", num(twips(s.header, 0, 14400))},
                      {"w:footer", num(twips(s.footer, 0, 14400))},
                      {"w:gutter", num(twips(s.gutter, 0, 14400))}});
    if (s.page_borders) {
        // Borders measured from the page edge keep that reference.
        std::string from = s.page_borders->offset_from == "page" ? "page" : "text";
        // Pages have no inner borders, so no fifth border is passed.
        write_borders(out, "w:pgBorders", s.page_borders->borders, std::nullopt, {{"w:offsetFrom", from}});
    }
    if (s.line_numbers) {
        const auto& l = *s.line_numbers;
        std::string count = num(std::clamp<std::uint32_t>(l.count_by, 1, 100));
        // The section counts from 1 while the file counts from 0, so 1 is written as 0 and 5 as 4.
        // The test for 0 comes first because subtracting from an unsigned 0 would wrap to a huge
        // number.
        std::string start = num(l.start == 0 ? 0 : std::min<std::uint32_t>(l.start - 1, 32767));
        std::string_view restart = l.restart == ds::LineNumberRestart::Page      ? "newPage"
                                   : l.restart == ds::LineNumberRestart::Section ? "newSection"
                                                                                 : "continuous";
        std::string dist;
        std::vector<Attr> a{{"w:countBy", count}, {"w:start", start}, {"w:restart", restart}};
        // A distance of 0 or below writes no attribute, and so does NaN, as the comparison is
        // false for it.
        if (l.distance > 0) {
            dist = num(twips(std::min<double>(l.distance, 14400), 0, 14400));
            a.emplace_back("w:distance", dist);
        }
        xml::write_empty(out, "w:lnNumType", xml::Attrs(a));
    }
    // Written if any setting departs from plain decimal numbering, or if page_num_set asks for the
    // element anyway.
    if (s.page_num_set || s.page_num_start || s.page_num_format != ds::NumFormat::Decimal) {
        std::string start = s.page_num_start ? num(*s.page_num_start) : std::string();
        std::vector<Attr> a{{"w:fmt", ds::ooxml(s.page_num_format)}};
        if (s.page_num_start)
            a.emplace_back("w:start", start);
        xml::write_empty(out, "w:pgNumType", xml::Attrs(a));
    }
    {
        std::uint32_t n = std::clamp<std::uint32_t>(s.columns.count, 1, 45);
        std::string space = num(twips(s.columns.space, 0, 14400)), count = num(n);
        // Single widths are used only when there is exactly one for each column after clamping.
        // With 60 columns and 60 widths, the count becomes 45, the sizes no longer match, and 45
        // equal columns are written.
        bool widths = s.columns.widths.size() == n;
        std::vector<Attr> a{{"w:space", space}, {"w:num", count}};
        if (s.columns.separator)
            a.emplace_back("w:sep", "1");
        if (widths) {
            // Tells the reader to use the w:col children in place of equal widths.
            a.emplace_back("w:equalWidth", "0");
            xml::write_start(out, "w:cols", xml::Attrs(a));
            for (const auto& [w, sp] : s.columns.widths)
                xml::write_empty(out, "w:col",
                                 {{"w:w", num(twips(w, 0, 14400))}, {"w:space", num(twips(sp, 0, 14400))}});
            xml::write_end(out, "w:cols");
        } else {
            xml::write_empty(out, "w:cols", xml::Attrs(a));
        }
    }
    toggle(out, "w:formProt", s.form_prot);
    switch (s.valign) {
    // Top is the default and needs no element.
    case ds::SectionVAlign::Top: break;
    case ds::SectionVAlign::Center: val(out, "w:vAlign", "center"); break;
    case ds::SectionVAlign::Justify: val(out, "w:vAlign", "both"); break;
    case ds::SectionVAlign::Bottom: val(out, "w:vAlign", "bottom"); break;
    }
    flag(out, "w:titlePg", s.title_page);
    // Horizontal is the default and is written only when the section sets it explicitly.
    if (s.text_direction != dp::TextDirection::Horizontal || s.text_direction_set)
        val(out, "w:textDirection", text_direction(s.text_direction));
    flag(out, "w:bidi", s.rtl);
    if (s.doc_grid) {
        const auto& g = *s.doc_grid;
        std::vector<Attr> a;
        if (g.type != ds::DocGridType::Default)
            a.emplace_back("w:type", ds::doc_grid_type_names[static_cast<std::size_t>(g.type)]);
        // A pitch that is not finite becomes 18 pt, written as 360, so that NaN does not end as 0
        // in twips.
        double pitch = std::isfinite(g.line_pitch) ? g.line_pitch : 18.0;
        std::string line = num(twips(pitch, 1, 1584));
        a.emplace_back("w:linePitch", line);
        std::string cs = num(std::clamp<std::int32_t>(g.char_space, -6488064, 6488064));
        // A character space of 0 is left out, while the line pitch is always written.
        if (g.char_space != 0)
            a.emplace_back("w:charSpace", cs);
        xml::write_empty(out, "w:docGrid", xml::Attrs(a));
    }
}

// ---- table, row and cell properties ----

void write_tbl_pr(std::string& out, const dt::TableProps& t) {
    if (t.style)
        val(out, "w:tblStyle", *t.style);
    if (t.float_) {
        const auto& f = *t.float_;
        // Checks for finite values before twips is called, so infinity becomes 0 here and not the
        // limit.
        auto dist = [](float v) { return num(std::isfinite(v) ? twips(v, 0, 1584) : 0); };
        auto pos = [](float v) { return num(std::isfinite(v) ? twips(v, -14400, 14400) : 0); };
        // dist runs left, top, right, bottom, while the attributes are listed left, right, top,
        // bottom; hence the indices 0, 2, 1, 3. The arrays for cell margins start with the top, so
        // the two kinds cannot be exchanged.
        OwnedAttrs a{{"w:leftFromText", dist(f.dist[0])},
                     {"w:rightFromText", dist(f.dist[2])},
                     {"w:topFromText", dist(f.dist[1])},
                     {"w:bottomFromText", dist(f.dist[3])},
                     {"w:vertAnchor", std::string(anchor(f.v_rel))},
                     {"w:horzAnchor", std::string(anchor(f.h_rel))}};
        // A named position replaces the offset on its axis, so only one of the two is written for
        // each.
        if (f.h_align)
            a.emplace_back("w:tblpXSpec", h_spec(*f.h_align));
        else
            a.emplace_back("w:tblpX", pos(f.x));
        if (f.v_align)
            a.emplace_back("w:tblpYSpec", v_spec(*f.v_align));
        else
            a.emplace_back("w:tblpY", pos(f.y));
        empty_owned(out, "w:tblpPr", a);
        // Overlap is allowed by default, so only the ban is written.
        if (!f.overlap)
            val(out, "w:tblOverlap", "never");
    }
    flag(out, "w:bidiVisual", t.bidi_visual);
    // A percentage wins over a fixed width, and without either the table is "auto". Percentages
    // are stored in fiftieths, so 50 gives 2500, and up to 1000 percent is allowed.
    if (t.width_pct)
        xml::write_empty(out, "w:tblW",
                         {{"w:w", num(std::isnan(*t.width_pct) ? 0 : nearest(std::clamp<double>(*t.width_pct, 0, 1000) * 50))},
                          {"w:type", "pct"}});
    else if (t.width)
        xml::write_empty(out, "w:tblW", {{"w:w", num(twips(*t.width, 0, 14400))}, {"w:type", "dxa"}});
    else
        xml::write_empty(out, "w:tblW", {{"w:w", "0"}, {"w:type", "auto"}});
    // Tables can only be left, centred or right here, so any other alignment becomes "left".
    if (t.align)
        val(out, "w:jc", *t.align == dp::Align::Center ? "center" : *t.align == dp::Align::Right ? "right" : "left");
    if (t.indent)
        xml::write_empty(out, "w:tblInd", {{"w:w", num(twips(*t.indent, -14400, 14400))}, {"w:type", "dxa"}});
    if (t.borders)
        write_borders(out, "w:tblBorders", *t.borders, "w:insideH");
    if (t.shading)
        write_shading(out, *t.shading);
    if (t.fixed)
        xml::write_empty(out, "w:tblLayout", {{"w:type", "fixed"}});
    if (t.cell_margins)
        write_margins(out, "w:tblCellMar", *t.cell_margins);
    const auto& l = t.look;
    // Packs the look into the bit mask of w:val. The two banding bits mean "no banding" and are
    // therefore inverted. A header row (0x20), a first column (0x80) and banded rows without
    // banded columns (0x400) add up to 0x4A0, written as "04A0".
    unsigned look = (l.header_row ? 0x20u : 0) | (l.total_row ? 0x40u : 0) | (l.first_column ? 0x80u : 0) |
                    (l.last_column ? 0x100u : 0) | (!l.banded_rows ? 0x200u : 0) | (!l.banded_columns ? 0x400u : 0);
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04X", look);
    auto b = [](bool v) { return v ? "1" : "0"; };
    // Gives the same settings twice, as a mask and as single attributes, so the two must be
    // changed together.
    xml::write_empty(out, "w:tblLook",
                     {{"w:val", hex},
                      {"w:firstRow", b(l.header_row)},
                      {"w:lastRow", b(l.total_row)},
                      {"w:firstColumn", b(l.first_column)},
                      {"w:lastColumn", b(l.last_column)},
                      {"w:noHBand", b(!l.banded_rows)},
                      {"w:noVBand", b(!l.banded_columns)}});
    if (t.caption)
        val(out, "w:tblCaption", *t.caption);
    if (t.description)
        val(out, "w:tblDescription", *t.description);
}

// Rows start and end in the table grid: the counts of skipped columns and the widths of the gaps
// are separate values, and each is written only if present.
void write_tr_pr(std::string& out, const dt::RowProps& r) {
    if (r.grid_before != 0)
        val(out, "w:gridBefore", num(r.grid_before));
    if (r.grid_after != 0)
        val(out, "w:gridAfter", num(r.grid_after));
    if (r.w_before)
        xml::write_empty(out, "w:wBefore", {{"w:w", num(twips(*r.w_before, -14400, 14400))}, {"w:type", "dxa"}});
    if (r.w_after)
        xml::write_empty(out, "w:wAfter", {{"w:w", num(twips(*r.w_after, -14400, 14400))}, {"w:type", "dxa"}});
    flag(out, "w:cantSplit", r.cant_split);
    if (r.height) {
        // The sign is dropped and the height limited to 14400 pt, so -20 pt gives 400 twips like
        // 20 pt. The rule next to it decides whether this is a minimum or an exact height.
        double h = std::isnan(*r.height) ? 0 : std::min(std::fabs(static_cast<double>(*r.height)), 14400.0);
        xml::write_empty(out, "w:trHeight",
                         {{"w:val", num(nearest(h * 20))},
                          {"w:hRule", dt::height_rule_names[static_cast<std::size_t>(r.height_rule)]}});
    }
    flag(out, "w:tblHeader", r.header);
}

// Writes the children of w:tcPr in the schema's order.
void write_tc_pr(std::string& out, const dt::CellProps& c) {
    // Here the fixed width wins over the percentage, the reverse of write_tbl_pr. Percentages are
    // again in fiftieths but end at 100, so the largest value is 5000.
    if (c.width)
        xml::write_empty(out, "w:tcW", {{"w:w", num(twips(*c.width, 0, 14400))}, {"w:type", "dxa"}});
    else if (c.width_pct)
        xml::write_empty(out, "w:tcW",
                         {{"w:w", num(std::isnan(*c.width_pct) ? 0 : nearest(std::clamp<double>(*c.width_pct, 0, 100) * 50))},
                          {"w:type", "pct"}});
    else
        xml::write_empty(out, "w:tcW", {{"w:w", "0"}, {"w:type", "auto"}});
    // A span of 0 or 1 is an ordinary cell and needs no element.
    if (c.span >= 2)
        val(out, "w:gridSpan", num(std::min<std::uint32_t>(c.span, 63)));
    // The first cell of a vertical merge says "restart" and the cells below have an element
    // without a value, which means "continue". A cell outside a merge has no element, so the two
    // forms must stay distinct.
    if (c.vmerge == dt::VMerge::Restart)
        val(out, "w:vMerge", "restart");
    else if (c.vmerge == dt::VMerge::Continue)
        xml::write_empty(out, "w:vMerge");
    if (c.borders)
        write_borders(out, "w:tcBorders", *c.borders, "w:insideH");
    if (c.shading)
        write_shading(out, *c.shading);
    flag(out, "w:noWrap", c.no_wrap);
    // Full margins win over partial ones. The partial form writes only the sides that are set, so
    // the others still come from the table.
    if (c.margins)
        write_margins(out, "w:tcMar", *c.margins);
    else if (c.partial_margins)
        write_margins(out, "w:tcMar", *c.partial_margins);
    // As with sections, horizontal text is written only when the cell sets it explicitly.
    if (c.text_direction != dp::TextDirection::Horizontal || c.text_direction_set)
        val(out, "w:textDirection", text_direction(c.text_direction));
    if (c.valign)
        val(out, "w:vAlign", dp::name(*c.valign));
    flag(out, "w:hideMark", c.hide_mark);
}

} // namespace scribola_docx::write::props
