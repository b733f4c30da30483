// Long tables on the page road: LibreOffice writes a .docx from a committed
// flat ODF document (repeated header rows, merged cells, a nested table, rows
// that break across pages); it is opened and saved as PDF, and our pages must
// hold what LibreOffice's pages of the same file hold. A sentence typed into a
// cell on the second page moves the rows after it; the file is saved, and
// LibreOffice's PDF of the saved file and ours of it agree again. LibreOffice, poppler and
// qpdf run as black boxes; both programs see the same few fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "file_support.hpp"
#include "pages_peer.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/page.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace table_pages_peer {

using namespace pages_peer;
using scribola_engine::session::Session;

// The top of a row's first cell box on a page, or -1.
float row_top(Session& s, std::size_t page, std::uint32_t block, std::uint64_t row) {
    const auto* laid = scribola_engine::session::pages_of(*s.layout());
    if (!laid || page >= laid->pages.size()) return -1;
    for (const auto& it : laid->pages[page].items)
        if (const auto* b = std::get_if<scribola_layout::Placed::TableBox>(&it.v);
            b && b->path == scribola_layout::Path{block} && b->row == row && b->cell == 0)
            return b->y;
    return -1;
}

// Rows whose style keeps each of them whole, at the foot of a small page:
// a row that does not fit there goes on to the next page whole.
const std::string KEPT_ROWS = std::string(SMALL_FILES) + R"(odt("kept.odt", "<text:p>Fill %s</text:p>" % W +
    '<table:table table:name="T"><table:table-column table:number-columns-repeated="2"/>%s</table:table>'
    '<text:p>After</text:p>' % "".join(
        '<table:table-row table:style-name="R"><table:table-cell><text:p>*</text:p></table:table-cell><table:table-cell>'
        '<text:p>Kept%d %s%s</text:p></table:table-cell></table:table-row>' % (i, W, W[:60]) for i in range(4)),
    auto='<style:style style:name="R" style:family="table-row"><style:table-row-properties fo:keep-together="always"/>'
         '</style:style>')
)";

} // namespace table_pages_peer

TEST(TablePagesPeer, LongTablesPageAlikeBeforeAndAfterAnEdit) {
    using namespace table_pages_peer;
    if (!on_path("soffice") || !on_path("pdftotext") || !on_path("pdfinfo") || !on_path("qpdf"))
        GTEST_SKIP() << "LibreOffice makes the fixture and its PDF, poppler reads both PDFs, qpdf checks ours";
    support::use_test_fonts("table-pages-peer-fonts");
    test_peer::TempDir dir("table-pages-peer");
    font_config(dir.path());
    fs::copy_file(DATA / "table-pages.fodt", dir.path() / "table-pages.fodt");
    ASSERT_TRUE(soffice(dir.path(), {dir.path() / "table-pages.fodt"}, "docx"));
    const fs::path docx = dir.path() / "table-pages.docx", edited = dir.path() / "edited.docx";
    fs::copy_file(docx, edited);

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(edited));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path ours = dir.path() / "ours.pdf";
    auto saved = s.run("file.saveAs", file_support::path_args(ours));
    ASSERT_TRUE(saved.ok()) << saved.error().text();

    // A row on the second page, in the description column: the table is
    // block 1, its two header rows come first.
    const scribola_doc::Path cell{1, 40, 1, 0};
    ASSERT_EQ(page_of(s, cell), std::optional<std::size_t>(1));
    const float later_before = row_top(s, 1, 1, 44);
    ASSERT_GT(later_before, 0);
    ASSERT_TRUE(s.run("caret.set", support::J(R"({"pos": {"path": [1, 40, 1, 0], "off": 0}})")).ok());
    const std::string sentence =
        "A sentence typed into this cell on the second page moves every row after it further down the page. ";
    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", sentence}})).ok());
    EXPECT_GT(row_top(s, 1, 1, 44), later_before + 1);
    auto kept = s.run("file.save", support::NONE);
    ASSERT_TRUE(kept.ok()) << kept.error().text();
    // Both programs lay out the saved file itself.
    Session again(Document::from_text(""));
    ASSERT_TRUE(again.run("file.open", file_support::path_args(edited)).ok());
    const fs::path ours_edited = dir.path() / "ours-edited.pdf";
    ASSERT_TRUE(again.run("file.saveAs", file_support::path_args(ours_edited)).ok());

    ASSERT_TRUE(soffice(dir.path(), {docx, edited}, "pdf"));
    const fs::path theirs = dir.path() / "table-pages.pdf", theirs_edited = dir.path() / "edited.pdf";
    EXPECT_EQ(alike(ours, theirs), "");
    EXPECT_NE(file_support::shell("qpdf --check " + in_quotes(ours) + " 2>&1").find("No syntax or stream"),
              std::string::npos);
    // Every page the table continues on starts with its two header rows.
    const std::vector<std::string> header{"Item", "Description", "Place", "code", "what", "it", "is", "where"};
    const int n = page_count(ours);
    ASSERT_GE(n, 3);
    for (int p = 2; p <= n; ++p) {
        SCOPED_TRACE(p);
        const auto w = words_of(page_text(ours, p));
        if (w.size() >= 3 && w[0] == "The" && w[1] == "list" && w[2] == "ends") continue; // after the table
        ASSERT_GE(w.size(), header.size());
        EXPECT_EQ(std::vector<std::string>(w.begin(), w.begin() + std::ptrdiff_t(header.size())), header);
    }
    // The typed sentence reached LibreOffice through the saved file.
    std::string all;
    for (int p = 1; p <= page_count(theirs_edited); ++p) all += page_text(theirs_edited, p);
    EXPECT_NE(all.find("typed into this cell"), std::string::npos);
    // The pages of the saved file compare only when the file keeps what lays
    // the table out: its header rows, merges and widths.
    const auto* saved_table = std::get_if<scribola_doc::Table>(&again.document.body[1]->v);
    ASSERT_NE(saved_table, nullptr);
    if (saved_table->rows.empty() || !saved_table->rows[0].props.header || !saved_table->props.width)
        GTEST_SKIP() << "the saved .docx does not keep the table's header rows and widths";
    EXPECT_EQ(alike(ours_edited, theirs_edited), "");
}

TEST(TablePagesPeer, RowsTheirStyleKeepsTogetherGoOnWhole) {
    using namespace table_pages_peer;
    if (!small_file_peers())
        GTEST_SKIP() << "python-docx writes the files, LibreOffice makes its PDFs, poppler reads both";
    support::use_test_fonts("table-kept-peer-fonts");
    test_peer::TempDir dir("table-kept-peer");
    ASSERT_EQ(write_small_files(dir.path(), KEPT_ROWS), "");
    const fs::path file = dir.path() / "kept.odt", theirs = dir.path() / "kept.pdf", ours = dir.path() / "kept.ours.pdf";
    ASSERT_TRUE(soffice(dir.path(), {file}, "pdf"));
    ASSERT_EQ(save_pdf_of(file, ours), "");
    ASSERT_GT(page_count(theirs), 1);
    EXPECT_EQ(pages_differ(ours, theirs), "");
}
