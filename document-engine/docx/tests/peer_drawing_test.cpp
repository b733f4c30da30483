// Drawings made by other programs that write the format: LibreOffice converts
// a committed flat ODF with pictures, shapes, a text box, a group and a
// header watermark;
// python-docx and pandoc add inline pictures. The packages open with their
// drawings, and what we save from them shows the same pictures and texts to
// LibreOffice, python-docx and xmllint; LibreOffice shows the pictures of
// our Word 2003 XML save too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "core_zip/zip.hpp"
#include "scribola_doc/document.hpp"
#include "scribola_docx/read.hpp"
#include "scribola_docx/write.hpp"
#include "test_peer/support.hpp"

namespace peer_drawing_test {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::InlineObject;

// Asks the shell whether it can find the command. The name is pasted in unquoted, so pass a plain
// program name.
bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// The path is made absolute because the conversion changes directory before it runs; a relative
// path would then point into the temporary directory. Without the variable the default counts from
// the current directory, so the test must start at the root of the tree.
fs::path data_file(const char* name) {
    const char* dir = std::getenv("DOCX_TEST_DATA");
    return fs::absolute(fs::path(dir ? dir : "document-engine/docx/tests/data") / name);
}

// Returns standard output alone; the exit status is dropped, so a command that fails or cannot
// start looks like one that printed nothing. Callers have to check for empty output where that
// matters.
std::string capture(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen((cmd + " 2>/dev/null").c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    while (std::size_t n = std::fread(buf, 1, sizeof buf, p))
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// One LibreOffice run converts every source, with a profile of its own.
bool convert(const test_peer::TempDir& dir, const std::vector<fs::path>& sources, const std::string& format,
             const fs::path& outdir) {
    // A separate profile keeps the run apart from a LibreOffice already open on the same machine,
    // which could otherwise take the job over. The time limit turns a hang into a failed
    // conversion. Paths are put in single quotes and must not contain one.
    std::string cmd = "cd '" + dir.path().string() + "' && timeout 240 soffice -env:UserInstallation=file://" +
                      (dir.path() / "profile").string() + " --headless --convert-to '" + format + "' --outdir '" +
                      outdir.string() + "'";
    for (const auto& s : sources)
        cmd += " '" + s.string() + "'";
    // Reports the exit status alone. It does not prove that an output file was written, which is
    // why the first test also looks for the files.
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// Every object of the body's paragraphs, group members after their group.
std::vector<const InlineObject*> body_objects(const Document& d) {
    // The pointers lead into the document passed in, so it must outlive the list and stay
    // unchanged meanwhile. A group is opened one level deep, and objects inside other kinds of
    // block are not visited.
    std::vector<const InlineObject*> out;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            for (const auto& o : p->objects) {
                out.push_back(&o);
                if (const auto* g = o.as<InlineObject::Group>())
                    for (const auto& c : g->children)
                        out.push_back(&c.obj);
            }
    return out;
}

// No id, or an id without a part, gives an empty string. Paragraphs are joined with nothing
// between them, so "a" and "b" come out as "ab".
std::string story_text(const Document& d, std::optional<std::uint32_t> id) {
    if (!id || !d.parts.count(*id))
        return {};
    std::string out;
    for (const auto& b : d.parts.at(*id).blocks)
        if (const auto* p = b->para())
            out += p->plain_text();
    return out;
}

// The pictures pdfimages lists, as "width x height" each, in page order.
std::vector<std::string> pdf_images(const fs::path& pdf) {
    std::istringstream in(capture("pdfimages -list '" + pdf.string() + "'"));
    std::vector<std::string> out;
    std::string line;
    int n = 0;
    while (std::getline(in, line))
        if (++n > 2) {
            std::istringstream f(line);
            std::string page, num, type, w, h;
            f >> page >> num >> type >> w >> h;
            // Masks are listed as rows with a type of their own and would upset the count, so they
            // are passed over. A row starting "1 0 image 640 480" gives "640x480".
            if (type == "image")
                out.push_back(w + "x" + h);
        }
    return out;
}

// Every XML part of a package through xmllint; the names of those it refuses.
std::vector<std::string> badly_formed(const test_peer::TempDir& dir, const std::string& package) {
    auto zip = core_zip::Reader::open(package);
    std::vector<std::string> bad;
    if (!zip) {
        // An archive that does not open gives an entry of its own, since an empty list means that
        // everything was well formed.
        bad.push_back("(zip)");
        return bad;
    }
    const auto& entries = zip->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const std::string& name = entries[i].name;
        // Relationship parts are XML too, though their names end differently.
        if (!(name.ends_with(".xml") || name.ends_with(".rels")))
            continue;
        auto bytes = zip->read(i, 64u << 20, 1u << 16);
        if (!bytes) {
            bad.push_back(name);
            continue;
        }
        // Each part is written over the same file, so it has to be checked before the next one is
        // taken.
        auto file = dir.file("part.xml", std::string_view(reinterpret_cast<const char*>(bytes->data.data()), bytes->data.size()));
        if (std::system(("xmllint --noout '" + file.string() + "' >/dev/null 2>&1").c_str()) != 0)
            bad.push_back(name);
    }
    return bad;
}

TEST(PeerDrawingLibreOffice, PicturesShapesTextBoxesAndGroupsOpenAndComeBack) {
    if (!has("soffice") || !has("pdfimages") || !has("pdftotext"))
        GTEST_SKIP() << "LibreOffice and poppler make and judge the fixture";
    test_peer::TempDir dir("docx-drawings");
    fs::path src = data_file("drawings.fodt");
    ASSERT_TRUE(fs::exists(src)) << src;
    // The output takes the source's name with the new extension, hence the path on the next line.
    ASSERT_TRUE(convert(dir, {src}, "docx", dir.path()));
    const fs::path original = dir.path() / "drawings.docx";
    ASSERT_TRUE(fs::exists(original));

    auto d = scribola_docx::read::read(test_peer::read_file(original));
    ASSERT_TRUE(d) << d.error().text();
    // These pointers lead into d and are used again by the comparison at the end of the test, so d
    // must not be changed or replaced in between.
    const auto objects = body_objects(*d);
    std::vector<const InlineObject::Image*> images;
    std::vector<const InlineObject::Shape*> shapes;
    const InlineObject::Group* group = nullptr;
    for (const auto* o : objects) {
        if (const auto* im = o->as<InlineObject::Image>())
            images.push_back(im);
        if (const auto* s = o->as<InlineObject::Shape>())
            shapes.push_back(s);
        if (const auto* g = o->as<InlineObject::Group>())
            group = g;
    }
    // Stops the test here on a wrong count, because the checks below index both pictures.
    ASSERT_EQ(images.size(), 2u);
    // The inline picture: 4 by 3 cm, its description as alternative text.
    EXPECT_EQ(images[0]->float_.wrap, scribola_doc::wrap::WrapMode::Inline);
    // Sizes are in points: 4 cm / 2.54 * 72 = 113.39 and 3 cm gives 85.04. The tolerance leaves
    // room for LibreOffice's own rounding.
    EXPECT_NEAR(images[0]->w, 113.4, 0.2);
    EXPECT_NEAR(images[0]->h, 85.0, 0.2);
    EXPECT_EQ(images[0]->alt, "A red rectangle");
    EXPECT_EQ(images[0]->float_.alt.title, "Red box");
    ASSERT_TRUE(d->media.count(images[0]->media));
    // The floating one: aligned right, wrapped on both sides, cropped on every side.
    EXPECT_EQ(images[1]->float_.wrap, scribola_doc::wrap::WrapMode::Square);
    EXPECT_EQ(images[1]->float_.h_align, scribola_doc::wrap::FloatAlign::End);
    for (float c : images[1]->crop)
        EXPECT_GT(c, 0.05f);
    EXPECT_NE(images[0]->media, images[1]->media);

    // The gradient shape with its words, the text box, the group's two members.
    std::vector<std::string> stories;
    // A shape without words adds an empty string, which does no harm to the search below.
    for (const auto* s : shapes)
        stories.push_back(story_text(*d, s->story));
    auto has_story = [&](const std::string& t) { return std::find(stories.begin(), stories.end(), t) != stories.end(); };
    EXPECT_TRUE(has_story("Shape words"));
    EXPECT_TRUE(has_story("Text box story"));
    EXPECT_TRUE(has_story("Grouped words"));
    // The shape is found by its words and not by its place in the list, so the order in which
    // LibreOffice writes the shapes does not matter.
    const InlineObject::Shape* sun = nullptr;
    for (const auto* s : shapes)
        if (story_text(*d, s->story) == "Shape words")
            sun = s;
    ASSERT_TRUE(sun);
    ASSERT_TRUE(sun->fill);
    // The index follows the order of alternatives in the fill's variant, so reordering them means
    // changing this number.
    EXPECT_EQ(sun->fill->kind.index(), 1u) << "a gradient";
    EXPECT_EQ(sun->stroke, (scribola_doc::props::Rgb{0x00, 0x33, 0x99}));
    EXPECT_TRUE(sun->effects.shadow);
    ASSERT_TRUE(group);
    EXPECT_EQ(group->children.size(), 2u);
    // The header's watermark, written as legacy VML, is the document's setting.
    ASSERT_TRUE(d->settings->watermark);
    EXPECT_EQ(d->settings->watermark->text, "CONFIDENTIAL");
    EXPECT_TRUE(d->settings->watermark->diagonal);

    // Saved, every part is well formed; LibreOffice sees the same pictures and texts.
    auto saved = scribola_docx::write::write_as(*d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved) << saved.error().text();
    test_peer::write_file(dir.path() / "ours.docx", *saved);
    EXPECT_EQ(badly_formed(dir, *saved), std::vector<std::string>{});
    auto older = scribola_docx::wordml2003_write::write(*d);
    ASSERT_TRUE(older) << older.error().text();
    test_peer::write_file(dir.path() / "ours-2003.xml", *older);
    // The results go into a directory of their own, named after their sources: drawings.pdf,
    // ours.pdf and ours-2003.pdf.
    fs::create_directories(dir.path() / "pdf");
    ASSERT_TRUE(convert(dir, {original, dir.path() / "ours.docx", dir.path() / "ours-2003.xml"}, "pdf",
                        dir.path() / "pdf"));
    const fs::path pdf_a = dir.path() / "pdf" / "drawings.pdf", pdf_b = dir.path() / "pdf" / "ours.pdf";
    ASSERT_TRUE(fs::exists(pdf_a) && fs::exists(pdf_b));
    // The two pictures at their own sizes, and the gradient drawn as a
    // picture of its own, which may differ by a pixel of rounding.
    auto images_a = pdf_images(pdf_a), images_b = pdf_images(pdf_b);
    // A fixed count guards the indexing below and makes sure that the comparison is not one of two
    // empty lists.
    ASSERT_EQ(images_a.size(), 3u);
    ASSERT_EQ(images_b.size(), images_a.size());
    EXPECT_EQ(images_b[0], images_a[0]);
    EXPECT_EQ(images_b[1], images_a[1]);
    // Splits a size at its "x": "640x480" becomes 640 and 480. The two sides are then compared
    // with a tolerance, which a comparison of strings would not allow.
    auto dims = [](const std::string& s) {
        auto x = s.find('x');
        return std::pair<int, int>(std::stoi(s.substr(0, x)), std::stoi(s.substr(x + 1)));
    };
    EXPECT_NEAR(dims(images_b[2]).first, dims(images_a[2]).first, 2);
    EXPECT_NEAR(dims(images_b[2]).second, dims(images_a[2]).second, 2);
    std::string text = capture("pdftotext '" + pdf_b.string() + "' -");
    for (const char* want : {"Inline picture", "Shape words", "Text box story", "Grouped words", "The end."})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // The Word 2003 XML save shows both pictures, their bytes embedded.
    const fs::path pdf_c = dir.path() / "pdf" / "ours-2003.pdf";
    ASSERT_TRUE(fs::exists(pdf_c));
    auto images_c = pdf_images(pdf_c);
    // Exactly two pictures are expected here: unlike in the other two files, the gradient adds no
    // third one.
    EXPECT_EQ(images_c, (std::vector<std::string>{images_a[0], images_a[1]}));
    std::string older_text = capture("pdftotext '" + pdf_c.string() + "' -");
    for (const char* want : {"Inline picture", "The end."})
        EXPECT_NE(older_text.find(want), std::string::npos) << want << "\n" << older_text;

    // Read again, the drawings are the ones we wrote.
    auto again = scribola_docx::read::read(*saved);
    ASSERT_TRUE(again) << again.error().text();
    ASSERT_TRUE(again->settings->watermark);
    EXPECT_EQ(again->settings->watermark->text, "CONFIDENTIAL");
    auto objects_again = body_objects(*again);
    EXPECT_EQ(objects_again.size(), objects.size());
    // The count above is an EXPECT and does not stop the test, so the loop runs to the shorter
    // list and still reports which shared objects differ.
    for (std::size_t i = 0; i < std::min(objects.size(), objects_again.size()); ++i) {
        // Compares the kind of object first; a picture that came back as something else then stops
        // at the ASSERT below, before its pointer is used.
        EXPECT_EQ(objects_again[i]->v.index(), objects[i]->v.index()) << i;
        if (const auto* a = objects[i]->as<InlineObject::Image>()) {
            const auto* b = objects_again[i]->as<InlineObject::Image>();
            ASSERT_TRUE(b);
            EXPECT_NEAR(b->w, a->w, 0.01);
            EXPECT_NEAR(b->h, a->h, 0.01);
            EXPECT_EQ(b->float_.wrap, a->float_.wrap);
            for (int k = 0; k < 4; ++k)
                EXPECT_NEAR(b->crop[k], a->crop[k], 1e-4);
            // Each side looks its picture up under its own id, since the ids may differ after a
            // save; the stored media must be equal.
            EXPECT_EQ(again->media.at(b->media), d->media.at(a->media));
        }
    }
}

TEST(PeerDrawingPythonDocx, InlinePictureSizesAgreeBothWays) {
    if (std::system("/usr/bin/python3 -c 'import docx' 2>/dev/null") != 0)
        GTEST_SKIP() << "python3-docx writes and reads the fixture";
    test_peer::TempDir dir("docx-drawings-py");
    // Two small pictures of python's own making, inline at sizes of their own.
    auto png = dir.file("make_png.py", R"(import sys, zlib, struct
def png(w, h, c):
    raw = b''.join(b'\x00' + bytes(c) * w for _ in range(h))
    def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b'')
open(sys.argv[1], 'wb').write(png(30, 20, (10, 200, 10)))
open(sys.argv[2], 'wb').write(png(16, 16, (200, 200, 10)))
)");
    auto a = dir.path() / "a.png", b = dir.path() / "b.png";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + png.string() + "' '" + a.string() + "' '" + b.string() + "'").c_str()), 0);
    // The first picture is given a width alone, so python-docx derives the height from its 30 by
    // 20 pixels: 5 cm wide makes 3.33 cm high. The second has both sides set and is stretched from
    // a square.
    auto make = dir.file("make.py", R"(import sys, docx
from docx.shared import Cm
d = docx.Document()
d.add_paragraph("Pictures:")
d.add_picture(sys.argv[1], width=Cm(5))
p = d.add_paragraph("and ")
p.add_run().add_picture(sys.argv[2], width=Cm(2), height=Cm(1.5))
d.save(sys.argv[3])
)");
    auto fixture = dir.path() / "pictures.docx";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + make.string() + "' '" + a.string() + "' '" + b.string() + "' '" +
                           fixture.string() + "'")
                              .c_str()),
              0);
    auto sizes = dir.file("sizes.py", R"(import sys, docx
d = docx.Document(sys.argv[1])
for s in d.inline_shapes:
    print(s.width, s.height)
)");
    // Prints one line per inline picture, width and height in EMU as python-docx reads them. The
    // same script judges the fixture and our save.
    auto peer_sizes = [&](const fs::path& f) {
        return capture("/usr/bin/python3 '" + sizes.string() + "' '" + f.string() + "'");
    };
    const std::string want = peer_sizes(fixture);
    // A script that fails gives empty text, and two empty texts would agree, so the fixture's
    // sizes must be there first.
    ASSERT_FALSE(want.empty());

    auto d = scribola_docx::read::read(test_peer::read_file(fixture));
    ASSERT_TRUE(d) << d.error().text();
    std::ostringstream ours;
    // A point is 12,700 EMU. Rounding takes away the fraction left by keeping the size in points:
    // 2 cm is 56.693 points and comes back as 720,000. The lines are laid out as the script prints
    // them.
    for (const auto* o : body_objects(*d))
        if (const auto* im = o->as<InlineObject::Image>())
            ours << std::llround(im->w * 12700.0) << " " << std::llround(im->h * 12700.0) << "\n";
    EXPECT_EQ(ours.str(), want);

    auto saved = scribola_docx::write::write_as(*d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved) << saved.error().text();
    auto back = dir.path() / "ours.docx";
    test_peer::write_file(back, *saved);
    // No tolerance here: the sizes must survive reading and writing to the last EMU.
    EXPECT_EQ(peer_sizes(back), want);
}

TEST(PeerDrawingPandoc, ImageWithAltTextOpens) {
    if (!has("pandoc"))
        GTEST_SKIP() << "pandoc writes the fixture";
    test_peer::TempDir dir("docx-drawings-pandoc");
    auto png = dir.file("make_png.py", R"(import sys, zlib, struct
raw = b''.join(b'\x00' + bytes((90, 90, 220)) * 12 for _ in range(10))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
open(sys.argv[1], 'wb').write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', 12, 10, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))
)");
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + png.string() + "' '" + (dir.path() / "dot.png").string() + "'").c_str()), 0);
    dir.file("page.md", "Before.\n\n![A blue dot](dot.png){width=3cm}\n\nAfter.\n");
    // Run from inside the temporary directory, because the page names its picture by a relative
    // path.
    ASSERT_EQ(std::system(("cd '" + dir.path().string() + "' && pandoc page.md -o page.docx >/dev/null 2>&1").c_str()), 0);
    auto d = scribola_docx::read::read(test_peer::read_file(dir.path() / "page.docx"));
    ASSERT_TRUE(d) << d.error().text();
    std::vector<const InlineObject::Image*> images;
    for (const auto* o : body_objects(*d))
        if (const auto* im = o->as<InlineObject::Image>())
            images.push_back(im);
    ASSERT_EQ(images.size(), 1u);
    EXPECT_EQ(images[0]->alt, "A blue dot");
    // The page asks for a width of 3 cm, which is 3 / 2.54 * 72 = 85.04 points; the 12 pixels of
    // the picture itself do not decide it.
    EXPECT_NEAR(images[0]->w, 85.04, 0.1);
    ASSERT_TRUE(d->media.count(images[0]->media));
}

TEST(PeerDrawingCharts, ChartsAndDiagramsMadeHereOpenInLibreOfficeWithTheirData) {
    if (!has("soffice") || !has("pdftotext"))
        GTEST_SKIP() << "LibreOffice draws our charts";
    using scribola_doc::chart::ChartSpec;
    using scribola_doc::chart::ChartType;
    // Wraps a chart as an inline object. The size is set on the graphic and again on the object
    // around it, and the two are kept equal.
    auto chart = [](ChartSpec spec) {
        scribola_doc::drawing::Graphic g;
        g.kind = scribola_doc::graphic::GraphicKind::Chart;
        g.chart = std::move(spec);
        g.w = 360;
        g.h = 220;
        InlineObject::Graphic obj;
        obj.w = 360;
        obj.h = 220;
        obj.graphic = std::move(g);
        return InlineObject(std::move(obj));
    };
    ChartSpec column;
    column.categories = {"Spring", "Autumn"};
    // Pears has no value for Autumn. The gap must come back as a gap and not as zero, which the
    // comparison of whole specs checks later.
    column.series = {{"Apples", {12, 30}}, {"Pears", {7, std::nullopt}}};
    column.title = "Quarterly harvest";
    column.legend = scribola_doc::chart::LegendPos::Bottom;
    column.data_labels = true;
    ChartSpec pie;
    pie.kind = ChartType::Pie;
    pie.categories = {"Oats", "Rye"};
    pie.series = {{"Fields", {3, 1}}};
    pie.title = "Grain share";
    pie.legend = scribola_doc::chart::LegendPos::Right;
    Document d = Document::new_();
    d.body.clear();
    for (auto* spec : {&column, &pie}) {
        scribola_doc::Paragraph p;
        // The paragraph's text is the placeholder for its object, one for one, and the run spans
        // the whole of it by its length in code units of the string.
        p.text = scribola_doc::para::OBJ;
        p.objects.push_back(chart(*spec));
        p.runs.push_back({p.text.size(), {}});
        d.body.push_back(scribola_doc::para_block(std::move(p)));
    }
    // A process diagram of three steps, the last with a sub-item.
    scribola_doc::smart_art::SmartArtSpec process;
    process.layout = scribola_doc::smart_art::SmartArtLayout::Process;
    // The number beside each text is its level: 0 for a step, 1 for an item below the step before
    // it.
    process.items = {{"Sowing", 0}, {"Growing", 0}, {"Reaping", 0}, {"Threshing", 1}};
    {
        scribola_doc::drawing::Graphic g;
        g.kind = scribola_doc::graphic::GraphicKind::Diagram;
        g.smart_art = process;
        g.w = 400;
        g.h = 150;
        InlineObject::Graphic obj;
        obj.w = 400;
        obj.h = 150;
        obj.graphic = std::move(g);
        scribola_doc::Paragraph p;
        p.text = scribola_doc::para::OBJ;
        p.objects.emplace_back(std::move(obj));
        p.runs.push_back({p.text.size(), {}});
        d.body.push_back(scribola_doc::para_block(std::move(p)));
    }
    auto saved = scribola_docx::write::write_as(d, scribola_docx::Flavor::Document);
    ASSERT_TRUE(saved) << saved.error().text();
    test_peer::TempDir dir("docx-charts");
    // Checked before LibreOffice sees the file, so a malformed part is reported by name and not as
    // a failed conversion.
    EXPECT_EQ(badly_formed(dir, *saved), std::vector<std::string>{});
    test_peer::write_file(dir.path() / "charts.docx", *saved);
    ASSERT_TRUE(convert(dir, {dir.path() / "charts.docx"}, "pdf", dir.path()));
    std::string text = capture("pdftotext '" + (dir.path() / "charts.pdf").string() + "' -");
    for (const char* want : {"Quarterly harvest", "Spring", "Autumn", "Apples", "Pears", "12", "30", "Grain share",
                             "Oats", "Rye", "Sowing", "Growing", "Reaping", "Threshing"})
        EXPECT_NE(text.find(want), std::string::npos) << want << "\n" << text;
    // Read back, both are the charts we made.
    auto again = scribola_docx::read::read(*saved);
    ASSERT_TRUE(again);
    std::vector<ChartSpec> specs;
    // The diagram is a graphic as well but carries no chart, so the filter leaves it out and the
    // two charts remain in body order.
    for (const auto* o : body_objects(*again))
        if (const auto* g = o->as<InlineObject::Graphic>(); g && g->graphic && g->graphic->chart)
            specs.push_back(*g->graphic->chart);
    EXPECT_EQ(specs, (std::vector<ChartSpec>{column, pie}));
    // Our own picture of the saved charts and diagram carries the same texts
    // (a diagram's sub-item behind its bullet).
    std::string drawn;
    // Each text is set between bars so that the search matches it whole: "|12|" is not found in
    // "|120|". The PDF check above cannot tell these apart.
    for (const auto* o : body_objects(*again))
        if (const auto* g = o->as<InlineObject::Graphic>(); g && g->graphic)
            for (const auto& it : g->graphic->items)
                if (const auto* t = std::get_if<scribola_doc::graphic::TextItem>(&it.item))
                    drawn += "|" + t->text + "|";
    for (const char* want : {"|Quarterly harvest|", "|Spring|", "|Autumn|", "|Apples|", "|Pears|", "|12|", "|30|",
                             "|Grain share|", "|Oats|", "|Rye|", "|Sowing|", "|Growing|", "|Reaping|",
                             "|\xE2\x80\xA2 Threshing|"})
        EXPECT_NE(drawn.find(want), std::string::npos) << want << "\n" << drawn;
    const auto objects = body_objects(*again);
    // Taking the last element of an empty vector is undefined, so the test stops here if nothing
    // was read back. The diagram was added after the charts and must therefore be last.
    ASSERT_FALSE(objects.empty());
    const auto* diagram = objects.back()->as<InlineObject::Graphic>();
    ASSERT_TRUE(diagram && diagram->graphic && diagram->graphic->smart_art);
    // Compares layout and items together, so the sub-item has to keep its level of 1 and its text
    // must come back without the bullet that is drawn before it.
    EXPECT_EQ(*diagram->graphic->smart_art, process);
}

} // namespace peer_drawing_test
