// The review, references and mail merge commands against programs that do
// the same work, each measured in the same run as its peer:
// - "review.compare" of two 300-page documents (the revised text differs in
//   every tenth paragraph: a word changed, a paragraph dropped or added)
//   against the word diff program wdiff on the same two plain texts, as a
//   whole process; the goal: the command takes no longer than wdiff;
// - Finish & Merge of a letter for 10,000 records saved as one .docx, beside
//   a python-docx script that writes the same letters (goal: 20 times faster);
// - the update of 1,000 citations in APA with their bibliography, beside
//   pandoc formatting 1,000 citations with a bibliography (the whole process,
//   its built-in citation style; goal: 10 times faster).
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "child_process.hpp"
#include "jsonkit/value.hpp"
#include "scratch_dir.hpp"
#include "scribola_doc/para.hpp"
#include "scribola_engine/session.hpp"

using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_engine::session::Session;

namespace {


// About 20 paragraphs of 12 to 20 words make a page.
constexpr int kParagraphs = 300 * 20;

// The index in paragraph() is taken modulo 18, the number of words here, so a word added or
// removed needs that figure changed with it. "changed" is not in the list, so the revised word
// always differs from the one it replaces.
const char* const kWords[] = {"margin", "reader", "note",    "book",  "library", "chapter",
                              "question", "page",  "thesis", "study", "printed", "annotated",
                              "short",   "longer", "near",   "end",   "collected", "coded"};

// Builds the same text for the same i on every run. Length repeats every 9 paragraphs and the
// starting word every 18, so paragraphs i and i + 18 are word for word equal and the comparison
// has to cope with many repeats.
std::string paragraph(int i, bool revised) {
    std::string p;
    const int words = 12 + i % 9;
    for (int w = 0; w < words; ++w) {
        if (w)
            p += ' ';
        const char* word = kWords[(i * 7 + w * 3) % 18];
        // For i = 13 the paragraph has 16 words, and its word 4 has index (91 + 12) % 18 = 13,
        // "longer", which the revision turns into "changed". The shortest paragraph has 12 words,
        // so word 4 is always there.
        p += revised && i % 10 == 3 && w == 4 ? "changed" : word;
    }
    p += '.';
    return p;
}

struct Texts {
    std::string original, revised;
};

// Built once, on the first call, and shared by both comparison benchmarks. Of the 6000 paragraphs
// 600 are changed, 600 dropped and 600 added, so the two texts have the same number of paragraphs.
const Texts& texts() {
    static const Texts t = [] {
        Texts out;
        for (int i = 0; i < kParagraphs; ++i) {
            out.original += paragraph(i, false) + "\n";
            if (i % 10 == 7)
                continue; // dropped in the revision
            out.revised += paragraph(i, true) + "\n";
            if (i % 10 == 5)
                out.revised += "An added paragraph of the revision.\n";
        }
        return out;
    }();
    return t;
}

// The revised text is packed into the arguments once and reused, while the session is made anew in
// each round, with the timer paused, so that no round starts from the result of the one before.
void BM_CompareCommand(benchmark::State& state) {
    const Texts& t = texts();
    jsonkit::Object args;
    args.push("text", jsonkit::Value(t.revised));
    const jsonkit::Value a(std::move(args));
    std::uint64_t changes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Session s(Document::from_text(t.original));
        state.ResumeTiming();
        auto r = s.run("review.compare", a);
        // The return leaves the benchmark before r.value() is read, which needs a successful
        // result.
        if (!r.ok()) {
            state.SkipWithError(r.error().text().c_str());
            return;
        }
        changes = r.value().get("changes")->as_number()->u64();
    }
    state.counters["changes"] = static_cast<double>(changes);
}
BENCHMARK(BM_CompareCommand)->Unit(benchmark::kMillisecond);

void BM_WdiffProcess(benchmark::State& state) {
    // The benchmark library may call this function several times while it settles the iteration
    // count; being static, the directory is made once and the later calls write the same two files
    // again.
    static ScratchDir dir("sevo-review-bench");
    const Texts& t = texts();
    const auto a = dir.dir / "original.txt", b = dir.dir / "revised.txt";
    // Each stream is a temporary that closes at the end of its statement, so both files are
    // complete on disk before the first wdiff starts.
    std::ofstream(a) << t.original;
    std::ofstream(b) << t.revised;
    for (auto _ : state) {
        // wdiff ends with status 1 when the texts differ: the time is what counts.
        auto ran = bench_child::run({"wdiff", a.string(), b.string()});
        // Zero seconds stands for a process that did not run. The ok flag is not consulted,
        // because differing texts are the normal case here.
        if (ran.seconds == 0) {
            state.SkipWithError("wdiff (Debian wdiff) could not be run");
            return;
        }
        state.SetIterationTime(ran.seconds);
    }
}
// With UseManualTime the reported figure is the child's own time handed to SetIterationTime, not
// the time spent in the loop around it.
BENCHMARK(BM_WdiffProcess)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- mail merge and citations ----


using Clock = std::chrono::steady_clock;
// Both counts also appear in the benchmark names below, so a change here calls for renaming those.
// Each count feeds our side and the peer's input alike, which keeps the work equal.
constexpr int RECORDS = 10000;
constexpr int CITATIONS = 1000;

std::string name_of(int i) { return "Name" + std::to_string(i); }

// One directory for the merge and the citation benchmarks, made on first use. Their files share
// it, so every file name has to be distinct.
ScratchDir& scratch() {
    static ScratchDir dir("sevo-references-bench");
    return dir;
}

// The letter: an address block, a greeting with two fields and three
// paragraphs of text, one with a field.
Document letter() {
    Document d = Document::new_();
    // Replaces whatever body new_() starts with, so the letter holds just the paragraphs added
    // below.
    d.body = {};
    // Offsets count characters in the text as written, before any field is in it, and must be
    // listed in ascending order. The fields go in from last to first, so an insertion never shifts
    // an offset still to be used.
    auto para = [&](std::string text, std::vector<std::pair<std::size_t, std::string>> fields) {
        Paragraph p = Paragraph::with_text(text, {});
        for (auto it = fields.rbegin(); it != fields.rend(); ++it)
            (void)p.insert_object(it->first, InlineObject(InlineObject::Field{it->second, ""}), {});
        d.body.insert(d.body.size(), scribola_doc::para_block(std::move(p)));
    };
    para("", {{0, "ADDRESSBLOCK"}});
    // Offset 5 lies between the two spaces and 6 between the second space and the comma, which
    // gives "Dear", first name, last name and comma with single spaces between the words.
    para("Dear  ,", {{5, "MERGEFIELD FirstName"}, {6, "MERGEFIELD LastName"}});
    para("Thank you for your order. It leaves our store this week.", {});
    // "Your parcel goes to" is 19 characters and a space follows, so offset 20 falls between the
    // two spaces.
    para("Your parcel goes to  by courier.", {{20, "MERGEFIELD City"}});
    para("With kind regards, the store team.", {});
    return d;
}

// The header names are a contract: the letter's MERGEFIELD names and the keys in the Python script
// must match them. No value contains a comma or a quote, so none is quoted. Record 98 becomes
// "Name98,Surname98,Street 98,City1,10098", as 98 % 97 is 1.
std::string recipients_csv() {
    std::string csv = "FirstName,LastName,Address,City,PostalCode\n";
    for (int i = 0; i < RECORDS; ++i)
        csv += name_of(i) + ",Surname" + std::to_string(i) + ",Street " + std::to_string(i) + ",City" +
               std::to_string(i % 97) + "," + std::to_string(10000 + i) + "\n";
    return csv;
}

// Written once and read by both the session and the Python script, so the two merge identical
// records.
const std::filesystem::path& csv_file() {
    static const std::filesystem::path p = [] {
        auto path = scratch().dir / "recipients.csv";
        std::ofstream(path) << recipients_csv();
        return path;
    }();
    return p;
}

// python-docx filling the same letter for every record into one document.
double python_merge_seconds() {
    // The static runs the script at most once per process and keeps its result, a failure
    // included.
    static const double s = [] {
        const char* code = "import sys, csv, docx\n"
                           "from docx.enum.text import WD_BREAK\n"
                           "d = docx.Document()\n"
                           "rows = list(csv.DictReader(open(sys.argv[1], encoding='utf-8')))\n"
                           "for k, r in enumerate(rows):\n"
                           "    p = d.add_paragraph(r['FirstName'] + ' ' + r['LastName'])\n"
                           "    if k: p.runs[0].add_break(WD_BREAK.PAGE)\n"
                           "    d.add_paragraph(r['Address'])\n"
                           "    d.add_paragraph(r['City'] + ' ' + r['PostalCode'])\n"
                           "    d.add_paragraph('Dear ' + r['FirstName'] + ' ' + r['LastName'] + ',')\n"
                           "    d.add_paragraph('Thank you for your order. It leaves our store this week.')\n"
                           "    d.add_paragraph('Your parcel goes to ' + r['City'] + ' by courier.')\n"
                           "    d.add_paragraph('With kind regards, the store team.')\n"
                           "d.save(sys.argv[2])\n";
        // With -c, Python puts "-c" in sys.argv[0], so the CSV path is argv[1] and the output path
        // argv[2].
        auto r = bench_child::run({"/usr/bin/python3", "-c", code, csv_file().string(),
                                   (scratch().dir / "python-letters.docx").string()});
        // A negative time marks a failed run; the caller then leaves the ratio out instead of
        // failing the benchmark.
        return r.ok ? r.seconds : -1.0;
    }();
    return s;
}

// The recipients are loaded once, before the loop, so the rounds time the finish command alone.
// All rounds use the same session and the same output path.
void BM_MailMergeFinish10000(benchmark::State& state) {
    Session s(letter());
    s.allow_host_paths = true;
    jsonkit::Object load;
    load.push("path", csv_file().string());
    if (!s.run("mailings.recipients", jsonkit::Value(std::move(load))).ok()) {
        state.SkipWithError("the recipient list did not load");
        return;
    }
    const std::string out = (scratch().dir / "letters.docx").string();
    // Seconds are summed here as well as by the library, because the ratio below needs our mean
    // inside this function.
    double total = 0;
    for (auto _ : state) {
        jsonkit::Object args;
        args.push("path", out);
        const auto t0 = Clock::now();
        auto r = s.run("mailings.finish", jsonkit::Value(std::move(args)));
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!r.ok())
            state.SkipWithError(r.error().text().c_str());
    }
    const double ours = total / static_cast<double>(state.iterations());
    // The script runs after the loop, outside our timing. The counter is its time divided by our
    // mean: 40 s against 2 s would show 20.
    if (const double py = python_merge_seconds(); py > 0)
        state.counters["python_docx_over_ours"] = py / ours;
}
BENCHMARK(BM_MailMergeFinish10000)->Unit(benchmark::kMillisecond)->Iterations(3);

// 1,000 sources, each cited once in its own paragraph, and a bibliography.
Document cited() {
    Document d = Document::new_();
    d.body = {};
    for (int i = 0; i < CITATIONS; ++i) {
        scribola_doc::Source src;
        src.tag = std::string("S").append(std::to_string(i)); // appended: "S" + … trips a false -O3 warning
        // Two authors divided by a semicolon, family name before the comma. The JSON written for
        // pandoc names the same two, so these fields and that file have to change together.
        src.author = "Surname" + std::to_string(i) + ", Given; Other" + std::to_string(i) + ", Ann";
        src.title = "A study of topic " + std::to_string(i);
        src.year = std::to_string(1950 + i % 70);
        src.publisher = "Press " + std::to_string(i % 13);
        // Sources 0, 3, 6 and so on, 334 of the 1,000, also get a journal; the pandoc input uses
        // the same test to pick its article type.
        if (i % 3 == 0)
            src.journal = "Journal " + std::to_string(i % 11);
        // Copied rather than moved, since src.tag is read again for the citation field below.
        d.sources.push_back(src);
        Paragraph p = Paragraph::with_text("As shown before .", {});
        (void)p.insert_object(15, InlineObject(InlineObject::Field{"CITATION " + src.tag + " \\p 12", ""}), {});
        d.body.insert(d.body.size(), scribola_doc::para_block(std::move(p)));
    }
    // The bibliography field goes at the end of the heading's own paragraph, after every citation
    // in the document.
    Paragraph head = Paragraph::with_text("References", {});
    (void)head.insert_object(head.text.size(), InlineObject(InlineObject::Field{"BIBLIOGRAPHY", ""}), {});
    d.body.insert(d.body.size(), scribola_doc::para_block(std::move(head)));
    return d;
}

double pandoc_citeproc_seconds() {
    static const double s = [] {
        const auto dir = scratch().dir;
        std::ofstream refs(dir / "refs.json");
        refs << "[";
        for (int i = 0; i < CITATIONS; ++i) {
            // Source 3 becomes an article-journal with id S3, year 1953, "Press 3" and "Journal
            // 3"; source 4 is a book with no container-title. The ids must equal the @S keys
            // written to cited.md.
            refs << (i ? "," : "") << R"({"id":"S)" << i << R"(","type":")" << (i % 3 == 0 ? "article-journal" : "book")
                 << R"(","author":[{"family":"Surname)" << i << R"(","given":"Given"},{"family":"Other)" << i
                 << R"(","given":"Ann"}],"title":"A study of topic )" << i << R"(","issued":{"date-parts":[[)"
                 << 1950 + i % 70 << R"(]]},"publisher":"Press )" << i % 13 << R"(")"
                 << (i % 3 == 0 ? R"(,"container-title":"Journal )" + std::to_string(i % 11) + "\"" : std::string())
                 << "}";
        }
        refs << "]";
        // Closed by hand because the stream lives until the lambda ends; without this, pandoc
        // could read a file whose last part is still in the buffer. The same holds for md.
        refs.close();
        std::ofstream md(dir / "cited.md");
        for (int i = 0; i < CITATIONS; ++i)
            md << "As shown before [@S" << i << ", p. 12].\n\n";
        md << "# References\n";
        md.close();
        auto r = bench_child::run({"pandoc", "--citeproc", "--bibliography", (dir / "refs.json").string(), "-t", "plain",
                                   (dir / "cited.md").string(), "-o", (dir / "cited.txt").string()});
        return r.ok ? r.seconds : -1.0;
    }();
    return s;
}

void BM_UpdateFields1000CitationsApa(benchmark::State& state) {
    const Document doc = cited();
    // An optional, so that the old session can be destroyed and the next one built while the timer
    // is paused.
    std::optional<Session> s;
    double total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(doc);
        state.ResumeTiming();
        jsonkit::Object args;
        args.push("all", true);
        const auto t0 = Clock::now();
        auto r = s->run("references.updateFields", jsonkit::Value(std::move(args)));
        total += std::chrono::duration<double>(Clock::now() - t0).count();
        if (!r.ok())
            state.SkipWithError(r.error().text().c_str());
    }
    // Mean seconds per update, set against a single pandoc run made after the loop; the counter is
    // missing when pandoc fails.
    const double ours = total / static_cast<double>(state.iterations());
    if (const double pandoc = pandoc_citeproc_seconds(); pandoc > 0)
        state.counters["pandoc_over_ours"] = pandoc / ours;
}
BENCHMARK(BM_UpdateFields1000CitationsApa)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
