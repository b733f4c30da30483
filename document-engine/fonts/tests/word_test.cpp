#include "font_fixtures.hpp"
#include "core_base/env.hpp"
#include "scribola_fonts/word.hpp"

#include <gtest/gtest.h>

#include <tuple>

using namespace scribola_fonts;
using namespace scribola_fonts::word;
namespace fx = font_fixtures;

TEST(WordNames, CharsetSuffixesThaiAndAliases) {
    EXPECT_EQ(charset_base_family("Arial CYR"), "Arial");
    EXPECT_EQ(charset_base_family("Arial CE"), "Arial");
    EXPECT_EQ(charset_base_family("Times New Roman (Arabic)"), "Times New Roman");
    // With the suffix taken off nothing would be left, so the name comes back whole.
    EXPECT_EQ(charset_base_family(" ce"), " ce");
    // A name without a suffix keeps its outer blanks.
    EXPECT_EQ(charset_base_family("  Tahoma "), "  Tahoma ");
    EXPECT_TRUE(is_thai_family("AngsanaUPC"));
    EXPECT_TRUE(is_thai_family("TH Sarabun New"));
    EXPECT_TRUE(is_thai_family("My Thai Font"));
    EXPECT_FALSE(is_thai_family("th"));
    struct Case {
        const char* name;
        const char* first;
        bool specific;
    };
    for (auto c : {Case{"Norasi", "Sathu", true}, Case{"Cordia New", "Thonburi", true},
                   Case{"David", "Helvetica", true}, Case{"Limon", "Khmer Sangam MN", true},
                   Case{"B Nazanin", "Noto Naskh Arabic", true},
                   Case{"IRANSansX", "Vazirmatn", true}, Case{"Arial", "Liberation Sans", true},
                   Case{"Times New Roman", "Liberation Serif", true},
                   Case{"Consolas", "Courier New", true}, Case{"Wingdings", "Apple Symbols", true},
                   Case{"StarSymbol", "OpenSymbol", true}, Case{"OpenSymbol", "OpenSymbol", true},
                   // The office families with faces made to their metrics
                   // are particular families, so a font table's class hint
                   // gives way to their stand-ins.
                   Case{"Cambria", "Caladea", true}, Case{"CALIBRI", "Carlito", true},
                   Case{"Cambria Math", "Caladea", false}, Case{"Acme Serif Sans", "Carlito", false},
                   Case{"Acme Serif Code", "Courier New", false},
                   Case{"Acme Serif", "Caladea", false}, Case{"Calibri Light", "Carlito", false}}) {
        auto a = family_alias(c.name);
        // An assertion that ends the test, since front() of an empty list is undefined.
        ASSERT_FALSE(a.candidates->empty());
        EXPECT_EQ(a.candidates->front(), c.first) << c.name;
        EXPECT_EQ(a.specific, c.specific) << c.name;
    }
    EXPECT_EQ(symbol_font_metrics("WINGDINGS"), std::make_pair(0.899, 0.205));
    EXPECT_EQ(symbol_font_metrics(" symbol (PCL6) "), std::make_pair(1.005, 0.216));
    // A longer name that merely begins with a known one gets no metrics.
    EXPECT_FALSE(symbol_font_metrics("wingdings 2"));
}

TEST(WordLineMetrics, HheaThenWindowsThenFace) {
    auto metrics = [](const char* file) {
        auto bytes = std::make_shared<const std::string>(fx::read_file(fx::generated() / file));
        // The first record goes with face index 0 in the call below.
        auto r = fontdb::read_font_records(*bytes).front();
        auto face = fontdb::build_face(fontdb::FontData{*bytes, bytes}, 0, r.family, r.style,
                                       r.legacy_family, {});
        auto first = line_metrics(*face);
        EXPECT_EQ(line_metrics(*face), first); // cached per face
        return first;
    };
    EXPECT_EQ(metrics("plain.ttf"), std::make_pair(800.0, 200.0));
    EXPECT_EQ(metrics("gap.ttf"), std::make_pair(800.0, 200.0)); // negative gap ignored
    // The gap goes wholly into the first number: 800 + 150 = 950, the second staying 200.
    EXPECT_EQ(metrics("linegap.ttf"), std::make_pair(950.0, 200.0));
    // hhea 1800 + 249 > 2 × 1024: the Windows metrics.
    EXPECT_EQ(metrics("tall.ttf"), std::make_pair(900.0, 200.0));
}

TEST(WordLineMetrics, LineGapLeftOutWhereTheDocumentAsks) {
    // The rows must deduce to one tuple type, so the numbers need their decimal point: a pair of
    // integers would not compile beside the others.
    for (const auto& [file, added, left] :
         {std::tuple{"linegap.ttf", std::pair{950.0, 200.0}, std::pair{800.0, 200.0}},
          std::tuple{"plain.ttf", std::pair{800.0, 200.0}, std::pair{800.0, 200.0}},
          std::tuple{"tall.ttf", std::pair{900.0, 200.0}, std::pair{900.0, 200.0}}}) {
        auto bytes = std::make_shared<const std::string>(fx::read_file(fx::generated() / file));
        auto r = fontdb::read_font_records(*bytes).front();
        auto face = fontdb::build_face(fontdb::FontData{*bytes, bytes}, 0, r.family, r.style,
                                       r.legacy_family, {});
        // Either asked first, the other still comes out right from the cache.
        EXPECT_EQ(line_metrics(*face, LineGap::Left), left) << file;
        EXPECT_EQ(line_metrics(*face), added) << file;
        // Asked again after the default, linegap.ttf must still give 800, not the 950 just worked
        // out.
        EXPECT_EQ(line_metrics(*face, LineGap::Left), left) << file;
    }
}

TEST(WordResolve, InstalledSubstitutedAndSynthetic) {
    std::filesystem::path dir = fx::link_fonts(
        "resolve", {"/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                    "/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf",
                    "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
                    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"});
    // Has to come before the first resolve, as the faces expected below depend on this directory.
    core_base::env::set("SCRIBOLA_FONT_DIRS", dir);
    auto arial = resolve("Arial CYR", false, false);
    EXPECT_EQ(arial.face->family, "Liberation Sans");
    EXPECT_TRUE(arial.substituted);
    // Bold is linked but no bold italic, so the weight is real and only the slant is made up.
    auto libe = resolve("Liberation Sans", true, true);
    EXPECT_FALSE(libe.substituted);
    EXPECT_EQ(libe.face->style, "Bold");
    EXPECT_FALSE(libe.synthetic_bold);
    EXPECT_TRUE(libe.synthetic_italic);
    auto thai = resolve("Angsana New", false, false);
    EXPECT_EQ(thai.face->family, "Noto Sans Thai");
    EXPECT_TRUE(thai.substituted);
    // Inter is not among the four linked files, yet it is found; its Semi Bold is heavy enough to
    // answer a bold request without added weight.
    auto inter = resolve("Inter", true, false);
    EXPECT_EQ(inter.face->style, "Semi Bold");
    EXPECT_FALSE(inter.synthetic_bold); // weight 600
    auto unknown = resolve("Zzz Unknown", false, false); // the sans list
    EXPECT_EQ(unknown.face->family, "Liberation Sans");
    // A known script whose candidates are all absent ends at Source Sans 3, not at the Liberation
    // Sans that an unknown name gets.
    auto khmer = resolve("Limon", false, false); // no Khmer candidate installed
    EXPECT_EQ(khmer.face->family, "Source Sans 3");
    EXPECT_TRUE(khmer.substituted);
    // A name listing families with semicolons, as the office suite writes
    // a style sheet's list, means its first: an installed one stands, a Thai
    // one takes the Thai list, where the whole name would be read as a class.
    auto listed = resolve("DejaVu Sans;serif", false, false);
    EXPECT_EQ(listed.face->family, "DejaVu Sans");
    EXPECT_FALSE(listed.substituted);
    EXPECT_EQ(resolve(" Angsana New ;Arial", false, false).face->family, "Noto Sans Thai");
    // An empty first entry is not passed over for the next one: DejaVu Sans is installed, yet the
    // default sans face is given.
    EXPECT_EQ(resolve(";DejaVu Sans", false, false).face->family, "Liberation Sans");
    // Compares the faces themselves, not their names: a repeated request must give the same one.
    EXPECT_EQ(resolve("DejaVu Sans;serif", false, false).face, listed.face);
    EXPECT_EQ(symbol_font_metrics("Wingdings;serif"), std::make_pair(0.899, 0.205));
    EXPECT_EQ(resolve("Arial CYR", false, false).face, arial.face);
    // A name of 300 characters is handled like any unknown one.
    std::string long_name(300, 'x');
    EXPECT_EQ(resolve(long_name, false, false).face->family, "Liberation Sans");
}
