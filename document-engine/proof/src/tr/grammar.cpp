// Turkish grammar: repeated words, spaces around punctuation, commas around
// the coordinating conjunctions and sentence capitals, in forms of its own.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"
#include "scribola_proof/tr.hpp"

namespace scribola_proof::tr::grammar {

namespace {

// Words that may stand twice in a row, as in "yavaş yavaş". repeated_word looks them up after
// uni::to_lower, so an entry must be in lower case to match.
const rules::List kRepeatable = {
    "yavaş",  "hızlı",  "koşa",   "güle",   "adım",    "kara",    "tıkır",  "şakır",   "akın",
    "ağır",   "açık",   "ayrı",   "bire",   "bir",     "boş",     "bölük",  "buram",   "cana",
    "can",    "cılk",   "çifter", "çit",    "dalga",   "damla",   "deste",  "didik",   "dizi",
    "dolu",   "deste",  "döne",   "eğri",   "enine",   "epey",    "fıkır",  "fırıl",   "gece",
    "gıcır",  "gide",   "günü",   "güzel",  "halk",    "harıl",   "hık",    "hım",     "horul",
    "ılık",   "ışıl",   "için",   "içten",  "iğne",    "iri",     "iyiden", "iyi",     "kaba",
    "kaç",    "kat",    "kaynar", "kelli",  "kese",    "kıtır",   "kıvrım", "koca",    "kol",
    "kucak",  "kütür",  "mırıl",  "öbek",   "parça",   "patır",   "pıtır",  "sabah",   "salına",
    "salkım", "sap",    "sara",   "sarı",   "serin",   "sıra",    "sırım",  "sıkı",    "sırılsıklam",
    "tane",   "teker",  "tek",    "tıpış",  "top",     "tutam",   "uzun",   "üçer",    "üst",
    "yalan",  "yana",   "yan",    "yarım",  "yer",     "yudum",   "yığın",  "yürekten", "yüz",
    "zaman",  "zor"};

// Words whose full stop does not end a sentence. sentence_capital looks up the word before the gap
// and finds the stop in the gap, so entries go without their final stop and keep only inner ones,
// as in "a.ş".
const rules::List kAbbreviations = {
    "vb",  "vs",  "vd",   "bkz", "bknz", "ör",  "örnek", "mad", "md",  "s",   "sf",  "sn",  "dk",
    "sa",  "yy",  "m",    "km",  "cm",   "mm",  "gr",    "kg",  "mg",  "dr",  "prof", "doç", "yrd",
    "av",  "ist", "ank",  "izm", "cad",  "sok", "mah",   "apt", "no",  "tel", "faks", "tl",  "kr",
    "krş", "a.ş", "ltd",  "şti", "t.c",  "tbmm", "meb",  "möt", "mö",  "ms"};

// The two lists differ on purpose: "hem", "ne", "ya", "gerek" and "ister" are only in the second,
// so a comma before them is accepted, as in "hem ucuz, hem iyi", while one right after them is
// reported.
const rules::List kNoCommaBefore = {"ve", "de", "da", "veya", "yahut", "velev", "veyahut"};
const rules::List kNoCommaAfter = {"ve",  "ne",   "ya",    "de",    "da",     "hem",
                                       "veya", "yahut", "gerek", "ister", "veyahut"};

std::string_view piece(std::string_view text, const Word& w) {
    return text.substr(w.start, w.end - w.start);
}

// Reports the second of two neighbouring words that are equal apart from case. Each pair is judged
// by itself, so "ve ve ve" gives two findings. No replacement is offered.
void repeated_word(std::string_view text, const std::vector<Word>& ws, std::vector<Issue>& out) {
    for (size_t k = 1; k < ws.size(); ++k) {
        std::string_view gap = text.substr(ws[k - 1].end, ws[k].start - ws[k - 1].end);
        // Only spaces and tabs may lie between the two; a line break or a mark such as the comma
        // in "evet, evet" makes the repetition acceptable.
        if (!std::all_of(gap.begin(), gap.end(), [](char c) { return c == ' ' || c == '\t'; }))
            continue;
        std::string_view a = piece(text, ws[k - 1]), b = piece(text, ws[k]);
        if (!rules::same_lower(a, b) || rules::in_list(kRepeatable, uni::to_lower(a)))
            continue;
        out.push_back(rules::finding(ws[k].start, ws[k].end, "Yinelenen sözcük", {}, ProofLang::Tr));
    }
}

// A run of two or more spaces, and a space before a mark. No finding of one
// kind shares its range with one of the other, so the two are looked for
// apart and meet in the sort.
void spaces(std::string_view text, std::vector<Issue>& out) {
    for (size_t i = rules::find_double_space(text, 0); i != std::string_view::npos;
         i = rules::find_double_space(text, i)) {
        // The match covers two spaces and is stretched to the end of the run: in "a   b" i is 1
        // and e becomes 4, and the whole run is replaced by one space.
        size_t e = i + 2;
        while (e < text.size() && text[e] == ' ')
            ++e;
        if (i == 0 || text[i - 1] != ' ')
            out.push_back(rules::finding(i, e, "Fazladan boşluk", {" "}, ProofLang::Tr));
        // Goes on after the run, so that a long run yields one finding and not one for each pair
        // of spaces in it.
        i = e;
    }
    rules::scan_bytes(text, "!,.:;?", [&](size_t i) {
        const char c = text[i];
        // A stop followed by another stop is passed over, which leaves an ellipsis after a space
        // alone.
        if (c == '.' && i + 1 < text.size() && text[i + 1] == '.')
            return i + 1;
        // The range takes in the space and the mark, and the replacement is the mark alone, so "
        // ," becomes ",".
        out.push_back(rules::finding(i - 1, i + 1, "Noktalama işaretinden önce boşluk bırakılmaz",
                                     {std::string(1, c)}, ProofLang::Tr));
        return i + 1;
    }, true);
}

// Looks for a comma in the gap on either side of each listed conjunction and offers to delete it.
// Only the first comma of a gap is reported.
void conjunction_commas(std::string_view text, const std::vector<Word>& ws,
                        std::vector<Issue>& out) {
    // The union of both lists serves as a filter, so that the lower-case string is made only for
    // words that are in one of them.
    static const rules::WordSet either(kNoCommaBefore, kNoCommaAfter);
    for (size_t k = 0; k < ws.size(); ++k) {
        if (!either.has_lower(piece(text, ws[k])))
            continue;
        std::string lower = uni::to_lower(piece(text, ws[k]));
        if (k > 0 && rules::in_list(kNoCommaBefore, lower)) {
            // Cutting the text at the start of the word and searching from the end of the previous
            // one confines the search to the gap, yet q remains an offset into the whole text. In
            // "ev, ve araba" the search runs over bytes 2 to 3 and finds the comma at 2.
            size_t q = text.substr(0, ws[k].start).find(',', ws[k - 1].end);
            if (q != std::string_view::npos)
                out.push_back(rules::finding(q, q + 1,
                                             rules::fill("'{}' bağlacından önce virgül konulmaz", lower),
                                             {""}, ProofLang::Tr));
        }
        if (k + 1 < ws.size() && rules::in_list(kNoCommaAfter, lower)) {
            size_t q = text.substr(0, ws[k + 1].start).find(',', ws[k].end);
            if (q != std::string_view::npos)
                out.push_back(rules::finding(q, q + 1,
                                             rules::fill("'{}' bağlacından sonra virgül konulmaz", lower),
                                             {""}, ProofLang::Tr));
        }
    }
}

// Reports a word that starts a sentence with a small letter. Only the caller can tell whether the
// first word starts one; for the others the gap before them decides.
void sentence_capital(std::string_view text, const std::vector<Word>& ws, bool at_sentence_start,
                      std::vector<Issue>& out) {
    for (size_t k = 0; k < ws.size(); ++k) {
        const Word& w = ws[k];
        if (w.start >= w.end)
            continue;
        if (k == 0) {
            if (!at_sentence_start)
                continue;
        } else {
            std::string_view gap =
                uni::trim_white_view(text.substr(ws[k - 1].end, w.start - ws[k - 1].end));
            // The trimmed gap must end in a stop, exclamation or question mark, so a closing quote
            // or bracket after the mark means no finding. An ellipsis or a known abbreviation
            // before the gap does not end a sentence either. The empty test has to come first,
            // because back() needs a character.
            if (gap.empty() || std::string_view(".!?").find(gap.back()) == std::string_view::npos ||
                gap.find("...") != std::string_view::npos ||
                rules::in_list(kAbbreviations, uni::to_lower(piece(text, ws[k - 1])))) {
                continue;
            }
        }
        std::string_view word = piece(text, w);
        if (!uni::is_lower_ch(rules::char_at(word, 0)))
            continue;
        // The Turkish form is needed for words such as "ilk", which must become "İlk" and not
        // "Ilk".
        out.push_back(rules::finding(w.start, w.end, "Cümle büyük harfle başlar",
                                     {turkish_capitalize(word)}, ProofLang::Tr));
    }
}

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    static const rules::Grammar g{
        .lang = ProofLang::Tr,
        .own = [](std::string_view text, const std::vector<Word>& ws, bool at_sentence_start,
                  std::vector<Issue>& out) {
            repeated_word(text, ws, out);
            spaces(text, out);
            conjunction_commas(text, ws, out);
            sentence_capital(text, ws, at_sentence_start, out);
        },
    };
    return g;
}

} // namespace

std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

// For callers that have already split the text. The words must come from this same text, in order
// and without overlap: the rules subtract neighbouring offsets without a check, and a start before
// the previous end would wrap around to a huge length.
std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    return rules::check(language(), text, ws, at_sentence_start);
}

} // namespace scribola_proof::tr::grammar
