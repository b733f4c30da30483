// The objects road: python-docx writes a report with a table and a picture;
// it is opened, tables are drawn, erased, resized, distributed, made from
// text, sorted and given a formula, a chart, a SmartArt graphic and an icon
// go in, and the save is read back by python-docx and by LibreOffice (one
// batched conversion to .odt and PDF). Every step is undone and redone on
// the way. The peers run as black boxes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_engine/session.hpp"
#include "script_support.hpp"
#include "support.hpp"
#include "tables/table_draw.hpp"
#include "test_peer/support.hpp"
#include "core_base/number.hpp"

namespace objects_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::Path;
using scribola_doc::Pos;
using scribola_doc::StoryRef;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

// Runs one step, then undoes and redoes it: undo must give back the document
// as it was and redo the step's outcome.
// The whole document in its JSON form: widths and chart data show too.
std::string form(const Session& s) {
    auto t = scribola_engine::json::document_to_text(s.document);
    EXPECT_TRUE(t.ok());
    return t.ok() ? t.value() : std::string();
}

jsonkit::Value step(Session& s, std::string_view id, const std::string& args = "{}") {
    const std::string before = form(s);
    auto r = s.run(id, support::J(args));
    EXPECT_TRUE(r.ok()) << id << " " << args << ": " << (r.ok() ? "" : r.error().text());
    if (!r.ok())
        return {};
    const std::string after = form(s);
    const Selection sel = s.selection;
    EXPECT_TRUE(before != after) << id << " changed nothing";
    EXPECT_TRUE(s.run("edit.undo", support::NONE).ok()) << id;
    EXPECT_TRUE(form(s) == before) << "undo of " << id;
    EXPECT_TRUE(s.run("edit.redo", support::NONE).ok()) << id;
    EXPECT_TRUE(form(s) == after) << "redo of " << id;
    s.selection = sel;
    return r.value();
}

std::uint32_t block_of(const Session& s, std::string_view start) {
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        if (const auto* p = s.document.body[i]->para(); p && p->text.rfind(start, 0) == 0)
            return i;
    ADD_FAILURE() << "no paragraph starts with " << start;
    return 0;
}

// The index of the n-th top-level table of the body.
std::uint32_t table_block(const Session& s, std::size_t n) {
    for (std::uint32_t i = 0; i < s.document.body.size(); ++i)
        if (s.document.body[i]->table() && n-- == 0)
            return i;
    ADD_FAILURE() << "no table " << n;
    return 0;
}

const scribola_layout::DocLayout& pages(Session& s, std::shared_ptr<const scribola_engine::session::DocLayout>& keep) {
    keep = s.layout();
    return *scribola_engine::session::pages_of(*keep);
}

// The placed cells of one table on the first page.
std::vector<scribola_engine::cmd::table_draw::PlacedCell> cells_of(Session& s, std::uint32_t block) {
    std::shared_ptr<const scribola_engine::session::DocLayout> keep;
    std::vector<scribola_engine::cmd::table_draw::PlacedCell> out;
    for (auto& c : scribola_engine::cmd::table_draw::placed_cells(pages(s, keep), 0))
        if (c.path == std::vector<std::uint32_t>{block})
            out.push_back(c);
    return out;
}

scribola_engine::cmd::table_draw::PlacedCell cell(const std::vector<scribola_engine::cmd::table_draw::PlacedCell>& cells,
                                                  std::size_t row, std::size_t index) {
    for (const auto& c : cells)
        if (c.row == row && c.cell == index)
            return c;
    ADD_FAILURE() << "no cell " << row << ", " << index;
    return {};
}

std::string num(float v) {
    return support::number(v);
}

const char* MAKE_REPORT = R"PY(
import sys, docx
from docx.shared import Pt
from PIL import Image
img = Image.new('RGB', (96, 64), (40, 120, 200))
img.save(sys.argv[2])
d = docx.Document()
d.add_heading('Objects report', 1)
d.add_paragraph('Draw here.')
t = d.add_table(rows=4, cols=2)
t.style = 'Table Grid'
for r, (a, b) in enumerate([('Item', 'Qty'), ('Pens', '2'), ('Paper', '4'), ('Total', '')]):
    t.cell(r, 0).text = a
    t.cell(r, 1).text = b
d.add_paragraph('Fruit:')
d.add_paragraph('pear\t3')
d.add_paragraph('fig\t1')
d.add_paragraph('kiwi\t2')
d.add_picture(sys.argv[2], width=Pt(72))
d.add_paragraph('Closing line.')
d.save(sys.argv[1])
)PY";

// What python-docx reads of the save, one fact per line.
const char* READ_BACK = R"PY(
import sys, docx
from docx.oxml.ns import qn
d = docx.Document(sys.argv[1])
def text(el):
    return ''.join(t.text or '' for t in el.iter(qn('w:t')))
def spans(tbl):
    out = []
    for tr in tbl._tbl.iter(qn('w:tr')):
        row = []
        for tc in tr.iter(qn('w:tc')):
            gs = tc.find(qn('w:tcPr') + '/' + qn('w:gridSpan'))
            row.append(gs.get(qn('w:val')) if gs is not None else '1')
        out.append(','.join(row))
    return ' / '.join(out)
tables = d.tables
print('tables', len(tables))
for i, t in enumerate(tables):
    print('table', i, 'spans', spans(t))
    print('table', i, 'rows', ' | '.join(';'.join(text(c._tc) for c in r.cells) for r in t.rows))
    print('table', i, 'grid', ','.join(g.get(qn('w:w')) for g in t._tbl.iter(qn('w:gridCol'))))
print('inline shapes', len(d.inline_shapes))
types = [p.content_type for p in d.part.package.iter_parts()]
print('chart part', any(c.endswith('drawingml.chart+xml') for c in types))
data = [p for p in d.part.package.iter_parts() if p.content_type.endswith('diagramData+xml')]
print('diagram texts', ' '.join(t.text for p in data for t in __import__('lxml.etree', fromlist=['x']).fromstring(p.blob).iter('{http://schemas.openxmlformats.org/drawingml/2006/main}t')))
pics = [p for p in d.part.package.iter_parts() if p.content_type == 'image/png']
print('png pictures', len(pics))
)PY";

// What LibreOffice's .odt and PDF of the save show.
const char* READ_ODT = R"PY(
import sys, zipfile, subprocess, re
z = zipfile.ZipFile(sys.argv[1])
content = z.read('content.xml').decode()
names = z.namelist()
charts = [n for n in names if n.endswith('content.xml') and n != 'content.xml' and b'chart:chart' in z.read(n)]
print('odt chart', len(charts) > 0)
print('odt tables', content.count('<table:table '))
print('odt images', content.count('<draw:image'))
pdf = subprocess.run(['pdftotext', '-layout', sys.argv[2], '-'], capture_output=True, text=True).stdout
words = re.findall(r'\S+', pdf)
for w in ['Plan', 'Build', 'Ship', 'fig', 'kiwi', 'pear', '6']:
    print('pdf', w, w in words)
)PY";

void expect_fact(const std::string& out, const std::string& fact) {
    EXPECT_NE(out.find(fact + "\n"), std::string::npos) << "missing \"" << fact << "\" in\n" << out;
}

void run_road(Session& s) {
    // ---- tables ----
    // The pen: a rectangle over the empty room of "Draw here." puts a one-cell
    // table there; a vertical and a horizontal line split it into four cells.
    {
        std::shared_ptr<const scribola_engine::session::DocLayout> keep;
        const auto& laid = pages(s, keep);
        const std::uint32_t draw_here = block_of(s, "Draw here.");
        auto caret = laid.caret_on(Pos::body(draw_here, 0), 0);
        ASSERT_TRUE(caret);
        const float x = laid.pages[0].body.x + 1, y = caret->y + 2;
        step(s, "table.draw",
             R"({"page": 0, "x0": )" + num(x) + R"(, "y0": )" + num(y) + R"(, "x1": )" + num(x + 200) +
                 R"(, "y1": )" + num(y + 40) + "}");
    }
    const std::uint32_t drawn = table_block(s, 0);
    auto cells = cells_of(s, drawn);
    ASSERT_EQ(cells.size(), 1u);
    auto c = cells[0];
    step(s, "table.draw",
         R"({"page": 0, "x0": )" + num(c.x + c.w / 2) + R"(, "y0": )" + num(c.y + 1) + R"(, "x1": )" +
             num(c.x + c.w / 2) + R"(, "y1": )" + num(c.y + c.h - 1) + "}");
    cells = cells_of(s, drawn);
    c = cell(cells, 0, 0);
    auto right = cell(cells, 0, 1);
    step(s, "table.draw",
         R"({"page": 0, "x0": )" + num(c.x + 2) + R"(, "y0": )" + num(c.y + c.h / 2) + R"(, "x1": )" +
             num(right.x + right.w - 2) + R"(, "y1": )" + num(c.y + c.h / 2) + "}");
    // The eraser takes away the border between the two lower cells: they merge.
    cells = cells_of(s, drawn);
    c = cell(cells, 1, 0);
    step(s, "table.eraser", R"({"page": 0, "x": )" + num(c.x + c.w) + R"(, "y": )" + num(c.y + c.h / 2) + "}");
    EXPECT_EQ(s.document.body[drawn]->table()->rows[1].cells.size(), 1u);

    // The report's own table: its middle border dragged 40 pt right, then the
    // columns spread evenly again.
    const std::uint32_t report = table_block(s, 1);
    cells = cells_of(s, report);
    c = cell(cells, 1, 1);
    step(s, "table.resizeDrag",
         R"({"page": 0, "x": )" + num(c.x) + R"(, "y": )" + num(c.y + c.h / 2) + R"(, "toX": )" + num(c.x + 40) +
             R"(, "toY": )" + num(c.y + c.h / 2) + "}");
    const auto& grid = s.document.body[report]->table()->grid;
    ASSERT_EQ(grid.size(), 2u);
    EXPECT_NEAR(grid[0] - grid[1], 80, 1);
    s.selection = Selection::caret(Pos{StoryRef::body(), Path{report, 1, 0, 0}, 0});
    step(s, "table.distributeColumns");
    // The total row sums the column above it.
    s.selection = Selection::caret(Pos{StoryRef::body(), Path{report, 3, 1, 0}, 0});
    EXPECT_EQ(jsonkit::to_string(step(s, "table.formula", R"~({"formula": "=SUM(ABOVE)"})~")),
              R"~({"result":"6","formula":"=SUM(ABOVE)"})~");

    // Three tab-separated lines become a table, sorted by their first column.
    const std::uint32_t pear = block_of(s, "pear");
    s.selection = Selection{Pos::body(pear, 0), Pos::body(pear + 2, 2)};
    step(s, "table.fromText");
    const std::uint32_t fruit = table_block(s, 2);
    s.selection = Selection::caret(Pos{StoryRef::body(), Path{fruit, 0, 0, 0}, 0});
    step(s, "table.sort", R"({"header": false})");

    // ---- room for the picture, shape, ink, canvas, WordArt and equation steps ----
    // (picture.corrections, picture.style, arrange.wrap, arrange.group,
    // shape.fill, shape.connect, draw.pen and draw.stroke, draw.convertInk,
    // insert.canvas, insert.wordArt, insert.equation, equation.number go here.)
    // ---- end of that room ----

    // ---- chart, SmartArt and icon ----
    const std::uint32_t closing = block_of(s, "Closing line.");
    s.selection = Selection::caret(Pos::body(closing, 0));
    step(s, "insert.chart", R"({"type": "column", "title": "Sales"})");
    step(s, "chart.editData",
         R"({"data": {"categories": ["North", "South"], "series": [{"name": "2026", "values": [5, 7]}]}})");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    step(s, "insert.smartArt", R"({"layout": "process", "items": ["Plan", "Build", "Ship"]})");
    s.selection = Selection::caret(s.document.end_of(StoryRef::body()));
    EXPECT_EQ(*step(s, "insert.icon", R"({"id": "lightbulb", "color": "2B579A", "size": 48})").get("icon")->as_string(),
              "lightbulb");
}

} // namespace objects_road

TEST(ObjectsRoadPeer, ReportTakesTheObjectCommandsAndPeersReadThemBack) {
    using namespace objects_road;
    if (!file_support::has("soffice") || !test_peer::python("import docx, PIL", {}).ok)
        GTEST_SKIP() << "LibreOffice, python3-docx and python3-pil make and read the files";
    support::use_test_fonts("objects-road-fonts");
    test_peer::TempDir dir("objects-road");
    const fs::path report = dir.path() / "report.docx";
    auto made = test_peer::python(MAKE_REPORT, {report.string(), (dir.path() / "photo.png").string()});
    ASSERT_TRUE(made.ok) << made.out;

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(report));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    run_road(s);
    if (::testing::Test::HasFatalFailure())
        return;
    auto saved = s.run("file.save", support::NONE);
    ASSERT_TRUE(saved.ok()) << saved.error().text();

    auto read = test_peer::python(READ_BACK, {report.string()});
    ASSERT_TRUE(read.ok) << read.out;
    expect_fact(read.out, "tables 3");
    expect_fact(read.out, "table 0 spans 1,1 / 2");
    expect_fact(read.out, "table 1 rows Item;Qty | Pens;2 | Paper;4 | Total;6");
    expect_fact(read.out, "table 2 rows fig;1 | kiwi;2 | pear;3");
    expect_fact(read.out, "chart part True");
    expect_fact(read.out, "diagram texts Plan Build Ship");
    expect_fact(read.out, "png pictures 2");
    // The report table's two columns are equal again.
    const auto grid_at = read.out.find("table 1 grid ");
    ASSERT_NE(grid_at, std::string::npos);
    const std::string grid = read.out.substr(grid_at + 13, read.out.find('\n', grid_at) - grid_at - 13);
    const auto comma = grid.find(',');
    ASSERT_NE(comma, std::string::npos) << grid;
    EXPECT_NEAR(core_base::number::read_prefix(grid.substr(0, comma)).value,
                core_base::number::read_prefix(grid.substr(comma + 1)).value, 2)
        << grid;

    const fs::path out = dir.path() / "out";
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {report}, "odt", out));
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {report}, "pdf", out));
    auto odt = test_peer::python(READ_ODT, {(out / "report.odt").string(), (out / "report.pdf").string()});
    ASSERT_TRUE(odt.ok) << odt.out;
    for (const char* fact : {"odt chart True", "odt tables 3", "pdf fig True", "pdf kiwi True", "pdf pear True",
                             "pdf 6 True", "pdf Plan True", "pdf Build True", "pdf Ship True"})
        expect_fact(odt.out, fact);
}
