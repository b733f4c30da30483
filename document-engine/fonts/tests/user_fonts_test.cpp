/*
 * Follows a user's font from raw bytes to a face the database can serve, and out again.
 * decode_font_file checks size and container and unpacks web fonts, file_name_for picks a name,
 * and install_font adds the faces that are new, storing the file if a user folder is set. Removal
 * works on whole files. Each database test makes its own FontDb, so installed fonts and generation
 * counts don't leak between tests. Most fonts come from the generated fixtures folder, which must
 * exist before the tests run.
 */
#include "font_fixtures.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_fonts/sfnt.hpp"

#include <gtest/gtest.h>

#include <fstream>

using namespace scribola_fonts::fontdb;
namespace fx = font_fixtures;
namespace fs = std::filesystem;

namespace {

std::string fixture(const std::string& name) { return fx::read_file(fx::generated() / name); }

// Folds success and failure into one string, so a table of cases can hold "ok" beside exact error
// messages.
std::string decode_error(std::string_view bytes) {
    auto r = user::decode_font_file(bytes);
    return r.ok() ? "ok" : r.error().text();
}

// The tables of an sfnt by tag, as a reader finds them through the directory.
std::map<std::string, std::string> tables_of(std::string_view font) {
    std::map<std::string, std::string> out;
    // The table count is at byte 4 and the 16-byte records start at byte 12. This reads the
    // directory at the start of the file, so it suits single fonts, not collections.
    const uint16_t n = scribola_fonts::sfnt::u16(font, 4);
    for (uint16_t i = 0; i < n; ++i) {
        const size_t at = 12 + 16 * size_t(i);
        const uint32_t off = scribola_fonts::sfnt::u32(font, at + 8);
        const uint32_t len = scribola_fonts::sfnt::u32(font, at + 12);
        // Offsets count from the start of the file. The font must be well formed: substr throws
        // when the offset lies past the end and silently shortens a length that runs over.
        out[std::string(font.substr(at, 4))] = std::string(font.substr(off, len));
    }
    return out;
}

} // namespace

TEST(UserFontFiles, DecodeChecksSizeAndContainer) {
    // Zeros with a 1 in the second byte begin with the TrueType version 0 1 0 0, so this file of
    // exactly the largest size passes the container check too. One byte more is refused, and its
    // size is reported as 51 MB rather than 50.
    std::string exact(user::max_file_bytes, '\0');
    exact[1] = 1;
    const struct {
        std::string bytes, expected;
    } cases[] = {
        {"", "the font file is empty"},
        {"OTT", "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
        {"GIF89a", "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
        {std::string("\0\1\0\0", 4), "ok"},
        {"ttcf", "ok"},
        {exact, "ok"},
        {exact + "x", "the font file is too large (51 MB; at most 50 MB)"},
        {"wOFF" + std::string(10, '\0'), "the web font couldn't be read: the WOFF header is cut short"},
        {"wOF2" + std::string(60, '\0'), "the web font couldn't be read: damaged file"},
    };
    // Only the first 8 bytes go into the message, since two of the cases are about 50 MB long.
    for (const auto& c : cases)
        EXPECT_EQ(decode_error(c.bytes), c.expected) << c.bytes.substr(0, 8);
}

TEST(UserFontFiles, WebFontsUnpackToTheTablesTheyWereMadeFrom) {
    const auto plain = tables_of(fixture("plain.ttf"));
    for (const char* name : {"plain.woff", "plain.woff2"}) {
        auto decoded = user::decode_font_file(fixture(name));
        ASSERT_TRUE(decoded.ok()) << name << ": " << decoded.error().text();
        EXPECT_EQ(user::sniff(decoded.value()), user::Kind::TrueType);
        auto records = read_font_records(decoded.value());
        ASSERT_EQ(records.size(), 1u) << name;
        EXPECT_EQ(records[0].family, "Fixture Plain");
        // WOFF keeps every table's bytes; WOFF2 rebuilds glyf and loca. The
        // packer stamps "head" with the time it saved.
        const auto unpacked = tables_of(decoded.value());
        // Walking the plain font's tables makes a table lost in unpacking fail the test, because
        // at() throws for it. A table found only in the unpacked font would go unnoticed.
        for (const auto& [tag, bytes] : plain) {
            if (tag != "head" && (std::string(name) == "plain.woff" || (tag != "glyf" && tag != "loca"))) {
                EXPECT_EQ(unpacked.at(tag), bytes) << name << " " << tag;
            }
        }
    }
    // A WOFF cut short lies about its length; one whose table is damaged says which.
    const std::string woff = fixture("plain.woff");
    // The cut takes bytes from the end, so the header stays whole and still states the old length.
    EXPECT_EQ(decode_error(woff.substr(0, woff.size() - 40)),
              "the web font couldn't be read: the WOFF header's length doesn't match the file");
    std::string damaged = woff;
    const uint16_t tables = scribola_fonts::sfnt::u16(woff, 12);
    for (uint16_t i = 0; i < tables; ++i) {
        // The WOFF header is 44 bytes and each directory entry 20: tag, offset, packed length,
        // original length, checksum.
        const size_t at = 44 + 20 * size_t(i);
        const uint32_t comp = scribola_fonts::sfnt::u32(woff, at + 8);
        const uint32_t orig = scribola_fonts::sfnt::u32(woff, at + 12);
        // Equal lengths mean the table is stored unpacked, and overwriting it would not make
        // unpacking fail. Only a table that shrank will do.
        if (comp < orig) {
            const uint32_t off = scribola_fonts::sfnt::u32(woff, at + 4);
            // Overwriting in place leaves the lengths and offsets as they were, so the length
            // check still passes and the error comes from unpacking this table.
            for (uint32_t k = 0; k < comp; ++k) damaged[off + k] = char(0xAA);
            EXPECT_EQ(decode_error(damaged), "the web font couldn't be read: table " +
                                                 woff.substr(at, 4) + " doesn't unpack");
            break;
        }
    }
}

TEST(UserFontFiles, FileNamesComeFromTheSourceAndTheBytes) {
    const std::string ttf("\0\1\0\0", 4);
    // The folder part ends at either kind of slash, and the extension follows the bytes: "OTTO"
    // gives .otf even for a .woff2 source. Other dots and the parentheses become "_", outer spaces
    // go, and letters such as "Š" stay. A stem that is empty or starts with "-" gets "font" in
    // front, and a long one is cut to 64 characters.
    const struct {
        std::string source, bytes, expected;
    } cases[] = {
        {"C:\\Fonts\\my font (copy).TTF", ttf, "my font _copy_.ttf"},
        {"/home/u/.ttf", ttf, "font.ttf"},
        {"-bold.woff2", "OTTO", "font-bold.otf"},
        {"family.otf", "ttcf", "family.ttc"},
        {"  Šrift 2 ", ttf, "Šrift 2.ttf"},
        {std::string(100, 'a') + ".ttf", ttf, std::string(64, 'a') + ".ttf"},
        {"a.b.c", ttf, "a_b.ttf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(user::file_name_for(c.source, c.bytes), c.expected) << c.source;
}

TEST(UserFonts, InstallAddsOnlyNewFacesAndNamesFilesApart) {
    auto db = FontDb::with_font_dirs({});
    // The generation rises by one for each install that adds something, so later checks compare
    // against this start value.
    const uint64_t g0 = db->generation_value();
    auto added = db->install_font("C:\\Fonts\\my font (copy).woff2", fixture("plain.woff2"));
    ASSERT_TRUE(added.ok()) << added.error().text();
    EXPECT_EQ(added.value().font.file, "my font _copy_.ttf");
    EXPECT_EQ(added.value().font.faces,
              (std::vector<std::pair<std::string, std::string>>{{"Fixture Plain", "Regular"}}));
    // No user folder is set here, so there is no stored path, and that alone is no reason for a
    // note.
    EXPECT_FALSE(added.value().font.path);
    EXPECT_FALSE(added.value().note);
    EXPECT_EQ(db->generation_value(), g0 + 1);
    EXPECT_EQ(db->face("Fixture Plain", "Regular")->family, "Fixture Plain");

    // The same face again adds nothing and changes nothing.
    auto again = db->install_font("plain.ttf", fixture("plain.ttf"));
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().text(), "already available: Fixture Plain");
    EXPECT_EQ(db->generation_value(), g0 + 1);
    // A copy of a built-in face too.
    auto inter = db->install_font("inter.otf", fx::read_file("/usr/share/fonts/opentype/inter/Inter-Regular.otf"));
    ASSERT_FALSE(inter.ok());
    EXPECT_EQ(inter.error().text(), "already available: Inter");

    // A name taken in all but case gets a number; a collection with one face
    // known already brings only the other.
    auto bold = db->install_font("My Font (copy).ttf", fixture("plain-bold.ttf"));
    ASSERT_TRUE(bold.ok());
    // The wanted name "My Font _copy_.ttf" differs from the first file's only in case, hence "-2".
    // The collection below needs no number because its extension is .ttc.
    EXPECT_EQ(bold.value().font.file, "My Font _copy_-2.ttf");
    auto pair = db->install_font("my font (copy).ttc", fixture("pair.ttc"));
    ASSERT_TRUE(pair.ok());
    EXPECT_EQ(pair.value().font.file, "my font _copy_.ttc");
    EXPECT_EQ(pair.value().font.faces,
              (std::vector<std::pair<std::string, std::string>>{{"Fixture OldOS2", "Regular"}}));
    // This counts files, not faces: the plain font, the bold one and the collection.
    EXPECT_EQ(db->user_fonts().size(), 3u);
    EXPECT_EQ(bold.value().font.families(), std::vector<std::string>{"Fixture Plain"});

    // The four-byte file passes decode_font_file, which looks only at its signature, and is
    // refused here once its faces are read.
    const struct {
        std::string bytes, expected;
    } refused[] = {
        {fixture("blank-map.ttf"), "the font couldn't be read: Fixture Blank Regular maps no characters"},
        {fixture("bad-name.ttf"), "the font couldn't be read: no face with a family name"},
        {"typ1" + std::string(20, '\0'), "the font couldn't be read: not a valid OpenType file"},
        {std::string("\0\1\0\0", 4), "the font couldn't be read: not a valid OpenType file"},
    };
    for (const auto& r : refused) {
        auto got = db->install_font("x.ttf", r.bytes);
        ASSERT_FALSE(got.ok());
        EXPECT_EQ(got.error().text(), r.expected);
    }
    EXPECT_EQ(db->user_fonts().size(), 3u);
    // The three successful installs account for the whole rise; the refused files and the
    // duplicates add nothing.
    EXPECT_EQ(db->generation_value(), g0 + 3);
}

TEST(UserFonts, AFileBringsAtMost256Faces) {
    auto db = FontDb::with_font_dirs({});
    auto over = db->install_font("many.ttc", fixture("many-257.ttc"));
    ASSERT_FALSE(over.ok());
    EXPECT_EQ(over.error().text(), "the font couldn't be read: more than 256 faces");
    auto at = db->install_font("many.ttc", fixture("many-256.ttc"));
    ASSERT_TRUE(at.ok()) << at.error().text();
    // Faces of one file are not weighed against each other.
    EXPECT_EQ(at.value().font.faces.size(), 256u);
    // A family is listed once however many faces share it.
    EXPECT_EQ(at.value().font.families(), std::vector<std::string>{"Fixture Many"});
}

TEST(UserFonts, RemovalTakesWholeFilesAndOnlyAddedOnes) {
    auto db = FontDb::with_font_dirs({});
    ASSERT_TRUE(db->install_font("user.ttf", fixture("user.ttf")).ok());
    ASSERT_TRUE(db->install_font("pair.ttc", fixture("pair.ttc")).ok());
    // Taken after both installs, so the drop measured at the end is one face from user.ttf and two
    // from pair.ttc.
    const size_t faces = db->loaded_faces().size();
    const uint64_t g = db->generation_value();

    auto none = db->remove_user_font("Source Sans 3");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(none.error().text(), "\"Source Sans 3\" isn't a font you added");
    // The name is quoted in the message with its quotes and newline escaped, which keeps the error
    // on one line.
    EXPECT_EQ(db->remove_user_font("My \"Font\"\n").error().text(),
              "\"My \\\"Font\\\"\\n\" isn't a font you added");
    EXPECT_EQ(db->generation_value(), g);

    // By a PostScript name: the face's whole file goes.
    auto gone = db->remove_user_font("FixtureUser-Regular");
    ASSERT_TRUE(gone.ok());
    ASSERT_EQ(gone.value().size(), 1u);
    EXPECT_EQ(gone.value()[0].file, "user.ttf");
    // By one family of a collection: both of its faces go.
    auto both = db->remove_user_font("fixture oldos2");
    ASSERT_TRUE(both.ok());
    EXPECT_EQ(both.value()[0].faces.size(), 2u);
    EXPECT_TRUE(db->user_fonts().empty());
    EXPECT_EQ(db->loaded_faces().size(), faces - 3);
    // One step per successful removal, though the second took two faces.
    EXPECT_EQ(db->generation_value(), g + 2);
    // face() still returns a face for a family that is gone, so the check is that it belongs to
    // another family.
    EXPECT_NE(db->face("Fixture User", "Regular")->family, "Fixture User");
}

TEST(UserFonts, TheHostsFolderKeepsThemBetweenRuns) {
    // The "fonts" folder itself is not created here; the first database is given a path that has
    // yet to be made.
    const fs::path dir = fx::fresh_dir("user-folder") / "fonts";
    {
        // The inner scope destroys this database before the next one opens the folder, so the
        // second can know the font only from disk.
        auto db = FontDb::with_font_dirs({});
        EXPECT_EQ(db->set_user_font_dir(dir), 0u);
        auto added = db->install_font("/downloads/User Face.woff", fixture("plain.woff"));
        ASSERT_TRUE(added.ok());
        EXPECT_FALSE(added.value().note);
        ASSERT_TRUE(added.value().font.path);
        EXPECT_EQ(*added.value().font.path, dir / "User Face.ttf");
        // The stored file holds the unpacked font, not the WOFF that was handed in, which is why
        // it ends in .ttf.
        EXPECT_EQ(fx::read_file(dir / "User Face.ttf"), *user::decode_font_file(fixture("plain.woff")));
        EXPECT_EQ(db->user_fonts()[0].path, added.value().font.path);
    }
    // Neither file is a finished font, so the next load must count 1. Each temporary stream closes
    // at the end of its statement, so the contents are on disk by then.
    std::ofstream(dir / "notes.txt") << "not a font";
    std::ofstream(dir / ".half.ttf.part") << "unfinished";
    {
        auto db = FontDb::with_font_dirs({});
        EXPECT_EQ(db->set_user_font_dir(dir), 1u);
        ASSERT_EQ(db->user_fonts().size(), 1u);
        EXPECT_EQ(db->user_fonts()[0].file, "User Face.ttf");
        EXPECT_EQ(db->face("Fixture Plain", "Regular")->family, "Fixture Plain");
        // A file of the same name already in the folder: the stored copy is numbered.
        std::ofstream(dir / "Bold.ttf") << "taken";
        auto bold = db->install_font("Bold.ttf", fixture("plain-bold.ttf"));
        ASSERT_TRUE(bold.ok());
        EXPECT_EQ(bold.value().font.file, "Bold-2.ttf");
        // Both stored files carry the family "Fixture Plain", so one call deletes both. "Bold.ttf"
        // stays because the database never added it.
        ASSERT_TRUE(db->remove_user_font("Fixture Plain").ok());
        EXPECT_FALSE(fs::exists(dir / "User Face.ttf"));
        EXPECT_FALSE(fs::exists(dir / "Bold-2.ttf"));
        EXPECT_TRUE(fs::exists(dir / "Bold.ttf"));
    }
    // A folder that cannot be made: the font serves this run only.
    const fs::path blocked = fx::fresh_dir("user-blocked") / "file";
    std::ofstream(blocked) << "x";
    auto db = FontDb::with_font_dirs({});
    // The return value is not looked at: the failure shows up in the note of the next install,
    // which still succeeds.
    db->set_user_font_dir(blocked / "fonts");
    auto added = db->install_font("user.ttf", fixture("user.ttf"));
    ASSERT_TRUE(added.ok());
    ASSERT_TRUE(added.value().note);
    // Only the start is compared, since the reason after the colon depends on the system.
    EXPECT_TRUE(added.value().note->starts_with("added for this session only: couldn't store it in " +
                                                (blocked / "fonts").string() + ": "))
        << *added.value().note;
    EXPECT_FALSE(added.value().font.path);
    EXPECT_EQ(db->face("Fixture User", "Regular")->family, "Fixture User");
}
