// Character and paragraph properties: colours, highlights, underlines and the
// other values read from their file names.
#include <array>
#include "scribola_doc/props.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core_base/colour.hpp"
#include "core_base/text.hpp"

namespace scribola_doc::props {

namespace {

// Trims Unicode white space from both ends of UTF-8 text.

std::uint8_t channel(double v) {
    // Only NaN differs from itself. It needs its own exit because std::clamp would let it through,
    // and converting NaN to an integer is undefined.
    if (!(v == v))
        return 0; // not a number
    double r = std::round(v);
    // Clamping comes before the cast, since a value outside the target's range must not be
    // converted: -3 gives 0 and 300 gives 255.
    return static_cast<std::uint8_t>(std::clamp(r, 0.0, 255.0));
}

} // namespace

// Takes six hex digits in either case, with or without "#": "#1A2B3C" gives 26, 43, 60, the first
// from 1 * 16 + 10.
std::optional<Rgb> Rgb::parse(std::string_view text) {
    std::string_view s = core_base::text::trim_white_space(text);
    // The "#" is dropped only when six characters follow it, so "#12345" keeps its sign and fails
    // on it as a digit.
    if (s.size() == 7 && s[0] == '#')
        s.remove_prefix(1);
    if (s.size() != 6)
        return std::nullopt;
    int v[6];
    for (int i = 0; i < 6; ++i) {
        v[i] = core_base::text::hex_value(s[i]);
        if (v[i] < 0)
            return std::nullopt;
    }
    return Rgb{static_cast<std::uint8_t>(v[0] * 16 + v[1]),
               static_cast<std::uint8_t>(v[2] * 16 + v[3]),
               static_cast<std::uint8_t>(v[4] * 16 + v[5])};
}

std::optional<TextColor> TextColor::parse(std::string_view text) {
    // Only `a` is folded, so `b` must be given in lower case. Folding by hand covers the ASCII
    // letters and does not depend on the locale.
    auto lower_equals = [](std::string_view a, std::string_view b) {
        if (a.size() != b.size())
            return false;
        for (std::size_t i = 0; i < a.size(); ++i) {
            char c = a[i];
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
            if (c != b[i])
                return false;
        }
        return true;
    };
    if (lower_equals(text, "auto") || lower_equals(text, "automatic"))
        return automatic();
    if (auto rgb = Rgb::parse(text))
        return of(*rgb);
    return std::nullopt;
}

std::string Rgb::hex() const {
    char buf[8];
    // Six digits and the closing zero take seven of the eight bytes. The digits are upper case
    // without "#", a form that Rgb::parse reads back.
    std::snprintf(buf, sizeof buf, "%02X%02X%02X", r, g, b);
    return buf;
}

// The conversion yields channels as fractions; they are scaled to 255 and rounded by channel(),
// which also absorbs small overshoots.
Rgb from_hsl(double h, double s, double l) {
    const auto [r, g, b] = core_base::hsl_to_rgb(h, s, l);
    return {channel(r * 255), channel(g * 255), channel(b * 255)};
}

// Tint and shade work on each channel directly, the lum and sat operations go through hue,
// saturation and lightness, and an unknown operation gives the colour back unchanged.
Rgb Rgb::modified(std::string_view op, double value) const {
    double c[3] = {double(r), double(g), double(b)};
    if (op == "tint" || op == "shade") {
        Rgb out;
        std::uint8_t* o[3] = {&out.r, &out.g, &out.b};
        for (int i = 0; i < 3; ++i) {
            // A tint mixes with white and a shade with black, `value` being the share of the
            // colour that stays. For a channel of 100 and a value of 0.4, tint gives 40 + 153 =
            // 193 and shade gives 40.
            double v = op == "tint" ? value * c[i] + (1 - value) * 255 : value * c[i];
            *o[i] = channel(v);
        }
        return out;
    }
    if (op != "lumMod" && op != "lumOff" && op != "satMod")
        return *this;
    double rr = c[0] / 255, gg = c[1] / 255, bb = c[2] / 255;
    double mx = std::max({rr, gg, bb}), mn = std::min({rr, gg, bb});
    double l = (mx + mn) / 2, h = 0, s = 0;
    // Greys keep hue and saturation at 0. Skipping them also avoids dividing by zero, as d is 0
    // for every grey and the sum or its complement is 0 for black and white.
    if (mx != mn) {
        double d = mx - mn;
        s = l > 0.5 ? d / (2 - mx - mn) : d / (mx + mn);
        // Hue is a fraction of a full turn, with red at 0, green at 2/6 and blue at 4/6. The added
        // 6 keeps reds that lean to blue from going negative: (255, 0, 51) gives (-0.2 + 6) / 6,
        // about 0.967.
        if (mx == rr)
            h = ((gg - bb) / d + (gg < bb ? 6 : 0)) / 6;
        else if (mx == gg)
            h = ((bb - rr) / d + 2) / 6;
        else
            h = ((rr - gg) / d + 4) / 6;
    }
    // `value` comes from the caller, so the result may leave the range or be NaN; NaN becomes 0.
    auto clamp01 = [](double v) { return v == v ? std::clamp(v, 0.0, 1.0) : 0.0; };
    if (op == "lumMod")
        l = clamp01(value * l);
    if (op == "lumOff")
        l = clamp01(l + value);
    if (op == "satMod")
        s = clamp01(value * s);
    return from_hsl(h, s, l);
}

// Joins the names of the set flags in a fixed order, the first in lower case and later ones
// capitalised: contextual with historical gives "contextualHistorical". No flag and all four have
// words of their own.
std::string Ligatures::ooxml() const {
    const bool flags[4] = {standard, contextual, historical, discretional};
    const char* names[4] = {"standard", "contextual", "historical", "discretional"};
    int n = flags[0] + flags[1] + flags[2] + flags[3];
    if (n == 0)
        return "none";
    if (n == 4)
        return "all";
    std::string out;
    for (int i = 0; i < 4; ++i) {
        if (!flags[i])
            continue;
        std::string w = names[i];
        if (!out.empty())
            w[0] = static_cast<char>(w[0] - 'a' + 'A');
        out += w;
    }
    return out;
}

// Writes out each of the 16 combinations and compares, so reading follows ooxml() without a second
// table. The names must come in its order: "historicalContextual" matches nothing.
std::optional<Ligatures> Ligatures::from_ooxml(std::string_view text) {
    for (int bits = 0; bits < 16; ++bits) {
        Ligatures l{(bits & 1) != 0, (bits & 2) != 0, (bits & 4) != 0, (bits & 8) != 0};
        if (l.ooxml() == text)
            return l;
    }
    return std::nullopt;
}

// The file's names and the enumerators do not line up word for word: "green" is BrightGreen, while
// "darkGreen" is Green. An unknown name counts as no highlight.
Highlight highlight_from_ooxml(std::string_view t) {
    static const std::pair<std::string_view, Highlight> table[] = {
        {"none", Highlight::None},
        {"yellow", Highlight::Yellow},
        {"green", Highlight::BrightGreen},
        {"cyan", Highlight::Turquoise},
        {"magenta", Highlight::Pink},
        {"blue", Highlight::Blue},
        {"red", Highlight::Red},
        {"black", Highlight::Black},
        {"white", Highlight::White},
        {"darkBlue", Highlight::DarkBlue},
        {"darkCyan", Highlight::Teal},
        {"darkGreen", Highlight::Green},
        {"darkMagenta", Highlight::Violet},
        {"darkRed", Highlight::DarkRed},
        {"darkYellow", Highlight::DarkYellow},
        {"darkGray", Highlight::Gray50},
        {"lightGray", Highlight::Gray25},
    };
    for (auto& [n, v] : table)
        if (n == t)
            return v;
    return Highlight::None;
}

// Several file names share one enumerator: heavy forms fall in with their plain ones and long
// dashes with Dash, so the file's exact name cannot be regained from the result. An unknown name
// still underlines, as Single.
Underline underline_from_ooxml(std::string_view t) {
    static const std::pair<std::string_view, Underline> table[] = {
        {"none", Underline::None},
        {"single", Underline::Single},
        {"words", Underline::Words},
        {"double", Underline::Double},
        {"thick", Underline::Thick},
        {"dotted", Underline::Dotted},
        {"dottedHeavy", Underline::Dotted},
        {"dash", Underline::Dash},
        {"dashedHeavy", Underline::Dash},
        {"dashLong", Underline::Dash},
        {"dashLongHeavy", Underline::Dash},
        {"thickDash", Underline::Dash},
        {"dotDash", Underline::DotDash},
        {"dashDotHeavy", Underline::DotDash},
        {"dotDotDash", Underline::DotDotDash},
        {"dashDotDotHeavy", Underline::DotDotDash},
        {"wave", Underline::Wave},
        {"wavyHeavy", Underline::Wave},
        {"wavyDouble", Underline::DoubleWave},
    };
    for (auto& [n, v] : table)
        if (n == t)
            return v;
    return Underline::Single;
}

std::optional<CombineBrackets> combine_brackets_from_ooxml(std::string_view t) {
    // Reads by trying name() on the values 0 to 4, so the name table serves both directions. A new
    // enumerator past 4 needs this bound raised to be found.
    for (int i = 0; i <= 4; ++i)
        if (name(static_cast<CombineBrackets>(i)) == t)
            return static_cast<CombineBrackets>(i);
    return std::nullopt;
}

// Reduces the file's flow names to three directions. A name not listed here, the empty one
// included, is horizontal.
TextDirection text_direction_from_ooxml(std::string_view t) {
    for (auto n : {"tbRl", "rl", "tbRlV", "rlV", "tbLrV", "lrV"})
        if (t == n)
            return TextDirection::Down;
    if (t == "btLr" || t == "lr")
        return TextDirection::Up;
    return TextDirection::Horizontal;
}

std::optional<Rgb> highlight_rgb(Highlight h) {
    // The enumerator's value is the index, so the rows must stay in the order of the Highlight
    // enumerators. None is answered before the lookup.
    static const Rgb palette[] = {
        {0, 0, 0},     {255, 255, 0},   {0, 255, 0},     {0, 255, 255}, {255, 0, 255},  {0, 0, 255},
        {255, 0, 0},   {0, 0, 128},     {0, 128, 128},   {0, 128, 0},   {128, 0, 128},  {128, 0, 0},
        {128, 128, 0}, {128, 128, 128}, {192, 192, 192}, {0, 0, 0},     {255, 255, 255}};
    if (h == Highlight::None)
        return std::nullopt;
    return palette[static_cast<int>(h)];
}

namespace {
// The sign is tested before the cast, which would turn a negative index into a huge one. An index
// outside the table gives an empty view, not a failure.
template <std::size_t N> std::string_view pick(const std::array<std::string_view, N>& names, int i) {
    return i >= 0 && static_cast<std::size_t>(i) < N ? names[i] : std::string_view{};
}
} // namespace

// This and the overloads below use the enumerator's value as an index, so each name table must
// keep the order of its enum.
std::string_view name(Underline v) {
    return pick(underline_names, int(v));
}
std::string_view name(VertAlign v) {
    return pick(vert_align_names, int(v));
}
std::string_view name(Highlight v) {
    return pick(highlight_names, int(v));
}
std::string_view name(Align v) {
    return pick(align_names, int(v));
}
std::string_view name(TabAlign v) {
    return pick(tab_align_names, int(v));
}
std::string_view name(TabLeader v) {
    return pick(tab_leader_names, int(v));
}
std::string_view name(BorderStyle v) {
    return pick(border_style_names, int(v));
}
std::string_view name(CombineBrackets v) {
    return pick(combine_brackets_names, int(v));
}
std::string_view name(TextDirection v) {
    return pick(text_direction_names, int(v));
}
std::string_view name(VAlign v) {
    return pick(v_align_names, int(v));
}
std::string_view name(VMerge v) {
    return pick(v_merge_names, int(v));
}

// ---- CharProps ----

namespace {
// The take_set, drop_equal and take_formatting overloads let the field macros below treat every
// field alike: the field's type picks the behaviour. A set value in the upper layer wins; an unset
// one leaves the lower value.
template <class T> void take_set(std::optional<T>& a, const std::optional<T>& b) {
    if (b)
        a = b;
}
template <class T> void take_set(Boxed<T>& a, const Boxed<T>& b) {
    if (b)
        a = b;
}
// Text effects layer component by component instead of being replaced whole.
void take_set(Boxed<wordart::TextEffects>& a, const Boxed<wordart::TextEffects>& b) {
    if (!b)
        return;
    // An empty target is created first, so that the overlay has something to write into.
    if (!a)
        a.emplace();
    a->overlay(*b);
}
// Unsets what the other side already says. A differing value stays, and a field unset here is not
// filled from there.
template <class T> void drop_equal(std::optional<T>& a, const std::optional<T>& b) {
    if (a == b)
        a.reset();
}
// Text effects and the change record do not take part in `minus`.
template <class T> void drop_equal(Boxed<T>&, const Boxed<T>&) {}
template <class T> void take_formatting(std::optional<T>& a, const std::optional<T>& b) {
    if (b)
        a = b;
}
// Revision records stay with their paragraph layer.
template <class T> void take_formatting(Boxed<T>&, const Boxed<T>&) {}
// Plain overloads for OptText, so that text fields can stand in the same macro lists as the
// others.
void take_set(OptText& a, const OptText& b) {
    if (b)
        a = b;
}
void drop_equal(OptText& a, const OptText& b) {
    if (a == b)
        a.reset();
}
void take_formatting(OptText& a, const OptText& b) {
    if (b)
        a = b;
}
template <class T> void take_formatting(SharedOpt<T>& a, const SharedOpt<T>& b) {
    if (b)
        a = b;
}
} // namespace

namespace {
// The handle of a record that sets none of the rare fields.
bool no_rare(const Cow<CharRare>& r) {
    // Compares handles, not contents: a group that was made and then emptied does not count as
    // absent until trim_rare replaces it.
    static const Cow<CharRare> none;
    return r.shares(none);
}
// Lets go of a rare group that a removal left without any field set.
void trim_rare(Cow<CharRare>& r) {
    static const CharRare empty{};
    // The handle test comes first and spares the field-by-field comparison in the usual case of no
    // rare group.
    if (!no_rare(r) && *r == empty)
        r = Cow<CharRare>();
}
} // namespace

void CharProps::overlay(const CharProps& o) {
// Applies take_set to each field named in the list, so a field added there is layered without a
// change here.
#define SCRIBOLA_OVERLAY(f) take_set(f, o.f);
    SCRIBOLA_CHAR_FIELDS(SCRIBOLA_OVERLAY)
#undef SCRIBOLA_OVERLAY
    if (no_rare(o.rare))
        return;
    // Over nothing, the other group (text effects aside: they layer) is the result.
    if (no_rare(rare) && !o.rare->text_effects) {
        // Taking over the handle shares the group instead of copying its fields.
        rare = o.rare;
        return;
    }
    CharRare& r = rare.mut();
    const CharRare& b = *o.rare;
#define SCRIBOLA_OVERLAY(f) take_set(r.f, b.f);
    SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_OVERLAY)
#undef SCRIBOLA_OVERLAY
}

// For use on a temporary: the object is changed in place and moved out, with no copy of the
// fields.
CharProps CharProps::overlaid(const CharProps& other) && {
    overlay(other);
    return std::move(*this);
}

// Leaves what this object says beyond `o`: bold and size 12 minus size 12 gives bold alone.
CharProps CharProps::minus(const CharProps& o) && {
#define SCRIBOLA_MINUS(f) drop_equal(f, o.f);
    SCRIBOLA_CHAR_FIELDS(SCRIBOLA_MINUS)
#undef SCRIBOLA_MINUS
    if (no_rare(rare) || no_rare(o.rare))
        return std::move(*this);
    // From here both sides have rare fields. When either has none there is nothing to remove, and
    // the return above avoids asking for a writable group.
    CharRare& r = rare.mut();
    const CharRare& b = *o.rare;
#define SCRIBOLA_MINUS(f) drop_equal(r.f, b.f);
    SCRIBOLA_CHAR_RARE_FIELDS(SCRIBOLA_MINUS)
#undef SCRIBOLA_MINUS
    trim_rare(rare);
    return std::move(*this);
}

// Removes formatting but keeps what is not mere looks: the link, the insertion and deletion
// records, the symbol font and the change record. The style name is not carried over.
CharProps CharProps::cleared() const {
    CharProps c;
    c.link = link;
    c.ins = ins;
    c.del = del;
    // Asking for write access only when one of the two is set leaves other results without a rare
    // group of their own.
    if (rare->sym_font || rare->fmt_change) {
        CharRare& r = c.rare.mut();
        r.sym_font = rare->sym_font;
        r.fmt_change = rare->fmt_change;
    }
    return c;
}

// The counterpart of cleared() for links and revisions: these go, while the style and the other
// formatting stay.
CharProps CharProps::formatting() const {
    CharProps c = *this;
    c.link.reset();
    c.ins.reset();
    c.del.reset();
    if (rare->fmt_change) {
        c.rare.mut().fmt_change.reset();
        trim_rare(c.rare);
    }
    return c;
}

bool CharProps::is_empty() const {
    return *this == CharProps{};
}

// ---- ParaProps ----

void ParaProps::overlay(const ParaProps& o) {
// Uses take_formatting, not take_set, so boxed revision records in `o` are passed over and those
// already here remain.
#define SCRIBOLA_POVERLAY(f) take_formatting(f, o.f);
    SCRIBOLA_PARA_FIELDS(SCRIBOLA_POVERLAY)
#undef SCRIBOLA_POVERLAY
}

ParaProps ParaProps::formatting() const {
    ParaProps p = *this;
    p.num_change.reset();
    p.fmt_change.reset();
    return p;
}

// Out of line, so that the files using these records do not each compile them.
CharProps::CharProps() = default;
CharProps::CharProps(const CharProps&) = default;
// The noexcept moves let std::vector move these records when it grows; otherwise it would copy
// them.
CharProps::CharProps(CharProps&&) noexcept = default;
CharProps& CharProps::operator=(const CharProps&) = default;
CharProps& CharProps::operator=(CharProps&&) noexcept = default;
CharProps::~CharProps() = default;
// Compares every member, so new fields take part by themselves; is_empty() relies on this.
bool CharProps::operator==(const CharProps&) const = default;
CharRare::CharRare() = default;
CharRare::CharRare(const CharRare&) = default;
CharRare::CharRare(CharRare&&) noexcept = default;
CharRare& CharRare::operator=(const CharRare&) = default;
CharRare& CharRare::operator=(CharRare&&) noexcept = default;
CharRare::~CharRare() = default;
// trim_rare uses this to tell whether a group has become empty.
bool CharRare::operator==(const CharRare&) const = default;

ParaProps::ParaProps() = default;
ParaProps::ParaProps(const ParaProps&) = default;
ParaProps::ParaProps(ParaProps&&) noexcept = default;
ParaProps& ParaProps::operator=(const ParaProps&) = default;
ParaProps& ParaProps::operator=(ParaProps&&) noexcept = default;
ParaProps::~ParaProps() = default;
bool ParaProps::operator==(const ParaProps&) const = default;

} // namespace scribola_doc::props

namespace scribola_doc {
template class Cow<props::CharRare>;
} // namespace scribola_doc
