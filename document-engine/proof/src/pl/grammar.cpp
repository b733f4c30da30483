// Polish grammar: the shared rules, sentence capitals, the comma before a
// subordinate clause, "we" and "ze", and repeated marks.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::pl::grammar {

namespace {

// Words that Polish doubles for emphasis or as sounds, as in "bardzo bardzo" or "puk puk". They go
// to the shared rules beside the message for repeated words.
const rules::List kRepeatable = {"to",  "tak", "nie", "no",  "ha",  "he",    "hi",
                                     "hej", "oj",  "aj",  "ej",  "ach", "och",   "ech",
                                     "puk", "hop", "bum", "cyk", "tik", "pa",    "fiu",
                                     "la",  "bardzo", "dawno", "daleko", "długo"};

// Stored in lower case and without the full stop. A stop after one of these need not end a
// sentence, so the word after it may rightly start with a small letter.
const rules::List kAbbreviations = {
    "np",    "itd",  "itp",  "tzn",   "tj",   "tzw",  "ok",   "ul",    "al",    "pl",   "os",
    "in",    "wg",   "zob",  "por",   "str",  "ss",   "nr",   "pkt",   "ust",   "art",  "par",
    "rozdz", "tab",  "rys",  "il",    "przyp", "red", "wyd",  "oprac", "tłum",  "cyt",  "jw",
    "ds",    "im",   "ks",   "św",    "bł",   "prof", "dr",   "doc",   "hab",   "inż",  "mgr",
    "lek",   "płk",  "gen",  "mjr",   "kpt",  "ppłk", "sierż", "szer", "kmdr",  "adm",  "abp",
    "bp",    "br",   "ub",   "bm",    "pn",   "płd",  "płn",  "wsch",  "zach",  "gł",   "godz",
    "min",   "sek",  "tys",  "mln",   "mld",  "zł",   "gr",   "kg",    "dag",   "mies", "tyg",
    "pon",   "wt",   "śr",   "czw",   "pt",   "sob",  "niedz", "sty",  "lut",   "mar",  "kwi",
    "cze",   "lip",  "sie",  "wrz",   "paź",  "lis",  "gru",  "ang",   "niem",  "franc", "łac",
    "ros",   "wł",   "hiszp", "pol",  "lit",  "dosł", "przen", "pot",  "zdrob", "fot",  "ryc",
    "tel",   "kom",  "ew",   "ob",    "obyw", "pp",   "zm",   "ur",    "ca",    "vs",   "etc",
    "cdn",   "dot",  "wz",   "zw",    "zał",  "cz",   "rr",   "ww",    "jęz",   "jun",  "sen",
    "mec",   "red",  "dyr",  "kier",  "proc", "poj",  "lp",   "lm",    "zaw",   "woj",  "pow",
    "gm",    "wsp",  "nast", "poprz", "ang",  "fr"};

// Words that open a subordinate clause and so usually follow a comma. They are compared as written
// in the text, so a capitalised "Który" is passed over.
const rules::List kCommaWords = {"że",     "aby",    "lecz",    "gdyż",    "żeby",
                                     "gdyby",  "jeśli",  "jeżeli",  "ponieważ", "który",
                                     "która",  "które",  "której",  "którą",   "którym",
                                     "którzy", "którego", "któremu", "których", "którymi"};

// Words after which a comma word needs no comma, because the two form one link ("mimo że",
// "dlatego że") or the first one joins the clauses itself ("i który"). The previous word is put in
// lower case before the lookup, so the entries must be in lower case too.
const rules::List kNoComma = {
    "i",        "a",          "oraz",     "lub",         "albo",     "ani",       "czy",
    "bądź",     "ale",        "lecz",     "bo",          "że",       "aby",       "żeby",
    "by",       "niż",        "jak",      "jako",        "niby",     "tylko",     "nawet",
    "właśnie",  "zwłaszcza",  "szczególnie", "głównie",  "częściowo", "jedynie",  "wyłącznie",
    "chyba",    "mianowicie", "przynajmniej", "również", "także",    "też",       "dopiero",
    "jeszcze",  "już",        "zaś",      "więc",        "zatem",    "toteż",     "przecież",
    "chociaż",  "choć",       "choćby",   "gdy",         "kiedy",    "jeśli",     "jeżeli",
    "gdyby",    "skoro",      "zanim",    "dopóki",      "póki",     "aż",        "co",
    "tak",      "mimo",       "pomimo",   "wtedy",       "teraz",    "dziś",      "dzisiaj",
    "podczas",  "tym",        "bardziej", "warunkiem",   "wypadek",  "zamiast",   "byle",
    "lada",     "wiadomo",    "obojętnie", "jedno",      "wszystkim", "może",     "pewnie",
    "prawdopodobnie", "zapewne", "dlatego", "tyle",      "dość",     "ponieważ",  "gdyż",
    "lecz",     "albowiem",   "oto",      "no"};

// These matter only before the forms of "który": in "dom, w którym" the comma stands before the
// preposition, so none belongs between the two words. Before "że" or "aby" the list is not asked.
const rules::List kPrepositions = {
    "w",        "we",       "z",         "ze",       "na",         "do",      "od",
    "ode",      "o",        "u",         "po",       "za",         "przed",   "przede",
    "przez",    "przeze",   "przy",      "nad",      "nade",       "pod",     "pode",
    "dla",      "bez",      "beze",      "ku",       "między",     "pomiędzy", "wśród",
    "spośród",  "spod",     "spoza",     "sprzed",   "znad",       "zza",     "poza",
    "ponad",    "poprzez",  "dzięki",    "według",   "wobec",      "oprócz",  "prócz",
    "obok",     "koło",     "około",     "wokół",    "dookoła",    "naprzeciw", "naprzeciwko",
    "wzdłuż",   "wewnątrz", "zewnątrz",  "względem", "przeciw",    "przeciwko", "wbrew",
    "wskutek",  "śród",     "wedle",     "pośród",   "ponad",      "niedaleko", "blisko"};

// Reports a comma word that follows another word with just blanks between them. In "Wiem że" the
// finding runs from byte 4, the end of "Wiem", to byte 8, and its replacement ", że" also takes
// the place of the old space. The first word of the text has nothing before it and is not tested.
void missing_comma(std::string_view text, const std::vector<Word>& ws, std::vector<Issue>& out) {
    for (size_t k = 1; k < ws.size(); ++k) {
        const Word& p = ws[k - 1];
        const Word& w = ws[k];
        // Lengths here are in bytes: "że" takes three, which is why the limit below is 3, and \xC5
        // is the first byte of ż in UTF-8. A new comma word with another first letter needs its
        // first byte in that set, or it will not be found.
        std::string_view word = text.substr(w.start, w.end - w.start);
        // Every comma word begins with a, g, j, k, l, p or ż.
        if (word.size() < 3 || std::string_view("agjklp\xC5").find(word[0]) == std::string_view::npos ||
            !rules::in_list(kCommaWords, word))
            continue;
        // Anything but blanks in the gap, such as a comma already there, ends the test. The
        // previous word must consist of letters, so a number or a hyphenated word before the comma
        // word gives no finding.
        std::string_view gap = text.substr(p.end, w.start - p.end);
        std::string_view prev = text.substr(p.start, p.end - p.start);
        if (gap.empty() || !rules::only_spaces_nbsp(gap) || !rules::all_letters(prev))
            continue;
        std::string lower = uni::to_lower(prev);
        if (rules::in_list(kNoComma, lower))
            continue;
        // The prefix covers the whole "który" family in the list, as its entries share these four
        // letters.
        if (word.starts_with("któr") && rules::in_list(kPrepositions, lower))
            continue;
        out.push_back(rules::finding(p.end, w.end, rules::fill("Brak przecinka przed „{}”", word),
                                     {", " + std::string(word)}, ProofLang::Pl));
    }
}

// Finds "w" and "z" where the next word calls for "we" or "ze": "w Wrocławiu" becomes "we
// Wrocławiu", since it begins with w and another consonant, and "z mną" becomes "ze mną". Before
// "wodzie" a vowel follows the w, so "w" stays.
void we_ze(std::string_view text, const std::vector<Word>& ws, std::vector<Issue>& out) {
    for (size_t k = 1; k < ws.size(); ++k) {
        const Word& p = ws[k - 1];
        const Word& w = ws[k];
        // One byte is enough to hold w or z, so longer words are dismissed before their text is
        // lowered.
        if (p.end - p.start != 1)
            continue;
        // Exactly one plain or no-break space is accepted. With a wider gap or a mark between the
        // words there is no finding.
        std::string_view gap = text.substr(p.end, w.start - p.end);
        if (gap != " " && gap != "\u00A0")
            continue;
        char head = text[p.start];
        std::string lower = uni::to_lower(text.substr(w.start, w.end - w.start));
        std::u32string l = uni::chars(lower);
        std::string_view form;
        if (head == 'w' || head == 'W') {
            if ((l.size() >= 2 && l[0] == U'w' && is_consonant(l[1])) || lower == "mnie")
                form = "we";
        } else if (head == 'z' || head == 'Z') {
            bool sibilant = !l.empty() && std::u32string_view(U"zsśźż").find(l[0]) !=
                                              std::u32string_view::npos;
            // The digraph sz is one sound, so the consonant is looked for after both letters:
            // "szkoły" has k there and takes "ze", while "szafy" has a vowel and keeps "z". The
            // other sibilants are checked at the second letter.
            size_t next = l.size() >= 2 && l[0] == U's' && l[1] == U'z' ? 2 : 1;
            if ((sibilant && next < l.size() && is_consonant(l[next])) || lower == "mną")
                form = "ze";
        }
        if (form.empty())
            continue;
        std::string sugg(form);
        // The form is plain ASCII, where a capital lies 32 below its small letter, so "W" at the
        // start of a sentence gives "We".
        if (head == 'W' || head == 'Z')
            sugg[0] = static_cast<char>(sugg[0] - 32);
        // The range covers the preposition alone, so the space and the next word stay as typed.
        out.push_back(rules::finding(p.start, p.end, rules::fill("Przed tym słowem piszemy „{}”", form),
                                     {sugg}, ProofLang::Pl));
    }
}

} // namespace

// Counts a letter as a consonant unless it is in the vowel list, which has y and accented vowels
// as well. Letters of other scripts therefore count as consonants, while digits and marks do not.
bool is_consonant(char32_t c) {
    if (!uni::is_letter(c))
        return false;
    std::u32string lower = uni::lower_of(c);
    char32_t l = lower.empty() ? c : lower[0];
    return std::u32string_view(U"aeiouyáéíóöúüąę").find(l) == std::u32string_view::npos;
}

namespace {

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    static const rules::Grammar g{
        .lang = ProofLang::Pl,
        .repeated_word = "Powtórzone słowo: „{}”",
        .repeatable = kRepeatable,
        .space_before = {"Zbędna spacja przed znakiem interpunkcyjnym", false, true},
        .double_space = "Podwójna spacja",
        .sentence_capital = "Wielka litera na początku zdania",
        .openers = U"\"'([\u201A\u201C\u201E\u00AB",
        .abbreviations = rules::WordSet(kAbbreviations),
        .repeated_punctuation = "Powtórzony znak interpunkcyjny",
        .comma_quote = "\u201E",
        .own = [](std::string_view text, const std::vector<Word>& ws, bool, std::vector<Issue>& out) {
            // Both rules add to the list the shared check passes in, so neither may clear it. They
            // read the same word list, whose offsets point into this text.
            missing_comma(text, ws, out);
            we_ze(text, ws, out);
        },
    };
    return g;
}

} // namespace

// Splits the text itself. A caller that already has the words uses the overload below, and must
// pass words cut from this very text, as the rules slice it by their offsets.
std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    return rules::check(language(), text, ws, at_sentence_start);
}

} // namespace scribola_proof::pl::grammar
