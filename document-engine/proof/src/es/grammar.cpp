// Spanish grammar: repeated words, spaces around punctuation and after the
// opening marks, double spaces, and an exclamation or question that lacks
// its opening "¡" or "¿".
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::es::grammar {

namespace {

bool is_opening(char32_t c) {
    return c == U'\u00A1' || c == U'\u00BF';
}

bool letters_or_marks(std::string_view w) {
    for (size_t i = 0; i < w.size();) {
        char32_t c = uni::next(w, i);
        if (!uni::is_letter(c) && !uni::is_mark(c))
            return false;
    }
    return true;
}

void repeated_word(std::string_view text, const std::vector<Word>& ws, ProofLang lang,
                   std::vector<Issue>& out) {
    // Without a byte from 0xCC on, the text holds no character from U+0300 on.
    const bool any_high = rules::any_byte_from(text, 0xCC);
    const char32_t* lower = uni::lower_table();
    for (size_t k = 1; k < ws.size(); ++k) {
        const Word& a = ws[k - 1];
        const Word& b = ws[k];
        std::string_view gap = text.substr(a.end, b.start - a.end);
        if (gap.empty() || !rules::only_white(gap))
            continue;
        std::string_view w1 = text.substr(a.start, a.end - a.start);
        std::string_view w2 = text.substr(b.start, b.end - b.start);
        // Words whose first letters differ in case-folded ASCII differ in
        // every composition too.
        if (uni::ascii_letter(static_cast<unsigned char>(w1[0])) &&
            uni::ascii_letter(static_cast<unsigned char>(w2[0])) && (w1[0] | 0x20) != (w2[0] | 0x20))
            continue;
        // Composition can change only a word that holds a character from
        // U+0300 on: a combining mark, but also conjoining jamo and the
        // like, which compose without being marks.
        const rules::Quick quick = rules::quick_same_lower(text, a, b, lower);
        if (quick != rules::Quick::Equal &&
            (quick == rules::Quick::Different || !rules::same_lower(w1, w2)) &&
            (!any_high || !(rules::any_byte_from(w1, 0xCC) || rules::any_byte_from(w2, 0xCC)) ||
             !rules::same_lower(uni::nfc(w1), uni::nfc(w2))))
            continue;
        if (!letters_or_marks(w1))
            continue;
        out.push_back(rules::finding(a.start, b.end, rules::fill("Palabra repetida: «{}»", w2),
                                     {std::string(w1)}, lang));
    }
}

// "¡ Hola": the opening mark and the space after it, when a word follows.
void space_after_opening(std::string_view text, ProofLang lang, std::vector<Issue>& out) {
    // Both opening marks are C2 xx.
    for (size_t s = text.find('\xC2'); s != std::string_view::npos && s + 2 < text.size();
         s = text.find('\xC2', s + 1)) {
        size_t j = s;
        char32_t c = uni::next(text, j);
        if (!is_opening(c) || j >= text.size() || text[j] != ' ')
            continue;
        size_t k = j + 1;
        while (k < text.size()) {
            size_t m = k;
            char32_t n = uni::next(text, m);
            if (!rules::is_white(n)) {
                if (rules::is_word_character(n))
                    out.push_back(rules::finding(s, j + 1, "Espacio después de un signo de apertura",
                                                 {text.substr(s, j - s) == "\u00A1" ? "¡" : "¿"},
                                                 lang));
                break;
            }
            k = m;
        }
        s = k - 1; // the white space run is passed once
    }
}

struct Range {
    size_t start, end;
};

// The white-space separated pieces that look like web or mail addresses:
// one pass that notes, within each piece, "://", "@" or a leading "www.".
std::vector<Range> protected_tokens(std::string_view text) {
    std::vector<Range> out;
    constexpr size_t none = std::string_view::npos;
    size_t start = none;
    bool hit = false;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const unsigned char b = static_cast<unsigned char>(text[i]);
        const bool white = b < 0x80 ? (++i, b == ' ' || (b >= 0x09 && b <= 0x0D))
                                    : uni::is_white_space(uni::next(text, i));
        if (white) {
            if (start != none && hit)
                out.push_back({start, at});
            start = none;
            hit = false;
            continue;
        }
        if (start == none)
            start = at;
        if (!hit)
            hit = b == '@' || (b == ':' && text.substr(at, 3) == "://") ||
                  (b == 'w' && at == start && text.substr(at, 4) == "www.");
    }
    if (start != none && hit)
        out.push_back({start, text.size()});
    return out;
}

bool is_breaker(char32_t c) {
    return c == U'\t' || c == U'\n' || c == U'\r' || c == U'!' || c == U'"' || c == U'(' ||
           c == U'?' || c == U'\u2014' || c == U'\u201C' || c == U'\u2026' || c == U'[' ||
           c == U'\u00AB';
}

// Where the clause that ends with the mark at p begins.
size_t clause_start(std::string_view text, size_t p, const std::vector<Range>& tokens, size_t t) {
    // t: the first token that ends after p, so tokens before it lie behind.
    size_t i = p;
    while (i > 0) {
        size_t j = i;
        char32_t c = uni::prev(text, j);
        while (t > 0 && tokens[t - 1].start >= i)
            --t;
        bool in_token = t > 0 && j >= tokens[t - 1].start && j < tokens[t - 1].end;
        if (in_token) {
            if ((c == U'.' || c == U'!' || c == U'?') && i == tokens[t - 1].end)
                return i;
        } else {
            if (is_opening(c) || is_breaker(c))
                return i;
            if ((c == U'.' || c == U':' || c == U';') &&
                !rules::is_word_character(rules::char_at(text, i)))
                return i;
        }
        i = j;
    }
    return 0;
}

// The character before `p`, as far as the clause rules ask: ASCII and the
// two opening marks as they are, anything else as U+FFFD.
char32_t char_before(std::string_view text, size_t p) {
    if (p == 0)
        return 0;
    const unsigned char b = static_cast<unsigned char>(text[p - 1]);
    if (b < 0x80)
        return b;
    if (p >= 2 && text[p - 2] == '\xC2' && (b == 0xA1 || b == 0xBF))
        return char32_t{b};
    return U'\uFFFD';
}

void missing_opening(std::string_view text, ProofLang lang, std::vector<Issue>& out) {
    // Without a closing mark there is nothing to find.
    if (text.find('!') == std::string_view::npos && text.find('?') == std::string_view::npos)
        return;
    std::vector<Range> tokens = protected_tokens(text);
    size_t t = 0; // the first token that doesn't end before the position
    int open = 0;
    // Only the marks matter: "!", "?" and the opening marks (C2 A1, C2 BF),
    // each of which always starts a character of its own.
    rules::scan_bytes(text, "!?\xC2", [&](size_t p) {
        const unsigned char b = static_cast<unsigned char>(text[p]);
        char32_t c = b;
        size_t next = p + 1;
        if (b == 0xC2) {
            if (next >= text.size())
                return text.size();
            const unsigned char second = static_cast<unsigned char>(text[next]);
            if (second != 0xA1 && second != 0xBF)
                return p + 1;
            c = second;
            ++next;
        }
        const char32_t prev = char_before(text, p);
        while (t < tokens.size() && tokens[t].end <= p)
            ++t;
        if (is_opening(c)) {
            if (!is_opening(prev))
                ++open;
        } else if (c == U'!' || c == U'?') {
            char32_t n = rules::char_at(text, next);
            bool has_n = next < text.size();
            bool protected_mark = t < tokens.size() && tokens[t].start <= p;
            if (prev == U'!' || prev == U'?' || (prev == U'(' && has_n && n == U')') ||
                (has_n && rules::is_word_character(n)) || protected_mark) {
                // not a clause end of its own
            } else if (open > 0) {
                --open;
            } else {
                size_t d = clause_start(text, p, tokens, t);
                while (d < p) {
                    size_t j = d;
                    if (!rules::is_white(uni::next(text, j)))
                        break;
                    d = j;
                }
                std::string_view clause = text.substr(d, next - d);
                bool letter = false;
                for (size_t i = 0; i < clause.size() && !letter;)
                    letter = uni::is_letter(uni::next(clause, i));
                if (letter) {
                    bool excl = c == U'!';
                    out.push_back(rules::finding(
                        d, next,
                        excl ? "Falta el signo de exclamación de apertura (¡)"
                             : "Falta el signo de interrogación de apertura (¿)",
                        {(excl ? std::string("¡") : std::string("¿")) + std::string(clause)}, lang));
                }
            }
        }
        return next;
    });
}

} // namespace

std::vector<Issue> check(std::string_view text, ProofLang lang) {
    return check(text, words(text), lang);
}

std::vector<Issue> check(std::string_view text, const std::vector<Word>& ws, ProofLang lang) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    repeated_word(text, ws, lang, out);
    // The findings of these begin at a space or an opening mark, each range
    // found by one rule only, so their order before the sort doesn't matter.
    rules::space_rules(text, {"Espacio antes de un signo de puntuación", true, true},
                       "Espacio doble", lang, out);
    space_after_opening(text, lang, out);
    missing_opening(text, lang, out);
    rules::sort_by_range(out);
    return out;
}

} // namespace scribola_proof::es::grammar
