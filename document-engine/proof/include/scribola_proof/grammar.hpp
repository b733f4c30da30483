#pragma once
// The grammar checkers the entry points call, one per language, and the small
// language helpers the spelling side shares with them.
//
// Each checker is a pure function of the paragraph text: it returns its
// findings (kind 1, its own language) sorted by start and end, never fails,
// and keeps no state. `sentence_start` is true when the text begins a
// sentence (false for list items), so its first word must be capitalised.
// Each takes the text's `words` too, when the caller has split them already.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scribola_proof/lang.hpp"
#include "scribola_proof/proof.hpp"

namespace scribola_proof {
std::vector<Issue> grammar_en(std::string_view text, bool sentence_start);
std::vector<Issue> grammar_en(std::string_view text, const std::vector<Word>& words,
                              bool sentence_start);
// The Italian "qual'è" / "qual'era": the correction "qual è" / "qual era"
// (the word's own letters kept), or nothing.
std::optional<std::string> qual_apostrophe(std::string_view word);
} // namespace scribola_proof

#define SCRIBOLA_PROOF_GRAMMAR_WITH(ns)                                                            \
    namespace scribola_proof::ns::grammar {                                                        \
    std::vector<Issue> check_with(std::string_view text, bool sentence_start);                     \
    std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& words,           \
                                  bool sentence_start);                                            \
    }
SCRIBOLA_PROOF_GRAMMAR_WITH(pl)
SCRIBOLA_PROOF_GRAMMAR_WITH(pt)
SCRIBOLA_PROOF_GRAMMAR_WITH(it)
SCRIBOLA_PROOF_GRAMMAR_WITH(hr)
SCRIBOLA_PROOF_GRAMMAR_WITH(tr)
SCRIBOLA_PROOF_GRAMMAR_WITH(ru)
#undef SCRIBOLA_PROOF_GRAMMAR_WITH

namespace scribola_proof::pl::grammar {
// A letter whose lower-case form is no Polish vowel (a non-letter is none).
bool is_consonant(char32_t c);
} // namespace scribola_proof::pl::grammar

namespace scribola_proof::cs::grammar {
std::vector<Issue> check(std::string_view text);
std::vector<Issue> check(std::string_view text, const std::vector<Word>& words);
}
namespace scribola_proof::id::grammar {
std::vector<Issue> check(std::string_view text);
std::vector<Issue> check(std::string_view text, const std::vector<Word>& words);
}
namespace scribola_proof::es::grammar {
std::vector<Issue> check(std::string_view text, ProofLang lang);
std::vector<Issue> check(std::string_view text, const std::vector<Word>& words, ProofLang lang);
}

namespace scribola_proof::es::voseo {
// Infinitives of which a lower-case word could be a voseo form ("tenés" -> "tener").
std::vector<std::string> infinitives(std::string_view lower_word);
} // namespace scribola_proof::es::voseo

namespace scribola_proof::ru::extra {
// The forms of a Russian base form by its declension code ("m", "f", "fia",
// "fs", "nie", "no", "adj", "ovat", "= forms...", or none).
std::vector<std::string> forms(std::string_view base, std::string_view code);
} // namespace scribola_proof::ru::extra
