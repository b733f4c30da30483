#pragma once
// The comparison form of texts and their words: folded texts are equal when
// the originals differ only in case, diacritics or compatibility forms.
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace core_search::query {
struct Query;
}

namespace core_search::fold {

// Compatibility decomposition, combining marks dropped, every character in
// its full lower-case mapping.
std::string fold(std::string_view text);

// A word of a text and where it stands (byte offsets into the text).
struct Word {
    std::size_t start = 0;
    std::size_t end = 0;
    std::string_view text;
    bool operator==(const Word&) const = default;
};

// The segments between Unicode word boundaries that hold a letter or digit.
std::vector<Word> words(std::string_view text);

// The byte ranges of the words of `text` that the query matches, in order:
// a typed word marks the words it begins, a phrase's words mark whole words.
std::vector<std::pair<std::size_t, std::size_t>> highlight(std::string_view text, const query::Query& query);

} // namespace core_search::fold
