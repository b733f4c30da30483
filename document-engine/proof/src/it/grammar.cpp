// Italian grammar: the shared rules, sentence capitals, doubled marks and the
// usual apostrophe and accent mistakes ("po'", "qual è", "È", "un amica").
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::it::grammar {

namespace {

// Handed to the shared rules as the words that may stand twice in a row, such as "piano piano" or
// "via via". Entries are in lower case, accents included.
const rules::List kRepeatable = {
    "sì",    "no",    "piano", "bene",  "male",   "ecco",   "oh",    "ah",    "eh",
    "mh",    "bah",   "ehi",   "urrà",  "evviva", "ciao",   "addio", "adagio", "forte",
    "lento", "chiaro", "pian", "poco",  "quasi",  "presto", "subito", "zitto", "via",
    "così",  "tanto", "molto", "pure",  "dai",    "su",     "avanti", "basta", "aiuto"};

// Entries are in lower case and carry no dot, inner dots included: "dott.ssa" stands here as
// "dottssa". A new entry should be written the same way.
const rules::List kAbbreviations = {
    "ecc",   "es",      "dott",   "prof", "profssa", "ing",   "avv",   "sig",  "sigg",  "sigra",
    "sigr",  "geom",    "rag",    "dottssa", "avvoc", "pag",  "pagg",  "tel",  "art",   "artt",
    "fig",   "figg",    "vol",    "voll", "ed",      "sez",   "cap",   "capp", "par",   "n",
    "num",   "vs",      "cfr",    "cfrt", "op",      "cit",   "ibid",  "sez",  "all",   "tav",
    "pag",   "ditta",   "soc",    "spa",  "srl",     "on",    "sen",   "spett", "eg",   "ca",
    "v",     "vv",      "sec",    "min",  "max",     "lun",   "mar",   "mer",  "gio",   "ven",
    "sab",   "dom",     "gen",    "feb",  "mar",     "apr",   "mag",   "giu",  "lug",   "ago",
    "set",   "ott",     "nov",    "dic",  "genn",    "febb",  "sett",  "dottor", "professor",
    "cav",   "commend", "mons",   "fr",   "suor",    "s",     "ss",    "b",    "beato"};

// Used in both directions: "un'amico" loses its apostrophe, "un amica" gains one. Heads are
// compared after lowering, so they stay in lower case here. The "un amica" loop filters on a last
// "un" and on at most 7 bytes ("ciascun", "qualcun") before it looks in this list; a head that
// breaks either condition would not be found there.
const rules::List kElisionHeads = {"un", "alcun", "nessun", "ciascun", "qualcun"};
// Nouns in -o that keep the apostrophe after "un", so "un'eco" and "un'auto" bring no finding
// although they end like masculine nouns.
const rules::List kApostropheNouns = {"eco", "auto", "ecografo", "autoradio"};

bool is_apostrophe(char32_t c) {
    return c == U'\'' || c == U'\u2019';
}

// Expects lower-case input, since the capitals are not in the set. "h" counts as a vowel because
// it is silent in Italian: "ha" starts with a vowel sound.
bool starts_with_vowel(std::string_view w) {
    return !w.empty() && std::u32string_view(U"aeiouhàèéìòóù").find(rules::char_at(w, 0)) !=
                             std::u32string_view::npos;
}

// A capital, digit, hyphen or second apostrophe makes this false, which keeps names such as
// "Antonio" out of the apostrophe rules. An empty view gives true, so callers have to rule that
// out themselves.
bool all_lower_letters(std::string_view w) {
    for (size_t i = 0; i < w.size();) {
        char32_t c = uni::next(w, i);
        if (!uni::is_letter(c) || !uni::is_lower_ch(c))
            return false;
    }
    return true;
}

// The offsets of a word count bytes of the text it was cut from, and the view points into that
// same text.
std::string_view piece(std::string_view text, const Word& w) {
    return text.substr(w.start, w.end - w.start);
}

// ",,", "..", ";;", "::", "??" and "!!", each pair once (",,,," is two), an
// ellipsis left alone. A position begins at most one kind of pair, so one
// scan finds what a search per kind would, in the order the sort gives.
void doubled_punctuation(std::string_view text, std::vector<Issue>& out) {
    // The callback returns the position to go on from. For "a,,b" it is called at p = 1, reports
    // bytes 1 to 3 with "," as the replacement, and returns 3, so the second comma does not start
    // another pair. A mixed pair such as "?!" is no match and moves on by one byte.
    rules::scan_bytes(text, ",.;:?!", [&](size_t p) {
        if (p + 1 >= text.size() || text[p + 1] != text[p])
            return p + 1;
        bool ellipsis = text[p] == '.' && p + 2 < text.size() && text[p + 2] == '.';
        if (!ellipsis)
            out.push_back(rules::finding(p, p + 2, "Punteggiatura doppia",
                                         {std::string(1, text[p])}, ProofLang::It));
        return p + 2;
    });
}



// The argument a is the byte offset of the apostrophe inside the word. For "un'amico" it is 2: the
// head is "un", the tail "amico", and the suggestion "un amico". The final -o stands in for the
// masculine gender, so a noun such as "un'amica" passes untouched.
void elided_masculine(std::string_view text, const Word& w, size_t a, std::vector<Issue>& out) {
    std::string_view word = piece(text, w);
    std::string_view head = word.substr(0, a);
    // The plain apostrophe takes one byte in UTF-8, the curly one three. The caller has already
    // checked that one of these two stands at this offset.
    std::string_view tail = word.substr(a + (word[a] == '\'' ? 1 : 3));
    if (!rules::in_list(kElisionHeads, uni::to_lower(head)) || tail.empty() ||
        !all_lower_letters(tail) || !starts_with_vowel(tail) || !tail.ends_with('o') ||
        rules::in_list(kApostropheNouns, tail)) {
        return;
    }
    out.push_back(rules::finding(
        w.start, w.end, rules::fill("Davanti a un nome maschile «{}» non vuole l'apostrofo", head),
        {std::string(head) + " " + std::string(tail)}, ProofLang::It));
}

void word_rules(std::string_view text, const std::vector<Word>& ws, std::vector<Issue>& out) {
    // "po'", "qual'è" and "E'" for "È", in one pass: a word is at most one
    // of them, and only short words and those beginning with "q" can be.
    for (const Word& w : ws) {
        // Sizes are in bytes: "pò" has 3 because of its accent, so 3 is the limit for the short
        // words. "qual'è" has 7 bytes and comes in through the "q" test instead.
        const size_t size = w.end - w.start;
        // Setting bit 0x20 lowers an ASCII letter, so "Q" and "q" both pass. This is a cheap
        // filter; qual_apostrophe does the exact test.
        const bool q_word = size >= 6 && (text[w.start] | 0x20) == 'q';
        if (size > 3 && !q_word)
            continue;
        std::string_view word = piece(text, w);
        std::string_view sugg;
        // The apostrophe may lie just outside the word, so the character behind it is looked at
        // before "po" is reported; otherwise a correct "po'" would be flagged.
        if (word == "po" && !is_apostrophe(rules::char_at(text, w.end)))
            sugg = "po'";
        else if (word == "pò")
            sugg = "po'";
        else if (word == "Pò")
            sugg = "Po'";
        if (!sugg.empty())
            out.push_back(rules::finding(w.start, w.end,
                                         "Si scrive «po'», con l'apostrofo e senza accento",
                                         {std::string(sugg)}, ProofLang::It));
        if (q_word) {
            if (auto fixed = qual_apostrophe(word))
                out.push_back(rules::finding(w.start, w.end, "«Qual è» si scrive senza apostrofo",
                                             {*fixed}, ProofLang::It));
        }
        if (word != "E")
            continue;
        size_t after = w.end;
        if (after >= text.size())
            continue;
        // uni::next moves a_end past the apostrophe, whichever form it has. The finding then
        // covers the letter and the apostrophe, and "È" replaces both.
        size_t a_end = after;
        if (!is_apostrophe(uni::next(text, a_end)))
            continue;
        // "E'" has to be followed by white space or the end of the text. In "E'vero" the
        // apostrophe touches the next word and nothing is reported.
        if (a_end < text.size() && !rules::is_white(rules::char_at(text, a_end)))
            continue;
        // A quote mark before the letter means that the letter itself is quoted, as in 'E', and
        // the mark after it closes the quotation.
        char32_t before = rules::char_before(text, w.start);
        if (before == U'\'' || before == U'\u2019' || before == U'\u2018')
            continue;
        out.push_back(rules::finding(w.start, a_end,
                                     "«È» si scrive con l'accento, non con l'apostrofo", {"È"},
                                     ProofLang::It));
    }
    // "un'amico": the words are reached from the text's apostrophes, each
    // word from its first one, in the order of the words.
    size_t k = 0;
    rules::scan_bytes(text, "'\xE2", [&](size_t p) {
        // The byte E2 begins many three-byte characters, such as dashes and curly quotes. Unless
        // 80 99 follows, which makes the curly apostrophe, the scan steps on.
        if (text[p] == '\xE2' &&
            !(p + 2 < text.size() && text[p + 1] == '\x80' && text[p + 2] == '\x99'))
            return p + 1;
        // Both the apostrophes and the words run forward, so k is not set back and the whole scan
        // takes one pass over the words.
        while (k < ws.size() && ws[k].end <= p)
            ++k;
        if (k == ws.size())
            return text.size();
        const Word& w = ws[k];
        // The apostrophe lies between words, as an opening quote does. k stays where it is,
        // because the word ahead may still hold an apostrophe of its own.
        if (w.start > p)
            return p + 1;
        // The word is used up and the scan resumes at its end, so a second apostrophe in the same
        // word is not examined.
        ++k;
        elided_masculine(text, w, p - w.start, out);
        return w.end;
    });
    // "un amica"
    for (size_t k = 1; k < ws.size(); ++k) {
        std::string_view w1 = piece(text, ws[k - 1]);
        // Every head ends in "un", which only "un" and "UN" (and the mixed
        // forms) lower to: few words do, so this goes first.
        if (w1.size() < 2 || (w1[w1.size() - 1] | 0x20) != 'n' || (w1[w1.size() - 2] | 0x20) != 'u')
            continue;
        // The cheap tests come first: the ending and the gap, which must be one plain space. A
        // line break, a comma or two spaces between the words rules the pair out.
        std::string_view w2 = piece(text, ws[k]);
        if (w1.size() > 7 || !w2.ends_with('a') ||
            text.substr(ws[k - 1].end, ws[k].start - ws[k - 1].end) != " ")
            continue;
        if (w1.size() > 7 || !w2.ends_with('a') || !rules::in_list(kElisionHeads, uni::to_lower(w1)) || !all_lower_letters(w2) ||
            !starts_with_vowel(w2) || uni::length(w2) < 2 || !w2.ends_with('a')) {
            continue;
        }
        // Many nouns in -a are masculine, and for these "un" without an apostrophe is right. The
        // endings are a rough guide to them: "un artista" is passed over through "ista", "un
        // enigma" through "ma". "un amica" matches none and becomes "un'amica".
        auto ends = [&](rules::List l) {
            for (std::string_view e : l) {
                if (w2.ends_with(e))
                    return true;
            }
            return false;
        };
        // The cases are split by the length of the second word in bytes. A word of three bytes can
        // match the short endings, while "alfa" and "omega" are compared whole, so that longer
        // words ending in the same letters are not excepted with them.
        bool excepted;
        if (w2.size() == 2)
            excepted = w2 == "ha";
        else if (w2.size() == 3)
            excepted = ends({"ita", "ota", "eta", "ma"}) || w2 == "una";
        else
            excepted = ends({"ista", "ita", "ota", "cida", "ma", "eta"}) ||
                       (w2.size() == 4 && (w2 == "arca" || w2 == "alfa")) ||
                       (w2.size() >= 5 && (ends({"nauta", "iatra", "arca"}) || w2 == "omega" ||
                                           w2 == "acrobata" || w2 == "autodidatta"));
        if (excepted)
            continue;
        out.push_back(rules::finding(
            ws[k - 1].start, ws[k].end,
            rules::fill("Davanti a un nome femminile si scrive «{}'», con l'apostrofo", w1),
            {std::string(w1) + "'" + std::string(w2)}, ProofLang::It));
    }
}

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    static const rules::Grammar g{
        .lang = ProofLang::It,
        .repeated_word = "Parola ripetuta: \"{}\"",
        .repeatable = kRepeatable,
        .space_before = {"Spazio prima della punteggiatura", false, false},
        .double_space = "Spazio doppio",
        .sentence_capital = "Maiuscola a inizio frase",
        .openers = U"\"'([\u00AB\u201C\u2014",
        .abbreviations = rules::WordSet(kAbbreviations),
        .first_word_context = false,
        .own = [](std::string_view text, const std::vector<Word>& ws, bool, std::vector<Issue>& out) {
            // Both rules append to out and neither depends on the start of a sentence, so the flag
            // is left unnamed.
            doubled_punctuation(text, out);
            word_rules(text, ws, out);
        },
    };
    return g;
}

} // namespace

std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

// ws has to come from the same text: the rules cut the text by its offsets, and they walk the
// words in ascending order.
std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    return rules::check(language(), text, ws, at_sentence_start);
}

} // namespace scribola_proof::it::grammar
