// Portuguese grammar: the shared rules, sentence capitals and repeated marks.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::pt::grammar {

namespace {

const rules::List kRepeatable = {
    "sim", "não", "ora", "olha", "já",   "bem",  "muito", "vai",  "lá",    "cá",
    "aí",  "ha",  "he",  "hi",   "oh",   "ah",   "ai",    "ui",   "uf",    "uxa",
    "oba", "viva", "psiu", "olá", "tchau", "xau", "adeus", "devagar"};

const rules::List kAbbreviations = {
    "etc", "ex",  "pág", "págs", "séc",  "sécs", "fl",  "av",  "vol", "p",   "pp",  "ed",
    "tel", "min", "max", "art",  "par",  "prof", "profa", "dr", "dra", "sr",  "sra", "srta",
    "eng", "arq", "op",  "cit",  "cf",   "ibid", "id",  "vide", "seg", "ter", "qua", "qui",
    "sex", "sáb", "dom", "jan",  "fev",  "mar",  "abr", "mai", "jun", "jul", "ago", "set",
    "out", "nov", "dez", "s.a",  "d.c",  "a.c",  "pg",  "ref", "cod", "dept", "univ", "inst",
    "lat", "ing", "esp", "fr",   "it",   "al",   "obs", "att", "obs"};

} // namespace

std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    rules::repeated_word(text, ws, kRepeatable, "Palavra repetida: \"{}\"", ProofLang::Pt, out);
    rules::space_before_punctuation(text, {"Espaço antes da pontuação", false, false},
                                    ProofLang::Pt, out);
    rules::double_space(text, "Espaço duplo", ProofLang::Pt, out);
    static const rules::WordSet abbreviations(kAbbreviations);
    rules::sentence_capital(text, ws,
                            {"Letra maiúscula no início da frase",
                             U"\"'([\u2014\u201A\u201C\u00AB", abbreviations},
                            at_sentence_start, ProofLang::Pt, out);
    rules::repeated_punctuation(text, "Sinal repetido", "", ProofLang::Pt, out);
    rules::sort_by_range(out);
    return out;
}

} // namespace scribola_proof::pt::grammar
