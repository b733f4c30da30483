// Number, date and time format codes of chart labels: the numeric subset of
// the spreadsheet format language, and serial dates written with a date code.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "chart_render/scene.hpp"
#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "core_base/time.hpp"

namespace scribola_docx::chart_render {

// Turns a number and a spreadsheet format code into the text of a chart label. One lexer for
// numbers and one for dates cut a code section into tokens, from which the formatters build the
// text. format_value is the way in for values that may be dates: it looks for a date letter in the
// first section and hands everything else to format_number. Sections are cut at each ';' that is
// neither quoted nor escaped. There is at least one section even for an empty code, so callers
// take front() unchecked, and each is a view into the code, whose text must outlive it.
std::vector<std::string_view> split_sections(std::string_view code) {
    std::vector<std::string_view> out;
    bool quoted = false, escaped = false;
    std::size_t start = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (escaped) {
            escaped = false;
            continue;
        }
        if (c == '"')
            quoted = !quoted;
        else if (c == '\\' && !quoted)
            escaped = true;
        else if (c == ';' && !quoted) {
            out.push_back(code.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(code.substr(start));
    return out;
}

namespace {

enum class NumTok : std::uint8_t { Placeholder, Exponent, Literal };
// One piece of a number section. plus is set only on an Exponent token written "E+", and makes
// format_number put a sign before exponents that are not negative.
struct NumToken {
    NumTok kind;
    std::string text; // the placeholder character or the literal text
    bool plus = false;
};

// The text after "$" up to the first "-": the currency of a bracket.
std::string currency_of(std::string_view bracket) {
    // Callers check that the bracket starts with '$' first; substr(1) on an empty view would
    // throw. "$EUR-407" gives "EUR".
    std::string_view rest = bracket.substr(1);
    const auto dash = rest.find('-');
    return std::string(dash == std::string_view::npos ? rest : rest.substr(0, dash));
}

// Cuts a number section into placeholders, exponent markers and literals. Characters with no role
// of their own, such as '%' or a space, become one-character literals, and format_number later
// looks for '%' among them.
std::vector<NumToken> number_tokens(std::string_view s) {
    std::vector<NumToken> out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '0' || c == '#' || c == ',' || c == '.') {
            out.push_back({NumTok::Placeholder, std::string(1, c)});
        } else if ((c == 'E' || c == 'e') && i + 1 < s.size() && (s[i + 1] == '+' || s[i + 1] == '-')) {
            out.push_back({NumTok::Exponent, std::string(s.substr(i, 2)), s[i + 1] == '+'});
            ++i;
        } else if (c == '"') {
            const auto end = s.find('"', i + 1);
            // A quote that is never closed takes the rest of the section as its text; i then
            // stands at the end and the loop stops.
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            out.push_back({NumTok::Literal, std::string(s.substr(i + 1, stop - i - 1))});
            i = stop;
        } else if (c == '\\') {
            if (i + 1 < s.size()) {
                out.push_back({NumTok::Literal, std::string(1, s[i + 1])});
                ++i;
            }
        } else if (c == '_') {
            // "_x" asks for a gap as wide as x; it becomes one space, and x itself is skipped.
            out.push_back({NumTok::Literal, " "});
            ++i;
        } else if (c == '*') {
            // "*x" asks to fill the cell with x. A label has no cell width to fill, so both
            // characters are dropped.
            ++i;
        } else if (c == '[') {
            const auto end = s.find(']', i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            const std::string_view inner = s.substr(i + 1, stop - i - 1);
            // Colours and conditions in brackets write nothing; only a currency bracket leaves a
            // literal.
            if (!inner.empty() && inner.front() == '$')
                out.push_back({NumTok::Literal, currency_of(inner)});
            i = stop;
        } else {
            out.push_back({NumTok::Literal, std::string(1, c)});
        }
    }
    return out;
}

std::string fixed(double v, int decimals) {
    return core_base::number::text(v, {core_base::number::Format::Form::Fixed, decimals});
}

// The tolerance is needed because scaling by powers of ten is inexact in binary: 0.07 * 100 gives
// 7.000000000000001, which must still count as whole.
bool near_whole(double v) { return std::fabs(v - std::round(v)) <= 1e-9; }

} // namespace

// Writes value with a number code. step is the spacing of the labels: it decides what counts as
// zero and, for a code without placeholders, how many decimals are shown.
std::string format_number(std::string_view code, double value, double step) {
    // Ticks reached by repeated addition can miss zero by a rounding error; with a step of 1,
    // anything below 1e-9 in size is written as plain zero.
    if (std::fabs(value) < step * 1e-9)
        value = 0;
    const auto sections = split_sections(code);
    std::string_view section = sections.front();
    // The second section is for negative numbers and carries its own sign or brackets, so the
    // value loses its minus here: -5 with "0;(0)" becomes "(5)". Zero stays with the first
    // section.
    if (value < 0 && sections.size() >= 2) {
        section = sections[1];
        value = std::fabs(value);
    }
    const auto tokens = number_tokens(section);
    // first and last enclose the placeholders and exponent marker. Literals before them form the
    // prefix and those after them the suffix; literals in between are not written.
    std::size_t first = tokens.size(), last = 0;
    bool any = false, has_exp = false;
    for (std::size_t i = 0; i < tokens.size(); ++i)
        if (tokens[i].kind != NumTok::Literal) {
            first = std::min(first, i);
            last = i;
            any = true;
            has_exp = has_exp || tokens[i].kind == NumTok::Exponent;
        }
    // Without placeholders, as in "General", the code's text is ignored and the number gets the
    // fewest decimals, up to 5, that make step whole, or 6 if none do. A step of 0.25 needs two,
    // so 0.5 is written "0.50".
    if (!any) {
        int k = 6;
        for (int d = 0; d <= 5; ++d)
            if (near_whole(step * std::pow(10.0, d))) {
                k = d;
                break;
            }
        if (!std::isfinite(value))
            return fixed(value, 0);
        std::string out = fixed(value, k);
        // A small negative can round to "-0.00"; text made only of these characters loses its
        // minus.
        if (out.find_first_not_of("-.0") == std::string::npos)
            out.erase(0, out.find_first_not_of('-'));
        return out;
    }
    std::string prefix, suffix;
    for (std::size_t i = 0; i < first; ++i)
        prefix += tokens[i].text;
    for (std::size_t i = last + 1; i < tokens.size(); ++i)
        suffix += tokens[i].text;
    // Counts the '0' and '#' placeholders after the decimal point between two token positions.
    // Both count alike, so "0.0#" means two fixed decimals; the result is capped at 12.
    auto decimals_in = [&](std::size_t from, std::size_t to) {
        int n = 0;
        bool after = false;
        for (std::size_t i = from; i < to; ++i) {
            const auto& t = tokens[i];
            if (t.kind != NumTok::Placeholder)
                continue;
            if (t.text == ".")
                after = true;
            else if (after && (t.text == "0" || t.text == "#"))
                ++n;
        }
        return std::min(n, 12);
    };
    const bool negative = value < 0;
    const double a = std::fabs(value);
    if (has_exp) {
        // The search needs no bound, since has_exp guarantees a marker at or after first.
        std::size_t marker = first;
        while (tokens[marker].kind != NumTok::Exponent)
            ++marker;
        const int decimals = decimals_in(first, marker);
        // The placeholders after the marker give the least number of exponent digits, held between
        // 1 and 4. With "0.00E+00", 12345 has two decimals and two exponent digits and becomes
        // "1.23E+04".
        std::size_t exp_len = 0;
        for (std::size_t i = marker + 1; i <= last; ++i)
            exp_len += tokens[i].text.size();
        exp_len = std::clamp<std::size_t>(exp_len, 1, 4);
        const std::string sci = core_base::number::text(a, {core_base::number::Format::Form::Scientific, decimals});
        const auto e = sci.find('e');
        std::string mantissa = sci.substr(0, e);
        // atoi reads the sign and skips leading zeros, so the exponent can be padded again to the
        // width the code asks for.
        int exponent = e == std::string::npos ? 0 : std::atoi(sci.c_str() + e + 1);
        if (a == 0)
            exponent = 0;
        std::string digits = std::to_string(std::abs(exponent));
        if (digits.size() < exp_len)
            digits.insert(0, exp_len - digits.size(), '0');
        const std::string sign = exponent < 0 ? "-" : tokens[marker].plus ? "+" : "";
        return prefix + (negative ? "-" : "") + mantissa + "E" + sign + digits + suffix;
    }
    double v = a;
    // The percent sign itself is written with the prefix or suffix; here the number is only
    // scaled, once. 0.25 with "0%" becomes 25 and then "25%".
    if (prefix.find('%') != std::string::npos || suffix.find('%') != std::string::npos)
        v *= 100;
    const int decimals = decimals_in(first, last + 1);
    std::string text = fixed(v, decimals);
    std::string int_part = text, frac;
    if (const auto dot = text.find('.'); dot != std::string::npos) {
        int_part = text.substr(0, dot);
        frac = text.substr(dot + 1);
    }
    // A comma anywhere between the first and last placeholder turns on grouping by thousands; its
    // exact place does not matter.
    bool grouping = false;
    for (std::size_t i = first; i <= last; ++i)
        grouping = grouping || (tokens[i].kind == NumTok::Placeholder && tokens[i].text == ",");
    if (grouping && int_part.size() > 3) {
        std::string grouped;
        const std::size_t n = int_part.size();
        for (std::size_t i = 0; i < n; ++i) {
            // A comma goes before each digit that has a multiple of three digits left, itself
            // included. For "1234567" that is at i = 1 and i = 4, giving "1,234,567". int_part has
            // no minus here, as it comes from the absolute value.
            if (i > 0 && (n - i) % 3 == 0)
                grouped += ',';
            grouped += int_part[i];
        }
        int_part = std::move(grouped);
    }
    // The minus is decided on the rounded digits, not on the value: -0.001 with "0.00" shows only
    // zeros and is written "0.00".
    const bool all_zero = (int_part + frac).find_first_not_of("0,") == std::string::npos;
    // The minus goes before the prefix, so -5 with "$0" reads "-$5".
    std::string out = negative && !all_zero ? "-" : "";
    out += prefix;
    out += int_part;
    if (!frac.empty())
        out += "." + frac;
    out += suffix;
    return out;
}

// Gives the label of one data point, or nothing when labels are off, the index is past the end or
// the point is a gap. It reads label_values, which read_scene copies before percent stacking, so
// the label shows the original number and not its share.
std::optional<std::string> point_label_text(const SeriesData& series, std::size_t index) {
    if (series.show_values != ShowValues::Shown || index >= series.label_values.size() ||
        !series.label_values[index])
        return std::nullopt;
    const double v = *series.label_values[index];
    if (series.format && !core_base::text::ascii_iequal(*series.format, read::general_format()))
        return format_number(*series.format, v, 1);
    std::string out;
    // Without a format of its own, a whole number is written without decimals and any other with
    // up to six, trailing zeros cut: 2.5 goes through "2.500000" to "2.5".
    if (std::fabs(v) < 1e15 && v == std::floor(v)) {
        out = fixed(v, 0);
    } else {
        out = fixed(v, 6);
        // The check for a point keeps the loop from eating the zeros of a whole number such as
        // "100".
        if (out.find('.') != std::string::npos) {
            while (!out.empty() && out.back() == '0')
                out.pop_back();
            if (!out.empty() && out.back() == '.')
                out.pop_back();
        }
    }
    // A tiny negative such as -0.0000001 is trimmed down to "-0".
    if (out == "-0")
        out = "0";
    return out;
}

// ---- dates and times ----

namespace {

constexpr std::array<std::string_view, 12> MONTHS = {"January", "February", "March",     "April",   "May",      "June",
                                                     "July",    "August",   "September", "October", "November", "December"};
constexpr std::array<std::string_view, 7> WEEKDAYS = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};

bool is_date_letter(char c) {
    // Setting bit 0x20 lowers an ASCII capital, and no character other than the two cases of a
    // letter maps to that letter.
    const char l = char(c | 0x20);
    return l == 'd' || l == 'h' || l == 'm' || l == 's' || l == 'y';
}

enum class DateTok : std::uint8_t { Letter, AmPm, AP, Literal };
// One piece of a date section. A Letter token stands for a whole run, so "yyyy" is one token with
// len 4. minutes stays false until format_value has seen the neighbouring letters.
struct DateToken {
    DateTok kind;
    char letter = 0; // lower case
    std::size_t len = 0;
    std::string text;
    bool minutes = false;
};

// Cuts a date section into tokens with the same rules for quotes, escapes, '_' and '*' as
// number_tokens. What an 'm' means is not settled here, as that depends on tokens still to come.
std::vector<DateToken> date_tokens(std::string_view s) {
    std::vector<DateToken> out;
    auto literal = [&](std::string t) { out.push_back({DateTok::Literal, 0, 0, std::move(t)}); };
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') {
            const auto end = s.find('"', i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            literal(std::string(s.substr(i + 1, stop - i - 1)));
            i = stop;
        } else if (c == '\\') {
            if (i + 1 < s.size())
                literal(std::string(1, s[++i]));
        } else if (c == '*') {
            ++i;
        } else if (c == '_') {
            ++i;
            literal(" ");
        } else if (c == '[') {
            const auto end = s.find(']', i + 1);
            const std::size_t stop = end == std::string_view::npos ? s.size() : end;
            const std::string_view inner = s.substr(i + 1, stop - i - 1);
            // Only a currency bracket writes anything; any other bracket,
            // elapsed-time ones such as "[h]" included, is dropped whole.
            if (!inner.empty() && inner.front() == '$')
                literal(currency_of(inner));
            i = stop;
        } else if ((c == 'a' || c == 'A') && i + 4 < s.size() + 0 && core_base::text::ascii_iequal(s.substr(i, 5), "am/pm")) {
            out.push_back({DateTok::AmPm, 0, 5, {}});
            i += 4;
        } else if ((c == 'a' || c == 'A') && i + 2 < s.size() && core_base::text::ascii_iequal(s.substr(i, 3), "a/p")) {
            out.push_back({DateTok::AP, 0, 3, {}});
            i += 2;
        } else if (is_date_letter(c)) {
            const char l = char(c | 0x20);
            std::size_t j = i;
            // The run ignores case, so "Mmm" is one token of length 3. i is then set to its last
            // character because the loop adds one.
            while (j < s.size() && char(s[j] | 0x20) == l)
                ++j;
            out.push_back({DateTok::Letter, l, j - i, {}});
            i = j - 1;
        } else {
            literal(std::string(1, c));
        }
    }
    return out;
}

std::string two(std::int64_t v) {
    std::string t = std::to_string(v);
    if (t.size() < 2)
        t.insert(0, 2 - t.size(), '0');
    return t;
}

} // namespace

// Writes value as a date or time if the first section of code has a date letter, and otherwise as
// a number. Both fallbacks pass on the original value, not the shifted one.
std::string format_value(std::string_view code, bool date1904, double value, double step) {
    // Moves a 1904 serial onto the 1900 count used below: 1904 serial 0 becomes 1462, which comes
    // out as 1904-01-01.
    const double v = date1904 ? value + 1462 : value;
    if (std::isnan(v) || v < 0 || v >= 2958466)
        return format_number(code, value, step);
    const std::string_view section = split_sections(code).front();
    // Letters in quotes or brackets do not make a date code. Without the bracket rule the 'd' of
    // "[Red]0.00" would turn a number into a date.
    bool quoted = false, bracket = false, date_code = false;
    for (std::size_t i = 0; i < section.size() && !date_code; ++i) {
        const char c = section[i];
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
        } else if (c == '[') {
            bracket = true;
        } else if (c == ']') {
            bracket = false;
        } else if (!bracket && is_date_letter(c)) {
            date_code = true;
        }
    }
    if (!date_code)
        return format_number(code, value, step);

    const double day_number = std::floor(v);
    const auto day = std::int64_t(day_number);
    const double frac = v - day_number;
    const auto secs_all = std::int64_t(std::round(frac * 86400));
    // The last half second of a day rounds to 86400, which would be hour 24. It is held at
    // 23:59:59 and the date does not move on: a fraction of 0.999999 gives 86400 and then 86399.
    const std::int64_t secs = std::min<std::int64_t>(secs_all, 86399);
    std::int64_t year = 1900;
    unsigned month = 1, mday = 0;
    // Serial 60 is the 29th of February 1900, a day the real calendar lacks, so it cannot go
    // through civil_from_days and is set by hand. Serial 0 keeps the starting values and reads as
    // day 0 of January 1900.
    if (day == 60) {
        month = 2;
        mday = 29;
    } else if (day >= 1) {
        // Serial 1 is 1900-01-01; from 61 on the serials count the 29th of
        // February 1900 the format keeps, so they start a day earlier.
        const auto c = core_base::time::civil_from_days(
            core_base::time::days_from_civil(day <= 59 ? 1900 : 1899, day <= 59 ? 1 : 12, day <= 59 ? 1 : 31) + day - 1);
        year = c.year;
        month = c.month;
        mday = c.day;
    }
    // Serial 1 counts as a Sunday, which matches the real calendar from serial 61 on: 60 % 7 is 4,
    // a Thursday, as 1900-03-01 was. Adding 7 keeps serial 0 from a negative index; it gives 6,
    // Saturday.
    const auto weekday = std::size_t(((day - 1) % 7 + 7) % 7);
    const std::int64_t hour = secs / 3600, minute = secs / 60 % 60, second = secs % 60;

    auto tokens = date_tokens(section);
    // The AM/PM marker mostly follows the hour, so it must be found before any text is written.
    bool twelve = false;
    std::vector<std::size_t> letters;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind == DateTok::AmPm || tokens[i].kind == DateTok::AP)
            twelve = true;
        if (tokens[i].kind == DateTok::Letter)
            letters.push_back(i);
    }
    for (std::size_t k = 0; k < letters.size(); ++k) {
        auto& t = tokens[letters[k]];
        // Only "m" and "mm" can mean minutes, and only right after an hour or right before a
        // second, with literals in between ignored. In "d/m/yyyy h:mm" the first is a month,
        // between d and y, and the second is minutes.
        if (t.letter != 'm' || t.len > 2)
            continue;
        const bool after_h = k > 0 && tokens[letters[k - 1]].letter == 'h';
        const bool before_s = k + 1 < letters.size() && tokens[letters[k + 1]].letter == 's';
        t.minutes = after_h || before_s;
    }
    std::string out;
    for (const auto& t : tokens) {
        switch (t.kind) {
        case DateTok::Literal: out += t.text; break;
        case DateTok::AmPm: out += secs_all < 43200 ? "AM" : "PM"; break;
        case DateTok::AP: out += secs_all < 43200 ? "A" : "P"; break;
        case DateTok::Letter:
            switch (t.letter) {
            case 'd':
                if (t.len == 1)
                    out += std::to_string(mday);
                else if (t.len == 2)
                    out += two(mday);
                else if (t.len == 3)
                    out += WEEKDAYS[weekday].substr(0, 3);
                else
                    out += WEEKDAYS[weekday];
                break;
            case 'm':
                if (t.minutes) {
                    out += t.len == 1 ? std::to_string(minute) : two(minute);
                } else {
                    // month runs from 1 to 12, and (month + 11) % 12 turns it into an index from 0
                    // to 11.
                    const auto name = MONTHS[(month + 11) % 12];
                    if (t.len == 1)
                        out += std::to_string(month);
                    else if (t.len == 2)
                        out += two(month);
                    else if (t.len == 3)
                        out += name.substr(0, 3);
                    else if (t.len == 4)
                        out += name;
                    else
                        out += name.substr(0, 1);
                }
                break;
            case 'y':
                if (t.len <= 2) {
                    out += two(year % 100);
                } else {
                    std::string y = std::to_string(year);
                    if (y.size() < 4)
                        y.insert(0, 4 - y.size(), '0');
                    out += y;
                }
                break;
            case 'h': {
                std::int64_t h = hour;
                if (twelve) {
                    // On a 12-hour clock hour 0 and hour 12 both read 12, and 13 reads 1.
                    h %= 12;
                    if (h == 0)
                        h = 12;
                }
                out += t.len == 1 ? std::to_string(h) : two(h);
                break;
            }
            case 's': out += t.len == 1 ? std::to_string(second) : two(second); break;
            default: break;
            }
            break;
        }
    }
    return out;
}

} // namespace scribola_docx::chart_render
