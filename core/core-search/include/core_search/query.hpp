#pragma once
// What the user typed into a search box, as terms: plain words (each a
// prefix of an indexed word), quoted phrases, and "key:value" filters whose
// key is kept folded.
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace core_search::query {

// A typed word after cleaning: letters, digits, "-", ".", "@" and "_" as
// typed; matched as a prefix.
struct Word {
    std::string text;
    bool operator==(const Word&) const = default;
};
// The words of a quoted part, as typed; matched exactly, in order.
struct Phrase {
    std::vector<std::string> words;
    bool operator==(const Phrase&) const = default;
};
using Term = std::variant<Word, Phrase>;

struct Query {
    std::vector<Term> terms;
    std::vector<std::pair<std::string, Term>> filters; // (folded key, value)

    // Any text is a query; a blank one has no terms.
    static Query parse(std::string_view text);
    bool empty() const { return terms.empty() && filters.empty(); }
    bool operator==(const Query&) const = default;
};

} // namespace core_search::query
