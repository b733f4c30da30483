// What the RTF reader and writer share: text escaping, packed dates, the
// hyperlink instruction and the word sets of tracked formatting changes.
#include <array>
#include <cstdio>

#include "core_base/text.hpp"
#include "core_base/time.hpp"
#include "scribola_formats/rtf.hpp"
#include "scribola_formats/values.hpp"

namespace scribola_formats::rtf {

std::string esc(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size();) {
        auto b = static_cast<unsigned char>(text[i]);
        if (b < 0x80) {
            ++i;
            switch (b) {
            case '\t': out += "\\tab "; break;
            case '\n': out += "\\line "; break;
            case '\f': out += "\\page "; break;
            case 0x0E: out += "\\column "; break;
            case '\\': out += "\\\\"; break;
            case '{': out += "\\{"; break;
            case '}': out += "\\}"; break;
            default:
                if (b >= 0x20 && b != 0x7F)
                    out.push_back(static_cast<char>(b));
            }
            continue;
        }
        std::size_t len = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        // A sequence cut off by the end of the text is shortened to the bytes left, so the loop
        // below does not read past the end.
        len = std::min(len, text.size() - i);
        char32_t c = b & (0x7F >> len);
        for (std::size_t k = 1; k < len; ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += len;
        if (c == 0xA0) {
            out += "\\~";
        } else if (c == 0xAD) {
            out += "\\-";
        } else if (c == 0x2011) {
            out += "\\_";
        } else {
            auto unit = [&](std::uint32_t u) {
                out += "\\u";
                out += std::to_string(static_cast<std::int16_t>(static_cast<std::uint16_t>(u)));
                out += '?';
            };
            if (c > 0xFFFF) {
                c -= 0x10000;
                unit(0xD800 + (c >> 10));
                unit(0xDC00 + (c & 0x3FF));
            } else {
                unit(c);
            }
        }
    }
    return out;
}

// Packs a date from the low bits up: minute (6 bits), hour (5), day (5), month (4), years since
// 1900 (9), weekday (3). 2024-03-05T14:07 gives 7 | 14<<6 | 5<<11 | 3<<16 | 124<<20 | 2<<29 =
// 1203972999. Text that does not parse or a date that does not exist gives nothing.
std::optional<std::uint32_t> iso_to_dttm(std::string_view iso) {
    if (iso.size() < 10 || iso[4] != '-' || iso[7] != '-')
        return std::nullopt;
    auto y = date_field(iso, 0, 4), m = date_field(iso, 5, 7), d = date_field(iso, 8, 10);
    if (!y || !m || !d)
        return std::nullopt;
    std::uint32_t hour = 0, minute = 0;
    // A date alone counts as midnight. Once anything follows the day, both hour and minute must be
    // there; seconds and a zone after them are not looked at.
    if (iso.size() > 10) {
        if ((iso[10] != 'T' && iso[10] != ' ') || iso.size() < 14 || iso[13] != ':')
            return std::nullopt;
        auto h = number_field(iso, 11, 2), mi = number_field(iso, 14, 2);
        if (!h || !mi)
            return std::nullopt;
        hour = *h;
        minute = *mi;
    }
    // Nine bits hold the year, so 1900 + 511 = 2411 is the last that fits.
    if (*y < 1900 || *y > 2411 || *m < 1 || *m > 12 || *d < 1 || *d > core_base::time::days_in_month(*y, *m) ||
        hour > 23 || minute > 59)
        return std::nullopt;
    static constexpr std::array<std::uint32_t, 12> T{0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    // January and February count with the year before, so a leap day falls at the end of the
    // counted year. For 2024-03-05 the sum is 2024 + 506 - 20 + 5 + 2 + 5 = 2522, and 2522 % 7 =
    // 2, a Tuesday (0 is Sunday).
    const std::uint32_t yy = *m < 3 ? *y - 1 : *y;
    const std::uint32_t wday = (yy + yy / 4 - yy / 100 + yy / 400 + T[*m - 1] + *d) % 7;
    return minute | (hour << 6) | (*d << 11) | (*m << 16) | ((*y - 1900) << 20) | (wday << 29);
}

// Unpacks the fields that iso_to_dttm packs, leaving the weekday bits unread. Zero means no date,
// and a field out of its range gives nothing rather than a date that does not exist.
std::optional<std::string> dttm_to_iso(std::uint32_t v) {
    const std::uint32_t minute = v & 0x3F, hour = (v >> 6) & 0x1F, day = (v >> 11) & 0x1F,
                        month = (v >> 16) & 0xF, year = ((v >> 20) & 0x1FF) + 1900;
    // The month is checked before days_in_month is asked, so that call gets a month from 1 to 12.
    if (v == 0 || day == 0 || minute >= 60 || hour >= 24 || month < 1 || month > 12 ||
        day > core_base::time::days_in_month(year, month))
        return std::nullopt;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:00Z", year, month, day, hour, minute);
    return std::string(buf);
}

namespace {

// The text after a field instruction's first word when that word is `word`
// (in any case), trimmed; nothing for another field or an empty rest.
std::optional<std::string_view> field_rest(std::string_view instruction, std::string_view word) {
    namespace text = core_base::text;
    std::string_view s = text::trim_white_space(instruction);
    if (s.size() < word.size() || !text::ascii_iequal(s.substr(0, word.size()), word))
        return std::nullopt;
    s = text::trim_white_space(s.substr(word.size()));
    if (s.empty())
        return std::nullopt;
    return s;
}

bool field_blank(char c) { return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

// The argument of a field instruction at i, quoted or up to the next blank,
// "%22" standing for a quotation mark; i moves past it.
std::string field_argument(std::string_view s, std::size_t &i) {
    // The caller has i on a character that is neither a blank nor a backslash, so i moves on by at
    // least one and the callers' loops end. A quotation mark that is never closed takes the rest
    // of the text.
    std::string token;
    if (s[i] == '"') {
        std::size_t close = s.find('"', i + 1);
        std::size_t end = close == std::string_view::npos ? s.size() : close;
        token = std::string(s.substr(i + 1, end - i - 1));
        i = close == std::string_view::npos ? s.size() : close + 1;
    } else {
        std::size_t j = i;
        while (j < s.size() && !field_blank(s[j]))
            ++j;
        token = std::string(s.substr(i, j - i));
        i = j;
    }
    if (token.find("%22") != std::string::npos) {
        std::string unescaped;
        unescaped.reserve(token.size());
        for (std::size_t k = 0; k < token.size(); ++k) {
            if (token.compare(k, 3, "%22") == 0) {
                unescaped += '"';
                // The loop's own step passes the third character: a%22b becomes a"b.
                k += 2;
            } else {
                unescaped += token[k];
            }
        }
        token = std::move(unescaped);
    }
    return token;
}

// The switch at i ("\\l", "\\d"); i moves past it.
std::string_view field_switch(std::string_view s, std::size_t &i) {
    // Starting behind the backslash moves i on even when no letter follows it.
    std::size_t j = i + 1;
    // ASCII letters only: a test through the process locale could take a
    // byte of a name written in another script as a letter.
    while (j < s.size() && (core_base::text::is_ascii_letter(s[j]) || s[j] == '*'))
        ++j;
    const std::string_view sw = s.substr(i, j - i);
    i = j;
    return sw;
}

} // namespace

// Reads the link's target and the place inside it that \l names, and joins them: "a.htm" \l "s2"
// gives a.htm#s2, and \l "s2" alone gives #s2.
std::optional<std::string> hyperlink_target(std::string_view instruction) {
    const auto rest = field_rest(instruction, "HYPERLINK");
    if (!rest)
        return std::nullopt;
    const std::string_view s = *rest;
    std::optional<std::string> target, anchor;
    bool after_l = false;
    std::size_t i = 0;
    while (i < s.size()) {
        if (field_blank(s[i])) {
            ++i;
            continue;
        }
        if (s[i] == '\\') {
            after_l = field_switch(s, i) == "\\l";
            continue;
        }
        std::string token = field_argument(s, i);
        if (after_l)
            anchor = std::move(token);
        else if (!target)
            target = std::move(token);
        // The \l switch reaches just the next argument; without this reset a later one would
        // replace the anchor.
        after_l = false;
    }
    const bool has_anchor = anchor && !anchor->empty();
    if (target) {
        if (target->empty())
            return std::nullopt;
        // A target that already has a # keeps its own and the anchor is dropped, so the result
        // does not get a second one.
        if (has_anchor && target->find('#') == std::string::npos)
            return *target + "#" + *anchor;
        return target;
    }
    if (has_anchor)
        return "#" + *anchor;
    return std::nullopt;
}

// Returns the first argument that is not a switch; what follows it is not read.
std::optional<std::string> include_picture_target(std::string_view instruction) {
    const auto rest = field_rest(instruction, "INCLUDEPICTURE");
    if (!rest)
        return std::nullopt;
    const std::string_view s = *rest;
    for (std::size_t i = 0; i < s.size();) {
        if (field_blank(s[i])) {
            ++i;
        } else if (s[i] == '\\') {
            field_switch(s, i);
        } else {
            // A field's text doubles its backslashes.
            std::string token = field_argument(s, i), out;
            for (std::size_t k = 0; k < token.size(); ++k) {
                out += token[k];
                // Skips the second of a pair: C:\\pics\\a.png becomes C:\pics\a.png, while a
                // single backslash stays. This undoes the doubling of write_linked_picture.
                if (token[k] == '\\' && k + 1 < token.size() && token[k + 1] == '\\')
                    ++k;
            }
            if (out.empty())
                return std::nullopt;
            return out;
        }
    }
    return std::nullopt;
}

bool is_char_format_word(std::string_view n) {
    static constexpr std::array<std::string_view, 17> WORDS{
        "b",     "f",     "i",      "v",       "up",      "dn",        "fs",       "cf",       "cb",
        "sub",   "plain", "super",  "strike",  "striked", "chcbpat",   "highlight", "nosupersub"};
    for (auto w : WORDS)
        if (n == w)
            return true;
    // Takes in the underline words by their start, such as ulnone and uldb.
    return n.size() <= 8 && n.substr(0, 2) == "ul";
}

bool is_format_word(std::string_view n) {
    static constexpr std::array<std::string_view, 24> WORDS{
        "s",     "ql",     "qc",     "qr",     "qj",     "qd",           "ls",  "sb",
        "sa",    "sl",     "li",     "ri",     "fi",     "lin",          "rin", "pard",
        "ilvl",  "intbl",  "brdrw",  "pagebb", "slmult", "brdrcf",       "outlinelevel", "plain"};
    if (is_char_format_word(n))
        return true;
    for (auto w : WORDS)
        if (n == w)
            return true;
    // Covers the border sides and styles, such as brdrt and brdrs. A cell's words begin with
    // clbrdr and do not match.
    return n.size() > 3 && n.substr(0, 4) == "brdr";
}

// Clears from `run` what the reference format `r` already gives, so the text does not repeat its
// style as formatting of its own. Kinds other than Code leave the run as it is.
void prune_implied(model::ParaKind kind, const model::Fmt &r, model::Fmt &run) {
    using K = model::ParaKind;
    switch (kind) {
    case K::Code:
        // What the code paragraph's own style gives; a weight or a size the
        // text says otherwise stays.
        if (run.size && r.size && *run.size == *r.size)
            run.size.reset();
        // Without a font of its own the run loses its code mark just when the style names no font
        // either; otherwise the font must be the same, in any case of letters, for both to go.
        if (!run.font) {
            if (!r.font && run.code == r.code)
                run.code = false;
        } else if (r.font && core_base::text::ascii_iequal(*r.font, *run.font) && run.code == r.code) {
            run.code = false;
            run.font.reset();
        }
        break;
    default:
        break;
    }
}

} // namespace scribola_formats::rtf
