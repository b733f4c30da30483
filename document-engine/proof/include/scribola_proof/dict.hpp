#pragma once
// The built-in hyphenated English word list and the English spelling supplement.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core_base/result.hpp"

namespace scribola_proof::dict {

struct Dictionary {
    std::string text;              // all plain words, back to back
    std::vector<uint32_t> offsets; // 0, then the end of each word in text
    std::vector<uint64_t> masks;   // bit k: a break is permitted before character k

    // Reads the raw DEFLATE form: "LMHYPH1\n" then front-coded entries.
    static core_base::Result<Dictionary, std::string> from_bytes(std::string_view compressed);
    size_t size() const { return masks.size(); }
    std::string_view word(size_t i) const {
        return std::string_view(text).substr(offsets[i], offsets[i + 1] - offsets[i]);
    }
    // Binary search by bytes; the entry index of the word, or nothing.
    std::optional<size_t> find(std::string_view word) const;
};

// A stored form ("aard-vark") to its plain word and break mask.
std::pair<std::string, uint64_t> parse_hyphenated(std::string_view stored);

// The built-in list, inflated once on first use (empty when it fails to load).
const Dictionary& english();
// The supplement words, loaded once.
bool in_supplement(std::string_view word);
const std::vector<std::string>& supplement_words();
// True when the built-in list or the supplement holds the word exactly.
bool english_listed(std::string_view word);

} // namespace scribola_proof::dict
