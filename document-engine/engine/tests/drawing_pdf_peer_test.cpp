// Inline pictures of a Word document reach our PDF export: python-docx
// writes two pictures of its own making, we open the file and save it as PDF,
// and pdfimages finds both at their own pixel sizes.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "file_support.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace drawing_pdf_peer_test {

namespace fs = std::filesystem;

// The PDF is checked by pixel size, not by how large the pictures look on the page. A picture that
// is missing, drawn twice or resampled on the way through open and save changes the list of sizes
// and fails the test.
TEST(PeerDrawingPdf, InlinePicturesOfADocxAreInOurPdf) {
    if (!file_support::has("pdfimages") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python3-docx makes the fixture, pdfimages looks at our PDF";
    support::use_test_fonts("drawing-pdf-fonts");
    test_peer::TempDir dir("drawing-pdf");
    const fs::path docx = dir.path() / "pictures.docx";
    // The script builds both PNGs by hand as 8-bit RGB, with a zero filter byte before every row.
    // The sizes 30x20 and 16x40 differ in both directions, so the two cannot be mistaken for each
    // other or pass with width and height swapped. The second picture shares its paragraph with
    // the text "and ", while the first stands in a paragraph of its own.
    auto made = test_peer::python(R"(import sys, zlib, struct, docx
from docx.shared import Cm
def png(path, w, h, c):
    raw = b''.join(b'\x00' + bytes(c) * w for _ in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    open(path, 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
png(sys.argv[1] + '.a.png', 30, 20, (10, 200, 10))
png(sys.argv[1] + '.b.png', 16, 40, (200, 20, 10))
d = docx.Document()
d.add_paragraph('Two pictures follow.')
d.add_picture(sys.argv[1] + '.a.png', width=Cm(4))
d.add_paragraph('and ').add_run().add_picture(sys.argv[1] + '.b.png', height=Cm(3))
d.save(sys.argv[1])
)",
                                  {docx.string()});
    ASSERT_TRUE(made.ok) << made.out;
    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(docx));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path pdf = dir.path() / "pictures.pdf";
    auto saved = s.run("file.saveAs", file_support::path_args(pdf));
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    std::istringstream list(file_support::shell("pdfimages -list " + file_support::quoted(pdf) + " 2>&1"));
    std::vector<std::string> sizes;
    std::string line;
    // The first two lines of the listing are the column names and a rule, so rows count from the
    // third line on.
    for (int n = 0; std::getline(list, line);)
        if (++n > 2) {
            std::istringstream f(line);
            std::string page, num, type, w, h;
            f >> page >> num >> type >> w >> h;
            // Soft masks and stencils have rows of their own with another type, and they must not
            // count as pictures.
            if (type == "image")
                sizes.push_back(w + "x" + h);
        }
    // The order counts too: the pictures must be listed as they follow in the document. The
    // centimetre sizes given to python-docx only scale them on the page.
    EXPECT_EQ(sizes, (std::vector<std::string>{"30x20", "16x40"}));
}

TEST(PeerDrawingPdf, ChartsSavedAndOpenedAgainAreDrawnInOurPdf) {
    if (!file_support::has("pdftotext"))
        GTEST_SKIP() << "pdftotext reads our PDF";
    support::use_test_fonts("drawing-pdf-fonts");
    test_peer::TempDir dir("drawing-pdf-chart");
    scribola_engine::session::Session s(scribola_doc::Document::from_text("Harvest"));
    // Offset 7 is the end of "Harvest", so the chart goes in after the word.
    s.selection = scribola_engine::session::Selection::caret(scribola_doc::Pos::body(0, 7));
    auto made = s.run("insert.chart", support::J(R"({"type": "column", "title": "Orchard yield",
        "legend": "bottom", "dataLabels": true,
        "data": {"categories": ["Spring", "Autumn"], "series": [{"name": "Apples", "values": [12, 30]}]}})"));
    ASSERT_TRUE(made.ok()) << made.error().text();
    const fs::path docx = dir.path() / "chart.docx", pdf = dir.path() / "chart.pdf";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(docx)).ok());
    // A new session knows only what the .docx holds, so a chart part lost in saving or opening
    // cannot be covered by the model still in memory.
    scribola_engine::session::Session again(scribola_doc::Document::from_text(""));
    ASSERT_TRUE(again.run("file.open", file_support::path_args(docx)).ok());
    auto saved = again.run("file.saveAs", file_support::path_args(pdf));
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    const std::string text = file_support::shell("pdftotext " + file_support::quoted(pdf) + " - 2>&1");
    // Besides the body text these are the chart's title, its categories, the series name that the
    // legend shows, and the values.
    for (const char* want : {"Harvest", "Orchard yield", "Spring", "Autumn", "Apples", "12", "30"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
}

} // namespace drawing_pdf_peer_test
