// Colour glyphs: COLR layers with their palette, strike bitmaps, the palette
// reader's bounds and the recorder's limits.
#include "font_fixtures.hpp"
#include "scribola_fonts/color.hpp"
#include "scribola_fonts/fontdb.hpp"

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace scribola_fonts::fontdb;
namespace fs = std::filesystem;

namespace {

// The colour fixture fonts, written once by the committed script.
const fs::path& color_fonts() {
    static const fs::path dir = [] {
        const fs::path d = font_fixtures::fresh_dir("color");
        const char* script = std::getenv("COLOR_FONT_SCRIPT");
        if (!script || std::system(("/usr/bin/python3 " + std::string(script) + " " + d.string()).c_str()) != 0)
            return fs::path();
        return d;
    }();
    return dir;
}

FacePtr color_face(const char* file, Variations variations = {}) {
    auto bytes = read_font_file(color_fonts() / file);
    if (!bytes) return nullptr;
    auto owner = std::make_shared<const std::string>(std::move(*bytes));
    return build_face({*owner, owner}, 0, "Colour Fixture", "Regular", "Colour Fixture", std::move(variations));
}

std::string cpal(uint16_t entries, uint16_t palettes, uint16_t records, uint32_t offset, uint16_t first,
                 std::string tail) {
    std::string t;
    auto u16 = [&](uint16_t v) { t += char(v >> 8), t += char(v); };
    u16(0), u16(entries), u16(palettes), u16(records);
    u16(uint16_t(offset >> 16)), u16(uint16_t(offset));
    u16(first);
    return t + tail;
}

uint32_t be32(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
           uint8_t(b[at + 3]);
}

// Where a table's entry stands in the table directory (12 bytes, then 16 per
// table: tag, checksum, offset, length); 0 when the font has no such table.
size_t table_entry(const std::string& font, std::string_view tag) {
    const size_t tables = be32(font, 4) >> 16;
    for (size_t i = 0; i < tables; ++i)
        if (font.compare(12 + 16 * i, 4, tag) == 0) return 12 + 16 * i;
    return 0;
}

} // namespace

TEST(ColorGlyphs, LayersOfAColrGlyph) {
    auto face = color_face("colr0.ttf");
    ASSERT_TRUE(face) << "fixture fonts missing";
    EXPECT_TRUE(face->has_color_glyphs());
    EXPECT_FALSE(default_face()->has_color_glyphs());
    auto a = face->color_glyph(face->glyph_for(U'A'), 20);
    ASSERT_TRUE(a);
    const auto& ops = std::get<std::vector<ColorOp>>(a->v);
    ASSERT_EQ(ops.size(), 6u);
    EXPECT_TRUE(std::holds_alternative<color_op::PushClip>(ops[0]));
    EXPECT_EQ(std::get<color_op::Solid>(ops[1]).color, Color(Rgba{255, 0, 0, 255}));
    EXPECT_TRUE(std::holds_alternative<color_op::PopClip>(ops[2]));
    EXPECT_EQ(std::get<color_op::Solid>(ops[4]).color, Color(Foreground{1}));
    // The clip is the layer glyph's outline in y-up font units.
    double top = -1e9;
    for (const auto& el : std::get<color_op::PushClip>(ops[3]).path)
        if (el.kind != PathEl::Close) top = std::max(top, el.pts[1]);
    EXPECT_NEAR(top, 700, 1e-9);
    // A palette index past the end is transparent; a plain glyph has none.
    auto b = face->color_glyph(face->glyph_for(U'B'), 20);
    ASSERT_TRUE(b);
    EXPECT_EQ(std::get<color_op::Solid>(std::get<std::vector<ColorOp>>(b->v)[1]).color, Color(Rgba{0, 0, 0, 0}));
    EXPECT_FALSE(face->color_glyph(0, 20));
}

// A base glyph with no layers is a colour glyph that draws nothing, not one
// left to the bitmap strikes (which this face has none of).
TEST(ColorGlyphs, AColrGlyphWithoutLayersDrawsNothing) {
    auto bytes = read_font_file(color_fonts() / "colr0.ttf");
    ASSERT_TRUE(bytes) << "fixture fonts missing";
    const size_t entry = table_entry(*bytes, "COLR");
    ASSERT_NE(entry, 0u);
    // The header holds the count of base glyph records at 2 and their offset
    // at 4; each record is the glyph id, its first layer and its layer count.
    auto owner = std::make_shared<std::string>(*bytes);
    const size_t colr = be32(*owner, entry + 8);
    const size_t records = colr + be32(*owner, colr + 4);
    const size_t count = be32(*owner, colr) & 0xFFFF;
    const uint32_t b = color_face("colr0.ttf")->glyph_for(U'B');
    size_t at = 0;
    for (size_t i = 0; i < count; ++i)
        if ((be32(*owner, records + 6 * i) >> 16) == b) at = records + 6 * i;
    ASSERT_NE(at, 0u) << "glyph B has no base glyph record";
    (*owner)[at + 4] = 0, (*owner)[at + 5] = 0;
    std::shared_ptr<const std::string> font = owner;
    auto face = build_face({*font, font}, 0, "Colour Fixture", "Regular", "Colour Fixture", {});
    ASSERT_TRUE(face);
    auto none = face->color_glyph(b, 20);
    ASSERT_TRUE(none);
    ASSERT_TRUE(std::holds_alternative<std::vector<ColorOp>>(none->v));
    EXPECT_TRUE(std::get<std::vector<ColorOp>>(none->v).empty());
    EXPECT_EQ(std::get<std::vector<ColorOp>>(face->color_glyph(face->glyph_for(U'A'), 20)->v).size(), 6u);
}

TEST(ColorGlyphs, PaintGraphsOfColrVersionOne) {
    auto face = color_face("colr1.ttf");
    ASSERT_TRUE(face) << "fixture fonts missing";
    EXPECT_TRUE(face->has_color_glyphs());
    auto ops_of = [&](char c) -> std::vector<ColorOp> {
        auto g = face->color_glyph(face->glyph_for(char32_t(c)), 20);
        if (!g) return {};
        return std::get<std::vector<ColorOp>>(g->v);
    };
    auto kinds = [](const std::vector<ColorOp>& ops) {
        std::vector<std::size_t> out;
        for (const auto& op : ops) out.push_back(op.index());
        return out;
    };
    using namespace color_op;
    const auto clip = ColorOp(PushClip{}).index(), unclip = ColorOp(PopClip{}).index();
    const auto solid = ColorOp(Solid{}).index(), linear = ColorOp(LinearGradient{}).index();
    const auto radial = ColorOp(RadialGradient{}).index(), layer = ColorOp(PushLayer{}).index();
    const auto unlayer = ColorOp(PopLayer{}).index(), turn = ColorOp(PushTransform{}).index();
    const auto unturn = ColorOp(PopTransform{}).index();

    // Two layers inside the glyph's clip box.
    const auto a = ops_of('A');
    ASSERT_EQ(kinds(a), (std::vector<std::size_t>{clip, clip, solid, unclip, clip, linear, unclip, unclip}));
    double right = 0, top = 0;
    for (const auto& el : std::get<PushClip>(a[0]).path)
        if (el.kind != PathEl::Close) right = std::max(right, el.pts[0]), top = std::max(top, el.pts[1]);
    EXPECT_EQ(right, 500);
    EXPECT_EQ(top, 700);
    EXPECT_EQ(std::get<Solid>(a[2]).color, Color(Rgba{255, 0, 0, 255}));
    const auto& g = std::get<LinearGradient>(a[5]);
    ASSERT_EQ(g.stops.size(), 3u);
    EXPECT_EQ(g.stops[0].offset, 0);
    EXPECT_EQ(g.stops[1].color, Color(Foreground{1}));
    EXPECT_EQ(g.stops[2].color, Color(Rgba{0, 0, 255, 128}));
    // p2 straight above p0: the gradient runs along x to p1.
    EXPECT_NEAR(g.x1, 500, 1e-9);
    EXPECT_NEAR(g.y1, 0, 1e-9);

    // A composite turned a quarter about (250, 350): the backdrop in a
    // layer of its own, the source composited onto it.
    const auto b = ops_of('B');
    ASSERT_EQ(kinds(b), (std::vector<std::size_t>{turn, layer, clip, radial, unclip, layer, clip, solid, unclip,
                                                  unlayer, unlayer, unturn}));
    const auto& t = std::get<PushTransform>(b[0]);
    EXPECT_NEAR(t.xx, 0, 1e-3);
    EXPECT_NEAR(t.yx, 1, 1e-3);
    EXPECT_NEAR(t.xy, -1, 1e-3);
    // The centre stays where it is.
    EXPECT_NEAR(t.xx * 250 + t.xy * 350 + t.dx, 250, 0.5);
    EXPECT_NEAR(t.yx * 250 + t.yy * 350 + t.dy, 350, 0.5);
    EXPECT_EQ(std::get<PushLayer>(b[1]).mode, 3);
    EXPECT_EQ(std::get<PushLayer>(b[5]).mode, 23); // multiply
    EXPECT_EQ(std::get<RadialGradient>(b[3]).r1, 200);

    // Sweep angles are stored a half turn low, so that a full turn fits.
    const auto i = ops_of('I');
    ASSERT_EQ(i.size(), 3u);
    const auto& sw = std::get<SweepGradient>(i[1]);
    EXPECT_NEAR(sw.start, 90, 0.05);
    EXPECT_NEAR(sw.end, 270, 0.05);
    EXPECT_EQ(sw.cx, 250);
    EXPECT_EQ(sw.cy, 350);
    // Porter-Duff and mixing composite modes keep their numbers.
    const auto j = ops_of('J'), k = ops_of('K');
    ASSERT_EQ(j.size(), 10u);
    ASSERT_EQ(k.size(), 10u);
    EXPECT_EQ(std::get<PushLayer>(j[4]).mode, 5); // source in
    EXPECT_EQ(std::get<PushLayer>(k[4]).mode, 23);

    // A graph that reaches itself, one nested beyond 64 and one resolving
    // more than 16,383 paints have no colour glyph; 40 deep and a tenth of
    // the paints are drawn.
    EXPECT_TRUE(ops_of('C').empty());
    EXPECT_TRUE(ops_of('D').empty());
    EXPECT_EQ(ops_of('E').size(), 2 * 40 + 3u);
    EXPECT_TRUE(ops_of('F').empty());
    EXPECT_EQ(ops_of('G').size(), 100u);
}

// Every cut of the COLR table, from nothing past its header to one byte
// short: the glyphs read as far as the table holds them, or not at all, and
// no offset or count in it leads a read past its end.
TEST(ColorGlyphs, TruncatedColrTablesReadNothingPastTheirEnd) {
    for (const char* file : {"colr0.ttf", "colr1.ttf"}) {
        auto bytes = read_font_file(color_fonts() / file);
        ASSERT_TRUE(bytes) << "fixture fonts missing";
        // The table's length in its directory entry is what the font reader
        // hands out.
        const size_t entry = table_entry(*bytes, "COLR");
        ASSERT_NE(entry, 0u) << file;
        const uint32_t full = be32(*bytes, entry + 12);
        std::vector<uint32_t> cuts;
        for (uint32_t n = 14; n < full; n += n < 80 ? 1 : 7)
            cuts.push_back(n);
        cuts.push_back(full - 1);
        for (uint32_t n : cuts) {
            auto owner = std::make_shared<std::string>(*bytes);
            for (int k = 0; k < 4; ++k)
                (*owner)[entry + 12 + size_t(k)] = char(n >> (24 - 8 * k));
            std::shared_ptr<const std::string> font = owner;
            auto face = build_face({*font, font}, 0, "Colour Fixture", "Regular", "Colour Fixture", {});
            ASSERT_TRUE(face) << file << " " << n;
            for (char32_t c = U'A'; c <= U'H'; ++c) {
                auto g = face->color_glyph(face->glyph_for(c), 20);
                if (g && std::holds_alternative<std::vector<ColorOp>>(g->v)) {
                    EXPECT_FALSE(std::get<std::vector<ColorOp>>(g->v).empty()) << file << " " << n;
                }
            }
        }
    }
}

TEST(ColorGlyphs, StrikeBitmapsPremultipliedOnce) {
    auto face = color_face("sbix.ttf");
    ASSERT_TRUE(face) << "fixture fonts missing";
    EXPECT_TRUE(face->has_color_glyphs());
    for (float size : {16.0f, 0.0f, NAN, 1e9f}) {
        auto g = face->color_glyph(face->glyph_for(U'A'), size);
        ASSERT_TRUE(g) << size;
        const auto& bm = std::get<BitmapGlyph>(g->v);
        EXPECT_EQ(bm.width, 4u);
        EXPECT_EQ(bm.height, 4u);
        EXPECT_FLOAT_EQ(bm.ppem_y, 16);
        // Half transparent red: blue, green, red, alpha with red at half.
        ASSERT_EQ(bm.bytes.size(), 64u);
        EXPECT_EQ(bm.bytes[3], 128);
        EXPECT_NEAR(bm.bytes[2], 128, 1);
        EXPECT_EQ(bm.bytes[0], 0);
        // 4 pixels at 16 per em of a 1000-unit em: 250 units a side.
        EXPECT_NEAR(bm.x1 - bm.x0, 250, 1e-9);
        EXPECT_NEAR(bm.y1 - bm.y0, 250, 1e-9);
    }
    EXPECT_FALSE(face->color_glyph(face->glyph_for(U'B'), 16));
}

namespace {
// The most address space the process has had, in KiB, as the kernel counts it.
long vm_peak_kib() {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kib = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "VmPeak: %ld kB", &kib) == 1) break;
    std::fclose(f);
    return kib;
}
} // namespace

// A strike's PNG whose header asks for 20000 x 20000 pixels is refused
// before it is decoded: the glyph has no colour form, and no buffer of that
// size is ever taken (measured in a child, whose peak starts where it is).
TEST(ColorGlyphs, AStrikeTooLargeIsRefusedBeforeItIsDecoded) {
    auto face = color_face("sbix-huge.ttf");
    ASSERT_TRUE(face) << "fixture fonts missing";
    const uint32_t glyph = face->glyph_for(U'A');
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const long before = vm_peak_kib();
        const bool colour = face->color_glyph(glyph, 16).has_value();
        const long grown = vm_peak_kib() - before;
        ::_exit(before < 0 ? 4 : colour ? 2 : grown > 256 * 1024 ? 3 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "2: a colour form; 3: a buffer of the whole picture was taken";
}

TEST(ColorGlyphs, PaletteBoundsColoursStopsAndLimits) {
    const std::string red_blue = std::string("\0\0\xFF\xFF", 4) + std::string("\xFF\0\0\x80", 4);
    struct Case {
        std::string table;
        std::size_t entries;
    } cases[] = {
        {cpal(2, 1, 2, 14, 0, red_blue), 2},
        {cpal(2, 1, 2, 14, 0, red_blue).substr(0, 11), 0},         // shorter than its header
        {cpal(2, 0, 2, 14, 0, red_blue), 0},                       // no palettes
        {cpal(2, 1, 2, 0, 0, red_blue), 0},                        // no record offset
        {cpal(2, 1, 3, 14, 0, red_blue), 0},                       // records past the end
        {cpal(2, 1, 2, 14, 1, red_blue), 0},                       // palette past the records
        {cpal(0, 1, 2, 14, 0, red_blue), 0},                       // no entries
        {cpal(2, 1, 2, 400, 0, red_blue), 0},                      // offset beyond the table
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(cpal_palette(c.table).size(), c.entries);
    }
    auto palette = cpal_palette(cases[0].table);
    EXPECT_EQ(palette[0], (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(palette[1], (Rgba{0, 0, 255, 128}));

    Recorder rec;
    rec.palette = palette;
    EXPECT_EQ(rec.color(1, 0.5f), Color(Rgba{0, 0, 255, 64}));
    EXPECT_EQ(rec.color(1, 1.5f), Color(Rgba{0, 0, 255, 128}));
    EXPECT_EQ(rec.color(1, NAN), Color(Rgba{0, 0, 255, 128}));
    EXPECT_EQ(rec.color(0xFFFF, 0.25f), Color(Foreground{0.25f}));
    EXPECT_EQ(rec.color(9, 1), Color(Rgba{0, 0, 0, 0}));
    auto stops = Recorder::stops({{1, Rgba{}}, {0, Rgba{}}, {INFINITY, Rgba{}}, {0.5f, Rgba{}}});
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0].offset, 0);
    EXPECT_EQ(stops[1].offset, 0.5f);
    EXPECT_EQ(stops[2].offset, 1);
    for (std::size_t i = 0; i < Recorder::max_ops + 1; ++i) rec.push(color_op::PopClip{});
    EXPECT_EQ(rec.ops.size(), Recorder::max_ops);
    EXPECT_TRUE(rec.overflow);

    // Strike placement: refused above 2,048 pixels a side or for no pixels.
    EXPECT_FALSE(bitmap_placement(0, 0, 2049, 10, 16, 1000));
    EXPECT_FALSE(bitmap_placement(0, 0, 0, 10, 16, 1000));
    EXPECT_FALSE(bitmap_placement(0, 0, 10, 10, 0, 1000));
    auto box = bitmap_placement(2, 12, 16, 16, 16, 2048);
    ASSERT_TRUE(box);
    EXPECT_DOUBLE_EQ((*box)[0], 256);
    EXPECT_DOUBLE_EQ((*box)[1], -1536);
    EXPECT_DOUBLE_EQ((*box)[3], 512);
}

// A variable colour font is painted at the face's own instance: its paints'
// deltas, reached straight or through the delta-set index map, scaled by how
// far the instance lies into each region.
TEST(ColorGlyphs, VariablePaintsFollowTheInstance) {
    using namespace color_op;
    constexpr uint32_t wght = 0x77676874;
    struct Row {
        float weight;
        double shift, alpha, stop, end_x, clip_top;
    };
    // Default 400, heaviest 900: the region reaches from the default to the
    // heaviest, so 650 lies half way and lighter weights are not in it.
    const Row rows[] = {{400, 0, 1, 0.5, 500, 700}, {900, 200, 0.5, 0.75, 200, 800},
                        {650, 100, 0.75, 0.625, 350, 750}, {100, 0, 1, 0.5, 500, 700}};
    for (const Row& r : rows) {
        TEST_ROW(rows, r);
        auto face = color_face("colr1var.ttf", {{wght, r.weight}});
        ASSERT_TRUE(face) << "fixture fonts missing";
        auto ops_of = [&](char c) -> std::vector<ColorOp> {
            auto g = face->color_glyph(face->glyph_for(char32_t(c)), 20);
            return g ? std::get<std::vector<ColorOp>>(g->v) : std::vector<ColorOp>{};
        };
        const auto a = ops_of('A');
        ASSERT_EQ(a.size(), 5u);
        EXPECT_NEAR(std::get<PushTransform>(a[0]).dx, r.shift, 1e-3);
        EXPECT_NEAR(std::get<PushTransform>(a[0]).dy, 0, 1e-9);
        EXPECT_EQ(std::get<Solid>(a[2]).color, Color(Rgba{255, 0, 0, uint8_t(std::lround(r.alpha * 255))}));
        for (char c : {'B', 'C'}) {
            SCOPED_TRACE(c);
            const auto ops = ops_of(c);
            const LinearGradient* g = nullptr;
            for (const auto& op : ops)
                if (const auto* l = std::get_if<LinearGradient>(&op)) g = l;
            ASSERT_TRUE(g);
            ASSERT_EQ(g->stops.size(), 2u);
            EXPECT_NEAR(g->stops[0].offset, r.stop, 1e-3);
            EXPECT_NEAR(g->x1, r.end_x, 1e-3);
        }
        // Glyph C's clip box grows upwards with the weight.
        const auto c = ops_of('C');
        ASSERT_FALSE(c.empty());
        double top = 0;
        for (const auto& el : std::get<PushClip>(c[0]).path)
            if (el.kind != PathEl::Close) top = std::max(top, el.pts[1]);
        EXPECT_NEAR(top, r.clip_top, 1e-3);
    }
}
