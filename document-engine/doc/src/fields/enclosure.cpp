// Reading and writing the overstrike instructions of enclosed characters.
#include "scribola_doc/enclosure.hpp"

#include <array>

#include "core_base/text.hpp"

namespace scribola_doc::eq {

namespace {

using core_base::text::Decoded;
using core_base::text::utf8_decode;

struct ShapeSymbols {
    EncloseShape::Kind kind;
    std::string_view name;
    std::array<char32_t, 5> symbols; // the first is the one written; 0 pads
};

// The rows must stay in the order of the Kind values, since symbol and name use the kind as an
// index into this table.
constexpr ShapeSymbols SHAPES[] = {
    {EncloseShape::Circle, "circle", {0x25CB, 0x25E6, 0x25EF, 0x2B58, 0x3007}},
    {EncloseShape::Square, "square", {0x25A1, 0x25A2, 0x25FB, 0x25FD, 0x2B1C}},
    {EncloseShape::Triangle, "triangle", {0x25B3, 0x25B5, 0x22BF, 0, 0}},
    {EncloseShape::Diamond, "diamond", {0x25C7, 0x25CA, 0x22C4, 0x2B26, 0}},
};

// Stops at the first character that isn't white space or at bytes that don't decode, and returns
// the size of the text if nothing else follows.
std::size_t skip_space(std::string_view s, std::size_t i) {
    while (i < s.size()) {
        Decoded d = utf8_decode(s, i);
        if (!d.valid || !core_base::text::is_white_space(d.c))
            break;
        i += d.length;
    }
    return i;
}

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_value_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// Passes over the number after a switch along with the spaces before it. The spaces are consumed
// even when no number follows.
std::size_t skip_value(std::string_view s, std::size_t i) {
    while (i < s.size() && s[i] == ' ')
        ++i;
    while (i < s.size() && is_value_char(s[i]))
        ++i;
    return i;
}

// An argument as the reader shows it: grouping parentheses gone, escaped
// characters plain, nested switches and their values dropped.
std::string clean_arg(std::string_view raw) {
    std::string out;
    std::size_t i = 0;
    while (i < raw.size()) {
        char c = raw[i];
        if (c == '(' || c == ')') {
            ++i;
        } else if (c == '\\' && i + 1 < raw.size()) {
            char n = raw[i + 1];
            // These five are the characters word_instr escapes; the backslash goes and the
            // character stays.
            if (n == '(' || n == ')' || n == ',' || n == ';' || n == '\\') {
                out.push_back(n);
                i += 2;
            } else if (is_letter(n)) {
                i += 1;
                while (i < raw.size() && is_letter(raw[i]))
                    ++i;
                i = skip_value(raw, i);
            } else {
                // After a backslash with neither punctuation nor a letter, only spaces and number
                // characters are dropped. Any other character stays and is read as text in the
                // next round.
                i = skip_value(raw, i + 1);
            }
        } else if (c == '\\') {
            ++i;
        } else {
            out.push_back(c);
            ++i;
        }
    }
    return out;
}

bool blank(std::string_view s) { return core_base::text::trim_white_space(s).empty(); }

} // namespace

std::optional<EncloseShape> EncloseShape::parse(std::string_view name) {
    std::string_view t = core_base::text::trim_white_space(name);
    for (const auto& s : SHAPES)
        if (core_base::text::ascii_iequal(t, s.name))
            return EncloseShape{s.kind};
    return std::nullopt;
}

// The trimmed text must be exactly one character, so a symbol followed by anything else is not
// taken for a shape.
std::optional<EncloseShape> EncloseShape::from_symbol(std::string_view text) {
    std::string_view t = core_base::text::trim_white_space(text);
    if (t.empty())
        return std::nullopt;
    Decoded d = utf8_decode(t, 0);
    if (!d.valid || d.length != t.size())
        return std::nullopt;
    // Zero only fills up the shorter rows and must be skipped, or a NUL character would match a
    // shape.
    for (const auto& s : SHAPES)
        for (char32_t sym : s.symbols)
            if (sym != 0 && sym == d.c)
                return EncloseShape{s.kind};
    return std::nullopt;
}

// The strings are static, so the returned view stays valid after the call.
std::string_view EncloseShape::symbol() const {
    static const std::string written[] = {core_base::text::utf8_encode(SHAPES[0].symbols[0]),
                                          core_base::text::utf8_encode(SHAPES[1].symbols[0]),
                                          core_base::text::utf8_encode(SHAPES[2].symbols[0]),
                                          core_base::text::utf8_encode(SHAPES[3].symbols[0])};
    return written[kind];
}

std::string_view EncloseShape::name() const { return SHAPES[kind].name; }

// Reads the eq word, the \o switch, its alignment options and the bracketed arguments, in that
// order. Anything out of place, or a missing closing parenthesis, gives no result. Text after that
// parenthesis is left for the caller to judge.
std::optional<Overstrike> parse_overstrike(std::string_view s) {
    std::size_t i = skip_space(s, 0);
    std::size_t word = i;
    // The word ends at white space or a backslash, so eq\o is read the same as eq \o.
    while (i < s.size() && s[i] != '\\') {
        Decoded d = utf8_decode(s, i);
        if (d.valid && core_base::text::is_white_space(d.c))
            break;
        i += d.length;
    }
    if (!core_base::text::ascii_iequal(s.substr(word, i - word), "eq"))
        return std::nullopt;
    i = skip_space(s, i);
    if (i + 1 >= s.size() || s[i] != '\\' || (s[i + 1] != 'o' && s[i + 1] != 'O'))
        return std::nullopt;
    i += 2;
    Overstrike out;
    // Options may repeat, with or without spaces between them, and the last one wins. The loop is
    // left only at the opening parenthesis; an unknown option ends the parse.
    for (;;) {
        i = skip_space(s, i);
        if (i >= s.size())
            return std::nullopt;
        if (s[i] == '\\') {
            if (i + 2 >= s.size())
                return std::nullopt;
            std::string opt = core_base::text::ascii_lower(s.substr(i + 1, 2));
            if (opt == "al")
                out.align = 0;
            else if (opt == "ac")
                out.align = 1;
            else if (opt == "ar")
                out.align = 2;
            else
                return std::nullopt;
            i += 3;
            continue;
        }
        if (s[i] != '(')
            return std::nullopt;
        ++i;
        break;
    }
    std::string raw;
    int depth = 0;
    // Arguments after the sixteenth are dropped, but the reading goes on to find the closing
    // parenthesis. A count of 16 therefore means 16 or more.
    auto end_arg = [&] {
        if (out.args.size() < 16)
            out.args.push_back(clean_arg(raw));
        raw.clear();
    };
    while (i < s.size()) {
        char c = s[i];
        if (c == '(') {
            ++depth;
            raw.push_back(c);
        } else if (c == ')') {
            // Only a parenthesis outside any nested pair closes the list. Empty parentheses give
            // one empty argument, not zero.
            if (depth == 0) {
                end_arg();
                return out;
            }
            --depth;
            raw.push_back(c);
        } else if ((c == ',' || c == ';') && depth == 0) {
            end_arg();
        } else if (c == '\\') {
            // Copies the backslash together with the next byte, so an escaped comma or parenthesis
            // neither splits nor nests. clean_arg takes the backslash out later.
            raw.push_back(c);
            if (i + 1 < s.size())
                raw.push_back(s[++i]);
        } else {
            raw.push_back(c);
        }
        ++i;
    }
    return std::nullopt;
}

// Accepts exactly two arguments, one a shape symbol and the other text that isn't blank, in either
// order.
std::optional<Enclosure> Enclosure::parse(std::string_view instr) {
    auto o = parse_overstrike(instr);
    if (!o || o->args.size() != 2)
        return std::nullopt;
    Enclosure e;
    // The first argument is tried as the shape first, so when both are shape symbols the first
    // becomes the shape and the second the text.
    if (auto shape = EncloseShape::from_symbol(o->args[0]); shape && !blank(o->args[1])) {
        e.shape = *shape;
        e.text = o->args[1];
    } else if (auto second = EncloseShape::from_symbol(o->args[1]); second && !blank(o->args[0])) {
        e.shape = *second;
        e.text = o->args[0];
    } else {
        return std::nullopt;
    }
    // The search can't fail, because a successful parse_overstrike has met a closing parenthesis.
    // The enlarge switch counts only if it is all that follows the last one, in upper or lower
    // case.
    std::size_t close = instr.rfind(')');
    std::string_view tail = core_base::text::trim_white_space(instr.substr(close + 1));
    e.enlarge = core_base::text::ascii_iequal(tail, "\\* enlarge");
    return e;
}

// Always writes the symbol first and centred alignment. Characters with a meaning in the
// instruction get a backslash, so the text a,b is written as a\,b and clean_arg turns it back into
// a,b.
std::string Enclosure::word_instr() const {
    std::string out = "eq \\o\\ac(";
    out += shape.symbol();
    out += ',';
    for (char c : text) {
        if (c == '(' || c == ')' || c == ',' || c == ';' || c == '\\')
            out.push_back('\\');
        out.push_back(c);
    }
    out += ')';
    return out;
}

std::string Enclosure::instr() const {
    std::string out = word_instr();
    if (enlarge)
        out += " \\* enlarge";
    return out;
}

// Accepts one character of any width or two that are both narrow: 12 fits, but a Chinese character
// next to a digit does not, nor does empty text. Code points are counted, so a letter with a
// separate combining accent makes two.
bool fits_enclosure(std::string_view text) {
    auto wide = [](char32_t c) {
        return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0x303E) || (c >= 0x3041 && c <= 0x33FF) ||
               (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) ||
               (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
               (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
    };
    std::vector<char32_t> chars;
    for (std::size_t i = 0; i < text.size();) {
        Decoded d = utf8_decode(text, i);
        // Refuses control characters and U+FFFC, the object replacement character, which stands
        // for an embedded object rather than for text.
        if (d.c < 0x20 || (d.c >= 0x7F && d.c <= 0x9F) || d.c == 0xFFFC)
            return false;
        chars.push_back(d.c);
        // Gives up at the third character, so a long text is not decoded to its end.
        if (chars.size() > 2)
            return false;
        i += d.length;
    }
    if (chars.size() == 1)
        return true;
    return chars.size() == 2 && !wide(chars[0]) && !wide(chars[1]);
}

} // namespace scribola_doc::eq
