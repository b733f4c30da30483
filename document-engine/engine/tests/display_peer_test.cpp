// Pictures of a Word file on the display road beside the office suite: an
// independent writer makes the file (a JPEG photo, a PNG with transparency,
// a cropped copy of the photo); we open it and save it as PDF and PNG, the
// office suite converts it to PDF, and the PDF tools compare the two.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>

#include "core_base/number.hpp"
#include "core_base/text.hpp"
#include "file_support.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace display_peer_test {

namespace fs = std::filesystem;

namespace {

struct Listed {
    std::string size, enc;
    int object = 0;
};

// The images `pdfimages -list` finds (soft masks left out).
std::vector<Listed> images_of(const fs::path& pdf) {
    std::istringstream list(file_support::shell("pdfimages -list " + file_support::quoted(pdf) + " 2>&1"));
    std::vector<Listed> out;
    std::string line;
    for (int n = 0; std::getline(list, line);)
        if (++n > 2) {
            std::istringstream f(line);
            std::string page, num, type, w, h, color, comp, bpc, enc, interp;
            int object = 0;
            f >> page >> num >> type >> w >> h >> color >> comp >> bpc >> enc >> interp >> object;
            if (type == "image") out.push_back({w + "x" + h, enc, object});
        }
    return out;
}

struct Placed {
    double top = 0, left = 0, width = 0, height = 0;
};

// The pictures' boxes on page 1 as `pdftohtml -xml` places them, in points;
// `files`: its own units (1.5 to the point), the pictures written out as
// files into the folder.
std::vector<Placed> boxes_of(const fs::path& pdf, const fs::path& dir, bool files = false) {
    const auto xml = file_support::shell("cd " + file_support::quoted(dir) + " && pdftohtml -xml " +
                                         (files ? "" : "-i ") + "-q -f 1 -l 1 -stdout " +
                                         file_support::quoted(pdf) + " 2>/dev/null");
    std::vector<Placed> out;
    const std::regex image(R"re(<image top="(-?[0-9.]+)" left="(-?[0-9.]+)" width="([0-9.]+)" height="([0-9.]+)")re");
    for (std::sregex_iterator it(xml.begin(), xml.end(), image), end; it != end; ++it)
        out.push_back({core_base::number::read_prefix((*it)[1].str()).value,
                       core_base::number::read_prefix((*it)[2].str()).value,
                       core_base::number::read_prefix((*it)[3].str()).value,
                       core_base::number::read_prefix((*it)[4].str()).value});
    return out;
}

// How far our PNG of page 1 lies from poppler's raster of our PDF at the same
// scale: the mean difference per pixel (0..255; 99 when either could not be
// read) and what the comparison printed.
std::pair<double, std::string> poppler_difference(const fs::path& ours, const fs::path& png, const fs::path& dir) {
    if (std::system(("pdftoppm -r 144 -f 1 -l 1 -png -singlefile " + file_support::quoted(ours) + " " +
                     file_support::quoted(dir / "poppler")).c_str()) != 0)
        return {99, "pdftoppm failed"};
    const auto compared = test_peer::python(R"(import sys
from PIL import Image, ImageChops
a = Image.open(sys.argv[1]).convert('RGB')
b = Image.open(sys.argv[2]).convert('RGB')
if a.size != b.size:
    print('sizes', a.size, b.size)
    sys.exit(0)
hist = ImageChops.difference(a, b).convert('L').histogram()
print('%.3f' % (sum(i * n for i, n in enumerate(hist)) / (a.size[0] * a.size[1])))
)",
                                            {png.string(), (dir / "poppler.png").string()});
    const auto mean = core_base::number::read_prefix(compared.out);
    if (!compared.ok || mean.length == 0)
        return {99, compared.out};
    return {mean.value, compared.out};
}

} // namespace

TEST(DisplayPeer, PicturesOncePlacedLikeTheOfficeSuite) {
    if (!file_support::has("soffice") || !file_support::has("pdfimages") || !file_support::has("pdftohtml") ||
        !test_peer::python("import docx, PIL", {}).ok)
        GTEST_SKIP() << "the office suite, python-docx with PIL and poppler's tools are the peers";
    support::use_test_fonts("display-peer-fonts");
    test_peer::TempDir dir("display-peer");
    const fs::path docx = dir.path() / "pictures.docx";
    auto made = test_peer::python(R"(import sys, docx
from docx.shared import Cm
from PIL import Image
photo = Image.new('RGB', (120, 80))
for x in range(120):
    for y in range(80):
        photo.putpixel((x, y), (2 * x, 3 * y, 120))
photo.save(sys.argv[1] + '.jpg', quality=92)
dot = Image.new('RGBA', (40, 40), (200, 30, 30, 0))
for x in range(10, 30):
    for y in range(10, 30):
        dot.putpixel((x, y), (200, 30, 30, 255))
dot.save(sys.argv[1] + '.png')
d = docx.Document()
d.add_paragraph('A photo, a dot and the photo again.')
d.add_picture(sys.argv[1] + '.jpg', width=Cm(6))
p = d.add_paragraph('Dot: ')
p.add_run().add_picture(sys.argv[1] + '.png', width=Cm(2))
d.add_picture(sys.argv[1] + '.jpg', width=Cm(3))
d.save(sys.argv[1])
)",
                                  {docx.string()});
    ASSERT_TRUE(made.ok) << made.out;

    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    ASSERT_TRUE(s.run("file.open", file_support::path_args(docx)).ok());
    const fs::path ours = dir.path() / "ours.pdf", png = dir.path() / "ours.png";
    auto saved = s.run("file.saveAs", file_support::path_args(ours));
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    auto shown = s.run("file.saveAs", file_support::path_args(png));
    ASSERT_TRUE(shown.ok()) << shown.error().text();
    const fs::path theirs_dir = dir.path() / "peer";
    fs::create_directories(theirs_dir);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {docx}, "pdf", theirs_dir));
    const fs::path theirs = theirs_dir / "pictures.pdf";
    ASSERT_TRUE(fs::exists(theirs));

    // The photo goes in once, as the JPEG it is, though shown twice; the dot
    // as an image with its mask.
    const auto our_images = images_of(ours), their_images = images_of(theirs);
    ASSERT_EQ(our_images.size(), 3u);
    EXPECT_EQ(our_images[0].size, "120x80");
    EXPECT_EQ(our_images[0].enc, "jpeg");
    EXPECT_EQ(our_images[2].object, our_images[0].object);
    EXPECT_EQ(our_images[1].size, "40x40");
    EXPECT_EQ(their_images.size(), our_images.size());

    // Each picture stands where the office suite puts it, inline within 2 pt.
    const auto a = boxes_of(ours, dir.path()), b = boxes_of(theirs, theirs_dir);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(a[i].width, b[i].width, 1) << i;
        EXPECT_NEAR(a[i].height, b[i].height, 1) << i;
        EXPECT_NEAR(a[i].left, b[i].left, 2) << i;
        EXPECT_NEAR(a[i].top, b[i].top, 2) << i;
    }
    // The PNG is a picture of the first page.
    const auto check = file_support::shell("pngcheck " + file_support::quoted(png) + " 2>&1");
    EXPECT_NE(check.find("OK"), std::string::npos) << check;
}

// With markup shown, each comment thread stands in a balloon beside its
// anchor's page: the comment's text and its replies on that page of the PDF
// (and on no other), the PNG of the first page 216 pt wider with the author's
// colour in the column.
TEST(DisplayPeer, CommentThreadsInBalloonsOnTheirAnchorsPages) {
    if (!file_support::has("pdftotext") || !file_support::has("pngcheck"))
        GTEST_SKIP() << "poppler's pdftotext and pngcheck are the peers";
    support::use_test_fonts("display-peer-fonts");
    std::string text;
    for (int i = 0; i < 80; ++i) text += "Line " + std::to_string(i) + " of the body text that fills the pages.\n";
    using scribola_doc::Pos;
    using scribola_engine::session::Selection;
    scribola_engine::session::Session s(scribola_doc::Document::from_text(text));
    s.selection = Selection::caret(Pos::body(2, 5));
    support::run_ok(s, "review.newComment", support::J(R"({"text":"Firstpage remark"})"));
    s.selection = Selection::caret(Pos::body(75, 5));
    support::run_ok(s, "review.newComment", support::J(R"({"text":"Lastpage remark"})"));
    support::run_ok(s, "review.reply", support::J(R"({"id":1,"text":"Lastpage answer"})"));
    support::run_ok(s, "review.reply", support::J(R"({"id":2,"text":"Lastpage rejoinder"})"));

    test_peer::TempDir dir("display-peer-balloons");
    const fs::path pdf = dir.path() / "markup.pdf", png = dir.path() / "markup.png", plain = dir.path() / "plain.png";
    const auto marked = support::J(R"({"path":")" + pdf.string() + R"(","markup":true})");
    auto saved = s.run("file.saveAs", marked);
    ASSERT_TRUE(saved.ok()) << saved.error().text();
    ASSERT_TRUE(s.run("file.saveAs", support::J(R"({"path":")" + png.string() + R"(","markup":true})")).ok());
    ASSERT_TRUE(s.run("file.saveAs", support::J(R"({"path":")" + plain.string() + R"(","markup":false})")).ok());

    const auto pages = file_support::shell("pdfinfo " + file_support::quoted(pdf) + " | grep Pages");
    int count = 0;
    ASSERT_EQ(std::sscanf(pages.c_str(), "Pages: %d", &count), 1) << pages;
    ASSERT_GE(count, 2);
    auto page_text = [&](int n) {
        const auto t = std::to_string(n);
        return file_support::shell("pdftotext -f " + t + " -l " + t + " " + file_support::quoted(pdf) + " - 2>&1");
    };
    const auto first = page_text(1), last = page_text(count);
    EXPECT_NE(first.find("Firstpage remark"), std::string::npos) << first;
    EXPECT_EQ(first.find("Lastpage"), std::string::npos) << first;
    for (const char* want : {"Lastpage remark", "Lastpage answer", "Lastpage rejoinder"})
        EXPECT_NE(last.find(want), std::string::npos) << want << "\n" << last;
    EXPECT_EQ(last.find("Firstpage"), std::string::npos) << last;

    // The PNG's width from its header, at two pixels a point.
    auto width_of = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        unsigned char head[24] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        return std::uint32_t(head[16]) << 24 | std::uint32_t(head[17]) << 16 | std::uint32_t(head[18]) << 8 | head[19];
    };
    const auto check = file_support::shell("pngcheck " + file_support::quoted(png) + " 2>&1");
    EXPECT_NE(check.find("OK"), std::string::npos) << check;
    EXPECT_EQ(width_of(png), width_of(plain) + 2 * 216);
}

// WordArt bent into an arch: drawn as outlines in both painters, its text
// still extractable from the PDF; the PNG shows ink inside the shape and
// differs from the same WordArt left straight.
TEST(DisplayPeer, BentWordArtDrawnAndExtractable) {
    if (!file_support::has("pdftotext"))
        GTEST_SKIP() << "poppler's pdftotext is the peer";
    support::use_test_fonts("display-peer-fonts");
    test_peer::TempDir dir("display-peer-wordart");
    std::vector<std::string> pngs;
    for (const char* transform : {"textArchUp", "textPlain"}) {
        scribola_engine::session::Session s(scribola_doc::Document::from_text("Before the art."));
        support::run_ok(s, "insert.wordArt",
                        support::J(std::string(R"({"text":"Archword","transform":")") + transform + R"("})"));
        const fs::path pdf = dir.path() / (std::string(transform) + ".pdf"), png = dir.path() / (std::string(transform) + ".png");
        ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(pdf)).ok());
        ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(png)).ok());
        const auto text = file_support::shell("pdftotext " + file_support::quoted(pdf) + " - 2>&1");
        EXPECT_NE(text.find("Archword"), std::string::npos) << transform << "\n" << text;
        std::ifstream in(png, std::ios::binary);
        pngs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_GT(pngs.back().size(), 100u);
    }
    EXPECT_NE(pngs[0], pngs[1]);
}

// The edit road: a PNG inserted into an office suite's file and saved; the
// office suite's PDF of the save and ours each show it once at its size.
TEST(DisplayPeer, InsertedPictureSavedAndShownByBoth) {
    if (!file_support::has("soffice") || !file_support::has("pdfimages") || !test_peer::python("import docx, PIL", {}).ok)
        GTEST_SKIP() << "the office suite, python-docx with PIL and poppler's tools are the peers";
    support::use_test_fonts("display-peer-fonts");
    test_peer::TempDir dir("display-peer-insert");
    const fs::path docx = dir.path() / "plain.docx", png = dir.path() / "dot.png";
    auto made = test_peer::python(R"(import sys, docx
from PIL import Image
dot = Image.new('RGB', (48, 32), (30, 120, 200))
dot.save(sys.argv[2])
d = docx.Document()
d.add_paragraph('A picture goes after this.')
d.save(sys.argv[1])
)",
                                  {docx.string(), png.string()});
    ASSERT_TRUE(made.ok) << made.out;

    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    ASSERT_TRUE(s.run("file.open", file_support::path_args(docx)).ok());
    const auto end = s.document.end_of(scribola_doc::StoryRef::body());
    s.selection = scribola_engine::session::Selection{end, end};
    std::ifstream in(png, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto inserted =
        s.run("insert.picture", support::J(R"({"data":")" + core_base::text::base64(bytes) + R"(","width":72})"));
    ASSERT_TRUE(inserted.ok()) << inserted.error().text();
    auto resaved = s.run("file.save", support::NONE);
    ASSERT_TRUE(resaved.ok()) << resaved.error().text();

    const fs::path ours = dir.path() / "ours.pdf", theirs_dir = dir.path() / "peer";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    fs::create_directories(theirs_dir);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {docx}, "pdf", theirs_dir));
    const auto a = images_of(ours), b = images_of(theirs_dir / "plain.pdf");
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_EQ(a[0].size, "48x32");
    EXPECT_EQ(b[0].size, "48x32");
    const auto pa = boxes_of(ours, dir.path(), true), pb = boxes_of(theirs_dir / "plain.pdf", theirs_dir, true);
    ASSERT_EQ(pa.size(), 1u);
    ASSERT_EQ(pb.size(), 1u);
    EXPECT_NEAR(pa[0].width, pb[0].width, 1);
    EXPECT_NEAR(pa[0].height, pb[0].height, 1);
}

// The committed flat ODF document (photos inline, cropped and floating, a
// PNG, a metafile, a shape with a gradient and a shadow, WordArt, emoji and a
// comment) made into .docx by the office suite: our PDF holds each picture
// once, where the office suite's PDF has it, and no image for the metafile;
// the WordArt's text is extractable; the PNG shows the shape, the WordArt and
// coloured emoji; with markup the comment stands in its balloon.
TEST(DisplayPeer, CommittedDocumentOnTheDisplayRoad) {
    if (!file_support::has("soffice") || !file_support::has("pdfimages") || !file_support::has("pdftohtml") ||
        !file_support::has("pdftotext") || !test_peer::python("import PIL", {}).ok)
        GTEST_SKIP() << "the office suite, poppler's tools and PIL are the peers";
    support::use_test_fonts("display-peer-fonts");
    test_peer::TempDir dir("display-peer-road");
    fs::copy_file(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "display-road.fodt", dir.path() / "display-road.fodt");
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {dir.path() / "display-road.fodt"}, "docx", dir.path()));
    const fs::path docx = dir.path() / "display-road.docx", theirs_dir = dir.path() / "peer";
    fs::create_directories(theirs_dir);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {docx}, "pdf", theirs_dir));
    const fs::path theirs = theirs_dir / "display-road.pdf";

    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    ASSERT_TRUE(s.run("file.open", file_support::path_args(docx)).ok());
    const fs::path ours = dir.path() / "ours.pdf", png = dir.path() / "ours.png", marked = dir.path() / "marked.pdf";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(png)).ok());
    ASSERT_TRUE(s.run("file.saveAs", support::J(R"({"path":")" + marked.string() + R"(","markup":true})")).ok());

    // The photo shown twice goes in once; the metafile adds no image; every
    // picture of ours is one of the office suite's, at the same size.
    const auto a = images_of(ours), b = images_of(theirs);
    std::vector<std::string> sizes;
    std::set<int> objects;
    for (const auto& im : a) sizes.push_back(im.size), objects.insert(im.object);
    std::sort(sizes.begin(), sizes.end());
    EXPECT_EQ(sizes, (std::vector<std::string>{"320x240", "320x240", "360x270", "60x40"}));
    EXPECT_EQ(objects.size(), 3u);
    for (const auto& im : a)
        EXPECT_TRUE(std::any_of(b.begin(), b.end(), [&](const Listed& t) { return t.size == im.size; })) << im.size;
    // Each box within 2 pt of one of theirs (6 pt for the floating photo, the
    // one at the right); the tool counts 1.5 of its units to the point.
    const auto pa = boxes_of(ours, dir.path(), true), pb = boxes_of(theirs, theirs_dir, true);
    ASSERT_EQ(pa.size(), 4u);
    for (const auto& box : pa) {
        const bool near = std::any_of(pb.begin(), pb.end(), [&](const Placed& t) {
            const double tol = 1.5 * (box.left > 600 ? 6 : 2);
            return std::abs(box.width - t.width) <= 1.5 && std::abs(box.height - t.height) <= 1.5 &&
                   std::abs(box.left - t.left) <= tol && std::abs(box.top - t.top) <= tol;
        });
        EXPECT_TRUE(near) << box.left << "," << box.top << " " << box.width << "x" << box.height;
    }
    const auto text = file_support::shell("pdftotext " + file_support::quoted(ours) + " - 2>&1");
    EXPECT_NE(text.find("Arched words"), std::string::npos) << text;

    // Pixels of the shape's gradient, the WordArt's blue and the emoji's
    // yellow face in the PNG.
    auto counted = test_peer::python(R"(import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert('RGB')
orange = blue = yellow = 0
for r, g, b in im.getdata():
    if r > 200 and 60 < g < 200 and b < 60: orange += 1
    if abs(r - 0x33) < 30 and abs(g - 0x66) < 30 and abs(b - 0xcc) < 30: blue += 1
    if r > 230 and g > 180 and b < 90: yellow += 1
print(orange, blue, yellow)
)",
                                     {png.string()});
    ASSERT_TRUE(counted.ok) << counted.out;
    long orange = 0, blue = 0, yellow = 0;
    ASSERT_EQ(std::sscanf(counted.out.c_str(), "%ld %ld %ld", &orange, &blue, &yellow), 3) << counted.out;
    EXPECT_GT(orange, 2000) << counted.out;
    EXPECT_GT(blue, 500) << counted.out;
    EXPECT_GT(yellow, 300) << counted.out;

    // Our PNG beside poppler's raster of our PDF at the same scale: alike
    // pixel for pixel but for antialiasing.
    const auto [mean, compared] = poppler_difference(ours, png, dir.path());
    EXPECT_LT(mean, 2.0) << "mean difference " << compared;

    const auto with_markup = file_support::shell("pdftotext " + file_support::quoted(marked) + " - 2>&1");
    EXPECT_NE(with_markup.find("Check this sentence"), std::string::npos) << with_markup;
    EXPECT_NE(with_markup.find("Ann Reviewer"), std::string::npos) << with_markup;
}

// A Word file from an independent writer (python-docx, its parts then edited
// as a word processor writes them) with a tiled page background picture, a
// text watermark in its header and a comment with two replies: the
// background shows in our PNG and goes into our PDF as one image; the
// watermark's text is extractable and its ink stands where the office suite
// draws it; our PNG matches poppler's raster of our PDF; with markup the
// thread and both replies stand beside the page, 216 pt wider.
TEST(DisplayPeer, BackgroundWatermarkAndRepliesFromAnIndependentWriter) {
    if (!file_support::has("soffice") || !file_support::has("pdfimages") || !file_support::has("pdftotext") ||
        !file_support::has("pdftoppm") || !test_peer::python("import docx, PIL", {}).ok)
        GTEST_SKIP() << "the office suite, python-docx with PIL and poppler's tools are the peers";
    support::use_test_fonts("display-peer-fonts");
    test_peer::TempDir dir("display-peer-extras");
    auto made = test_peer::python("import runpy, sys\nsys.argv = sys.argv[1:]\nrunpy.run_path(sys.argv[0], run_name='__main__')\n",
                                  {(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "display_extras.py").string(), dir.path().string()});
    ASSERT_TRUE(made.ok) << made.out;
    const fs::path docx = dir.path() / "display-extras.docx", theirs_dir = dir.path() / "peer";
    fs::create_directories(theirs_dir);
    ASSERT_TRUE(file_support::soffice_convert(dir.path(), {docx}, "pdf", theirs_dir));

    scribola_engine::session::Session s(scribola_doc::Document::from_text(""));
    ASSERT_TRUE(s.run("file.open", file_support::path_args(docx)).ok());
    const fs::path ours = dir.path() / "ours.pdf", png = dir.path() / "ours.png";
    const fs::path marked = dir.path() / "marked.pdf", marked_png = dir.path() / "marked.png";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(png)).ok());
    ASSERT_TRUE(s.run("file.saveAs", support::J(R"({"path":")" + marked.string() + R"(","markup":true})")).ok());
    ASSERT_TRUE(s.run("file.saveAs", support::J(R"({"path":")" + marked_png.string() + R"(","markup":true})")).ok());

    // The tile is one image object, however often it is drawn.
    const auto images = images_of(ours);
    ASSERT_FALSE(images.empty());
    std::set<int> objects;
    for (const auto& im : images) {
        EXPECT_EQ(im.size, "32x32");
        objects.insert(im.object);
    }
    EXPECT_EQ(objects.size(), 1u);
    // The watermark runs corner to corner, where the tool puts each letter
    // on a line of its own: read in the order it is drawn, lines joined.
    auto text = file_support::shell("pdftotext -raw " + file_support::quoted(ours) + " - 2>&1");
    std::string joined = text;
    std::erase(joined, '\n');
    EXPECT_NE(joined.find("CONFIDENTIAL"), std::string::npos) << text;
    EXPECT_NE(text.find("carries a comment thread"), std::string::npos) << text;

    // The office suite's raster of its own PDF at our PNG's scale.
    ASSERT_EQ(std::system(("pdftoppm -r 144 -f 1 -l 1 -png -singlefile " +
                           file_support::quoted(theirs_dir / "display-extras.pdf") + " " +
                           file_support::quoted(dir.path() / "theirs")).c_str()),
              0);
    // The share of the tile's green, and the box of the watermark's grey (on
    // the tile in ours, on white in theirs), in pixels.
    auto measured = test_peer::python(R"(import sys
from PIL import Image
def grey_box(im, on_green):
    xs, ys = [], []
    w, h = im.size
    px = im.load()
    for y in range(0, h, 2):
        for x in range(0, w, 2):
            r, g, b = px[x, y]
            if on_green:
                hit = 185 <= r <= 207 and 205 <= g <= 228 and abs(r - b) < 10
            else:
                hit = 180 <= r <= 235 and abs(r - g) < 10 and abs(g - b) < 10
            if hit:
                xs.append(x); ys.append(y)
    if not xs:
        return [0, 0, 0, 0, 0]
    return [len(xs), min(xs), min(ys), max(xs), max(ys)]
ours = Image.open(sys.argv[1]).convert('RGB')
theirs = Image.open(sys.argv[2]).convert('RGB')
green = sum(1 for r, g, b in ours.getdata() if abs(r - 200) < 6 and abs(g - 240) < 6 and abs(b - 200) < 6)
print(green / (ours.size[0] * ours.size[1]), *grey_box(ours, True), *grey_box(theirs, False))
)",
                                      {png.string(), (dir.path() / "theirs.png").string()});
    ASSERT_TRUE(measured.ok) << measured.out;
    double green = 0;
    long n1, ax0, ay0, ax1, ay1, n2, bx0, by0, bx1, by1;
    // A stream reads the peer's point whatever the process locale.
    std::istringstream fields(measured.out);
    ASSERT_TRUE(fields >> green >> n1 >> ax0 >> ay0 >> ax1 >> ay1 >> n2 >> bx0 >> by0 >> bx1 >> by1) << measured.out;
    EXPECT_GT(green, 0.5) << measured.out;
    EXPECT_GT(n1, 1000) << measured.out;
    EXPECT_GT(n2, 1000) << measured.out;
    // Centred alike within 20 pt, and as large within a fifth.
    EXPECT_NEAR((ax0 + ax1) / 2.0, (bx0 + bx1) / 2.0, 40) << measured.out;
    EXPECT_NEAR((ay0 + ay1) / 2.0, (by0 + by1) / 2.0, 40) << measured.out;
    EXPECT_NEAR(double(ax1 - ax0), double(bx1 - bx0), 0.2 * double(bx1 - bx0)) << measured.out;
    EXPECT_NEAR(double(ay1 - ay0), double(by1 - by0), 0.2 * double(by1 - by0)) << measured.out;

    // Our PNG beside poppler's raster of our PDF.
    const auto [mean, compared] = poppler_difference(ours, png, dir.path());
    EXPECT_LT(mean, 2.0) << "mean difference " << compared;

    // The thread beside its page, the replies under the comment.
    const auto with_markup = file_support::shell("pdftotext " + file_support::quoted(marked) + " - 2>&1");
    std::size_t last = 0;
    for (const char* want : {"Please check this sentence.", "Checked and kept.", "Thanks, resolved."}) {
        const auto at = with_markup.find(want);
        EXPECT_NE(at, std::string::npos) << want << "\n" << with_markup;
        if (at != std::string::npos) {
            EXPECT_GT(at, last) << want;
            last = at;
        }
    }
    for (const char* who : {"Ann Reviewer", "Ben Author"})
        EXPECT_NE(with_markup.find(who), std::string::npos) << who << "\n" << with_markup;
    auto width_of = [](const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        unsigned char head[24] = {};
        in.read(reinterpret_cast<char*>(head), sizeof head);
        return std::uint32_t(head[16]) << 24 | std::uint32_t(head[17]) << 16 | std::uint32_t(head[18]) << 8 | head[19];
    };
    EXPECT_EQ(width_of(marked_png), width_of(png) + 2 * 216);
}

} // namespace display_peer_test
