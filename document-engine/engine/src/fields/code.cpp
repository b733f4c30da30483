// Taking a field instruction apart into name, arguments and switches.
#include "scribola_engine/references.hpp"

#include "core_base/text.hpp"

namespace scribola_engine::cmd::references {

namespace {

// quoted outlives the quotes themselves: it lets an empty "" count as an argument and keeps quoted
// text that begins with a backslash from being read as a switch.
struct Token {
    std::string text;
    bool quoted = false;
};

// White space separates tokens, and a quote also ends a bare word, so a"b c" gives a and then b c.
// A quoted token with no closing quote runs to the end of the input.
std::vector<Token> tokens(std::string_view s) {
    namespace t = core_base::text;
    std::vector<Token> out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto d = t::utf8_decode(s, i);
        if (t::is_white_space(d.c)) {
            i += d.length;
            continue;
        }
        Token tok;
        if (s[i] == '"') {
            tok.quoted = true;
            ++i;
            while (i < s.size() && s[i] != '"') {
                // Only \\ and \" are escapes; any other backslash stays, so a
                // quoted Windows path keeps its separators.
                if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
                    tok.text += s[i + 1];
                    i += 2;
                    continue;
                }
                tok.text += s[i++];
            }
            if (i < s.size())
                ++i; // the closing quote
        } else {
            while (i < s.size() && s[i] != '"') {
                auto e = t::utf8_decode(s, i);
                if (t::is_white_space(e.c))
                    break;
                tok.text.append(s.substr(i, e.length));
                i += e.length;
            }
        }
        out.push_back(std::move(tok));
    }
    return out;
}

// A lone backslash has no switch letter and therefore counts as an argument.
bool is_switch(const Token& t) { return !t.quoted && t.text.size() >= 2 && t.text[0] == '\\'; }

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

} // namespace

FieldCode FieldCode::parse(std::string_view instr) {
    FieldCode fc;
    auto toks = tokens(instr);
    if (toks.empty())
        return fc;
    // Formula fields start with an equals sign: =SUM gets the name SUM, and a bare = gets an empty
    // name.
    std::string_view first = toks[0].text;
    while (!first.empty() && first.front() == '=')
        first.remove_prefix(1);
    for (char c : first)
        fc.name += ascii_upper(c);
    for (std::size_t i = 1; i < toks.size(); ++i) {
        const Token& t = toks[i];
        if (!is_switch(t)) {
            fc.args.push_back(t.text);
            continue;
        }
        // ASCII letters are lowered here, so find must be asked for the lower-case letter.
        auto d = core_base::text::utf8_decode(t.text, 1);
        char32_t c = d.c < 0x80 ? char32_t(ascii_lower(char(d.c))) : d.c;
        std::optional<std::string> arg;
        if (i + 1 < toks.size()) {
            const Token& n = toks[i + 1];
            // The following token belongs to the switch unless it is unquoted and starts with a
            // backslash. TOC \o "1-3" \h yields o with 1-3 and h without an argument.
            if (n.quoted || n.text.empty() || n.text[0] != '\\') {
                arg = n.text;
                ++i;
            }
        }
        fc.switches.emplace_back(c, std::move(arg));
    }
    return fc;
}

// Null means the switch is absent; a pointer to an empty optional means it is there without an
// argument. The first of repeated switches wins, and the pointer leads into switches, so it lasts
// only while that list is unchanged.
const std::optional<std::string>* FieldCode::find(char32_t c) const {
    for (auto& [k, v] : switches)
        if (k == c)
            return &v;
    return nullptr;
}

} // namespace scribola_engine::cmd::references
