// Indonesian grammar: the shared rules; a repeated word is first offered as
// the hyphenated plural ("anak anak" -> "anak-anak").
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::id::grammar {

namespace {

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    static const rules::Grammar g{
        .lang = ProofLang::Id,
        .repeated_word = "Kata berulang: “{}”",
        .hyphenated = true,
        .space_before = {"Spasi sebelum tanda baca", true, false},
        .double_space = "Spasi ganda",
    };
    return g;
}

} // namespace

std::vector<Issue> check(std::string_view text) {
    return check(text, words(text));
}

std::vector<Issue> check(std::string_view text, const std::vector<Word>& ws) {
    return rules::check(language(), text, ws, false);
}

} // namespace scribola_proof::id::grammar
