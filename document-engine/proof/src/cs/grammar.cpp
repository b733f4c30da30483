// Czech grammar: repeated words, spaces before punctuation, double spaces.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::cs::grammar {

namespace {

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    static const rules::Grammar g{
        .lang = ProofLang::Cs,
        .repeated_word = "Opakované slovo: „{}“",
        .space_before = {"Mezera před interpunkcí", true, false},
        .double_space = "Dvojitá mezera",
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

} // namespace scribola_proof::cs::grammar
