// Arabic copied out of our PDFs keeps its words: the office suite's .docx of
// two Arabic paragraphs full of lam-alef pairs (tests/data/arabic_text.py
// makes it), one set in a face that draws lam-alef as two glyphs (the alef
// without advance), one in a face with a single ligature glyph, is exported
// and read back with pdftotext.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "core_base/text.hpp"
#include "drevik_pdf_testing/pdf_peers.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_pdf/export.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;

// The Arabic letters of a text (U+0621 to U+064A), sorted: what a copy must
// keep, whatever order a reader puts a ligature's letters in.
std::vector<char32_t> arabic_letters(const std::string& s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        auto d = core_base::text::utf8_decode(s, i);
        i += d.length ? d.length : 1;
        if (d.c >= 0x621 && d.c <= 0x64A) out.push_back(d.c);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::size_t arabic_word_count(const std::string& s) {
    std::istringstream in(s);
    std::size_t n = 0;
    for (std::string w; in >> w;) n += !arabic_letters(w).empty();
    return n;
}

} // namespace

TEST(ArabicText, LamAlefKeepsTheWordsInTheTextLayer) {
    if (pdf_peers::run("command -v pdftotext pdffonts").status != 0) GTEST_SKIP() << "poppler reads the PDF";
    pdf_peers::use_debian_fonts();
    auto doc = scribola_docx::read::read(test_peer::read_file(fs::path(SCRIBOLA_PDF_TEST_DATA) / "arabic-text.docx"));
    ASSERT_TRUE(doc) << doc.error().text();
    auto pdf = scribola_pdf::export_document(*doc, {});
    ASSERT_TRUE(pdf);
    pdf_peers::TempDir dir("arabic-text");
    const fs::path file = dir.write("arabic.pdf", *pdf);
    const std::string fonts = pdf_peers::run("pdffonts " + pdf_peers::shell_quoted(file)).out;
    // Each line of the text layer that holds Arabic, top to bottom.
    std::vector<std::string> lines;
    std::istringstream text(pdf_peers::run("pdftotext " + pdf_peers::shell_quoted(file) + " -").out);
    for (std::string line; std::getline(text, line);)
        if (!arabic_letters(line).empty()) lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u) << "each paragraph is one line of text";
    const struct {
        std::size_t paragraph;
        const char* face;
    } rows[] = {{0, "NotoNaskhArabic"}, {1, "NotoSansArabic"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.face);
        EXPECT_NE(fonts.find(row.face), std::string::npos) << fonts;
        const auto* p = doc->body[row.paragraph]->para();
        ASSERT_NE(p, nullptr);
        const std::string own = p->plain_text();
        EXPECT_EQ(arabic_word_count(lines[row.paragraph]), arabic_word_count(own)) << lines[row.paragraph];
        EXPECT_EQ(arabic_letters(lines[row.paragraph]), arabic_letters(own)) << lines[row.paragraph];
    }
}
