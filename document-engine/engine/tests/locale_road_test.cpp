// The users run the program under a Czech locale, whose decimal mark is a
// comma: the file road writes every format byte for byte as under the C
// locale, and reads each back to the same document.
#include "test_peer/locale.hpp"
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "core_zip/zip.hpp"
#include "jsonkit/value.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/json/document.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_engine::session::Session;

// Lengths in twips that are fractions of a point: indents of 36.5, 18.5 and
// -14.25 pt, spacing of 6.25 and 4.75 pt, a line of 13.75 pt, a 9.5 pt font,
// margins of 72.5 pt and more, two columns 18.25 pt apart and a table of
// 120.25 and 130.3 pt.
constexpr std::string_view kFixture =
    R"({\rtf1\ansi\deff0{\fonttbl{\f0 Arial;}}\paperw11906\paperh16838\margl1450\margr1455\margt1445)"
    R"(\margb1441\cols2\colsx365 \pard\li730\ri370\fi-285\sb125\sa95\sl275\slmult0\f0\fs19 Odsazen\u253? )"
    R"(odstavec se zlomkovou velikost\u237?.\par\trowd\trgaph108\cellx2405\cellx5011\pard\intbl A\cell B\cell)"
    R"(\row\pard Posledn\u237?\par})";

// A 4 x 2 PNG picture.
constexpr std::string_view kPicture =
    "iVBORw0KGgoAAAANSUhEUgAAAAQAAAACCAIAAADwyuo0AAAAEElEQVR4nGM4IScHRwzIHABvCgghBqXSdgAAAABJRU5ErkJggg==";

// The fixture as the RTF reader gives it.
scribola_doc::Document fixture() {
    auto opened = scribola_engine::io::open_bytes("fixture.rtf", kFixture);
    EXPECT_TRUE(opened.ok()) << (opened.ok() ? "" : opened.error());
    return opened.ok() ? std::move(opened).value() : scribola_doc::Document::from_text("x");
}

// Objects of fractional sizes put in by the commands a user runs: a picture,
// a shape, a text box, a chart and a watermark.
// Each goes at the end of the last paragraph, on its own.
void add_objects(Session& s) {
    using support::J;
    support::run_ok(s, "caret.docEnd", support::NONE);
    support::run_ok(s, "insert.picture",
                    J(R"({"data": ")" + std::string(kPicture) + R"(", "width": 100.5, "alt": "obrázek"})"));
    support::run_ok(s, "caret.docEnd", support::NONE);
    support::run_ok(s, "insert.shape", J(R"({"kind": "rectangle", "width": 90.25, "height": 45.75})"));
    support::run_ok(s, "caret.docEnd", support::NONE);
    support::run_ok(s, "insert.textBox", J(R"({"text": "rámeček", "width": 120.5, "height": 40.25})"));
    support::run_ok(s, "caret.docEnd", support::NONE);
    support::run_ok(s, "insert.chart",
                    J(R"({"type": "line", "data": {"categories": ["a", "b"], "series": [{"name": "řada", )"
                      R"("values": [1.5, 2.25]}]}, "width": 200.5, "height": 120.25})"));
    support::run_ok(s, "design.watermark", J(R"({"text": "KONCEPT"})"));
}

std::string json_form(const scribola_doc::Document& d) {
    auto text = scribola_engine::json::document_to_text(d);
    EXPECT_TRUE(text.ok());
    return text.ok() ? text.value() : std::string();
}

// What a format keeps of the fixture, as its JSON form writes it.
constexpr std::string_view kIndents[] = {R"("indentLeft": 36.5)", R"("indentFirst": -14.25)",
                                         R"("lineSpacing": {)" "\n" R"(          "rule": "atLeast",)"};
constexpr std::string_view kSize = R"("size": 9.5)";
constexpr std::string_view kGrid = "120.25,";
constexpr std::string_view kPictureWidth = R"("w": 100.5)";
constexpr std::string_view kShape = R"("w": 90.25)";
constexpr std::string_view kText = "Posledn\u00ed";

struct Format {
    const char* name; // the saved file's name, whose extension picks the writer
    const char* args; // further arguments of file.saveAs
    bool read_back;   // the engine opens the format
    std::vector<std::string_view> kept;
};
const Format kFormats[] = {
    {"doc.docx", "", true, {kIndents[0], kIndents[1], kIndents[2], kSize, kGrid, kPictureWidth, kShape}},
    {"doc.xml", "", true, {kIndents[0], kIndents[1], kIndents[2], kSize, kGrid, kPictureWidth, kShape}},
    {"doc2003.xml", R"(, "format": "wordml2003")", true, {kIndents[0], kIndents[1], kSize, kGrid, kPictureWidth}},
    {"doc.rtf", "", true, {kSize, kGrid, kPictureWidth}},
    {"doc.odt", "", true, {kSize, kGrid, kPictureWidth}},
    {"doc.html", "", true, {kSize, kPictureWidth}},
    {"doc.md", "", true, {kText}},
    {"doc.tex", "", true, {kSize}},
    {"doc.txt", "", true, {kText}},
    {"doc.json", "", true, {kIndents[0], kIndents[1], kIndents[2], kSize, kGrid, kPictureWidth, kShape}},
    {"doc.pdf", "", false, {}},
    {"doc.png", "", false, {}},
};

struct Written {
    std::map<std::string, std::string> bytes; // by file name
    std::map<std::string, std::string> back;  // the document read back, in its JSON form
    std::string opened;                       // the fixture as the RTF reader gave it
};

// The fixture made, saved in every format and read back, all under `locale`.
Written write_all(const char* locale, const fs::path& dir) {
    Written out;
    test_peer::LocaleGuard guard(locale);
    EXPECT_TRUE(guard.ok()) << locale << " is not installed (scripts/setup generates it)";
    Session s(fixture());
    out.opened = json_form(s.document);
    add_objects(s);
    for (const Format& f : kFormats) {
        const fs::path path = dir / f.name;
        const auto saved = s.run("file.saveAs", support::J(R"({"path": ")" + path.string() + "\"" + f.args + "}"));
        EXPECT_TRUE(saved.ok()) << locale << " " << f.name << ": " << (saved.ok() ? "" : saved.error().text());
        out.bytes[f.name] = test_peer::read_file(path);
        if (!f.read_back)
            continue;
        auto back = scribola_engine::io::open_path(path.string());
        EXPECT_TRUE(back.ok()) << locale << " " << f.name << ": " << (back.ok() ? "" : back.error());
        if (back.ok())
            out.back[f.name] = json_form(back.value());
    }
    return out;
}

// What differs from one save to the next whatever the locale: the times of
// the save (ISO ones, PDF dates and RTF's creation time). A package is taken
// entry by entry, since its times are compressed with the rest: the names in
// order, each with its masked bytes.
std::string masked(const std::string& bytes) {
    static const std::regex times(
        R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d+)?Z?|D:\d{14}[^)]*|\\creatim(\\[a-z]+\d+)+)");
    auto zip = core_zip::Reader::open(bytes);
    if (!bytes.starts_with("PK") || !zip.ok())
        return std::regex_replace(bytes, times, "<time>");
    std::string out;
    for (std::size_t i = 0; i < zip.value().entries().size(); ++i) {
        auto entry = zip.value().read(i, std::uint64_t{1} << 26, 1 << 16);
        EXPECT_TRUE(entry.ok()) << zip.value().entries()[i].name;
        out += zip.value().entries()[i].name + "\n";
        if (entry.ok())
            out += std::regex_replace(std::string(entry.value().data.begin(), entry.value().data.end()), times,
                                      "<time>") +
                   "\n";
    }
    return out;
}

} // namespace

TEST(LocaleRoad, EveryFormatIsWrittenAndReadBackAlikeUnderTheUsersLocale) {
    support::use_test_fonts("locale-road");
    test_peer::TempDir c_dir("locale-road-c"), cs_dir("locale-road-cs");
    const Written c = write_all("C", c_dir.path());
    const Written cs = write_all(test_peer::kUsersLocale, cs_dir.path());
    EXPECT_EQ(cs.opened, c.opened) << "the fixture reads otherwise";
    for (const Format& f : kFormats) {
        TEST_ROW(kFormats, f);
        ASSERT_FALSE(c.bytes.at(f.name).empty());
        // Compared whole, so that a difference shows where it is.
        EXPECT_EQ(masked(cs.bytes.at(f.name)), masked(c.bytes.at(f.name)));
        if (f.read_back) {
            EXPECT_EQ(masked(cs.back.at(f.name)), masked(c.back.at(f.name)));
        }
    }
    // The values read back are the fixture's own where the format keeps them.
    for (const Format& f : kFormats) {
        TEST_ROW(kFormats, f);
        for (std::string_view value : f.kept)
            EXPECT_NE(c.back.at(f.name).find(value), std::string::npos) << "lost " << value;
    }
}
