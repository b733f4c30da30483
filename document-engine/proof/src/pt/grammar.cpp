// Portuguese grammar: the shared rules, sentence capitals and repeated marks.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::pt::grammar {

namespace {

// Entries are lowercase and reach the shared rules as the `repeatable` list, beside the message
// for a repeated word.
const rules::List kRepeatable = {
    "sim", "não", "ora", "olha", "já",   "bem",  "muito", "vai",  "lá",    "cá",
    "aí",  "ha",  "he",  "hi",   "oh",   "ah",   "ai",    "ui",   "uf",    "uxa",
    "oba", "viva", "psiu", "olá", "tchau", "xau", "adeus", "devagar"};

// Entries are lowercase and carry no final dot, while inner dots stay, as in "s.a" and "d.c".
// language() turns the list into a WordSet.
const rules::List kAbbreviations = {
    "etc", "ex",  "pág", "págs", "séc",  "sécs", "fl",  "av",  "vol", "p",   "pp",  "ed",
    "tel", "min", "max", "art",  "par",  "prof", "profa", "dr", "dra", "sr",  "sra", "srta",
    "eng", "arq", "op",  "cit",  "cf",   "ibid", "id",  "vide", "seg", "ter", "qua", "qui",
    "sex", "sáb", "dom", "jan",  "fev",  "mar",  "abr", "mai", "jun", "jul", "ago", "set",
    "out", "nov", "dez", "s.a",  "d.c",  "a.c",  "pg",  "ref", "cod", "dept", "univ", "inst",
    "lat", "ing", "esp", "fr",   "it",   "al",   "obs", "att", "obs"};

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    // A function-local static is initialised once, even when several threads make the first call
    // together. Later calls return a reference to the same object, so none of them pays for
    // building the word set again.
    static const rules::Grammar g{
        .lang = ProofLang::Pt,
        .repeated_word = "Palavra repetida: \"{}\"",
        .repeatable = kRepeatable,
        .space_before = {"Espaço antes da pontuação", false, false},
        .double_space = "Espaço duplo",
        .sentence_capital = "Letra maiúscula no início da frase",
        .openers = U"\"'([\u2014\u201A\u201C\u00AB",
        .abbreviations = rules::WordSet(kAbbreviations),
        .repeated_punctuation = "Sinal repetido",
    };
    return g;
}

} // namespace

// Splits the text itself, for callers that have no word list yet, then forwards to the overload
// below.
std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

// `ws` has to be the split of this same `text`, as the overload above passes it.
std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    return rules::check(language(), text, ws, at_sentence_start);
}

} // namespace scribola_proof::pt::grammar
