// The translation of Find what texts into expressions for the expression
// library (edit/expression.hpp), and the parsing and expansion of Replace
// with texts.
#include "edit/find_pattern.hpp"


#include "core_base/text.hpp"

namespace scribola_engine::cmd::find_pattern {

namespace {

using core_base::text::utf8_append;
using core_base::text::utf8_decode;

// The translators index by code point, so a caret and the character after it are always one step
// apart. A decode of length 0 still moves on one byte, or the loop would never end.
std::vector<char32_t> chars_of(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto d = utf8_decode(s, i);
        out.push_back(d.c);
        i += d.length ? d.length : 1;
    }
    return out;
}

// The text as a pattern that matches it literally: every ASCII character but
// letters, digits and the low line behind a backslash (the syntax gives none
// of those a meaning), NUL as a code point; other characters stand for
// themselves.
std::string quoted(std::string_view text) {
    // "a.b" becomes "a\.b". Working byte by byte is enough, as each byte of a longer UTF-8
    // character is 0x80 or above and passes unchanged. The room reserved covers a backslash before
    // every character.
    std::string out;
    out.reserve(text.size() * 2);
    for (const char ch : text) {
        const unsigned char b = static_cast<unsigned char>(ch);
        if (b == 0) {
            out += "\\x{0}";
        } else if (b >= 0x80 || (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') ||
                   b == '_') {
            out += ch;
        } else {
            out += '\\';
            out += ch;
        }
    }
    return out;
}

// One character as a literal, usable inside a bracket set as well as outside, since "]", "^" and
// "-" all get a backslash.
std::string escaped(char32_t c) {
    if (c == U'\r')
        return "\\r";
    std::string one;
    utf8_append(one, c);
    return quoted(one);
}

// Puts a character as typed into an error message, without the backslashes `escaped` would add.
std::string utf8(char32_t c) {
    std::string s;
    utf8_append(s, c);
    return s;
}

// The special-code table of Find what: the expression of "^x".
std::optional<std::string_view> find_code(char32_t c) {
    // Answers with expression text to be used as it is, not escaped again. ^p and ^b name the
    // characters build_span writes for paragraph marks and section breaks, and ^? leaves both out
    // so that it stays within a paragraph. The views point at literals and stay valid.
    switch (c) {
    case U'p': return "\\r";
    case U't': return "\\t";
    case U'l': return "\\n";
    case U'm': return "\\x{0C}";
    case U'n': return "\\x{0E}";
    case U'b': return "\\x{1D}";
    case U'g': return "\\x{FFFC}";
    case U's': return "\\x{A0}";
    case U'~': return "\\x{2011}";
    case U'-': return "\\x{AD}";
    case U'+': return "\\x{2014}";
    case U'=': return "\\x{2013}";
    case U'?': return "[^\\r\\x{1D}]";
    case U'#': return "[0-9]";
    case U'$': return "\\p{L}";
    case U'w': return "[ \\t\\x{A0}]+";
    case U'%': return "§";
    case U'v': return "¶";
    case U'^': return "\\^";
    default: return std::nullopt;
    }
}

// Indexed by the code less 128, so its 32 entries serve 128 to 159; char_code checks that range
// before it looks here.
constexpr char32_t CP1252_HIGH[32] = {
    0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

// A character code after a caret at `i` (the index after the caret): the
// character and the number of code points it took.
std::optional<std::pair<char32_t, std::size_t>> char_code(const std::vector<char32_t>& t,
                                                          std::size_t i) {
    // Reads an optional "u" and then decimal digits, up to 5 with the "u" and 4 without. "^u8211"
    // is U+2013, while "^00131" takes 0013 and leaves the last 1 as text. Five digits cannot
    // overflow the value.
    std::size_t j = i;
    const bool u = j < t.size() && t[j] == U'u';
    if (u)
        ++j;
    const std::size_t limit = u ? 5 : 4;
    std::size_t digits = 0;
    std::uint32_t value = 0;
    const std::size_t first = j;
    while (j < t.size() && digits < limit && t[j] >= U'0' && t[j] <= U'9') {
        value = value * 10 + static_cast<std::uint32_t>(t[j] - U'0');
        ++digits;
        ++j;
    }
    // With no digits this is no character code, and the callers then keep the caret as a plain
    // character. The check also makes `t[first]` valid below.
    if (digits == 0)
        return std::nullopt;
    char32_t c = value;
    // The leading zero decides: "^0150" reads entry 22, U+2013, while "^150" falls through to the
    // last branch and is refused.
    if (!u && t[first] == U'0' && value >= 128 && value <= 159) {
        c = CP1252_HIGH[value - 128];
    } else if (value == 11) {
        // Code 11 gives the same character as ^l; further down, 30 gives that of ^~ and 31 that of
        // ^-.
        c = U'\n';
    } else if (value == 12 || value == 13 || value == 14) {
        c = value;
    } else if (value == 30) {
        c = 0x2011;
    } else if (value == 31) {
        c = 0xAD;
    } else {
        // Surrogates can be written with five digits, such as 55296, but are no characters.
        // Control codes other than tab and those handled above are refused as well.
        const bool scalar = value <= 0x10FFFF && !(value >= 0xD800 && value <= 0xDFFF);
        if (!scalar || (value < 32 && value != 9) || (value >= 127 && value <= 159))
            return std::nullopt;
    }
    // The count includes the "u" but not the caret, so callers step on by one more.
    return std::make_pair(c, j - i);
}

// Decides which typed characters ignorePunct drops: the ASCII marks, U+2010 to U+2027 and four
// Latin-1 ones. It looks at Find what only; the searched text is matched by the separator in
// special_codes.
bool is_punct(char32_t c) {
    return (c >= 0x21 && c <= 0x2F) || (c >= 0x3A && c <= 0x40) || (c >= 0x5B && c <= 0x60) ||
           (c >= 0x7B && c <= 0x7E) || (c >= 0x2010 && c <= 0x2027) || c == 0xA1 || c == 0xAB ||
           c == 0xBB || c == 0xBF;
}

// Turns Find what into one unit per character or code and joins the units with a separator for
// whatever may be ignored. With ignoreSpace, "a b" gives the units a and b and the pattern "a[
// \t\x{A0}]*b", which matches "ab" as well as "a  b".
CompiledFind special_codes(const std::vector<char32_t>& t, const FindOptions& o) {
    CompiledFind out;
    std::vector<std::string> units;
    for (std::size_t i = 0; i < t.size();) {
        const char32_t c = t[i];
        // A caret at the very end has nothing to combine with and is matched as itself.
        if (c == U'^' && i + 1 < t.size()) {
            if (auto code = find_code(t[i + 1])) {
                units.emplace_back(*code);
                // Tells scan to join neighbouring paragraphs; searched one by one, they hold no
                // mark for the pattern to match.
                if (t[i + 1] == U'p' || t[i + 1] == U'b')
                    out.spans_paragraphs = true;
                i += 2;
                continue;
            }
            if (auto cc = char_code(t, i + 1)) {
                units.push_back(escaped(cc->first));
                // "^13" yields the same character as ^p and needs the joined text just the same.
                if (cc->first == U'\r')
                    out.spans_paragraphs = true;
                i += 1 + cc->second;
                continue;
            }
        }
        // Also reached by a caret whose code is unknown: the caret becomes a literal and the next
        // character is read on its own in the next round.
        ++i;
        // Dropped from the pattern because the separator already allows any number of them. Blanks
        // written as codes, such as ^t or ^s, were added above and stay required.
        if (o.ignoreSpace && (c == U'\t' || c == U' ' || c == 0xA0))
            continue;
        if (o.ignorePunct && is_punct(c))
            continue;
        units.push_back(escaped(c));
    }
    std::string_view sep;
    if (o.ignoreSpace && o.ignorePunct)
        sep = "[\\p{P} \\t\\x{A0}]*";
    else if (o.ignoreSpace)
        sep = "[ \\t\\x{A0}]*";
    else if (o.ignorePunct)
        sep = "\\p{P}*";
    // The separator stands only between units, so a match never takes in blanks or punctuation
    // around it. If every character was dropped, the pattern is empty and scan reports none of its
    // empty matches.
    for (std::size_t k = 0; k < units.size(); ++k) {
        if (k)
            out.pattern += sep;
        out.pattern += units[k];
    }
    return out;
}

// Reads one side of a {n,m} count; `whole` is only for the error text. `empty` tells a missing
// number from a written 0, since both return 0. Blanks around the number and one leading "+" are
// accepted.
core_base::Result<std::uint32_t, std::string> count_side(std::string_view side, std::string_view whole,
                                                        bool& empty) {
    side = core_base::text::trim_white_space(side);
    empty = side.empty();
    if (empty)
        return 0u;
    if (side.front() == '+')
        side.remove_prefix(1);
    // Appended in steps: the one-expression form trips a false buffer-size
    // warning of the optimiser in release builds.
    std::string bad = "{";
    bad.append(whole).append("} is not a valid count");
    if (side.empty())
        return core_base::err(bad);
    std::uint64_t v = 0;
    for (char ch : side) {
        if (ch < '0' || ch > '9')
            return core_base::err(bad);
        // Held at 2^30, so a number of any length cannot overflow before the limit is checked.
        v = std::min<std::uint64_t>(v * 10 + static_cast<std::uint64_t>(ch - '0'), 1u << 30);
    }
    if (v > MAX_COUNT)
        return core_base::err("counts go up to " + std::to_string(MAX_COUNT));
    return static_cast<std::uint32_t>(v);
}

// Translates a wildcard text character by character. Any character without a meaning here is
// escaped, so nothing typed reaches the expression library as syntax by accident.
core_base::Result<CompiledFind, std::string> wildcards(const std::vector<char32_t>& t) {
    CompiledFind out;
    std::string& p = out.pattern;
    for (std::size_t i = 0; i < t.size();) {
        const char32_t c = t[i];
        switch (c) {
        case U'?': p += "[^\\r\\x{1D}]"; ++i; continue;
        // Takes as little as it can and stays in its paragraph: "a*b" on "axbxb" matches "axb".
        case U'*': p += "[^\\r\\x{1D}]*?"; ++i; continue;
        // Repeats whatever was written just before it: "lo@t" becomes "lo+t".
        case U'@': p += "+"; ++i; continue;
        // A word start or end: a boundary before or after a word character.
        case U'<': p += "\\b(?=\\w)"; ++i; continue;
        case U'>': p += "\\b(?<=\\w)"; ++i; continue;
        // Passed on unescaped, so each pair is a capture group that \1 to \9 in Replace with can
        // read.
        case U'(':
        case U')': p += static_cast<char>(c); ++i; continue;
        case U'\\':
            if (i + 1 >= t.size()) {
                p += "\\\\";
                ++i;
                continue;
            }
            if (t[i + 1] >= U'0' && t[i + 1] <= U'9')
                return core_base::err(
                    std::string("back-references (\\1) work in Replace with, not in Find what"));
            // The character after a backslash loses its special meaning: "\*" finds an asterisk.
            p += escaped(t[i + 1]);
            i += 2;
            continue;
        case U'^':
            if (i + 1 < t.size()) {
                if (auto code = find_code(t[i + 1])) {
                    p += *code;
                    if (t[i + 1] == U'p' || t[i + 1] == U'b')
                        out.spans_paragraphs = true;
                    i += 2;
                    continue;
                }
                if (auto cc = char_code(t, i + 1)) {
                    p += escaped(cc->first);
                    if (cc->first == U'\r')
                        out.spans_paragraphs = true;
                    i += 1 + cc->second;
                    continue;
                }
            }
            // The caret is a literal when it comes last or no code follows; the next character is
            // then translated as usual.
            p += "\\^";
            ++i;
            continue;
        case U'[': {
            std::size_t close = i + 1;
            while (close < t.size() && t[close] != U']')
                ++close;
            if (close >= t.size())
                return core_base::err(std::string("a [ needs a closing ]"));
            std::size_t k = i + 1;
            // Only "!" straight after the bracket negates. Further in, it is an ordinary member of
            // the set.
            const bool negated = k < close && t[k] == U'!';
            if (negated)
                ++k;
            if (k >= close)
                return core_base::err(std::string("[ ] needs at least one character"));
            // A negated set also shuts out both break characters, or it would run across
            // paragraphs in joined text: "[!a-c]" becomes "[^\r\x{1D}a-c]".
            p += negated ? "[^\\r\\x{1D}" : "[";
            while (k < close) {
                char32_t x = t[k];
                if (x == U'\\' && k + 1 < close)
                    x = t[++k];
                ++k;
                // A hyphen makes a range only with a character after it inside the set. In "[a-]"
                // there is none, so the hyphen is taken as a member in the next round.
                if (k + 1 < close && t[k] == U'-') {
                    char32_t y = t[k + 1];
                    k += 2;
                    if (y == U'\\' && k < close)
                        y = t[k++];
                    // Checked here so the error shows the range as typed. Equal ends, as in
                    // "[a-a]", are accepted.
                    if (y < x)
                        return core_base::err("[" + utf8(x) + "-" + utf8(y) + "] is not in ascending order");
                    p += escaped(x) + "-" + escaped(y);
                } else {
                    p += escaped(x);
                }
            }
            p += "]";
            i = close + 1;
            continue;
        }
        case U'{': {
            std::size_t close = i + 1;
            while (close < t.size() && t[close] != U'}')
                ++close;
            if (close >= t.size())
                return core_base::err(std::string("a { needs a closing }"));
            std::string whole;
            for (std::size_t k = i + 1; k < close; ++k)
                utf8_append(whole, t[k]);
            // Comma and semicolon both part the two counts: "{2;5}" becomes "{2,5}". A second
            // separator lands in the upper side and is refused there as no digit.
            const std::size_t sep = whole.find_first_of(",;");
            const std::string bad = "{" + whole + "} is not a valid count";
            if (sep == std::string::npos) {
                bool empty = false;
                SEVO_TRY(std::uint32_t n, count_side(whole, whole, empty));
                if (empty)
                    return core_base::err(bad);
                p += "{" + std::to_string(n) + "}";
            } else {
                // A missing lower count is 0 and a missing upper one means no limit: "{,4}"
                // becomes "{0,4}" and "{2,}" stays as it is.
                bool lo_empty = false, hi_empty = false;
                SEVO_TRY(std::uint32_t lo, count_side(std::string_view(whole).substr(0, sep), whole, lo_empty));
                SEVO_TRY(std::uint32_t hi, count_side(std::string_view(whole).substr(sep + 1), whole, hi_empty));
                if (hi_empty)
                    p += "{" + std::to_string(lo) + ",}";
                else if (hi < lo)
                    return core_base::err(bad);
                else
                    p += "{" + std::to_string(lo) + "," + std::to_string(hi) + "}";
            }
            i = close + 1;
            continue;
        }
        // A "]" or "}" without its opening partner also ends up here and is matched literally.
        default:
            p += escaped(c);
            ++i;
        }
    }
    return out;
}

// The group makes the boundaries apply to the whole pattern: "cat|dog" becomes "\b(?:cat|dog)\b",
// where without it each boundary would bind to one alternative. It captures nothing, so group
// numbers in Replace with stay the same.
void word_options(CompiledFind& c, const FindOptions& o) {
    if (o.wholeWord || (o.matchPrefix && o.matchSuffix))
        c.pattern = "\\b(?:" + c.pattern + ")\\b";
    else if (o.matchPrefix)
        c.pattern = "\\b(?:" + c.pattern + ")";
    else if (o.matchSuffix)
        c.pattern = "(?:" + c.pattern + ")\\b";
    c.case_insensitive = !o.matchCase;
}

} // namespace

// Picks the translation: `regex` wins over the rest, and without `special` the text is literal
// even when wildcards are on.
core_base::Result<CompiledFind, std::string> compile(std::string_view text, const FindOptions& o) {
    const std::vector<char32_t> t = chars_of(text);
    // Counted in characters, not bytes, and checked before anything is translated.
    if (t.size() > MAX_FIND_CHARS)
        return core_base::err("the Find what text is longer than " + std::to_string(MAX_FIND_CHARS) +
                              " characters");
    CompiledFind c;
    if (o.regex) {
        c.pattern = std::string(text);
    } else if (!o.special) {
        c.pattern = quoted(text);
        // Returned early here and for translated wildcards, so word_options never touches a
        // wildcard search: the whole-word, prefix, suffix and case options do not apply to it.
        if (o.wildcards)
            return c;
    } else if (o.wildcards) {
        return wildcards(t);
    } else {
        c = special_codes(t, o);
    }
    word_options(c, o);
    return c;
}

// Cuts Replace with into pieces that `expand` later puts together for each match. With neither
// `special` nor `regex` on, the whole text is one literal piece.
std::vector<Piece> parse_replace(std::string_view text, const FindOptions& o) {
    std::vector<Piece> out;
    if (!o.special && !o.regex) {
        out.push_back(Piece{Piece::Kind::Text, std::string(text), 0});
        return out;
    }
    // Gathers literal characters until another kind of piece comes. `add` flushes it first, which
    // keeps the pieces in the order typed.
    std::string run;
    auto flush = [&] {
        if (!run.empty())
            out.push_back(Piece{Piece::Kind::Text, std::move(run), 0});
        // A moved-from string has no guaranteed content, so it is cleared before it is used again.
        run.clear();
    };
    auto add = [&](Piece pc) {
        flush();
        out.push_back(std::move(pc));
    };
    // A reference made of digits only is a group number, anything else a name. "$0" gives group 0,
    // the whole match.
    auto reference = [&](const std::string& ref) {
        const bool digits = !ref.empty() && ref.find_first_not_of("0123456789") == std::string::npos;
        if (!digits) {
            add(Piece{Piece::Kind::Named, ref, 0});
            return;
        }
        std::uint64_t v = 0;
        for (char ch : ref) {
            v = v * 10 + static_cast<std::uint64_t>(ch - '0');
            if (v > 0xFFFFFFFFull)
                return; // too large to hold: nothing
        }
        add(Piece{Piece::Kind::Group, {}, static_cast<std::uint32_t>(v)});
    };
    const std::vector<char32_t> t = chars_of(text);
    auto word_char = [](char32_t c) {
        return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9') ||
               c == U'_';
    };
    for (std::size_t i = 0; i < t.size();) {
        const char32_t c = t[i];
        const bool has_next = i + 1 < t.size();
        const char32_t n = has_next ? t[i + 1] : 0;
        if (o.regex && c == U'\\' && has_next) {
            if (n == U'\\' || n == U'$' || n == U'^') {
                utf8_append(run, n);
                i += 2;
                continue;
            }
            if (n == U'n' || n == U't') {
                // "\n" becomes U+000D, the character at which replace_one splits the paragraph.
                run += n == U'n' ? '\r' : '\t';
                i += 2;
                continue;
            }
            // Takes a single digit: "\12" is group 1 followed by the text "2". A larger number
            // needs "$12" or "${12}".
            if (n >= U'1' && n <= U'9') {
                add(Piece{Piece::Kind::Group, {}, static_cast<std::uint32_t>(n - U'0')});
                i += 2;
                continue;
            }
        }
        if (o.regex && c == U'$' && has_next) {
            if (n == U'$') {
                run += '$';
                i += 2;
                continue;
            }
            if (n == U'{') {
                std::size_t k = i + 2;
                while (k < t.size() && t[k] != U'}')
                    ++k;
                // Without a closing brace, or with nothing between the braces, the "$" is kept as
                // plain text.
                if (k < t.size() && k > i + 2) {
                    std::string name;
                    for (std::size_t m = i + 2; m < k; ++m)
                        utf8_append(name, t[m]);
                    reference(name);
                    i = k + 1;
                    continue;
                }
            } else if (word_char(n)) {
                // Takes as many word characters as follow: "$1a" asks for a group named "1a",
                // while "${1}a" is group 1 and then "a".
                std::size_t k = i + 1;
                std::string name;
                while (k < t.size() && word_char(t[k]))
                    utf8_append(name, t[k++]);
                reference(name);
                i = k;
                continue;
            }
        }
        // Reached only with `special` on, because the plain case returned at the top. "\0" is the
        // whole match here, and a backslash before anything but a digit leaves just that
        // character.
        if (!o.regex && o.wildcards && c == U'\\') {
            if (!has_next) {
                run += '\\';
                ++i;
                continue;
            }
            if (n >= U'0' && n <= U'9')
                add(Piece{Piece::Kind::Group, {}, static_cast<std::uint32_t>(n - U'0')});
            else
                utf8_append(run, n);
            i += 2;
            continue;
        }
        // Applies to regex replacements as well. Codes that stand for a class of characters, such
        // as ^? or ^#, have no single character to insert; they match no case and their caret
        // stays as text.
        if (o.special && c == U'^' && has_next) {
            std::optional<std::string_view> code;
            switch (n) {
            case U'&': add(Piece{Piece::Kind::WholeMatch, {}, 0}); i += 2; continue;
            case U'c': add(Piece{Piece::Kind::Clipboard, {}, 0}); i += 2; continue;
            case U'p': code = "\r"; break;
            case U't': code = "\t"; break;
            case U'l': code = "\n"; break;
            case U'm': code = "\x0C"; break;
            case U'n': code = "\x0E"; break;
            case U's': code = "\u00A0"; break;
            case U'~': code = "\u2011"; break;
            case U'-': code = "\u00AD"; break;
            case U'+': code = "\u2014"; break;
            case U'=': code = "\u2013"; break;
            case U'%': code = "§"; break;
            case U'v': code = "¶"; break;
            case U'^': code = "^"; break;
            default: break;
            }
            if (code) {
                run += *code;
                i += 2;
                continue;
            }
            if (auto cc = char_code(t, i + 1)) {
                utf8_append(run, cc->first);
                i += 1 + cc->second;
                continue;
            }
        }
        utf8_append(run, c);
        ++i;
    }
    flush();
    return out;
}

// Swaps each named reference for its group number through `lookup`. A name the expression does not
// know is dropped and inserts nothing, so no Named piece is left for `expand`.
std::vector<Piece> resolve_names(std::vector<Piece> pieces,
                                 const std::function<std::optional<std::uint32_t>(std::string_view)>& lookup) {
    std::vector<Piece> out;
    out.reserve(pieces.size());
    for (Piece& pc : pieces) {
        if (pc.kind == Piece::Kind::Named) {
            if (auto g = lookup(pc.text))
                out.push_back(Piece{Piece::Kind::Group, {}, *g});
            continue;
        }
        out.push_back(std::move(pc));
    }
    return out;
}

namespace {
// Matched text may hold the U+001D that build_span put in for a section break. Put back into the
// document it has to be an ordinary paragraph break, which U+000D is to replace_one. The byte
// never occurs inside a longer UTF-8 character, so testing single bytes is enough.
void append_without_section_breaks(std::string& out, std::string_view s) {
    for (char ch : s)
        out += ch == '\x1D' ? '\r' : ch;
}
} // namespace

// Builds the replacement for one match. `found` and the views `group` returns are read at once and
// copied into the result, so they need to live only for this call.
std::string expand(const std::vector<Piece>& pieces, std::string_view found,
                   const std::function<std::optional<std::string_view>(std::uint32_t)>& group,
                   std::string_view clipboard) {
    std::string out;
    for (const Piece& pc : pieces) {
        switch (pc.kind) {
        case Piece::Kind::Text: out += pc.text; break;
        case Piece::Kind::WholeMatch: append_without_section_breaks(out, found); break;
        case Piece::Kind::Group:
            if (auto g = group(pc.group))
                append_without_section_breaks(out, *g);
            break;
        case Piece::Kind::Named: break;
        case Piece::Kind::Clipboard:
            // Brings every line ending to U+000D, with a CR LF pair giving one break and not two:
            // "a\r\nb\nc" becomes "a\rb\rc".
            for (std::size_t i = 0; i < clipboard.size(); ++i) {
                if (clipboard[i] == '\r' && i + 1 < clipboard.size() && clipboard[i + 1] == '\n') {
                    out += '\r';
                    ++i;
                } else {
                    out += clipboard[i] == '\n' ? '\r' : clipboard[i];
                }
            }
            break;
        }
    }
    return out;
}

} // namespace scribola_engine::cmd::find_pattern
