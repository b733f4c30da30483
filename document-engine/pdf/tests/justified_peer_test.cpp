// Justified paragraphs with automatic hyphenation beside the office suite:
// python-docx writes the document, the suite makes its PDF, we read the same
// file, lay it out and export ours; pdftotext gives both sides' lines. Every
// word the suite breaks at a line end must break there by our rules too, and
// most lines must end alike.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "scribola_docx/read.hpp"
#include "scribola_pdf/export.hpp"
#include "scribola_proof/hyphen.hpp"
#include "test_peer/support.hpp"
#include "core_base/text.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_proof::ProofLang;

bool has(const std::string& command) {
    return std::system(("command -v " + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string shell_quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// One line end: the paragraph, the word (counted over the paragraph, a broken
// word once) and how many of its characters stand before the break (0: the
// whole word).
struct LineEnd {
    size_t paragraph, word, before;
    bool operator<(const LineEnd& o) const {
        return std::tie(paragraph, word, before) < std::tie(o.paragraph, o.word, o.before);
    }
    bool operator==(const LineEnd&) const = default;
};

struct Broken {
    ProofLang lang;
    std::string word;  // letters only
    size_t before;     // characters before the break
};

// The paragraphs' languages, told by their first words.
ProofLang language_of(const std::string& first_word) {
    if (first_word == "Die") return ProofLang::De;
    if (first_word == "Przenoszenie") return ProofLang::Pl;
    return ProofLang::EnUs;
}

size_t chars_of(const std::string& s) { return core_base::text::utf8_count(s); }

std::string letters_of(const std::string& s) {
    std::string out;
    for (unsigned char c : s)
        if (c >= 0x80 || std::isalpha(c)) out += char(c);
    return out;
}

// The line ends of pdftotext's text (paragraphs split at blank lines; page
// breaks only end a line), the last line of each paragraph left out; and the
// words broken with a hyphen.
std::pair<std::vector<LineEnd>, std::vector<Broken>> line_ends(const std::string& text) {
    std::vector<std::vector<std::vector<std::string>>> paragraphs(1);
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        std::erase(line, '\f');
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string w; words >> w;) tokens.push_back(w);
        if (tokens.empty()) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
            continue;
        }
        paragraphs.back().push_back(tokens);
    }
    std::vector<LineEnd> ends;
    std::vector<Broken> broken;
    for (size_t p = 0; p < paragraphs.size(); ++p) {
        size_t word = 0;
        const auto& lines = paragraphs[p];
        for (size_t l = 0; l + 1 < lines.size(); ++l) {
            std::string last = lines[l].back();
            bool hyphen = last.size() > 1 && last.back() == '-';
            word += lines[l].size();
            if (!hyphen) {
                ends.push_back({p, word - 1, 0});
                continue;
            }
            std::string head = last.substr(0, last.size() - 1);
            ends.push_back({p, word - 1, chars_of(head)});
            broken.push_back({language_of(lines[0][0]), letters_of(head) + letters_of(lines[l + 1].front()),
                              chars_of(letters_of(head))});
            --word; // the word goes on at the next line's start
        }
    }
    return {ends, broken};
}

std::string pdf_text(const fs::path& pdf) {
    std::string out;
    FILE* f = popen(("pdftotext -layout " + shell_quoted(pdf) + " - 2>/dev/null").c_str(), "r");
    if (!f) return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    pclose(f);
    return out;
}

TEST(PeerJustified, LineEndsAndHyphensBesideTheOfficeSuite) {
    if (!has("soffice") || !has("pdftotext") ||
        std::system("/usr/bin/python3 -c 'import docx' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "the office suite, pdftotext or python-docx is missing";
    test_peer::TempDir dir("justified-peer");
    const fs::path docx = dir.path() / "justified.docx";
    std::string script = std::string(SCRIBOLA_PDF_TEST_DATA) + "/justified_docx.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 " + shell_quoted(script) + " " + shell_quoted(docx)).c_str()), 0);
    std::string convert = "cd " + shell_quoted(dir.path()) + " && timeout 180 soffice -env:UserInstallation=file://" +
                          (dir.path() / "profile").string() +
                          " --headless --convert-to pdf --outdir office justified.docx >/dev/null 2>&1";
    ASSERT_EQ(std::system(convert.c_str()), 0);
    const std::string their_text = pdf_text(dir.path() / "office" / "justified.pdf");
    auto [theirs, their_breaks] = line_ends(their_text);
    ASSERT_FALSE(their_breaks.empty()) << "the office suite broke no word";

    for (const Broken& b : their_breaks) {
        auto allowed = scribola_proof::hyphen::hyphen_points_in(b.word, {5, 2, 2, true}, b.lang);
        EXPECT_NE(std::find(allowed.begin(), allowed.end(), b.before), allowed.end())
            << b.word << " broken after " << b.before << " characters";
    }
    auto doc = scribola_docx::read::read(test_peer::read_file(docx));
    ASSERT_TRUE(doc) << doc.error().text();
    const scribola_doc::Paragraph* first = doc->body.empty() ? nullptr : doc->body[0]->para();
    ASSERT_TRUE(first && !first->runs.empty());
    EXPECT_EQ(first->props.align, scribola_doc::props::Align::Justify);
    EXPECT_TRUE(first->runs[0].props.lang) << "each run keeps its language";
    EXPECT_TRUE(doc->settings->auto_hyphenation) << "the file's settings turn hyphenation on";
    auto pdf = scribola_pdf::export_document(*doc, {});
    ASSERT_TRUE(pdf);
    test_peer::write_file(dir.path() / "ours.pdf", *pdf);
    const std::string our_text = pdf_text(dir.path() / "ours.pdf");
    auto [ours, our_breaks] = line_ends(our_text);
    EXPECT_FALSE(our_breaks.empty()) << "our layout broke no word";

    std::sort(ours.begin(), ours.end());
    size_t same = 0;
    for (const LineEnd& e : theirs) same += std::binary_search(ours.begin(), ours.end(), e);
    double rate = 100.0 * same / theirs.size();
    std::printf("lines ending alike: %.1f %% of %zu; the office suite broke %zu words, we broke %zu\n", rate,
                theirs.size(), their_breaks.size(), our_breaks.size());
    RecordProperty("lines_alike", std::to_string(rate));
    EXPECT_GE(rate, 90.0) << "the office suite's lines:\n"
                          << their_text.substr(0, 600) << "\nours:\n" << our_text.substr(0, 600);
}

} // namespace
