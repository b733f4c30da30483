// Field format switches: number formats picked by keyword and the case
// switches applied to a result.
#include "scribola_layout/field_switches.hpp"

#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include <unicode/ustring.h>

#include "core_base/text.hpp"
#include "scribola_doc/boundaries.hpp"
#include "para/casing.hpp"

namespace scribola_layout::fields {

namespace {

using core_base::text::is_white_space;
using core_base::text::utf8_decode;
using scribola_doc::NumFormat;

// Goes through UTF-16, the form in which ICU maps case. The empty locale name picks ICU's root
// rules, so the result does not depend on the machine's locale. If either ICU call fails, the text
// comes back unchanged.
std::string map_case(std::string_view text, bool upper) {
    if (text.empty())
        return {};
    // One unit per input byte is always enough: sequences of one to three bytes become one unit
    // and four-byte ones become two. A completely filled buffer has no room for a terminator,
    // which ICU reports as a warning, not as a failure.
    std::u16string src(text.size(), u'\0');
    int32_t n = 0;
    UErrorCode err = U_ZERO_ERROR;
    u_strFromUTF8WithSub(src.data(), int32_t(src.size()), &n, text.data(), int32_t(text.size()),
                         0xFFFD, nullptr, &err);
    if (U_FAILURE(err))
        return std::string(text);
    src.resize(std::size_t(n));
    // Full mappings grow a text at most threefold.
    std::u16string dst(src.size() * 3 + 4, u'\0');
    err = U_ZERO_ERROR;
    const int32_t m = upper ? u_strToUpper(dst.data(), int32_t(dst.size()), src.data(), n, "", &err)
                            : u_strToLower(dst.data(), int32_t(dst.size()), src.data(), n, "", &err);
    if (U_FAILURE(err))
        return std::string(text);
    // Only the first m units are text; the rest of dst is zero padding.
    return core_base::text::utf16_to_utf8(std::u16string_view(dst.data(), std::size_t(m)));
}

// The views point into s and live only as long as its bytes do.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = 0;
    bool in_word = false;
    while (i < s.size()) {
        const auto d = utf8_decode(s, i);
        if (is_white_space(d.c)) {
            if (in_word)
                out.push_back(s.substr(start, i - start));
            in_word = false;
        } else if (!in_word) {
            in_word = true;
            start = i;
        }
        i += d.length;
    }
    if (in_word)
        out.push_back(s.substr(start));
    return out;
}

// Case carries meaning in the first table: "ROMAN" and "Roman" give upper-case numerals, "roman"
// lower-case ones, and an unlisted spelling such as "rOMAN" gives nothing. Only the Chinese
// keywords match in any ASCII case.
std::optional<NumFormat> keyword_format(std::string_view k) {
    struct Entry {
        std::string_view word;
        NumFormat format;
    };
    static constexpr Entry exact[] = {
        {"Arabic", NumFormat::Decimal},          {"arabic", NumFormat::Decimal},
        {"ROMAN", NumFormat::UpperRoman},        {"Roman", NumFormat::UpperRoman},
        {"roman", NumFormat::LowerRoman},        {"ALPHABETIC", NumFormat::UpperLetter},
        {"Alphabetic", NumFormat::UpperLetter},  {"alphabetic", NumFormat::LowerLetter},
        {"Ordinal", NumFormat::Ordinal},         {"ordinal", NumFormat::Ordinal},
        {"CardText", NumFormat::CardinalText},   {"cardtext", NumFormat::CardinalText},
        {"OrdText", NumFormat::OrdinalText},     {"ordtext", NumFormat::OrdinalText},
        {"Hex", NumFormat::Hex},                 {"hex", NumFormat::Hex},
        {"HEX", NumFormat::Hex},                 {"ArabicDash", NumFormat::NumberInDash},
        {"arabicdash", NumFormat::NumberInDash}, {"ARABICDASH", NumFormat::NumberInDash},
        {"DollarText", NumFormat::DollarText},   {"dollartext", NumFormat::DollarText},
        {"DOLLARTEXT", NumFormat::DollarText},
    };
    for (const auto& e : exact)
        if (e.word == k)
            return e.format;
    static constexpr Entry folded[] = {
        {"chinesenum1", NumFormat::ChineseCountingThousand},
        {"chinesenum2", NumFormat::ChineseLegalSimplified},
        {"chinesenum3", NumFormat::IdeographDigital},
    };
    for (const auto& e : folded)
        if (core_base::text::ascii_iequal(e.word, k))
            return e.format;
    return std::nullopt;
}

// Unlike the number keywords, these match in any ASCII case, so "UPPER" and "Upper" are the same
// switch.
std::optional<CaseSwitch> case_keyword(std::string_view k) {
    const std::string l = core_base::text::ascii_lower(k);
    if (l == "upper")
        return CaseSwitch::Upper;
    if (l == "lower")
        return CaseSwitch::Lower;
    if (l == "caps")
        return CaseSwitch::Caps;
    if (l == "firstcap")
        return CaseSwitch::FirstCap;
    return std::nullopt;
}

// Collects the case switches in the order written, which is the order apply_case_switch runs them
// in. Text inside double quotes is skipped, and keywords that are no case switch are dropped: \*
// roman \* Upper yields just Upper.
std::vector<CaseSwitch> case_switches(std::string_view s) {
    std::vector<CaseSwitch> out;
    bool quoted = false;
    std::size_t i = 0;
    while (i < s.size()) {
        const char c = s[i];
        if (c == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (c != '\\') {
            i += utf8_decode(s, i).length;
            continue;
        }
        // Inside quotes a backslash escapes the next character, so \" does not end the quoted
        // part.
        if (quoted) {
            // The escaped character is skipped whole.
            ++i;
            if (i < s.size())
                i += utf8_decode(s, i).length;
            continue;
        }
        // Some other switch, such as \h: step over the backslash alone and let its letters pass as
        // plain text.
        if (i + 1 >= s.size() || s[i + 1] != '*') {
            ++i;
            continue;
        }
        // White space after the star is optional, so \*Upper and \* Upper read alike.
        i += 2;
        while (i < s.size()) {
            const auto d = utf8_decode(s, i);
            if (!is_white_space(d.c))
                break;
            i += d.length;
        }
        const std::size_t start = i;
        while (i < s.size()) {
            const auto d = utf8_decode(s, i);
            // The stopping quote or backslash is left for the outer loop, so \*Upper\*Caps yields
            // both switches and a quote still toggles the quoted state.
            if (is_white_space(d.c) || d.c == '"' || d.c == '\\')
                break;
            i += d.length;
        }
        if (i > start)
            if (auto k = case_keyword(s.substr(start, i - start)))
                out.push_back(*k);
    }
    return out;
}

// Raises the first letter or digit of each word, or of the text alone when first_only is set.
// Nothing is lowered: "hELLO" becomes "HELLO".
std::string capitalize(std::string_view s, bool first_only) {
    std::string out;
    out.reserve(s.size());
    // mark means that a word start is still waiting for its letter or digit; done stops further
    // changes once first_only has been served.
    bool mark = true, done = false;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8_decode(s, i);
        const std::string_view piece = s.substr(i, d.length);
        i += d.length;
        if (is_white_space(d.c)) {
            mark = true;
            out += piece;
        } else if (scribola_doc::bidi::is_alnum(d.c)) {
            // A digit uses up the mark as well, so "3rd day" becomes "3rd Day", and with
            // first_only it stays as it is.
            if (mark && !done) {
                // A full mapping can turn one character into several, hence the loop.
                for (char32_t u : para::casing::upper_full(d.c))
                    core_base::text::utf8_append(out, u);
                done = first_only;
            } else {
                out += piece;
            }
            mark = false;
        } else {
            // Punctuation leaves mark alone: "(one" becomes "(One", while the t in "don't" is not
            // taken for a new word.
            out += piece;
        }
    }
    return out;
}

} // namespace

std::string upper_text(std::string_view text) { return map_case(text, true); }
std::string lower_text(std::string_view text) { return map_case(text, false); }

// Returns the first \* keyword that names a number format. Others are passed over, so \* Upper \*
// roman still finds roman; the case keywords are left to apply_case_switch.
std::optional<NumFormat> format_switch(std::string_view instr) {
    const auto w = words(instr);
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i].size() < 2 || w[i][0] != '\\' || w[i][1] != '*')
            continue;
        std::string_view k = w[i].substr(2);
        // A bare \* takes the next word as its keyword; at the end of the instruction there is
        // none to take.
        if (k.empty()) {
            if (i + 1 >= w.size())
                return std::nullopt;
            k = w[i + 1];
        }
        // Cuts off a switch written without a space: "roman\h" becomes "roman". With no backslash,
        // find returns npos and the whole word stays.
        k = k.substr(0, k.find('\\'));
        if (auto f = keyword_format(k))
            return f;
    }
    return std::nullopt;
}

// Spells whole dollars and writes cents as a fraction: 12.5 rounds to 1250 cents, split into 12
// for the words and "50/100".
std::optional<std::string> dollar_text(double amount) {
    const double cents = std::round(amount * 100.0);
    // Written as a negated range so that NaN, which fails every comparison, is refused too. The
    // upper limit is 999999.99 dollars.
    if (!(cents >= 0.0 && cents <= 99999999.0))
        return std::nullopt;
    const auto c = static_cast<std::uint32_t>(cents);
    char frac[8];
    // Two digits at all times: 5 cents print as "05".
    std::snprintf(frac, sizeof frac, "%02u", unsigned(c % 100));
    return lower_text(scribola_doc::section::format(NumFormat::CardinalText, c / 100)) + " and " +
           frac + "/100";
}

// Formats the value first and applies the case switches last, so they also act on spelled-out
// numbers and hex digits.
std::string field_number(std::string_view instr, NumFormat format, std::uint32_t value) {
    std::string text;
    switch (format) {
    case NumFormat::CardinalText:
    case NumFormat::OrdinalText:
        // Words are used up to 999999 and plain digits above. Lowering them first gives the case
        // switches a uniform start.
        text = value <= 999999 ? lower_text(scribola_doc::section::format(format, value))
                               : std::to_string(value);
        break;
    case NumFormat::DollarText:
        // The dereference relies on the limit before it: 999999 dollars are 99999900 cents, which
        // dollar_text accepts. Raising one limit means raising the other.
        text = value <= 999999 ? *dollar_text(double(value)) : std::to_string(value);
        break;
    case NumFormat::Hex: {
        char buf[16];
        // Digits come out in upper case for every spelling of the keyword: 255 gives "FF", and
        // lower case needs \* Lower.
        std::snprintf(buf, sizeof buf, "%X", unsigned(value));
        text = buf;
        break;
    }
    default:
        text = scribola_doc::section::format(format, value);
        break;
    }
    return apply_case_switch(instr, std::move(text));
}

// Each switch works on the result of the one before, so order matters: "TITLE PAGE" under \* Lower
// \* FirstCap becomes "Title page", but in the reverse order "title page".
std::string apply_case_switch(std::string_view instr, std::string result) {
    for (CaseSwitch c : case_switches(instr)) {
        if (result.empty())
            break;
        switch (c) {
        case CaseSwitch::Upper:
            result = upper_text(result);
            break;
        case CaseSwitch::Lower:
            result = lower_text(result);
            break;
        case CaseSwitch::Caps:
        case CaseSwitch::FirstCap:
            result = capitalize(result, c == CaseSwitch::FirstCap);
            break;
        }
    }
    return result;
}

} // namespace scribola_layout::fields
