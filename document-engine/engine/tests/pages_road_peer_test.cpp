// Pages as the file lays them out, against LibreOffice: it writes a .docx
// from a committed flat ODF document (first-page and even/odd headers, a
// "Page N of M" footer, footnotes, a square-wrapped picture, two columns
// before a continuous part, a PAGEREF, headings); we open it and save it as
// PDF, and both programs' pages must show the same words, headers, footers
// and notes. A paragraph typed above the picture's anchor moves the picture;
// the saved file lays out alike again. LibreOffice and poppler run as black
// boxes; both programs see the same few fonts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <regex>

#include "pages_peer.hpp"
#include "scribola_layout/cache.hpp"
#include "support.hpp"
#include "core_base/number.hpp"

namespace pages_road_peer {

using namespace pages_peer;
using scribola_layout::Placed;

// The lines of a PDF page, empty ones dropped.
std::vector<std::string> lines_of(const fs::path& pdf, int page) {
    std::istringstream in(page_text(pdf, page));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (l.find_first_not_of(" \t\f\r") != std::string::npos) out.push_back(l);
    return out;
}

// The "Page N of M" line of a page, empty when it has none.
std::string footer_line(const fs::path& pdf, int page) {
    static const std::regex re("^Page [0-9]+ of [0-9]+$");
    for (const auto& l : lines_of(pdf, page))
        if (std::regex_match(l, re)) return l;
    return "";
}

// The first page (from 1) whose text holds `needle`, 0 when none does.
int page_holding(const fs::path& pdf, const std::string& needle) {
    for (int p = 1; p <= page_count(pdf); ++p)
        if (page_text(pdf, p).find(needle) != std::string::npos) return p;
    return 0;
}

// The floating objects of a layout: (page index, record).
std::vector<std::pair<std::size_t, Placed::Object>> floats_of(const scribola_layout::DocLayout& d) {
    std::vector<std::pair<std::size_t, Placed::Object>> out;
    for (std::size_t p = 0; p < d.pages.size(); ++p)
        for (const auto& it : d.pages[p].items)
            if (const auto* o = std::get_if<Placed::Object>(&it.v)) out.emplace_back(p, *o);
    return out;
}

// LibreOffice's picture boxes as poppler finds them: (page from 1, x, y, w, h).
std::vector<std::array<float, 5>> image_boxes(const fs::path& pdf, const fs::path& dir) {
    file_support::shell("pdftohtml -q -xml -zoom 1 " + in_quotes(pdf) + " " + in_quotes(dir / "boxes") +
                        " >/dev/null 2>&1");
    std::vector<std::array<float, 5>> out;
    std::ifstream in(dir / "boxes.xml");
    static const std::regex page_re("<page number=\"([0-9]+)\"");
    static const std::regex img_re("<image top=\"([-0-9.]+)\" left=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    float page = 0;
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        auto num = [&](int i) { return core_base::number::read_prefix<float>(m[i].str()).value; };
        if (std::regex_search(l, m, page_re)) page = num(1);
        if (std::regex_search(l, m, img_re))
            out.push_back({page, num(2), num(1), num(3), num(4)});
    }
    return out;
}

} // namespace pages_road_peer

TEST(PagesRoadPeer, HeadersNotesFloatsAndColumnsPageAlike) {
    using namespace pages_road_peer;
    if (!on_path("soffice") || !on_path("pdftotext") || !on_path("pdfinfo") || !on_path("pdftohtml"))
        GTEST_SKIP() << "LibreOffice makes the fixture and its PDF, poppler reads both PDFs";
    support::use_test_fonts("pages-road-peer-fonts");
    test_peer::TempDir dir("pages-road-peer");
    font_config(dir.path());
    fs::copy_file(DATA / "page-road.fodt", dir.path() / "page-road.fodt");
    ASSERT_TRUE(soffice(dir.path(), {dir.path() / "page-road.fodt"}, "docx"));
    const fs::path docx = dir.path() / "page-road.docx", edited = dir.path() / "edited.docx";
    fs::copy_file(docx, edited);

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(edited));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path ours = dir.path() / "ours.pdf";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    const auto* laid = scribola_engine::session::pages_of(*s.layout());
    ASSERT_NE(laid, nullptr);
    const auto floats_before = floats_of(*laid);

    ASSERT_TRUE(soffice(dir.path(), {docx}, "pdf"));
    const fs::path theirs = dir.path() / "page-road.pdf";
    EXPECT_EQ(alike(ours, theirs), "");
    const int n = page_count(theirs);
    ASSERT_GE(n, 3);
    ASSERT_EQ(page_count(ours), n);
    for (int p = 1; p <= n; ++p) {
        SCOPED_TRACE(p);
        // The header is the page's first line; the footer names the page.
        EXPECT_EQ(lines_of(ours, p).front(), lines_of(theirs, p).front());
        EXPECT_EQ(footer_line(ours, p), footer_line(theirs, p));
    }
    // Each footnote starts on its reference's page, as LibreOffice has it.
    for (const char* note : {"The first footnote explains", "The second footnote runs long"}) {
        SCOPED_TRACE(note);
        EXPECT_EQ(page_holding(ours, note), page_holding(theirs, note));
    }
    // The PAGEREF shows LibreOffice's number.
    static const std::regex see("See page ([0-9]+)");
    std::smatch a, b;
    const std::string ours_all = page_text(ours, 1) + page_text(ours, 2), theirs_all = page_text(theirs, 1) + page_text(theirs, 2);
    ASSERT_TRUE(std::regex_search(ours_all, a, see));
    ASSERT_TRUE(std::regex_search(theirs_all, b, see));
    EXPECT_EQ(a[1].str(), b[1].str());

    // The picture: on LibreOffice's page, within 6 pt of its box there, and
    // the lines beside it narrower than the column.
    ASSERT_EQ(floats_before.size(), 1u);
    const auto boxes = image_boxes(theirs, dir.path());
    ASSERT_EQ(boxes.size(), 1u);
    const auto& [page, rec] = floats_before.front();
    EXPECT_EQ(float(page + 1), boxes[0][0]);
    EXPECT_NEAR(rec.x, boxes[0][1], 6);
    EXPECT_NEAR(rec.y, boxes[0][2], 6);
    EXPECT_NEAR(rec.w, boxes[0][3], 6);
    EXPECT_NEAR(rec.h, boxes[0][4], 6);
    {
        const auto& lines = laid->lines.at(scribola_layout::LineKey{scribola_doc::StoryRef::body(), rec.path});
        const auto& first = std::get<Placed::Lines>(laid->pages[lines[0].first].items[lines[0].second].v);
        EXPECT_GE(first.layout->lines.front().x_start, rec.w);
    }
    // The two columns end within one line of each other: the lines of the
    // second column and those beside them in the first.
    {
        bool seen = false;
        for (const auto& pg : laid->pages) {
            struct Part {
                float x, top, bottom, line;
            };
            std::vector<Part> parts;
            for (const auto& it : pg.items) {
                const auto* l = std::get_if<Placed::Lines>(&it.v);
                // Empty paragraphs (the one ending the columns takes no room) do not count.
                if (!l || !l->story.is_body || !l->layout || l->end <= l->first || l->layout->text_len == 0) continue;
                const auto& L = l->layout->lines;
                parts.push_back({l->x, l->y, l->y + L[l->end - 1].top + L[l->end - 1].height - L[l->first].top,
                                 L[l->first].height});
            }
            float top2 = 1e9f, bottom2 = -1, line = 0;
            for (const auto& q : parts)
                if (q.x > pg.body.x + 100) top2 = std::min(top2, q.top), bottom2 = std::max(bottom2, q.bottom), line = q.line;
            if (bottom2 < 0) continue;
            float bottom1 = -1;
            for (const auto& q : parts)
                if (q.x < pg.body.x + 100 && q.top >= top2 - 1 && q.top < bottom2) bottom1 = std::max(bottom1, q.bottom);
            EXPECT_NEAR(bottom1, bottom2, line + 0.5f);
            seen = true;
        }
        EXPECT_TRUE(seen) << "a page with two columns";
    }

    // A paragraph typed above the picture's anchor moves the picture down.
    const std::uint32_t anchor = rec.path.front();
    ASSERT_GT(anchor, 0u);
    ASSERT_TRUE(s.run("caret.set", support::J("{\"pos\": {\"path\": [" + std::to_string(anchor - 1) + "], \"off\": 0}}")).ok());
    const std::string sentence =
        "A sentence typed above the picture pushes its paragraph, the picture and the wrap around it further down. ";
    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", sentence + sentence}})).ok());
    const auto* moved = scribola_engine::session::pages_of(*s.layout());
    ASSERT_NE(moved, nullptr);
    const auto floats_after = floats_of(*moved);
    ASSERT_EQ(floats_after.size(), 1u);
    EXPECT_TRUE(floats_after[0].first > page || floats_after[0].second.y > rec.y + 1);
    ASSERT_TRUE(s.run("file.save", support::NONE).ok());
    Session again(Document::from_text(""));
    ASSERT_TRUE(again.run("file.open", file_support::path_args(edited)).ok());
    const fs::path ours_edited = dir.path() / "ours-edited.pdf";
    ASSERT_TRUE(again.run("file.saveAs", file_support::path_args(ours_edited)).ok());
    ASSERT_TRUE(soffice(dir.path(), {edited}, "pdf"));
    const fs::path theirs_edited = dir.path() / "edited.pdf";
    EXPECT_EQ(alike(ours_edited, theirs_edited), "");
    for (int p = 1; p <= page_count(theirs_edited); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(footer_line(ours_edited, p), footer_line(theirs_edited, p));
    }

    // The outline view at level 2 shows the level 1 and 2 headings only.
    scribola_layout::LayoutCache cache;
    scribola_layout::LayoutOptions o;
    o.view_mode = scribola_layout::ViewOutline;
    o.outline_level = 2;
    const auto outline = scribola_layout::layout(again.document, cache, o);
    std::vector<std::string> shown;
    for (const auto& it : outline.pages.front().items)
        if (const auto* l = std::get_if<Placed::Lines>(&it.v)) {
            const auto* p = again.document.body[l->path.front()]->para();
            shown.push_back(p ? p->text : "");
        }
    EXPECT_EQ(shown, (std::vector<std::string>{"Road of the pages", "Details of the flow", "Two columns",
                                               "After the columns", "Closing"}));
}

namespace pages_road_peer {

// python-docx writes three sections of two pages each, every section with a
// first page of its own: its first and its other pages name their header and
// footer.
constexpr std::string_view FIRST_PAGES_WRITE = R"(import sys
from docx import Document
from docx.enum.section import WD_SECTION
from docx.shared import Pt
d = Document()
d.styles["Normal"].font.name = "Liberation Serif"
d.styles["Normal"].font.size = Pt(11)
for n in (1, 2, 3):
    if n > 1:
        d.add_section(WD_SECTION.NEW_PAGE)
    d.add_paragraph("Section %d begins on this page." % n)
    d.add_paragraph("Section %d goes on here." % n).paragraph_format.page_break_before = True
for n, s in enumerate(d.sections, 1):
    s.different_first_page_header_footer = True
    for hf, kind in ((s.first_page_header, "First header"), (s.header, "Header"),
                     (s.first_page_footer, "First footer"), (s.footer, "Footer")):
        hf.is_linked_to_previous = False
        hf.paragraphs[0].text = "%s of section %d" % (kind, n)
d.save(sys.argv[1])
)";

// What python-docx reads of each section: whether it has a first page of its
// own, then its first header, header, first footer and footer texts.
constexpr std::string_view FIRST_PAGES_READ = R"(import sys
from docx import Document
for s in Document(sys.argv[1]).sections:
    texts = ["/".join(p.text for p in hf.paragraphs if p.text)
             for hf in (s.first_page_header, s.header, s.first_page_footer, s.footer)]
    print("|".join([str(int(s.different_first_page_header_footer))] + texts))
)";

} // namespace pages_road_peer

TEST(PagesRoadPeer, FirstPagesOfEverySectionAsPythonDocxWroteThem) {
    using namespace pages_road_peer;
    if (!on_path("soffice") || !on_path("pdftotext") || !on_path("pdfinfo") ||
        !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python-docx writes the fixture and reads our save, LibreOffice makes its PDF";
    support::use_test_fonts("pages-road-peer-fonts");
    test_peer::TempDir dir("pages-first-peer");
    font_config(dir.path());
    const fs::path docx = dir.path() / "first-pages.docx", saved = dir.path() / "saved.docx";
    const auto wrote = test_peer::python(FIRST_PAGES_WRITE, {docx.string()});
    ASSERT_TRUE(wrote.ok) << wrote.out;
    fs::copy_file(docx, saved);

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(saved));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path ours = dir.path() / "ours.pdf";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    ASSERT_TRUE(soffice(dir.path(), {docx}, "pdf"));
    const fs::path theirs = dir.path() / "first-pages.pdf";
    ASSERT_EQ(page_count(theirs), 6);
    ASSERT_EQ(page_count(ours), 6);
    for (int p = 1; p <= 6; ++p) {
        SCOPED_TRACE(p);
        const auto mine = lines_of(ours, p), office = lines_of(theirs, p);
        ASSERT_GE(mine.size(), 3u);
        ASSERT_GE(office.size(), 3u);
        const std::string section = " of section " + std::to_string((p + 1) / 2);
        const bool first = p % 2 == 1;
        EXPECT_EQ(office.front(), (first ? "First header" : "Header") + section);
        EXPECT_EQ(office.back(), (first ? "First footer" : "Footer") + section);
        EXPECT_EQ(mine.front(), office.front());
        EXPECT_EQ(mine.back(), office.back());
    }

    // Our save keeps every section's four stories as python-docx wrote them.
    ASSERT_TRUE(s.run("file.save", support::NONE).ok());
    const auto read = test_peer::python(FIRST_PAGES_READ, {saved.string()});
    ASSERT_TRUE(read.ok) << read.out;
    std::string want;
    for (int n = 1; n <= 3; ++n) {
        const std::string of = " of section " + std::to_string(n);
        want += "1|First header" + of + "|Header" + of + "|First footer" + of + "|Footer" + of + "\n";
    }
    EXPECT_EQ(read.out, want);
}

namespace pages_road_peer {

// python-docx writes two paragraphs, each anchoring a picture 144 pt square
// in front of the text at a place on the page: the first paragraph's red one
// at (100, 200) with z-order 20, the second's blue one at (172, 272) with
// z-order 10. Where they overlap, the red one must show.
constexpr std::string_view OVERLAP_WRITE = R"(import struct, sys, zlib
from docx import Document
from docx.oxml import parse_xml
from docx.oxml.ns import nsdecls
from docx.shared import Pt

def png(path, rgb):
    raw = b"".join(b"\x00" + bytes(rgb) * 8 for _ in range(8))
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", 8, 8, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b""))

d = Document()
d.styles["Normal"].font.name = "Liberation Serif"
folder = sys.argv[1].rsplit("/", 1)[0] if "/" in sys.argv[1] else "."
for n, (name, rgb, z, x, y) in enumerate((("red", (255, 0, 0), 20, 100, 200), ("blue", (0, 0, 255), 10, 172, 272))):
    png(folder + "/" + name + ".png", rgb)
    p = d.add_paragraph("Paragraph %d holds the %s picture." % (n + 1, name))
    p.add_run().add_picture(folder + "/" + name + ".png", width=Pt(144), height=Pt(144))
    inline = p._p.xpath(".//wp:inline")[0]
    anchor = parse_xml(
        '<wp:anchor %s distT="0" distB="0" distL="0" distR="0" simplePos="0" relativeHeight="%d" behindDoc="0" '
        'locked="0" layoutInCell="1" allowOverlap="1"><wp:simplePos x="0" y="0"/>'
        '<wp:positionH relativeFrom="page"><wp:posOffset>%d</wp:posOffset></wp:positionH>'
        '<wp:positionV relativeFrom="page"><wp:posOffset>%d</wp:posOffset></wp:positionV></wp:anchor>'
        % (nsdecls("wp"), z, x * 12700, y * 12700))
    kids = list(inline)
    anchor.append(kids[0])  # extent
    anchor.append(parse_xml('<wp:effectExtent %s l="0" t="0" r="0" b="0"/>' % nsdecls("wp")))
    anchor.append(parse_xml('<wp:wrapNone %s/>' % nsdecls("wp")))
    for k in kids[1:]:
        if k.tag.endswith("}effectExtent"):
            continue
        anchor.append(k)
    inline.getparent().replace(inline, anchor)
d.save(sys.argv[1])
)";

// The colour of the pixel at (x, y) points of a PDF's first page, drawn at
// 72 dpi.
std::array<int, 3> pixel(const fs::path& pdf, int x, int y) {
    const fs::path out = pdf.parent_path() / (pdf.stem().string() + "-px");
    file_support::shell("pdftoppm -r 72 -f 1 -l 1 -singlefile -x " + std::to_string(x) + " -y " + std::to_string(y) +
                        " -W 1 -H 1 " + in_quotes(pdf) + " " + in_quotes(out) + " 2>/dev/null");
    const std::string ppm = test_peer::read_file(out.string() + ".ppm");
    if (ppm.size() < 3) return {-1, -1, -1};
    const auto* b = reinterpret_cast<const unsigned char*>(ppm.data() + ppm.size() - 3);
    return {b[0], b[1], b[2]};
}

} // namespace pages_road_peer

TEST(PagesRoadPeer, OverlappingPicturesOfTwoParagraphsStackByTheirZOrder) {
    using namespace pages_road_peer;
    if (!on_path("soffice") || !on_path("pdftoppm") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python-docx writes the fixture, LibreOffice makes its PDF, poppler draws both";
    support::use_test_fonts("pages-road-peer-fonts");
    test_peer::TempDir dir("pages-overlap-peer");
    font_config(dir.path());
    const fs::path docx = dir.path() / "overlap.docx";
    const auto wrote = test_peer::python(OVERLAP_WRITE, {docx.string()});
    ASSERT_TRUE(wrote.ok) << wrote.out;
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(docx));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path ours = dir.path() / "ours.pdf";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    ASSERT_TRUE(soffice(dir.path(), {docx}, "pdf"));
    const fs::path theirs = dir.path() / "overlap.pdf";
    const std::array<int, 3> red{255, 0, 0}, blue{0, 0, 255};
    struct Spot {
        const char* name;
        int x, y;
        std::array<int, 3> shows;
    };
    for (const Spot& p : {Spot{"red alone", 130, 230, red}, Spot{"blue alone", 290, 390, blue},
                          Spot{"both", 208, 308, red}}) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(pixel(theirs, p.x, p.y), p.shows);
        EXPECT_EQ(pixel(ours, p.x, p.y), p.shows);
    }
}
