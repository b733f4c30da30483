// The drawing road: python-docx writes a report with a picture; it is opened,
// the picture corrected, framed, floated and grouped with a shape, shapes are
// filled and connected, ink is drawn and turned into a shape, a drawing
// canvas and WordArt go in, every step is undone and redone, and the save is
// read back by python-docx and LibreOffice. ImageMagick is the reference for
// the corrections' pixels. All peers run as black boxes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "file_support.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_geom/picture.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace drawing_road {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Pos;
using scribola_engine::session::Selection;
using scribola_engine::session::Session;

jsonkit::Value ok(Session& s, std::string_view id, std::string_view args = "{}") {
    auto r = s.run(id, support::J(args));
    EXPECT_TRUE(r.ok()) << id << " " << args << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// A step of the road that changes the document: undone, it is gone; redone,
// the document is as the step left it.
jsonkit::Value step(Session& s, std::string_view id, std::string_view args = "{}") {
    const Document before = s.document;
    auto r = ok(s, id, args);
    const Document after = s.document;
    EXPECT_FALSE(before.same_content(after)) << id << " changed nothing";
    ok(s, "edit.undo");
    EXPECT_TRUE(s.document.same_content(before)) << id << " undone";
    ok(s, "edit.redo");
    EXPECT_TRUE(s.document.same_content(after)) << id << " redone";
    return r;
}

// The body objects in document order.
std::vector<scribola_engine::cmd::objects::SelectedObject> objects_of(const Session& s) {
    return scribola_engine::cmd::objects::all_objects(s);
}

void select_object(Session& s, const Pos& p) { scribola_engine::cmd::objects::select_object(s, p); }

std::string pos_arg(const Pos& p) { return jsonkit::to_string(scribola_engine::cmd::pos_json(p)); }

scribola_geom::picture::Image decode(std::string_view bytes) {
    auto d = scribola_geom::picture::decode(bytes, scribola_geom::picture::decode_budget);
    EXPECT_TRUE(d.ok());
    return d.ok() ? d.value() : scribola_geom::picture::Image{};
}

// ImageMagick's convert, when the real one is installed.
std::string image_magick() {
    for (const char* c : {"/usr/bin/convert", "convert"})
        if (std::system((std::string(c) + " -version 2>/dev/null | grep -q ImageMagick").c_str()) == 0)
            return c;
    return {};
}

// An 8-bit RGB or RGBA picture as 8-bit RGBA (RGB opaque): an edit keeps the
// picture's own channels, ImageMagick was asked for RGBA.
scribola_geom::picture::Image as_rgba8(scribola_geom::picture::Image i) {
    using scribola_geom::picture::ColorType;
    EXPECT_TRUE(i.color == ColorType::Rgb8 || i.color == ColorType::Rgba8) << int(i.color);
    if (i.color != ColorType::Rgb8)
        return i;
    std::vector<std::uint8_t> rgba;
    rgba.reserve(i.pixels.size() / 3 * 4);
    for (std::size_t p = 0; p + 2 < i.pixels.size(); p += 3)
        rgba.insert(rgba.end(), {i.pixels[p], i.pixels[p + 1], i.pixels[p + 2], 255});
    i.pixels = std::move(rgba);
    i.color = ColorType::Rgba8;
    return i;
}

// The largest difference of any channel of two pictures of one size, both
// read as 8-bit RGBA.
int largest_difference(const scribola_geom::picture::Image& a_read, const scribola_geom::picture::Image& b_read) {
    const auto a = as_rgba8(a_read), b = as_rgba8(b_read);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    int worst = 0;
    for (std::size_t i = 0; i < std::min(a.pixels.size(), b.pixels.size()); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return a.pixels.size() == b.pixels.size() ? worst : 256;
}

constexpr const char* MAKE_REPORT = R"PY(
import sys, docx
from docx.shared import Inches
from PIL import Image
img = Image.new('RGB', (64, 48))
for x in range(64):
    for y in range(48):
        img.putpixel((x, y), ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256))
img.save(sys.argv[2])
d = docx.Document()
d.add_heading('Drawing report', 1)
d.add_paragraph('The picture below shows the quarter.')
d.add_picture(sys.argv[2], width=Inches(2))
for i in range(6):
    d.add_paragraph('Line %d of the text that the drawings float over and wrap around.' % i)
d.save(sys.argv[1])
)PY";

// What python-docx and the package's XML show of the save, one fact a line.
constexpr const char* READ_DOCX = R"PY(
import sys, docx, zipfile
d = docx.Document(sys.argv[1])
xml = zipfile.ZipFile(sys.argv[1]).read('word/document.xml').decode('utf8')
print('paragraphs', len(d.paragraphs) > 5)
print('anchored', xml.count('<wp:anchor') > 0)
print('square', 'wrapSquare' in xml)
print('group', 'wpg:wgp' in xml)
print('gradient', 'gradFill' in xml)
print('connector', 'stCxn' in xml and 'endCxn' in xml)
print('canvas', 'wpc:wpc' in xml)
print('wordart', 'Road WordArt' in xml)
print('picture', 'a:blip' in xml)
)PY";

constexpr const char* READ_ODT = R"PY(
import sys, zipfile, re
z = zipfile.ZipFile(sys.argv[1])
xml = z.read('content.xml').decode('utf8')
print('groups', xml.count('<draw:g') > 0)
print('frames', xml.count('<draw:frame') > 0)
print('image', '<draw:image' in xml)
shapes = len(re.findall(r'<draw:(custom-shape|rect|ellipse|connector|line|path|polygon)\b', xml))
print('shapes', shapes >= 3)
print('connector', '<draw:connector' in xml or 'StraightConnector' in xml.replace('straightConnector', 'StraightConnector'))
print('parallel wrap', 'style:wrap="parallel"' in xml or 'style:wrap="dynamic"' in xml)
print('wordart', 'Road WordArt' in xml)
)PY";

void expect_facts(const std::string& out, const std::vector<const char*>& facts, const std::string& where) {
    for (const char* f : facts)
        EXPECT_NE(out.find(std::string(f) + " True"), std::string::npos) << where << ": " << f << " in\n" << out;
}

} // namespace drawing_road

TEST(ObjectsDrawingRoadPeer, ReportPictureShapesInkCanvasAndWordArt) {
    using namespace drawing_road;
    const std::string im = image_magick();
    if (!file_support::has("soffice") || !test_peer::python("import docx, PIL", {}).ok || im.empty())
        GTEST_SKIP() << "LibreOffice, python3-docx, python3-pil and ImageMagick make, read and check the files";
    support::use_test_fonts("objects-drawing-road-fonts");
    test_peer::TempDir dir("objects-drawing-road");
    const fs::path report = dir.path() / "report.docx", picture = dir.path() / "picture.png";
    auto made = test_peer::python(MAKE_REPORT, {report.string(), picture.string()});
    ASSERT_TRUE(made.ok) << made.out;

    Session s(Document::from_text(""));
    ok(s, "file.open", jsonkit::to_string(file_support::path_args(report)));
    auto all = objects_of(s);
    ASSERT_EQ(all.size(), 1u);
    const Pos pic = all[0].pos;
    const std::string original = all[0].object.as<InlineObject::Image>()->media;

    // ImageMagick on the same PNG: brightness, contrast and blur, one at a time.
    {
        struct Case {
            const char* args;
            const char* magick;
        };
        // Brightness 20 adds 51; contrast 30 scales about the middle by 1.69;
        // sharpen -25 blurs with sigma 1 over 5 taps.
        for (const Case& c : std::vector<Case>{{R"({"brightness": 20})", "-channel RGB -evaluate add 20%"},
                                               {R"({"contrast": 30})", "-channel RGBA -function Polynomial 1.69,-0.345"},
                                               {R"({"sharpen": -25})", "-channel RGBA -gaussian-blur 2x1"}}) {
            SCOPED_TRACE(c.args);
            select_object(s, pic);
            ok(s, "picture.corrections", c.args);
            const auto now = scribola_engine::cmd::objects::object_selection(s);
            ASSERT_TRUE(now && now->object.is<InlineObject::Image>());
            const auto& ours = *s.document.media.at(now->object.as<InlineObject::Image>()->media);
            const fs::path theirs = dir.path() / "magick.png";
            const std::string cmd = im + " '" + picture.string() + "' -alpha set " + c.magick + " PNG32:'" +
                                    theirs.string() + "'";
            ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
            const std::string ref = test_peer::read_file(theirs);
            EXPECT_LE(largest_difference(decode({reinterpret_cast<const char*>(ours.data()), ours.size()}), decode(ref)),
                      2);
            ok(s, "edit.undo");
        }
    }

    // The picture: corrected, framed, floated square.
    select_object(s, pic);
    step(s, "picture.corrections", R"({"brightness": 20, "contrast": 10})");
    step(s, "picture.style", R"({"style": "thickFrame"})");
    step(s, "arrange.wrap", R"({"wrap": "square"})");
    const auto framed = scribola_engine::cmd::objects::object_selection(s);
    ASSERT_TRUE(framed && framed->object.is<InlineObject::Image>());
    EXPECT_NE(framed->object.as<InlineObject::Image>()->media, original);

    // A rectangle beside it, floated, grouped with the picture.
    const Pos text_start = Pos::body(pic.path.last() + 1, 0);
    s.selection = Selection::caret(text_start);
    step(s, "insert.shape", R"({"kind": "rectangle", "width": 60, "height": 40})");
    step(s, "arrange.wrap", R"({"wrap": "square"})");
    step(s, "arrange.position", R"({"x": 300, "y": 20})");
    select_object(s, pic);
    ok(s, "select.addObject", R"({"pos": )" + pos_arg(text_start) + "}");
    step(s, "arrange.group");
    all = objects_of(s);
    ASSERT_FALSE(all.empty());
    EXPECT_NE(all[0].object.as<InlineObject::Group>(), nullptr);

    // Two shapes, one with a gradient, joined by a connector.
    const Pos line2 = Pos::body(pic.path.last() + 2, 0);
    s.selection = Selection::caret(line2);
    step(s, "insert.shape", R"({"kind": "rectangle", "width": 80, "height": 50})");
    step(s, "arrange.position", R"({"x": 0, "y": 200})");
    step(s, "shape.fill",
         R"({"gradient": {"stops": [{"pos": 0, "color": "1F77B4"}, {"pos": 100, "color": "FFFFFF"}], "angle": 45}})");
    Pos second = line2;
    second.off = 3;
    s.selection = Selection::caret(second);
    step(s, "insert.shape", R"({"kind": "ellipse", "width": 80, "height": 50})");
    step(s, "arrange.position", R"({"x": 250, "y": 300})");
    Pos third = line2;
    third.off = 6;
    s.selection = Selection::caret(third);
    step(s, "insert.shape", R"({"kind": "straightConnector", "width": 50, "height": 50})");
    step(s, "arrange.position", R"({"x": 100, "y": 260})");
    const auto glued = step(s, "shape.connect",
                            R"({"start": )" + pos_arg(line2) + R"(, "end": )" + pos_arg(second) + "}");
    ASSERT_TRUE(glued.get("object"));

    // Ink: a rectangle drawn with the pen, turned into a shape.
    ok(s, "draw.pen", R"({"color": "C00000", "width": 2})");
    const auto stroke = step(s, "draw.stroke",
                             R"({"page": 0, "points": [[100, 560], [250, 560], [400, 560], [400, 610], [400, 660], [250, 660], [100, 660], [100, 610], [100, 561]]})");
    ok(s, "draw.lasso", R"({"page": 0, "points": [[60, 520], [460, 520], [460, 700], [60, 700]]})");
    const auto converted = step(s, "draw.convertInk");
    ASSERT_TRUE(converted.get("converted"));
    EXPECT_EQ((*converted.get("converted")->as_array())[0].get("shape")->get_string(), "rectangle");

    // A canvas and WordArt at the end of the text.
    const std::uint32_t last = std::uint32_t(s.document.body.size() - 1);
    s.selection = Selection::caret(s.document.end_of(scribola_doc::StoryRef::body()));
    step(s, "insert.canvas", R"({"width": 200, "height": 100, "fill": "F2F2F2", "outline": "404040"})");
    s.selection = Selection::caret(Pos::body(last, 0));
    step(s, "insert.wordArt", R"({"text": "Road WordArt", "style": "gradient"})");
    ok(s, "file.save");
    (void)stroke;

    auto read = test_peer::python(READ_DOCX, {report.string()});
    ASSERT_TRUE(read.ok) << read.out;
    expect_facts(read.out, {"paragraphs", "anchored", "square", "group", "gradient", "connector", "canvas", "wordart", "picture"},
                 "python-docx");

    const fs::path odt_dir = dir.path() / "odt", pdf_dir = dir.path() / "pdf";
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {report}, "odt", odt_dir));
    read = test_peer::python(READ_ODT, {(odt_dir / "report.odt").string()});
    ASSERT_TRUE(read.ok) << read.out;
    expect_facts(read.out, {"groups", "frames", "image", "shapes", "connector", "parallel wrap", "wordart"}, "LibreOffice");
    if (file_support::has("pdftotext")) {
        ASSERT_TRUE(file_support::soffice_convert(dir.path(), {odt_dir / "report.odt"}, "pdf", pdf_dir));
        const fs::path txt = dir.path() / "report.txt";
        const std::string cmd = "pdftotext '" + (pdf_dir / "report.pdf").string() + "' '" + txt.string() + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        // The box may break the WordArt over two lines.
        std::string text = test_peer::read_file(txt);
        for (char& c : text)
            c = c == '\n' ? ' ' : c;
        EXPECT_NE(text.find("Road WordArt"), std::string::npos) << text;
    }
}
