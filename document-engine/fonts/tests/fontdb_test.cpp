/*
 * Checks FontDb against generated fixture fonts and real system fonts: which faces start loaded,
 * how a family name and style text pick one, how variable instances are made, and which files a
 * folder scan catalogs. A test that needs a database builds its own with with_font_dirs, so loaded
 * faces and the catalogue do not carry over; an empty folder list leaves just the built-in faces.
 * The catalogue is filled on first use and a family's files are read when it is asked for, so the
 * order of calls inside a test often matters. Two tests compare the catalogue with fontconfig's
 * fc-scan. Tests that change the environment, the thread's locale or the log pipeline do so for a
 * short stretch around the call they check.
 */
#include "font_fixtures.hpp"
#include "core_base/env.hpp"
#include "scribola_fonts/fontdb.hpp"

#include "core_telemetry/pipeline.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <locale.h>

#include <algorithm>
#include <fstream>
#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace scribola_fonts::fontdb;
namespace fx = font_fixtures;
namespace fs = std::filesystem;

// The faces are compared as an ordered list, so load order is fixed along with names and weights;
// the italic check by position further down depends on it.
TEST(FontDb, StartsWithTheThirteenBuiltInFaces) {
    auto db = FontDb::with_font_dirs({});
    auto faces = db->loaded_faces();
    std::vector<std::pair<std::string, float>> got;
    for (auto& f : faces) got.emplace_back(f->family + "/" + f->style, f->weight);
    std::vector<std::pair<std::string, float>> want{
        {"Source Sans 3/Regular", 400},   {"Source Sans 3/Semibold", 600},
        {"Source Sans 3/Bold", 700},      {"Source Sans 3/Italic", 400},
        {"Source Serif 4/Regular", 400},  {"Source Serif 4/Italic", 400},
        {"Source Serif 4/Semibold", 600}, {"Source Serif 4/Bold", 700},
        {"Source Serif 4/Bold Italic", 700}, {"Inter/Regular", 400},
        {"Inter/Medium", 500},            {"Inter/Semi Bold", 600},
        {"JetBrains Mono/Regular", 400}};
    EXPECT_EQ(got, want);
    // Generation 0 shows that building the database scans nothing. The first catalog_entries call
    // does the scan and moves it to 1, even with no folders to read, so no catalogue request may
    // come before this line.
    EXPECT_EQ(db->catalog_generation_value(), 0u);
    EXPECT_TRUE(db->catalog_entries().empty());
    EXPECT_EQ(db->catalog_generation_value(), 1u);
    // Position 3 is Source Sans 3 Italic in the list above.
    EXPECT_TRUE(faces[3]->italic);
    EXPECT_EQ(default_face()->family, "Source Sans 3");
}

TEST(FontDb, LookupByStyleScores) {
    auto db = FontDb::with_font_dirs({});
    struct Case {
        const char* family;
        const char* style;
        const char* want;
    };
    // Each row shows one rule of the match. Case is ignored; Black has no face, so the heaviest
    // upright one answers; for Italic Semibold, Bold Italic beats both the upright Semibold and
    // the Regular-weight Italic; an unknown family falls back to Source Sans 3 but keeps the style
    // asked for; a family name may carry the style itself; and SemiBold matches Semi Bold despite
    // the space.
    for (auto c : {Case{"source sans 3", "bold", "Source Sans 3/Bold"},
                   Case{"Source Sans 3", "Black", "Source Sans 3/Bold"},
                   Case{"Source Serif 4", "Italic Semibold", "Source Serif 4/Bold Italic"},
                   Case{"No Such Family", "Bold", "Source Sans 3/Bold"},
                   Case{"Source Sans 3 Semibold", "Regular", "Source Sans 3/Semibold"},
                   Case{"Inter", "SemiBold", "Inter/Semi Bold"}}) {
        auto f = db->face(c.family, c.style);
        EXPECT_EQ(f->family + "/" + f->style, c.want) << c.family << " " << c.style;
    }
    // A style with axis values on a face without fvar answers the face itself.
    auto plain = db->face("Inter", "Regular");
    EXPECT_EQ(db->find_styled("Inter", "Regular{wght:650}"), plain);
    // Inter has three built-in faces but must be listed once, while the longer name Source Sans 3
    // Semibold is listed as a family of its own.
    auto fams = db->families();
    EXPECT_EQ(std::count(fams.begin(), fams.end(), "Inter"), 1);
    EXPECT_NE(std::find(fams.begin(), fams.end(), "Source Sans 3 Semibold"), fams.end());
    EXPECT_EQ(FaceRef::of(plain), FaceRef::of(plain));
}

TEST(FontDb, AStyleTheBuiltInFacesLackComesFromTheSystemsFiles) {
    // Inter is built in as Regular, Medium and Semi Bold only; the system's
    // Inter Bold must win over the nearest built-in weight.
    auto db = FontDb::with_font_dirs({"/usr/share/fonts/opentype/inter"});
    auto bold = db->face("Inter", "Bold");
    EXPECT_EQ(bold->family + "/" + bold->style, "Inter/Bold");
    EXPECT_EQ(bold->weight, 700);
    // The same pointer must come back: a second request reuses the loaded face instead of adding
    // another copy.
    EXPECT_EQ(db->face("Inter", "Bold"), bold);
    // A style the built-in faces hold stays theirs; the system's copy of it is
    // not added beside it.
    auto medium = db->face("Inter", "Medium");
    // A null owner is how the test tells a built-in face from one whose bytes were read from a
    // file.
    EXPECT_EQ(medium->data.owner, nullptr);
    // Inter's files were already drawn on for Bold above, so a count of 1 shows that the folder's
    // own Regular was dropped as a duplicate of the built-in one.
    size_t regulars = 0;
    for (auto& f : db->loaded_faces()) regulars += f->family == "Inter" && f->style == "Regular";
    EXPECT_EQ(regulars, 1u);
    // Without the files, the nearest built-in weight is the answer.
    auto bare = FontDb::with_font_dirs({});
    // Bold is 700 and the built-in Inter weights are 400, 500 and 600, so Semi Bold at 600 is
    // nearest.
    EXPECT_EQ(bare->face("Inter", "Bold")->style, "Semi Bold");
    // Threads that ask while another reads the files get the bold face too.
    auto racing = FontDb::with_font_dirs({"/usr/share/fonts/opentype/inter"});
    // A new database is used so that the files are still unread when the eight threads start. Each
    // thread adds 1 if it got any style but Bold, such as the Semi Bold it would see if it were
    // answered before the load had finished; the counter is atomic because they add at the same
    // time.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { wrong += racing->face("Inter", "Bold")->style != "Bold"; });
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FontDb, VariableInstancesFromStyleText) {
    fs::path dir = fx::link_fonts("var", {fx::generated() / "var.ttf"});
    auto db = FontDb::with_font_dirs({dir});
    // Axis values follow the style name in braces, as tag:value pairs parted by commas. The
    // resulting face reports the wght value as its weight.
    auto a = db->face("Fixture Var", "Regular{wght:650,wdth:85}");
    EXPECT_EQ(a->family, "Fixture Var");
    EXPECT_EQ(a->weight, 650);
    EXPECT_EQ(db->face("Fixture Var", "Regular{wght:650,wdth:85}"), a);
    // In turn: a value that is no number, a missing colon, empty braces, a two-letter tag and a
    // NaN. Malformed axis text gives null from find_styled, not the nearest face.
    for (const char* bad : {"Regular{wght:abc}", "Regular{wght650}", "Regular{}", "Regular{wg:1}", "Regular{wght:nan}"})
        EXPECT_EQ(db->find_styled("Fixture Var", bad), nullptr) << bad;
    // A value past an axis's end, infinities too, stands at the end.
    for (const char* far : {"Regular{wght:inf}", "Regular{wght:1e999}", "Regular{wght:5000}"}) {
        auto f = db->find_styled("Fixture Var", far);
        ASSERT_NE(f, nullptr) << far;
        ASSERT_FALSE(f->location.empty()) << far;
        // The location holds OpenType's normalized coordinates in 2.14 fixed point, where 16384 is
        // 1.0, the upper end of the axis.
        EXPECT_EQ(f->location[0], 16384) << far;
    }
    EXPECT_EQ(db->face("fixture var", "bold")->style, "Bold");
}

// Asked by the base face's full or PostScript name, which an instance does
// not carry, an instance is made once too.
TEST(FontDb, AnInstanceAskedByFullNameIsMadeOnce) {
    fs::path dir = fx::link_fonts("var-unnamed", {fx::generated() / "var-unnamed.ttf"});
    auto db = FontDb::with_font_dirs({dir});
    // Confirms the full name that the loop below asks by; without it a failed lookup there could
    // be blamed on the instance code.
    ASSERT_EQ(db->face("Fixture Axes", "Regular")->full_name, "Fixture Axes Regular");
    for (const char* name : {"Fixture Axes Regular", "FixtureAxes-Regular"}) {
        auto made = db->find_styled(name, "Regular{wght:300}");
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->weight, 300) << name;
        // The count is taken after the first request, so the repeat must add nothing. Pointer
        // equality alone would not reveal an extra face left in the loaded list.
        const size_t loaded = db->loaded_faces().size();
        EXPECT_EQ(db->find_styled(name, "Regular{wght:300}"), made) << name;
        EXPECT_EQ(db->loaded_faces().size(), loaded) << name;
    }
}

// The user's locale writes numbers with a decimal comma; the style text keeps
// its ".".
TEST(FontDb, VariableInstanceValuesIgnoreTheLocale) {
    locale_t comma = nullptr;
    // newlocale returns null for a locale that is not installed, so the first available one is
    // used. Just the numeric category is replaced.
    for (const char* name : {"cs_CZ.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8"})
        if ((comma = newlocale(LC_NUMERIC_MASK, name, nullptr)))
            break;
    if (!comma) GTEST_SKIP() << "no locale with a decimal comma is installed";
    fs::path dir = fx::link_fonts("var-locale", {fx::generated() / "var.ttf"});
    auto db = FontDb::with_font_dirs({dir});
    // uselocale changes the calling thread alone. The old locale is put back before freelocale,
    // because freeing a locale that is still in use is undefined, and before the assertions, so an
    // early return cannot leave the comma locale active.
    const locale_t before = uselocale(comma);
    auto face = db->face("Fixture Var", "Regular{wght:650.5}");
    uselocale(before);
    freelocale(comma);
    ASSERT_NE(face, nullptr);
    // An axis tag is its four ASCII letters packed into one integer, first letter in the high
    // byte: w is 0x77, g 0x67, h 0x68 and t 0x74.
    const auto wght = std::find_if(face->variations.begin(), face->variations.end(),
                                   [](const auto& v) { return v.first == 0x77676874u; });
    ASSERT_NE(wght, face->variations.end());
    // A parser that followed the locale would stop at the point and lose the half. 650.5 is exact
    // in a float, so plain equality is enough.
    EXPECT_EQ(wght->second, 650.5f);
}

namespace {

// The debug events of the test's own thread for one target.
struct DebugEvents : core_telemetry::pipeline::Layer {
    // Shared, because the layer itself is moved into the pipeline; the test keeps its own handle
    // on the list and reads it afterwards.
    std::shared_ptr<std::vector<std::string>> seen = std::make_shared<std::vector<std::string>>();
    void on_event(const core_telemetry::pipeline::Event& e) override {
        // Filtering on level and target keeps other debug messages out, so the test can compare
        // the whole list exactly.
        if (e.level == core_telemetry::log::Level::Debug && e.target == "scribola_fonts::fontdb")
            seen->emplace_back(e.message);
    }
};

} // namespace

TEST(FontDb, ScanLogsHowManyFacesItCataloged) {
    namespace ct = core_telemetry;
    // One face from plain.ttf and two from the collection pair.ttc make the 3 expected below:
    // faces are counted, not files.
    fs::path dir = fx::fresh_dir("scan-count");
    fs::copy_file(fx::generated() / "plain.ttf", dir / "a.ttf");
    fs::copy_file(fx::generated() / "pair.ttc", dir / "b.ttc");
    auto layer = std::make_unique<DebugEvents>();
    // The handle must be copied before the layer is moved away two lines further down.
    auto seen = layer->seen;
    std::vector<std::unique_ptr<ct::pipeline::Layer>> layers;
    layers.push_back(std::move(layer));
    auto pipeline = std::make_shared<ct::pipeline::Pipeline>(
        std::make_shared<ct::filter::Reloadable>(*ct::filter::Filter::parse("debug")), std::move(layers));
    // The pipeline must be in place before catalog_entries runs, since that call does the scan and
    // emits the message.
    ct::pipeline::ScopedDefault scope(pipeline);

    auto db = FontDb::with_font_dirs({dir});
    EXPECT_EQ(db->catalog_entries().size(), 3u);
    // Comparing the whole list also requires that the scan logs its summary exactly once.
    EXPECT_EQ(*seen, std::vector<std::string>{"cataloged 3 system font faces"});
}

TEST(FontDb, ScanTakesFontNamesOnlyAndSurvivesLinksAndFifos) {
    fs::path dir = fx::fresh_dir("scan");
    fs::create_directories(dir / "sub");
    // Mixed-case extensions are used on purpose: A.TTF and b.OtC must both be taken, the second
    // from a subfolder.
    fs::copy_file(fx::generated() / "plain.ttf", dir / "A.TTF");
    fs::copy_file(fx::generated() / "pair.ttc", dir / "sub" / "b.OtC");
    // The contents are a valid font, so the name alone must rule these out. A file called just
    // .ttf is a hidden file with no extension, by the rules of std::filesystem.
    for (const char* skipped : {"c.woff", "d.dfont", ".ttf"})
        fs::copy_file(fx::generated() / "os2v1.ttf", dir / skipped);
    // This link leads back to the folder that contains it, so a scan that followed links without
    // remembering where it had been would go round in it.
    fs::create_directory_symlink(dir, dir / "sub" / "loop");
    // Opening a FIFO for reading blocks until something writes to it, so a scan that opened this
    // by its name would hang the test.
    ASSERT_EQ(::mkfifo((dir / "fifo.ttf").c_str(), 0600), 0);
    fs::create_directory_symlink(dir / "sub", fx::fresh_dir("scan-link") / "same");

    // The subfolder is reached twice, through its parent and by itself. The entries go into a
    // multiset, not a set, so that a file cataloged twice would show.
    auto db = FontDb::with_font_dirs({dir, dir / "sub"});
    auto entries = db->catalog_entries();
    std::multiset<std::string> got;
    for (auto& e : entries) got.insert(e.path.filename().string() + ":" + e.family);
    EXPECT_EQ(got, (std::multiset<std::string>{"A.TTF:Fixture Plain", "b.OtC:Fixture Plain",
                                               "b.OtC:Fixture OldOS2"}));
    EXPECT_TRUE(db->has_family("fixture oldos2"));
    EXPECT_EQ(db->loaded_faces().size(), 13u); // knowing is not loading
    auto f = db->face("Fixture OldOS2", "Regular");
    EXPECT_EQ(f->family, "Fixture OldOS2");
    // Index 1 is the second face of the collection b.OtC, so the index recorded by the scan must
    // survive into the loaded face.
    EXPECT_EQ(f->index, 1u);
}

TEST(FontDb, InsertFacesOnceAndUnderAnAlias) {
    auto db = FontDb::with_font_dirs({});
    auto bytes = std::make_shared<const std::string>(fx::read_file(fx::generated() / "plain.ttf"));
    // With no alias the face keeps the family name in its file. The result counts faces really
    // added, hence 1 here and 0 when the same bytes come again.
    EXPECT_EQ(db->insert_faces({{bytes, std::nullopt}}), 1u);
    EXPECT_EQ(db->insert_faces({{bytes, std::nullopt}}), 0u);
    auto other = std::make_shared<const std::string>(fx::read_file(fx::generated() / "os2v1.ttf"));
    // The alias is trimmed of blanks and tabs at both ends, then replaces the family and the
    // legacy family alike.
    EXPECT_EQ(db->insert_faces({{other, std::string("  Corporate Sans \t")}}), 1u);
    auto f = db->face("Corporate Sans", "Regular");
    EXPECT_EQ(f->family, "Corporate Sans");
    EXPECT_EQ(f->legacy_family, "Corporate Sans");
    auto db2 = FontDb::with_font_dirs({});
    db2->insert_faces({{other, std::string("fixture oldos2")}});
    // An alias that differs from the face's own family in case alone does not replace it: the
    // spelling from the file stays.
    EXPECT_EQ(db2->loaded_faces().back()->family, "Fixture OldOS2");
    // A system copy of a built-in face adds nothing.
    auto inter = std::make_shared<const std::string>(
        fx::read_file("/usr/share/fonts/opentype/inter/Inter-Regular.otf"));
    EXPECT_EQ(db2->insert_faces({{inter, std::nullopt}}), 0u);
    // An empty set of characters counts as covered, since there is none to miss.
    EXPECT_TRUE(db2->covers_all({}));
    EXPECT_TRUE(db2->covers_all({'A', 0x0161}));
}

TEST(FontDb, LocalisedFamilyNamesResolveThroughTheCatalogue) {
    fs::path dir = fx::link_fonts("local", {fx::generated() / "local.ttf"});
    auto db = FontDb::with_font_dirs({dir});
    // The localised name is found whatever its case, and the answer is the English one, which is
    // also the family the loaded face reports.
    EXPECT_EQ(db->english_family("FIKSTURA"), "Fixture Local");
    EXPECT_TRUE(db->has_family("Fikstura"));
    EXPECT_EQ(db->face("Fikstura", "Regular")->family, "Fixture Local");
}

// fontconfig's scanner, run on the same folder, finds the same families,
// styles and collection indexes as our catalogue.
TEST(FontDb, CatalogueAgreesWithAnIndependentScanner) {
    fs::path dir = fx::link_fonts(
        "fcscan", {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                   "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf",
                   "/usr/share/fonts/truetype/liberation2/LiberationSans-Italic.ttf",
                   "/usr/share/fonts/truetype/crosextra/Carlito-BoldItalic.ttf",
                   "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
                   "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf"});
    auto db = FontDb::with_font_dirs({dir});
    std::set<std::string> ours;
    // Keys have the form file|index|family, so faces of one collection stay apart and can be set
    // against fc-scan's lines, which use the same layout.
    for (auto& e : db->catalog_entries())
        ours.insert(e.path.filename().string() + "|" + std::to_string(e.index) + "|" + e.family);
    // fontconfig lists every family name of a face; ours must be one of them.
    std::string out = fx::run("fc-scan --format '%{file}|%{index}|%{family}\\n' " + dir.string());
    std::set<std::string> theirs_files;
    std::istringstream lines(out);
    std::string line;
    size_t matched = 0;
    while (std::getline(lines, line)) {
        auto p1 = line.find('|'), p2 = line.find('|', p1 + 1);
        std::string file = fs::path(line.substr(0, p1)).filename().string();
        std::string index = line.substr(p1 + 1, p2 - p1 - 1);
        std::string fams = line.substr(p2 + 1);
        theirs_files.insert(file + "|" + index);
        for (auto& o : ours) {
            // Just entries with this line's file and index are compared; the closing bar in the
            // prefix keeps index 1 from matching index 10.
            if (o.rfind(file + "|" + index + "|", 0) != 0) continue;
            // The 2 stands for the two bars. For DejaVuSans.ttf|0|DejaVu Sans, 14 + 1 + 2 = 17 is
            // where the family starts.
            std::string fam = o.substr(file.size() + index.size() + 2);
            std::istringstream names(fams);
            std::string n;
            while (std::getline(names, n, ','))
                if (n == fam) ++matched;
        }
    }
    // Cutting at the last bar leaves file|index. Comparing these sets catches faces missing on
    // either side, while the matched count checks the family names.
    std::set<std::string> ours_files;
    for (auto& o : ours) ours_files.insert(o.substr(0, o.rfind('|')));
    EXPECT_EQ(ours_files, theirs_files);
    EXPECT_EQ(matched, ours.size()) << testing::PrintToString(ours) << out;
}

namespace {
// fontconfig's weight for an OpenType weight: its published scale, linear
// between the named steps.
double fc_weight(double ot) {
    static const std::pair<double, double> steps[] = {{100, 0},   {200, 40},  {300, 50},  {350, 55},
                                                      {380, 75},  {400, 80},  {500, 100}, {600, 180},
                                                      {700, 200}, {800, 205}, {900, 210}, {1000, 215}};
    // Starts at 1 because each step needs the one before it. For 650 the step is 600 to 700,
    // giving 180 + 20 * 50 / 100 = 190; a weight above 1000 falls through to 215.
    for (size_t i = 1; i < std::size(steps); ++i)
        if (ot <= steps[i].first) {
            auto [a, fa] = steps[i - 1];
            auto [b, fb] = steps[i];
            return fa + (fb - fa) * (ot - a) / (b - a);
        }
    return 215;
}
} // namespace

// fontconfig's scanner on variable faces (the foundry's Source Sans 3 and a
// fontTools-built fixture): a named instance is its own face, index
// (instance << 16) | face, with the instance's style and weight. fontconfig
// files the instance that sits at the default location under index 0 and the
// face's own style, so that one is matched by its weight.
TEST(FontDb, NamedInstancesAgreeWithAnIndependentScanner) {
    fs::path vf = fs::path(std::getenv("FONT_FACES_DIR")) / "source-sans/VF/SourceSans3VF-Upright.ttf";
    fs::path dir = fx::link_fonts("fcscan-var", {vf, fx::generated() / "axes.ttf"});
    auto db = FontDb::with_font_dirs({dir});
    // Entries are grouped by file in catalogue order, which the loop relies on when it uses an
    // instance number as a position in the list.
    std::map<std::string, std::vector<CatalogEntry>> ours;
    for (auto& e : db->catalog_entries()) ours[e.path.filename().string()].push_back(e);
    ASSERT_EQ(ours.size(), 2u);
    std::string out =
        fx::run("fc-scan --format '%{file}|%{index}|%{variable}|%{family}|%{style}|%{weight}\\n' " + dir.string());
    std::map<std::string, size_t> instances;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string x; std::getline(fields, x, '|');) f.push_back(x);
        ASSERT_EQ(f.size(), 6u) << line;
        if (f[2] != "False") continue; // the variable face itself is no face of ours
        std::string file = fs::path(f[0]).filename().string();
        auto& entries = ours[file];
        uint32_t index = uint32_t(std::stoul(f[1]));
        double weight = std::stod(f[5]);
        // Counted before the branch on the index, so the instance at the default location is
        // included in the totals checked at the end.
        ++instances[file];
        if (index >> 16 == 0) {
            // The instance at the default location, under the face's style.
            auto at_default = std::count_if(entries.begin(), entries.end(), [&](const CatalogEntry& e) {
                return !e.variations.empty() && std::fabs(fc_weight(e.variations[0].second) - weight) < 0.5;
            });
            EXPECT_EQ(at_default, 1) << line;
            continue;
        }
        // Instance numbers start at 1 in the upper 16 bits. Index 0x20000 is instance 2 of face 0,
        // so it is compared with entries[1], whose own index must be 0.
        size_t n = (index >> 16) - 1;
        ASSERT_LT(n, entries.size()) << line;
        const auto& e = entries[n];
        EXPECT_EQ(e.index, index & 0xFFFF) << line;
        EXPECT_EQ(e.family, f[3]) << line;
        EXPECT_EQ(e.style, f[4]) << line;
        ASSERT_EQ(e.variations.size(), 1u) << line;
        EXPECT_NEAR(fc_weight(e.variations[0].second), weight, 0.5) << line;
        // A named instance carries no full name in the catalogue.
        EXPECT_FALSE(e.full_name) << line;
    }
    // The loop above checks just what fc-scan printed; equal counts show that the catalogue has no
    // instance beyond those.
    for (auto& [file, entries] : ours) EXPECT_EQ(instances[file], entries.size()) << file;
    EXPECT_EQ(ours["SourceSans3VF-Upright.ttf"].size(), 7u);
    EXPECT_EQ(ours["axes.ttf"].size(), 3u);
}

TEST(FontDb, ReadFontFileRefusesLargeAndSpecialFiles) {
    fs::path dir = fx::fresh_dir("big");
    {
        // The stream is closed first, then resize_file sets the length, so the files reach the
        // limit without their contents being written out. A file of exactly max_font_file bytes is
        // accepted and one byte more is refused.
        std::ofstream(dir / "big.ttf", std::ios::binary).close();
        fs::resize_file(dir / "big.ttf", max_font_file + 1);
        std::ofstream(dir / "edge.ttf", std::ios::binary).close();
        fs::resize_file(dir / "edge.ttf", max_font_file);
    }
    // Reading a pipe with no writer would block, so it has to be refused by its file type.
    ASSERT_EQ(::mkfifo((dir / "pipe.ttf").c_str(), 0600), 0);
    EXPECT_FALSE(read_font_file(dir / "big.ttf"));
    EXPECT_TRUE(read_font_file(dir / "edge.ttf"));
    EXPECT_FALSE(read_font_file(dir / "pipe.ttf"));
    // A file is read to its end, whatever size the file system gives it
    // (this one's is 0).
    EXPECT_EQ(read_font_file("/proc/self/cmdline"), fx::read_file("/proc/self/cmdline"));
    fs::remove_all(dir);
}

// A family's files are read when it is first asked for; the faces keep those
// bytes, so a file cut short or rewritten in place afterwards changes nothing.
TEST(FontDb, LoadedFamilyOutlivesItsFileRewritten) {
    fs::path dir = fx::fresh_dir("rewritten");
    const std::string bytes = fx::read_file(fx::generated() / "plain.ttf");
    // A real copy, not a link, because the test later truncates it and would otherwise cut the
    // shared fixture. The temporary stream closes at the end of the statement, so the file is
    // complete before it is scanned.
    std::ofstream(dir / "plain.ttf", std::ios::binary) << bytes;
    auto db = FontDb::with_font_dirs({dir});
    auto face = db->face("Fixture Plain", "Regular");
    ASSERT_EQ(face->family, "Fixture Plain");
    const uint32_t glyph = face->glyph_for('A');
    // Glyph 0 is the missing-glyph shape, so this makes sure the comparisons below are about a
    // real letter.
    ASSERT_NE(glyph, 0u);
    const double advance = face->advance(glyph);
    const Path outline = face->glyph_outline(glyph);

    // Everything above was measured with the file intact. A face that still read through a mapping
    // of the file would lose its data here, whereas one that holds its own bytes gives the same
    // results.
    fs::resize_file(dir / "plain.ttf", 0);
    EXPECT_EQ(face->bytes(), bytes);
    EXPECT_EQ(face->glyph_for('A'), glyph);
    EXPECT_TRUE(face->covers('A'));
    EXPECT_EQ(face->advance(glyph), advance);
    EXPECT_EQ(face->glyph_outline(glyph), outline);
    fs::remove_all(dir);
}

TEST(FontDb, SystemFontDirsFollowTheEnvironment) {
    core_base::env::set("SCRIBOLA_FONT_DIRS", "/a:/b::/c");
    // The empty piece between the two colons is dropped, not turned into an empty path.
    EXPECT_EQ(system_font_dirs(), (std::vector<fs::path>{"/a", "/b", "/c"}));
    core_base::env::unset("SCRIBOLA_FONT_DIRS");
    auto dirs = system_font_dirs();
    EXPECT_NE(std::find(dirs.begin(), dirs.end(), "/usr/share/fonts"), dirs.end());

    // A folder outside the usual ones that the font configuration names
    // (its own file includes another that names it) is read, and its face
    // is found by name.
    const fs::path dir = fs::temp_directory_path() / ("fontdb-fontconfig-" + std::to_string(::getpid()));
    // The extra level shows that folders named by the configuration are searched downwards too:
    // the configuration names faces, while the font lies in deeper.
    fs::create_directories(dir / "faces" / "deeper");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", dir / "faces" / "deeper" / "mono.ttf");
    auto write = [](const fs::path& p, const std::string& text) { std::ofstream(p) << text; };
    write(dir / "extra.conf", "<?xml version=\"1.0\"?><fontconfig><dir>" + (dir / "faces").string() +
                                  "</dir></fontconfig>");
    write(dir / "fonts.conf", "<?xml version=\"1.0\"?><fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir>"
                              "<include>" + (dir / "extra.conf").string() + "</include><cachedir>" +
                                  (dir / "cache").string() + "</cachedir></fontconfig>");
    // The earlier value, or its absence, is remembered and put back right after the one call that
    // needs the test's configuration, before anything is checked.
    const auto before = core_base::env::get("FONTCONFIG_FILE");
    core_base::env::set("FONTCONFIG_FILE", (dir / "fonts.conf").string());
    dirs = system_font_dirs();
    if (before)
        core_base::env::set("FONTCONFIG_FILE", *before);
    else
        core_base::env::unset("FONTCONFIG_FILE");
    // Sorted so that the order in which the folders are reported does not matter to the
    // comparison.
    std::sort(dirs.begin(), dirs.end());
    // The list is exactly the two configured folders: the included file's folder is there, while
    // the cache folder and the general /usr/share/fonts are not.
    EXPECT_EQ(dirs, (std::vector<fs::path>{dir / "faces", "/usr/share/fonts/truetype/dejavu"}));
    auto db = FontDb::with_font_dirs(dirs);
    const auto files = db->family_files("DejaVu Sans Mono");
    // The system's dejavu folder may hold the same family, so the test looks for its own copy
    // among the files instead of comparing the whole list.
    EXPECT_NE(std::find(files.begin(), files.end(), dir / "faces" / "deeper" / "mono.ttf"), files.end());
    fs::remove_all(dir);
}
