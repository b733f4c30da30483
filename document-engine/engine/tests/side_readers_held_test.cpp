// The .doc, .odt and .rtf that the office suite made of one .docx lay out as
// the .docx does: the same words on the same pages, for one construct a file
// (held_readers.py in tests/data writes them): a table of eight columns, a
// table that starts a new page, lists that continue and nest, the file's own
// note style, frames that grow with their text, cell padding and a date kept
// as typed.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "file_support.hpp"
#include "pages_peer.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::PartKind;
using scribola_engine::session::Session;

// What one file shows once laid out and written as a PDF: the words of each
// page, in the order poppler reads them.
struct Shown {
    std::vector<std::vector<std::string>> pages;
    std::vector<std::pair<std::size_t, std::size_t>> tables; // (rows, most cells in a row)
    std::optional<float> note_size;
};

Shown shown(const fs::path& file, const fs::path& out) {
    Shown h;
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(file));
    EXPECT_TRUE(opened.ok()) << file << ": " << (opened.ok() ? "" : opened.error().text());
    if (!opened.ok())
        return h;
    const Document& d = s.document;
    for (const auto& b : d.body)
        if (const auto* t = b->table()) {
            std::size_t widest = 0;
            for (const auto& r : t->rows)
                widest = std::max(widest, r.cells.size());
            h.tables.emplace_back(t->rows.size(), widest);
        }
    for (const auto& [id, part] : d.parts)
        if (part.kind == PartKind::Footnote && !h.note_size)
            for (const auto& b : part.blocks)
                if (const auto* p = b->para(); p && !p->text.empty()) {
                    const auto& run = p->runs.back().props;
                    h.note_size = d.styles->resolve_char_in(p->props.style, nullptr, run).size;
                    break;
                }
    auto saved = s.run("file.saveAs", file_support::path_args(out));
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().text());
    const int pages = pages_peer::page_count(out);
    for (int p = 1; p <= pages; ++p) {
        auto words = pages_peer::words_of(pages_peer::page_text(out, p));
        std::sort(words.begin(), words.end());
        h.pages.push_back(std::move(words));
    }
    return h;
}

// The words one page has that the other lacks, for the message.
std::string difference(std::vector<std::string> a, std::vector<std::string> b) {
    std::vector<std::string> only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string out = "copy only:";
    for (std::size_t i = 0; i < std::min<std::size_t>(only_a.size(), 12); ++i) out += " " + only_a[i];
    out += " | .docx only:";
    for (std::size_t i = 0; i < std::min<std::size_t>(only_b.size(), 12); ++i) out += " " + only_b[i];
    return out;
}

// The letters of a page's words, in byte order.
std::string letters(const std::vector<std::string>& words) {
    std::string all;
    for (const auto& w : words)
        all += w;
    std::sort(all.begin(), all.end());
    return all;
}

} // namespace

TEST(PeerSideReadersHeld, OfficeCopiesLayOutAsTheDocx) {
    if (!file_support::has("pdftotext") || !file_support::has("pdfinfo"))
        GTEST_SKIP() << "poppler reads the PDFs";
    support::use_test_fonts("side-readers-fonts");
    test_peer::TempDir dir("side-readers");
    const fs::path data = SCRIBOLA_ENGINE_TEST_DATA;
    const char* constructs[] = {"wide-table",  "table-break",  "lists",     "notes-style",
                                "frames",      "cell-padding", "date-field"};
    for (const char* construct : constructs) {
        const std::string stem = std::string("held-readers-") + construct;
        const Shown docx = shown(data / (stem + ".docx"), dir.path() / (stem + ".docx.pdf"));
        ASSERT_FALSE(docx.pages.empty()) << stem;
        // What the .docx itself shows of its construct.
        if (stem.ends_with("wide-table")) {
            EXPECT_EQ(docx.tables, (std::vector<std::pair<std::size_t, std::size_t>>{{13, 8}}));
        }
        if (stem.ends_with("table-break")) {
            ASSERT_EQ(docx.pages.size(), 2u);
            EXPECT_NE(std::find(docx.pages[1].begin(), docx.pages[1].end(), "Buňka"), docx.pages[1].end());
        }
        if (stem.ends_with("notes-style")) {
            EXPECT_EQ(docx.note_size, 12.0f);
        }
        for (const char* ext : {".doc", ".odt", ".rtf"}) {
            SCOPED_TRACE(stem + ext);
            const Shown copy = shown(data / (stem + ext), dir.path() / (stem + ext + ".pdf"));
            EXPECT_EQ(copy.pages.size(), docx.pages.size());
            // The office suite writes a frame into .doc and .rtf as a text
            // box of the height it worked out, which stays a box beside the
            // text where the .docx frame stands in the text's way: the page
            // reader then runs a box's words into the text's beside it, so
            // there each page holds the same letters.
            const bool boxes = stem.ends_with("frames") && std::string_view(ext) != ".odt";
            for (std::size_t p = 0; p < std::min(docx.pages.size(), copy.pages.size()); ++p)
                if (boxes)
                    EXPECT_EQ(letters(copy.pages[p]), letters(docx.pages[p])) << "page " << p + 1;
                else
                    EXPECT_EQ(copy.pages[p], docx.pages[p]) << "page " << p + 1 << ": "
                                                            << difference(copy.pages[p], docx.pages[p]);
            EXPECT_EQ(copy.tables, docx.tables);
            EXPECT_EQ(copy.note_size, docx.note_size);
        }
    }
}
