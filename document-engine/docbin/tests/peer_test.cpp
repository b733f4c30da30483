// The reader against LibreOffice: it writes .doc files and its own text
// export from committed flat ODF documents. Our reading of each .doc must
// give the export's lines (list labels and note numbers included), and the
// formatting, tables, sections, headers, notes, pictures and shapes that the
// sources state. Encrypted copies come from a script that msoffcrypto-tool
// vouches for. Both peers run as black boxes.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <tuple>

#include "scribola_doc/resolve.hpp"
#include "scribola_docbin/docbin.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;

// The shell's own lookup answers through its exit status, so nothing named here is started. The
// name goes into the command line unquoted and must be a bare command name.
bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes keep spaces and other shell characters in a path literal. The path itself must
// hold no single quote, which would end the quoting early.
std::string quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// Names without extension: each needs a .fodt source in DOC_FIXTURE_DIR. A name added here is
// converted to .doc and to text, and compared line by line in the first test.
const char* const FIXTURES[] = {"rich", "shapes"};
// The accented letter is the point: the wrong password the tests try, "tajne heslo", differs from
// this one in that letter alone, so a reader that dropped accents would be caught.
constexpr std::string_view PASSWORD = "tajné heslo";

// The converted fixtures, made once for all the tests of the run.
struct Made {
    test_peer::TempDir dir{"docbin-peer"};
    // Stays false through every early return of the constructor, which leaves its reason in `why`
    // for NEED_FIXTURES to print.
    bool ok = false;
    std::string why;

    fs::path file(std::string_view name) const { return dir.path() / name; }

    // Converts <name>.fodt from the temporary folder and reports the command's exit status.
    // `format` is pasted in as it stands, so callers bring the shell quotes that filter names with
    // spaces need. The profile of its own keeps the run apart from an office already open under
    // the user's profile, and `timeout` turns a hang into a failure after 180 seconds.
    bool convert(const std::string& format, const fs::path& out,
                 const std::vector<std::string>& names) {
        std::string cmd = "cd " + quoted(dir.path()) +
                          " && timeout 180 soffice -env:UserInstallation=file://" +
                          (dir.path() / "profile").string() + " --headless --convert-to " + format +
                          " --outdir " + quoted(out);
        for (const auto& n : names)
            cmd += " " + quoted(dir.path() / (n + ".fodt"));
        cmd += " >/dev/null 2>&1";
        return std::system(cmd.c_str()) == 0;
    }

    // The steps build on each other: the sources are copied, converted, the long document is put
    // together and converted, and only then can the script encrypt rich.doc and long.doc.
    Made() {
        const char* data = std::getenv("DOC_FIXTURE_DIR");
        if (!data) {
            why = "DOC_FIXTURE_DIR names the fixture sources";
            return;
        }
        std::vector<std::string> names(std::begin(FIXTURES), std::end(FIXTURES));
        for (const auto& n : names)
            fs::copy_file(fs::path(data) / (n + ".fodt"), dir.path() / (n + ".fodt"));
        // The text export goes to a txt folder of its own, where the first test looks for
        // txt/rich.txt. It is made from the .fodt and not from the .doc, so the expected lines owe
        // nothing to the .doc file.
        if (!convert("'doc:MS Word 97'", dir.path(), names) ||
            !convert("'txt:Text (encoded):UTF8'", dir.path() / "txt", names)) {
            why = "LibreOffice could not convert the fixtures";
            return;
        }
        // A long document: the report's body many times over, each copy's
        // notes with ids of their own.
        {
            const std::string report = test_peer::read_file(fs::path(data) / "report.fodt");
            // 13 is the length of "<office:text>", so `open` lies just past the tag and the tag
            // stays in the part written once. The source must spell the tag exactly so, without
            // attributes.
            const std::size_t open = report.find("<office:text>") + 13,
                              close = report.find("</office:text>");
            std::string out = report.substr(0, open);
            // The long document test wants more than 1000 body blocks, so with 40 copies the
            // report's body must give more than 25 blocks a copy.
            for (int copy = 0; copy < 40; ++copy) {
                std::string body = report.substr(open, close - open);
                // The searched text is 10 characters long, so the copy number lands right after
                // the "n": in copy 3, "n1" becomes "n3_1". The underscore keeps copy 1 of note 11
                // ("n1_11") apart from copy 11 of note 1 ("n11_1"). Stepping on by 10 keeps the
                // same id from being found again.
                for (std::size_t at = 0; (at = body.find("text:id=\"n", at)) != std::string::npos;
                     at += 10)
                    body.insert(at + 10, std::to_string(copy) + "_");
                out += body;
            }
            out += report.substr(close);
            // The stream is a temporary that is closed at the end of this statement, so the whole
            // file is on disk before the conversion below opens it.
            std::ofstream(file("long.fodt"), std::ios::binary) << out;
        }
        if (!convert("'doc:MS Word 97'", dir.path(), {"long"})) {
            why = "LibreOffice could not convert the long document";
            return;
        }
        // The first two outputs are named after their kind, because the password test builds its
        // file names as kind + ".doc".
        for (const auto& [kind, from, to] :
             {std::tuple{"rc4", "rich.doc", "rc4.doc"},
              std::tuple{"cryptoapi", "rich.doc", "cryptoapi.doc"},
              std::tuple{"cryptoapi", "long.doc", "long-cryptoapi.doc"}}) {
            const std::string cmd = "/usr/bin/python3 " +
                                    quoted(fs::path(data) / "encrypt_doc.py") + " " + kind + " " +
                                    quoted(file(from)) + " '" + std::string(PASSWORD) + "' " +
                                    quoted(file(to)) + " >/dev/null 2>&1";
            if (std::system(cmd.c_str()) != 0) {
                why = "the encryption script (msoffcrypto-tool) failed";
                return;
            }
        }
        ok = true;
    }
};

// The first call does all the conversions and later calls get the same object. A failed conversion
// is not tried again: each test that needs the fixtures then fails with the same reason.
const Made& made() {
    static Made m;
    return m;
}

// A macro, since GTEST_SKIP and ASSERT_TRUE return from the function they stand in, and inside a
// helper they would leave only the helper. Missing tools skip the test before made() runs
// anything; with the tools there, a failed conversion is a test failure.
#define NEED_FIXTURES()                                                                            \
    do {                                                                                           \
        if (!has("soffice") ||                                                                     \
            std::system("/usr/bin/python3 -c 'import msoffcrypto' 2>/dev/null") != 0)              \
            GTEST_SKIP() << "LibreOffice and msoffcrypto-tool make the fixtures";                  \
        ASSERT_TRUE(made().ok) << made().why;                                                      \
    } while (0)

// An ASSERT cannot be used in a function that returns a value, so a failed read is recorded with
// EXPECT and the caller goes on with a new document.
Document read_doc(const fs::path& p, std::optional<std::string_view> password = std::nullopt) {
    auto r = scribola_docbin::read_with_password(test_peer::read_file(p), password);
    EXPECT_TRUE(r.ok()) << p << ": " << (r.ok() ? "" : r.error().text());
    return r.ok() ? std::move(r).value() : Document::new_();
}

// The body as LibreOffice's text export shows it: one line per paragraph
// (table cells included), list labels after four spaces, note references as
// their numbers, objects left out.
std::vector<std::string> text_lines(const Document& d) {
    std::vector<std::string> out;
    // One count per list number, starting at 0 and raised before use, so the first item shows 1.
    // The level is not part of the key: items of different levels in one list share the count.
    std::map<std::uint32_t, std::uint32_t> counters;
    std::uint32_t footnotes = 0, endnotes = 0;
    // A std::function, so that the lambda can call itself for cells, and for tables inside cells.
    // The counts are captured by reference and run on through the tables. Only the body is walked,
    // so headers and note stories give no lines.
    std::function<void(const scribola_doc::Blocks&)> walk =
        [&](const scribola_doc::Blocks& blocks) {
            for (const auto& b : blocks) {
                if (const auto* t = b->table()) {
                    for (const auto& row : t->rows)
                        for (const auto& cell : row.cells)
                            walk(cell.blocks);
                    continue;
                }
                const Paragraph& p = *b->para();
                std::string line;
                if (p.props.numbering)
                    if (auto level =
                            d.numbering->level(p.props.numbering->num, p.props.numbering->level);
                        level && !level->text.empty()) {
                        // With the text "%1." and decimal numbers, the third item starts with "
                        // 3. ". A label without "%1", such as a bullet, is kept as it is, though
                        // its list's count still goes up.
                        std::string label = level->text;
                        const std::string n = scribola_doc::section::format(
                            level->format, ++counters[p.props.numbering->num]);
                        if (auto at = label.find("%1"); at != std::string::npos)
                            label.replace(at, 2, n);
                        line = "    " + label + " ";
                    }
                // The n-th object character (U+FFFC) in the text stands for the n-th entry of
                // `objects`; this index keeps the two in step.
                std::size_t object = 0;
                for (std::size_t i = 0; i < p.text.size(); ++i) {
                    if (p.text.compare(i, 3, "\xEF\xBF\xBC") != 0) {
                        line += p.text[i];
                        continue;
                    }
                    // The character is three bytes in UTF-8: two are skipped here and the third by
                    // the loop's own step.
                    i += 2;
                    // Footnotes count 1, 2, 3 and endnotes i, ii, iii, each over the whole body in
                    // reading order.
                    if (const auto* n = p.objects[object].as<InlineObject::NoteRef>())
                        line += n->kind == scribola_doc::para::NoteKind::Footnote
                                    ? std::to_string(++footnotes)
                                    : scribola_doc::section::format(
                                          scribola_doc::NumFormat::LowerRoman, ++endnotes);
                    // Goes up for pictures, shapes and fields too, although they add no text.
                    // Otherwise the next note would be looked up at the wrong entry.
                    ++object;
                }
                out.push_back(line);
            }
        };
    walk(d.body);
    return out;
}

// A byte order mark would make the first line differ, so it is cut off. Empty lines are kept, but
// the newline at the end adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> office_lines(const fs::path& txt) {
    std::string text = test_peer::read_file(txt);
    if (text.rfind("\xEF\xBB\xBF", 0) == 0)
        text.erase(0, 3);
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// "(none)" tells a part that is absent from one that is there but empty, and gives a readable
// mismatch in place of a failed lookup.
std::string part_text(const Document& d, std::optional<std::uint32_t> id) {
    if (!id || !d.parts.count(*id))
        return "(none)";
    return d.plain_text(scribola_doc::StoryRef::part(*id));
}

TEST(PeerLibreOffice, TextMatchesTheOfficeTextExport) {
    NEED_FIXTURES();
    for (const char* name : FIXTURES) {
        SCOPED_TRACE(name);
        EXPECT_EQ(text_lines(read_doc(made().file(std::string(name) + ".doc"))),
                  office_lines(made().file(std::string("txt/") + name + ".txt")));
    }
}

TEST(PeerLibreOffice, FormattingListsTablesSectionsAndNotes) {
    NEED_FIXTURES();
    const Document d = read_doc(made().file("rich.doc"));
    EXPECT_EQ(d.core->title, "Quarterly report");
    EXPECT_EQ(d.core->creator, "Jana Nováková");
    // The indexes used below are positions in rich.fodt's body, with the table at 10 and the
    // picture at 11. A block added to the source before them shifts them all.
    auto para = [&](std::size_t i) { return d.body[i]->para(); };
    // The formatting in effect over the first character of a word.
    auto effective = [&](const Paragraph& p, std::string_view word) {
        // A byte offset, set against the running sum of run lengths. With runs of 6 and 10 bytes
        // and a word at 6, the first sum, 6, is not past it; the second, 16, is, so the second run
        // is taken.
        const std::size_t at = p.text.find(word);
        EXPECT_NE(at, std::string::npos) << word;
        std::size_t end = 0;
        const scribola_doc::CharProps* props = nullptr;
        for (const auto& run : p.runs)
            if ((end += run.len) > at) {
                props = &run.props;
                break;
            }
        const scribola_doc::CharProps none;
        // Paragraph style and direct formatting are resolved together, so bold passes whether it
        // comes from the heading's style or from the run. If no run covers the word, the empty
        // properties leave only the styles to count.
        return d.styles->resolve_char_in(p.props.style ? std::optional<std::string>(*p.props.style)
                                                       : std::nullopt,
                                         nullptr, props ? *props : none);
    };
    const Paragraph& heading = *para(0);
    EXPECT_EQ(d.styles->get(*heading.props.style)->name, "Heading 1");
    EXPECT_EQ(d.styles->resolve_para_in(heading.props).outline_level, 0);
    EXPECT_TRUE(effective(heading, "Results").bold);
    EXPECT_EQ(effective(heading, "Results").size, 18.0f);
    const Paragraph& mixed = *para(1);
    EXPECT_TRUE(effective(mixed, "bold words").bold);
    EXPECT_FALSE(effective(mixed, "Plain").bold);
    EXPECT_TRUE(effective(mixed, "italic words").italic);
    EXPECT_EQ(effective(mixed, "large words").size, 20.0f);
    EXPECT_EQ(effective(mixed, "Plain").size, 12.0f);
    EXPECT_EQ(d.styles->resolve_para_in(para(2)->props).align, scribola_doc::props::Align::Center);
    const Paragraph& linked = *para(3);
    EXPECT_EQ(effective(linked, "online").link, "https://example.org/report");
    EXPECT_EQ(effective(linked, "in red").color, scribola_doc::props::TextColor::of({0xC0, 0, 0}));
    ASSERT_EQ(d.bookmarks().size(), 1u);
    EXPECT_EQ(d.bookmarks()[0].first, "summary");
    EXPECT_EQ(d.styles->get(*para(4)->props.style)->name, "Quote Block");
    EXPECT_TRUE(effective(*para(4), "quoted").italic);

    const auto* table = d.body[10]->table();
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rows.size(), 2u);
    EXPECT_EQ(table->grid.size(), 3u);
    EXPECT_EQ(table->rows[0].cells[0].props.span, 2u);
    EXPECT_EQ(table->rows[1].cells.size(), 3u);

    const Paragraph& picture = *para(11);
    ASSERT_EQ(picture.objects.size(), 1u);
    const auto* image = picture.objects[0].as<InlineObject::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_NEAR(image->w, 72, 0.5);
    EXPECT_NEAR(image->h, 36, 0.5);
    ASSERT_TRUE(d.media.count(image->media));
    // Only the byte count is compared; together with the size checks above it shows the picture
    // arriving unscaled and not encoded anew at another length.
    EXPECT_EQ(d.media.at(image->media)->size(), 74u) << "the committed 8 by 4 PNG";

    const auto sections = d.sections();
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_FALSE(sections[0].second->landscape);
    EXPECT_TRUE(sections[1].second->landscape);
    EXPECT_EQ(sections[1].second->page_w, 792.0f);
    EXPECT_EQ(part_text(d, sections[0].second->headers.default_), "Report header");
    EXPECT_EQ(part_text(d, sections[0].second->footers.default_), "Report footer");
    EXPECT_EQ(part_text(d, sections[1].second->headers.default_), "Wide header");

    std::vector<std::string> notes;
    for (const auto& b : d.body)
        if (const auto* p = b->para())
            for (const auto& o : p->objects)
                if (const auto* n = o.as<InlineObject::NoteRef>()) {
                    // Collected in the order of the references in the body, so the comparison
                    // after the loop checks the order of the notes as well as their text.
                    notes.push_back(part_text(d, n->id));
                    // The note's own story shows its number: a mark naming the note.
                    const Paragraph& first = *d.parts.at(n->id).blocks[0]->para();
                    ASSERT_FALSE(first.objects.empty());
                    const auto* own = first.objects[0].as<InlineObject::NoteRef>();
                    ASSERT_NE(own, nullptr);
                    EXPECT_EQ(own->kind, n->kind);
                    EXPECT_EQ(own->id, n->id);
                }
    EXPECT_EQ(notes, (std::vector<std::string>{"A footnote about the horse.",
                                               "An endnote at the very end."}));
}

TEST(PeerLibreOffice, FloatingPicturesTextBoxesAndShapes) {
    NEED_FIXTURES();
    const Document d = read_doc(made().file("shapes.doc"));
    std::vector<const InlineObject*> objects;
    for (const auto& b : d.body)
        for (const auto& o : b->para()->objects)
            objects.push_back(&o);
    // Must hold before the fixed indexes 0 to 2 below. The three come in source order: picture,
    // text box, rectangle.
    ASSERT_EQ(objects.size(), 3u);
    const auto* image = objects[0]->as<InlineObject::Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->float_.wrap, scribola_doc::para::WrapMode::Inline);
    EXPECT_NEAR(image->w, 144, 0.5);
    EXPECT_NEAR(image->h, 72, 0.5);
    EXPECT_NEAR(image->float_.x, 72, 0.5);
    const auto* box = objects[1]->as<InlineObject::Shape>();
    ASSERT_NE(box, nullptr);
    ASSERT_TRUE(box->story);
    EXPECT_EQ(part_text(d, box->story), "Inside the box");
    // A frame without padding has its text at its outline, as the shape says.
    EXPECT_EQ(d.parts.at(*box->story).inset, (std::array<std::uint32_t, 4>{0, 0, 0, 0}));
    const auto* rect = objects[2]->as<InlineObject::Shape>();
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->kind, scribola_doc::drawing::ShapeKind::Rectangle);
    ASSERT_TRUE(rect->fill);
    // std::get throws if the fill is of another kind, so this line also checks that the fill is
    // solid.
    EXPECT_EQ(std::get<scribola_doc::drawing::Fill::Solid>(rect->fill->kind).color,
              (scribola_doc::Rgb{0x33, 0x66, 0xFF}));
    EXPECT_NEAR(rect->w, 108, 0.5);
}

TEST(PeerLibreOffice, PasswordsOldAndDamagedFiles) {
    NEED_FIXTURES();
    const Document plain = read_doc(made().file("rich.doc"));
    for (const char* kind : {"rc4", "cryptoapi"}) {
        SCOPED_TRACE(kind);
        const std::string bytes = test_peer::read_file(made().file(std::string(kind) + ".doc"));
        EXPECT_TRUE(scribola_docbin::is_encrypted(bytes));
        EXPECT_EQ(scribola_docbin::read_with_password(bytes, std::nullopt).error().text(),
                  "this document is protected with a password");
        EXPECT_EQ(scribola_docbin::read_with_password(bytes, "tajne heslo").error().text(),
                  "the password is incorrect");
        auto opened = scribola_docbin::read_with_password(bytes, PASSWORD);
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        EXPECT_EQ(text_lines(opened.value()), text_lines(plain));
    }
    const std::string plain_bytes = test_peer::read_file(made().file("rich.doc"));
    EXPECT_FALSE(scribola_docbin::is_encrypted(plain_bytes));
    // Cut short anywhere, the file gives one plain message and no document.
    for (std::size_t len :
         {std::size_t(0), std::size_t(511), plain_bytes.size() / 2, plain_bytes.size() - 1}) {
        // The lengths cover an empty file, one byte less than the 512-byte header of a compound
        // file, half the file, and all but its last byte.
        auto r = scribola_docbin::read_with_password(plain_bytes.substr(0, len), std::nullopt);
        ASSERT_FALSE(r.ok()) << len;
        EXPECT_EQ(r.error().kind, scribola_docbin::DocbinError::Kind::NotCompoundFile)
            << r.error().text();
    }
}

TEST(PeerLibreOffice, LongEncryptedDocumentReadsAsThePlainOne) {
    // A long document, its streams many blocks long: decrypted, it must be
    // the plain file's in every block, part, style, list and picture. A wrong
    // password still fails before anything is decrypted.
    NEED_FIXTURES();
    const Document plain = read_doc(made().file("long.doc"));
    const std::string bytes = test_peer::read_file(made().file("long-cryptoapi.doc"));
    EXPECT_EQ(scribola_docbin::read_with_password(bytes, "tajne heslo").error().text(),
              "the password is incorrect");
    auto opened = scribola_docbin::read_with_password(bytes, PASSWORD);
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const Document& d = opened.value();
    // Guards the fixture itself: with a short document the test would pass without reaching
    // streams of many blocks.
    ASSERT_GT(plain.body.size(), 1000u);
    // Has to come before the loop, which uses one index for both bodies. The loop compares what
    // the pointers lead to, and its ASSERT stops at the first block that differs.
    ASSERT_EQ(d.body.size(), plain.body.size());
    for (std::size_t i = 0; i < plain.body.size(); ++i)
        ASSERT_TRUE(*d.body[i] == *plain.body[i]) << "block " << i;
    EXPECT_TRUE(d.parts == plain.parts);
    EXPECT_TRUE(d.styles == plain.styles);
    EXPECT_TRUE(d.numbering == plain.numbering);
    EXPECT_TRUE(d.last_section == plain.last_section);
    // With equal counts, finding each plain name below also proves that there are no extra
    // pictures. The check for an empty map keeps that loop from passing without comparing
    // anything.
    ASSERT_EQ(d.media.size(), plain.media.size());
    ASSERT_FALSE(plain.media.empty());
    for (const auto& [name, media] : plain.media)
        EXPECT_TRUE(d.media.count(name) && *d.media.at(name) == *media) << name;
}

} // namespace
