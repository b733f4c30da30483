// Czech grammar: repeated words, spaces before punctuation, double spaces.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::cs::grammar {

std::vector<Issue> check(std::string_view text) {
    return check(text, words(text));
}

std::vector<Issue> check(std::string_view text, const std::vector<Word>& ws) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    rules::repeated_word(text, ws, {}, "Opakované slovo: „{}“", ProofLang::Cs, out);
    rules::space_before_punctuation(text, {"Mezera před interpunkcí", true, false}, ProofLang::Cs,
                                    out);
    rules::double_space(text, "Dvojitá mezera", ProofLang::Cs, out);
    rules::sort_by_range(out);
    return out;
}

} // namespace scribola_proof::cs::grammar
