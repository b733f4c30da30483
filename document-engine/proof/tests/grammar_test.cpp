// The grammar checkers: per language, a table of sentences with the findings
// they must give (range, suggestions, and the message where it is the point),
// plus sentences that must stay clean.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grammar_rules.hpp"
#include "scribola_proof/grammar.hpp"
#include "scribola_proof/proof.hpp"
#include "uni.hpp"
#include "core_base/text.hpp"

namespace scribola_proof {
namespace {

// The order matters: lang_of uses the value as an index into its table, so L::Hr, value 3, must
// find Croatian in the fourth place. A new language also needs a case in run and a place in the
// language list of the character boundary test.
enum class L { En, Cs, Es, Hr, Id, It, Pl, Pt, Ru, Tr };

// The Czech, Spanish and Indonesian checkers take no sentence-start flag, so the start value of
// their rows changes nothing. The Spanish one is told its dialect instead and is given plain Es
// here.
std::vector<Issue> run(L lang, std::string_view text, bool start) {
    switch (lang) {
    case L::En:
        return grammar_en(text, start);
    case L::Cs:
        return cs::grammar::check(text);
    case L::Es:
        return es::grammar::check(text, ProofLang::Es);
    case L::Hr:
        return hr::grammar::check_with(text, start);
    case L::Id:
        return id::grammar::check(text);
    case L::It:
        return it::grammar::check_with(text, start);
    case L::Pl:
        return pl::grammar::check_with(text, start);
    case L::Pt:
        return pt::grammar::check_with(text, start);
    case L::Ru:
        return ru::grammar::check_with(text, start);
    case L::Tr:
        return tr::grammar::check_with(text, start);
    }
    return {};
}

ProofLang lang_of(L lang) {
    // English findings are expected to carry EnUs, as grammar_en is given no dialect to report.
    constexpr ProofLang map[] = {ProofLang::EnUs, ProofLang::Cs, ProofLang::Es, ProofLang::Hr,
                                 ProofLang::Id,   ProofLang::It, ProofLang::Pl, ProofLang::Pt,
                                 ProofLang::Ru,   ProofLang::Tr};
    return map[static_cast<int>(lang)];
}

// Offsets are bytes of the UTF-8 text, with the end exclusive. In "kuća kuća" the ć takes two
// bytes, so each word is 5 bytes long and the finding covers 0 to 11.
struct Hit {
    size_t start, end;
    // An empty list means that the checker offers no replacement, while a list holding one empty
    // string means that the range is to be deleted. The Turkish rows use both.
    std::vector<std::string> suggestions;
    // Left null, the message isn't compared.
    const char* message = nullptr;
};

struct Case {
    L lang;
    const char* text;
    bool start; // at_sentence_start
    // Hits stand in the order in which the checker returns its findings, as the two lists are
    // compared by position.
    std::vector<Hit> hits;
};

void expect_cases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        std::vector<Issue> got = run(c.lang, c.text, c.start);
        SCOPED_TRACE(c.text);
        // The sizes must agree before the loop below indexes hits by the position in got. A
        // mismatch leaves this function at once, so later rows of the same table don't run. The
        // lambda that lists the findings is evaluated only on failure.
        ASSERT_EQ(got.size(), c.hits.size()) << [&] {
            std::string s;
            for (const Issue& i : got)
                s += "[" + std::to_string(i.start) + "," + std::to_string(i.end) + ") " + i.message + "\n";
            return s;
        }();
        for (size_t k = 0; k < got.size(); ++k) {
            const Issue& i = got[k];
            const Hit& h = c.hits[k];
            EXPECT_EQ(i.start, h.start) << k;
            EXPECT_EQ(i.end, h.end) << k;
            EXPECT_EQ(i.suggestions, h.suggestions) << k;
            // The guard keeps a null pointer from being compared with a string.
            if (h.message) {
                EXPECT_EQ(i.message, h.message) << k;
            }
            // These tables expect kind 1 for each finding, whatever rule it came from.
            EXPECT_EQ(i.kind, 1);
            EXPECT_EQ(i.lang, lang_of(c.lang));
        }
    }
}

using S = std::vector<std::string>;

// A repeated word keeps the case of its first occurrence, while certain doublings and repeated
// numbers pass. The article rule needs a single space: "a  apple" reports just the spacing. Of a
// longer run of spaces only the first two are reported, so four spaces after "a" still give 1 to
// 3. A full stop after "e.g." does end a sentence here, but three dots don't, nor does a stop with
// no space after it. A first word containing a digit isn't capitalized.
TEST(EnglishGrammarTest, Cases) {
    expect_cases({
        {L::En, "the the cat", false, {{0, 7, S{"the"}, "Repeated word: \"the\""}}},
        {L::En, "The the", false, {{0, 7, S{"The"}}}},
        {L::En, "so so, that that, had had, bye bye, 3 3", false, {}},
        {L::En, "an apple, an hour, an FBI agent, an ÉLAN", false, {}},
        {L::En, "an banana", false, {{0, 2, S{"a"}, "Use \"a\" before a consonant sound"}}},
        {L::En, "An banana", false, {{0, 2, S{"A"}}}},
        {L::En, "an élan", false, {{0, 2, S{"a"}}}},
        {L::En, "a apple", false, {{0, 1, S{"an"}, "Use \"an\" before a vowel sound"}}},
        {L::En, "A apple", false, {{0, 1, S{"An"}}}},
        {L::En, "a university, a user, a one-off, a European, a unique, a élan", false, {}},
        {L::En, "a  apple", false, {{1, 3, S{" "}, "Extra space"}}},
        {L::En, "Hello , world .", false,
         {{5, 7, S{","}, "Remove the space before the punctuation"}, {13, 15, S{"."}}}},
        {L::En, "wait ... word : yes", false, {}},
        {L::En, "a   b", false, {{1, 3, S{" "}}}},
        {L::En, "a    b", false, {{1, 3, S{" "}}}},
        {L::En, "hello world. next one", true,
         {{0, 5, S{"Hello"}, "Capitalize the first word of a sentence"}, {13, 17, S{"Next"}}}},
        {L::En, "See e.g. this", true, {{9, 13, S{"This"}}}},
        {L::En, "See end... next. See end.next", true, {}},
        {L::En, "See end.) next", true, {{10, 14, S{"Next"}}}},
        {L::En, "See end.!? next", true, {{11, 15, S{"Next"}}}},
        {L::En, "hello world", false, {}},
        {L::En, "hello2 world", true, {}},
        // Equal starts keep the order repeated word, article, capital.
        {L::En, "a a apple", true, {{0, 3, S{"a"}}, {0, 1, S{"an"}}, {0, 1, S{"A"}}, {2, 3, S{"an"}}}},
        {L::En, "", true, {}},
    });
}

// A spaced colon between two numbers is read as a score or ratio and passes, but "2 : a" is
// reported. The range 11 to 13 covers the space and the colon, counted after the two-byte ý. The
// last row asks for a sentence start and still expects nothing, as these findings include no
// capitals rule.
TEST(CzechGrammarTest, Cases) {
    expect_cases({
        {L::Cs, "je je", false, {{0, 5, S{"je"}, "Opakované slovo: „je“"}}},
        {L::Cs, "Je je", false, {{0, 5, S{"Je"}}}},
        {L::Cs, "1 1", false, {}},
        {L::Cs, "Ahoj , světe", false, {{4, 6, S{","}, "Mezera před interpunkcí"}}},
        {L::Cs, "výsledek 2 : 1", false, {}},
        {L::Cs, "výsledek 2 : a", false, {{11, 13, S{":"}}}},
        {L::Cs, "no :) no ;-) no", false, {}},
        {L::Cs, "a  b", false, {{1, 3, S{" "}, "Dvojitá mezera"}}},
        {L::Cs, "ahoj světe. nová věta", true, {}},
    });
}

// Words count as repeated when they are canonically equal, and the suggestion keeps the bytes of
// the first one. A closing mark without its opening partner is reported over the whole clause: in
// "Bien. Y tú?" the clause starts after the full stop, so the range is 6 to 12. A colon starts a
// new clause too. Marks with no word before them, inside a word or directly after an address ask
// for no opening mark. In "¡ !" only the space before the closing mark is reported.
TEST(SpanishGrammarTest, Cases) {
    expect_cases({
        {L::Es, "casa Casa", false, {{0, 9, S{"casa"}, "Palabra repetida: «Casa»"}}},
        {L::Es, "cafe\u0301 café", false, {{0, 12, S{"cafe\u0301"}}}},
        // Conjoining jamo compose into the syllable written the other way.
        {L::Es, "\u1112\u1161\u11AB \uD55C", false, {{0, 13, S{"\u1112\u1161\u11AB"}}}},
        {L::Es, "Hola , amigo", false,
         {{4, 6, S{","}, "Espacio antes de un signo de puntuación"}}},
        {L::Es, "son las 10 : 30", false, {}},
        {L::Es, "¡ Hola!", false, {{0, 3, S{"¡"}, "Espacio después de un signo de apertura"}}},
        {L::Es, "¿ Qué?", false, {{0, 3, S{"¿"}}}},
        {L::Es, "¡ !", false, {{2, 4, S{"!"}}}},
        {L::Es, "¡Bravo !»", false, {{7, 9, S{"!"}}}},
        {L::Es, "a  b", false, {{1, 3, S{" "}, "Espacio doble"}}},
        {L::Es, "Hola!", false,
         {{0, 5, S{"¡Hola!"}, "Falta el signo de exclamación de apertura (¡)"}}},
        {L::Es, "¡Hola!", false, {}},
        {L::Es, "Qué tal?", false,
         {{0, 9, S{"¿Qué tal?"}, "Falta el signo de interrogación de apertura (¿)"}}},
        {L::Es, "Bien. Y tú?", false, {{6, 12, S{"¿Y tú?"}}}},
        {L::Es, "¡¿Qué?!", false, {}},
        {L::Es, "Hola!!", false, {{0, 5, S{"¡Hola!"}}}},
        {L::Es, "(!)", false, {}},
        {L::Es, "Yahoo!Mail", false, {}},
        {L::Es, "!!", false, {}},
        {L::Es, "Visita www.x.com? Escribe a ana@x.es?", false, {}},
        {L::Es, "Visita www.x.com. Bien?", false, {{18, 23, S{"¿Bien?"}}}},
        // A breaker inside an address doesn't end the clause.
        {L::Es, "dime si www.a(b).com te gusta?", false,
         {{0, 30, S{"¿dime si www.a(b).com te gusta?"}}}},
        {L::Es, "Vale: y ahora?", false, {{6, 14, S{"¿y ahora?"}}}},
    });
    // The dialect passed in must come back on the finding; the table above runs only with plain
    // Es.
    EXPECT_EQ(es::grammar::check("Hola!", ProofLang::EsUy)[0].lang, ProofLang::EsUy);
}

// Unlike in Czech, the colon in "2 : 1" is reported. Abbreviations, Roman numerals, ordinals and
// initials with a full stop don't end a sentence, and neither a dash after the stop nor a text
// ending in a comma or semicolon leads to a capital. Two dots could be meant as one or as an
// ellipsis, so both are offered. Findings may overlap: in "a ,,b" the comma at 2 belongs to the
// spacing finding and to the doubled mark.
TEST(CroatianGrammarTest, Cases) {
    expect_cases({
        {L::Hr, "kuća kuća", false, {{0, 11, S{"kuća"}, "Ponovljena riječ: \"kuća\""}}},
        {L::Hr, "da da, polako polako, više više", false, {}},
        {L::Hr, "Dobro , hvala", false, {{5, 7, S{","}, "Razmak ispred interpunkcijskog znaka"}}},
        {L::Hr, "omjer 2 : 1", false, {{7, 9, S{":"}}}},
        {L::Hr, "Super !»", false, {}},
        {L::Hr, "a  b", false, {{1, 3, S{" "}, "Dvostruki razmak"}}},
        {L::Hr, "danas pada kiša. sutra ne", true,
         {{0, 5, S{"Danas"}, "Rečenica treba započeti velikim slovom"}, {18, 23, S{"Sutra"}}}},
        {L::Hr, "Ovo npr. ovo. U XII. stoljeće. Na 2. mjesto. Pise J. horvat", true, {}},
        {L::Hr, "Kraj.— sutra", true, {}},
        {L::Hr, "Kraj. «sutra»", true, {{8, 13, S{"Sutra"}}}},
        {L::Hr, "Kraj. — sutra", true, {}},
        {L::Hr, "danas je,", true, {}},
        {L::Hr, "danas je;  ", true, {{9, 11, S{" "}}}},
        {L::Hr, "Stvarno..", false, {{7, 9, S{".", "…"}, "Ponovljen interpunkcijski znak"}}},
        {L::Hr, "Stvarno...", false, {}},
        {L::Hr, ",,,", false, {{0, 3, S{","}}}},
        {L::Hr, "a ,,b", false, {{1, 3, S{","}}, {2, 4, S{","}}}},
    });
}

// A doubled word may be a reduplication written without its hyphen, so the hyphenated form is
// offered first and the single word second. Only the first half keeps its capital: "Anak anak"
// becomes "Anak-anak".
TEST(IndonesianGrammarTest, Cases) {
    expect_cases({
        {L::Id, "anak anak", false, {{0, 9, S{"anak-anak", "anak"}, "Kata berulang: “anak”"}}},
        {L::Id, "Anak anak", false, {{0, 9, S{"Anak-anak", "Anak"}}}},
        {L::Id, "anak-anak", false, {}},
        {L::Id, "Halo , dunia", false, {{4, 6, S{","}, "Spasi sebelum tanda baca"}}},
        {L::Id, "skor 2 : 1", false, {}},
        {L::Id, "a  b", false, {{1, 3, S{" "}, "Spasi ganda"}}},
    });
}

// The apostrophe rules look at the neighbouring text. "po" is reported after "un", but "Po" after
// "il" is not. "E'" is corrected only when a space follows and no opening quote stands before it,
// as that quote could make the apostrophe a closing one. The article rule doesn't follow the final
// letter alone: "un atleta" and "un artista" pass though they end in a, and the capitalized "un
// Amica" passes too.
TEST(ItalianGrammarTest, Cases) {
    expect_cases({
        {L::It, "molto molto, piano piano", false, {}},
        {L::It, "casa casa", false, {{0, 9, S{"casa"}, "Parola ripetuta: \"casa\""}}},
        {L::It, "Ciao , mondo", false, {{4, 6, S{","}, "Spazio prima della punteggiatura"}}},
        {L::It, "ore 10 : 30", false, {{6, 8, S{":"}}}},
        {L::It, "no ;) no", false, {}},
        {L::It, "a  b", false, {{1, 3, S{" "}, "Spazio doppio"}}},
        {L::It, "oggi piove. domani no", true,
         {{0, 4, S{"Oggi"}, "Maiuscola a inizio frase"}, {12, 18, S{"Domani"}}}},
        {L::It, "Vedi pag. dieci. Nel XII. secolo. Il 3. posto. Vedi ecc. altro", true, {}},
        {L::It, "Fine.domani. Fine... domani", true, {}},
        {L::It, "Fine.» «domani", true, {{10, 16, S{"Domani"}}}},
        // The first word is checked even after a comma at the end.
        {L::It, "oggi,", true, {{0, 4, S{"Oggi"}}}},
        {L::It, "Che cosa??", false, {{8, 10, S{"?"}, "Punteggiatura doppia"}}},
        {L::It, "Aspetta...", false, {}},
        {L::It, "ciao,, a tutti", false, {{4, 6, S{","}}}},
        {L::It, "un po di pane", false,
         {{3, 5, S{"po'"}, "Si scrive «po'», con l'apostrofo e senza accento"}}},
        {L::It, "un po' di pane, il Po", false, {}},
        {L::It, "pò", false, {{0, 3, S{"po'"}}}},
        {L::It, "Pò", false, {{0, 3, S{"Po'"}}}},
        {L::It, "Qual'è il problema", false,
         {{0, 7, S{"Qual è"}, "«Qual è» si scrive senza apostrofo"}}},
        {L::It, "qual è", false, {}},
        {L::It, "E' vero", false,
         {{0, 2, S{"È"}, "«È» si scrive con l'accento, non con l'apostrofo"}}},
        {L::It, "‘E' vero", false, {}},
        {L::It, "E'vero", false, {}},
        {L::It, "un'amico", false,
         {{0, 8, S{"un amico"}, "Davanti a un nome maschile «un» non vuole l'apostrofo"}}},
        {L::It, "un'auto, un'eco", false, {}},
        {L::It, "un amica", false,
         {{0, 8, S{"un'amica"}, "Davanti a un nome femminile si scrive «un'», con l'apostrofo"}}},
        {L::It, "un atleta, un artista, un idiota, un enigma, un omicida, un acrobata, un Amica",
         false, {}},
    });
}

// A missing comma is reported from the space through the conjunction, so in "Wiem że" the range 4
// to 8 is replaced by ", że". A conjunction or preposition in front, as in "i że", turns the rule
// off. "z" becomes "ze" before a cluster such as szk, but not before sz and a vowel. Two commas
// that open a word, at the start or after a space, stand for a low quotation mark; between letters
// they are a doubled comma.
TEST(PolishGrammarTest, Cases) {
    expect_cases({
        {L::Pl, "Dom dom stoi", false, {{0, 7, S{"Dom"}, "Powtórzone słowo: „dom”"}}},
        {L::Pl, "to to, nie nie, 12 12", false, {}},
        {L::Pl, "kot\u00A0kot", false, {{0, 8, S{"kot"}}}},
        {L::Pl, "Ala ma kota .", false,
         {{11, 13, S{"."}, "Zbędna spacja przed znakiem interpunkcyjnym"}}},
        {L::Pl, "a .5 a ... a ;) a ;P a :)", false, {}},
        {L::Pl, "a : tak", false, {{1, 3, S{":"}}}},
        {L::Pl, "Super !»", false, {{5, 7, S{"!"}}}},
        {L::Pl, "a  b", false, {{1, 3, S{" "}, "Podwójna spacja"}}},
        {L::Pl, "Koniec. nowy", true, {{8, 12, S{"Nowy"}, "Wielka litera na początku zdania"}}},
        {L::Pl, "Koniec.nowy. Koniec... nowy", true, {}},
        {L::Pl, "Koniec.) nowy", true, {{9, 13, S{"Nowy"}}}},
        {L::Pl, "Koniec.” „nowy", true, {{14, 18, S{"Nowy"}}}},
        {L::Pl, "Pan J. kowalski. Dnia 3. maja. Do XII. wieku. Jak np. test", true, {}},
        {L::Pl, "ala ma kota", false, {}},
        {L::Pl, "„ala ma kota", true, {{3, 6, S{"Ala"}}}},
        {L::Pl, "ala ma kota, ", true, {}},
        {L::Pl, "Wiem że przyjdzie", false, {{4, 8, S{", że"}, "Brak przecinka przed „że”"}}},
        {L::Pl, "Wiem, że. Ja i że. Wiem Że. Jest w którym", false, {}},
        {L::Pl, "Dom który stoi", false, {{3, 10, S{", który"}}}},
        {L::Pl, "w wtorek", false, {{0, 1, S{"we"}, "Przed tym słowem piszemy „we”"}}},
        {L::Pl, "W Wrocławiu", false, {{0, 1, S{"We"}}}},
        {L::Pl, "w mnie", false, {{0, 1, S{"we"}}}},
        {L::Pl, "z szkoły", false, {{0, 1, S{"ze"}, "Przed tym słowem piszemy „ze”"}}},
        {L::Pl, "z zbioru", false, {{0, 1, S{"ze"}}}},
        {L::Pl, "Z mną", false, {{0, 1, S{"Ze"}}}},
        {L::Pl, "z zeszytu, z szafy, w oknie, z s", false, {}},
        {L::Pl, "w  wtorek", false, {{1, 3, S{" "}}}},
        {L::Pl, "Tak..", false, {{3, 5, S{".", "…"}, "Powtórzony znak interpunkcyjny"}}},
        {L::Pl, "Tak... Tak....", false, {}},
        {L::Pl, "a,,b", false, {{1, 3, S{","}}}},
        {L::Pl, "a ,,b", false, {{1, 3, S{","}}, {2, 4, S{"„"}}}},
        {L::Pl, ",,b", false, {{0, 2, S{"„"}}}},
        {L::Pl, ";;;", false, {{0, 3, S{";"}}}},
    });
}

// The closing quote decides whether a space before the mark is reported: "Olá !»" passes, but "Olá
// !”" doesn't. As á takes two bytes, the space there is at 4. Two commas before a word give a
// single comma as the suggestion, where the Polish rows expect a quotation mark.
TEST(PortugueseGrammarTest, Cases) {
    expect_cases({
        {L::Pt, "Sim sim, muito muito", false, {}},
        {L::Pt, "casa casa", false, {{0, 9, S{"casa"}, "Palavra repetida: \"casa\""}}},
        {L::Pt, "Olá !", false, {{4, 6, S{"!"}, "Espaço antes da pontuação"}}},
        {L::Pt, "Olá !»", false, {}},
        {L::Pt, "Olá !”", false, {{4, 6, S{"!"}}}},
        {L::Pt, "a  b", false, {{1, 3, S{" "}, "Espaço duplo"}}},
        // The dash opens the dialogue only when it touches the word.
        {L::Pt, "Fim. —ele disse", true, {{8, 11, S{"Ele"}}}},
        {L::Pt, "Fim. - ele", true, {}},
        {L::Pt, "Sr. silva. Veja etc. depois. Na pág. seguinte", true, {}},
        {L::Pt, "Fim. depois", true, {{5, 11, S{"Depois"}, "Letra maiúscula no início da frase"}}},
        {L::Pt, "a,,b", false, {{1, 3, S{","}, "Sinal repetido"}}},
        {L::Pt, "a ,,b", false, {{1, 3, S{","}}, {2, 4, S{","}}}},
        {L::Pt, "Sim..", false, {{3, 5, S{".", "…"}}}},
    });
}

// Cyrillic letters take two bytes each, so in "Я знаю что" the space before the conjunction is at
// 11 and the word ends at 18. For "потому что" the comma belongs before the first of the two
// words, and the pair is recognized even across two spaces, which are reported separately from 30
// to 32. "хотя бы" is a different expression from "хотя" and needs no comma.
TEST(RussianGrammarTest, Cases) {
    expect_cases({
        {L::Ru, "Я знаю что он придёт", false,
         {{11, 18, S{", что"}, "Возможно, пропущена запятая перед «что»"}}},
        {L::Ru, "Я знаю, что он придёт. Я и что. Он в котором", false, {}},
        {L::Ru, "Он пришёл потому что устал", false, {{17, 30, S{", потому"}}}},
        {L::Ru, "Он пришёл потому  что устал", false,
         {{17, 30, S{", потому"}}, {30, 32, S{" "}, "Двойной пробел"}}},
        {L::Ru, "Он пришёл, потому что устал", false, {}},
        {L::Ru, "Он пришёл хотя устал", false, {{17, 26, S{", хотя"}}}},
        {L::Ru, "Он сделал хотя бы раз", false, {}},
        {L::Ru, "Я знаю ЧТО", false, {{11, 18, S{", ЧТО"}, "Возможно, пропущена запятая перед «ЧТО»"}}},
        {L::Ru, "Это т. е. всё", true, {}},
        {L::Ru, "a ,,b", false,
         {{1, 3, S{","}, "Лишний пробел перед знаком препинания"}, {2, 4, S{"«"}}}},
        {L::Ru, "a,,b", false, {{1, 3, S{","}, "Повтор знака препинания"}}},
        {L::Ru, "да да, очень очень", false, {}},
        {L::Ru, "дом дом", false, {{0, 13, S{"дом"}, "Повтор слова: «дом»"}}},
        {L::Ru, "Привет. мир", true,
         {{14, 20, S{"Мир"}, "Предложение начинается со строчной буквы"}}},
        {L::Ru, "Ура !»", false, {{6, 8, S{"!"}}}},
    });
}

TEST(TurkishGrammarTest, Cases) {
    expect_cases({
        {L::Tr, "çok çok", false, {{5, 9, S{}, "Yinelenen sözcük"}}},
        {L::Tr, "yavaş yavaş, güle güle", false, {}},
        {L::Tr, "Ev ev", false, {{3, 5, S{}}}},
        {L::Tr, "ev\nev", false, {}},
        {L::Tr, "Merhaba !", false,
         {{7, 9, S{"!"}, "Noktalama işaretinden önce boşluk bırakılmaz"}}},
        {L::Tr, "Bekle ...", false, {}},
        {L::Tr, "a ,b", false, {{1, 3, S{","}}}},
        {L::Tr, "a    b", false, {{1, 5, S{" "}, "Fazladan boşluk"}}},
        {L::Tr, "elma , ve armut", false,
         {{4, 6, S{","}}, {5, 6, S{""}, "'ve' bağlacından önce virgül konulmaz"}}},
        {L::Tr, "ya, ya", false, {{2, 3, S{""}, "'ya' bağlacından sonra virgül konulmaz"}}},
        {L::Tr, ", ve", false, {}},
        {L::Tr, "Geldi. ıslak", true, {{7, 13, S{"Islak"}, "Cümle büyük harfle başlar"}}},
        {L::Tr, "Geldi. ilk", true, {{7, 10, S{"İlk"}}}},
        {L::Tr, "Dr. ahmet. Bekle... sonra. Geldi.) sonra", true, {}},
        {L::Tr, "ilk", false, {}},
        {L::Tr, "\"ilk", true, {{1, 4, S{"İlk"}}}},
    });
}

// The results are candidates built from the ending, not words known to exist. "decímelo" is read
// both as "decíme" with "lo", giving "decímer", and as "decí" with "melo", giving "decir" and
// "decír". An ending in í keeps an accented candidate beside the plain one, whereas é and á give
// just the plain one. The order of the candidates is checked too.
TEST(VoseoTest, Infinitives) {
    using V = std::vector<std::string>;
    struct Case {
        const char* word;
        V want;
    } cases[] = {{"hablás", {"hablar"}},
                 {"comé", {"comer"}},
                 {"viví", {"vivir", "vivír"}},
                 {"decime", {"decir"}},
                 {"sentate", {"sentar"}},
                 {"decímelo", {"decímer", "decir", "decír"}},
                 {"casa", {}}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(es::voseo::infinitives(c.word), c.want) << c.word;
    }
}

// Only the apostrophe, straight or curly, is replaced by a space; the letters on both sides keep
// their case. With a hyphen there is nothing to correct and no value comes back.
TEST(QualApostropheTest, KeepsTheWordsLetters) {
    EXPECT_EQ(qual_apostrophe("Qual'È"), "Qual È");
    EXPECT_EQ(qual_apostrophe("qual’era"), "qual era");
    EXPECT_EQ(qual_apostrophe("QUAL'ERA"), "QUAL ERA");
    EXPECT_EQ(qual_apostrophe("qual-è"), std::nullopt);
}

// The rules' building blocks against their plain forms: word lists looked
// up by lower case, bytes found sixteen at a time, double spaces seven pairs
// at a time (texts of every length around a block, marks at every place).
TEST(GrammarRulesTest, ShortcutsFindWhatThePlainFormsFind) {
    // The entries are already in lower case. Several are there for letters whose lower case is
    // unusual: the Kelvin sign shrinks to a one-byte k, İ grows into i with a combining dot, ǅ is
    // a titlecase letter, and a capital sigma has another form at the end of a word.
    const rules::List list = {"ve", "veya", "что", "которые", "ǆ", "k", "i\u0307", "ος", "т.е"};
    const rules::WordSet set(list);
    for (const char* w : {"ve", "VE", "Ve", "veyA", "vex", "v", "", "ЧТО", "Что", "чтобы", "КОТОРЫЕ",
                          "ǅ", "Ǆ", "\u212A", "K", "İ", "I", "ΣΟ", "\xC3", "vevevevevevevevevevevevevevevevevev"})
        EXPECT_EQ(set.has_lower(w), rules::in_list(list, uni::to_lower(w))) << w;
    // Turned away by their first and last letters, or not: a sigma at the end.
    for (const char* w : {"ΟΣ", "Ος", "ΟΣΣ", "Т.Е", "т.Е", "т.ж", "veyaa", "Veya"})
        EXPECT_EQ(set.has_lower(w), rules::in_list(list, uni::to_lower(w))) << w;
    // has compares the word as it stands; folding the case is left to has_lower.
    EXPECT_TRUE(set.has("ve"));
    EXPECT_FALSE(set.has("VE"));

    // Two words told apart or found equal by the bytes where they part must
    // compare as their full lower-case forms do, with the rest of the text
    // close behind them or far.
    const std::string words[] = {
        "", "a", "A", "casa", "casas", "CASAS", "Casa", "casb", "cabeza", "abanderado",
        "abanderadO", "abanderados", "žluťoučký", "ŽLUŤOUČKÝ", "žluťoučká", "дом", "дома", "Дома",
        "ДОМ", "пора", "рога", "которые", "которая", "ΟΣ", "ος", "οσ", "ΟΣΑ", "οσα", "ΟΣx", "οσx",
        "İ", "i\xCC\x87", "i", "Ⱥa", "ⱥa", "ⱥb", "\xE2\x84\xAA", "k", "a\xC3", "a\xC3\xA9",
        "a\xC3\xA8", "\xC3\xA9", "\xC3\x89", "e\xCC\x81", std::string("a\0b", 3),
        std::string("a\0c", 3), "\xD0", "\xD0\xB0", "\xBF\xBF", "Ǆa", "ǅa", "ǆa",
    };
    const char32_t* lower = uni::lower_table();
    for (const std::string& a : words) {
        for (const std::string& b : words) {
            for (const std::string& tail : {std::string(), std::string(12, ' ')}) {
                const std::string text = a + " " + b + tail;
                // The second word starts one byte after the first because of the space: "a" and
                // "casa" give the ranges 0 to 1 and 2 to 6.
                const Word wa{0, a.size()}, wb{a.size() + 1, a.size() + 1 + b.size()};
                const rules::Quick quick = rules::quick_same_lower(text, wa, wb, lower);
                // Open commits to neither answer, so only a definite verdict is compared with the
                // full lower-case forms.
                if (quick != rules::Quick::Open) {
                    EXPECT_EQ(quick == rules::Quick::Equal, uni::to_lower(a) == uni::to_lower(b))
                        << a << " / " << b;
                }
            }
        }
    }

    // The fixed seed gives the same texts on every run, so a failure can be repeated. Unsigned
    // arithmetic makes the overflow well defined, and the shift discards the low bits, which
    // repeat quickly in a generator of this kind.
    uint32_t seed = 1;
    auto random = [&] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int round = 0; round < 400; ++round) {
        std::string text;
        // Lengths run from 0 to 39, ten rounds each, which covers the empty text and both sides of
        // 16 and 32 bytes.
        const size_t n = static_cast<size_t>(round % 40);
        // The literal holds seven bytes, and index 7 picks its terminating zero, so the texts can
        // contain zero bytes that a search must not take for the end.
        for (size_t i = 0; i < n; ++i)
            text += " ,.a\xC2!?"[random() % 8];
        std::vector<size_t> want, got;
        for (size_t i = 0; i < text.size(); ++i) {
            if (std::string_view(",.?\xC2").find(text[i]) != std::string_view::npos)
                want.push_back(i);
        }
        // The callback returns the position to go on from. With i + 1 nothing is skipped, so marks
        // standing side by side are all reported.
        rules::scan_bytes(text, ",.?\xC2", [&](size_t i) {
            got.push_back(i);
            return i + 1;
        });
        EXPECT_EQ(got, want) << text;
        want.clear();
        got.clear();
        // The scan starts at 1 because a mark at the very beginning has no space before it. The
        // final true in the call below asks for this same restriction.
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i - 1] == ' ' && (text[i] == ',' || text[i] == '!'))
                want.push_back(i);
        }
        rules::scan_bytes(text, ",!", [&](size_t i) {
            got.push_back(i);
            return i + 1;
        }, true);
        EXPECT_EQ(got, want) << text;
        // 0xC2 is the only byte outside ASCII that these texts can hold, so looking for that one
        // byte is a sufficient plain form.
        EXPECT_EQ(rules::any_byte_from(text, 0xC2), text.find('\xC2') != std::string::npos);
        // Starting points at the end and one past it must give npos. Pairs may overlap: in "a   b"
        // a search from 1 finds 1, from 2 finds 2, and from 3 finds nothing.
        for (size_t from = 0; from <= text.size() + 1; ++from) {
            size_t plain = from < text.size() ? text.find("  ", from) : std::string::npos;
            EXPECT_EQ(rules::find_double_space(text, from), plain) << text << " from " << from;
        }
    }
}

// Every finding of every checker lies inside the text on character
// boundaries, whatever the text: the commands cut the paragraph there.
TEST(GrammarInvariantTest, FindingsLieOnCharacterBoundaries) {
    std::string long_word(100000, 'a');
    // One very long word and a text of at least a million bytes, full of spacing, article, quote
    // and punctuation errors, put the checkers through large input as well as short fragments.
    std::string big = "Hello , there  the the. " + long_word + " end!";
    while (big.size() < 1000000)
        big += " ¡ Hola! an banana ,, a  b. j. ąę «x» ";
    // Some texts end in the middle of a character or hold bytes that UTF-8 never uses; others stop
    // right after a mark or prefix that a rule would follow with a look at the next character.
    std::vector<std::string> texts = {
        "",
        " ",
        "  ",
        std::string(1000000, ' '),
        big,
        "\xC3",
        "a \xE2\x80",
        " ,\xFF",
        "\xF0\x9F\x98\x80 \xF0\x9F\x98\x80  ?",
        "¡ ",
        "¿",
        "E'",
        "un'",
        "w \u00A0",
        "a ,,",
        "..",
        "Привет. мир потому",
        "e\u0301 e\u0301",
        "«» ..!?!?¡¿ www.a? a@b! http://x/?y",
    };
    for (const std::string& t : texts) {
        for (L lang : {L::En, L::Cs, L::Es, L::Hr, L::Id, L::It, L::Pl, L::Pt, L::Ru, L::Tr}) {
            for (bool start : {true, false}) {
                for (const Issue& i : run(lang, t, start)) {
                    // The order of the checks matters: once start is at most end and end is at
                    // most the size, both offsets can be used to index the text in the boundary
                    // test.
                    ASSERT_LE(i.start, i.end) << static_cast<int>(lang) << " " << t.substr(0, 40);
                    ASSERT_LE(i.end, t.size());
                    // The end of the text counts as a boundary; elsewhere the byte must not be a
                    // continuation byte. In "ą", two bytes long, offset 1 would fail.
                    auto boundary = [&](size_t p) {
                        return p == t.size() || !core_base::text::utf8_continuation(t[p]);
                    };
                    ASSERT_TRUE(boundary(i.start) && boundary(i.end))
                        << static_cast<int>(lang) << " [" << i.start << "," << i.end << ")";
                }
            }
        }
    }
}

} // namespace
} // namespace scribola_proof
