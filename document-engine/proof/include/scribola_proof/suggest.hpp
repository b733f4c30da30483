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
std::u32string related_chars(char32_t c, const std::vector<std::u32string>& map);
// Appends every variant of word with 1 to max_replaced (at most 4) positions
// replaced by one of their alternatives, depth first, at most 4096 entries in
// out. Adding a diacritic costs 4, exchanging one 7, dropping one 11.
void diacritic_variants(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                        size_t max_replaced, std::u32string& buffer,
                        std::vector<std::pair<std::string, uint32_t>>& out);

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

// Polish and Portuguese: the staged routine with their own tables.
namespace scribola_proof::pl::suggest {
// The Polish variant walk is the shared diacritic walk: its costs are the Polish ones.
using cs::suggest::diacritic_variants;
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
} // namespace scribola_proof::pl::suggest
namespace scribola_proof::pt::suggest {
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
}

// Russian: sound-alike letters, spelling rules, splits, edits, then stems
// that sound alike.
namespace scribola_proof::ru::suggest {
// The letters sharing a sound group with c, sorted, without repeats.
std::u32string confusable_letters(char32_t c);
// The first letter of the first sound group holding the lower-cased c.
char32_t sound_class(char32_t c);
// Up to three letters replaced by their alternatives (е/ё cost 3, others 7),
// at most 4096 entries in out.
void letter_variants(const std::u32string& word, const std::vector<std::u32string>& alternatives,
                     std::vector<std::pair<std::string, uint32_t>>& out);
// The stems that sound most like the lower-case word, best first, with scores.
std::vector<std::pair<uint32_t, std::string>> scan(std::string_view lower, const AffixDict& dict);
std::vector<std::string> suggest_in(const AffixDict& dict, std::string_view word, size_t limit);
} // namespace scribola_proof::ru::suggest

namespace scribola_proof::tr::suggest {
// A suggestion in the casing of the word written: all capitals by the plain
// mapping, a leading capital by the Turkish one.
std::string match_case(std::string_view written, std::string_view candidate);
std::vector<std::string> suggest_with(const TrDict& dict, std::string_view word, size_t limit);
} // namespace scribola_proof::tr::suggest
