/*
 * Turns typed search text into a Query that Index::expression later makes into a match expression.
 * Parsing walks one shrinking view from left to right, taking an optional key, then a quoted
 * phrase or a bare word. Nothing is reported as an error: a piece that leaves no searchable text
 * is dropped.
 */
#include "core_search/query.hpp"

#include "core_search/fold.hpp"
#include "unicode.hpp"

namespace core_search::query {

namespace {

std::string_view trim_start(std::string_view s) {
    std::size_t at = 0;
    while (at < s.size()) {
        const auto d = core_base::text::utf8_decode(s, at);
        if (!d.valid || !core_base::text::is_white_space(d.c))
            break;
        at += d.length;
    }
    return s.substr(at);
}

// Where the first white space is, or the end.
std::size_t white_space_at(std::string_view s) {
    // Invalid bytes count as part of the word, and a decoded length of 0 still moves on by one, so
    // the loop ends.
    std::size_t found = s.size();
    std::size_t at = 0;
    while (at < s.size()) {
        const auto d = core_base::text::utf8_decode(s, at);
        if (d.valid && core_base::text::is_white_space(d.c)) {
            found = at;
            break;
        }
        at += d.length ? d.length : 1;
    }
    return found;
}

bool all_alphabetic(std::string_view s) {
    bool all = true;
    unicode::each_char(s, [&](char32_t c, std::size_t, std::size_t) { all = all && unicode::alphabetic(c); });
    return all;
}

// A word token cleaned: trailing stars go, then only letters, digits and
// "-", ".", "@", "_" stay.
std::string cleaned(std::string_view token) {
    while (!token.empty() && token.back() == '*')
        token.remove_suffix(1);
    std::string out;
    unicode::each_char(token, [&](char32_t c, std::size_t at, std::size_t n) {
        if (unicode::alphanumeric(c) || c == '-' || c == '.' || c == '@' || c == '_')
            out.append(token.substr(at, n));
    });
    return out;
}

} // namespace

Query Query::parse(std::string_view text) {
    Query q;
    std::string_view rest = trim_start(core_base::text::trim_white_space(text));
    while (!rest.empty()) {
        std::optional<std::string> key;
        // The first colon may lie far ahead, but a space, digit or quote before it fails the
        // letters test: "from:anna" has a key, "at 12:30" has none.
        const std::size_t colon = rest.find(':');
        if (colon != std::string_view::npos && colon > 0 && all_alphabetic(rest.substr(0, colon))) {
            // Index::expression compares this key with the field aliases exactly, so an alias must
            // be in folded form to match.
            key = fold::fold(rest.substr(0, colon));
            rest = trim_start(rest.substr(colon + 1));
            if (rest.empty())
                break;
        }
        std::optional<Term> term;
        if (rest.front() == '"') {
            const std::size_t close = rest.find('"', 1);
            // An unclosed quote takes all the remaining text as its phrase.
            const std::string_view content =
                rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            Phrase phrase;
            for (const fold::Word& w : fold::words(content))
                phrase.words.emplace_back(w.text);
            if (!phrase.words.empty())
                term = std::move(phrase);
            rest = close == std::string_view::npos ? std::string_view() : trim_start(rest.substr(close + 1));
        } else {
            // The rest never starts with white space here, so the end is at least 1 and each pass
            // consumes something.
            const std::size_t end = white_space_at(rest);
            std::string word = cleaned(rest.substr(0, end));
            if (!word.empty())
                term = Word{std::move(word)};
            rest = trim_start(rest.substr(end));
        }
        if (!term)
            continue;
        // A key holds for one term only: "from:anna smith" gives a filter on anna and a plain term
        // smith.
        if (key)
            q.filters.emplace_back(std::move(*key), std::move(*term));
        else
            q.terms.push_back(std::move(*term));
    }
    return q;
}

} // namespace core_search::query
