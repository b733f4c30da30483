// Shaping one run, compared with HarfBuzz's own command-line shaper as an
// outside peer, and the characters of symbol fonts.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include "layout_fonts.hpp"
#include "scribola_doc/symbol_fonts.hpp"
#include "scribola_layout/shape.hpp"

using namespace scribola_layout::para;
namespace lf = layout_fonts;

namespace {

// hb-shape's glyphs for the same font, text, direction and features, with
// the same neutral language.
std::vector<ShapedGlyph> peer_shape(const std::string& font, const std::string& text, bool rtl,
                                    const std::string& features) {
    std::string cmd = "hb-shape --no-glyph-names --utf8-clusters --language=und --direction=" +
                      std::string(rtl ? "rtl" : "ltr") +
                      (features.empty() ? "" : " --features=" + features) + " '" + font + "' '" +
                      text + "'";
    std::vector<ShapedGlyph> out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    std::string s;
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, p)) s.append(buf, n);
    ::pclose(p);
    // [gid=cluster@dx,dy+adv|...]
    std::stringstream ss(s.substr(s.find('[') + 1, s.rfind(']') - s.find('[') - 1));
    std::string item;
    while (std::getline(ss, item, '|')) {
        ShapedGlyph g;
        std::sscanf(item.c_str(), "%u=%lu", &g.id, &g.cluster);
        if (auto at = item.find('@'); at != std::string::npos)
            std::sscanf(item.c_str() + at + 1, "%d,%d", &g.x_offset, &g.y_offset);
        std::sscanf(item.c_str() + item.find('+') + 1, "%d", &g.x_advance);
        out.push_back(g);
    }
    return out;
}

} // namespace

TEST(ShapeRun, AgreesWithHbShape) {
    struct Case {
        std::string font;
        std::string text;
        bool rtl;
        std::vector<Feature> features;
        std::string peer_features;
    } cases[] = {
        {lf::dejavu / "DejaVuSans.ttf", "Vafi office AV", false, {}, ""},
        {lf::dejavu / "DejaVuSans.ttf", "Vafi office AV", false,
         {{feature_tag("kern"), 0, 0, 0xFFFFFFFFu}, {feature_tag("liga"), 0, 0, 0xFFFFFFFFu}},
         "kern=0,liga=0"},
        {lf::noto / "NotoSansArabic-Regular.ttf", "مرحبا بالعالم", true, {}, ""},
        {lf::noto / "NotoSansHebrew-Regular.ttf", "שָׁלוֹם עולם", true, {}, ""},
        {lf::noto / "NotoSansDevanagari-Regular.ttf", "नमस्ते दुनिया", false, {}, ""},
        {lf::noto / "NotoSansThai-Regular.ttf", "สวัสดีชาวโลก", false, {}, ""},
        {lf::noto / "NotoSansMyanmar-Regular.ttf", "မင်္ဂလာပါ", false, {}, ""},
        // Body text, shaped word by word where the face allows it: repeated
        // words, digits alone, punctuation, ligatures, and faces whose rules
        // look at spaces (contextual alternates) or that kern from a legacy
        // table.
        {lf::dejavu / "DejaVuSans.ttf", "office affine office, \u201Coffice\u201D 1999 Vafi AV AV", false,
         {{feature_tag("kern"), 0, 0, 0xFFFFFFFFu}}, "kern=0"},
        // A face whose words shape alone without kerning and not with it,
        // the one straight after the other: neither the verdict nor the
        // words of one feature set are taken for the other.
        {lf::liberation / "LiberationSerif-Regular.ttf", "To Yo AV. To Yo AV. 12 T. 12 T.", false,
         {{feature_tag("kern"), 0, 0, 0xFFFFFFFFu}}, "kern=0"},
        {lf::liberation / "LiberationSerif-Regular.ttf", "To Yo AV. To Yo AV. 12 T. 12 T.", false, {}, ""},
        {"/usr/share/fonts/truetype/crosextra/Carlito-Regular.ttf", "1/2 and 3/4 of 1/2; fi ff office  ffi", false,
         {{feature_tag("kern"), 0, 0, 0xFFFFFFFFu}}, "kern=0"},
    };
    // One face per file, as the font database gives them, so that rows of one
    // file with other features follow each other on the same face.
    std::map<std::string, scribola_fonts::fontdb::FacePtr> faces;
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto& face = faces[c.font];
        if (!face) face = lf::face_of(c.font);
        ASSERT_TRUE(face) << c.font;
        auto want = peer_shape(c.font, c.text, c.rtl, c.peer_features);
        ASSERT_FALSE(want.empty()) << c.text;
        // Twice: the second time finds the words already shaped.
        for (int pass = 0; pass < 2; ++pass)
            EXPECT_EQ(shape_run(*face, c.text, c.features, nullptr, 0, c.rtl), want) << c.text << " pass " << pass;
    }
}

TEST(ShapeRun, CapitalsSpacesAndEmptyText) {
    auto face = lf::face_of(lf::dejavu / "DejaVuSans.ttf");
    ASSERT_TRUE(face);
    // The sharp s becomes one S: one glyph per character, clusters unchanged.
    auto caps = shape_run(*face, "stra\u00DFe \u00B5", {}, nullptr, 1, false);
    auto plain = shape_run(*face, "STRASE \u039C", {}, nullptr, 0, false);
    ASSERT_EQ(caps.size(), plain.size());
    std::vector<uint64_t> clusters;
    for (size_t i = 0; i < caps.size(); ++i) {
        EXPECT_EQ(caps[i].id, plain[i].id);
        clusters.push_back(caps[i].cluster);
    }
    EXPECT_EQ(clusters, (std::vector<uint64_t>{0, 1, 2, 3, 4, 6, 7, 8}));
    // A no-break space is drawn as a space; its glyph still points at it.
    auto nbsp = shape_run(*face, "a\u00A0b", {}, nullptr, 0, false);
    auto space = shape_run(*face, "a b", {}, nullptr, 0, false);
    ASSERT_EQ(nbsp.size(), 3u);
    EXPECT_EQ(nbsp[1].id, space[1].id);
    EXPECT_EQ(nbsp[1].cluster, 1u);
    EXPECT_EQ(nbsp[2].cluster, 3u);
    EXPECT_TRUE(shape_run(*face, "", {}, nullptr, 0, false).empty());
    // Latin then Greek: two script runs, the Latin glyphs first.
    auto mixed = shape_run(*face, "ab\u03B1\u03B2", {}, nullptr, 0, false);
    ASSERT_EQ(mixed.size(), 4u);
    EXPECT_EQ(mixed[0].cluster, 0u);
    EXPECT_EQ(mixed[2].cluster, 2u);
}

TEST(ShapeRun, SymbolFontCharacters) {
    auto face = lf::face_of(lf::dejavu / "DejaVuSans.ttf");
    ASSERT_TRUE(face);
    const auto* table = scribola_doc::symbol_fonts::font_table("Symbol");
    ASSERT_NE(table, nullptr);
    char32_t want = (*table)[0x61 - 0x20];
    SymbolMap map{"Symbol", face.get(), false};
    EXPECT_EQ(map_symbol_char(&map, 0xF061), want);
    EXPECT_EQ(map_symbol_char(&map, 0x61), want);
    EXPECT_EQ(map_symbol_char(&map, 0xAD), char32_t(0xAD));
    EXPECT_EQ(map_symbol_char(&map, 0x416), char32_t(0x416));
    EXPECT_EQ(map_symbol_char(nullptr, 0xF061), char32_t(0xF061));
    SymbolMap other{"Arial", face.get(), false};
    EXPECT_EQ(map_symbol_char(&other, 0x61), char32_t(0x61));
    // The face's own glyph for a private code wins when it is the symbol font.
    SymbolMap own{"Symbol", face.get(), true};
    EXPECT_EQ(map_symbol_char(&own, U'a'), char32_t(U'a')); // DejaVu has "a" itself
    // Capitals leave a mapped character alone.
    auto g = shape_run(*face, "\xEF\x81\xA1", {}, &map, 1, false);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].id, face->glyph_for(want));
}

namespace {

// The face of the fixture font with a private code and no "A", read with the
// shaping engine's view set aside, as for a font the shaper cannot open.
struct UnshapedFace {
    scribola_fonts::fontdb::FacePtr face;
    hb_font_t* kept = nullptr;
    UnshapedFace() {
        const char* script = std::getenv("PRIVATE_FONT_SCRIPT");
        if (!script || !*script) throw std::runtime_error("PRIVATE_FONT_SCRIPT is not set (ctest sets it)");
        const auto file = std::filesystem::temp_directory_path() /
                          ("scribola-layout-private-" + std::to_string(::getpid()) + ".ttf");
        const std::string cmd = "/usr/bin/python3 " + std::string(script) + " " + file.string();
        if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot make the private-code font");
        face = lf::face_of(file);
        std::filesystem::remove(file);
        if (face) kept = std::exchange(face->shaper_instance_, nullptr);
    }
    ~UnshapedFace() {
        if (face) face->shaper_instance_ = kept;
    }
};

} // namespace

// Without the shaper each character takes the glyph of the character map
// and that glyph's own advance; a character below U+0100 that the map lacks
// is looked up at U+F000 plus it in drawing text, and in other text only
// when the map is a symbol map.
TEST(ShapeRun, FaceWithoutShapingMapsCharactersWithTheirAdvances) {
    UnshapedFace u;
    ASSERT_TRUE(u.face);
    struct Case {
        const char* name;
        PrivateCodes codes;
        std::vector<ShapedGlyph> want;
    };
    const std::vector<Case> cases = {
        {"text", PrivateCodes::SymbolMaps, {{0, 0, 600, 0, 0}, {1, 2, 300, 0, 0}}},
        {"drawing text", PrivateCodes::AnyMap, {{0, 1, 700, 0, 0}, {1, 2, 300, 0, 0}}},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(shape_run(*u.face, "AB", {}, nullptr, 0, false, c.codes), c.want);
    }
}

TEST(ShapeRun, MissingEastAsianCharacters) {
    auto latin = lf::face_of(lf::dejavu / "DejaVuSans.ttf");
    auto cjk = lf::face_of("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc");
    ASSERT_TRUE(latin && cjk);
    std::string text = "ab中文かな\u3000\uAC00x";
    EXPECT_EQ(cjk_uncovered(text, *latin),
              (std::vector<char32_t>{U'中', U'文', U'か', U'な'}));
    EXPECT_TRUE(cjk_uncovered(text, *cjk).empty());
    EXPECT_TRUE(cjk_uncovered("", *latin).empty());
}
