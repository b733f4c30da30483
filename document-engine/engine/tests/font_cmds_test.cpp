// The font commands through the session: fonts added to the process-wide
// font database from data or a file, listed and removed.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "file/document_fonts.hpp"
#include "jsonkit/write.hpp"
#include "scribola_fonts/fontdb.hpp"
#include "scribola_engine/objects.hpp"
#include "scribola_engine/session.hpp"
#include "file_support.hpp"
#include "font_support.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace font_cmds_test {

using scribola_doc::Document;
using scribola_engine::session::Session;
using support::J;

// Folds success and failure into one string, the result as JSON or the error text, so that a table
// row can expect either.
std::string outcome(Session& s, std::string_view id, const jsonkit::Value& args) {
    auto r = s.run(id, args);
    return r.ok() ? jsonkit::to_string(r.value()) : r.error().text();
}


TEST(FontCommands, ArgumentsAndRefusals) {
    test_peer::TempDir dir("font-args");
    // A real font file, so the row that pairs it with bad base64 shows that broken "data" is an
    // error and does not fall back to a usable "path".
    const std::string font = font_support::make_font(dir.path(), "Engine Refused Face").string();
    const std::string missing = (dir.path() / "missing.ttf").string();
    // With no usable source, as with no arguments or a "path" that isn't a string, `font.add` asks
    // the interface to open a dialog and answers pending. A "url" is refused even when "data"
    // comes with it. The family name is trimmed before it is checked, so blanks alone count as
    // missing.
    const struct {
        std::string id, args, expected;
    } cases[] = {
        {"font.add", "{}", R"({"pending":true})"},
        {"font.add", R"({"path": 5})", R"({"pending":true})"},
        {"font.add", R"({"url": "https://fonts.example/x.ttf", "data": "AAEAAA=="})",
         R"(adding a font from a link isn't available yet: download the font file and add it with {"path"} or {"data"})"},
        {"font.add", R"({"data": "not base64!", "path": ")" + font + "\"}", "bad parameters: bad base64 data"},
        {"font.add", R"({"data": "R0lGODlh"})", "not a font file (TrueType, OpenType, TTC, WOFF or WOFF2)"},
        {"font.add", R"({"data": ""})", "the font file is empty"},
        {"font.add", R"({"path": ")" + missing + "\"}", missing + ": No such file or directory"},
        {"font.loadSystem", R"({"anything": 1})", R"({"pending":true})"},
        {"font.remove", R"({"family": "   "})", "bad parameters: family is required"},
        {"font.remove", "[]", "bad parameters: family is required"},
        {"font.remove", R"({"family": " Never Added "})", "\"Never Added\" isn't a font you added"},
    };
    Session s(Document::from_text("x"));
    // Without this, the missing file would be refused because of the session's path rule, before
    // the system's own error could show.
    s.allow_host_paths = true;
    s.last_error = "before";
    for (const auto& c : cases)
        EXPECT_EQ(outcome(s, c.id, J(c.args)), c.expected) << c.id << " " << c.args;
    std::string queued;
    for (const auto& r : s.ui_requests)
        queued += jsonkit::to_string(r);
    // Only the three pending rows queue a request, in the order they ran; the refused ones leave
    // nothing behind.
    EXPECT_EQ(queued, R"({"open":"addFont"}{"open":"addFont"}{"open":"loadSystemFonts"})");

    // Base64 is measured before it is decoded.
    const std::string huge(69905072, 'A');
    // The 69905072 characters stand for 69905072 / 4 * 3 = 52428804 bytes, four more than 50 *
    // 1024 * 1024 = 52428800.
    EXPECT_EQ(outcome(s, "font.add", jsonkit::Value(jsonkit::Object{{"data", huge}})),
              "the font file is larger than 50 MB");
}

TEST(FontCommands, AddListAndRemoveThroughTheSession) {
    test_peer::TempDir dir("font-cmds");
    const std::filesystem::path font = font_support::make_font(dir.path(), "Engine Added Face");
    Session s(Document::from_text("Text in the added face"));
    (void)s.layout();
    // There must be a cached layout first, or the check below that adding a font drops it would
    // prove nothing.
    ASSERT_TRUE(s.cached_layout.has_value());

    // "data" wins over "path"; without "name" the font is called "font".
    const std::string data = scribola_engine::cmd::insert::base64_encode(test_peer::read_file(font));
    // The path names no real file and this session may not read host paths, yet the call succeeds,
    // so "path" is not looked at once "data" is given.
    auto added = s.run("font.add", jsonkit::Value(jsonkit::Object{{"data", data}, {"path", "/nowhere.ttf"}}));
    ASSERT_TRUE(added.ok()) << added.error().text();
    EXPECT_EQ(jsonkit::to_string(added.value()),
              R"({"file":"font.ttf","families":["Engine Added Face"],)"
              R"("faces":[{"family":"Engine Added Face","style":"Regular"}],"path":null})");
    // `last_error` carries the notice of a success as well.
    EXPECT_EQ(s.last_error, "Added Engine Added Face");
    EXPECT_FALSE(s.cached_layout.has_value());
    // Another session meets the font too: the database is the process's.
    Session other(Document::from_text("y"));
    // A font file on the disk only where the session lets commands read it.
    EXPECT_EQ(outcome(other, "font.add", file_support::path_args(font)), "bad parameters: `path` can't be used here");
    // With paths allowed, the same call gets as far as the database and finds the face that the
    // first session added from "data".
    other.allow_host_paths = true;
    EXPECT_EQ(outcome(other, "font.add", file_support::path_args(font)), "already available: Engine Added Face");

    // Only a boolean true asks for all families; the string "yes" is treated as if "all" had not
    // been given.
    const std::string listed = outcome(s, "font.list", J(R"({"all": "yes"})"));
    EXPECT_NE(listed.find(R"({"file":"font.ttf","families":["Engine Added Face"])"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("\"families\":[\"Engine Added Face\"]}"), std::string::npos);
    auto all = s.run("font.list", J(R"({"all": true})"));
    ASSERT_TRUE(all.ok());
    const auto& o = *all.value().as_object();
    // The members are checked by position, so their order in the result matters as well as their
    // names.
    ASSERT_EQ(o.size(), 3u);
    EXPECT_EQ(o.begin()->first, "fonts");
    EXPECT_EQ((o.begin() + 1)->first, "folder");
    EXPECT_EQ((o.begin() + 2)->first, "families");
    EXPECT_NE(jsonkit::to_string((o.begin() + 2)->second).find("\"Engine Added Face\""), std::string::npos);

    (void)s.layout();
    // The family is matched after trimming and without regard to case. The layout was built again
    // just before, so that dropping it can be seen here too.
    EXPECT_EQ(outcome(s, "font.remove", J(R"({"family": " engine added face "})")),
              R"({"removed":[{"file":"font.ttf","families":["Engine Added Face"],)"
              R"("faces":[{"family":"Engine Added Face","style":"Regular"}],"path":null}]})");
    // The notice repeats the name as typed, trimmed, and not in the font's own spelling.
    EXPECT_EQ(s.last_error, "Removed engine added face");
    EXPECT_FALSE(s.cached_layout.has_value());
    EXPECT_EQ(outcome(s, "font.list", support::NONE).find("Engine Added Face"), std::string::npos);
}

TEST(DocumentFonts, ThoseThatDecodeJoinTheFontDatabaseUnderTheirNames) {
    test_peer::TempDir dir("document-fonts");
    const std::string bytes = test_peer::read_file(font_support::make_font(dir.path(), "Carried Face"));
    auto& db = scribola_fonts::fontdb::init_system_db();
    // The database is shared by the whole process and other tests may have changed it, so the
    // checks compare with this starting value and not with a fixed number.
    const std::uint64_t generation = db.generation_value();
    namespace containers = scribola_engine::io::containers;
    // Fonts that don't decode are skipped and not counted, and the generation stays put when
    // nothing was added.
    EXPECT_EQ(containers::add_document_fonts({{"Broken", "not a font"}, {"Empty", ""}}), 0u);
    EXPECT_EQ(db.generation_value(), generation);
    // Under the name the document gives, when the face's own names differ.
    EXPECT_EQ(containers::add_document_fonts({{"Broken", "junk"}, {"Carried Alias", bytes}}), 1u);
    // The junk entry does not keep the good one after it from being added, and the call moves the
    // generation by one.
    EXPECT_EQ(db.generation_value(), generation + 1);
    // The face's own family is "Carried Face", but it is stored and found under the document's
    // name for it.
    EXPECT_EQ(db.face("Carried Alias", "Regular")->family, "Carried Alias");
    // Carried again, by the next document: nothing new.
    EXPECT_EQ(containers::add_document_fonts({{"Carried Alias", bytes}}), 0u);
    // A repeat under the same name adds nothing, so the generation does not move again.
    EXPECT_EQ(db.generation_value(), generation + 1);
}

} // namespace font_cmds_test
