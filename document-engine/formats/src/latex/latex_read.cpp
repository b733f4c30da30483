// The LaTeX reader: a tokenizer and a small recursive reader over a fixed
// vocabulary of commands and environments. It expands no macro and reads no
// other file (\input, \include and \includegraphics only leave a trace);
// what it does not know becomes text or is skipped. Nesting is bounded at 32
// levels, the input at 32 MiB.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>

#include "core_base/text.hpp"
#include "latex/latex_read.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_doc/link.hpp"
#include "scribola_formats/latex.hpp"
#include "scribola_formats/txt.hpp"

namespace scribola_formats::latex {

namespace {

namespace tx = core_base::text;

// Reads LaTeX source into document blocks. import decodes the bytes, parse turns them into a flat
// token list, takes the title and author from the preamble, and runs a Reader over the body.
// read_until is the core loop: it sends tokens to command(), environment(), nested groups or the
// current paragraph, and these call it again on inner slices. Text gathers in Reader::para until
// flush_para moves it to the block list, so anything that changes paragraph state has to flush at
// the right moment. Spans and names point into the token vector, which must outlive the readers.
constexpr std::size_t READ_DEPTH = 32;
constexpr std::size_t LATEX_INPUT_CAP = 33554432;
constexpr std::size_t MAX_BOOKMARKS = 64;

bool all_space(std::string_view s) { return tx::trim_white_space(s).empty(); }

// ---- tokenizer -------------------------------------------------------------------

bool is_math_env(std::string_view n) {
    static constexpr std::string_view names[] = {
        "math",     "displaymath", "equation", "equation*", "align",     "align*",
        "alignat",  "alignat*",    "flalign",  "flalign*",  "gather",    "gather*",
        "multline", "multline*",   "eqnarray", "eqnarray*"};
    return std::find(std::begin(names), std::end(names), n) != std::end(names);
}

bool is_verbatim_env(std::string_view n) {
    static constexpr std::string_view names[] = {"verbatim", "verbatim*", "Verbatim", "lstlisting",
                                                  "minted",   "alltt",     "comment"};
    return std::find(std::begin(names), std::end(names), n) != std::end(names);
}

struct Lexer {
    std::string_view src;
    std::size_t i = 0;
    std::vector<Tok> out{};

    // Merges neighbouring text into one token, so a word split by a comment becomes whole again.
    // It also means that a '[' is at the start of a token only when something other than text came
    // before it.
    void text(std::string_view t) {
        if (!out.empty() && out.back().kind == Tok::Text)
            out.back().text += t;
        else
            out.push_back({Tok::Text, std::string(t)});
    }

    // Returns the source up to the delimiter and moves past it. If the delimiter never comes, the
    // rest of the input is the body and the position lands at the end, so the caller's loop still
    // finishes.
    std::string raw_until(std::string_view delim) {
        auto at = src.find(delim, i);
        std::string body(src.substr(i, at == std::string_view::npos ? src.npos : at - i));
        i = at == std::string_view::npos ? src.size() : at + delim.size();
        return body;
    }

    // The name of \begin{name} or \end{name}, the position moved past it.
    std::optional<std::string> env_name() {
        std::size_t j = i;
        while (j < src.size() && (src[j] == ' ' || src[j] == '\t'))
            ++j;
        if (j >= src.size() || src[j] != '{')
            return std::nullopt;
        auto close = src.find('}', j + 1);
        // Names longer than 64 bytes count as no name. The position is moved only on success, so
        // after a failure the caller goes on from the same place.
        if (close == std::string_view::npos || close - j - 1 > 64)
            return std::nullopt;
        i = close + 1;
        return std::string(tx::trim_white_space(src.substr(j + 1, close - j - 1)));
    }

    void run() {
        while (i < src.size()) {
            char c = src[i];
            if (c == '\\') {
                ++i;
                if (i >= src.size())
                    break;
                if (core_base::text::is_ascii_letter(src[i])) {
                    std::size_t j = i;
                    while (j < src.size() && core_base::text::is_ascii_letter(src[j]))
                        ++j;
                    std::string name(src.substr(i, j - i));
                    // The star becomes part of the name, so \section* and \section are different
                    // names from here on; chop_star joins them again where the difference does not
                    // matter.
                    if (j < src.size() && src[j] == '*') {
                        name.push_back('*');
                        ++j;
                    }
                    i = j;
                    // \begin or \end with no name is a command that does
                    // nothing, and what follows it stays as it is.
                    if (name == "begin") {
                        if (auto env = env_name()) {
                            if (is_math_env(*env)) {
                                std::string body = raw_until("\\end{" + *env + "}");
                                out.push_back({Tok::Math, std::move(body), *env != "math"});
                            } else if (is_verbatim_env(*env)) {
                                // The rest of the \begin line, where lstlisting and minted carry
                                // their options, is skipped; the body starts on the next line.
                                auto nl = src.find('\n', i);
                                i = nl == std::string_view::npos ? src.size() : nl + 1;
                                std::string body = raw_until("\\end{" + *env + "}");
                                // A comment environment is read to its end like the others but
                                // leaves no token.
                                if (*env != "comment")
                                    out.push_back({Tok::Verbatim, std::move(body)});
                            } else {
                                out.push_back({Tok::Begin, std::move(*env)});
                            }
                            continue;
                        }
                        out.push_back({Tok::Command, std::move(name)});
                        continue;
                    } else if (name == "end") {
                        if (auto env = env_name()) {
                            out.push_back({Tok::End, std::move(*env)});
                            continue;
                        }
                        out.push_back({Tok::Command, std::move(name)});
                        continue;
                    } else if (name == "verb" || name == "verb*") {
                        if (i >= src.size())
                            continue;
                        auto d = tx::utf8_decode(src, i);
                        i += d.length;
                        if (tx::is_white_space(d.c) ||
                            u_hasBinaryProperty(static_cast<UChar32>(d.c), UCHAR_ALPHABETIC))
                            continue;
                        // The delimiter is whatever character follows \verb, taken with its full
                        // UTF-8 length, so \verb|a$b| yields the raw text a$b.
                        std::string body = raw_until(src.substr(i - d.length, d.length));
                        out.push_back({Tok::Verb, std::move(body)});
                        continue;
                    }
                    out.push_back({Tok::Command, std::move(name)});
                    bool nl = false;
                    // Blanks after a control word are eaten here because a space would merge with
                    // the text behind it, and opt_arg, which wants '[' as the very first
                    // character, would miss an optional argument.
                    while (i < src.size() && (src[i] == ' ' || src[i] == '\t' || (src[i] == '\n' && !nl))) {
                        nl = nl || src[i] == '\n';
                        ++i;
                    }
                    continue;
                }
                if (src[i] == '(') {
                    ++i;
                    out.push_back({Tok::Math, raw_until("\\)"), false});
                    continue;
                }
                if (src[i] == '[') {
                    ++i;
                    out.push_back({Tok::Math, raw_until("\\]"), true});
                    continue;
                }
                // A backslash before anything that is not an ASCII letter makes a command of
                // exactly one character, such as \% or \", and the blanks after it are kept.
                auto d = tx::utf8_decode(src, i);
                out.push_back({Tok::Command, std::string(src.substr(i, d.length))});
                i += d.length;
                continue;
            }
            if (c == '$') {
                // The double dollar has to be tested first; read as a single one, it would open
                // and close an empty inline formula.
                if (i + 1 < src.size() && src[i + 1] == '$') {
                    i += 2;
                    out.push_back({Tok::Math, raw_until("$$"), true});
                } else {
                    ++i;
                    out.push_back({Tok::Math, raw_until("$"), false});
                }
                continue;
            }
            if (c == '%') {
                auto nl = src.find('\n', i);
                i = nl == std::string_view::npos ? src.size() : nl + 1;
                // The newline and the indent of the next line go with the comment, so "foo%x", a
                // newline and "  bar" give the single word foobar.
                while (i < src.size() && (src[i] == ' ' || src[i] == '\t'))
                    ++i;
                continue;
            }
            if (c == '{' || c == '}' || c == '&' || c == '~') {
                out.push_back({c == '{'   ? Tok::Open
                               : c == '}' ? Tok::Close
                               : c == '&' ? Tok::Tab
                                          : Tok::Tie,
                               {}});
                ++i;
                continue;
            }
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
                std::size_t lines = 0;
                while (i < src.size() &&
                       (src[i] == ' ' || src[i] == '\t' || src[i] == '\n' || src[i] == '\r')) {
                    lines += src[i] == '\n';
                    ++i;
                }
                // Two newlines in one run of white space make a paragraph break, whatever blanks
                // or carriage returns stand between them; any other run becomes one space.
                if (lines >= 2)
                    out.push_back({Tok::ParBreak, {}});
                else
                    text(" ");
                continue;
            }
            std::size_t j = i;
            // Square brackets are not in this stop list, so they stay inside text tokens, and
            // opt_arg has to look for them there.
            while (j < src.size() && std::string_view(" \t\n\r$%&\\{}~").find(src[j]) == std::string_view::npos)
                ++j;
            text(src.substr(i, j - i));
            i = j;
        }
    }
};

} // namespace

std::vector<Tok> tokenize(std::string_view text) {
    Lexer lx{text};
    lx.run();
    return std::move(lx.out);
}

// ---- symbols, ligatures, token text ------------------------------------------------

SymbolText symbol(std::string_view name) {
    static const std::pair<std::string_view, std::string_view> chars[] = {
        {" ", " "}, {",", " "}, {":", " "}, {";", " "}, {"enspace", " "}, {"thinspace", " "},
        {"quad", "\u2003"}, {"qquad", "\u2003\u2003"},
        {"#", "#"}, {"$", "$"}, {"%", "%"}, {"&", "&"}, {"_", "_"}, {"textunderscore", "_"},
        {"{", "{"}, {"textbraceleft", "{"}, {"}", "}"}, {"textbraceright", "}"},
        {"backslash", "\\"}, {"textbackslash", "\\"}, {"textasciitilde", "~"},
        {"textasciicircum", "^"}, {"textasciigrave", "`"}, {"textquotesingle", "'"},
        {"textquotedbl", "\""}, {"textless", "<"}, {"textgreater", ">"}, {"textbar", "|"},
        {"L", "\u0141"}, {"l", "\u0142"}, {"O", "\u00D8"}, {"o", "\u00F8"}, {"i", "\u0131"},
        {"j", "\u0237"}, {"ss", "\u00DF"}, {"SS", "SS"}, {"ae", "\u00E6"}, {"AE", "\u00C6"},
        {"oe", "\u0153"}, {"OE", "\u0152"}, {"aa", "\u00E5"}, {"AA", "\u00C5"}, {"P", "\u00B6"},
        {"textparagraph", "\u00B6"}, {"S", "\u00A7"}, {"textsection", "\u00A7"},
        {"dag", "\u2020"}, {"textdagger", "\u2020"}, {"ddag", "\u2021"},
        {"textdaggerdbl", "\u2021"}, {"textbullet", "\u2022"}, {"textperiodcentered", "\u00B7"},
        {"pounds", "\u00A3"}, {"textsterling", "\u00A3"}, {"euro", "\u20AC"},
        {"texteuro", "\u20AC"}, {"textyen", "\u00A5"}, {"textcent", "\u00A2"},
        {"copyright", "\u00A9"}, {"textcopyright", "\u00A9"}, {"textregistered", "\u00AE"},
        {"texttrademark", "\u2122"}, {"degree", "\u00B0"}, {"textdegree", "\u00B0"},
        {"textmu", "\u00B5"}, {"textpm", "\u00B1"}, {"texttimes", "\u00D7"},
        {"textdiv", "\u00F7"}, {"textonehalf", "\u00BD"}, {"textonequarter", "\u00BC"},
        {"textthreequarters", "\u00BE"}, {"textexclamdown", "\u00A1"},
        {"textquestiondown", "\u00BF"}, {"dots", "\u2026"}, {"ldots", "\u2026"},
        {"textellipsis", "\u2026"}, {"textendash", "\u2013"}, {"textemdash", "\u2014"},
        {"textquoteleft", "\u2018"}, {"textquoteright", "\u2019"},
        {"textquotedblleft", "\u201C"}, {"textquotedblright", "\u201D"},
        {"guillemotleft", "\u00AB"}, {"guillemetleft", "\u00AB"}, {"guillemotright", "\u00BB"},
        {"guillemetright", "\u00BB"}, {"TeX", "TeX"}, {"LaTeX", "LaTeX"}, {"XeTeX", "XeTeX"},
        {"LuaTeX", "LuaTeX"}, {"BibTeX", "BibTeX"}, {"LaTeXe", "LaTeX2\u03B5"},
    };
    // These names produce nothing. Some of them, such as item and centering, do have an effect in
    // the reader, so command() exempts them from this result; in tokens_text they simply vanish.
    static constexpr std::string_view nothing[] = {
        "!",        "-",        "/",       "@",          "item",       "relax",      "fussy",
        "indent",   "sloppy",   "protect", "nobreak",    "noindent",   "centering",  "selectfont",
        "raggedleft", "normalfont", "raggedright"};
    for (auto &[n, t] : chars)
        if (n == name)
            return SymbolText{SymbolText::Chars, std::string(t)};
    if (std::find(std::begin(nothing), std::end(nothing), name) != std::end(nothing))
        return SymbolText{SymbolText::Nothing, {}};
    return SymbolText{SymbolText::Unknown, {}};
}

namespace {

std::string read_replace_all(std::string s, std::string_view from, std::string_view to) {
    std::size_t pos = 0;
    while ((pos = s.find(from, pos)) != std::string::npos) {
        s.replace(pos, from.size(), to);
        // Going on after the inserted text means a replacement is not searched again, so the loop
        // ends even if it contained the pattern.
        pos += to.size();
    }
    return s;
}

} // namespace

std::string typographic(std::string_view text) {
    std::string s(text);
    if (s.find_first_of("-`'<>") == std::string::npos)
        return s;
    // Longer patterns must go first. If "--" were replaced before "---", an em dash would come out
    // as an en dash and a hyphen; the single and double backquote depend on the same order.
    s = read_replace_all(std::move(s), "---", "\u2014");
    s = read_replace_all(std::move(s), "--", "\u2013");
    s = read_replace_all(std::move(s), "``", "\u201C");
    s = read_replace_all(std::move(s), "''", "\u201D");
    s = read_replace_all(std::move(s), "`", "\u2018");
    s = read_replace_all(std::move(s), "<<", "\u00AB");
    s = read_replace_all(std::move(s), ">>", "\u00BB");
    return s;
}

// Flattens tokens to plain text without running the reader, for labels, addresses, file names, and
// groups past the depth limit. Braces, paragraph breaks and environment marks disappear, & and ~
// stay literal, and symbols are resolved, so a\_b~c becomes a_b~c. Unknown commands keep their
// backslash and name.
std::string tokens_text(std::span<const Tok> toks) {
    std::string out;
    for (const auto &t : toks) {
        switch (t.kind) {
        case Tok::Text:
        case Tok::Verb:
        case Tok::Math:
            out += t.text;
            break;
        case Tok::Command:
            if (t.text == "\\") {
                out.push_back(' ');
            } else {
                auto s = symbol(t.text);
                if (s.kind == SymbolText::Chars)
                    out += s.text;
                else if (s.kind == SymbolText::Unknown)
                    out += "\\" + t.text;
            }
            break;
        case Tok::Tab:
            out.push_back('&');
            break;
        case Tok::Tie:
            out.push_back('~');
            break;
        default:
            break;
        }
    }
    return std::string(tx::trim_white_space(out));
}

// ---- colours and lengths ----------------------------------------------------------

namespace {

// Decimal notation only: an optional sign, digits with at most one '.', an optional exponent.
// "nan", "inf" and hex floats are no numbers here, so no NaN can reach a byte conversion;
// from_chars also keeps the user's locale from changing what '.' means.
std::optional<double> parse_double(std::string_view s) {
    s = tx::trim_white_space(s);
    // The sign is read before a leading '+' is removed, so "+-5" is not taken as negative; it then
    // fails because no digit stands where one is needed.
    const bool negative = !s.empty() && s[0] == '-';
    if (!s.empty() && s[0] == '+')
        s.remove_prefix(1); // from_chars takes no '+'
    auto is_digit = [&](std::size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
    // scale: the decimal position of the first non-zero digit, to tell overflow from underflow
    std::size_t k = negative ? 1 : 0;
    // For 123 the scale is 3 and for 0.001 it is -2, the exponent once the number is written as
    // 0.d times a power of ten.
    long scale = 0, digits = 0;
    bool nonzero = false;
    for (; is_digit(k); ++k, ++digits) {
        nonzero = nonzero || s[k] != '0';
        scale += nonzero ? 1 : 0;
    }
    if (k < s.size() && s[k] == '.') {
        for (++k; is_digit(k); ++k, ++digits) {
            nonzero = nonzero || s[k] != '0';
            scale -= nonzero ? 0 : 1;
        }
    }
    if (digits == 0)
        return std::nullopt;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
        std::size_t e = k + 1;
        const bool down = e < s.size() && s[e] == '-';
        if (e < s.size() && (s[e] == '+' || s[e] == '-'))
            ++e;
        if (!is_digit(e))
            return std::nullopt;
        long exp = 0;
        for (k = e; is_digit(k); ++k)
            exp = std::min(exp * 10 + (s[k] - '0'), 100000L);
        // For 1e400 the scale becomes 401, so the out-of-range result is an infinity; for 1e-400
        // it becomes -399 and the result is zero.
        scale += down ? -exp : exp;
    }
    // Anything left over makes the whole string no number, so callers must cut off a unit such as
    // cm first.
    if (k != s.size())
        return std::nullopt;
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec == std::errc::result_out_of_range) // too large: an infinity (which clamps); too small: zero
        return scale > 0 ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
    if (ec != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Maps 0..1 to 0..255 with rounding and clamps values outside: 0.5 gives 127.5 and so 128. The
// input must not be NaN, because clamp would let it through to the integer conversion.
std::uint8_t unit_byte(double v) {
    v = std::clamp(v, 0.0, 1.0) * 255.0;
    return static_cast<std::uint8_t>(std::min(255.0, std::round(v)));
}

} // namespace

// Reads a colour either as numbers in a named model or as a colour name. A model it does not
// handle falls through to the name lookup, and an unknown name yields no colour.
std::optional<model::Rgb> xcolor_rgb(std::optional<std::string_view> model_name, std::string_view spec) {
    spec = tx::trim_white_space(spec);
    if (model_name) {
        std::string_view m = tx::trim_white_space(*model_name);
        if (m == "RGB" || m == "rgb") {
            std::vector<double> nums;
            std::size_t pos = 0;
            while (true) {
                auto comma = spec.find(',', pos);
                auto v = parse_double(spec.substr(pos, comma == std::string_view::npos ? spec.npos : comma - pos));
                // An infinity is accepted for RGB, where the clamp below turns it into 0 or 255,
                // but not for rgb.
                if (v && (m == "RGB" || std::isfinite(*v)))
                    nums.push_back(*v);
                if (comma == std::string_view::npos)
                    break;
                pos = comma + 1;
            }
            // Parts that were not numbers have been left out of the list, so "255,x,0" holds two
            // values here and is refused.
            if (nums.size() != 3)
                return std::nullopt;
            model::Rgb c;
            std::uint8_t *ch[] = {&c.r, &c.g, &c.b};
            for (int k = 0; k < 3; ++k)
                *ch[k] = m == "RGB" ? static_cast<std::uint8_t>(std::clamp(nums[k], 0.0, 255.0))
                                    : unit_byte(nums[k]);
            return c;
        }
        if (m == "HTML")
            return model::parse_color("#" + std::string(spec));
        if (m == "gray") {
            auto v = parse_double(spec);
            if (!v || !std::isfinite(*v))
                return std::nullopt;
            std::uint8_t g = unit_byte(*v);
            return model::Rgb{g, g, g};
        }
    }
    // A mix such as red!50 is cut at the first '!', so it gives plain red.
    std::string_view name = tx::trim_white_space(spec.substr(0, spec.find('!')));
    static const std::pair<std::string_view, model::Rgb> names[] = {
        {"black", {0, 0, 0}},         {"white", {255, 255, 255}},   {"red", {255, 0, 0}},
        {"green", {0, 255, 0}},       {"blue", {0, 0, 255}},        {"cyan", {0, 255, 255}},
        {"magenta", {255, 0, 255}},   {"yellow", {255, 255, 0}},    {"gray", {128, 128, 128}},
        {"darkgray", {64, 64, 64}},   {"lightgray", {191, 191, 191}}, {"brown", {191, 128, 64}},
        {"lime", {191, 255, 0}},      {"olive", {128, 128, 0}},     {"orange", {255, 128, 0}},
        {"pink", {255, 191, 191}},    {"purple", {191, 0, 64}},     {"teal", {0, 128, 128}},
        {"violet", {128, 0, 128}}};
    for (auto &[n, c] : names)
        if (n == name)
            return c;
    return std::nullopt;
}

// Converts a LaTeX length to points, and returns nothing unless the result is above 0 and below
// 10000. A missing number counts as 1, so \textwidth gives 345 and 0.5\textwidth gives 172.5; a
// missing or unknown unit gives nothing.
std::optional<float> length_pt(std::string_view text) {
    text = tx::trim_white_space(text);
    if (!text.empty() && text[0] == '+')
        text.remove_prefix(1);
    std::size_t k = 0;
    // Letters end the number, exponents included, which is how 2em splits into 2 and em.
    while (k < text.size() && ((text[k] >= '0' && text[k] <= '9') || text[k] == '-' || text[k] == '.'))
        ++k;
    float number = 1;
    if (k > 0) {
        auto v = parse_double(text.substr(0, k));
        if (!v)
            return std::nullopt;
        number = static_cast<float>(*v);
    }
    std::string unit(tx::trim_white_space(text.substr(k)));
    // Plain units match in any case, while a unit that is a command keeps its spelling.
    if (unit.empty() || unit[0] != '\\')
        unit = tx::ascii_lower(unit);
    static const std::pair<std::string_view, float> units[] = {
        {"pt", 1.0f},       {"bp", 1.00375f},     {"in", 72.27f},         {"cm", 28.45f},
        {"mm", 2.845f},     {"pc", 12.0f},        {"em", 10.0f},          {"ex", 4.3f},
        {"\\linewidth", 345}, {"\\textwidth", 345}, {"\\columnwidth", 345}, {"\\hsize", 345}};
    for (auto &[u, f] : units)
        if (u == unit) {
            float v = number * f;
            if (std::isfinite(v) && v > 0 && v < 10000)
                return v;
            return std::nullopt;
        }
    return std::nullopt;
}

// ---- the reader ---------------------------------------------------------------------

namespace {

using Toks = std::span<const Tok>;

// The state of one read. Sub-readers for cells and for title text are separate objects; nested
// groups share this one and swap the token span in and out.
struct Reader {
    std::vector<model::FBlock> blocks;
    model::Para para;
    // One entry for each open list, the innermost last; true means numbered.
    std::vector<bool> lists;
    model::FMeta meta;
    model::Fmt fmt;
    // The unread rest of a text token of which a command took only the front. It has to be written
    // before the next token is handled, or the words would change places.
    std::optional<std::string> pending;
    Toks tokens;
    std::size_t pos = 0;
    std::size_t depth = 0;
    // Set by a page break command and used up by the next paragraph that flush_para really stores.
    bool break_pending = false;
    // The default kind, level and alignment are applied when a paragraph is flushed, not when it
    // starts, so a switch such as \centering still affects the paragraph it stands in.
    model::ParaKind default_kind = model::ParaKind::Normal;
    std::uint8_t default_level = 0;
    std::optional<model::Align> default_align;
    // How many heading levels \part and \chapter take up in this document, 0 to 2; parse sets it
    // before reading starts.
    std::uint8_t level_shift = 0;
};

void read_until(Reader &r, std::optional<std::string_view> end);
void command(Reader &r, const std::string &name);
void environment(Reader &r, const std::string &name);

bool ws_text(const Tok &t) { return t.kind == Tok::Text && all_space(t.text); }

// Only blank text is skipped. A paragraph break stops it, so no argument is looked for across one.
void skip_ws(Reader &r) {
    while (r.pos < r.tokens.size() && ws_text(r.tokens[r.pos]))
        ++r.pos;
}

// Returns one argument as a view into the tokens, braces removed. Without braces, one command or
// one whole text token is the argument. Any other token gives an empty span and stays unread.
Toks next_arg(Reader &r) {
    skip_ws(r);
    if (r.pos >= r.tokens.size())
        return {};
    const Tok &t = r.tokens[r.pos];
    if (t.kind == Tok::Command || t.kind == Tok::Text)
        return r.tokens.subspan(r.pos++, 1);
    if (t.kind != Tok::Open)
        return {};
    // nest counts inner braces so that only the matching one ends the argument. If that brace is
    // missing, the rest of the tokens is the argument.
    std::size_t start = ++r.pos, nest = 0;
    for (; r.pos < r.tokens.size(); ++r.pos) {
        auto k = r.tokens[r.pos].kind;
        if (k == Tok::Open)
            ++nest;
        else if (k == Tok::Close) {
            if (nest == 0) {
                Toks arg = r.tokens.subspan(start, r.pos - start);
                ++r.pos;
                return arg;
            }
            --nest;
        }
    }
    return r.tokens.subspan(start);
}

bool letters_only(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), core_base::text::is_ascii_letter);
}

// Rebuilds source text from an argument, for column specifications and lengths, where commands
// must keep their names. A space follows a command made of letters, so the text after it cannot
// join its name.
std::string arg_source(Reader &r) {
    std::string out;
    for (const auto &t : next_arg(r)) {
        switch (t.kind) {
        case Tok::Command:
            out += "\\" + t.text + (letters_only(t.text) ? " " : "");
            break;
        case Tok::Open: out += "{"; break;
        case Tok::Close: out += "}"; break;
        case Tok::Text:
        case Tok::Verbatim:
        case Tok::Verb: out += t.text; break;
        case Tok::ParBreak: out += " "; break;
        case Tok::Tab: out += "&"; break;
        case Tok::Tie: out += "~"; break;
        case Tok::Math: out += "$" + t.text + "$"; break;
        case Tok::Begin: out += "\\begin{" + t.text + "}"; break;
        case Tok::End: out += "\\end{" + t.text + "}"; break;
        }
    }
    return std::string(tx::trim_white_space(out));
}

// Reads an optional [..] argument. If there is none, the position goes back to where it was, so
// the blanks that were skipped still count as text.
std::optional<std::string> opt_arg(Reader &r) {
    std::size_t back = r.pos;
    skip_ws(r);
    if (r.pos >= r.tokens.size() || r.tokens[r.pos].kind != Tok::Text ||
        !r.tokens[r.pos].text.starts_with("[")) {
        r.pos = back;
        return std::nullopt;
    }
    std::string out;
    bool first = true;
    for (; r.pos < r.tokens.size(); ++r.pos) {
        const Tok &t = r.tokens[r.pos];
        if (t.kind == Tok::ParBreak)
            return out;
        if (t.kind == Tok::Text) {
            std::string_view s = t.text;
            if (first)
                s.remove_prefix(1);
            first = false;
            auto close = s.find(']');
            if (close != std::string_view::npos) {
                out += s.substr(0, close);
                std::string_view rest = s.substr(close + 1);
                if (!all_space(rest))
                    r.pending = std::string(rest);
                ++r.pos;
                return out;
            }
            out += s;
        } else if (t.kind == Tok::Command) {
            out += "\\" + t.text;
        } else if (t.kind == Tok::Open) {
            out += "{";
        } else if (t.kind == Tok::Close) {
            out += "}";
        }
    }
    return out;
}

// Adds text without doubling spaces: leading spaces are cut at the start of a paragraph and after
// text that ends in a space or newline. Anchors print nothing, so the search for the previous text
// looks past them.
void push_text(Reader &r, std::string_view text) {
    auto &in = r.para.inlines;
    std::size_t k = in.size();
    while (k > 0 && std::holds_alternative<model::Anchor>(in[k - 1]))
        --k;
    bool cut = k == 0;
    if (!cut)
        if (auto *t = std::get_if<model::Text>(&in[k - 1]))
            cut = t->text.empty() || t->text.back() == ' ' || t->text.back() == '\n';
    if (cut)
        while (!text.empty() && text[0] == ' ')
            text.remove_prefix(1);
    if (text.empty())
        return;
    r.para.push_text(text, r.fmt);
}

void flush_pending(Reader &r) {
    if (r.pending) {
        // The text is taken out before it is pushed, so it cannot be written twice.
        std::string p = std::move(*r.pending);
        r.pending.reset();
        push_text(r, typographic(p));
    }
}

// Ends the current paragraph and stores it if there is anything to store. Calling it on an empty
// paragraph does nothing, so callers flush freely before and after block content.
void flush_para(Reader &r, bool last = false) {
    model::Para p = std::move(r.para);
    // The reader gets its new paragraph before the early returns, since anchors without text are
    // moved into it further down.
    r.para = model::Para{};
    p.trim_with(" \t\r\n", " \t\r\n");
    bool empty = std::all_of(p.inlines.begin(), p.inlines.end(), [](const model::Inline &i) {
        auto *t = std::get_if<model::Text>(&i);
        return t && t->text.empty();
    });
    // An empty paragraph is dropped unless it is a list item, which keeps its place in the list.
    if (empty && !p.list)
        return;
    // Anchors alone (a \label or \hypertarget between paragraphs, as other
    // converters write them after every heading) go with the next paragraph:
    // in LaTeX they start no paragraph, and an empty one would put a blank
    // line under each such heading. The last paragraph keeps them.
    bool anchors_only = !p.list && std::all_of(p.inlines.begin(), p.inlines.end(), [](const model::Inline &i) {
        auto *t = std::get_if<model::Text>(&i);
        return std::holds_alternative<model::Anchor>(i) || (t && t->text.empty());
    });
    if (anchors_only && !last) {
        for (auto &in : p.inlines)
            if (std::holds_alternative<model::Anchor>(in))
                r.para.inlines.push_back(std::move(in));
        return;
    }
    // Headings have set their own kind and are left alone; the defaults fill only what is still
    // unset.
    if (p.kind == model::ParaKind::Normal) {
        p.kind = r.default_kind;
        p.level = r.default_level;
    }
    if (!p.align)
        p.align = r.default_align;
    // Reached only by paragraphs that are stored, so a dropped empty one does not use up the page
    // break.
    if (r.break_pending) {
        p.page_break_before = true;
        r.break_pending = false;
    }
    r.blocks.emplace_back(std::move(p));
}

// Counts the anchors at the end of the paragraph and drops a new one after 64 in a row. flush_para
// carries anchors on from paragraph to paragraph, so without the cap a long series of labels would
// keep growing.
void push_bookmark(Reader &r, std::string name) {
    std::size_t n = 0;
    for (auto it = r.para.inlines.rbegin(); it != r.para.inlines.rend() &&
                                            std::holds_alternative<model::Anchor>(*it);
         ++it)
        ++n;
    if (n >= MAX_BOOKMARKS)
        return;
    r.para.inlines.emplace_back(model::Anchor{std::move(name)});
}

// Moves the blocks and metadata out, so the reader must not be used afterwards. Pending text goes
// first, because it still belongs to the last paragraph.
model::FDoc finish(Reader &r) {
    flush_pending(r);
    flush_para(r, true);
    model::FDoc d;
    d.blocks = std::move(r.blocks);
    d.meta = std::move(r.meta);
    return d;
}

// Reads a slice of tokens in the same reader, with position and character format put back
// afterwards. Past the depth limit the slice is added as flat text. The paragraph defaults are not
// restored here; read_until does that for brace groups.
void nested(Reader &r, Toks slice) {
    if (r.depth >= READ_DEPTH) {
        push_text(r, tokens_text(slice));
        return;
    }
    model::Fmt saved = r.fmt;
    Toks toks = r.tokens;
    std::size_t pos = r.pos;
    r.tokens = slice;
    r.pos = 0;
    ++r.depth;
    read_until(r, std::nullopt);
    // Flushed before the format is restored, so leftover text from the end of the group keeps the
    // group's format.
    flush_pending(r);
    --r.depth;
    r.tokens = toks;
    r.pos = pos;
    r.fmt = std::move(saved);
}

// Runs nested with a changed format. The depth is tested before the change, so text flattened at
// the limit keeps the surrounding format.
template <class F> void styled_group(Reader &r, Toks slice, F change) {
    if (r.depth >= READ_DEPTH) {
        push_text(r, tokens_text(slice));
        return;
    }
    model::Fmt saved = r.fmt;
    change(r.fmt);
    nested(r, slice);
    r.fmt = std::move(saved);
}

// Reads an argument with a reader of its own and returns its text on one line, so no blocks or
// formats reach the caller. Paragraphs are joined by a space and white space is folded:
// \title{A\\B} gives "A B". At the depth limit the argument is consumed and the result is empty.
std::string arg_plain_text(Reader &r) {
    Toks arg = next_arg(r);
    if (r.depth >= READ_DEPTH)
        return {};
    Reader sub;
    sub.tokens = arg;
    sub.depth = r.depth + 1;
    read_until(sub, std::nullopt);
    model::FDoc d = finish(sub);
    std::string joined;
    for (const auto &b : d.blocks)
        if (auto *p = b.para()) {
            if (!joined.empty())
                joined.push_back(' ');
            joined += p->text();
        }
    std::string out;
    bool space = false;
    for (std::size_t i = 0; i < joined.size();) {
        auto dd = tx::utf8_decode(joined, i);
        if (tx::is_white_space(dd.c)) {
            space = true;
        } else {
            if (space && !out.empty())
                out.push_back(' ');
            space = false;
            out.append(joined, i, dd.length);
        }
        i += dd.length;
    }
    return out;
}

std::string arg_text(Reader &r) { return tokens_text(next_arg(r)); }

std::optional<float> size_pt(std::string_view name) {
    static const std::pair<std::string_view, float> sizes[] = {
        {"tiny", 5},     {"scriptsize", 7}, {"footnotesize", 8}, {"small", 9},
        {"normalsize", 0}, {"large", 12},   {"Large", 14.4f},    {"LARGE", 17.28f},
        {"huge", 20.74f}, {"Huge", 24.88f}};
    for (auto &[n, v] : sizes)
        if (n == name)
            return v;
    return std::nullopt;
}

// Zero, the value size_pt gives for normalsize, clears the size so that the text falls back to
// that of its paragraph.
void set_size(model::Fmt &f, float v) {
    if (v > 0)
        f.size = v;
    else
        f.size.reset();
}

// ---- commands ---------------------------------------------------------------------

char32_t accent_mark(std::string_view name) {
    static const std::pair<std::string_view, char32_t> marks[] = {
        {"\"", 0x308}, {"'", 0x301}, {".", 0x307}, {"=", 0x304}, {"H", 0x30B},
        {"^", 0x302},  {"`", 0x300}, {"b", 0x331}, {"c", 0x327}, {"d", 0x323},
        {"k", 0x328},  {"r", 0x30A}, {"u", 0x306}, {"v", 0x30C}, {"~", 0x303}};
    for (auto &[n, m] : marks)
        if (n == name)
            return m;
    return 0;
}

std::optional<char32_t> compose(char32_t base, char32_t mark) {
    // Only the pairs listed here become one character; for the rest accent() writes the letter
    // followed by the combining mark.
    static const std::pair<char32_t, std::string_view> table[] = {
        {0x301, "aei\u0131ouycnszAEIOUY"}, {0x300, "aei\u0131ouAEIOU"},
        {0x302, "aei\u0131ouAEIOU"},       {0x308, "aei\u0131ouyAEIOU"},
        {0x303, "anoANO"},                 {0x327, "cCsS"},
        {0x30A, "aAu"},                    {0x30C, "cdenrstzCDENRSTZ"},
        {0x306, "gG"},                     {0x30B, "ouOU"},
        {0x328, "aeAE"},                   {0x307, "zZ"},
        {0x304, "aeiou"}};
    for (auto &[m, bases] : table) {
        if (m != mark)
            continue;
        for (std::size_t i = 0; i < bases.size();) {
            auto d = tx::utf8_decode(bases, i);
            if (d.c == base) {
                // The dotless ı has no precomposed accented forms, so it is composed as a plain i:
                // \'{\i} gives í.
                char32_t b = base == 0x131 ? U'i' : base;
                UErrorCode err = U_ZERO_ERROR;
                const icu::Normalizer2 *nfc = icu::Normalizer2::getNFCInstance(err);
                if (U_FAILURE(err))
                    return std::nullopt;
                UChar32 c = nfc->composePair(static_cast<UChar32>(b), static_cast<UChar32>(mark));
                if (c < 0)
                    return std::nullopt;
                return static_cast<char32_t>(c);
            }
            i += d.length;
        }
    }
    return std::nullopt;
}

// Puts a mark on the first character of what follows. From a text token it takes one character and
// leaves the rest in pending, so \'ecole gives é and then "cole"; a braced argument is read whole.
void accent(Reader &r, const std::string &name, char32_t mark) {
    skip_ws(r);
    std::string base;
    if (r.pos < r.tokens.size() && r.tokens[r.pos].kind == Tok::Text) {
        const std::string &t = r.tokens[r.pos].text;
        auto d = tx::utf8_decode(t, 0);
        base = t.substr(0, d.length);
        if (t.size() > d.length)
            r.pending = t.substr(d.length);
        ++r.pos;
    } else {
        base = tokens_text(next_arg(r));
    }
    // With nothing to carry it, the accent is printed alone, which makes \~{} a way to write a
    // tilde.
    if (base.empty()) {
        std::string bare = name == "\"" ? "\u00A8"
                           : name == "'" ? "\u00B4"
                           : (name == "^" || name == "`" || name == "~") ? name
                                                                        : tx::utf8_encode(mark);
        push_text(r, bare);
        return;
    }
    auto d = tx::utf8_decode(base, 0);
    std::string out;
    if (auto c = compose(d.c, mark))
        tx::utf8_append(out, *c);
    else
        out = base.substr(0, d.length) + tx::utf8_encode(mark);
    // The mark belongs to the first character only, so \'{ea} gives éa.
    out += base.substr(d.length);
    push_text(r, out);
}

// Writes a heading as its own paragraph. The optional short title is read and ignored. Level 0
// becomes 1 and anything above 6 becomes 6, as with \subparagraph at a shift of 2, which asks for
// 7.
void heading(Reader &r, int level) {
    opt_arg(r);
    Toks arg = next_arg(r);
    flush_para(r);
    // Set after the flush, which replaces the paragraph. Anchors carried over from before are
    // already in the new one and so stay with this heading.
    r.para.kind = model::ParaKind::Heading;
    r.para.level = static_cast<std::uint8_t>(level == 0 ? 1 : std::min(level, 6));
    nested(r, arg);
    flush_para(r);
}

bool in_skip_list(std::string_view n) {
    static constexpr std::string_view names[] = {
        "documentclass", "usepackage", "RequirePackage", "newcommand", "renewcommand",
        "providecommand", "newcommand*", "renewcommand*", "providecommand*", "newenvironment",
        "renewenvironment", "DeclareMathOperator", "DeclareMathOperator*", "def", "let",
        "setlength", "addtolength", "setcounter", "addtocounter", "stepcounter",
        "refstepcounter", "vspace", "vspace*", "hspace", "hspace*", "vskip", "hskip", "pagestyle",
        "thispagestyle", "pagenumbering", "bibliographystyle", "bibliography", "addbibresource",
        "printbibliography", "input", "include", "includeonly", "graphicspath", "hypersetup",
        "definecolor", "geometry", "numberwithin", "newtheorem", "newtheorem*", "theoremstyle",
        "phantom", "hphantom", "vphantom", "index", "nocite", "addcontentsline", "markboth",
        "markright", "linespread", "setstretch", "fancyhf", "fancyhead", "fancyfoot", "lstset",
        "captionsetup", "setmainfont", "setsansfont", "setmonofont", "newfontfamily", "date",
        "thanks", "maketitle*", "tableofcontents", "listoffigures", "listoftables", "appendix",
        "frontmatter", "mainmatter", "backmatter", "cline", "hline", "toprule", "midrule",
        "bottomrule", "cmidrule", "addlinespace", "endhead", "endfirsthead", "endfoot",
        "endlastfoot", "rowcolor", "arraystretch", "smallskip", "medskip", "bigskip", "today",
        "and"};
    return std::find(std::begin(names), std::end(names), n) != std::end(names);
}

// Moves past the arguments of a command that is dropped. Definitions may name their command
// without braces, as in \newcommand\foo{..}, so that token goes first; the loop then takes all
// bracket and brace groups that follow.
void skip_args(Reader &r, const std::string &name) {
    bool defines = name == "newcommand" || name == "renewcommand" || name == "providecommand" ||
                   name == "newcommand*" || name == "renewcommand*" || name == "providecommand*" ||
                   name == "def" || name == "let";
    if (defines) {
        skip_ws(r);
        if (r.pos < r.tokens.size() && r.tokens[r.pos].kind == Tok::Command)
            ++r.pos;
        if (name == "let") {
            skip_ws(r);
            if (r.pos < r.tokens.size() && r.tokens[r.pos].kind == Tok::Command)
                ++r.pos;
            return;
        }
        // The parameter text of \def, such as #1#2, is ordinary text to the tokenizer and stands
        // before the body.
        if (name == "def")
            while (r.pos < r.tokens.size() && r.tokens[r.pos].kind == Tok::Text)
                ++r.pos;
    }
    while (true) {
        std::size_t back = r.pos;
        skip_ws(r);
        if (r.pos >= r.tokens.size()) {
            r.pos = back;
            return;
        }
        const Tok &t = r.tokens[r.pos];
        if (t.kind == Tok::Open) {
            next_arg(r);
        } else if (t.kind == Tok::Text && t.text.starts_with("[")) {
            opt_arg(r);
            // Pending text means that words followed the bracket directly, so the arguments are
            // over.
            if (r.pending)
                return;
        } else {
            // The blanks that were skipped are given back, so the space between the words around
            // the command is not lost.
            r.pos = back;
            return;
        }
    }
}

// A link target, unless the safe-link check refuses it (a script scheme):
// such text keeps the link it stands in, if any, as in the other readers.
std::optional<std::string> safe_link(std::string target) {
    if (target.empty() || scribola_doc::link::is_safe_href(target))
        return target;
    return std::nullopt;
}

// Pushes text with a link and then restores the format. When the target is refused, the format is
// left as it was and the text is still written.
void link_run(Reader &r, std::string_view text, std::optional<std::string> link) {
    model::Fmt saved = r.fmt;
    if (!link)
        r.fmt.link.reset();
    else if (auto safe = safe_link(std::move(*link)))
        r.fmt.link = std::move(safe);
    push_text(r, text);
    r.fmt = std::move(saved);
}

std::string_view chop_star(std::string_view n) {
    return n.ends_with('*') ? n.substr(0, n.size() - 1) : n;
}

bool styled_command(Reader &r, const std::string &name) {
    using F = model::Fmt;
    // next_arg runs before styled_group starts, so the position is already past the argument when
    // the group is read.
    auto with = [&](auto change) { styled_group(r, next_arg(r), change); };
    if (name == "textbf") with([](F &f) { f.bold = true; });
    else if (name == "emph") with([](F &f) { f.italic = !f.italic; });
    else if (name == "textit" || name == "textsl") with([](F &f) { f.italic = true; });
    else if (name == "ul" || name == "uline" || name == "uuline" || name == "underline")
        with([](F &f) { f.underline = true; });
    else if (name == "st" || name == "sout" || name == "xout" || name == "cancel")
        with([](F &f) { f.strike = true; });
    else if (name == "code" || name == "path" || name == "texttt") with([](F &f) { f.code = true; });
    else if (name == "textsuperscript") with([](F &f) { f.sup = true; });
    else if (name == "textsubscript") with([](F &f) { f.sub = true; });
    else if (name == "textmd") with([](F &f) { f.bold = false; });
    else if (name == "textup") with([](F &f) { f.italic = false; });
    else if (name == "textnormal")
        with([](F &f) {
            // Everything but the link is reset, because the link comes from the surrounding
            // command and not from the font.
            auto link = f.link;
            f = F{};
            f.link = link;
        });
    else if (name == "text" || name == "mbox" || name == "fbox" || name == "hbox" ||
             name == "textrm" || name == "textsf" || name == "textsc" || name == "textls" ||
             name == "MakeUppercase" || name == "MakeLowercase" || name == "uppercase" ||
             name == "lowercase")
        with([](F &) {});
    else if (name == "makebox" || name == "framebox") {
        opt_arg(r);
        opt_arg(r);
        with([](F &) {});
    } else if (name == "foreignlanguage") {
        next_arg(r);
        with([](F &) {});
    } else if (name == "enquote") {
        push_text(r, "\u201C");
        with([](F &) {});
        push_text(r, "\u201D");
    } else {
        return false;
    }
    return true;
}

void hrule(Reader &r) {
    flush_para(r);
    model::Para p;
    p.kind = model::ParaKind::Rule;
    r.blocks.emplace_back(std::move(p));
}

// Lists, alignment, breaks, headings and the title block.
bool structure_command(Reader &r, const std::string &name, std::string_view base) {
    if (name == "item") {
        // The flush stores the previous item before the new paragraph gets its list data; the
        // other way round, the data would land on the old item. The level is the number of open
        // lists less one, at most 8.
        flush_para(r);
        if (!r.lists.empty())
            r.para.list = model::ListInfo{1, static_cast<std::uint8_t>(std::min<std::size_t>(r.lists.size() - 1, 8)),
                                          r.lists.back()};
        if (auto label = opt_arg(r)) {
            model::Fmt saved = r.fmt;
            r.fmt.bold = true;
            // The label ends in a space, and push_text then cuts the space at the front of the
            // pending text, so one space is left between label and item.
            push_text(r, std::string(tx::trim_white_space(*label)) + " ");
            r.fmt = saved;
        }
    } else if (name == "centering") {
        // Stays in force until the enclosing group or environment puts its saved defaults back.
        r.default_align = model::Align::Center;
    } else if (name == "raggedleft") {
        r.default_align = model::Align::Right;
    } else if (name == "raggedright") {
        r.default_align = model::Align::Left;
    } else if (name == "\\" || name == "newline" || name == "linebreak" || name == "break") {
        opt_arg(r);
        // A line break within the paragraph; the optional argument before it, extra space as in
        // \\[2pt], is dropped.
        push_text(r, "\n");
    } else if (name == "par") {
        flush_para(r);
    } else if (name == "newpage" || name == "clearpage" || name == "pagebreak" ||
               name == "cleardoublepage" || name == "eject") {
        opt_arg(r);
        // The text so far is stored first, so the break goes to the paragraph after it.
        flush_para(r);
        r.break_pending = true;
    } else if (base == "part") {
        heading(r, 1);
    } else if (base == "chapter") {
        // In a document with both parts and chapters the levels are part 1, chapter 2 and section
        // 3; with chapters alone, chapter 1 and section 2; with neither, section 1.
        heading(r, r.level_shift < 2 ? 1 : r.level_shift);
    } else if (base == "section") {
        heading(r, r.level_shift + 1);
    } else if (base == "subsection") {
        heading(r, r.level_shift + 2);
    } else if (base == "subsubsection") {
        heading(r, r.level_shift + 3);
    } else if (base == "paragraph") {
        heading(r, r.level_shift + 4);
    } else if (base == "subparagraph") {
        heading(r, r.level_shift + 5);
    } else if (name == "title") {
        r.meta.title = arg_plain_text(r);
    } else if (name == "author") {
        r.meta.author = arg_plain_text(r);
    } else if (name == "maketitle") {
        flush_para(r);
        // Uses the title and author read so far, which parse has filled in from the preamble. The
        // blocks are stored directly, so the current default kind and alignment do not touch them.
        if (!r.meta.title.empty()) {
            model::Para p;
            p.kind = model::ParaKind::Title;
            p.push_text(r.meta.title, model::Fmt{});
            r.blocks.emplace_back(std::move(p));
        }
        if (!r.meta.author.empty()) {
            model::Para p;
            p.align = model::Align::Center;
            p.push_text(r.meta.author, model::Fmt{});
            r.blocks.emplace_back(std::move(p));
        }
    } else {
        return false;
    }
    return true;
}

// Labels, references, links, citations, notes, pictures, captions and rules.
bool reference_command(Reader &r, const std::string &name, std::string_view base) {
    if (name == "label") {
        push_bookmark(r, arg_text(r));
    } else if (name == "hypertarget") {
        push_bookmark(r, arg_text(r));
        nested(r, next_arg(r));
    } else if (name == "ref" || name == "cref" || name == "Cref" || name == "eqref" ||
               name == "pageref" || name == "autoref" || name == "nameref") {
        std::string label = arg_text(r);
        // The label itself is the visible text, since no numbers are worked out, and "#" plus the
        // label points to the anchor that \label leaves.
        link_run(r, label, "#" + label);
    } else if (name == "url") {
        std::string u = arg_text(r);
        link_run(r, u, u);
    } else if (name == "nolinkurl") {
        push_text(r, arg_text(r));
    } else if (name == "href") {
        auto u = safe_link(arg_text(r));
        styled_group(r, next_arg(r), [&](model::Fmt &f) {
            // A refused target leaves the format unchanged, so the link text is still written and
            // keeps any outer link.
            if (u)
                f.link = u;
        });
    } else if (name == "hyperlink") {
        auto u = safe_link("#" + arg_text(r));
        styled_group(r, next_arg(r), [&](model::Fmt &f) {
            if (u)
                f.link = u;
        });
    } else if (name == "cite" || name == "citep" || name == "citet" || name == "textcite" ||
               name == "autocite" || name == "parencite") {
        opt_arg(r);
        opt_arg(r);
        std::string keys = arg_text(r), joined;
        std::size_t p = 0;
        // Keys are trimmed and empty ones left out, so "a,b , c" is printed as [a, b, c].
        while (true) {
            auto comma = keys.find(',', p);
            std::string_view k = tx::trim_white_space(
                std::string_view(keys).substr(p, comma == std::string::npos ? keys.npos : comma - p));
            if (!k.empty())
                joined += (joined.empty() ? "" : ", ") + std::string(k);
            if (comma == std::string::npos)
                break;
            p = comma + 1;
        }
        push_text(r, "[" + joined + "]");
    } else if (name == "bibitem") {
        auto label = opt_arg(r);
        std::string key = arg_text(r);
        flush_para(r);
        push_text(r, "[" + (label ? *label : key) + "] ");
    } else if (name == "footnote" || name == "footnotetext" || name == "marginpar") {
        opt_arg(r);
        // Notes are put in parentheses at the point where they occur.
        push_text(r, " (");
        nested(r, next_arg(r));
        push_text(r, ")");
    } else if (name == "includegraphics") {
        opt_arg(r);
        std::string file = arg_text(r);
        model::Fmt saved = r.fmt;
        r.fmt.italic = true;
        push_text(r, "[Picture: " + std::string(tx::trim_white_space(file)) + "]");
        r.fmt = saved;
    } else if (base == "caption") {
        opt_arg(r);
        Toks arg = next_arg(r);
        flush_para(r);
        // The alignment is set on the paragraph itself, and flush_para fills in a default only
        // where none is set, so a caption is centred whatever surrounds it.
        r.para.align = model::Align::Center;
        styled_group(r, arg, [](model::Fmt &f) { f.italic = true; });
        flush_para(r);
    } else if (name == "hrule" || name == "hrulefill") {
        opt_arg(r);
        hrule(r);
    } else if (name == "rule") {
        opt_arg(r);
        std::string width = arg_source(r);
        next_arg(r);
        // Only a rule whose width names the line, text or column width becomes a horizontal line;
        // others leave nothing.
        if (width.find("linewidth") != std::string::npos || width.find("textwidth") != std::string::npos ||
            width.find("columnwidth") != std::string::npos)
            hrule(r);
    } else {
        return false;
    }
    return true;
}

// Font and colour switches and table cell commands; a stray `begin` or `end`
// does nothing.
bool font_switch_command(Reader &r, const std::string &name) {
    if (name == "bf" || name == "bfseries") {
        // These switches change the running format and have no end of their own; they last until
        // nested restores the format at the end of the group.
        r.fmt.bold = true;
    } else if (name == "mdseries") {
        r.fmt.bold = false;
    } else if (name == "it" || name == "sl" || name == "em" || name == "itshape" || name == "slshape") {
        r.fmt.italic = true;
    } else if (name == "upshape") {
        r.fmt.italic = false;
    } else if (name == "tt" || name == "ttfamily") {
        r.fmt.code = true;
    } else if (name == "sc" || name == "rm" || name == "sf" || name == "scshape" ||
               name == "rmfamily" || name == "sffamily" || name == "normalfont*") {
    } else if (name == "fontsize") {
        std::string sz = arg_source(r);
        next_arg(r);
        std::optional<float> v = size_or_number(length_pt(sz), sz);
        // A size that cannot be set (unreadable, or past 1 to 1638 points)
        // leaves the text at the size its paragraph gives, not the one before.
        if (v && *v >= 1.0f && *v <= 1638.0f)
            r.fmt.size = *v;
        else
            r.fmt.size.reset();
    } else if (name == "color") {
        auto m = opt_arg(r);
        // An unknown colour clears the current one here, whereas \textcolor below keeps it.
        r.fmt.color = xcolor_rgb(m, arg_text(r));
    } else if (name == "textcolor" || name == "colorbox") {
        auto m = opt_arg(r);
        auto c = xcolor_rgb(m, arg_text(r));
        bool box = name == "colorbox";
        styled_group(r, next_arg(r), [&](model::Fmt &f) {
            if (c)
                (box ? f.background : f.color) = c;
        });
    } else if (name == "hl" || name == "highlight") {
        auto m = opt_arg(r);
        auto c = xcolor_rgb(m, "yellow");
        styled_group(r, next_arg(r), [&](model::Fmt &f) {
            if (c)
                f.background = c;
        });
    } else if (name == "cellcolor") {
        opt_arg(r);
        next_arg(r);
    } else if (name == "multicolumn" || name == "multirow") {
        next_arg(r);
        opt_arg(r);
        next_arg(r);
        // Reached where a span command is not at the start of a table cell; the counts and the
        // column data are dropped and the content is kept.
        nested(r, next_arg(r));
    } else if (name == "begin" || name == "end") {
    } else {
        return false;
    }
    return true;
}

// Tries the handlers in a fixed order: symbols, accents, sizes, styles, structure, references,
// font switches, and last the list of commands to skip. The first one that knows the name ends the
// search.
void command(Reader &r, const std::string &name) {
    auto sym = symbol(name);
    if (sym.kind != SymbolText::Unknown && name != "item" && name != "centering" &&
        name != "raggedleft" && name != "raggedright") {
        if (sym.kind == SymbolText::Chars)
            push_text(r, sym.text);
        return;
    }
    if (name.size() == 1)
        if (char32_t mark = accent_mark(name)) {
            accent(r, name, mark);
            return;
        }
    if (auto sz = size_pt(name)) {
        set_size(r.fmt, *sz);
        return;
    }
    if (styled_command(r, name))
        return;
    std::string_view base = chop_star(name);
    if (structure_command(r, name, base) || reference_command(r, name, base) || font_switch_command(r, name))
        return;
    if (in_skip_list(name)) {
        skip_args(r, name);
    } else {
        // For an unknown command the optional argument is dropped but braces are left, so the text
        // of \foo[x]{bar} appears as bar.
        opt_arg(r);
    }
}

// ---- tables -----------------------------------------------------------------------

struct ColumnSpec {
    std::size_t count = 0;
    // Either one width for each counted column or empty, never a partial list.
    std::vector<float> widths;
};

} // namespace

// Returns the text between the brace at i and its partner, and the index after the partner.
// Without a matched opening brace at i it returns nothing. The match table must have been built
// from the same string.
std::optional<std::pair<std::string, std::size_t>> braced_at(const std::u32string &s,
                                                            const std::vector<long> &m,
                                                            std::size_t i) {
    if (i >= s.size() || m[i] < 0)
        return std::nullopt;
    std::string inner;
    for (std::size_t k = i + 1; k < static_cast<std::size_t>(m[i]); ++k)
        tx::utf8_append(inner, s[k]);
    return std::pair{inner, static_cast<std::size_t>(m[i]) + 1};
}

// One pass with a stack gives each opening brace the index of its partner; an unmatched one keeps
// -1.
std::vector<long> match_braces(const std::u32string &s, char32_t open, char32_t close) {
    std::vector<long> m(s.size(), -1);
    std::vector<std::size_t> st;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == open)
            st.push_back(i);
        else if (s[i] == close && !st.empty()) {
            m[st.back()] = static_cast<long>(i);
            st.pop_back();
        }
    }
    return m;
}

// One element for each code point, so that indexes here and in the match table count characters
// and not bytes.
std::u32string chars(std::string_view s) {
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        auto d = tx::utf8_decode(s, i);
        out.push_back(d.c);
        i += d.length;
    }
    return out;
}

namespace {

// A count past the 64-bit range is still a number: the largest one, which
// every caller caps.
std::optional<std::uint64_t> parse_count(std::string_view t) { return tx::plus_digits(tx::trim_white_space(t)); }

// Counts the columns of a table specification and gathers their widths. Letters such as l and c
// have no width, so a single one of them means that no widths are returned. Characters it does not
// know, '|' among them, are passed over.
ColumnSpec column_spec(std::string_view spec, std::size_t depth) {
    std::u32string s = chars(spec);
    auto m = match_braces(s, '{', '}');
    ColumnSpec out;
    bool all_widths = true;
    // Repeats can nest and multiply the count each time, so the sum stops at the largest value
    // instead of wrapping round.
    auto add = [&](std::size_t n) { out.count = out.count > SIZE_MAX - n ? SIZE_MAX : out.count + n; };
    for (std::size_t i = 0; i < s.size();) {
        char32_t c = s[i];
        if (c == 'l' || c == 'c' || c == 'r' || c == 'L' || c == 'C' || c == 'R' || c == 'J' ||
            c == 'S' || c == 'X') {
            add(1);
            all_widths = false;
            ++i;
        } else if (c == 'p' || c == 'm' || c == 'b') {
            add(1);
            auto g = braced_at(s, m, i + 1);
            if (!g) {
                all_widths = false;
                ++i;
                continue;
            }
            if (auto len = length_pt(g->first)) {
                // Each width is the stated length plus 12 points: p{3cm} gives 85.35 + 12 = 97.35.
                if (out.widths.size() < 63)
                    out.widths.push_back(*len + 12);
            } else {
                all_widths = false;
            }
            i = g->second;
        } else if (c == '!' || c == '<' || c == '>' || c == '@') {
            auto g = braced_at(s, m, i + 1);
            i = g ? g->second : i + 1;
        } else if (c == '*') {
            auto g1 = braced_at(s, m, i + 1);
            if (!g1) {
                ++i;
                continue;
            }
            auto g2 = braced_at(s, m, g1->second);
            if (!g2) {
                ++i;
                continue;
            }
            i = g2->second;
            if (depth >= 32) {
                all_widths = false;
                continue;
            }
            // The repeat count is capped at 64, and one that is not a number counts as 1.
            // *{3}{p{2cm}} adds three columns of 68.9 points.
            std::uint64_t n = std::min<std::uint64_t>(parse_count(g1->first).value_or(1), 64);
            ColumnSpec sub = column_spec(g2->first, depth + 1);
            for (std::uint64_t k = 0; k < n; ++k)
                add(sub.count);
            if (sub.widths.size() != sub.count)
                all_widths = false;
            else
                for (std::uint64_t k = 0; k < n; ++k)
                    for (float w : sub.widths)
                        if (out.widths.size() < 63)
                            out.widths.push_back(w);
        } else {
            ++i;
        }
    }
    if (!all_widths || out.widths.size() != out.count)
        out.widths.clear();
    return out;
}

bool is_row_filler(const Tok &t) {
    if (ws_text(t))
        return true;
    static constexpr std::string_view names[] = {"hline",  "toprule", "midrule",      "bottomrule",
                                                 "noalign", "endhead", "endfoot", "endfirsthead",
                                                 "endlastfoot"};
    return t.kind == Tok::Command &&
           std::find(std::begin(names), std::end(names), t.text) != std::end(names);
}

// Removes rules and blanks around a cell, as rule commands stand at the start of the first cell of
// a row. An \hline after the last row break leaves an empty cell, which read_table then drops with
// its row.
Toks strip_filler(Toks cell) {
    std::size_t a = 0;
    while (a < cell.size()) {
        const Tok &t = cell[a];
        if (is_row_filler(t)) {
            ++a;
        } else if (t.kind == Tok::Command &&
                   (t.text == "cline" || t.text == "cmidrule" || t.text == "addlinespace")) {
            ++a;
            // Takes the trimming option of \cmidrule(lr){2-3}, which is a text token, before the
            // braced column range; other text ends the search.
            while (a < cell.size() && cell[a].kind == Tok::Text) {
                std::string_view s = tx::trim_white_space(cell[a].text);
                if (!s.empty() && s[0] != '(' && s[0] != '[')
                    break;
                ++a;
            }
            if (a < cell.size() && cell[a].kind == Tok::Open) {
                while (a < cell.size() && cell[a].kind != Tok::Close)
                    ++a;
                if (a < cell.size())
                    ++a;
            }
        } else {
            break;
        }
    }
    std::size_t b = cell.size();
    while (b > a && is_row_filler(cell[b - 1]))
        --b;
    return cell.subspan(a, b - a);
}

// Reads a table in steps: the arguments, the matching \end, a split into rows and cells, and then
// a separate reader for each cell.
void read_table(Reader &r, const std::string &name) {
    opt_arg(r);
    if (name == "tabular*" || name == "tabularx" || name == "tabulary")
        next_arg(r);
    std::string spec_text = arg_source(r);
    spec_text.resize(tx::utf8_first(spec_text, 4096).size());
    // Tables of the same name inside this one are counted, so their \end does not close it. If no
    // matching \end is found, the table runs to the end of the tokens.
    std::size_t start = r.pos, nest = 0, end = r.tokens.size();
    for (; r.pos < r.tokens.size(); ++r.pos) {
        const Tok &t = r.tokens[r.pos];
        if (t.kind == Tok::Begin && t.text == name) {
            ++nest;
        } else if (t.kind == Tok::End && t.text == name) {
            if (nest == 0) {
                end = r.pos;
                ++r.pos;
                break;
            }
            --nest;
        }
    }
    Toks body = r.tokens.subspan(start, end - start);
    flush_para(r);
    ColumnSpec spec = column_spec(spec_text, 0);
    bool has_rules = spec_text.find('|') != std::string::npos;

    std::vector<std::vector<Toks>> rows;
    std::vector<Toks> row;
    std::size_t braces = 0, envs = 0, cell_start = 0;
    std::size_t k = 0;
    for (; k < body.size(); ++k) {
        const Tok &t = body[k];
        if (t.kind == Tok::Open)
            ++braces;
        else if (t.kind == Tok::Close)
            braces = braces ? braces - 1 : 0;
        else if (t.kind == Tok::Begin)
            ++envs;
        else if (t.kind == Tok::End)
            envs = envs ? envs - 1 : 0;
        else if (braces == 0 && envs == 0) {
            if (t.kind == Tok::Tab) {
                row.push_back(body.subspan(cell_start, k - cell_start));
                cell_start = k + 1;
            } else if (t.kind == Tok::Command && (t.text == "\\" || t.text == "tabularnewline")) {
                row.push_back(body.subspan(cell_start, k - cell_start));
                cell_start = k + 1;
                rows.push_back(std::move(row));
                row.clear();
            } else if (t.kind == Tok::Command &&
                       (t.text == "hline" || t.text == "cline" || t.text == "toprule" ||
                        t.text == "midrule" || t.text == "bottomrule")) {
                has_rules = true;
            }
        }
        if (rows.size() > 32766) {
            ++k;
            break;
        }
    }
    if (cell_start < body.size())
        row.push_back(body.subspan(cell_start));
    if (!row.empty())
        rows.push_back(std::move(row));

    model::FTable table;
    // For each column, how many rows a spanning cell still covers, the current row included.
    std::vector<std::uint32_t> coverage;
    for (const auto &cells : rows) {
        std::vector<model::Cell> out;
        std::size_t col = 0;
        for (Toks slice : cells) {
            model::Cell cell;
            // Each cell starts with a fresh reader, so a font switch in one cell does not carry
            // over into the next.
            Reader cr;
            cr.tokens = strip_filler(slice);
            cr.depth = r.depth + 1;
            // Span and shading commands may wrap one another. Each round strips one and goes on
            // with its content, so \multicolumn{2}{c}{\multirow{2}{*}{X}} ends as a cell of 2
            // columns and 2 rows with the text X.
            while (true) {
                skip_ws(cr);
                if (cr.pos >= cr.tokens.size() || cr.tokens[cr.pos].kind != Tok::Command)
                    break;
                const std::string &cmd = cr.tokens[cr.pos].text;
                if (cmd == "cellcolor") {
                    ++cr.pos;
                    auto mname = opt_arg(cr);
                    cell.shading = xcolor_rgb(mname, arg_text(cr));
                } else if (cmd == "multicolumn") {
                    ++cr.pos;
                    auto n = parse_count(arg_text(cr));
                    // A missing, unreadable or zero count becomes 1 and a large one 63, so the
                    // column index below always moves on.
                    cell.colspan = !n || *n == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, 63));
                    next_arg(cr);
                    Toks content = next_arg(cr);
                    Reader fresh;
                    fresh.tokens = content;
                    fresh.depth = cr.depth;
                    cr = std::move(fresh);
                } else if (cmd == "multirow" || cmd == "multirow*") {
                    ++cr.pos;
                    opt_arg(cr);
                    std::string num(tx::trim_white_space(arg_text(cr)));
                    // A signed decimal number: one sign at most, then digits.
                    std::string_view digits = num;
                    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
                        digits.remove_prefix(1);
                    auto n = !digits.empty() && digits[0] >= '0' && digits[0] <= '9' ? parse_count(digits)
                                                                                      : std::nullopt;
                    cell.rowspan = !n || *n == 0 ? 1 : static_cast<std::uint32_t>(std::min<std::uint64_t>(*n, 1000));
                    opt_arg(cr);
                    next_arg(cr);
                    opt_arg(cr);
                    Toks content = next_arg(cr);
                    Reader fresh;
                    fresh.tokens = content;
                    fresh.depth = cr.depth;
                    cr = std::move(fresh);
                } else {
                    break;
                }
            }
            cell.covered = col < coverage.size() && coverage[col] != 0;
            // What the source holds in a covered cell is not read, but the cell itself is kept so
            // that column positions still match.
            if (!cell.covered && r.depth < READ_DEPTH) {
                read_until(cr, std::nullopt);
                cell.blocks = finish(cr).blocks;
            }
            if (coverage.size() < col + cell.colspan)
                coverage.resize(col + cell.colspan, 0);
            if (!cell.covered && cell.rowspan >= 2)
                for (std::size_t c = col; c < col + cell.colspan; ++c)
                    coverage[c] = cell.rowspan;
            col += cell.colspan;
            out.push_back(std::move(cell));
        }
        for (auto &c : coverage)
            c = c ? c - 1 : 0;
        // A row with a single empty, uncovered cell is dropped; rows of several cells stay even
        // when all are empty.
        bool keep = out.size() > 1 ||
                    std::any_of(out.begin(), out.end(), [](const model::Cell &c) {
                        return c.covered || !c.blocks.empty();
                    });
        if (keep)
            table.rows.push_back(std::move(out));
    }
    if (table.rows.empty())
        return;
    std::size_t width = 0;
    for (const auto &row2 : table.rows) {
        std::size_t sum = 0;
        for (const auto &c : row2)
            sum += std::clamp<std::size_t>(c.colspan, 1, 63);
        width = std::max(width, sum);
    }
    // The widths are used only if the specification has as many columns as the widest row,
    // counting spans; otherwise they would land on the wrong columns.
    if (!spec.widths.empty() && spec.widths.size() == width && width == std::min<std::size_t>(spec.count, 63))
        table.widths = spec.widths;
    table.borderless = !has_rules;
    r.blocks.emplace_back(std::move(table));
}

// ---- environments ------------------------------------------------------------------

bool one_of(std::string_view n, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), n) != names.end();
}

// The paragraph defaults as they were before a group or environment, so that switches inside it
// end with it.
struct Defaults {
    model::ParaKind kind;
    std::uint8_t level;
    std::optional<model::Align> align;
};
Defaults save_defaults(const Reader &r) { return {r.default_kind, r.default_level, r.default_align}; }
void restore(Reader &r, const Defaults &d) {
    r.default_kind = d.kind;
    r.default_level = d.level;
    r.default_align = d.align;
}

void environment_body(Reader &r, const std::string &name) {
    if (one_of(name, {"list", "itemize", "enumerate", "inparaenum", "description", "compactitem",
                      "compactenum"})) {
        opt_arg(r);
        if (name == "list") {
            next_arg(r);
            next_arg(r);
        }
        flush_para(r);
        // Pushed after the flush and the arguments; \item reads the last entry for its numbering
        // and the number of entries for its level.
        r.lists.push_back(one_of(name, {"enumerate", "inparaenum", "compactenum"}));
        read_until(r, name);
        flush_para(r);
        if (!r.lists.empty())
            r.lists.pop_back();
    } else if (one_of(name, {"tabular", "tabular*", "tabularx", "tabulary", "array", "longtable",
                             "longtable*", "tblr", "longtblr"})) {
        read_table(r, name);
    } else if (one_of(name, {"quote", "quotation", "verse", "center", "centering", "flushleft",
                             "flushright", "abstract"})) {
        flush_para(r);
        if (name == "abstract") {
            model::Para p;
            p.align = model::Align::Center;
            model::Fmt b;
            b.bold = true;
            p.push_text("Abstract", b);
            r.blocks.emplace_back(std::move(p));
        }
        // The flush before this point keeps earlier text out of the new defaults, and the one
        // after read_until gives them to the last paragraph before they are restored.
        Defaults saved = save_defaults(r);
        if (name == "center" || name == "centering")
            r.default_align = model::Align::Center;
        else if (name == "flushleft")
            r.default_align = model::Align::Left;
        else if (name == "flushright")
            r.default_align = model::Align::Right;
        else
            r.default_kind = model::ParaKind::Quote;
        read_until(r, name);
        flush_para(r);
        restore(r, saved);
    } else if (name == "document") {
        read_until(r, name);
    } else if (name == "thebibliography") {
        next_arg(r);
        flush_para(r);
        model::Para p;
        p.kind = model::ParaKind::Heading;
        // The same level that \section has in this document.
        p.level = static_cast<std::uint8_t>(r.level_shift + 1);
        p.push_text("References", model::Fmt{});
        r.blocks.emplace_back(std::move(p));
        read_until(r, name);
        flush_para(r);
    } else {
        bool theorem = one_of(name, {"theorem", "lemma", "corollary", "proposition", "definition",
                                     "remark", "example", "proof"});
        bool wrapper = one_of(name, {"table", "table*", "figure", "figure*", "subfigure",
                                     "wrapfigure", "minipage", "multicols", "multicols*",
                                     "titlepage", "small", "large", "footnotesize"});
        opt_arg(r);
        if (theorem || wrapper) {
            if (one_of(name, {"minipage", "subfigure", "multicols", "multicols*"}))
                next_arg(r);
            else if (name == "wrapfigure") {
                next_arg(r);
                next_arg(r);
            }
            flush_para(r);
            if (theorem) {
                model::Fmt f;
                (name == "proof" ? f.italic : f.bold) = true;
                std::string head = name;
                // Works on the plain lower-case names listed above, so "lemma" becomes "Lemma" and
                // the paragraph starts with "Lemma. ".
                head[0] = static_cast<char>(head[0] - 'a' + 'A');
                r.para.push_text(head + ". ", f);
            }
        }
        // An environment also limits character formats. One with an unknown name has only this
        // effect: its content is read in place and the paragraph is not broken.
        model::Fmt saved_fmt = r.fmt;
        Defaults saved = save_defaults(r);
        if (wrapper)
            if (auto sz = size_pt(name))
                set_size(r.fmt, *sz);
        read_until(r, name);
        if (theorem || wrapper)
            flush_para(r);
        r.fmt = std::move(saved_fmt);
        restore(r, saved);
    }
}

void environment(Reader &r, const std::string &name) {
    ++r.depth;
    environment_body(r, name);
    --r.depth;
}

// ---- core loop ---------------------------------------------------------------------

void verbatim(Reader &r, std::string_view body) {
    // Each line becomes a code paragraph of its own, empty lines included. They are stored
    // directly, without the trimming in flush_para, so indents are kept. One newline at each end
    // of the body is dropped first.
    flush_para(r);
    if (body.starts_with('\n'))
        body.remove_prefix(1);
    if (body.ends_with('\n'))
        body.remove_suffix(1);
    if (body.empty())
        return;
    std::size_t pos = 0;
    // The test includes the size itself, so that a newline left at the end still gives a last
    // empty line.
    while (pos <= body.size()) {
        auto nl = body.find('\n', pos);
        std::string_view line = body.substr(pos, nl == std::string_view::npos ? body.npos : nl - pos);
        while (line.ends_with('\r'))
            line.remove_suffix(1);
        model::Para p;
        p.kind = model::ParaKind::Code;
        p.inlines.emplace_back(model::Text{std::string(line), {}});
        r.blocks.emplace_back(std::move(p));
        if (nl == std::string_view::npos)
            break;
        pos = nl + 1;
    }
}

// Reads tokens until the named \end or the end of the span. An \end with another name is ignored,
// so badly nested environments do not stop the read.
void read_until(Reader &r, std::optional<std::string_view> end) {
    // Text left over from an optional argument just before this read is written first, ahead of
    // the new tokens.
    flush_pending(r);
    while (r.pos < r.tokens.size()) {
        // The reference points into the token vector and not into the reader, so it stays valid
        // while nested swaps the reader's span.
        const Tok &t = r.tokens[r.pos++];
        switch (t.kind) {
        case Tok::Command:
            command(r, t.text);
            break;
        case Tok::Open: {
            // Steps back so that next_arg sees the brace it has to match.
            --r.pos;
            Toks group = next_arg(r);
            Defaults saved = save_defaults(r);
            nested(r, group);
            restore(r, saved);
            break;
        }
        case Tok::Close:
            break;
        case Tok::Text:
            push_text(r, typographic(t.text));
            break;
        case Tok::ParBreak:
            flush_para(r);
            break;
        case Tok::Tab:
            push_text(r, " ");
            break;
        case Tok::Tie:
            // A tie becomes a no-break space.
            push_text(r, "\xC2\xA0");
            break;
        case Tok::Math: {
            std::string linear = latex_to_linear(t.text);
            if (linear.empty())
                break;
            if (!t.display) {
                r.para.inlines.emplace_back(model::Equation{std::move(linear), false});
            } else {
                // A display formula stands in a paragraph of its own, so the text before it is
                // stored first and the formula is flushed right after.
                flush_para(r);
                r.para.inlines.emplace_back(model::Equation{std::move(linear), true});
                flush_para(r);
            }
            break;
        }
        case Tok::Verbatim:
            verbatim(r, t.text);
            break;
        case Tok::Verb: {
            model::Fmt f = r.fmt;
            f.code = true;
            // Added straight to the paragraph, without typographic or the cutting of spaces, so
            // "--" in \verb stays two hyphens.
            r.para.push_text(t.text, f);
            break;
        }
        case Tok::Begin:
            // At the limit the \begin is ignored and the content is read on the present level; its
            // \end then matches nothing and is passed over.
            if (r.depth < READ_DEPTH)
                environment(r, t.text);
            break;
        case Tok::End:
            if (end && *end == t.text)
                return;
            break;
        }
        // Run after each token, so what a command left of a text token comes directly behind that
        // command's own output.
        flush_pending(r);
    }
}

} // namespace

model::FDoc parse(std::string_view text) {
    std::vector<Tok> toks = tokenize(text);
    Toks all(toks);
    // Without \begin{document} the whole text is the body and the preamble is empty, so a bare
    // fragment can be read too.
    std::size_t doc = toks.size();
    for (std::size_t i = 0; i < toks.size(); ++i)
        if (toks[i].kind == Tok::Begin && toks[i].text == "document") {
            doc = i;
            break;
        }
    Toks preamble = doc < toks.size() ? all.subspan(0, doc) : Toks{};
    Toks body = doc < toks.size() ? all.subspan(doc + 1) : all;
    Reader pre;
    pre.tokens = preamble;
    model::FMeta meta;
    while (pre.pos < pre.tokens.size()) {
        const Tok &t = pre.tokens[pre.pos++];
        // From the preamble only the title and author are kept; the other tokens are stepped over
        // one by one.
        if (t.kind == Tok::Command && (t.text == "title" || t.text == "author")) {
            std::string v = arg_plain_text(pre);
            (t.text == "title" ? meta.title : meta.author) = std::move(v);
        }
    }
    std::uint8_t shift = 0;
    bool part = false, chapter = false;
    for (const auto &t : body)
        if (t.kind == Tok::Command) {
            part = part || t.text == "part" || t.text == "part*";
            chapter = chapter || t.text == "chapter" || t.text == "chapter*";
        }
    // The sum of two flags, 0 to 2. It needs a scan of the whole body before reading, because the
    // first section may stand ahead of the first chapter.
    shift = static_cast<std::uint8_t>(part + chapter);
    Reader r;
    r.tokens = body;
    r.meta = std::move(meta);
    r.level_shift = shift;
    // The body starts after \begin{document}, so its \end stops this read and whatever follows it
    // is left out.
    read_until(r, std::string_view("document"));
    return finish(r);
}

scribola_doc::Document import(std::string_view bytes) {
    // The size limit applies to the bytes before decoding; input beyond it is cut off without an
    // error.
    std::string text = txt::decode(bytes.substr(0, std::min(bytes.size(), LATEX_INPUT_CAP)));
    scribola_doc::Document d = model::to_doc_in(parse(text), model::SectionProps{});
    d.ensure_nonempty();
    return d;
}

} // namespace scribola_formats::latex
