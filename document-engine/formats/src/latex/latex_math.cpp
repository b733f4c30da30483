// LaTeX formulas in the linear equation format: a direct rewrite over a small
// token list with a fixed command vocabulary. Unknown commands pass through
// as control words; nesting past 32 levels loses its commands and groups.
#include <algorithm>

#include "core_base/text.hpp"
#include "latex/latex_tables.hpp"
#include "scribola_formats/latex.hpp"

namespace scribola_formats::latex {

namespace {

namespace tx = core_base::text;

// Turns the inside of a LaTeX formula into one line of text: latex_to_linear splits the source
// into tokens, Conv rewrites them, and runs of white space in the result are then collapsed.
// math_to_linear walks the tokens and hands commands to command(), which reads arguments through
// math_arg and math_opt_arg, and these call math_to_linear again. They all advance one shared
// position, so arguments must be read in source order. The depth passed along grows by one with
// each nested read, and MATH_DEPTH bounds that recursion.
constexpr std::size_t MATH_DEPTH = 32;

struct MTok {
    enum Kind { Open, Close, LBracket, RBracket, Char, Cmd } kind;
    std::string text; // the character or the command name
};

std::vector<MTok> math_tokens(std::string_view s) {
    std::vector<MTok> out;
    for (std::size_t i = 0; i < s.size();) {
        char c = s[i];
        if (c == '%') {
            auto nl = s.find('\n', i);
            // The position stops on the newline, not past it, so the newline itself still becomes
            // a space token and the symbols on both sides of the comment stay apart.
            i = nl == std::string_view::npos ? s.size() : nl;
            continue;
        }
        if (c == '{' || c == '}' || c == '[' || c == ']') {
            out.push_back({c == '{'   ? MTok::Open
                           : c == '}' ? MTok::Close
                           : c == '[' ? MTok::LBracket
                                      : MTok::RBracket,
                           {}});
            ++i;
            continue;
        }
        if (c == '\\') {
            std::size_t j = i + 1;
            while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z')))
                ++j;
            if (j > i + 1) {
                out.push_back({MTok::Cmd, std::string(s.substr(i + 1, j - i - 1))});
                i = j;
            } else if (i + 1 < s.size()) {
                auto d = tx::utf8_decode(s, i + 1);
                out.push_back({MTok::Cmd, std::string(s.substr(i + 1, d.length))});
                i += 1 + d.length;
            } else {
                ++i;
            }
            continue;
        }
        auto d = tx::utf8_decode(s, i);
        out.push_back({MTok::Char, tx::is_white_space(d.c) ? std::string(" ")
                                                           : std::string(s.substr(i, d.length))});
        i += d.length;
    }
    return out;
}

bool is_space_char(const MTok &t) { return t.kind == MTok::Char && t.text == " "; }

struct Conv {
    // A reference, not a copy: the token vector must outlive the Conv, as it does in
    // latex_to_linear.
    const std::vector<MTok> &t;

    std::string math_to_linear(std::size_t end, std::size_t &pos, std::size_t depth, bool stop_bracket);

    // Reads one argument, either a braced group or a single token, after skipping blanks. At the
    // end of the range or before a closing brace it returns an empty string and consumes nothing,
    // so the brace is left for the caller that opened the group.
    std::string math_arg(std::size_t end, std::size_t &pos, std::size_t depth) {
        while (pos < end && is_space_char(t[pos]))
            ++pos;
        if (pos >= end || t[pos].kind == MTok::Close)
            return {};
        if (t[pos].kind == MTok::Open) {
            ++pos;
            std::string s = math_to_linear(end, pos, depth + 1, false);
            if (pos < end && t[pos].kind == MTok::Close)
                ++pos;
            return s;
        }
        // The end of the nested read is set just past this token, so a command used as an unbraced
        // argument cannot take tokens that belong to its caller: \frac\alpha\beta gives the two
        // operands α and β.
        std::size_t one = pos + 1;
        std::string s = math_to_linear(one, pos, depth + 1, false);
        pos = one;
        return s;
    }

    std::optional<std::string> math_opt_arg(std::size_t end, std::size_t &pos, std::size_t depth) {
        if (pos >= end || t[pos].kind != MTok::LBracket)
            return std::nullopt;
        ++pos;
        // stop_bracket ends the read at the first ']' on this level. Braced groups inside are read
        // with the flag off, so a ']' within braces stays an ordinary character.
        std::string s = math_to_linear(end, pos, depth + 1, true);
        if (pos < end && t[pos].kind == MTok::RBracket)
            ++pos;
        return s;
    }

    std::string command(const std::string &n, std::size_t end, std::size_t &pos, std::size_t depth);
};

// Keeps an operand together in linear form: one character or a run of ASCII digits stays bare,
// anything longer gets parentheses, and nothing at all becomes "()". So 12 stays 12, while a+b
// becomes (a+b).
std::string wrap_operand(std::string_view text) {
    std::string_view s = tx::trim_white_space(text);
    if (s.empty())
        return "()";
    if (tx::utf8_count(s) == 1 || std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::string(s);
    return "(" + std::string(s) + ")";
}

bool in_list(std::string_view n, std::initializer_list<std::string_view> l) {
    return std::find(l.begin(), l.end(), n) != l.end();
}

std::string Conv::command(const std::string &n, std::size_t end, std::size_t &pos, std::size_t depth) {
    if (in_list(n, {"#", "$", "%", "&", "_", "{", "}"}))
        return n;
    if (in_list(n, {",", ":", ";", " ", "\\", "cr", "quad", "qquad", "thinspace", "enspace"}))
        return " ";
    if (n == "!")
        return {};
    if (in_list(n, {"frac", "dfrac", "tfrac", "cfrac"})) {
        // Two declarators are evaluated left to right. Calling math_arg twice inside one +
        // expression would leave the order open and could swap numerator and denominator.
        // \frac{a+b}{2} gives (a+b)/2.
        std::string a = math_arg(end, pos, depth), b = math_arg(end, pos, depth);
        return wrap_operand(a) + "/" + wrap_operand(b);
    }
    if (in_list(n, {"binom", "dbinom", "tbinom"})) {
        std::string a = math_arg(end, pos, depth), b = math_arg(end, pos, depth);
        return "(" + a + "\u00A6" + b + ")";
    }
    if (n == "sqrt") {
        auto deg = math_opt_arg(end, pos, depth);
        std::string a = math_arg(end, pos, depth);
        // With a degree the form is √(degree&radicand), so \sqrt[3]{x} gives √(3&x).
        return deg ? "\u221A(" + *deg + "&" + a + ")" : "\u221A(" + a + ")";
    }
    static const std::pair<std::string_view, std::string_view> accents[] = {
        {"vec", "\u20D7"},   {"dot", "\u0307"},  {"ddot", "\u0308"},  {"hat", "\u0302"},
        {"widehat", "\u0302"}, {"tilde", "\u0303"}, {"widetilde", "\u0303"}, {"acute", "\u0301"},
        {"grave", "\u0300"}, {"breve", "\u0306"}, {"check", "\u030C"}};
    for (auto &[name, mark] : accents)
        if (name == n)
            return math_arg(end, pos, depth) + std::string(mark);
    if (n == "bar" || n == "overline")
        return wrap_operand(math_arg(end, pos, depth)) + "\u00AF";
    if (n == "pmod")
        return " (mod " + math_arg(end, pos, depth) + ")";
    if (n == "bmod")
        return " mod ";
    if (in_list(n, {"left", "right", "middle", "big", "Big", "bigg", "Bigg", "bigl", "bigr", "Bigl",
                    "Bigr"})) {
        // The "." after \left or \right is an empty delimiter and is dropped; a real delimiter is
        // left in the stream and printed as the next token.
        if (pos < end && t[pos].kind == MTok::Char && t[pos].text == ".")
            ++pos;
        return {};
    }
    if (in_list(n, {"text", "mbox", "hbox", "bm", "pmb", "textrm", "textit", "textbf", "mathrm",
                    "mathit", "mathbf", "mathsf", "mathtt", "mathbb", "mathcal", "mathfrak",
                    "boldsymbol", "operatorname"}))
        return math_arg(end, pos, depth);
    if (in_list(n, {"textstyle", "scriptstyle", "displaystyle"})) {
        if (pos < end && t[pos].kind == MTok::Open)
            return math_arg(end, pos, depth);
        return {};
    }
    if (n == "begin") {
        // The environment name and an optional [..] after it are read only to move the position
        // past them.
        math_arg(end, pos, depth);
        math_opt_arg(end, pos, depth);
        return {};
    }
    if (in_list(n, {"end", "label", "tag"})) {
        math_arg(end, pos, depth);
        return {};
    }
    if (in_list(n, {"notag", "nonumber", "limits", "nolimits"}))
        return {};
    for (auto name : MATH_COMMAND_NAMES)
        if (name == n)
            return n + " ";
    for (auto &[name, c] : MATH_SYMBOLS)
        if (name == n)
            return tx::utf8_encode(c);
    for (auto &[name, c] : MATH_SYMBOLS_EXTRA)
        if (name == n)
            return tx::utf8_encode(c);
    // The trailing space ends the control word, so letters that follow cannot run into its name.
    return "\\" + n + " ";
}

std::string Conv::math_to_linear(std::size_t end, std::size_t &pos, std::size_t depth, bool stop_bracket) {
    std::string out;
    while (pos < end) {
        const MTok &k = t[pos];
        switch (k.kind) {
        case MTok::Char:
            ++pos;
            if (k.text == "&" || k.text == "~") {
                out.push_back(' ');
            } else if (k.text == "^" || k.text == "_") {
                out += k.text;
                // At the depth limit the operand is written as "()" without reading the argument,
                // whose tokens are then handled by this same loop.
                out += wrap_operand(depth >= MATH_DEPTH ? std::string() : math_arg(end, pos, depth));
            } else {
                out += k.text;
            }
            break;
        case MTok::LBracket:
            ++pos;
            out.push_back('[');
            break;
        case MTok::RBracket:
            // Only a read started by math_opt_arg stops here; the bracket is left for it to
            // consume. Elsewhere ']' is printed.
            if (stop_bracket)
                return out;
            ++pos;
            out.push_back(']');
            break;
        case MTok::Open:
            ++pos;
            // At the limit the brace is passed over and its content is read on the present level,
            // so the recursion goes no deeper.
            if (depth < MATH_DEPTH) {
                out += math_to_linear(end, pos, depth + 1, false);
                if (pos < end && t[pos].kind == MTok::Close)
                    ++pos;
            }
            break;
        case MTok::Close:
            return out;
        case MTok::Cmd:
            ++pos;
            if (depth < MATH_DEPTH)
                out += command(k.text, end, pos, depth);
            break;
        }
    }
    return out;
}

} // namespace

std::string latex_to_linear(std::string_view source) {
    auto toks = math_tokens(source);
    Conv c{toks};
    std::size_t pos = 0;
    std::string raw = c.math_to_linear(toks.size(), pos, 0, false);
    std::string out;
    bool space = false;
    // A space is written only when a visible character follows and something is already in the
    // output. This folds runs to one space and trims both ends in a single pass.
    for (std::size_t i = 0; i < raw.size();) {
        auto d = tx::utf8_decode(raw, i);
        if (tx::is_white_space(d.c)) {
            space = true;
        } else {
            if (space && !out.empty())
                out.push_back(' ');
            space = false;
            out.append(raw, i, d.length);
        }
        i += d.length;
    }
    return out;
}

} // namespace scribola_formats::latex
