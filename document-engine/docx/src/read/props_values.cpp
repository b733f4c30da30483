// The value readers every property reader shares.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "core_base/text.hpp"
#include "read/props.hpp"
#include "scribola_doc/border_style.hpp"
#include "scribola_docx/helpers.hpp"

namespace scribola_docx::read {

namespace {

// The bound, in points, on either side of zero for each result of parse_measure, on the short path
// and the general one alike.
constexpr float MEASURE_LIMIT = 14400.0f;

// A plain comparison takes any char, where std::isdigit is undefined for negative values such as
// the bytes of non-ASCII text.
bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the number at the front of a measure: sign, digits and dots,
// then an exponent only when at least one digit follows it.
std::size_t number_length(std::string_view t) {
    // This only finds where the number ends and does not check it: "1.2.3" gives 5, and
    // parse_double then refuses it.
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        ++i;
    while (i < t.size() && (is_digit(t[i]) || t[i] == '.'))
        ++i;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        // The exponent is scanned with a second index, and `i` moves only if digits were found. In
        // "2emu" the "e" is followed by "m", so the length stays 1 and the unit "emu" is left
        // whole.
        std::size_t j = i + 1;
        if (j < t.size() && (t[j] == '+' || t[j] == '-'))
            ++j;
        std::size_t digits = j;
        while (j < t.size() && is_digit(t[j]))
            ++j;
        if (j > digits)
            i = j;
    }
    return i;
}

std::optional<double> parse_double(std::string_view t) {
    // std::from_chars accepts a leading minus but no plus, so "+5" has to lose its sign first.
    if (!t.empty() && t.front() == '+')
        t.remove_prefix(1);
    // A second sign after the first is no number.
    if (!t.empty() && t.front() == '+')
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
    // The whole text must be used up, so trailing characters make it no number. std::from_chars
    // also reads "inf" and "nan", which the finite check turns away.
    if (ec != std::errc() || end != t.data() + t.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// All three parts run from 0 to 1; the hue is a fraction of a full turn, not degrees.
struct Hsl {
    double h = 0, s = 0, l = 0;
};

Hsl to_hsl(Rgb c) {
    double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    Hsl out;
    out.l = (mx + mn) / 2;
    // A grey has no hue or saturation, so both stay 0. Returning here also keeps the divisions by
    // `d` below from dividing by zero.
    if (mx == mn)
        return out;
    double d = mx - mn;
    out.s = out.l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
    double h;
    // The largest channel picks the third of the colour circle, counted in sixths. Adding 6 keeps
    // the hue from going negative: for 255, 0, 255 the red branch gives -1 + 6 = 5, and so a hue
    // of 5/6.
    if (mx == r)
        h = (g - b) / d + (g < b ? 6 : 0);
    else if (mx == g)
        h = (b - r) / d + 2;
    else
        h = (r - g) / d + 4;
    out.h = h / 6;
    return out;
}

// Which slot of the colour mapping a theme colour name goes through; the
// direct names ("dark1" ...) give their slot with `direct` set.
std::optional<std::size_t> theme_slot(std::string_view name, bool& direct) {
    // The order of both tables is part of their meaning. A direct position indexes the theme
    // colours themselves; a mapped one indexes the colour mapping, or the theme colours when there
    // is no mapping. So "text1" and "dark1" both give slot 0 but may end at different colours.
    static constexpr std::string_view DIRECT[] = {"dark1", "light1", "dark2", "light2"};
    static constexpr std::string_view MAPPED[] = {"text1",   "background1", "text2",   "background2",
                                                  "accent1", "accent2",     "accent3", "accent4",
                                                  "accent5", "accent6",     "hyperlink",
                                                  "followedHyperlink"};
    for (std::size_t i = 0; i < std::size(DIRECT); ++i)
        if (name == DIRECT[i]) {
            direct = true;
            return i;
        }
    for (std::size_t i = 0; i < std::size(MAPPED); ++i)
        if (name == MAPPED[i]) {
            direct = false;
            return i;
        }
    return std::nullopt;
}

} // namespace

// The result is in points. `divisor` says how many bare units make one point and must not be zero:
// with 20, "240" gives 12.
std::optional<float> parse_measure(std::string_view text, double divisor) {
    // Nearly every measure is a plain whole number of the part's unit ("240",
    // "-360"): it is read at once, to the value the general road gives it.
    if (!text.empty() && text.size() <= 10) {
        // Ten characters hold at most 9999999999, which fits the 64-bit sum. A lone "-" fails the
        // size test, and a leading "+" fails the digit test; both go on to the general path.
        const std::size_t sign = text[0] == '-' ? 1 : 0;
        if (sign < text.size() && std::all_of(text.begin() + sign, text.end(), is_digit)) {
            std::int64_t n = 0;
            for (char c : text.substr(sign))
                n = n * 10 + (c - '0');
            const double v = (sign ? -static_cast<double>(n) : static_cast<double>(n)) / divisor;
            return std::clamp(static_cast<float>(v), -MEASURE_LIMIT, MEASURE_LIMIT);
        }
    }
    std::string_view t = core_base::text::trim_white_space(text);
    if (t.empty() || t.size() > 40)
        return std::nullopt;
    std::size_t n = number_length(t);
    auto number = parse_double(t.substr(0, n));
    if (!number)
        return std::nullopt;
    // What follows the number is the unit, with case and blanks ignored, so "1 IN" reads as 72.
    std::string unit = core_base::text::ascii_lower(core_base::text::trim_white_space(t.substr(n)));
    double v = *number;
    // Only a bare number is divided by `divisor`. A written unit fixes the size by itself: "0.5in"
    // is 36 points for any caller, "2pc" is 24 and "16px" is 12. An unknown unit makes the whole
    // measure empty.
    if (unit.empty())
        v /= divisor;
    else if (unit == "pt")
        ;
    else if (unit == "in")
        v *= 72;
    else if (unit == "cm")
        v = v * 72 / 2.54;
    else if (unit == "mm")
        v = v * 72 / 25.4;
    else if (unit == "pc" || unit == "pi")
        v *= 12;
    else if (unit == "px")
        v *= 0.75;
    else if (unit == "emu")
        v /= 12700;
    else
        return std::nullopt;
    // A double can be too large for a float. The check comes before the clamp, so "1e39pt" gives
    // no value, whereas "20000pt" is cut to 14400.
    auto f = static_cast<float>(v);
    if (!std::isfinite(f))
        return std::nullopt;
    return std::clamp(f, -MEASURE_LIMIT, MEASURE_LIMIT);
}

// A missing attribute and an unreadable one look the same to the caller, who supplies the default.
std::optional<float> measure_attr(const El& el, std::string_view name, double divisor) {
    auto v = el.attr(name);
    return v ? parse_measure(*v, divisor) : std::nullopt;
}

// Twentieths of a point: "720" gives 36.
std::optional<float> twips(const El& el, std::string_view name) { return measure_attr(el, name, 20); }

// The value stays 64 bits wide, so callers have to clamp it before they narrow it.
std::optional<std::int64_t> int_attr(const El& el, std::string_view name) {
    auto v = el.attr(name);
    return v ? xml::parse_number(*v) : std::nullopt;
}

std::optional<std::string> style_val(const ReadCtx& ctx, const El& el) {
    auto v = el.attr("w:val");
    if (!v || v->empty())
        return std::nullopt;
    return map_style_id(ctx, *v);
}

// Empty only when w:val is missing. An unknown word still gives a value, since para_align falls
// back to Left.
std::optional<Align> align_val(const El& el) {
    auto v = el.attr("w:val");
    return v ? std::optional<Align>(para_align(*v)) : std::nullopt;
}

std::optional<std::uint32_t> hex_number(std::string_view text) {
    std::string_view t = core_base::text::trim_white_space(text);
    if (t.starts_with("+"))
        t.remove_prefix(1);
    if (t.empty())
        return std::nullopt;
    // Leading zeros add no bits: the value, not the length, has to fit.
    std::uint32_t n = 0;
    for (char c : t) {
        int d = core_base::text::hex_value(c);
        // Another digit shifts the value by four bits, so anything above 0x0FFFFFFF would lose its
        // top bits. "FFFFFFFF" passes because the value is exactly 0x0FFFFFFF before the eighth
        // digit; a ninth digit is refused.
        if (d < 0 || n > 0x0FFFFFFFu)
            return std::nullopt;
        n = n * 16 + static_cast<std::uint32_t>(d);
    }
    return n;
}

// Exact means no trimming and no case folding: "Off" is not off. Callers treat any other present
// text as on.
bool exact_off(std::string_view v) { return v == "0" || v == "off" || v == "false"; }

std::optional<Rgb> theme_color_attr(const ReadCtx& ctx, const El& el, std::string_view color,
                                    std::string_view tint, std::string_view shade) {
    auto name = el.attr(color);
    if (!name)
        return std::nullopt;
    bool direct = false;
    auto slot = theme_slot(*name, direct);
    if (!slot)
        return std::nullopt;
    // Direct names skip the mapping. The index is checked after this step because a mapped entry
    // can point past the colours that the theme has.
    std::size_t index = direct || !ctx.color_map ? *slot : (*ctx.color_map)[*slot];
    if (index >= ctx.theme_colors.size())
        return std::nullopt;
    Rgb c = ctx.theme_colors[index];
    // A tint moves lightness towards white: black with a fraction of 0.6 gets 0 * 0.6 + 0.4 = 0.4.
    // A fraction of 1 changes nothing.
    if (auto t = xml::hex_fraction_attr(el, tint)) {
        Hsl h = to_hsl(c);
        c = scribola_doc::props::from_hsl(h.h, h.s, std::clamp(h.l * *t + (1 - *t), 0.0, 1.0));
    }
    // The shade works on the already tinted colour, and the order matters: lightness 0.5 with both
    // fractions at 0.5 becomes 0.75 and then 0.375, while shading first would give 0.625.
    if (auto s = xml::hex_fraction_attr(el, shade)) {
        Hsl h = to_hsl(c);
        c = scribola_doc::props::from_hsl(h.h, h.s, std::clamp(h.l * *s, 0.0, 1.0));
    }
    return c;
}

std::optional<Rgb> read_shading(const ReadCtx& ctx, const El& shd) {
    // A theme fill that resolves wins over everything else, whatever the pattern.
    if (auto c = theme_color_attr(ctx, shd, "w:themeFill", "w:themeFillTint", "w:themeFillShade"))
        return c;
    auto fill = Rgb::parse(shd.attr("w:fill").value_or(""));
    if (shd.attr("w:val") == std::optional<std::string_view>("solid")) {
        // A solid fill counts only as six bare digits; written any other way
        // the pattern colour is the shading.
        if (fill && shd.attr("w:fill")->size() == 6)
            return fill;
        if (auto c = theme_color_attr(ctx, shd, "w:themeColor", "w:themeTint", "w:themeShade"))
            return c;
        return Rgb::parse(shd.attr("w:color").value_or(""));
    }
    // For the other patterns the fill alone is the shading, and the pattern colour is not looked
    // at.
    return fill;
}

Border read_border(const El& el) {
    Border b;
    b.style = scribola_doc::props::border_style_from_ooxml(el.attr("w:val").value_or("single"));
    // Width comes in eighths of a point: "4" is 0.5, which is also the default for a missing or
    // unreadable value, and "200" is 25, cut to 12. The space below is already in points.
    b.width = std::clamp(measure_attr(el, "w:sz", 8).value_or(0.5f), 0.0f, 12.0f);
    b.color = Rgb::parse(el.attr("w:color").value_or(""));
    b.space = std::clamp(measure_attr(el, "w:space", 1).value_or(0.0f), 0.0f, 31.0f);
    return b;
}

Borders read_borders(const El& el) {
    Borders out;
    for (const auto& node : el.children) {
        const El* c = node.element();
        if (!c)
            continue;
        // Sides are matched without their prefix. "start" and "end" share the left and right
        // slots, and "insideH" shares the slot of "between"; if both names of a pair occur, the
        // later one wins.
        std::string_view side = c->local();
        if (side == "top")
            out.top = read_border(*c);
        else if (side == "left" || side == "start")
            out.left = read_border(*c);
        else if (side == "bottom")
            out.bottom = read_border(*c);
        else if (side == "right" || side == "end")
            out.right = read_border(*c);
        else if (side == "between" || side == "insideH")
            out.between = read_border(*c);
        else if (side == "insideV")
            out.inside_v = read_border(*c);
    }
    return out;
}

// The kashida variants count as plain justification. Unknown words, along with "left" and "start",
// end as Left.
Align para_align(std::string_view v) {
    if (v == "both" || v == "justify" || v == "lowKashida" || v == "mediumKashida" || v == "highKashida")
        return Align::Justify;
    if (v == "center")
        return Align::Center;
    if (v == "right" || v == "end")
        return Align::Right;
    if (v == "distribute" || v == "thaiDistribute")
        return Align::Distribute;
    return Align::Left;
}

scribola_doc::OptText shared_text(const ReadCtx& ctx, std::optional<std::string> text) {
    if (!text)
        return {};
    // Equal texts get a copy of the value that was stored the first time, so repeated font names
    // and languages need not be built anew.
    if (auto it = ctx.texts.find(*text); it != ctx.texts.end())
        return it->second;
    // The value is built before the string is moved into the table as its key. Once the table
    // holds 4096 texts, new ones are still returned but no longer remembered.
    scribola_doc::OptText made(*text);
    if (ctx.texts.size() < 4096)
        ctx.texts.emplace(std::move(*text), made);
    return made;
}

std::string map_style_id(const ReadCtx& ctx, std::string_view id) {
    // An id without an entry passes through unchanged, so callers get a usable id either way.
    auto it = ctx.style_ids.find(std::string(id));
    return it == ctx.style_ids.end() ? std::string(id) : it->second;
}

} // namespace scribola_docx::read
