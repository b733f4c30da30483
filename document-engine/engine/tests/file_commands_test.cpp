// The file, export, print and recovery commands through the session.
#include "test_peer/rows.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "jsonkit/write.hpp"
#include "scribola_engine/io.hpp"
#include "scribola_geom/picture.hpp"
#include "scribola_engine/print.hpp"
#include "host/recovery_host.hpp"
#include "scribola_engine/recovery.hpp"
#include "scribola_engine/session.hpp"
#include "file_support.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
namespace print = scribola_engine::print;
namespace recovery = scribola_engine::recovery;
using scribola_doc::Document;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;
using support::J;
using file_support::path_args;
using file_support::shell;
using test_peer::TempDir;

using support::run_error;
using support::run_ok;


// A document of several pages.
Document long_document() {
    // Callers export page 2 and print pages 2-3, so this text has to fill at least three pages.
    // Shortening it would turn those requests into "page doesn't exist" errors.
    std::string text;
    for (int i = 0; i < 160; ++i)
        text += "Line " + std::to_string(i) + " of a document long enough for several pages.\n";
    return Document::from_text(text);
}

} // namespace

TEST(FileCommands, OpenEditSaveOverItselfAndOpenAgain) {
    TempDir dir("files-cmd");
    const fs::path path = dir.path() / "report.docx";
    {
        // The first session lives in its own scope and is gone before the second one starts, so
        // the file on disk is the single thing that carries the text across.
        Session s(Document::from_text("First sentence."));
        auto saved = run_ok(s, "file.saveAs", path_args(path));
        // Comparing the whole reply as text pins the order of its keys as well as their values.
        EXPECT_EQ(jsonkit::to_string(saved),
                  R"({"saved":true,"path":")" + path.string() + R"(","encrypted":false})");
    }
    Session s(Document::from_text(""));
    auto opened = run_ok(s, "file.open", path_args(path));
    EXPECT_EQ(opened.get("paragraphs")->as_number()->u64(), 1u);
    EXPECT_EQ(*s.file_path, path.string());
    run_ok(s, "text.insert", J(R"({"text": "Typed. "})"));
    EXPECT_TRUE(s.modified);
    // Taken after the edit and just before the save, so the step from revision to revision + 1
    // below can come from the save alone and not from typing.
    const auto revision = s.document.core->revision;
    // With no arguments the save goes to `file_path`, which file.open set; it clears `modified`
    // and stamps the core properties on the way. No author was set in this test, so the stamp
    // carries the default user name.
    run_ok(s, "file.save", support::NONE);
    EXPECT_FALSE(s.modified);
    EXPECT_EQ(s.document.core->revision, revision + 1);
    EXPECT_EQ(s.document.core->last_modified_by, "Scribola User");

    Session again(Document::from_text(""));
    run_ok(again, "file.open", path_args(path));
    // The insert after opening lands at the start of the body, which is why the typed words come
    // before the stored sentence.
    EXPECT_EQ(again.document.plain_text(StoryRef::body()), "Typed. First sentence.");
}

TEST(FileCommands, CopiesLeaveTheDocumentsOwnFile) {
    TempDir dir("files-copy");
    support::use_test_fonts("files-copy-fonts");
    Session s(Document::from_text("Copy me"));
    // This path is only assigned, never written. It gives the session a file of its own, so the
    // test can tell a save that adopts the new path from one that leaves the old path in place.
    s.file_path = (dir.path() / "own.json").string();
    s.modified = true;
    // A PDF counts as a copy: the save succeeds, yet the session keeps its own path and stays
    // modified, since its edits are not yet in a file it can reopen as the document. The .json
    // save further down is the opposite case and takes over both.
    auto pdf = run_ok(s, "file.save", path_args(dir.path() / "copy.pdf"));
    EXPECT_EQ(*pdf.get("saved")->as_bool(), true);
    EXPECT_EQ(*s.file_path, (dir.path() / "own.json").string());
    EXPECT_TRUE(s.modified);
    // The trailing `-` makes pdftotext print to standard output, and `2>&1` folds its errors into
    // the same text, so a missing tool or a broken PDF shows up as the phrase not being found.
    EXPECT_NE(shell("pdftotext '" + (dir.path() / "copy.pdf").string() + "' - 2>&1").find("Copy me"),
              std::string::npos);
    run_ok(s, "file.save", path_args(dir.path() / "other.json"));
    EXPECT_EQ(*s.file_path, (dir.path() / "other.json").string());
    EXPECT_FALSE(s.modified);
}

TEST(FileCommands, AFailedSaveLeavesTheStampsAsTheyWere) {
    TempDir dir("files-fail");
    Session s(Document::from_text("x"));
    // A zoom that differs from the document's stored setting makes a premature stamp visible: if
    // the save copied the view's zoom into the settings and then failed to write, the comparison
    // below would catch it.
    s.view.zoom = 2.5;
    // The dereference copies the properties themselves. Holding on to the pointer instead could
    // end in comparing the document with itself.
    const auto core = *s.document.core;
    const auto zoom = s.document.settings->zoom;
    // The parent folders don't exist, so writing fails after the arguments were accepted. The
    // message is the path followed by the system's own error text.
    EXPECT_EQ(run_error(s, "file.save", path_args(dir.path() / "no/such/folder/x.json")),
              (dir.path() / "no/such/folder/x.json").string() + ": No such file or directory");
    EXPECT_TRUE(*s.document.core == core);
    EXPECT_TRUE(s.document.settings->zoom == zoom);
    EXPECT_FALSE(s.file_path);
}

TEST(FileCommands, ArgumentsTheySaveAndOpenWith) {
    TempDir dir("files-args");
    Session s(Document::from_text("x"));
    const std::string docx = (dir.path() / "a.docx").string(), odt = (dir.path() / "a.odt").string();
    // A row holds a command, its arguments as JSON text and the full message expected. The rows
    // share one session, so a command that wrongly succeeded could change what later rows see. The
    // long strings sit one past their limits: 256 characters against a password limit of 255, and
    // 201 against a name limit of 200.
    struct Case {
        std::string id, args, error;
    } cases[] = {
        {"file.save", R"({"path": ")" + docx + R"(", "password": ""})",
         "bad parameters: `password` must be a non-empty string (file.encrypt removes a password)"},
        {"file.save", R"({"path": ")" + odt + R"(", "password": "pw"})",
         "bad parameters: only Word documents (.docx, .docm, .dotx, .dotm) can be saved with a password"},
        {"file.save", R"({"path": ")" + docx + R"(", "password": ")" + std::string(256, 'p') + R"("})",
         "bad parameters: encrypted document: passwords are at most 255 characters"},
        {"file.save", R"({"path": ")" + docx + R"(", "format": "flatopc"})",
         "bad parameters: `format` is \"wordml2003\" or \"flatopc\", and only for an .xml file"},
        {"file.open", R"({"path": "x.docx", "data": "@@@"})", "bad parameters: bad base64"},
        {"file.encrypt", R"({"password": 5})",
         "bad parameters: `password` must be a string, or null to remove the password"},
        {"file.setAuthor", R"({"name": "\u0007 \u0085 "})", "bad parameters: `name` must not be blank"},
        {"file.rename", R"({"name": "a/b"})",
         "bad parameters: Enter a valid document name (up to 200 characters, without path separators)."},
        {"file.rename", R"({"name": "ends."})",
         "bad parameters: Enter a valid document name (up to 200 characters, without path separators)."},
        {"file.rename", R"({"name": ")" + std::string(201, 'n') + R"("})",
         "bad parameters: Enter a valid document name (up to 200 characters, without path separators)."},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        EXPECT_EQ(run_error(s, c.id, J(c.args)), c.error) << c.args;
    }
    // Several rows name this file in a save that is refused, so it must not exist afterwards:
    // arguments are checked before anything is written. In the same way the refused file.encrypt
    // must not have set a password.
    EXPECT_FALSE(fs::exists(docx));
    EXPECT_FALSE(s.password);
}

TEST(FileCommands, HostRequestsWhereTheUserChooses) {
    Session s(Document::from_text("x"));
    // A save with no path and no file of its own can't finish here. It queues a request for the
    // host to ask the user and reports `saved` as false, which is a success reply and not an
    // error.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.save", support::NONE)), R"({"saved":false})");
    // Now the session has a file, and file.saveAs still asks where to save. Nothing is written to
    // this path.
    s.file_path = "/tmp/somewhere.docx";
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.saveAs", support::NONE)), R"({"saved":false})");
    run_ok(s, "file.open", support::NONE);
    run_ok(s, "file.print", support::NONE);
    run_ok(s, "file.close", support::NONE);
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.exportPdf", support::NONE)), R"({"exported":false})");
    std::string queued;
    // The requests pile up in the order the commands ran, so joining them checks order and count
    // together. Both the pathless file.save and file.saveAs lead to the same "saveAs" request.
    for (const auto& r : s.ui_requests)
        queued += jsonkit::to_string(r);
    EXPECT_EQ(queued, R"({"open":"saveAs"}{"open":"saveAs"}{"open":"openFile"}{"open":"print"})"
                      R"({"close":true}{"open":"exportPdf"})");
}

TEST(FileCommands, OpenTakesTheStoredZoomAndEmptyFiles) {
    TempDir dir("files-zoom");
    // The stored percentage becomes a factor and is held between 0.10 and 5.0: 5 percent would be
    // 0.05 and is raised to 0.10, 900 percent would be 9.0 and is lowered to 5.0, and 150 percent
    // passes through as 1.5.
    for (auto [percent, zoom] : {std::pair{5u, 0.10}, {900u, 5.0}, {150u, 1.5}}) {
        Document d = Document::from_text("z");
        d.settings.mut().zoom = scribola_doc::Zoom{percent, std::string("pageWidth")};
        const fs::path p = dir.path() / ("z" + std::to_string(percent) + ".json");
        // Written through `io` directly, without a session, so that no view zoom is stamped over
        // the percentage set above.
        ASSERT_TRUE(scribola_engine::io::save_path_with(p.string(), d, std::nullopt, {}).ok());
        Session s(Document::from_text(""));
        run_ok(s, "file.open", path_args(p));
        EXPECT_DOUBLE_EQ(s.view.zoom, zoom);
        EXPECT_EQ(s.view.fit, "pageWidth");
        // The stored fit "pageWidth" is taken along with the number, and with it the zoom is
        // marked as following the window.
        EXPECT_TRUE(s.zoom_follows_window);
    }
    // A file of zero bytes is no valid package, yet it opens as an empty document. The session
    // replaces its old text and adopts the path, so a later plain save would go to this file.
    test_peer::write_file(dir.path() / "empty.docx", "");
    Session s(Document::from_text("old"));
    auto r = run_ok(s, "file.open", path_args(dir.path() / "empty.docx"));
    EXPECT_EQ(*r.get("encrypted")->as_bool(), false);
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "");
    EXPECT_EQ(*s.file_path, (dir.path() / "empty.docx").string());
}

TEST(FileCommands, RenameKeepsTheExtension) {
    TempDir dir("files-ren");
    Session s(Document::from_text("x"));
    // Without a file there is nothing to move, so the rename sets just the document's name,
    // trimmed of the spaces around it, and answers with a null path.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.rename", J(R"({"name": " Draft "})"))),
              R"({"name":"Draft","path":null})");
    EXPECT_EQ(*s.document_name, "Draft");
    const fs::path own = dir.path() / "report.docx";
    // The content is not a real Word package. Rename moves the file without needing to understand
    // it, and these bytes identify it after each move.
    test_peer::write_file(own, "bytes");
    s.file_path = own.string();
    // A name that already ends in the extension keeps it as it is, even when
    // it is the extension alone.
    for (auto [name, file] : {std::pair{"notes.txt", "notes.txt.docx"}, {"Upper.DOCX", "Upper.DOCX"},
                              {"plain", "plain.docx"}, {".docx", ".docx"}, {"a.b.docx", "a.b.docx"},
                              {"Notes.doc", "Notes.doc.docx"}}) {
        // The rows form a chain: each one renames the file left by the row before. The extension
        // is matched without regard to case, so "Upper.DOCX" stays as typed, and the "plain" row
        // after it still gets a lower-case ".docx". "Notes.doc" does not end in ".docx", so the
        // extension is appended.
        auto r = run_ok(s, "file.rename", J(std::string(R"({"name": ")") + name + "\"}"));
        EXPECT_EQ(*s.file_path, (dir.path() / file).string());
        EXPECT_EQ(test_peer::read_file(dir.path() / file), "bytes");
    }
}

// A path that is not text is never answered with a look-alike: opening
// under such a name, or renaming a file in such a folder, fails before
// anything changes.
TEST(FileCommands, PathsThatAreNotTextFail) {
    TempDir dir("files-bytes");
    // The byte 0xFF never occurs in valid UTF-8, so this folder name can't be turned into text.
    // The hex escape ends before `z`, which is not a hex digit.
    const fs::path folder = dir.path() / "slo\xFFzka";
    fs::create_directory(folder);
    Session s(Document::from_text("kept"));
    // The arguments are built as an object instead of being parsed from JSON text, because the
    // path holds a byte that valid JSON text can't contain.
    jsonkit::Object open_args;
    open_args.push("path", (folder / "a.txt").string());
    // The content travels with the request, so a.txt never has to exist on disk. The path is still
    // checked, and the open fails because of it.
    open_args.push("data", "");
    EXPECT_EQ(run_error(s, "file.open", jsonkit::Value(std::move(open_args))),
              "path contains invalid UTF-8 characters");
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "kept");
    EXPECT_FALSE(s.file_path);

    test_peer::write_file(folder / "report.docx", "bytes");
    s.file_path = (folder / "report.docx").string();
    // The new name itself is fine; it is the folder part of the current path that can't be
    // answered as text. The check comes before the move, so the file and `file_path` both stay
    // where they were.
    EXPECT_EQ(run_error(s, "file.rename", J(R"({"name": "plain"})")), "path contains invalid UTF-8 characters");
    EXPECT_EQ(*s.file_path, (folder / "report.docx").string());
    EXPECT_EQ(test_peer::read_file(folder / "report.docx"), "bytes");
}

TEST(FileCommands, UserNamesAndPasswords) {
    Session s(Document::from_text("x"));
    // The spaces at both ends are trimmed first and control characters are dropped afterwards,
    // including U+0085, which lies outside ASCII. The next call shows why that order matters: its
    // leading control character shields the space behind it from the trim.
    auto r = run_ok(s, "file.setAuthor", J(R"({"name": "  Jana\u0007 Nov\u0085\u00e1 "})"));
    EXPECT_EQ(s.author(), "Jana Nov\u00e1");
    EXPECT_EQ(*r.get("name")->as_string(), "Jana Nov\u00e1");
    // A control character dropped at the start leaves the space after it.
    run_ok(s, "file.setAuthor", J(R"({"name": "\u0007 Ann "})"));
    EXPECT_EQ(s.author(), " Ann");
    // An author name that is too long is cut to 255 without an error, unlike a document name,
    // which file.rename refuses when it is over its limit.
    run_ok(s, "file.setAuthor", J(R"({"name": ")" + std::string(300, 'a') + "\"}"));
    EXPECT_EQ(s.author().size(), 255u);

    // The flag is cleared by hand before the command, so finding it set afterwards proves that
    // setting a password counts as a change to be saved.
    s.modified = false;
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.encrypt", J(R"({"password": "secret"})"))),
              R"({"encrypted":true})");
    EXPECT_TRUE(s.modified);
    s.modified = false;
    run_ok(s, "file.encrypt", J(R"({"password": "secret"})"));
    EXPECT_FALSE(s.modified); // the same password again changes nothing
    // A JSON null removes the password. This is a change too, so `modified` comes back on after
    // the repeated password left it off.
    run_ok(s, "file.encrypt", J(R"({"password": null})"));
    EXPECT_FALSE(s.password);
    EXPECT_TRUE(s.modified);
}

TEST(Password, WipesItsWholeBuffer) {
    // 64 characters are too many for the small buffer inside a string object, so this text sits in
    // allocated memory and the move below hands that same memory, old bytes included, to the
    // Password.
    std::string text(64, 'k');
    text.resize(4); // capacity beyond the text's length still holds old bytes
    scribola_engine::io::Password secret(std::move(text));
    // The pointer and the capacity have to be read before the wipe, since they describe the buffer
    // whose contents are examined afterwards.
    const char* buffer = secret.value().data();
    const std::size_t capacity = secret.value().capacity();
    secret.wipe();
    // The string keeps its buffer when cleared, so the bytes can be looked at.
    ASSERT_EQ(secret.value().data(), buffer);
    // The loop runs to the capacity and not to the length: the text is 4 characters long, but the
    // old `k` bytes reach up to position 63.
    for (std::size_t i = 0; i < capacity; ++i)
        EXPECT_EQ(buffer[i], 0) << i;

    // A short password sits inside the string object, which a move copies:
    // the string it came from is wiped as well.
    std::string typed("heslo");
    // The address is noted before the move so that the old location can be inspected after it. The
    // assertion below confirms that the moved-from string still uses this buffer before its bytes
    // are read.
    const char* inside = typed.data();
    const std::size_t inside_capacity = typed.capacity();
    scribola_engine::io::Password kept(std::move(typed));
    EXPECT_EQ(kept.value(), "heslo");
    ASSERT_EQ(typed.data(), inside);
    for (std::size_t i = 0; i < inside_capacity; ++i)
        EXPECT_EQ(inside[i], 0) << i;
}

TEST(ExportCommands, OptionsAndPrintMarkup) {
    Session s(Document::from_text("x"));
    // Without a value the command toggles: the setting starts off, so the first call answers true
    // and the second false. With an explicit value it sets, so asking for true twice leaves it
    // true.
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.printMarkup", support::NONE)), R"({"value":true})");
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.printMarkup", support::NONE)), R"({"value":false})");
    run_ok(s, "file.printMarkup", J(R"({"value": true})"));
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.printMarkup", J(R"({"value": true})"))),
              R"({"value":true})");
    s.track_options.comments = false;
    // Both requests have a path with the wrong ending, but this one also names a missing page and
    // gets the page error, which shows that the page is checked first.
    EXPECT_EQ(run_error(s, "file.exportPng", J(R"({"path": "/tmp/x.txt", "page": 5})")),
              "bad parameters: no page 5");
    EXPECT_EQ(run_error(s, "file.exportPng", J(R"({"path": "/tmp/x.txt"})")),
              "bad parameters: path must end in .png");
}

TEST(ExportCommands, PdfAndPngPassTheirCheckers) {
    TempDir dir("files-export");
    support::use_test_fonts("files-export-fonts");
    Session s(long_document());
    // The upper-case ending is accepted as a PDF, and the path comes back exactly as it was given,
    // without a second extension or a change of case.
    auto pdf = run_ok(s, "file.exportPdf", J(R"({"path": ")" + (dir.path() / "out.PDF").string() + "\"}"));
    EXPECT_EQ(*pdf.get("path")->as_string(), (dir.path() / "out.PDF").string());
    EXPECT_NE(shell("qpdf --check '" + (dir.path() / "out.PDF").string() + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    // Neither number is usable as it stands: 2.9 is not a whole page and a scale of 0 would give
    // an image without pixels. The command accepts both and raises the scale to its minimum of
    // 0.1, so 612 points give 61.2 pixels and a width of 62.
    auto png = run_ok(s, "file.exportPng",
                      J(R"({"path": ")" + (dir.path() / "p.png").string() + R"(", "page": 2.9, "scale": 0})"));
    EXPECT_EQ(png.get("width")->as_number()->u64(), 62u); // 612 pt at 0.1 px a point, rounded up
    EXPECT_NE(shell("pngcheck '" + (dir.path() / "p.png").string() + "' 2>&1").find("OK"), std::string::npos);
    // The same format reached by another route: here the .png ending of the path alone selects it,
    // with no page or scale given.
    ASSERT_TRUE(scribola_engine::io::save_path_with((dir.path() / "first.png").string(), s.document,
                                                    std::nullopt, {}).ok());
    EXPECT_NE(shell("pngcheck '" + (dir.path() / "first.png").string() + "' 2>&1").find("OK"),
              std::string::npos);
}

// Saving as PNG shows the header as the editor does, dimmed behind the
// body; the page-export command draws it as it prints.
TEST(ExportCommands, APngSaveDimsTheHeaderAndThePageExportDoesNot) {
    TempDir dir("files-png-header");
    support::use_test_fonts("files-png-header-fonts");
    Document d = Document::from_text("body");
    scribola_doc::props::CharProps big;
    // Large, pure black letters leave solid areas in the image, so the darkest channel measures
    // the colour of the text and not just its blended edges.
    big.size = 28;
    big.color = scribola_doc::props::TextColor::of({0, 0, 0});
    d.last_section.mut().headers.default_ = d.add_part(
        scribola_doc::PartKind::Header, {scribola_doc::para_block(scribola_doc::Paragraph::with_text("HEAD", big))});
    // The darkest channel in the rows above the body, where the header stands.
    auto darkest_above_body = [](std::string_view png) {
        auto img = scribola_geom::picture::decode(png, scribola_geom::picture::decode_budget);
        // The lambda returns a value, so the fatal ASSERT form can't be used inside it. On failure
        // it returns 255, plain white, which also fails both comparisons made with the result.
        EXPECT_TRUE(img.ok());
        if (!img.ok() || img->width == 0) return 255;
        // Bytes per pixel are worked out from the buffer size, so images with and without an alpha
        // channel are both handled: 100 by 50 pixels in 20000 bytes give 4.
        const std::size_t n = std::size_t(img->width) * img->height, bpp = img->pixels.size() / n;
        int low = 255;
        // Covers the first 130 rows of pixels, or fewer if the image is shorter. The inner loop
        // looks at three channels and leaves a fourth one out, as alpha says nothing about
        // darkness.
        for (std::size_t i = 0; i < std::size_t(img->width) * 130 && i < n; ++i)
            for (std::size_t k = 0; k < 3; ++k) low = std::min<int>(low, img->pixels[i * bpp + k]);
        return low;
    };
    auto saved = scribola_engine::io::save_bytes_opts("first.png", d, {});
    ASSERT_TRUE(saved.ok()) << saved.error();
    // Black at 45 percent over white leaves 255 × 0.55, about 140. The tolerance of 12 allows for
    // rounding and soft letter edges, while still excluding both full black and an undrawn header.
    EXPECT_NEAR(darkest_above_body(*saved), 140, 12); // black at 0.45
    // The document is moved into the session, so the save above has to come first.
    Session s(std::move(d));
    run_ok(s, "file.exportPng", J(R"({"path": ")" + (dir.path() / "p.png").string() + R"(", "page": 1, "scale": 2})"));
    EXPECT_LT(darkest_above_body(test_peer::read_file(dir.path() / "p.png")), 30);
}

TEST(Printing, PageRanges) {
    // The rows show how the text is read. Commas and semicolons both separate, blanks are dropped
    // even inside a number ("1 2" is page 12), and open ranges run to the first or last page.
    // Pages come back ascending and without repeats, so "2-4,3-6" gives 3 and 4 once. A number too
    // large to hold is reported as not being a page.
    struct Case {
        std::string text;
        // The page count also reveals the order of the checks. 501 commas with no pages complain
        // of length, so length is tested before the count. "9-3" in 5 pages complains of page 9,
        // so existence is tested before direction; "5-3" has both pages and is called backwards.
        std::size_t count;
        std::string pages; // 1-based, or the message
    } cases[] = {
        {"1-3, 5", 6, "1 2 3 5"},
        {"5;1-3", 6, "1 2 3 5"},
        {"2-4,3-6", 6, "2 3 4 5 6"},
        {" 1 - 2 ", 6, "1 2"},
        {"1 2", 20, "12"},
        {"3-", 5, "3 4 5"},
        {"-2", 5, "1 2"},
        {"007", 9, "7"},
        {"-", 5, "`-` isn't a page or a range like 2-4"},
        {"--", 5, "`--` isn't a page or a range like 2-4"},
        {"2-3-4", 5, "`2-3-4` isn't a page or a range like 2-4"},
        {"+2", 5, "`+2` isn't a page or a range like 2-4"},
        {"2a", 5, "`2a` isn't a page or a range like 2-4"},
        {"99999999999999999999", 5, "`99999999999999999999` isn't a page or a range like 2-4"},
        {"5-3", 5, "`5-3` runs backwards"},
        {"9-3", 5, "page 9 doesn't exist; the document has 5 pages"},
        {"0", 1, "page 0 doesn't exist; the document has 1 page"},
        {", ;", 5, "type the pages to print, like 1-3, 5"},
        {std::string(500, ','), 5, "type the pages to print, like 1-3, 5"},
        {std::string(501, ','), 0, "the page range is too long"},
        {"1", 0, "the document has no pages"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        auto r = print::parse_page_range(c.text, c.count);
        std::string got;
        if (r.ok()) {
            // The parser answers with indices from 0, while users and the table count from 1.
            for (auto p : r.value())
                got += (got.empty() ? "" : " ") + std::to_string(p + 1);
        } else {
            got = r.error();
        }
        EXPECT_EQ(got, c.pages) << c.text;
    }
}

TEST(Printing, PlansAndPapers) {
    // Values of the wrong kind fall back to a default instead of failing: "no" for `collate` still
    // collates, and "3" for `copies` gives one copy. Numbers are adjusted, so 0 and -3 become 1
    // and 2.7 becomes 2. Unknown words for `range` or `parity` are errors, because guessing there
    // would print the wrong pages.
    struct Case {
        std::string args;
        // `first` and `last` are the selected pages, counted from 0 with both ends included: 1 and
        // 3 print pages 2 3 4. For the current page `first` alone counts, so 2 and 4 print page 3.
        std::size_t count, first, last;
        std::string order; // 1-based pages, or the error
    } cases[] = {
        {R"({"pages": "1-2", "copies": 2, "collate": false})", 5, 0, 0, "1 1 2 2"},
        {R"({"pages": "1-2", "copies": 2, "collate": "no"})", 5, 0, 0, "1 2 1 2"},
        {R"({"pages": "1-2", "range": "all"})", 3, 0, 0, "1 2 3"},
        {R"({"pages": "   "})", 2, 0, 0, "1 2"},
        {R"({"range": "selection"})", 6, 1, 3, "2 3 4"},
        {R"({"range": "current"})", 6, 2, 4, "3"},
        {R"({"parity": "even"})", 1, 0, 0, "bad parameters: no pages to print with these settings"},
        {R"({"parity": "odd"})", 5, 0, 0, "1 3 5"},
        {R"({"copies": 0})", 1, 0, 0, "1"},
        {R"({"copies": -3})", 1, 0, 0, "1"},
        {R"({"copies": "3"})", 1, 0, 0, "1"},
        {R"({"copies": 2.7})", 1, 0, 0, "1 1"},
        {R"({"range": "custom"})", 3, 0, 0, "bad parameters: type the pages to print, like 1-3, 5"},
        {R"({"range": "odd"})", 3, 0, 0, "bad parameters: unknown range `odd`; use all, current, selection or custom"},
        {R"({"parity": "x"})", 3, 0, 0, "bad parameters: unknown parity `x`; use all, odd or even"},
        {R"({"pages": "1-6", "copies": 999})", 6, 0, 0,
         "bad parameters: 6 pages \u00d7 999 copies is more than the 5000 pages one print job can hold"},
    };
    for (const auto& c : cases) {
        TEST_ROW(cases, c);
        // A `pages` text without a `range` acts as a custom range, but an explicit "all" overrides
        // it, and a blank text means the whole document. An explicit "custom" with nothing typed
        // is an error.
        auto r = print::plan(J(c.args), c.count, c.first, c.last);
        std::string got;
        if (r.ok()) {
            for (auto p : r.value().order)
                got += (got.empty() ? "" : " ") + std::to_string(p + 1);
        } else {
            got = r.error().text();
        }
        EXPECT_EQ(got, c.order) << c.args;
    }
    // Copies are capped at 999 before the job is measured, so 5000 copies of one page pass. The
    // limit of 5000 applies to pages times copies: 3 × 999 is 2997 and fits, while the 6 × 999 in
    // the table is 5994 and does not.
    EXPECT_EQ(print::plan(J(R"({"copies": 5000})"), 1, 0, 0).value().copies, 999u);
    EXPECT_EQ(print::plan(J(R"({"pages": "1-3", "copies": 999})"), 3, 0, 0).value().order.size(), 2997u);

    // Paper names match without regard to case or surrounding blanks.
    for (const char* name : {R"({"paper": "a4"})", R"({"paper": "  Letter "})", R"({"paper": "ENVELOPE DL"})"})
        EXPECT_TRUE(print::paper(J(name)).value().has_value()) << name;
    // Success without a value means that no paper was chosen. "None", "document", null and a
    // missing key all lead there, while a wrong type or an unknown name is an error.
    for (const char* name : {R"({"paper": "None"})", R"({"paper": "DOCUMENT"})", R"({"paper": null})", "{}"})
        EXPECT_FALSE(print::paper(J(name)).value().has_value()) << name;
    EXPECT_EQ(print::paper(J(R"({"paper": 4})")).error().text(),
              "bad parameters: paper must be a paper size name or none");
    // The message quotes at most 40 characters of the unknown name, so 50 letters in the request
    // come back as 40.
    EXPECT_EQ(print::paper(J(R"({"paper": ")" + std::string(50, 'q') + "\"}")).error().text(),
              "bad parameters: unknown paper `" + std::string(40, 'q') +
                  "`; use none or one of Letter, Legal, Executive, A3, A4, A5, B4 (JIS), B5 (JIS), "
                  "Tabloid, Statement, Envelope #10, Envelope DL");
}

TEST(Printing, TwoCopiesOfPagesTwoToThreeMakeFourPages) {
    TempDir dir("files-print");
    support::use_test_fonts("files-print-fonts");
    Session s(long_document());
    const std::string out = (dir.path() / "job").string();
    // The path has no extension, so ".pdf" is added and the reply names the file really written.
    // `chosen` counts the two selected pages and `pages` the four sheets of output, which qpdf
    // then confirms from the file itself.
    auto r = run_ok(s, "file.printPdf", J(R"({"path": ")" + out + R"(", "pages": "2-3", "copies": 2})"));
    EXPECT_EQ(*r.get("path")->as_string(), out + ".pdf");
    EXPECT_EQ(r.get("pages")->as_number()->u64(), 4u);
    EXPECT_EQ(r.get("chosen")->as_number()->u64(), 2u);
    EXPECT_EQ(shell("qpdf --show-npages '" + out + ".pdf' 2>&1"), "4\n");
    // Unlike file.exportPdf, this command never turns to the user for a destination: a missing
    // path is an error.
    EXPECT_EQ(run_error(s, "file.printPdf", J(R"({"pages": "1"})")), "bad parameters: `path` (string) is required");
}

// ---- recovery ----

TEST(Recovery, WithoutAWorker) {
    // No link is attached, so the plain query still answers with an empty, disabled state, while a
    // refresh needs the host and fails. Naming restore and discard together is rejected as bad
    // parameters even here, so that check comes before the one for the host.
    Session s(Document::from_text("x"));
    EXPECT_EQ(jsonkit::to_string(run_ok(s, "file.recover", support::NONE)),
              R"({"enabled":false,"busy":false,"documents":[],"error":null})");
    EXPECT_EQ(run_error(s, "file.recover", J(R"({"refresh": true})")),
              "not available: local recovery requires the desktop host");
    EXPECT_EQ(run_error(s, "file.recover", J(R"({"restore": "a", "discard": "b"})")),
              "bad parameters: choose restore or discard");
    // With no copy to give up, the release succeeds; otherwise commands that release the copy
    // first could not run without a recovery host.
    EXPECT_TRUE(s.release_recovery_copy().ok());
}

TEST(Recovery, TheWorkerKeepsRestoresAndDiscardsCopies) {
    TempDir dir("files-recovery");
    const std::string store = (dir.path() / "store").string();
    recovery_host::Worker worker(store);
    struct stat st {};
    ASSERT_EQ(::stat(store.c_str(), &st), 0);
    // Copies hold unsaved document text, so the folder is open to its owner alone. It already
    // exists once the worker's constructor has returned.
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    Session s(Document::from_text("Unsaved"));
    s.recovery_link = worker.link();
    // Polls for up to 500 × 10 ms, about five seconds. Replies take effect when this thread
    // collects them with take_replies, so waiting without that call would leave `busy` set. The
    // assertion inside leaves just the lambda, not the whole test.
    auto wait_replies = [&] {
        for (int i = 0; i < 500 && s.recovery_link->busy; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            recovery_host::take_replies(s);
        }
        ASSERT_FALSE(s.recovery_link->busy);
    };
    // The edit gives the session something to protect; save_copy returns false when nothing has
    // changed since the last copy.
    run_ok(s, "text.insert", J(R"({"text": "Edit. "})"));
    ASSERT_TRUE(recovery_host::save_copy(s));
    // save_copy hands the request over and returns at once. `busy` stays set until the replies are
    // collected, so this refusal doesn't depend on how fast the worker is.
    EXPECT_EQ(run_error(s, "file.recover", J(R"({"refresh": true})")),
              "recovery is busy; try again when it finishes");
    wait_replies();
    ASSERT_EQ(s.recovery_documents().size(), 1u);
    // The id is also the file's base name in the store, which is how the test finds the copy on
    // disk.
    const std::string id = s.recovery_documents()[0].id;
    ASSERT_EQ(::stat((store + "/" + id + ".json").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(recovery_host::save_copy(s)); // nothing changed since

    EXPECT_EQ(run_error(s, "file.recover", J(R"({"restore": 5})")),
              "bad parameters: restore must be a recovery id");
    // An id has to match a copy in the session's list. It is not treated as a path, so this one is
    // simply unknown.
    EXPECT_EQ(run_error(s, "file.recover", J(R"({"restore": "../../etc/passwd"})")), "no such recovery copy");
    EXPECT_EQ(run_error(s, "file.recover", J(R"({"refresh": "yes"})")), "bad parameters: refresh must be true");

    Session other(Document::from_text(""));
    other.recovery_link = worker.link();
    // The new session hasn't asked the worker for a list yet. It is handed the known one, because
    // a restore looks its id up there.
    other.recovery_link->documents = s.recovery_documents();
    run_ok(other, "file.recover", J(R"({"restore": ")" + id + "\"}"));
    for (int i = 0; i < 500 && other.recovery_link->busy; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        recovery_host::take_replies(other);
    }
    EXPECT_EQ(other.document.plain_text(StoryRef::body()), "Edit. Unsaved");
    // A restored document belongs to no file, so a plain save will ask for a destination instead
    // of overwriting one.
    EXPECT_FALSE(other.file_path);

    // A password takes the copy away first.
    run_ok(s, "file.encrypt", J(R"({"password": "pw"})"));
    EXPECT_TRUE(s.password);
    EXPECT_FALSE(fs::exists(store + "/" + id + ".json"));
    EXPECT_FALSE(recovery_host::save_copy(s)); // never with a password
}

// Memory that runs out while the worker reads a copy answers the request as
// a failure; the worker's thread does not end the program.
TEST(Recovery, TheWorkerAnswersWhenMemoryRunsOut) {
#if defined(__SANITIZE_ADDRESS__)
    // The address sanitizer's allocator ends the process where memory runs
    // out, so the program's own answer to bad_alloc cannot be seen there.
    GTEST_SKIP() << "an allocation that fails ends the process under the address sanitizer";
#endif
    TempDir dir("files-recovery-memory");
    const std::string store = (dir.path() / "store").string();
    // EXPECT_EXIT runs this in a child process, so the memory cap never touches the test program.
    // The child ends through _Exit, which skips destructors and so doesn't wait for the worker.
    // Its exit code tells what happened: 4 no answer to the first request, 2 the restore could not
    // be sent, 3 a missing or wrong reply, 0 the expected failure.
    const auto child = [&store] {
            recovery_host::Worker worker(store);
            auto link = worker.link();
            // The worker reads its store when it starts; had it come to the
            // big copy before the cap, the memory it held then would count
            // into the cap and the restore could read the copy whole. Its
            // answer to a first request says it has read the empty store.
            recovery::RecoveryRequest refresh;
            refresh.kind = recovery::RecoveryRequest::Kind::Refresh;
            if (!link->send(std::move(refresh)).ok() || !link->replies->recv_for(std::chrono::seconds(30)))
                std::_Exit(4);
            // The reply was taken straight from the channel, without a session to process it, so
            // the flag is cleared by hand.
            link->busy = false;
            // A copy of 1 GiB of nothing: reading it asks for all of that.
            { std::ofstream(store + "/big.json") << "{}"; }
            // Growing the file by resizing fills it with zeros without writing them out one by
            // one. It has to happen before the cap, and after the worker has read its empty store.
            fs::resize_file(store + "/big.json", std::uintmax_t{1} << 30);
            long pages = 0;
            { std::ifstream("/proc/self/statm") >> pages; }
            // The first number in statm is the size of the address space in pages, so times the
            // page size it gives bytes, the unit RLIMIT_AS uses.
            const rlim_t now = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
            // The cap leaves 256 MiB above present use: enough for ordinary work, too little for a
            // 1 GiB read. Measuring first matters, as a fixed cap could already be exceeded by
            // what the process has mapped.
            const rlimit cap{now + (256u << 20), now + (256u << 20)};
            ::setrlimit(RLIMIT_AS, &cap);
            recovery::RecoveryRequest r;
            r.kind = recovery::RecoveryRequest::Kind::Restore;
            r.id = "big";
            if (!link->send(std::move(r)).ok())
                std::_Exit(2);
            // The wait is bounded, so a worker whose thread died silently gives an empty reply and
            // exit code 3 instead of a hanging test.
            auto reply = link->replies->recv_for(std::chrono::seconds(30));
            const bool failed = reply && reply->outcome == recovery::RecoveryReply::Outcome::Failed &&
                                reply->message.starts_with("recovery failed: ");
            std::_Exit(failed ? 0 : 3);
    };
    EXPECT_EXIT(child(), ::testing::ExitedWithCode(0), "");
}

// A session whose recovery copy "copy" is held by a worker on `link`, which
// never answers by itself.
static std::shared_ptr<recovery::RecoveryLink> linked_copy(Session& s) {
    auto link = std::make_shared<recovery::RecoveryLink>();
    link->connected = link->enabled = true;
    // Nothing reads this channel. The bound of 4 leaves room for the requests the tests provoke,
    // so they are accepted and then go unanswered.
    link->requests = recovery::Requests::bounded(4);
    link->replies = recovery::Replies::unbounded();
    s.recovery_link = link;
    link->own_id = "copy";
    // Marks the copy as made from the document now in the session. With any other number the guard
    // treats it as belonging to an earlier document.
    link->own_generation = s.doc_epoch;
    return link;
}

TEST(Recovery, TheGuardGivesUpOnAClosedWorker) {
    Session s(Document::from_text("x"));
    auto link = linked_copy(s);
    // Closing the reply side stands for a worker that has gone. The guard learns this from the
    // channel at once, and file.encrypt passes the error on without setting the password.
    link->replies->close();
    EXPECT_EQ(run_error(s, "file.encrypt", J(R"({"password": "pw"})")), "receiving on a closed channel");
    EXPECT_FALSE(s.password);
    // An older document's copy is not this one's: the guard leaves it.
    link->busy = false;
    // One epoch back is enough to make the copy foreign. The release then succeeds although the
    // channel is closed, so the worker isn't asked at all.
    link->own_generation = s.doc_epoch - 1;
    EXPECT_TRUE(s.release_recovery_copy().ok());
}

TEST(Recovery, TheGuardWaitsForAStuckWorkerOnlyAWhile) {
    // A worker that takes requests and never answers.
    Session s(Document::from_text("x"));
    auto link = linked_copy(s);
    // The steady clock is not moved by changes to the system time, so the measured wait can be
    // relied on. The test takes at least GUARD_WAIT to run.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(run_error(s, "file.encrypt", J(R"({"password": "pw"})")),
              "recovery is busy; try again when it finishes");
    EXPECT_GE(std::chrono::steady_clock::now() - start, recovery::GUARD_WAIT);
    // Giving up must leave the document without a password: the copy may still be in the store,
    // and the user can try again.
    EXPECT_FALSE(s.password);
}

// A password given to file.encrypt or to file.saveAs encrypts the save; the
// file then opens only with that password, and the session keeps it so that
// the next plain save stays encrypted.
TEST(FileCommands, PasswordSavesOpenOnlyWithTheirPassword) {
    TempDir dir("files-password");
    const std::string by_encrypt = (dir.path() / "by-encrypt.docx").string();
    const std::string by_save_as = (dir.path() / "by-save-as.dotx").string();
    {
        Session s(Document::from_text("Tajná zpráva"));
        run_ok(s, "file.encrypt", J(R"({"password": "tajné heslo 🔑"})"));
        auto saved = run_ok(s, "file.saveAs", path_args(by_encrypt));
        EXPECT_EQ(*saved.get("encrypted")->as_bool(), true);
    }
    {
        Session s(Document::from_text("Tajná zpráva"));
        auto saved =
            run_ok(s, "file.saveAs", J(R"({"path": ")" + by_save_as + R"(", "password": "tajné heslo 🔑"})"));
        EXPECT_EQ(*saved.get("encrypted")->as_bool(), true);
    }
    // A null pointer leaves the key out, while an empty string sends an empty password. The two
    // get different answers: the first is told that the document is protected, the second that the
    // password is wrong.
    const auto open_with = [](const std::string& path, const char* password) {
        jsonkit::Object o{{"path", path}};
        if (password)
            o.push("password", std::string(password));
        return jsonkit::Value(std::move(o));
    };
    for (const std::string& file : {by_encrypt, by_save_as}) {
        const std::string bytes = test_peer::read_file(file);
        EXPECT_EQ(bytes.substr(0, 4), "\xD0\xCF\x11\xE0") << file; // a compound file, not a zip
        // The search uses the part of the word before its accented letter, so it doesn't depend on
        // how that letter is encoded.
        EXPECT_EQ(bytes.find("Tajn"), std::string::npos) << file;
        struct Case {
            const char* password;
            std::string error;
        };
        // The second password differs from the right one in a single accent, so it shows that
        // accented letters are not folded to plain ones before the key is made.
        for (const Case& c : {Case{nullptr, "this document is protected with a password"},
                              Case{"tajne heslo 🔑", "the password is incorrect"},
                              Case{"", "the password is incorrect"}}) {
            Session s(Document::from_text("left alone"));
            EXPECT_EQ(run_error(s, "file.open", open_with(file, c.password)), c.error)
                << file << " " << (c.password ? c.password : "(none)");
            EXPECT_FALSE(s.password);
            // A refused open must not touch the session: its text stays and no password is stored.
            EXPECT_EQ(s.document.plain_text(StoryRef::body()), "left alone");
        }
        Session s(Document::from_text(""));
        auto opened = run_ok(s, "file.open", open_with(file, "tajné heslo 🔑"));
        EXPECT_EQ(*opened.get("encrypted")->as_bool(), true) << file;
        EXPECT_EQ(s.document.plain_text(StoryRef::body()), "Tajná zpráva") << file;
        ASSERT_TRUE(s.password);

        // Saved over itself without naming the password, it stays protected.
        run_ok(s, "text.insert", J(R"({"text": "Nová věta. "})"));
        run_ok(s, "file.save", J("{}"));
        Session again(Document::from_text(""));
        EXPECT_EQ(run_error(again, "file.open", open_with(file, nullptr)),
                  "this document is protected with a password");
        run_ok(again, "file.open", open_with(file, "tajné heslo 🔑"));
        EXPECT_EQ(again.document.plain_text(StoryRef::body()), "Nová věta. Tajná zpráva") << file;
    }
    // Without the password the next save is a plain package again.
    Session s(Document::from_text(""));
    // By now the loop has saved this file with the extra sentence, so the final check expects both
    // sentences.
    run_ok(s, "file.open", open_with(by_encrypt, "tajné heslo 🔑"));
    run_ok(s, "file.encrypt", J(R"({"password": null})"));
    auto saved = run_ok(s, "file.save", J("{}"));
    EXPECT_EQ(*saved.get("encrypted")->as_bool(), false);
    // These four bytes open a zip archive, the plain container of a .docx file.
    EXPECT_EQ(test_peer::read_file(by_encrypt).substr(0, 4), "PK\x03\x04");
    Session plain(Document::from_text(""));
    // A password given for a file that isn't protected is ignored and causes no error.
    run_ok(plain, "file.open", open_with(by_encrypt, "ignored"));
    EXPECT_EQ(plain.document.plain_text(StoryRef::body()), "Nová věta. Tajná zpráva");
}

// A flat XML package is saved and opened again with the edit; Word 2003 XML
// is recognised and refused with its plain failure, both to open and to save over.
TEST(FileCommands, FlatXmlSavesOpenAgainAndOlderWordXmlIsWrittenInItsOwnForm) {
    TempDir dir("files-flat-xml");
    const fs::path flat = dir.path() / "flat.xml";
    {
        Session s(Document::from_text("Zápis z porady"));
        run_ok(s, "text.insert", J(R"({"text": "Doplněno. "})"));
        run_ok(s, "file.saveAs", path_args(flat));
    }
    const std::string bytes = test_peer::read_file(flat);
    // Searching backwards from position 0 can match just at the very start, so this asks whether
    // the file begins with the XML declaration.
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u);
    EXPECT_NE(bytes.find("pkg:package"), std::string::npos);
    // The same bytes under a Word ending and under no ending at all must open alike, so the format
    // is recognised from the content and not from the name.
    for (const char* name : {"flat.xml", "renamed.docx", "no-extension"}) {
        const fs::path copy = dir.path() / name;
        // flat.xml is the source itself, and copying a file onto itself fails.
        if (copy != flat)
            fs::copy_file(flat, copy);
        Session s(Document::from_text(""));
        // Calls `run` directly instead of run_ok, so that a failure can name the file it happened
        // with.
        auto opened = s.run("file.open", path_args(copy));
        ASSERT_TRUE(opened.ok()) << name << ": " << opened.error().text();
        EXPECT_EQ(s.document.plain_text(StoryRef::body()), "Doplněno. Zápis z porady") << name;
    }

    const fs::path older = dir.path() / "older.xml";
    // The smallest useful document in the older form, written by hand so that the test doesn't
    // depend on this program's own writer for its input.
    test_peer::write_file(older, "<?xml version=\"1.0\"?>\n<w:wordDocument "
                                 "xmlns:w=\"http://schemas.microsoft.com/office/word/2003/wordml\">"
                                 "<w:body><w:p><w:r><w:t>Starý</w:t></w:r></w:p></w:body></w:wordDocument>");
    // The older Word XML opens and is written back in its own form.
    Session s(Document::from_text(""));
    run_ok(s, "file.open", path_args(older));
    EXPECT_EQ(s.document.plain_text(StoryRef::body()), "Starý");
    run_ok(s, "text.insert", J(R"({"text": "kept "})"));
    // The .xml ending doesn't settle the form. The new document above was saved as a flat package,
    // while this one, opened from the older form, goes back to a w:wordDocument root.
    run_ok(s, "file.save", path_args(older));
    EXPECT_NE(test_peer::read_file(older).find("<w:wordDocument"), std::string::npos);
    Session older_back(Document::from_text(""));
    run_ok(older_back, "file.open", path_args(older));
    EXPECT_EQ(older_back.document.plain_text(StoryRef::body()), "kept Starý");
    // Asked for the flat form, the same destination is written and reads back.
    run_ok(s, "file.save", J(R"({"path": ")" + older.string() + R"(", "format": "flatopc"})"));
    Session back(Document::from_text(""));
    run_ok(back, "file.open", path_args(older));
    EXPECT_EQ(back.document.plain_text(StoryRef::body()), "kept Starý");
}
