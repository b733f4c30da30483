// Numbers written and read in the form of a locale: decimal separators,
// grouping and currency signs.
#include "scribola_doc/locale_number.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "math/math_chars.hpp"
#include "scribola_doc/collate.hpp"

namespace scribola_doc::locale_number {

namespace {

namespace text = core_base::text;

// Regions that write a point although their language is listed below with a comma. They are kept
// in small letters with hyphens, the form decimal_separator brings a tag to.
constexpr std::string_view POINT_REGIONS[] = {"de-ch",  "de-li", "it-ch", "es-mx", "es-us",
                                              "es-419", "es-pr", "es-do", "es-gt", "es-hn",
                                              "es-ni",  "es-pa", "es-sv", "es-cu", "es-pe"};
constexpr std::string_view COMMA_LANGUAGES[] = {
    "af", "az", "be", "bg", "bs", "ca", "cs", "da", "de", "el", "es", "et", "eu", "fi", "fo", "fr",
    "gl", "hr", "hu", "hy", "id", "is", "it", "ka", "kk", "ky", "lb", "lt", "lv", "mk", "mn", "nb",
    "nl", "nn", "no", "pl", "pt", "ro", "ru", "sk", "sl", "sq", "sr", "sv", "tr", "uk", "uz", "vi"};
constexpr std::u32string_view CURRENCY =
    U"\u0024\u00A2\u00A3\u00A5\u0E3F\u20A9\u20AA\u20AB\u20AC\u20B1\u20B4\u20B8\u20B9\u20BA\u20BC"
    U"\u20BD\u20BE";
constexpr std::u32string_view NUMBER_SPACES = U"\u0020\u00A0\u202F\u2009";
constexpr std::u32string_view MINUS = U"-\u2212\u2013";
// Counted in bytes after the sign and currency are gone, and it limits the copies made below.
constexpr std::size_t MAX_BYTES = 400;

// A character with its byte position and length, so that tests by character can be turned back
// into cuts of the string.
struct Char {
    char32_t c;
    std::size_t at, len;
};

std::vector<Char> chars_of(std::string_view s) {
    std::vector<Char> out;
    for (std::size_t i = 0; i < s.size();) {
        auto d = text::utf8_decode(s, i);
        out.push_back({d.c, i, d.length});
        i += d.length;
    }
    return out;
}

bool in(std::u32string_view set, char32_t c) {
    return set.find(c) != std::u32string_view::npos;
}

// Takes white space and currency signs off both ends in whatever mix they come, and can leave an
// empty view.
std::string_view trim_currency(std::string_view s) {
    auto skip = [](char32_t c) { return text::is_white_space(c) || in(CURRENCY, c); };
    while (!s.empty()) {
        auto d = text::utf8_decode(s, 0);
        if (!skip(d.c))
            break;
        s.remove_prefix(d.length);
    }
    while (!s.empty()) {
        std::size_t b = text::utf8_back(s, s.size());
        if (!skip(text::utf8_decode(s, b).c))
            break;
        s.remove_suffix(s.size() - b);
    }
    return s;
}

} // namespace

// A missing or unknown tag gives a point.
char decimal_separator(std::optional<std::string_view> tag) {
    std::string t(text::trim_white_space(tag.value_or("")));
    for (char& c : t) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c == '_')
            c = '-';
    }
    // Regions go before languages, or "de" would decide "de_CH" as a comma. A longer tag has to go
    // on with a hyphen, so "de-ch-1996" matches but "de-chx" does not.
    for (auto region : POINT_REGIONS)
        if (t == region ||
            (t.starts_with(region) && t.size() > region.size() && t[region.size()] == '-'))
            return '.';
    std::string lang = collate::language(tag.value_or(""));
    for (auto l : COMMA_LANGUAGES)
        if (lang == l)
            return ',';
    return '.';
}

// Returns a part of the given view, without copying.
std::string_view strip_currency(std::string_view s) {
    s = trim_currency(s);
    auto cs = chars_of(s);
    // A short unit word after the last number space.
    for (std::size_t i = cs.size(); i-- > 0;) {
        if (!in(NUMBER_SPACES, cs[i].c))
            continue;
        std::size_t word = cs.size() - i - 1;
        // "12 kg" has two characters after its last space and becomes "12"; in "1 234" the last
        // part is digits and stays.
        bool unit = word >= 1 && word <= 3;
        for (std::size_t k = i + 1; unit && k < cs.size(); ++k)
            unit = math::chars::alphabetic(cs[k].c) || cs[k].c == U'.';
        if (unit) {
            s = s.substr(0, cs[i].at);
            // The list is cut along with the view, so the next loop does not see characters that
            // are no longer in s.
            cs.resize(i);
        }
        break;
    }
    // A currency code before the first number space.
    for (std::size_t i = 0; i < cs.size(); ++i) {
        if (!in(NUMBER_SPACES, cs[i].c))
            continue;
        // A code is exactly three capitals A to Z before the first space: "USD 12" becomes "12".
        bool code = i == 3;
        for (std::size_t k = 0; code && k < 3; ++k)
            code = cs[k].c >= U'A' && cs[k].c <= U'Z';
        if (code)
            s = s.substr(cs[i].at + cs[i].len);
        break;
    }
    return trim_currency(s);
}

// Returns nothing for input that is not one complete number. A percent sign is dropped without
// dividing, so "12%" gives 12.
std::optional<double> parse_number(std::string_view input, std::optional<std::string_view> tag) {
    const char sep = decimal_separator(tag);
    std::string_view s = text::trim_white_space(input);
    if (!s.empty() && s.back() == '%')
        s = text::trim_white_space(s.substr(0, s.size() - 1));
    s = strip_currency(s);
    if (s.empty())
        return std::nullopt;
    bool negative = false;
    auto first = text::utf8_decode(s, 0);
    if (in(MINUS, first.c)) {
        negative = true;
        // Currency is stripped again behind the sign, so "€-5" and "-€5" both give -5.
        s = strip_currency(s.substr(first.length));
    } else if (first.c == U'+') {
        s = strip_currency(s.substr(first.length));
    }
    if (s.empty() || s.size() > MAX_BYTES)
        return std::nullopt;

    // The separator is an ASCII byte, which never occurs inside a longer UTF-8 character, so a
    // search by bytes is enough.
    auto at = s.find(sep);
    std::string_view whole = s.substr(0, at);
    std::optional<std::string_view> fraction;
    if (at != std::string_view::npos)
        fraction = s.substr(at + 1);

    auto all_digits = [](std::string_view t) {
        for (char c : t)
            if (c < '0' || c > '9')
                return false;
        return true;
    };
    std::string digits;
    bool grouped_ok = true;
    if (all_digits(whole)) {
        digits = whole;
    } else {
        // Whichever of point and comma is not the decimal separator may group digits: with a comma
        // locale "1.234,5" splits into "1" and "234" and gives 1234.5.
        const char other = sep == ',' ? '.' : ',';
        std::vector<std::string> groups(1);
        for (const auto& c : chars_of(whole)) {
            bool group = in(NUMBER_SPACES, c.c) || c.c == U'\'' || c.c == 0x2019 ||
                         c.c == static_cast<char32_t>(other);
            if (group)
                groups.emplace_back();
            else
                groups.back() += std::string(whole.substr(c.at, c.len));
        }
        const auto& g0 = groups[0];
        // The first group has one to three digits and no leading zero, and the later ones exactly
        // three, so "0.123" is not taken for a grouped 123.
        grouped_ok = !g0.empty() && g0.size() <= 3 && all_digits(g0) && g0[0] != '0';
        for (std::size_t i = 1; grouped_ok && i < groups.size(); ++i)
            grouped_ok = groups[i].size() == 3 && all_digits(groups[i]);
        if (grouped_ok)
            for (const auto& g : groups)
                digits += g;
    }
    if (!grouped_ok) {
        // A point typed where the language writes a comma.
        if (sep == ',' && s.find(',') == std::string_view::npos &&
            std::count(s.begin(), s.end(), '.') == 1) {
            // "3.5" in a comma locale fails as a grouping and is read again as "3,5", while
            // "1.234" passes as 1234 and never gets here. The new text holds a comma, so this
            // cannot repeat. The sign was cut off earlier and has to be put back.
            std::string again(s);
            again[again.find('.')] = ',';
            if (negative)
                again.insert(0, "-");
            return parse_number(again, tag);
        }
        return std::nullopt;
    }
    if (fraction && !all_digits(*fraction))
        return std::nullopt;
    // A separator alone is no number, but one side may be empty: ",5" gives 0.5 and "5," gives 5.
    if (digits.empty() && (!fraction || fraction->empty()))
        return std::nullopt;
    // The added zeros give both sides of the point a digit, so ",5" becomes "0.50" without a
    // change of value. from_chars reads a point whatever the locale.
    std::string number = "0" + digits + "." + std::string(fraction.value_or("")) + "0";
    double value = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (ec != std::errc() || end != number.data() + number.size() || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

// Infinity and NaN are written as "0".
std::string format_number(std::optional<std::string_view> tag, double value) {
    if (!std::isfinite(value))
        return "0";
    const char mark = decimal_separator(tag);
    // The limit lies just under 2^63, about 9.22e18, beyond which the cast to a 64-bit integer
    // would be undefined. Negative zero also passes here and comes out as "0".
    if (value == std::trunc(value) && std::fabs(value) < 9.2e18)
        return std::to_string(static_cast<std::int64_t>(value));
    std::string out = core_base::number::text(value, {core_base::number::Format::Form::Fixed, 2, false, mark});
    // A small negative value such as -0.001 rounds to zero and would keep its sign, so the minus
    // is taken off.
    if (out == std::string("-0") + mark + "00")
        out.erase(0, 1);
    return out;
}

} // namespace scribola_doc::locale_number
