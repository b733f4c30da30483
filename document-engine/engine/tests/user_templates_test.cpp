// The personal templates that File › New lists, through the session.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core_zip/zip.hpp"
#include "jsonkit/write.hpp"
#include "scribola_engine/file_access.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace user_templates_test {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_engine::session::Session;
using support::J;

// A package of nothing but core properties that carry the title.
void write_template(const fs::path& p, const std::string& title) {
    // The helper returns void, so a failed ASSERT here leaves just the helper; the calling test
    // carries on without this template on disk.
    core_zip::Writer zip;
    ASSERT_TRUE(zip.add("docProps/core.xml",
                        "<?xml version=\"1.0\"?><cp:coreProperties "
                        "xmlns:cp=\"http://schemas.openxmlformats.org/package/2006/metadata/"
                        "core-properties\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                        "<dc:title>" + title + "</dc:title></cp:coreProperties>")
                    .ok());
    ASSERT_TRUE(zip.finish().ok());
    fs::create_directories(p.parent_path());
    test_peer::write_file(p, zip.take());
}

// An empty file is no zip package, so no title can be read from it. The listing still has to show
// it, under its label and with a null title.
void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    test_peer::write_file(p, "");
}

// The failure is an EXPECT because gtest's ASSERT does a bare return, which does not compile in a
// function that returns a value.
jsonkit::Value list(Session& s, const std::string& args) {
    auto r = s.run("file.listTemplates", J(args));
    EXPECT_TRUE(r.ok()) << args << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? r.value() : jsonkit::Value();
}

// The JSON writer quotes the path, so a backslash or quote in it still gives valid arguments.
std::string dir_args(const fs::path& p) {
    return jsonkit::to_string(jsonkit::Value(jsonkit::Object{{"dir", p.string()}}));
}

// "category/label (title)" of every listed template, one a line.
std::string shown(const jsonkit::Value& out) {
    std::string lines;
    for (const jsonkit::Value& t : out.get("templates")->get_array()) {
        lines += t.get("category")->get_string() + "/" + t.get("label")->get_string();
        // A null title adds no parentheses, so "/a" stands for an untitled template at the top of
        // the folder, where the category is empty.
        if (const std::string* title = t.get("title")->as_string())
            lines += " (" + *title + ")";
        lines += "\n";
    }
    return lines;
}

TEST(PersonalTemplates, FolderTextsThatAreRefused) {
    test_peer::TempDir dir("templates-refused");
    // This folder is not created, so its row gets past the checks on the text and fails on the
    // lookup.
    const std::string missing = (dir.path() / "missing").string();
    // The error is compared as a whole. The row with spaces around Templates/mine expects them
    // gone from the message, and the raw literal with four backslashes is JSON for a path that
    // starts with two.
    struct Case {
        std::string args, error;
    } cases[] = {
        {"{}", "bad parameters: give `dir`: no user templates folder is saved"},
        {R"({"dir": null})", "bad parameters: give `dir`: no user templates folder is saved"},
        {R"({"dir": 5})", "bad parameters: `dir` must be a folder path"},
        {R"({"dir": "   "})", "bad parameters: `dir` is empty"},
        {R"({"dir": " Templates/mine "})", "bad parameters: `dir`: Templates/mine isn't a full path"},
        {R"({"dir": "\\\\server\\templates"})",
         "bad parameters: templates aren't listed from a network folder"},
        {R"({"dir": "//server/templates"})",
         "bad parameters: templates aren't listed from a network folder"},
        {R"({"dir": "/tmp/a\u001fb"})", "bad parameters: `dir` isn't a folder path"},
        {R"({"dir": ")" + missing + R"("})", "no folder at " + missing},
    };
    for (const Case& c : cases) {
        TEST_ROW(cases, c);
        // Each row gets its own session with no templates folder set, which the rows without a
        // usable `dir` rely on for their message.
        Session s(Document::from_text(""));
        auto r = s.run("file.listTemplates", J(c.args));
        ASSERT_FALSE(r.ok()) << c.args;
        EXPECT_EQ(r.error().text(), c.error) << c.args;
    }
}

TEST(PersonalTemplates, TemplatesByCategoryWithTheirLabelsAndTitles) {
    test_peer::TempDir dir("templates-listed");
    const fs::path& d = dir.path();
    // The tab in the stored title is expected back as a single space.
    write_template(d / "Report.dotx", "Quarterly\treport");
    // This shares its name, case aside, with Report.dotx in the same folder, so both labels keep
    // their extensions. Report.dotx under letters has no such twin there and is listed as plain
    // Report.
    touch(d / "report.DOTM");
    // Both extensions come off, giving the label "a"; the space before the extension in the next
    // name goes too, giving "Plain".
    touch(d / "a.dotx.dotm");
    touch(d / "Plain .dotx");
    for (const char* skipped : {".hidden.dotx", "~$Memo.dotx", "Old.dot", "notes.docx", ".dotx"})
        touch(d / skipped);
    write_template(d / "letters/Report.dotx", "Letter");
    touch(d / "Memos/report.dotx");
    // Categories go one level deep: a template in a folder within a category is left out, as is
    // one in a folder whose name starts with a dot.
    touch(d / "Memos/deeper/Inner.dotx");
    touch(d / ".cache/Hidden.dotx");
    // A folder with a template's extension must not be taken for a template; being empty, it adds
    // nothing as a category either.
    fs::create_directories(d / "Folder.dotx");

    Session s(Document::from_text(""));
    // The path is sent with two spaces before it and one after. The folder is still found, while
    // the answer's `dir` repeats the text as it was given.
    auto out = list(s, R"({"dir": "  )" + d.string() + R"( "})");
    EXPECT_EQ(out.get("dir")->get_string(), "  " + d.string() + " ");
    // The order ignores case: "letters" comes before "Memos", although a capital M sorts before a
    // small l by byte value.
    EXPECT_EQ(shown(out), "/a\n"
                          "/Plain\n"
                          "/report.DOTM\n"
                          "/Report.dotx (Quarterly report)\n"
                          "letters/Report (Letter)\n"
                          "Memos/report\n");
    EXPECT_EQ(jsonkit::to_string(*out.get("truncated")), "false");
    const jsonkit::Value& first = out.get("templates")->get_array()[0];
    EXPECT_EQ(first.get("path")->get_string(), (d / "a.dotx.dotm").string());
    EXPECT_EQ(jsonkit::to_string(*first.get("title")), "null");
    const std::string modified = first.get("modified")->get_string();
    // The time depends on the run, so just its shape is checked: YYYY-MM-DDThh:mm:ssZ has 20
    // characters.
    EXPECT_EQ(modified.size(), 20u) << modified;
    EXPECT_EQ(modified.back(), 'Z');
}

TEST(PersonalTemplates, TheListingIsBounded) {
    test_peer::TempDir dir("templates-bounded");
    // One folder more than the 64 that are listed, with one file each so that the templates count
    // the folders. Zero padding makes name order number order: c00 to c63 stay and c64 is dropped.
    for (int i = 0; i < 65; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "c%02d", i);
        touch(dir.path() / "folders" / name / "t.dotx");
    }
    // Likewise one file over the limit of 500, all directly in the folder: t000 to t499 are listed
    // and t500 is not.
    for (int i = 0; i < 501; ++i) {
        char name[24];
        std::snprintf(name, sizeof name, "t%03d.dotx", i);
        touch(dir.path() / "files" / name);
    }
    Session s(Document::from_text(""));
    auto folders = list(s, dir_args(dir.path() / "folders"));
    EXPECT_EQ(jsonkit::to_string(*folders.get("truncated")), "true");
    const auto& listed = folders.get("templates")->get_array();
    // This has to stop the test on a mismatch, as back() on an empty list is undefined.
    ASSERT_EQ(listed.size(), 64u);
    EXPECT_EQ(listed.back().get("category")->get_string(), "c63");

    auto files = list(s, dir_args(dir.path() / "files"));
    EXPECT_EQ(jsonkit::to_string(*files.get("truncated")), "true");
    ASSERT_EQ(files.get("templates")->get_array().size(), 500u);
    EXPECT_EQ(files.get("templates")->get_array().back().get("label")->get_string(), "t499");
}

// Bytes this process has asked the kernel to read so far, or none where the
// kernel keeps no such count.
std::optional<std::uint64_t> bytes_read_so_far() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    // Each line is a name with its colon and a number, so the two extractions stay in step. If the
    // file cannot be opened, the first one fails and the loop is skipped.
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return std::nullopt;
}

TEST(PersonalTemplates, TheTitleReadLeavesTheRestOfThePackageUnread) {
    test_peer::TempDir dir("templates-title-read");
    const fs::path path = dir.path() / "Big.dotx";
    core_zip::Writer zip;
    ASSERT_TRUE(zip.add("docProps/core.xml",
                        "<cp:coreProperties xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                        "<dc:title> Big </dc:title></cp:coreProperties>")
                    .ok());
    // 16 MiB, stored uncompressed below, since a run of one letter would deflate to almost nothing
    // and reading the whole file would not show.
    const std::size_t padding = 16u << 20;
    ASSERT_TRUE(
        zip.add("word/media/padding.bin", std::string(padding, 'x'), core_zip::Method::Stored)
            .ok());
    ASSERT_TRUE(zip.finish().ok());
    test_peer::write_file(path, zip.take());
    // The exact size serves as the limit, so a file right at the limit must still give its title.
    const auto size = static_cast<std::uint64_t>(fs::file_size(path));

    const auto before = bytes_read_so_far();
    EXPECT_EQ(scribola_engine::io::package_title(path.string(), size, 65536),
              std::optional<std::string>("Big"));
    const auto after = bytes_read_so_far();
    if (before && after) {
        // The bound is 1 MiB, far above what the title needs and far below the padding. The count
        // also takes in the small read of /proc itself.
        EXPECT_LT(*after - *before, padding / 16) << "the whole package was read";
    }
    // One byte over the largest file: nothing.
    EXPECT_FALSE(scribola_engine::io::package_title(path.string(), size - 1, 65536));
}

TEST(PersonalTemplates, TitlesAreTrimmedOfAnyWhiteSpace) {
    // The stored texts use a no-break space and an em space besides ASCII blanks. A title of
    // nothing but white space counts as no title, not as an empty one.
    struct Case {
        const char* stored;
        std::optional<std::string> title;
    } cases[] = {
        {"\u00A0Letter\u2003", "Letter"},
        {"\u00A0\u00A0", std::nullopt},
        {" \t ", std::nullopt},
    };
    test_peer::TempDir dir("templates-title-trim");
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // Every row writes to the same path, so each package replaces the one before.
        const fs::path path = dir.path() / "T.dotx";
        core_zip::Writer zip;
        ASSERT_TRUE(zip.add("docProps/core.xml",
                            std::string("<cp:coreProperties xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
                                        "<dc:title>") +
                                c.stored + "</dc:title></cp:coreProperties>")
                        .ok());
        ASSERT_TRUE(zip.finish().ok());
        test_peer::write_file(path, zip.take());
        EXPECT_EQ(scribola_engine::io::package_title(path.string(), 1u << 20, 65536), c.title);
    }
}

TEST(PersonalTemplates, TheFolderFromTheOptionsOrTheAppsOwn) {
    test_peer::TempDir dir("templates-saved");
    touch(dir.path() / "chosen/Chosen.dotx");
    touch(dir.path() / "own/Own.dotx");
    Session s(Document::from_text(""));
    // With neither `dir` nor a saved option, this folder is the one listed.
    s.own_templates_dir = (dir.path() / "own").string();
    EXPECT_EQ(shown(list(s, "{}")), "/Own\n");
    ASSERT_TRUE(s.run("file.options", J(R"({"userTemplatesFolder": ")" +
                                        (dir.path() / "chosen").string() + R"("})"))
                    .ok());
    // The session's own folder is still set, so this shows that the saved option outranks it and
    // that a null `dir` counts as left out.
    auto out = list(s, R"({"dir": null})");
    EXPECT_EQ(shown(out), "/Chosen\n");
    EXPECT_EQ(out.get("dir")->get_string(), (dir.path() / "chosen").string());
}

TEST(PersonalTemplates, AnAutomationListsOnlyInsideItsReadRoot) {
    test_peer::TempDir dir("templates-roots");
    // Both folders exist and hold a template, so the second listing cannot fail for want of a
    // folder.
    touch(dir.path() / "granted/Mine.dotx");
    touch(dir.path() / "other/Theirs.dotx");
    namespace file_access = scribola_engine::file_access;
    auto roots = file_access::resolved_roots((dir.path() / "granted").string(), std::nullopt);
    ASSERT_TRUE(roots.ok()) << roots.error();
    // The scope needs a name: a temporary would be destroyed at the end of this statement, before
    // the listings run.
    file_access::ScopedRoots scope(std::make_shared<file_access::AutomationRoots>(roots.value()));
    Session s(Document::from_text(""));
    EXPECT_EQ(shown(list(s, dir_args(dir.path() / "granted"))), "/Mine\n");
    auto refused = s.run("file.listTemplates", J(dir_args(dir.path() / "other")));
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, scribola_engine::cmd::CmdError::Kind::Failed);
    // The refusal must not borrow the wording for a missing folder, since this one is there.
    EXPECT_EQ(refused.error().text().find("no folder"), std::string::npos);
}

} // namespace user_templates_test
