// Colours and fonts written as the side formats write them: numbers, named
// colours, rgb() and hsl() forms.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "core_base/colour.hpp"
#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "shared/decimal.hpp"
#include "scribola_formats/model.hpp"
#include "scribola_formats/values.hpp"

namespace scribola_formats {

// The character check runs before the reader, so "inf", "nan", hex prefixes and surrounding blanks
// are refused here whatever the reader itself would accept. NaN is refused as well, but infinity
// is not, so a caller that can't use it must test for it, as hsl_form does.
std::optional<double> decimal_number(std::string_view s) {
    if (s.empty())
        return std::nullopt;
    for (char c : s)
        if (!(c >= '0' && c <= '9') && c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E')
            return std::nullopt;
    const auto v = core_base::number::read(s);
    if (!v || std::isnan(*v))
        return std::nullopt;
    return v;
}

} // namespace scribola_formats

namespace scribola_formats::model {

namespace {

// decimal_number refuses blanks, so they are trimmed first: the "50 " left from "50 %" in a comma
// list still reads as 50.
std::optional<double> color_number(std::string_view s) {
    return decimal_number(core_base::text::trim_white_space(s));
}

// Halves round away from zero, so 127.5 gives 128. The clamp must come before the cast, because
// converting a double outside 0 to 255 to a byte is undefined.
std::uint8_t round_channel(double v) {
    v = std::round(v);
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0));
}

// Takes what follows the opening parenthesis and returns views into it, so the caller's string
// must outlive the result. A missing closing parenthesis is no error. An alpha value after commas
// comes back as a fourth part, which the callers don't read.
std::vector<std::string_view> color_components(std::string_view body) {
    while (!body.empty() && body.back() == ')')
        body.remove_suffix(1);
    body = core_base::text::trim_white_space(body);
    // Alpha after a slash is cut off before the comma test: "255 0 0 / 50%" leaves "255 0 0".
    if (auto slash = body.find('/'); slash != std::string_view::npos)
        body = body.substr(0, slash);
    std::vector<std::string_view> out;
    // One comma selects the comma form. Empty pieces are kept there, so "1,,3" has three parts and
    // rgb_form fails on the empty middle one instead of shifting the channels.
    if (body.find(',') != std::string_view::npos) {
        std::size_t start = 0;
        for (;;) {
            auto comma = body.find(',', start);
            // For the last piece comma is npos, and comma - start is still at least as long as the
            // rest, so substr takes all that remains.
            out.push_back(core_base::text::trim_white_space(body.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    } else {
        out = core_base::text::white_space_words(body);
    }
    return out;
}

// Each channel chooses its own form, so percentages and plain numbers may be mixed. One unreadable
// channel refuses the whole colour, while a number out of range is clamped: "300" gives 255 and
// "-5" gives 0.
std::optional<Rgb> rgb_form(std::string_view body) {
    auto parts = color_components(body);
    if (parts.size() < 3)
        return std::nullopt;
    std::uint8_t ch[3];
    for (int i = 0; i < 3; ++i) {
        std::string_view p = parts[static_cast<std::size_t>(i)];
        if (!p.empty() && p.back() == '%') {
            auto n = color_number(p.substr(0, p.size() - 1));
            if (!n)
                return std::nullopt;
            // A percentage is clamped before it is scaled: "20%" gives 20 * 2.55 = 51, and "150%"
            // counts as 100% and gives 255.
            float f = std::clamp(static_cast<float>(*n), 0.0f, 100.0f) * 2.55f;
            ch[i] = round_channel(std::min(std::round(f), 255.0f));
        } else {
            auto n = color_number(p);
            if (!n)
                return std::nullopt;
            float f = std::clamp(static_cast<float>(*n), 0.0f, 255.0f);
            ch[i] = round_channel(std::min(std::round(f), 255.0f));
        }
    }
    return Rgb{ch[0], ch[1], ch[2]};
}

// Takes the hue in degrees and the other two as fractions of 1. The hue must be finite, which
// hsl_form checks before it calls.
Rgb hsl_to_rgb(double h, double s, double l) {
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);
    // Without saturation the hue has no effect, so the three channels are the lightness alone: 0.5
    // gives 127.5, rounded to 128.
    if (s == 0) {
        auto v = round_channel(l * 255);
        return Rgb{v, v, v};
    }
    // fmod keeps the sign of the hue, so a negative one needs the added turn: -90 degrees gives
    // -0.25 and then 0.75, the same place as 270 degrees.
    double hp = std::fmod(h / 360.0, 1.0);
    if (hp < 0)
        hp += 1;
    const auto [r, g, b] = core_base::hsl_to_rgb(hp, s, l);
    return Rgb{round_channel(r * 255), round_channel(g * 255), round_channel(b * 255)};
}

std::optional<double> hsl_fraction(std::string_view p) { return color_component(p); }

// The hue is brought to degrees from its unit, and a bare number already counts as degrees.
// Saturation and lightness go through color_component instead, and a failure in one of the three
// refuses the colour.
std::optional<Rgb> hsl_form(std::string_view body) {
    auto parts = color_components(body);
    if (parts.size() < 3)
        return std::nullopt;
    std::string_view hue = parts[0];
    std::optional<double> h;
    // min must be no less than the suffix length, or the subtraction would wrap round on a short
    // hue.
    auto ends = [&](std::string_view suf, std::size_t min) {
        return hue.size() >= min && hue.substr(hue.size() - suf.size()) == suf;
    };
    if (ends("deg", 3)) {
        h = color_number(hue.substr(0, hue.size() - 3));
    } else if (ends("rad", 3)) {
        // A hue in "grad" also ends in "rad", but the "g" left before it makes color_number fail,
        // so such a colour is refused and not misread as radians.
        h = color_number(hue.substr(0, hue.size() - 3));
        if (h)
            *h = *h * 180.0 / M_PI;
    } else if (ends("turn", 4)) {
        // "0.5turn" becomes 180 degrees. Whole turns beyond the first are taken off later, in
        // hsl_to_rgb.
        h = color_number(hue.substr(0, hue.size() - 4));
        if (h)
            *h *= 360.0;
    } else {
        h = color_number(hue);
    }
    auto s = hsl_fraction(parts[1]);
    auto l = hsl_fraction(parts[2]);
    // An infinite hue has no place on the circle: its channels would be NaN,
    // which no byte can hold.
    if (!h || !s || !l || !std::isfinite(*h))
        return std::nullopt;
    return hsl_to_rgb(*h, *s, *l);
}

// The comparison is exact and the table is in lower case, so the name must come already trimmed
// and lowered, as parse_color passes it.
std::optional<Rgb> named_color(std::string_view n) {
    struct Named {
        const char *name;
        Rgb rgb;
    };
    static const Named table[] = {
        {"red", {255, 0, 0}},       {"lime", {0, 255, 0}},       {"blue", {0, 0, 255}},
        {"cyan", {0, 255, 255}},    {"aqua", {0, 255, 255}},     {"gray", {128, 128, 128}},
        {"grey", {128, 128, 128}},  {"navy", {0, 0, 128}},       {"teal", {0, 128, 128}},
        {"black", {0, 0, 0}},       {"white", {255, 255, 255}},  {"green", {0, 128, 0}},
        {"olive", {128, 128, 0}},   {"yellow", {255, 255, 0}},   {"silver", {192, 192, 192}},
        {"maroon", {128, 0, 0}},    {"purple", {128, 0, 128}},   {"orange", {255, 165, 0}},
        {"magenta", {255, 0, 255}}, {"fuchsia", {255, 0, 255}}};
    for (const auto &e : table)
        if (n == e.name)
            return e.rgb;
    return std::nullopt;
}

bool all_ascii(std::string_view s) {
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

} // namespace

// The views handed to the helpers point into the local lowered copy, and the colour is returned by
// value, so nothing refers to that copy afterwards. The function prefixes include the parenthesis:
// "rgb (1,2,3)" matches none of them and ends as an unknown name.
std::optional<Rgb> parse_color(std::string_view text) {
    std::string s = core_base::text::ascii_lower(core_base::text::trim_white_space(text));
    if (s.empty())
        return std::nullopt;
    if (s[0] == '#') {
        std::string_view h = std::string_view(s).substr(1);
        auto hx = [](char c) { return core_base::text::hex_value(c); };
        // size() counts bytes, so one character outside ASCII could pass for three digits;
        // all_ascii keeps such text out of this branch. A fourth digit is alpha and is not looked
        // at.
        if ((h.size() == 3 || h.size() == 4) && all_ascii(h)) {
            std::uint8_t ch[3];
            for (int i = 0; i < 3; ++i) {
                int d = hx(h[static_cast<std::size_t>(i)]);
                if (d < 0)
                    return std::nullopt;
                // Multiplying by 17 doubles the digit: 8 gives 136, which is 0x88, and f gives
                // 255.
                ch[i] = static_cast<std::uint8_t>(d * 17);
            }
            return Rgb{ch[0], ch[1], ch[2]};
        }
        // Red, green and blue come from the first three pairs; the last pair is alpha and is
        // neither used nor checked.
        if (h.size() == 8 && all_ascii(h)) {
            std::uint8_t ch[3];
            for (int i = 0; i < 3; ++i) {
                int a = hx(h[static_cast<std::size_t>(2 * i)]);
                int b = hx(h[static_cast<std::size_t>(2 * i + 1)]);
                if (a < 0 || b < 0)
                    return std::nullopt;
                ch[i] = static_cast<std::uint8_t>(a * 16 + b);
            }
            return Rgb{ch[0], ch[1], ch[2]};
        }
        // Other lengths, the usual six digits among them, are left to Rgb::parse.
        return Rgb::parse(h);
    }
    std::string_view v = s;
    if (v.starts_with("rgba("))
        return rgb_form(v.substr(5));
    if (v.starts_with("rgb("))
        return rgb_form(v.substr(4));
    if (v.starts_with("hsla("))
        return hsl_form(v.substr(5));
    if (v.starts_with("hsl("))
        return hsl_form(v.substr(4));
    return named_color(v);
}

// The listed words match anywhere in the name, so "Courier New" and "Source Code Pro" both count.
// Monaco contains none of them and is compared as a whole name.
bool is_mono(std::string_view font) {
    std::string n = core_base::text::ascii_lower(font);
    for (const char *w : {"courier", "mono", "consolas", "menlo", "code"})
        if (n.find(w) != std::string::npos)
            return true;
    return n == "monaco";
}

// Returns the input itself when it holds no ruby, and otherwise made, filled with the converted
// list. Callers must read the returned reference, since made is left untouched in the first case,
// and must keep both vectors alive while they use it. The base text stays with its format; the
// annotation above it is dropped.
const std::vector<Inline> &ruby_as_text(const std::vector<Inline> &inlines, std::vector<Inline> &made) {
    bool any = std::any_of(inlines.begin(), inlines.end(),
                           [](const Inline &i) { return std::holds_alternative<Ruby>(i); });
    if (!any)
        return inlines;
    Para scratch;
    for (const Inline &i : inlines) {
        if (auto *r = std::get_if<Ruby>(&i))
            scratch.push_text(r->base, r->fmt);
        else
            scratch.inlines.push_back(i);
    }
    made = std::move(scratch.inlines);
    return made;
}

// Keeps the same contract as ruby_as_text about the returned reference. An equation becomes its
// linear text in the default format, and its display flag is lost. Text runs go through push_text
// here too, instead of being copied across as they are.
const std::vector<Inline> &equations_as_text(const std::vector<Inline> &inlines, std::vector<Inline> &made) {
    bool any = std::any_of(inlines.begin(), inlines.end(),
                           [](const Inline &i) { return std::holds_alternative<Equation>(i); });
    if (!any)
        return inlines;
    Para scratch;
    for (const Inline &i : inlines) {
        if (auto *e = std::get_if<Equation>(&i))
            scratch.push_text(e->linear, Fmt{});
        else if (auto *t = std::get_if<Text>(&i))
            scratch.push_text(t->text, t->fmt);
        else
            scratch.inlines.push_back(i);
    }
    made = std::move(scratch.inlines);
    return made;
}

} // namespace scribola_formats::model
