#pragma once
// Helpers shared by the proofing tests: temporary folders, files and the
// dictionaries built from small texts.
#include <algorithm>
#include <string>
#include <vector>

#include "test_peer/support.hpp"

namespace scribola_proof {

using test_peer::read_file;
using test_peer::TempDir;
using test_peer::write_file;

// Whether a list of suggestions holds the word.
inline bool has(const std::vector<std::string>& list, const std::string& word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

} // namespace scribola_proof

#include "scribola_proof/affix.hpp"

namespace scribola_proof {

// A dictionary from small affix and word texts (an empty one when they do not build).
inline AffixDict dict_from(const std::string& aff, const std::string& dic) {
    auto built = AffixDict::from_hunspell(aff, dic, {});
    if (!built)
        return AffixDict();
    AffixDict d = std::move(built.value());
    return d;
}

} // namespace scribola_proof
