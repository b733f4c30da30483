// Russian grammar: the shared rules, sentence capitals, the comma before a
// subordinate clause and repeated marks.
#include "../grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"

namespace scribola_proof::ru::grammar {

namespace {

// Exceptions handed to the shared check as .repeatable, next to the message for a repeated word.
// Entries are in lower case.
const rules::List kRepeatable = {
    "да",    "нет",  "так",   "ну",     "ха",   "хи",     "хе",    "ой",   "ай",
    "эй",    "ах",   "ох",    "эх",     "ага",  "угу",    "тук",   "кап",  "бах",
    "бум",   "тик",  "так",   "ля",     "очень", "много", "давно", "далеко", "долго",
    "еле",   "чуть", "тихо",  "быстро", "скорей", "скорее", "иди", "давай", "пока",
    "ладно", "вот",  "ещё",   "еще",    "всё",  "все",    "кто",   "что",  "то"};

// Turned into a WordSet when language() builds the rules. Entries are lower case and leave out the
// closing period but keep the inner ones, as in "т.е" and "н.э"; a new entry has to follow the
// same form.
const rules::List kAbbreviations = {
    "т",     "е",     "д",    "п",    "др",    "пр",    "см",    "ср",   "напр",  "т.е",
    "т.д",   "т.п",   "т.к",  "т.н",  "т.о",   "г",     "гг",    "в",    "вв",    "н.э",
    "до н.э", "руб",  "коп",  "тыс",  "млн",   "млрд",  "трлн",  "ул",   "пр-т",  "пер",
    "наб",   "пл",    "ш",    "д",    "кв",    "корп",  "стр",   "оф",   "эт",    "под",
    "обл",   "р-н",   "пос",  "дер",  "им",    "св",    "проф",  "доц",  "акад",  "канд",
    "наук",  "зав",   "зам",  "ред",  "изд",   "сост",  "пер",   "рис",  "табл",  "гл",
    "разд",  "ст",    "ч",    "п",    "пп",    "абз",   "прим",  "прил", "илл",   "с",
    "сс",    "т",     "тт",   "вып",  "кн",    "экз",   "шт",    "кг",   "мин",   "сек",
    "час",   "мес",   "нед",  "янв",  "фев",   "февр",  "мар",   "апр",  "авг",   "сент",
    "окт",   "нояб",  "дек",  "пн",   "вт",    "чт",    "пт",    "сб",   "вс",    "англ",
    "нем",   "фр",    "франц", "лат", "рус",   "греч",  "итал",  "исп",  "букв",  "перен",
    "разг",  "устар", "ок",   "ок",   "прибл", "мл",    "ст",    "тел",  "моб",   "факс",
    "эл",    "почт",  "вкл",  "искл", "мм",    "см",    "дм",    "км",   "м",     "л",
    "мл",    "т",     "ц",    "млн",  "долл",  "евро",  "др",    "проч", "etc",   "vs"};

// Words that comma_word accepts without looking at what follows. The candidate set is built from
// this list, so an addition here reaches both lookups, but missing_comma still drops a word of
// more than 18 bytes, which is nine Cyrillic letters.
const rules::List kAlwaysComma = {
    "что",     "чтобы",   "если",    "поскольку", "который",  "которая",
    "которое", "которые", "которой", "которым",   "котором",  "которую",
    "которых", "которого", "которому", "которыми"};

// Words after which missing_comma stays silent, because the comma belongs earlier or nowhere. In
// "потому что" the word before "что" is found here, so no comma is put between the two; "потому"
// itself is judged on its own turn.
const rules::List kNoComma = {
    "и",      "а",       "но",      "да",     "или",     "либо",     "ни",       "не",
    "же",     "ли",      "бы",      "б",      "то",      "только",   "лишь",     "именно",
    "даже",   "особенно", "потому", "оттого", "поэтому", "так",      "затем",    "тем",
    "того",   "ввиду",   "вследствие", "несмотря", "благодаря", "прежде", "раньше", "мере",
    "пор",    "чем",     "будто",   "словно", "точно",   "как",      "если",     "хотя",
    "хоть",   "чтобы",   "что",     "кто",    "где",     "когда",    "почему",   "зачем",
    "куда",   "откуда",  "сколько", "разве",  "неужели", "вот",      "вон",      "ну",
    "уже",    "это",     "просто",  "чуть",   "мол",     "ведь",     "вроде",    "тоже",
    "также",  "ещё",     "еще",     "всё",    "все",     "почти",    "вовсе",    "ой",
    "ах",     "эх",      "ох",      "ага",    "нет",     "конечно",  "наверное", "может",
    "пусть",  "лучше",   "условии", "случае", "того",    "ради",     "раз",      "покуда",
    "пока",   "после",   "перед",   "лишь",   "едва",    "чуть",     "дабы",     "кабы",
    "коли",   "ежели",   "абы",     "вдруг",  "иначе",   "причём",   "причем",   "притом",
    "зато",   "однако",  "тогда",   "сейчас", "теперь",  "сначала",  "сперва",   "иногда",
    "часто",  "всегда",  "никогда", "т",      "др"};

// A preposition and its pronoun form one group, so in "дом, о котором" nothing may be inserted
// between "о" and "котором". Compared in lower case, like kNoComma.
const rules::List kPrepositions = {
    "в",        "во",       "на",       "с",          "со",         "к",        "ко",
    "о",        "об",       "обо",      "от",         "ото",        "до",       "из",
    "изо",      "за",       "по",       "под",        "подо",       "над",      "надо",
    "при",      "про",      "без",      "безо",       "для",        "у",        "через",
    "чрез",     "между",    "меж",      "среди",      "из-за",      "из-под",   "около",
    "возле",    "вокруг",   "мимо",     "против",     "вместо",     "кроме",    "сквозь",
    "вдоль",    "внутри",   "вне",      "после",      "перед",      "пред",     "ради",
    "благодаря", "согласно", "вопреки", "навстречу",  "насчёт",     "насчет",   "ввиду",
    "вследствие", "посредством", "путём", "путем",    "относительно", "касательно", "вслед",
    "ко",       "подле",    "близ",     "внутрь",     "поверх"};

// Whether the word at k asks for a comma before it.
bool comma_word(std::string_view text, const std::vector<Word>& ws, size_t k,
                std::string_view word) {
    // Built once, on the first call. The three extra words need a look at the next word, and each
    // has a branch below; a conditional word missing from this set would be turned away before its
    // branch is reached. The test also spares most words the lower-case copy made after it.
    static const rules::WordSet candidates(kAlwaysComma, rules::List{"хотя", "потому", "оттого"});
    if (!candidates.has_lower(word))
        return false;
    const std::string lower = uni::to_lower(word);
    if (rules::in_list(kAlwaysComma, lower))
        return true;
    // next_lower reads ws[k + 1] unchecked, so has_next has to be tested before each call; both
    // uses below do so through short-circuiting.
    bool has_next = k + 1 < ws.size();
    auto next_lower = [&] {
        return uni::to_lower(text.substr(ws[k + 1].start, ws[k + 1].end - ws[k + 1].start));
    };
    // "хотя бы" means "at least" and opens no clause, so it asks for no comma. As the last word of
    // the text, "хотя" still counts as a conjunction.
    if (lower == "хотя")
        return !has_next || next_lower() != "бы";
    // The comma goes before the pair when "что" follows directly, as in "ушёл, потому что устал".
    // With "потому, что" the gap already holds a comma, so the answer is no.
    if (lower == "потому" || lower == "оттого") {
        return has_next && next_lower() == "что" &&
               rules::only_spaces_nbsp(text.substr(ws[k].end, ws[k + 1].start - ws[k].end));
    }
    return false;
}

// Looks at each word together with the one before it and reports a plain gap where a comma is due.
// Starting at 1 leaves out the first word of the text, which has nothing before it.
void missing_comma(std::string_view text, const std::vector<Word>& ws, std::vector<Issue>& out) {
    for (size_t k = 1; k < ws.size(); ++k) {
        const Word& p = ws[k - 1];
        const Word& w = ws[k];
        std::string_view word = text.substr(w.start, w.end - w.start);
        // Sizes are in bytes, and a Cyrillic letter takes two in UTF-8: 6 is "что" and 18 is
        // "поскольку". This cheap range test comes first so that most words skip the set lookup.
        if (word.size() < 6 || word.size() > 18 || !comma_word(text, ws, k, word))
            continue;
        // Relies on ws being in text order without overlaps; otherwise the unsigned difference
        // would wrap.
        std::string_view gap = text.substr(p.end, w.start - p.end);
        std::string_view prev = text.substr(p.start, p.end - p.start);
        // A comma, dash, quote or period in the gap ends the matter, since the words are then
        // already separated. A previous word with digits or other signs is passed over as well.
        if (gap.empty() || !rules::only_spaces_nbsp(gap) || !rules::all_letters(prev))
            continue;
        std::string lower = uni::to_lower(prev);
        if (rules::in_list(kNoComma, lower) || rules::in_list(kPrepositions, lower))
            continue;
        // The marked range runs from the end of the previous word to the end of this one, so the
        // replacement also takes in the spaces: "знаю  что" becomes "знаю, что". The word keeps
        // the capitals it was written with.
        out.push_back(rules::finding(p.end, w.end,
                                     rules::fill("Возможно, пропущена запятая перед «{}»", word),
                                     {", " + std::string(word)}, ProofLang::Ru));
    }
}

// The rules of the language, built at the first check.
const rules::Grammar& language() {
    // All but .own is data for the shared rules::check; .own adds the one rule coded here and
    // ignores the sentence-start flag. Designated initialisers must stay in the order in which
    // rules::Grammar declares its fields, or this will not compile.
    static const rules::Grammar g{
        .lang = ProofLang::Ru,
        .repeated_word = "Повтор слова: «{}»",
        .repeatable = kRepeatable,
        .space_before = {"Лишний пробел перед знаком препинания", false, true},
        .double_space = "Двойной пробел",
        .sentence_capital = "Предложение начинается со строчной буквы",
        .openers = U"\"'([\u201A\u201C\u201E\u00AB",
        .abbreviations = rules::WordSet(kAbbreviations),
        .repeated_punctuation = "Повтор знака препинания",
        .comma_quote = "\u00AB",
        .own = [](std::string_view text, const std::vector<Word>& ws, bool, std::vector<Issue>& out) {
            missing_comma(text, ws, out);
        },
    };
    return g;
}

} // namespace

std::vector<Issue> check_with(std::string_view text, bool at_sentence_start) {
    return check_with(text, words(text), at_sentence_start);
}

// The words must have been cut from this same text, because the rules use their byte offsets to
// slice it. The overload above guarantees that by splitting the text itself.
std::vector<Issue> check_with(std::string_view text, const std::vector<Word>& ws,
                              bool at_sentence_start) {
    return rules::check(language(), text, ws, at_sentence_start);
}

} // namespace scribola_proof::ru::grammar
