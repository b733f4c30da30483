#pragma once
// Private word tests of the entry points.
#include <string>
#include <string_view>
#include <vector>

#include "scribola_proof/affix.hpp"
#include "scribola_proof/lang.hpp"

namespace scribola_proof {

// False while the user has neither added nor ignored a word: callers skip
// building the key of is_user_word.
bool has_user_words();
bool is_english_word(std::string_view word);
std::vector<std::string> english_suggest_in(std::string_view word, size_t limit, ProofLang lang);
std::string match_case(std::string_view typed, std::string_view suggestion);
std::vector<std::string> split_at_hyphens(std::string_view word);

// Hyphenated-part tests: true when some part is misspelled.
bool spanish_part_fails(const std::vector<std::string>& parts, const AffixDict& dict,
                        ProofLang lang);
bool italian_part_fails(const std::vector<std::string>& parts, const AffixDict& dict);
bool indonesian_part_fails(const std::vector<std::string>& parts, const AffixDict& dict,
                           bool ignore_uppercase);

} // namespace scribola_proof
