// Croatian grammar: the shared rules, sentence capitals and repeated marks.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::hr::grammar {

namespace {

const rules::List kRepeatable = {"da",   "ne",   "no",    "ha",   "aj",    "oh",  "uh",
                                     "hej",  "joj",  "hop",   "kuc",  "tik",   "tak", "bum",
                                     "malo", "brzo", "više",  "dobro", "polako"};

const rules::List kAbbreviations = {
    "npr", "itd", "itp",  "tj",   "tzv",  "odn",  "sl",   "str",  "br",   "god", "st",
    "dr",  "mr",  "prof", "doc",  "ing",  "dipl", "mag",  "univ", "g",    "god", "mj",
    "min", "sek", "čl",   "st",   "č",    "toč",  "tab",  "sl",   "sv",   "ul",  "trg",
    "pr",  "izd", "ur",   "svez", "vol",  "vid",  "usp",  "prim", "engl", "njem", "hrv",
    "lat", "tel", "mob",  "e",    "p",    "o",    "d",    "m",    "v",    "z",   "r",
    "pon", "uto", "sri",  "čet",  "pet",  "sub",  "ned",  "sij",  "velj", "ožu", "tra",
    "svi", "lip", "srp",  "kol",  "ruj",  "lis",  "stu",  "pro"};

} // namespace

std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    std::vector<Issue> out;
    if (text.empty())
        return out;
    rules::repeated_word(text, ws, kRepeatable, "Ponovljena riječ: \"{}\"", ProofLang::Hr, out);
    rules::space_before_punctuation(text, {"Razmak ispred interpunkcijskog znaka", false, false},
                                    ProofLang::Hr, out);
    rules::double_space(text, "Dvostruki razmak", ProofLang::Hr, out);
    static const rules::WordSet abbreviations(kAbbreviations);
    rules::sentence_capital(text, ws,
                            {"Rečenica treba započeti velikim slovom",
                             U"\"'([\u2014\u201A\u201C\u00AB", abbreviations},
                            at_sentence_start, ProofLang::Hr, out);
    rules::repeated_punctuation(text, "Ponovljen interpunkcijski znak", "", ProofLang::Hr, out);
    rules::sort_by_range(out);
    return out;
}

} // namespace scribola_proof::hr::grammar
