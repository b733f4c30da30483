// The HTML tokenizer: tags, names and text, each token in turn.
#include <cstring>

#include "core_base/text.hpp"
#include "scribola_formats/html.hpp"

namespace scribola_formats::html {

namespace {

// Attributes past the 64th are still parsed, so the position stays right, but they are not stored.
constexpr std::size_t kMaxAttrs = 64;

bool tok_space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\x0C' || c == '\r';
}
// The colon keeps a prefixed name such as o:p in one piece.
bool name_char(char c) {
    return core_base::text::is_ascii_letter(c) || (c >= '0' && c <= '9') || c == ':' || c == '-';
}

// The end of the input or a position where a character starts, at or after i.
std::size_t char_boundary(std::string_view s, std::size_t i) {
    while (i < s.size() && core_base::text::utf8_continuation(s[i]))
        ++i;
    return i;
}

// Expects t.pos on a '<' that a letter follows, which next_token checks first. An unterminated tag
// is still returned with the attributes read so far, and t.pos is then the end of the input.
StartTag read_start_tag(Tokenizer &t) {
    std::string_view in = t.input;
    StartTag tag;
    std::size_t i = t.pos + 1;
    tag.name = tag_name(in.substr(i));
    i += tag.name.size();
    while (i < in.size()) {
        char c = in[i];
        if (tok_space(c)) {
            ++i;
            continue;
        }
        if (c == '/') {
            if (i + 1 < in.size() && in[i + 1] == '>') {
                tag.self_closing = true;
                i += 2;
                t.pos = i;
                return tag;
            }
            ++i;
            continue;
        }
        if (c == '>') {
            t.pos = i + 1;
            return tag;
        }
        // Skipping a stray '=' here means the name loop below consumes at least one character, so
        // the outer loop cannot stall.
        if (c == '=') {
            ++i;
            continue;
        }
        std::size_t n0 = i;
        while (i < in.size() && !tok_space(in[i]) && in[i] != '/' && in[i] != '=' && in[i] != '>')
            ++i;
        std::string name = core_base::text::ascii_lower(in.substr(n0, i - n0));
        // j looks past blanks without moving i, so "a = b" is one attribute while "a b" is two
        // with empty values.
        std::size_t j = i;
        while (j < in.size() && tok_space(in[j]))
            ++j;
        std::string value;
        if (j < in.size() && in[j] == '=') {
            i = j + 1;
            while (i < in.size() && tok_space(in[i]))
                ++i;
            if (i < in.size() && (in[i] == '"' || in[i] == '\'')) {
                char q = in[i];
                // An unclosed quote takes the rest of the input as its value.
                std::size_t end = in.find(q, i + 1);
                if (end == std::string_view::npos)
                    end = in.size();
                value = unescape(in.substr(i + 1, end - i - 1));
                i = end < in.size() ? end + 1 : end;
            } else {
                std::size_t v0 = i;
                // A slash does not end an unquoted value, so href=a/b stays whole.
                while (i < in.size() && !tok_space(in[i]) && in[i] != '>')
                    ++i;
                value = unescape(in.substr(v0, i - v0));
            }
        }
        if (tag.attrs.size() < kMaxAttrs)
            tag.attrs.emplace_back(std::move(name), std::move(value));
    }
    t.pos = in.size();
    return tag;
}

} // namespace

std::string tag_name(std::string_view after_lt) {
    std::size_t n = 0;
    while (n < after_lt.size() && name_char(after_lt[n]))
        ++n;
    return core_base::text::ascii_lower(after_lt.substr(0, n));
}

// Each successful call moves t.pos forward, so a loop until nullopt ends. Comments and
// declarations give an empty text token, which callers must accept.
std::optional<Token> next_token(Tokenizer &t) {
    std::string_view in = t.input;
    if (t.pos >= in.size())
        return std::nullopt;
    std::size_t p = t.pos;
    if (in[p] != '<') {
        std::size_t lt = in.find('<', p);
        if (lt == std::string_view::npos)
            lt = in.size();
        t.pos = lt;
        return Token(TextTok{unescape(in.substr(p, lt - p))});
    }
    std::string_view rest = in.substr(p);
    if (rest.size() >= 4 && rest.substr(0, 4) == "<!--") {
        // The shortest complete comment has 7 characters. The search starts after the opening 4,
        // and an unclosed comment swallows the rest of the input.
        std::size_t end = rest.size() >= 7 ? in.find("-->", p + 4) : std::string_view::npos;
        t.pos = end == std::string_view::npos ? in.size() : end + 3;
        return Token(TextTok{});
    }
    if (rest.size() >= 2 && (rest[1] == '!' || rest[1] == '?')) {
        std::size_t gt = in.find('>', p);
        t.pos = gt == std::string_view::npos ? in.size() : gt + 1;
        return Token(TextTok{});
    }
    if (rest.size() >= 2 && rest[1] == '/') {
        std::string name = tag_name(rest.substr(2));
        if (name.empty()) {
            // Only the two characters are consumed, so what follows is read as ordinary text.
            t.pos = p + 2;
            return Token(TextTok{"</"});
        }
        std::size_t gt = in.find('>', p);
        t.pos = gt == std::string_view::npos ? in.size() : gt + 1;
        return Token(EndTag{std::move(name)});
    }
    // A '<' before anything but a letter is literal: "a < b" gives "a ", "<" and " b".
    if (rest.size() < 2 || !core_base::text::is_ascii_letter(rest[1])) {
        t.pos = p + 1;
        return Token(TextTok{"<"});
    }
    StartTag tag = read_start_tag(t);
    // Steps over stray UTF-8 continuation bytes after the tag, so the next token starts on a whole
    // character.
    t.pos = char_boundary(in, t.pos);
    return Token(std::move(tag));
}

} // namespace scribola_formats::html
