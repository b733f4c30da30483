#include "scribola_metafile_testing/metafile_builders.hpp"
#include "scribola_metafile/picture.hpp"

#include "test_peer/rows.hpp"
#include "core_base/number.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <re2/re2.h>

using namespace scribola_metafile;
using namespace mf_test;

namespace {
std::vector<const Shape*> shapes(const Picture& p) {
    std::vector<const Shape*> out;
    for (const auto& i : p.items)
        if (auto* s = std::get_if<Shape>(&i)) out.push_back(s);
    return out;
}
std::string u16(const std::u16string& s) {
    std::string b;
    for (char16_t c : s) put16(b, c);
    return b;
}
} // namespace

TEST(Metafile, HeadersAndTheirErrors) {
    struct Case {
        const char* what;
        std::string bytes;
        MetafileError error;
    };
    std::string emf_short_record = Emf{}.bytes(0, 0, 10, 10, 0, 0, 0, 0, false);
    put32(emf_short_record, 24);
    put32(emf_short_record, 4);
    std::string placeable_short;
    put32(placeable_short, int64_t(0x9AC6CDD7u));
    put32(placeable_short, 0);
    std::vector<Case> cases{
        {"three bytes", "\x01\0\0", MetafileError::NotMetafile},
        {"unknown", "hello world", MetafileError::NotMetafile},
        {"record of size 4", emf_short_record, MetafileError::NoRecords},
        {"EMF ending at once", Emf{}.bytes(), MetafileError::NoRecords},
        {"WMF ending at once", Wmf{}.bytes(), MetafileError::NoRecords},
        {"placeable shorter than 14", placeable_short, MetafileError::BadHeader},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = parse(c.bytes);
        ASSERT_FALSE(r.ok()) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what;
    }
}

TEST(Metafile, FramesAndSizes) {
    // Placeable, 1440 units per inch, box 1440 × 720: 72 × 36 points.
    auto placeable = parse(Wmf{}.rec(0x041B, {720, 1440, 0, 0}).bytes(true, 0, 0, 1440, 720, 1440));
    ASSERT_TRUE(placeable.ok());
    EXPECT_FLOAT_EQ(placeable->width, 72);
    EXPECT_FLOAT_EQ(placeable->height, 36);
    auto s = shapes(*placeable);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_FLOAT_EQ(s[0]->commands[2].pts[0], 72);
    EXPECT_FLOAT_EQ(s[0]->commands[2].pts[1], 36);

    auto plain = parse(Wmf{}.rec(0x0103, {8}).rec(0x020C, {500, 1000}).rec(0x041B, {10, 10, 0, 0}).bytes());
    ASSERT_TRUE(plain.ok());
    EXPECT_FLOAT_EQ(plain->width, 1000);
    EXPECT_FLOAT_EQ(plain->height, 500);

    // State only, no frame and no bounds: no items and no size.
    auto empty = parse(Emf{}.rec(17, {8}).bytes());
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty->items.empty());
    EXPECT_EQ(empty->width, 0);

    // A valid frame: 0.01 mm to points; items scale into it.
    auto framed = parse(Emf{}.rec(43, {0, 0, 400, 200}).bytes(0, 0, 400, 200, 0, 0, 10000, 5000));
    ASSERT_TRUE(framed.ok());
    EXPECT_NEAR(framed->width, 10000 * 72.0 / 2540, 1e-3);
    ASSERT_EQ(shapes(*framed).size(), 1u);
    EXPECT_NEAR(shapes(*framed)[0]->commands[1].pts[0], framed->width, 1e-3);
}

TEST(Metafile, PathsObjectsAndSavedStates) {
    // POLYBEZIER16 of five points: a move and one cubic.
    std::string pts;
    put32(pts, 0), put32(pts, 0), put32(pts, 0), put32(pts, 0);
    put32(pts, 5);
    for (int i = 0; i < 5; ++i) put16(pts, i * 10), put16(pts, i * 5);
    auto bez = parse(Emf{}.raw(85, pts).bytes());
    ASSERT_TRUE(bez.ok());
    ASSERT_EQ(shapes(*bez).size(), 1u);
    const auto& cmds = shapes(*bez)[0]->commands;
    ASSERT_EQ(cmds.size(), 2u);
    EXPECT_EQ(cmds[1].kind, 2);

    // NULL_BRUSH and NULL_PEN: nothing; a hatched brush and no pen: nothing.
    auto none = parse(Emf{}
                          .rec(37, {0x80000005})
                          .rec(37, {0x80000008})
                          .rec(43, {0, 0, 10, 10})
                          .rec(39, {1, 2, 0x0000FF})
                          .rec(37, {1})
                          .rec(43, {0, 0, 10, 10})
                          .rec(42, {20, 20, 30, 30})
                          .bytes(0, 0, 50, 50));
    ASSERT_TRUE(none.ok());
    EXPECT_TRUE(none->items.empty());

    // EXTCREATEPEN: a geometric pen 20 wide strokes 20 wide; a pen of the
    // null style draws nothing (the brush is the null one here).
    const auto ext_pen = [](std::int32_t style, std::int32_t width) {
        return parse(Emf{}
                         .rec(95, {3, 0, 0, 0, 0, style, width, 0, 0x0000FF, 0})
                         .rec(37, {3})
                         .rec(37, {0x80000005})
                         .rec(43, {0, 0, 10, 10})
                         .bytes(0, 0, 50, 50));
    };
    auto wide = ext_pen(0x10000, 20);
    ASSERT_TRUE(wide.ok());
    ASSERT_EQ(shapes(*wide).size(), 1u);
    ASSERT_TRUE(shapes(*wide)[0]->stroke);
    EXPECT_EQ(shapes(*wide)[0]->stroke->width, 20.0f);
    auto invisible = ext_pen(0x10005, 20);
    ASSERT_TRUE(invisible.ok());
    EXPECT_TRUE(invisible->items.empty());

    // RESTOREDC −1 after two saves restores the second: its solid red brush.
    auto restored = parse(Emf{}
                              .rec(39, {1, 0, 0x0000FF})
                              .rec(37, {1})
                              .rec(33, {})
                              .rec(39, {2, 0, 0x00FF00})
                              .rec(37, {2})
                              .rec(33, {})
                              .rec(37, {0x80000004})
                              .rec(34, {-1})
                              .rec(43, {0, 0, 10, 10})
                              .bytes(0, 0, 10, 10));
    ASSERT_TRUE(restored.ok());
    ASSERT_EQ(shapes(*restored).size(), 1u);
    EXPECT_EQ(shapes(*restored)[0]->fill, 0xFF00FF00u);

    // The 1025th nested save ends the walk; what was drawn stays.
    Emf deep;
    deep.rec(43, {0, 0, 10, 10});
    for (int i = 0; i < 1025; ++i) deep.rec(33, {});
    deep.rec(43, {0, 0, 20, 20});
    auto stopped = parse(deep.bytes(0, 0, 20, 20));
    ASSERT_TRUE(stopped.ok());
    EXPECT_EQ(shapes(*stopped).size(), 1u);
}

TEST(Metafile, TextRuns) {
    auto font = [](int height) {
        std::string f;
        put32(f, 1), put32(f, height), put32(f, 0), put32(f, 0), put32(f, 0), put32(f, 700);
        f += std::string("\0\0\0\0\0\0\0\0", 8);
        f += u16(u"  Carlito\0");
        f.resize(4 + 92, '\0');
        return f;
    };
    auto text = [](int options, bool with_dx) {
        std::string t(76 - 8, '\0');
        auto set = [&](size_t at, int64_t v) {
            std::string b;
            put32(b, v);
            t.replace(at - 8, 4, b);
        };
        set(36, 100), set(40, 200), set(44, 3), set(48, 76), set(52, options);
        t += u16(u"Ahoj").substr(0, 6);
        t += std::string(2, '\0');
        if (with_dx) {
            set(72, int64_t(76 + 8));
            for (int i = 0; i < 3; ++i) put32(t, 10);
        }
        return t;
    };
    auto pic = parse(Emf{}.raw(82, font(-12)).rec(37, {1}).raw(84, text(0, true)).raw(84, text(0x10, false))
                         .rec(59, {}).raw(84, text(0, false)).rec(60, {}).bytes(0, 0, 400, 400));
    ASSERT_TRUE(pic.ok());
    std::vector<const Text*> texts;
    for (auto& i : pic->items)
        if (auto* t = std::get_if<Text>(&i)) texts.push_back(t);
    ASSERT_EQ(texts.size(), 1u); // glyph indexes and path brackets drop text
    EXPECT_EQ(texts[0]->text, "Aho");
    EXPECT_EQ(texts[0]->face, "Carlito");
    EXPECT_FALSE(texts[0]->cell_height);
    EXPECT_TRUE(texts[0]->bold);
    EXPECT_EQ(texts[0]->advances.size(), 3u);
    // A height of 0 stands for 16, a cell height like any positive one.
    struct Case {
        int height;
        bool cell_height;
    } cases[] = {{12, true}, {0, true}, {-12, false}};
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        auto cell = parse(Emf{}.raw(82, font(c.height)).rec(37, {1}).raw(84, text(0, false)).bytes(0, 0, 400, 400));
        ASSERT_TRUE(cell.ok());
        ASSERT_EQ(cell->items.size(), 1u);
        EXPECT_EQ(std::get<Text>(cell->items[0]).cell_height, c.cell_height);
    }
}

TEST(Metafile, LimitsOnPointsAndItems) {
    // A count above 2,000,000 is skipped before anything is reserved.
    std::string big;
    put32(big, 0), put32(big, 0), put32(big, 0), put32(big, 0);
    put32(big, 2000001);
    big += std::string(16, '\0');
    auto skipped = parse(Emf{}.raw(86, big).rec(43, {0, 0, 5, 5}).bytes(0, 0, 5, 5));
    ASSERT_TRUE(skipped.ok());
    EXPECT_EQ(skipped->items.size(), 1u);

    // 200,000 items are kept; the next ends the walk.
    Wmf many;
    for (int i = 0; i < 200005; ++i) many.rec(0x041B, {10, 10, 0, 0});
    auto limited = parse(many.bytes(true, 0, 0, 10, 10, 1440));
    ASSERT_TRUE(limited.ok());
    EXPECT_EQ(limited->items.size(), max_items);
}

// Images count their pixel bytes: four 4096 × 4096 bitmaps make exactly the
// 256 MiB that may be kept; the fifth is dropped and ends the walk, so the
// rectangle behind it is not drawn. One-bit pixels keep the file at 10 MiB.
TEST(Metafile, PayloadLimitKeepsWhatFitsAndEndsTheWalk) {
    constexpr int side = 4096;
    std::string body(72, '\0');
    auto set = [&](size_t at, int64_t v) { // an offset in the record, header included
        std::string b;
        put32(b, v);
        body.replace(at - 8, 4, b);
    };
    set(40, side), set(44, side);           // source extent
    set(48, 80), set(52, 48);               // header at 80, 48 bytes
    set(56, 128), set(60, side / 8 * side); // pixels at 128
    set(68, 0xCC0020);                      // SRCCOPY
    set(72, 100), set(76, 100);             // destination extent
    put32(body, 40), put32(body, side), put32(body, side), put16(body, 1), put16(body, 1);
    body.resize(72 + 40, '\0');
    put32(body, 0x000000), put32(body, 0xFFFFFF); // two colours
    body += std::string(side / 8 * side, char(0x5A));
    Emf emf;
    for (int i = 0; i < 5; ++i) emf.raw(81, body);
    emf.rec(43, {0, 0, 10, 10});
    auto pic = parse(emf.bytes(0, 0, 200, 200));
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(pic->items.size(), 4u);
    uint64_t bytes = 0;
    for (const auto& item : pic->items) bytes += std::get<Image>(item).rgba.size();
    EXPECT_EQ(bytes, max_payload);
}

namespace {
// The WMF fixtures written by data/make_wmf.py into a folder of this run.
// The folder is removed when the test program ends.
std::filesystem::path wmf_fixtures() {
    struct Dir {
        std::filesystem::path path;
        Dir() : path(std::filesystem::temp_directory_path() / ("scribola-wmf-" + std::to_string(::getpid()))) {
            std::filesystem::create_directories(path);
            std::string cmd = "/usr/bin/python3 " + std::string(std::getenv("WMF_FIXTURE_SCRIPT")) + " " + path.string();
            if (std::system(cmd.c_str()) != 0) std::abort();
        }
        ~Dir() {
            std::error_code ec;
            std::filesystem::remove_all(path, ec);
        }
    };
    static Dir dir;
    return dir.path;
}
std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
// libwmf's wmf2svg run on a fixture: the SVG it writes.
std::string wmf2svg(const std::string& name) {
    auto wmf = wmf_fixtures() / name;
    auto svg = wmf_fixtures() / (name + ".svg");
    std::string cmd = "wmf2svg -o " + svg.string() + " " + wmf.string() + " 2>/dev/null";
    if (std::system(cmd.c_str()) != 0) return {};
    return slurp(svg);
}
struct Box {
    double x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void add(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    void add(const Box& b) { add(b.x0, b.y0), add(b.x1, b.y1); }
};
// The boxes of what an SVG draws, in document order, with the element names.
std::vector<std::pair<std::string, Box>> svg_boxes(const std::string& svg) {
    std::vector<std::pair<std::string, Box>> out;
    re2::RE2 element("<(rect|ellipse|polygon|polyline|path|image)\\b([^>]*)>");
    auto attr = [](const std::string& attrs, const std::string& name) {
        std::string value;
        return re2::RE2::PartialMatch(attrs, "\\b" + name + "=\"([^\"]*)\"", &value) ? value
                                                                                  : std::string();
    };
    re2::StringPiece rest(svg);
    for (std::string kind, attrs; re2::RE2::FindAndConsume(&rest, element, &kind, &attrs);) {
        Box b;
        auto num = [&](const char* n) { return core_base::number::read_prefix(attr(attrs, n)).value; };
        if (kind == "rect" || kind == "image") {
            b.add(num("x"), num("y"));
            b.add(num("x") + num("width"), num("y") + num("height"));
        } else if (kind == "ellipse") {
            b.add(num("cx") - num("rx"), num("cy") - num("ry"));
            b.add(num("cx") + num("rx"), num("cy") + num("ry"));
        } else {
            std::string pts = attr(attrs, kind == "path" ? "d" : "points");
            re2::StringPiece numbers(pts);
            std::vector<double> v;
            for (std::string n; re2::RE2::FindAndConsume(&numbers, "(-?[0-9.]+)", &n);) v.push_back(core_base::number::read_prefix(n).value);
            for (size_t i = 0; i + 1 < v.size(); i += 2) b.add(v[i], v[i + 1]);
        }
        out.emplace_back(kind, b);
    }
    return out;
}
Box item_box(const PictureItem& item) {
    Box b;
    if (auto* s = std::get_if<Shape>(&item)) {
        // End points only: a curve's control points lie off it. Our ellipses
        // are cut into quarters, whose ends are the extremes.
        for (const auto& c : s->commands)
            if (c.kind != 3) b.add(c.pts[c.kind == 2 ? 4 : 0], c.pts[c.kind == 2 ? 5 : 1]);
    } else if (auto* im = std::get_if<Image>(&item)) {
        b.add(im->x, im->y);
        b.add(im->x + im->width, im->y + im->height);
    }
    return b;
}
} // namespace

// libwmf's wmf2svg, reading the same files, draws as many shapes with the same
// proportions.
TEST(Metafile, WmfAgreesWithAnIndependentReader) {
    auto pic = parse(slurp(wmf_fixtures() / "shapes.wmf"));
    ASSERT_TRUE(pic.ok());
    ASSERT_EQ(shapes(*pic).size(), 2u);
    std::string svg = wmf2svg("shapes.wmf");
    ASSERT_FALSE(svg.empty());
    std::string m;
    ASSERT_TRUE(re2::RE2::PartialMatch(svg, "<rect [^>]*width=\"([0-9.]+)\"", &m));
    double rect_w = core_base::number::read_prefix(m).value;
    ASSERT_TRUE(re2::RE2::PartialMatch(svg, "<ellipse [^>]*rx=\"([0-9.]+)\"", &m));
    double ell_rx = core_base::number::read_prefix(m).value;
    EXPECT_NEAR(rect_w / ell_rx, 280.0 / 200.0, 0.02);
    const auto& r = shapes(*pic)[0]->commands;
    EXPECT_NEAR(r[1].pts[0] - r[0].pts[0], 280, 1e-3);
}

// Every shape record, objects, a hollow brush and a bitmap in a placeable WMF:
// the same items in the same order, each where wmf2svg puts it relative to the
// bounds of the whole drawing (wmf2svg fits the drawn bounds to its page and
// draws pies and arcs as whole ellipses, so those two are only counted).
TEST(Metafile, WmfDrawingAgreesWithAnIndependentReader) {
    auto pic = parse(slurp(wmf_fixtures() / "drawing.wmf"));
    ASSERT_TRUE(pic.ok());
    EXPECT_FLOAT_EQ(pic->width, 144); // 2000 units at 1000 per inch
    EXPECT_FLOAT_EQ(pic->height, 144);
    auto theirs = svg_boxes(wmf2svg("drawing.wmf"));
    ASSERT_EQ(pic->items.size(), theirs.size());
    std::vector<std::string> kinds;
    for (auto& t : theirs) kinds.push_back(t.first);
    EXPECT_EQ(kinds, (std::vector<std::string>{"rect", "ellipse", "rect", "polygon", "path", "ellipse",
                                               "polyline", "ellipse", "image"}));
    ASSERT_TRUE(std::holds_alternative<Image>(pic->items.back()));
    const auto& image = std::get<Image>(pic->items.back());
    EXPECT_EQ(image.pixel_width, 8u);
    EXPECT_EQ(image.pixel_height, 6u);
    Box ours_all, theirs_all;
    for (auto& item : pic->items) ours_all.add(item_box(item));
    for (auto& t : theirs) theirs_all.add(t.second);
    auto rel = [](const Box& b, const Box& all) {
        double w = all.x1 - all.x0, h = all.y1 - all.y0;
        return std::vector<double>{(b.x0 - all.x0) / w, (b.y0 - all.y0) / h, (b.x1 - all.x0) / w,
                                   (b.y1 - all.y0) / h};
    };
    for (size_t i = 0; i < theirs.size(); ++i) {
        if (i == 5 || i == 7) continue; // the pie and the arc
        auto a = rel(item_box(pic->items[i]), ours_all), b = rel(theirs[i].second, theirs_all);
        for (size_t k = 0; k < 4; ++k) EXPECT_NEAR(a[k], b[k], 0.003) << "item " << i << " edge " << k;
    }
    const auto& hollow = std::get<Shape>(pic->items[6]);
    EXPECT_FALSE(hollow.filled);
    ASSERT_TRUE(hollow.stroke);
    EXPECT_EQ(std::get<Shape>(pic->items[0]).fill, 0xFFFF0000u); // blue brush, RGBA
    EXPECT_EQ(hollow.stroke->color, 0xFF0000C8u);
}

TEST(MetafilePlace, FitCropAndText) {
    Picture pic;
    pic.width = 100, pic.height = 50;
    auto m = pic.fit(10, 20, 210, 120, {});
    ASSERT_TRUE(m);
    EXPECT_DOUBLE_EQ(m->a, 2);
    EXPECT_DOUBLE_EQ(m->d, 2);
    EXPECT_DOUBLE_EQ(m->e, 10);
    EXPECT_DOUBLE_EQ(m->f, 20);
    EXPECT_FALSE(pic.fit(10, 20, 10, 120, {}));
    EXPECT_TRUE(pic.place(10, 20, 10, 120, {}).empty());
    auto w = place::crop_window({0.5f, 0.5f, 0.5f, 0.5f});
    EXPECT_DOUBLE_EQ(w.left, 0.5);
    EXPECT_DOUBLE_EQ(w.width, 0.005);
    auto nan = place::crop_window({NAN, 0, 0, 0});
    EXPECT_DOUBLE_EQ(nan.left, 0);
    EXPECT_DOUBLE_EQ(nan.width, 1);

    Shape s;
    s.filled = true;
    s.commands = {{1, {10, 0}}, {1, {10, 10}}, {3, {}}};
    pic.items.push_back(s);
    auto placed = pic.place(0, 0, 100, 50, {});
    ASSERT_EQ(placed.size(), 1u);
    const auto& path = std::get<place::PlacedShape>(placed[0]).path;
    ASSERT_EQ(path.size(), 4u);
    EXPECT_EQ(path[0].kind, 0);
    EXPECT_DOUBLE_EQ(path[0].pts[0], 0);

    Text t;
    t.text = "abc";
    t.size = 12;
    t.advances = {10, 10, 10};
    t.v_align = VAlign::Baseline;
    std::vector<GlyphInput> glyphs{{0, 500, 0, 0}, {1, 700, 0, 0}, {2, 300, 0, 0}};
    auto lay = t.layout(glyphs, 1000, 800, 200);
    ASSERT_TRUE(lay);
    EXPECT_DOUBLE_EQ(lay->positions[1].first, 10);
    EXPECT_DOUBLE_EQ(lay->positions[2].first, 20);
    t.h_align = HAlign::Centre;
    EXPECT_DOUBLE_EQ(t.layout(glyphs, 1000, 800, 200)->positions[0].first, -15);
    t.advances = {10};
    EXPECT_DOUBLE_EQ(t.layout(glyphs, 1000, 800, 200)->positions[1].first, 500 * 0.012 - (1500 * 0.012) / 2);
}

// Commands read back as they were given, in order and one by one, past the
// blocks the path keeps its positions in.
TEST(MetafilePlace, PathsReadBackWhole) {
    Shape::Path path;
    std::vector<PathCommand> given;
    for (int i = 0; i < 100; ++i) {
        const uint8_t kind = uint8_t(i % 7 == 0 ? 0 : i % 5 == 0 ? 3 : i % 3 == 0 ? 2 : 1);
        PathCommand c;
        c.kind = kind;
        for (int k = 0; k < 2 * Shape::Path::points_of(kind); ++k) c.pts[k] = float(i * 10 + k);
        given.push_back(c);
        path.push_back(c);
    }
    auto same = [](const PathCommand& a, const PathCommand& b) {
        return a.kind == b.kind && std::equal(a.pts, a.pts + 6, b.pts);
    };
    ASSERT_EQ(path.size(), given.size());
    size_t i = 0;
    for (const auto& c : path) EXPECT_TRUE(same(c, given[i++])) << i;
    for (size_t k : {size_t(0), size_t(31), size_t(32), size_t(33), size_t(64), size_t(99)})
        EXPECT_TRUE(same(path[k], given[k])) << k;
    EXPECT_TRUE(same(path.back(), given.back()));
}

// Placing moves every point; a figure without a move starts where the last
// move was, and a close with no figure open is dropped.
TEST(MetafilePlace, PlacedPathsKeepTheirCommands) {
    Picture pic;
    pic.width = 100, pic.height = 100;
    Shape whole;
    whole.filled = true;
    whole.commands = {{0, {10, 10}}, {1, {20, 10}}, {2, {20, 20, 30, 30, 10, 20}}, {3, {}}, {0, {50, 50}}, {1, {60, 60}}};
    Shape loose = whole;
    loose.commands = {{3, {}}, {0, {10, 10}}, {1, {20, 10}}, {3, {}}, {3, {}}, {1, {30, 30}}};
    pic.items = {whole, loose};
    auto placed = pic.place(100, 0, 300, 200, {}); // twice the size, 100 to the right
    ASSERT_EQ(placed.size(), 2u);
    auto listed = [](const place::PlacedShape& s) {
        std::vector<std::string> out;
        for (const auto& e : s.path) {
            std::string t = std::to_string(e.kind);
            for (int k = 0; k < 2 * Shape::Path::points_of(e.kind); ++k) t += " " + std::to_string(int(e.pts[k]));
            out.push_back(t);
        }
        return out;
    };
    EXPECT_EQ(listed(std::get<place::PlacedShape>(placed[0])),
              (std::vector<std::string>{"0 120 20", "1 140 20", "2 140 40 160 60 120 40", "3", "0 200 100",
                                        "1 220 120"}));
    EXPECT_EQ(listed(std::get<place::PlacedShape>(placed[1])),
              (std::vector<std::string>{"0 120 20", "1 140 20", "3", "0 120 20", "1 160 60"}));
}
