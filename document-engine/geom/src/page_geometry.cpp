// Paper sizes, the turn of placed objects and locale regions.
#include "scribola_geom/paper.hpp"
#include "scribola_geom/region.hpp"
#include "scribola_geom/spin.hpp"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core_base/text.hpp"

namespace scribola_geom {

namespace {

// Folds only A to Z, byte by byte and without the C locale, so bytes of non-ASCII letters have to
// match exactly.
bool ascii_same(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto low = [](char c) { return c >= 'A' && c <= 'Z' ? char(c + 32) : c; };
        if (low(a[i]) != low(b[i]))
            return false;
    }
    return true;
}

} // namespace

// White space around the name is dropped, but the rest must equal a whole name in PAPERS apart
// from ASCII case: "  a4\t" finds A4, while "A 4" finds nothing. The first match in table order
// wins.
std::optional<Paper> paper_by_name(std::string_view name) {
    const std::string_view t = core_base::text::trim_white_space(name);
    for (const Paper& p : PAPERS)
        if (ascii_same(p.name, t))
            return p;
    return std::nullopt;
}

// ---- turns ----

std::optional<float> reduced_degrees(float degrees) {
    if (!std::isfinite(degrees))
        return std::nullopt;
    // fmod keeps the sign of its first argument: 450 gives 90, but -90 stays -90 and needs the
    // added turn below to become 270.
    float r = std::fmod(degrees, 360.0f);
    if (r < 0)
        r += 360.0f;
    // A tiny negative angle such as -1e-9 rounds to exactly 360 once 360 is added in float. The
    // result must stay below 360, so such an angle yields nothing, and matrix_exact then turns by
    // 0.
    if (!(r >= 0 && r < 360.0f))
        return std::nullopt;
    return r;
}

// Returns {m0..m5} for x' = m0·x + m2·y + m4 and y' = m1·x + m3·y + m5. Both matrix and apply
// build on it, so they describe the same map.
std::array<double, 6> Spin::matrix_exact(double cx, double cy) const {
    if (!std::isfinite(cx))
        cx = 0;
    if (!std::isfinite(cy))
        cy = 0;
    // An angle that cannot be reduced counts as 0, which leaves the mirroring in force.
    const double a = reduced_degrees(rot).value_or(0.0f) * 0.017453292;
    const double c = std::cos(a), s = std::sin(a);
    const double h = flip_h ? -1 : 1, v = flip_v ? -1 : 1;
    // The mirror signs scale whole columns, so mirroring happens before the turn. With 90 degrees
    // and flip_h, the offset (10, 0) first becomes (-10, 0) and then (0, -10).
    const double m0 = c * h, m1 = s * h, m2 = -s * v, m3 = c * v;
    // The last two terms are solved so that the centre maps to itself: 90 degrees about (10, 10)
    // gives 20 and 0.
    return {m0, m1, m2, m3, cx - m0 * cx - m2 * cy, cy - m1 * cx - m3 * cy};
}

std::array<float, 6> Spin::matrix(float cx, float cy) const {
    const auto m = matrix_exact(cx, cy);
    return {float(m[0]), float(m[1]), float(m[2]), float(m[3]), float(m[4]), float(m[5])};
}

std::pair<float, float> Spin::apply(float cx, float cy, float px, float py) const {
    const auto m = matrix_exact(cx, cy);
    // Relative to the centre, so that a point far off keeps its precision.
    const double dx = double(px) - cx, dy = double(py) - cy;
    // Needs only the four turning terms, because the offset is already taken from the centre and
    // the centre is added back.
    return {float(cx + m[0] * dx + m[2] * dy), float(cy + m[1] * dx + m[3] * dy)};
}

// ---- regions ----

namespace region {

namespace {

// Compares with case, so the lists below rely on from_tag having lowered the language and raised
// the region.
bool in(std::string_view s, std::initializer_list<std::string_view> list) {
    return std::find(list.begin(), list.end(), s) != list.end();
}

bool ascii_letters(std::string_view s) {
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); });
}

bool ascii_digits(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string cased(std::string_view s, bool upper) {
    std::string out(s);
    for (char& c : out) {
        if (upper && c >= 'a' && c <= 'z')
            c = char(c - 32);
        else if (!upper && c >= 'A' && c <= 'Z')
            c = char(c + 32);
    }
    return out;
}

} // namespace

// Reduces a locale tag to a lower-case language and an upper-case region. An empty tag, C, POSIX
// or an unusable language gives the default Region.
Region Region::from_tag(std::string_view tag) {
    std::size_t end = 0;
    // Counts decoded characters rather than bytes, so the cut does not split a valid UTF-8
    // sequence. The minimum step of 1 keeps the loop moving if a decode reports length 0.
    for (std::size_t chars = 0; end < tag.size() && chars < 64; ++chars)
        end += std::max<std::size_t>(1, core_base::text::utf8_decode(tag, end).length);
    tag = tag.substr(0, end);
    // Drops an encoding or modifier: "nb_NO@euro" becomes "nb_NO".
    tag = tag.substr(0, tag.find_first_of("@."));
    tag = core_base::text::trim_white_space(tag);
    Region out;
    if (tag.empty() || ascii_same(tag, "C") || ascii_same(tag, "POSIX"))
        return out;
    const std::size_t cut = tag.find_first_of("_-");
    const std::string_view language = tag.substr(0, cut);
    if (language.size() < 2 || language.size() > 3 || !ascii_letters(language))
        return out;
    out.language = cased(language, false);
    // The default region must go before the search, or "fr" would keep it.
    out.region.clear();
    std::string_view rest = cut == std::string_view::npos ? std::string_view() : tag.substr(cut + 1);
    // Skips subtags of other shapes until a region turns up: in "sr-Latn-RS", Latn is passed over
    // and RS taken. "zh-x-foo-CN" stops at x and gets no region.
    while (cut != std::string_view::npos) {
        const std::size_t next = rest.find_first_of("_-");
        const std::string_view sub = rest.substr(0, next);
        if ((sub.size() == 2 && ascii_letters(sub)) || (sub.size() == 3 && ascii_digits(sub))) {
            out.region = cased(sub, true);
            break;
        }
        // One character starts an extension or a private part.
        if (sub.size() == 1 || next == std::string_view::npos)
            break;
        rest = rest.substr(next + 1);
    }
    // Only English has a region filled in; other languages without one keep it empty, which
    // matches no region list.
    if (out.region.empty() && out.language == "en")
        out.region = "US";
    return out;
}

// An explicit setting wins, even when it is false; the region decides only when none is set.
bool Region::uses_letter() const {
    if (letter)
        return *letter;
    return in(region, {"BZ", "CA", "CL", "CO", "CR", "GT", "MX", "NI", "PA", "PH", "PR", "SV", "US", "VE"});
}

bool Region::uses_inches() const {
    if (imperial)
        return *imperial;
    return in(region, {"US", "LR", "MM"});
}

// The language decides first and the region then makes exceptions: de gives a comma, de with CH a
// point. English works the other way round, with a point unless the region is listed. Languages in
// neither group, such as ja, get a point.
char Region::decimal() const {
    if (in(language, {"af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et",
                      "eu", "fi", "fo", "fr", "gl", "hr", "hu", "hy", "id", "is", "it", "ka",
                      "kk", "ky", "lb", "lt", "lv", "mk", "nb", "nl", "nn", "no", "pl", "pt",
                      "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi"})) {
        if (language == "de" && in(region, {"CH", "LI"}))
            return '.';
        if (language == "it" && region == "CH")
            return '.';
        if (language == "es" && in(region, {"419", "CU", "DO", "GT", "HN", "MX", "NI", "PA", "PE",
                                               "PR", "SV", "US"}))
            return '.';
        return ',';
    }
    if (language == "en" &&
        in(region, {"AR", "AT", "BE", "BG", "BO", "BR", "CL", "CO", "CZ", "DE", "DK", "EC", "EE",
                       "ES", "FI", "FR", "GR", "HR", "HU", "ID", "IS", "IT", "LT", "LU", "LV", "NL",
                       "NO", "PL", "PT", "PY", "RO", "RS", "RU", "SE", "SI", "SK", "TR", "UA", "UY",
                       "VE", "VN", "ZA"}))
        return ',';
    return '.';
}

} // namespace region

} // namespace scribola_geom
