#pragma once
// Replacement words for misspelt words of the Hunspell-checked languages.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_proof/affix.hpp"
#include "scribola_proof/lang.hpp"
#include "scribola_proof/tr.hpp"

namespace scribola_proof::cs::suggest {

// The characters that share a MAP group with c (repeats possible).
std::u32string map_alternatives(char32_t c, const std::vector<std::u32string>& map);
// Appends every variant of word with 1 to max_replaced positions replaced by
// one of their alternatives, depth first, at most 4096 entries in out.
void map_variants(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                  size_t max_replaced, std::u32string& buffer,
                  std::vector<std::pair<std::string, uint32_t>>& out);
// The half-edit distance (0 to 5) of the dictionary scan; MAP relatives and
// case differences cost 1, other edits 2.
uint32_t scan_distance(const std::u32string& a, const std::u32string& b,
                       const std::vector<std::u32string>& map);

std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);

} // namespace scribola_proof::cs::suggest

namespace scribola_proof::hr::suggest {
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
}
namespace scribola_proof::it::suggest {
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
}
namespace scribola_proof::es::suggest {
std::vector<std::string> suggest(std::string_view word, size_t limit, ProofLang lang);
}

// The Polish, Portuguese, Russian and Turkish suggesters. They have no
// candidate rules yet and suggest nothing.
namespace scribola_proof::pl::suggest {
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
}
namespace scribola_proof::pt::suggest {
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
}
namespace scribola_proof::ru::suggest {
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
}
namespace scribola_proof::tr::suggest {
std::vector<std::string> suggest_with(const TrDict& dict, std::string_view word, size_t limit);
}
