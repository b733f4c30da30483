// The proofing road: python-docx writes one paragraph per language, each run
// marked with its language; the file opens, the issue list shows each
// language's grammar findings and its misspelt word, Spelling & Grammar walks
// them in document order, Change fixes every grammar finding, and the saved
// file holds the corrected sentences as python-docx reads them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/display.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_proof/proof.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace proofing_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_engine::session::Session;
using scribola_proof::ProofLang;

// An expected grammar finding. The test compares these fields one by one with what the session
// lists, and the order of `suggestions` counts because the first one is the one applied later.
struct Finding {
    std::string text, message;
    std::vector<std::string> suggestions;
};

// One paragraph of the fixture together with what the session should report for it. A line's index
// in `lines()` doubles as its block number in the opened document.
struct Line {
    const char* tag;  // w:lang
    const char* code; // "lang" of the findings
    ProofLang lang;
    const char* sentence;
    const char* misspelt;
    // The full list for the sentence, in document order; one finding too many fails the test just
    // as a missing one does.
    std::vector<Finding> grammar;
    // The sentence after the first suggestion of each grammar finding. The misspelt word stays in
    // it, since spelling findings are not changed.
    const char* corrected;
};

// Reordering entries is harmless because the same list drives writing, checking and reading back.
// The Turkish entry needs two rounds on one comma: " ," at 4 to 6 becomes ",", giving "Elma, ve",
// and then "," at 4 to 5 becomes the empty text, giving "Elma ve".
const std::vector<Line>& lines() {
    static const std::vector<Line> all = {
        {"en-US", "en", ProofLang::EnUs, "The the cat sat on qwzrtx.", "qwzrtx",
         {{"The the", "Repeated word: \"the\"", {"The"}}}, "The cat sat on qwzrtx."},
        {"cs-CZ", "cs", ProofLang::Cs, "Ahoj , světe kočkx.", "kočkx",
         {{" ,", "Mezera před interpunkcí", {","}}}, "Ahoj, světe kočkx."},
        {"es-ES", "es", ProofLang::Es, "Hola , amigo perrx. Qué tal?", "perrx",
         {{" ,", "Espacio antes de un signo de puntuación", {","}},
          {"Qué tal?", "Falta el signo de interrogación de apertura (¿)", {"¿Qué tal?"}}},
         "Hola, amigo perrx. ¿Qué tal?"},
        {"hr-HR", "hr", ProofLang::Hr, "Dobro , hvala kućx.", "kućx",
         {{" ,", "Razmak ispred interpunkcijskog znaka", {","}}}, "Dobro, hvala kućx."},
        {"id-ID", "id", ProofLang::Id, "Anak anak bermain bolx.", "bolx",
         {{"Anak anak", "Kata berulang: “anak”", {"Anak-anak", "Anak"}}},
         "Anak-anak bermain bolx."},
        {"it-IT", "it", ProofLang::It, "Vorrei un po di pane e un amica gattx.", "gattx",
         {{"po", "Si scrive «po'», con l'apostrofo e senza accento", {"po'"}},
          {"un amica", "Davanti a un nome femminile si scrive «un'», con l'apostrofo",
           {"un'amica"}}},
         "Vorrei un po' di pane e un'amica gattx."},
        {"pl-PL", "pl", ProofLang::Pl, "Wiem że przyjdzie w wtorek z kotkx.", "kotkx",
         {{" że", "Brak przecinka przed „że”", {", że"}},
          {"w", "Przed tym słowem piszemy „we”", {"we"}}},
         "Wiem, że przyjdzie we wtorek z kotkx."},
        {"pt-BR", "pt", ProofLang::Pt, "Olá ! Tudo bem com vocx.", "vocx",
         {{" !", "Espaço antes da pontuação", {"!"}}}, "Olá! Tudo bem com vocx."},
        {"ru-RU", "ru", ProofLang::Ru, "Я знаю что он придёт завтрх.", "завтрх",
         {{" что", "Возможно, пропущена запятая перед «что»", {", что"}}},
         "Я знаю, что он придёт завтрх."},
        {"tr-TR", "tr", ProofLang::Tr, "Elma , ve armut alx.", "alx",
         {{" ,", "Noktalama işaretinden önce boşluk bırakılmaz", {","}},
          {",", "'ve' bağlacından önce virgül konulmaz", {""}}},
         "Elma ve armut alx."},
    };
    return all;
}

// A missing or non-string member gives the empty string, so it shows up as a failed comparison in
// the test.
std::string member(const jsonkit::Value& v, std::string_view key) {
    const jsonkit::Value* m = v.get(key);
    return m && m->as_string() ? std::string(*m->as_string()) : std::string();
}

// A non-string element becomes "?" and is not dropped, so the length still matches the JSON array.
// A value that is not an array gives an empty list.
std::vector<std::string> strings(const jsonkit::Value& v) {
    std::vector<std::string> out;
    if (const jsonkit::Array* a = v.as_array())
        for (const jsonkit::Value& e : *a)
            out.emplace_back(e.as_string() ? *e.as_string() : "?");
    return out;
}

// A null pointer or a non-number gives the largest 64-bit value, which cannot be mistaken for one
// of the fixture's block numbers.
std::uint64_t u64(const jsonkit::Value* v) {
    return v && v->as_number() ? v->as_number()->u64() : ~std::uint64_t(0);
}

// A listed issue in flat form. `end` is exclusive: "The the" at the start of a paragraph has start
// 0 and end 7.
struct Listed {
    std::uint64_t block = 0, start = 0, end = 0;
    std::string kind, text, message, lang;
    std::vector<std::string> suggestions;
};

// Runs the command afresh on each call, so the offsets describe the document as it is now and go
// stale with the next edit.
std::vector<Listed> listed(Session& s) {
    std::vector<Listed> out;
    jsonkit::Value all = support::run_ok(s, "review.issues", support::NONE);
    for (const jsonkit::Value& i : *all.as_array()) {
        Listed l;
        // The block is read from the start position alone; the end contributes just its offset.
        l.block = u64(i.get("start")->get("path")->get(std::size_t(0)));
        l.start = u64(i.get("start")->get("off"));
        l.end = u64(i.get("end")->get("off"));
        l.kind = member(i, "kind"), l.text = member(i, "text"), l.message = member(i, "message");
        l.lang = member(i, "lang");
        l.suggestions = strings(*i.get("suggestions"));
        out.push_back(std::move(l));
    }
    return out;
}

// Whether this machine's dictionary for the language flags the word at all
// (a dictionary the reader cannot load flags nothing).
bool flags(ProofLang lang, const char* word) {
    return !scribola_proof::check_spelling_in(word, lang).empty();
}

// The grammar squiggles (double lines) in the display lists of every page.
void flatten(const std::vector<scribola_layout::display::Draw>& items, std::size_t& marks) {
    using scribola_layout::display::Draw;
    // Adds to `marks` without resetting it, so one counter can run through nested containers and
    // across pages. A line inside a group or a turned, spun or clipped item is reached by
    // recursion.
    for (const Draw& d : items) {
        // The test is on the line style alone, so the fixture must not contain double lines of its
        // own.
        if (const auto* seg = d.as<Draw::LineSeg>())
            marks += seg->style == scribola_layout::display::LineStyle::Double;
        if (const auto* g = d.as<Draw::Group>())
            flatten(g->children, marks);
        if (const auto* t = d.as<Draw::Turned>())
            flatten(t->children, marks);
        if (const auto* sp = d.as<Draw::Spun>())
            flatten(sp->children, marks);
        if (const auto* c = d.as<Draw::Clipped>())
            flatten(c->children, marks);
    }
}

// Asks the session for its layout on each call, so counts taken before and after the fixes can be
// compared.
std::size_t grammar_marks(Session& s) {
    std::size_t marks = 0;
    auto layout = s.layout();
    for (const auto& page : scribola_engine::session::pages_of(*layout)->pages)
        flatten(scribola_layout::display::page_display(s.document, page, {}), marks);
    return marks;
}

// The first argument is the output path and each later one is `tag|text`, split at the first bar
// only. Each becomes a paragraph with a single run, so the whole sentence carries one language.
const char* kWrite = R"(
import sys, docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
d = docx.Document()
for arg in sys.argv[2:]:
    tag, text = arg.split('|', 1)
    r = d.add_paragraph().add_run(text)
    lang = OxmlElement('w:lang')
    lang.set(qn('w:val'), tag)
    r._element.get_or_add_rPr().append(lang)
d.save(sys.argv[1])
)";

// Prints one paragraph per line, which is why the expected text ends each sentence with a newline.
const char* kRead = R"(
import sys, docx
for p in docx.Document(sys.argv[1]).paragraphs:
    print(p.text)
)";

} // namespace proofing_road

// One session carries through all the stages, and their order matters: the walk is compared with
// the list taken before any edit, so it has to come before the fixes.
TEST(PeerProofingRoad, FindingsListedWalkedFixedAndSaved) {
    using namespace proofing_road;
    if (!test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python3-docx writes and reads the fixture";
    support::use_test_fonts("proofing-road");
    test_peer::TempDir dir("proofing-road");
    const fs::path source = dir.path() / "languages.docx";
    // The path goes first because the script takes it from `sys.argv[1]`.
    std::vector<std::string> args = {source.string()};
    for (const Line& l : lines())
        args.push_back(std::string(l.tag) + "|" + l.sentence);
    auto written = test_peer::python(kWrite, args);
    ASSERT_TRUE(written.ok) << written.out;

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(source));
    ASSERT_TRUE(opened.ok()) << opened.error().text();

    // The list: each language's grammar findings and its misspelt word.
    std::vector<Listed> issues = listed(s);
    std::vector<std::uint64_t> blocks;
    for (const Listed& i : issues)
        blocks.push_back(i.block);
    // Equal neighbours are allowed, as a paragraph usually has several findings.
    ASSERT_TRUE(std::is_sorted(blocks.begin(), blocks.end()));
    for (std::uint64_t b = 0; b < lines().size(); ++b) {
        const Line& line = lines()[b];
        SCOPED_TRACE(line.tag);
        std::vector<Finding> grammar;
        bool misspelt = false;
        for (const Listed& i : issues) {
            if (i.block != b)
                continue;
            EXPECT_EQ(i.lang, line.code) << i.text;
            // Other words the dictionary flags are tolerated; one spelling finding has to match
            // the planted word.
            if (i.kind == "grammar")
                grammar.push_back({i.text, i.message, i.suggestions});
            else
                misspelt = misspelt || i.text == line.misspelt;
        }
        // Must be an ASSERT: the loop below indexes both lists with the same `k`.
        ASSERT_EQ(grammar.size(), line.grammar.size());
        for (size_t k = 0; k < grammar.size(); ++k) {
            EXPECT_EQ(grammar[k].text, line.grammar[k].text);
            EXPECT_EQ(grammar[k].message, line.grammar[k].message);
            EXPECT_EQ(grammar[k].suggestions, line.grammar[k].suggestions);
        }
        // Every language's dictionary is installed with the program's
        // packages, Croatian and Indonesian too, and flags the word.
        EXPECT_TRUE(flags(line.lang, line.misspelt)) << line.tag << ": " << line.misspelt;
        // Checked after the dictionary itself, so a failure here alone points to the session's
        // list and not to the dictionary.
        EXPECT_TRUE(misspelt) << line.tag << ": " << line.misspelt;
    }

    std::size_t grammar_count = 0;
    for (const Line& l : lines())
        grammar_count += l.grammar.size();
    // A lower bound, 14 for these lines, because a finding may be drawn as more than one segment.
    EXPECT_GE(grammar_marks(s), grammar_count);

    // Spelling & Grammar from the start: findings in document order until it
    // wraps to the first one again.
    s.selection = scribola_engine::session::Selection::caret(scribola_doc::Pos::body(0, 0));
    // Pairs of block and offset compare block first, so their order is document order: (1, 4)
    // comes before (2, 0).
    std::vector<std::pair<std::uint64_t, std::uint64_t>> walked;
    for (int step = 0; step < 200; ++step) {
        jsonkit::Value r = support::run_ok(s, "review.spelling", support::NONE);
        // When nothing is found the command answers `{"done":true}`, which has no start and stops
        // the test here.
        ASSERT_TRUE(r.get("start")) << jsonkit::to_string(r);
        std::pair<std::uint64_t, std::uint64_t> at{
            u64(r.get("start")->get("path")->get(std::size_t(0))),
            u64(r.get("start")->get("off"))};
        // A position that does not move forward means the walk has wrapped, and it must then land
        // on the first finding.
        if (!walked.empty() && at <= walked.back()) {
            EXPECT_EQ(at, walked.front());
            break;
        }
        walked.push_back(at);
    }
    EXPECT_EQ(walked.front(), (std::pair<std::uint64_t, std::uint64_t>{issues[0].block, issues[0].start}));
    // Not compared with the number of issues: each search begins at the end of the selection, so a
    // finding that overlaps the previous one, like the Turkish "," at 5 inside " ," at 4 to 6, may
    // be passed over.
    EXPECT_GE(walked.size(), lines().size());

    // Change each grammar finding to its first suggestion.
    for (int step = 0; step < 40; ++step) {
        // Listed again each round because a fix shifts what follows. In the Polish line, ", że" is
        // one character longer than " że", so "w" moves from 18 to 19.
        issues = listed(s);
        auto g = std::find_if(issues.begin(), issues.end(),
                              [](const Listed& i) { return i.kind == "grammar"; });
        if (g == issues.end())
            break;
        // A caret inside this finding and no earlier one.
        std::uint64_t caret = g->start;
        // The command is given only a caret, and a finding's end counts as inside it. If "Ahoj" at
        // 0 to 4 were flagged as well, caret 4 would touch both it and " ," at 4 to 6, so the loop
        // would move on to 5.
        for (; caret <= g->end; ++caret) {
            auto first = std::find_if(issues.begin(), issues.end(), [&](const Listed& i) {
                return i.block == g->block && i.start <= caret && caret <= i.end;
            });
            if (first == g)
                break;
        }
        s.selection = scribola_engine::session::Selection::caret(
            scribola_doc::Pos::body(std::uint32_t(g->block), caret));
        jsonkit::Object text;
        // The suggestion may be the empty text, which deletes the range. `at(0)` throws if a
        // grammar finding has no suggestion.
        text.push("text", jsonkit::Value(g->suggestions.at(0)));
        support::run_ok(s, "review.applySuggestion", jsonkit::Value(std::move(text)));
    }
    // Also catches the case where the loop above used up its 40 rounds with findings left.
    for (const Listed& i : listed(s))
        EXPECT_NE(i.kind, "grammar") << i.text;

    // The misspelt words are still in the text, so zero also shows that their marks are not drawn
    // as double lines.
    EXPECT_EQ(grammar_marks(s), 0u);

    const fs::path saved = dir.path() / "corrected.docx";
    auto r = s.run("file.saveAs", file_support::path_args(saved));
    ASSERT_TRUE(r.ok()) << r.error().text();
    auto read = test_peer::python(kRead, {saved.string()});
    ASSERT_TRUE(read.ok) << read.out;
    std::string want;
    for (const Line& l : lines())
        want += std::string(l.corrected) + "\n";
    // Compares the whole output, so a lost, added or reordered paragraph fails too.
    EXPECT_EQ(read.out, want);

    // A new session, so the findings come from the saved file and not from the state of the edited
    // one.
    Session again(Document::from_text(""));
    ASSERT_TRUE(again.run("file.open", file_support::path_args(saved)).ok());
    for (const Listed& i : listed(again))
        EXPECT_NE(i.kind, "grammar") << i.text;
}
