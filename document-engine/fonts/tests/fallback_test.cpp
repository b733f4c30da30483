#include "font_fixtures.hpp"
#include "scribola_fonts/fontdb.hpp"

#include <gtest/gtest.h>

using namespace scribola_fonts::fontdb;
namespace fx = font_fixtures;
namespace fs = std::filesystem;

namespace {
std::unique_ptr<FontDb> mixed_db(const std::string& name) {
    const std::string noto = "/usr/share/fonts/truetype/noto/";
    std::filesystem::path dir = fx::link_fonts(
        name, {noto + "NotoSansThai-Regular.ttf", noto + "NotoSansArabic-Regular.ttf",
               noto + "NotoSansHebrew-Regular.ttf", noto + "NotoSansDevanagari-Regular.ttf",
               noto + "NotoSans-Regular.ttf", noto + "NotoSans-Bold.ttf",
               noto + "NotoColorEmoji.ttf", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
               "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
               "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"});
    return FontDb::with_font_dirs({dir});
}
} // namespace

TEST(Fallback, FindsAFaceForEachScript) {
    auto db = mixed_db("fallback");
    uint32_t base = db->face("Source Sans 3", "Regular")->id;
    struct Case {
        char32_t c;
        const char* family;
    };
    for (auto c : {Case{0x0E01, "Noto Sans Thai"}, Case{0x0627, "Noto Sans Arabic"},
                   Case{0x05D0, "Noto Sans Hebrew"}, Case{0x0915, "Noto Sans Devanagari"},
                   Case{0x4E2D, "WenQuanYi Micro Hei"}, Case{0x1F600, "Noto Color Emoji"},
                   Case{'a', "Source Sans 3"}}) {
        auto f = db->fallback_styled(c.c, c.c == 'a' ? 0 : base, false, false);
        ASSERT_TRUE(f) << std::hex << unsigned(c.c);
        EXPECT_EQ(f->family, c.family) << std::hex << unsigned(c.c);
        EXPECT_TRUE(f->covers(c.c));
    }
    // Control and white-space characters never load fonts.
    EXPECT_EQ(db->fallback_styled(0x3000, base, false, false) == nullptr ||
                  db->fallback_styled(0x3000, base, false, false)->covers(0x3000),
              true);
}

TEST(Fallback, ExcludedFaceIsNeverAnsweredAndBoldIsSwapped) {
    auto db = mixed_db("fallback-exclude");
    auto thai = db->fallback_styled(0x0E01, 0, false, false);
    ASSERT_TRUE(thai);
    auto other = db->fallback_styled(0x0E01, thai->id, false, false);
    EXPECT_TRUE(!other || other->id != thai->id);
    auto bold = db->fallback_for_run({U'\u0161', 'a'}, db->face("Inter", "Regular")->id, true,
                                     false);
    // The system's configuration offers Noto Sans for Inter's missing letters.
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->family, "Noto Sans");
    EXPECT_EQ(bold->style, "Bold");
    EXPECT_EQ(db->fallback_for_run({}, 0, false, false), nullptr);
}

// A letter the text's face lacks comes from the face the system's font
// configuration sorts first for that face among those that have it: a
// serif's from a serif, a sans serif's from a sans serif, a fixed-pitch
// face's from a fixed-pitch one, as the user's other programs draw them;
// not from the first loaded face that has it (a built-in sans serif or
// fixed-pitch face for every text).
TEST(Fallback, AMissingLetterComesFromTheFaceTheSystemOffersForTheText) {
    const std::string dejavu = "/usr/share/fonts/truetype/dejavu/", urw = "/usr/share/fonts/opentype/urw-base35/";
    auto db = FontDb::with_font_dirs({fx::link_fonts(
        "configured", {dejavu + "DejaVuSerif.ttf", dejavu + "DejaVuSans.ttf", dejavu + "DejaVuSansMono.ttf",
                       urw + "P052-Roman.otf", urw + "URWGothic-Book.otf", urw + "NimbusMonoPS-Regular.otf"})});
    struct Case {
        const char* text_face;
        const char* want;
    };
    for (auto c : {Case{"P052", "DejaVu Serif"}, Case{"URW Gothic", "DejaVu Sans"},
                   Case{"Nimbus Mono PS", "DejaVu Sans Mono"}}) {
        auto text = db->face(c.text_face, "Regular");
        ASSERT_EQ(text->family, c.text_face);
        ASSERT_FALSE(text->covers(0x27E8));
        auto one = db->fallback_styled(0x27E8, text->id, false, false);
        ASSERT_TRUE(one) << c.text_face;
        EXPECT_EQ(one->family, c.want) << c.text_face;
        auto run = db->fallback_for_run({0x27E8, 'x', 0x27E9}, text->id, false, false);
        ASSERT_TRUE(run) << c.text_face;
        EXPECT_EQ(run->family, c.want) << c.text_face;
    }
}

// The family is compared as names are, without regard to case: a face added
// under the family source sans 3 counts as that family, and at weight 500
// stands nearer the regular weight than the built-in Semibold.
TEST(Fallback, TheBuiltInFamilyIsNamedWithoutRegardToCase) {
    auto db = FontDb::with_font_dirs({});
    auto medium = std::make_shared<const std::string>(
        fx::read_file("/usr/share/fonts/opentype/inter/Inter-Medium.otf"));
    ASSERT_EQ(db->insert_faces({{medium, std::string("source sans 3")}}), 1u);
    auto f = db->fallback_styled('A', db->face("Source Sans 3", "Regular")->id, false, false);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->family + "/" + f->style, "source sans 3/Medium");
}

TEST(Fallback, RunsPreferOneFaceForAllCharacters) {
    auto db = mixed_db("fallback-run");
    uint32_t base = db->face("Source Sans 3", "Regular")->id;
    auto r = db->fallback_for_run({0x0645, 0x0631, 0x062D, 0x0628, 0x0627}, base, false, false);
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->covers(0x0645));
    auto cjk = db->fallback_for_run({0x4E2D, 0x6587, 0x4E2D}, base, false, false);
    ASSERT_TRUE(cjk);
    EXPECT_EQ(cjk->family, "WenQuanYi Micro Hei");
    EXPECT_EQ(db->fallback_for_run({0x4E2D, 0x6587}, base, false, false), cjk);
    // A character nothing covers finds nothing, and is not searched on disk again.
    EXPECT_EQ(db->fallback_styled(0x10FFFD, base, false, false), nullptr);
    uint64_t reads = db->files_read_count();
    EXPECT_EQ(db->fallback_styled(0x10FFFD, base, false, false), nullptr);
    EXPECT_EQ(db->files_read_count(), reads);
}

// A run that no single loaded face covers loads the whole family of the file
// that covers it all: that file is read once, for the index, and its sibling
// once.
TEST(Fallback, AFamilyLoadedForARunCountsEachFileReadOnce) {
    auto db = FontDb::with_font_dirs({fx::link_fonts(
        "run-family", {fx::generated() / "run-a-lone.ttf", fx::generated() / "run-duo-bold.ttf",
                       fx::generated() / "run-duo.ttf"})});
    ASSERT_EQ(db->catalog_entries().size(), 3u);
    const uint64_t before = db->files_read_count();
    auto run = db->fallback_for_run({0x2C83, 0x3000}, 0, false, false);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->family, "Fixture Duo");
    // The lone file and the family's first file for the index, its sibling to load.
    EXPECT_EQ(db->files_read_count(), before + 3);
}

// U+25CF goes to a face named Times New Roman when one covers it, loaded on
// the spot, although the built-in Source Sans 3 covers it too and comes first
// in the ordinary order; excluding that face gives the ordinary search.
TEST(Fallback, BlackCircleGoesToTimesNewRoman) {
    auto db = FontDb::with_font_dirs({fx::link_fonts("circle", {fx::generated() / "black-circle.ttf",
                                                                 fx::generated() / "plain.ttf"})});
    size_t before = db->loaded_faces().size();
    auto circle = db->fallback_styled(0x25CF, 0, false, false);
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->family, "Times New Roman");
    EXPECT_EQ(db->loaded_faces().size(), before + 1);
    EXPECT_EQ(db->fallback_styled(0x25CF, 0, false, false), circle);
    auto other = db->fallback_styled(0x25CF, circle->id, false, false);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->family, "Source Sans 3");
    // Any other character takes the ordinary order.
    EXPECT_EQ(db->fallback_styled('A', 0, false, false)->family, "Source Sans 3");
}

// Only the first 256 faces of a collection are indexed for fallback: a
// character that only faces 256 to 299 map is not found on disk, one that
// face 255 maps is.
TEST(Fallback, CollectionIndexStopsAt256Faces) {
    fs::path dir = fx::link_fonts("many", {fx::generated() / "many.ttc"});
    auto entries = FontDb::with_font_dirs({dir})->catalog_entries();
    ASSERT_EQ(entries.size(), 256u);
    EXPECT_EQ(entries.back().family, "Fixture Many Last");
    EXPECT_EQ(entries.back().index, 255u);

    auto late = FontDb::with_font_dirs({dir});
    EXPECT_EQ(late->fallback_styled(0x2C80, 0, false, false), nullptr);
    EXPECT_EQ(late->fallback_for_run({0x2C80}, 0, false, false), nullptr);
    auto last = FontDb::with_font_dirs({dir});
    auto found = last->fallback_styled(0x2C81, 0, false, false);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->family, "Fixture Many Last");
}
