// Indonesian grammar: the shared rules; a repeated word is first offered as
// the hyphenated plural ("anak anak" -> "anak-anak").
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::id::grammar {

std::vector<Issue> check(std::string_view text) {
    return check(text, words(text));
}

std::vector<Issue> check(std::string_view text, const std::vector<Word>& ws) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    rules::repeated_word(text, ws, {}, "Kata berulang: “{}”", ProofLang::Id, out,
                         true);
    rules::space_before_punctuation(text, {"Spasi sebelum tanda baca", true, false}, ProofLang::Id,
                                    out);
    rules::double_space(text, "Spasi ganda", ProofLang::Id, out);
    rules::sort_by_range(out);
    return out;
}

} // namespace scribola_proof::id::grammar
