// Croatian grammar: the shared rules, sentence capitals and repeated marks.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::hr::grammar {

namespace {

// Words that may stand twice in a row without a finding, as in "malo malo". The grammar below
// keeps only a view of this array.
const rules::List kRepeatable = {"da",   "ne",   "no",    "ha",   "aj",    "oh",  "uh",
                                     "hej",  "joj",  "hop",   "kuc",  "tik",   "tak", "bum",
                                     "malo", "brzo", "više",  "dobro", "polako"};

// Entries are lower case and have no full stop, because the set is looked up by the lower-case
// form of a word. An entry that occurs twice, such as "god" or "st", is stored once.
const rules::List kAbbreviations = {
    "npr", "itd", "itp",  "tj",   "tzv",  "odn",  "sl",   "str",  "br",   "god", "st",
    "dr",  "mr",  "prof", "doc",  "ing",  "dipl", "mag",  "univ", "g",    "god", "mj",
    "min", "sek", "čl",   "st",   "č",    "toč",  "tab",  "sl",   "sv",   "ul",  "trg",
    "pr",  "izd", "ur",   "svez", "vol",  "vid",  "usp",  "prim", "engl", "njem", "hrv",
    "lat", "tel", "mob",  "e",    "p",    "o",    "d",    "m",    "v",    "z",   "r",
    "pon", "uto", "sri",  "čet",  "pet",  "sub",  "ned",  "sij",  "velj", "ožu", "tra",
    "svi", "lip", "srp",  "kol",  "ruj",  "lis",  "stu",  "pro"};

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    // Fields not named here keep their defaults: no hook of its own, no quote offered for a comma
    // run, and the context test for the first word stays on. Every shared message is set, so no
    // shared rule is turned off.
    static const rules::Grammar g{
        .lang = ProofLang::Hr,
        .repeated_word = "Ponovljena riječ: \"{}\"",
        .repeatable = kRepeatable,
        .space_before = {"Razmak ispred interpunkcijskog znaka", false, false},
        .double_space = "Dvostruki razmak",
        .sentence_capital = "Rečenica treba započeti velikim slovom",
        .openers = U"\"'([\u2014\u201A\u201C\u00AB",
        .abbreviations = rules::WordSet(kAbbreviations),
        .repeated_punctuation = "Ponovljen interpunkcijski znak",
    };
    return g;
}

} // namespace

std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    // Splits the text itself, then goes through the overload below.
    return check_with(text, words(text), at_sentence_start);
}

std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    // The words must come from this same text, since they are ranges into it.
    return rules::check(language(), text, ws, at_sentence_start);
}

} // namespace scribola_proof::hr::grammar
