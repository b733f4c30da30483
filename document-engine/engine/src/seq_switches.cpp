// Number-format and case switches of field instructions, as the caption and
// table-of-contents code needs them. replaced at merge by the field module's.
#include <unicode/uchar.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <vector>

#include "core_base/text.hpp"
#include "toc_handlers.hpp"

namespace scribola_engine::cmd::references::switches {

namespace {

namespace text = core_base::text;
using scribola_doc::NumFormat;

// Uses the root locale, so the result does not depend on the machine's language. The length may
// change: an upper-cased "ß" becomes "SS".
std::string icu_case(const std::string& s, bool upper) {
    auto u = icu::UnicodeString::fromUTF8(s);
    if (upper)
        u.toUpper(icu::Locale::getRoot());
    else
        u.toLower(icu::Locale::getRoot());
    std::string out;
    u.toUTF8String(out);
    return out;
}

// The words are views into `s`, which must outlive them. `start` is npos between words and
// otherwise marks where the current word began.
std::vector<std::string_view> split_words(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t i = 0, start = std::string_view::npos;
    while (i < s.size()) {
        const auto d = text::utf8_decode(s, i);
        if (text::is_white_space(d.c)) {
            if (start != std::string_view::npos)
                out.push_back(s.substr(start, i - start));
            start = std::string_view::npos;
        } else if (start == std::string_view::npos) {
            start = i;
        }
        i += d.length;
    }
    // A word that runs to the end of the text has no white space after it to close it, so it is
    // added here.
    if (start != std::string_view::npos)
        out.push_back(s.substr(start));
    return out;
}

// The table is matched with exact case because case carries meaning: "ROMAN" and "Roman" give
// upper-case numerals, "roman" lower-case ones. The chinesenum names below it match in any case.
std::optional<NumFormat> keyword_format(std::string_view k) {
    struct Name {
        std::string_view k;
        NumFormat f;
    };
    static constexpr Name names[] = {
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
    for (const auto& n : names)
        if (n.k == k)
            return n.f;
    if (text::ascii_iequal(k, "chinesenum1"))
        return NumFormat::ChineseCountingThousand;
    if (text::ascii_iequal(k, "chinesenum2"))
        return NumFormat::ChineseLegalSimplified;
    if (text::ascii_iequal(k, "chinesenum3"))
        return NumFormat::IdeographDigital;
    return std::nullopt;
}

} // namespace

// Returns the first `\*` switch that names a number format. A switch with another name, such as
// `\* Upper`, is passed over and the search goes on.
std::optional<NumFormat> format_switch(std::string_view instr) {
    const auto w = split_words(instr);
    for (std::size_t i = 0; i < w.size(); ++i) {
        if (w[i].size() < 2 || w[i][0] != '\\' || w[i][1] != '*')
            continue;
        std::string_view k = w[i].substr(2);
        // The name may be joined to the switch or be the next word: `\*roman` and `\* roman` read
        // the same. A bare `\*` at the very end has no name, so there is no format.
        if (k.empty()) {
            if (i + 1 >= w.size())
                return std::nullopt;
            k = w[i + 1];
        }
        // Cuts off a switch written without a space before it: `roman\*` becomes `roman`. Without
        // a backslash the whole word stays.
        k = k.substr(0, k.find('\\'));
        if (auto f = keyword_format(k))
            return f;
    }
    return std::nullopt;
}

std::string field_number(std::string_view instr, NumFormat format, std::uint32_t value) {
    std::string out;
    // Number words are produced only up to 999999; larger values come out as digits. The words are
    // lowered so that capitals come from the case switch alone.
    if (format == NumFormat::CardinalText || format == NumFormat::OrdinalText) {
        out = value <= 999999 ? icu_case(scribola_doc::section::format(format, value), false)
                              : std::to_string(value);
    } else if (format == NumFormat::DollarText) {
        // The value is a whole number, so the cents are fixed at 00. Above the limit the digits
        // stand without that ending.
        out = value <= 999999
                  ? icu_case(scribola_doc::section::format(NumFormat::CardinalText, value), false) +
                        " and 00/100"
                  : std::to_string(value);
    } else if (format == NumFormat::Hex) {
        static constexpr char digits[] = "0123456789ABCDEF";
        // Digits come out lowest first and are put in front: 26 gives A, then 1, so "1A". The loop
        // tests at its end so that 0 yields "0" and not an empty text.
        do {
            out.insert(out.begin(), digits[value % 16]);
            value /= 16;
        } while (value);
    } else {
        out = scribola_doc::section::format(format, value);
    }
    // Case comes last, over the finished text, so `\* Upper` turns "twelve" into "TWELVE".
    return apply_case_switch(instr, std::move(out));
}

// Works in two passes: the first collects the case switches found outside quotes, the second
// applies them in the order written. With `\* Upper \* Lower` the later one wins.
std::string apply_case_switch(std::string_view instr, std::string result) {
    enum class Case { Upper, Lower, Caps, FirstCap };
    std::vector<Case> list;
    bool quoted = false;
    for (std::size_t i = 0; i < instr.size();) {
        const char c = instr[i];
        if (c == '"') {
            quoted = !quoted;
            ++i;
            continue;
        }
        if (c != '\\') {
            ++i;
            continue;
        }
        // Inside quotes a backslash takes the next byte with it, so an escaped quote does not end
        // the quoted part.
        if (quoted) {
            i += 2;
            continue;
        }
        if (i + 1 >= instr.size() || instr[i + 1] != '*') {
            ++i;
            continue;
        }
        i += 2;
        while (i < instr.size()) {
            const auto d = text::utf8_decode(instr, i);
            if (!text::is_white_space(d.c))
                break;
            i += d.length;
        }
        const std::size_t a = i;
        // The name stops at white space, a quote or a backslash. `i` is left on that character so
        // that the outer loop can toggle quoting or see the next switch.
        while (i < instr.size() && instr[i] != '"' && instr[i] != '\\') {
            const auto d = text::utf8_decode(instr, i);
            if (text::is_white_space(d.c))
                break;
            i += d.length;
        }
        // Case names match in any case. Other names, such as ROMAN, add nothing to the list.
        const std::string k = text::ascii_lower(instr.substr(a, i - a));
        if (k == "upper")
            list.push_back(Case::Upper);
        else if (k == "lower")
            list.push_back(Case::Lower);
        else if (k == "caps")
            list.push_back(Case::Caps);
        else if (k == "firstcap")
            list.push_back(Case::FirstCap);
    }
    for (Case k : list) {
        if (k == Case::Upper || k == Case::Lower) {
            result = icu_case(result, k == Case::Upper);
            continue;
        }
        std::string out;
        // `mark` says that a word is about to start, `done` that FirstCap has had its one capital.
        // The other letters keep their case: "hELLO" becomes "HELLO".
        bool mark = true, done = false;
        for (std::size_t i = 0; i < result.size();) {
            const auto d = text::utf8_decode(result, i);
            const std::string_view ch = std::string_view(result).substr(i, d.length);
            i += d.length;
            if (text::is_white_space(d.c)) {
                mark = true;
                out.append(ch);
                continue;
            }
            // Digits and other numeric characters count as a word's first character, so "3rd"
            // stays as it is. FirstCap is used up by them too: "3 apples" does not change, while
            // Caps gives "3 Apples".
            const bool alnum = u_hasBinaryProperty(UChar32(d.c), UCHAR_ALPHABETIC) || u_isdigit(UChar32(d.c)) ||
                               u_getIntPropertyValue(UChar32(d.c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
            if (alnum && mark && !done) {
                out += icu_case(std::string(ch), true);
                if (k == Case::FirstCap)
                    done = true;
            } else {
                out.append(ch);
            }
            // Punctuation neither starts nor ends a word: "(abc" becomes "(Abc", and "one-two"
            // becomes "One-two".
            if (alnum)
                mark = false;
        }
        result = std::move(out);
    }
    return result;
}

} // namespace scribola_engine::cmd::references::switches
