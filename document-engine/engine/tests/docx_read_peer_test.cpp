// Word files written by other programs open with their tables, sections,
// header and footer stories, notes, fields and formatting: LibreOffice
// converts committed flat ODF sources, python-docx and pandoc write their
// own, and python-docx, pandoc and LibreOffice's PDF are the yardsticks.
// Every peer runs as a black box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "file_support.hpp"
#include "jsonkit/read.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"

namespace docx_read_peer {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::Paragraph;
using scribola_engine::session::Session;

// Asks the shell whether the command can be found and reads only the exit status. The name is
// pasted in unquoted, so pass plain literal names.
inline bool has(const char* command) {
    return std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) == 0;
}

// Single quotes keep spaces and dollar signs in a path from being read by the shell. The path
// itself must not contain a single quote.
inline std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// One LibreOffice run over all the files.
inline bool soffice(const fs::path& dir, const std::vector<fs::path>& files, const std::string& format) {
    // The profile lives in the working directory, so the run shares no state with a LibreOffice
    // the user has open. The timeout turns a hang into a failed status after 240 seconds. Results
    // land in dir under the source's stem: docx-tables.fodt becomes docx-tables.docx.
    std::string cmd = "cd " + quoted(dir) + " && timeout 240 soffice -env:UserInstallation=file://" +
                      (dir / "profile").string() + " --headless --convert-to " + format + " --outdir " + quoted(dir);
    for (const auto& f : files)
        cmd += " " + quoted(f);
    return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0;
}

// A failed open is recorded but does not stop the caller, which still gets a session. Callers hold
// references into its document, so the pointer must outlive them.
inline std::unique_ptr<Session> open(const fs::path& file) {
    auto s = std::make_unique<Session>(Document::from_text(""));
    auto opened = s->run("file.open", file_support::path_args(file));
    EXPECT_TRUE(opened.ok()) << file << ": " << (opened.ok() ? "" : opened.error().text());
    return s;
}

// The page sizes of a PDF, consecutive equal ones counted once.
inline std::vector<std::string> page_sizes(const fs::path& pdf) {
    // The page range makes pdfinfo print a size line for each page instead of one for the whole
    // file. Pages after 999 are not looked at.
    std::istringstream lines(file_support::shell("pdfinfo -f 1 -l 999 " + quoted(pdf) + " 2>/dev/null"));
    std::vector<std::string> out;
    for (std::string line; std::getline(lines, line);) {
        auto at = line.find(" size: ");
        // Both marks are needed. A line such as "Pages: 2" fails the prefix test, because the
        // fifth character must be a space.
        if (line.rfind("Page ", 0) != 0 || at == std::string::npos)
            continue;
        // A stream reads the peer's point whatever the process locale.
        std::istringstream fields(line.substr(at + 7));
        double w = 0, h = 0;
        std::string by;
        // For "612 x 792 pts" the three reads give 612, "x" and 792, and the rest is ignored. A
        // line of another shape is passed over.
        if (!(fields >> w >> by >> h) || by != "x")
            continue;
        // Rounding to whole points absorbs small differences between two PDF writers: A4 on its
        // side, 841.89 by 595.28, becomes "842x595".
        std::string size = std::to_string(std::lround(w)) + "x" + std::to_string(std::lround(h));
        // Only the last entry is compared, so sizes A, A, B, A give A, B, A. The order of size
        // changes is kept, while the number of pages in each stretch may differ between the two
        // PDFs.
        if (out.empty() || out.back() != size)
            out.push_back(size);
    }
    return out;
}

// The words of a text with one space between them.
inline std::string collapsed(std::string_view text) {
    std::string out;
    bool space = false;
    for (char c : text) {
        // The form feed counts as white space because pdftotext puts one between pages, so a
        // paragraph that runs over a page break still matches.
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            // A space is only noted here and written when the next visible character arrives.
            // Leading and trailing white space therefore vanish: " a \n b " becomes "a b".
            space = !out.empty();
            continue;
        }
        if (space)
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

// A paragraph's text as a PDF shows it, without deletions, cut where a tab
// or an object without text stands (a note mark's number, a tab leader and
// what follows a tab may be placed apart).
inline std::vector<std::string> shown_pieces(const Paragraph& p) {
    // Starting with one empty piece keeps pieces.back() valid from the first character on.
    std::vector<std::string> pieces(1);
    // byte is where the current run begins in the text. object counts placeholders over the whole
    // paragraph and is not reset per run, because p.objects lists them in text order.
    std::size_t byte = 0, object = 0;
    for (const auto& r : p.runs) {
        for (std::size_t i = byte; i < byte + r.len && i < p.text.size();) {
            std::string add;
            bool cut = false;
            // These three bytes are U+FFFC in UTF-8, the character that holds an inline object's
            // place in the text. Other characters are copied byte by byte, and multi-byte ones
            // come out whole because their bytes follow each other into the same piece.
            if (p.text.compare(i, 3, "\xEF\xBF\xBC") == 0) {
                add = object < p.objects.size() ? std::string(scribola_doc::para::object_text(p.objects[object])) : "";
                ++object;
                cut = add.empty();
                i += 3;
            } else {
                cut = p.text[i] == '\t';
                add = cut ? "" : p.text.substr(i, 1);
                ++i;
            }
            // The skip comes after i and object have moved on. Skipping earlier would pair later
            // placeholders with the wrong objects. A deleted tab also makes no cut.
            if (r.props.del)
                continue;
            if (cut)
                pieces.emplace_back();
            else
                pieces.back() += add;
        }
        byte += r.len;
    }
    return pieces;
}

// The body's paragraphs outside tables, each found in the PDF's text after
// the one before it (tables may lie between): its first piece after the
// paragraph before, the others after its first (the text extraction may read
// right-aligned tab stops, such as a table of contents' page numbers, as a
// column of their own).
inline void paragraphs_in_order(const fs::path& pdf, const Document& d) {
    const std::string text = collapsed(file_support::shell("pdftotext -enc UTF-8 " + quoted(pdf) + " - 2>/dev/null"));
    ASSERT_FALSE(text.empty()) << pdf;
    // at is where the search for the next paragraph begins, and only a paragraph's first piece
    // moves it. found_count counts matched pieces over the whole document.
    std::size_t at = 0, found_count = 0;
    for (const auto& b : d.body) {
        const Paragraph* p = b->para();
        if (!p)
            continue;
        std::optional<std::size_t> start;
        for (const auto& piece : shown_pieces(*p)) {
            const std::string want = collapsed(piece);
            if (want.empty())
                continue;
            // Say at is 100 and the first piece, 5 bytes long, is found at 120. The paragraph's
            // other pieces are then searched from 120 and the next paragraph from 125.
            auto found = text.find(want, start.value_or(at));
            EXPECT_NE(found, std::string::npos) << pdf.filename() << ": \"" << want << "\" not after \""
                                                << text.substr(start.value_or(at), 60) << "\"";
            // A missing piece ends this paragraph only. If it was the first piece, at stays put,
            // so one failure does not throw off the paragraphs that follow.
            if (found == std::string::npos)
                break;
            if (!start) {
                start = found;
                at = found + want.size();
            }
            ++found_count;
        }
    }
    // Without this, a document with no text outside its tables would pass with nothing compared.
    EXPECT_GT(found_count, 0u) << pdf;
}

// Our PDF of an opened file beside LibreOffice's PDF of the file: the same
// page sizes section by section, and the paragraphs outside tables in order.
inline void pdf_like_office(Session& s, const fs::path& file) {
    // Returns quietly when a tool is absent, so the calling test keeps the results of its other
    // checks and is not skipped.
    if (!has("soffice") || !has("pdfinfo") || !has("pdftotext"))
        return;
    const fs::path dir = file.parent_path();
    // The suffix keeps our PDF apart from LibreOffice's, which is written to the same folder as
    // the stem plus ".pdf" and would otherwise replace it.
    const fs::path ours = dir / (file.stem().string() + "-ours.pdf");
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok()) << file;
    ASSERT_TRUE(soffice(dir, {file}, "pdf")) << file;
    const fs::path theirs = dir / (file.stem().string() + ".pdf");
    EXPECT_EQ(page_sizes(ours), page_sizes(theirs)) << file;
    paragraphs_in_order(ours, s.document);
    paragraphs_in_order(theirs, s.document);
}

inline std::string story_text(const Document& d, std::optional<std::uint32_t> id) {
    if (!id || !d.parts.count(*id))
        return "<none>";
    std::string out;
    for (const auto& b : d.parts.at(*id).blocks)
        if (const Paragraph* p = b->para())
            out += (out.empty() ? "" : "\n") + p->plain_text();
    return out;
}

// Collects objects of one kind in document order, from the body's own paragraphs only: those in
// table cells, notes and headers are not visited. The pointers lead into d and last only as long
// as it stays unchanged.
template <class T> std::vector<const T*> objects_of(const Document& d) {
    std::vector<const T*> out;
    for (const auto& b : d.body)
        if (const Paragraph* p = b->para())
            for (const auto& o : p->objects)
                if (const T* t = o.as<T>())
                    out.push_back(t);
    return out;
}

// What python-docx reads of a file, as JSON: paragraphs with their style
// names and runs, table cells, and sections with their page setup and
// header and footer texts.
constexpr std::string_view PYTHON_READER = R"(import sys, json, docx
d = docx.Document(sys.argv[1])
def color(r):
    c = r.font.color
    return str(c.rgb) if c is not None and c.type is not None and c.rgb is not None else None
def run(r):
    return {"text": r.text, "bold": r.bold, "italic": r.italic,
            "size": r.font.size.pt if r.font.size else None, "color": color(r)}
def story(hf):
    return None if hf.is_linked_to_previous else "\n".join(p.text for p in hf.paragraphs)
out = {"paragraphs": [{"style": p.style.name, "text": p.text, "runs": [run(r) for r in p.runs]} for p in d.paragraphs],
       "tables": [[[c.text for c in row.cells] for row in t.rows] for t in d.tables],
       "sections": [{"w": s.page_width.pt, "h": s.page_height.pt, "landscape": int(s.orientation) == 1,
                     "top": s.top_margin.pt, "left": s.left_margin.pt,
                     "header": story(s.header), "footer": story(s.footer),
                     "first": story(s.first_page_header) if s.different_first_page_header_footer else None}
                    for s in d.sections]}
print(json.dumps(out))
)";

// Failures are recorded without stopping, and a JSON null is returned when the output cannot be
// parsed. agree_with_python checks for the paragraphs before it uses anything else from the view.
inline jsonkit::Value python_view(const fs::path& file) {
    auto printed = test_peer::python(PYTHON_READER, {file.string()});
    EXPECT_TRUE(printed.ok) << printed.out;
    auto v = jsonkit::parse(printed.out);
    EXPECT_TRUE(v.ok()) << printed.out;
    return v.ok() ? std::move(v).value() : jsonkit::Value(nullptr);
}

inline std::string text_of(const jsonkit::Value* v) {
    return v && v->as_string() ? *v->as_string() : std::string("<none>");
}
inline std::optional<double> number_of(const jsonkit::Value* v) {
    if (!v || !v->as_number())
        return std::nullopt;
    return v->as_number()->f64();
}
// Keeps three states apart: true, false and not set. Bold that is switched off on a run is not the
// same as bold left to the style, and python-docx reports the latter as None.
inline std::optional<bool> flag_of(const jsonkit::Value* v) {
    if (!v || !v->as_bool())
        return std::nullopt;
    return *v->as_bool();
}

// Our sections in order: the breaks in the body, then the last section.
inline std::vector<const scribola_doc::SectionProps*> our_sections(const Document& d) {
    std::vector<const scribola_doc::SectionProps*> out;
    for (const auto& b : d.body)
        if (const Paragraph* p = b->para(); p && p->section)
            out.push_back(&*p->section);
    // The last section has no closing paragraph to carry it, so it is stored on the document and
    // must be set. A body with one break gives two entries.
    out.push_back(&*d.last_section);
    return out;
}

// Compares python-docx's view of the file with our model: body paragraphs
// (outside tables and controls), run formatting, cells and sections.
inline void agree_with_python(const fs::path& file, const Document& d) {
    jsonkit::Value view = python_view(file);
    const auto* paras = view.get("paragraphs") ? view.get("paragraphs")->as_array() : nullptr;
    ASSERT_TRUE(paras) << file;
    // Each of our paragraphs as python-docx shows it: without tracked
    // insertions, a field as its result, each piece with its run's formatting.
    struct Shown {
        std::string text;
        // Must stay as long as text, since a byte offset found in text is used as an index here.
        // The pointers lead to the runs inside d.
        std::vector<const scribola_doc::CharProps*> props; // one per byte of text
    };
    std::vector<Shown> ours;
    for (const auto& b : d.body) {
        const Paragraph* p = b->para();
        if (!p)
            continue;
        Shown shown;
        std::size_t byte = 0, object = 0;
        for (const auto& r : p->runs) {
            for (std::size_t i = byte; i < byte + r.len;) {
                std::string piece;
                if (p->text.compare(i, 3, "\xEF\xBF\xBC") == 0) {
                    // The counter runs over the whole paragraph, so the text must not hold more
                    // placeholders than there are objects.
                    piece = std::string(scribola_doc::para::object_text(p->objects[object++]));
                    i += 3;
                } else {
                    piece = p->text.substr(i, 1);
                    ++i;
                }
                // Insertions are left out only after the indexes have advanced, so later objects
                // keep their places. shown_pieces drops deletions instead, because it is matched
                // against a printed page and not against python-docx.
                if (r.props.ins)
                    continue;
                shown.text += piece;
                // An object can stand for several bytes: a field with the result "12" adds two
                // entries, which keeps both members the same length.
                shown.props.insert(shown.props.end(), piece.size(), &r.props);
            }
            byte += r.len;
        }
        ours.push_back(std::move(shown));
    }
    // python-docx does not see paragraphs inside block controls; ours does.
    std::size_t at = 0;
    for (const auto& pv : *paras) {
        std::string text = text_of(pv.get("text"));
        // The search only moves forward, so the order must agree. Extra paragraphs of ours are
        // stepped over, but one that only python-docx has runs the index to the end and fails the
        // assertion below.
        while (at < ours.size() && ours[at].text != text)
            ++at;
        ASSERT_LT(at, ours.size()) << file << ": no paragraph \"" << text << "\"";
        const Shown& shown = ours[at];
        // Fetches the paragraph that ours[at] was built from by counting body paragraphs in the
        // same way. The counter rises only for paragraphs, since n++ is not evaluated for other
        // blocks. The null return is not reached, as at was just checked against the size.
        const Paragraph& p = *[&] {
            std::size_t n = 0;
            for (const auto& b : d.body)
                if (const Paragraph* q = b->para(); q && n++ == at)
                    return q;
            return static_cast<const Paragraph*>(nullptr);
        }();
        ++at;
        if (p.props.style) {
            // The model stores a style id while python-docx reports a name, so the id is looked up
            // first. It is compared as it stands if no style has it.
            const auto* style = d.styles->find(*p.props.style);
            EXPECT_EQ(style ? style->name : *p.props.style, text_of(pv.get("style"))) << file << ": " << text;
        }
        // Each run is searched for after the end of the one before, so a word that occurs twice is
        // matched to its own occurrence and formatting.
        std::size_t offset = 0;
        for (const auto& rv : *pv.get("runs")->as_array()) {
            std::string run_text = text_of(rv.get("text"));
            if (run_text.empty())
                continue;
            std::size_t found = shown.text.find(run_text, offset);
            ASSERT_NE(found, std::string::npos) << file << ": " << run_text;
            offset = found + run_text.size();
            // Formatting is sampled at the run's first byte. Our runs may be divided differently
            // from python-docx's, so comparing run by run would not line up.
            const auto& props = *shown.props[found];
            EXPECT_EQ(props.bold, flag_of(rv.get("bold"))) << file << ": " << run_text;
            EXPECT_EQ(props.italic, flag_of(rv.get("italic"))) << file << ": " << run_text;
            auto size = number_of(rv.get("size"));
            // Checks first that both sides set a size or neither does. The values are compared
            // only when both are present.
            EXPECT_EQ(props.size.has_value(), size.has_value()) << file << ": " << run_text;
            if (props.size && size) {
                EXPECT_NEAR(*props.size, *size, 0.01) << file << ": " << run_text;
            }
            std::string color = text_of(rv.get("color"));
            // An automatic colour counts as no colour. An explicit one is compared as six hex
            // digits, so RGBColor(0xC0, 0x10, 0x10) has to read "C01010".
            std::string our_color = props.color && !props.color->is_auto ? props.color->rgb.hex() : "<none>";
            EXPECT_EQ(our_color, color) << file << ": " << run_text;
        }
    }

    const auto* tables = view.get("tables")->as_array();
    std::vector<const scribola_doc::Table*> our_tables;
    for (const auto& b : d.body)
        if (const auto* t = b->table())
            our_tables.push_back(t);
    ASSERT_EQ(our_tables.size(), tables->size()) << file;
    for (std::size_t i = 0; i < our_tables.size(); ++i) {
        const auto& rows = *(*tables)[i].as_array();
        ASSERT_EQ(our_tables[i]->rows.size(), rows.size()) << file;
        for (std::size_t r = 0; r < rows.size(); ++r) {
            // python-docx repeats a spanning cell once per grid column it covers.
            std::vector<std::string> expanded;
            const auto& row = our_tables[i]->rows[r];
            // Columns skipped before the first cell become empty strings, so an index into
            // expanded is a grid column and not a cell number.
            for (std::uint32_t g = 0; g < row.props.grid_before; ++g)
                expanded.push_back("");
            for (const auto& cell : row.cells) {
                std::string text;
                for (const auto& b : cell.blocks)
                    if (const Paragraph* p = b->para())
                        text += (text.empty() ? "" : "\n") + p->plain_text();
                // A cell spanning two columns is pushed twice, so a row with one such cell and a
                // plain one fills three columns.
                for (std::uint32_t g = 0; g < scribola_doc::table::effective_span(cell.props); ++g)
                    expanded.push_back(text);
            }
            std::vector<std::string> theirs;
            for (const auto& c : *rows[r].as_array())
                theirs.push_back(text_of(&c));
            // A vertically merged cell shows the text of the cell that starts the merge there.
            for (std::size_t c = 0; c < theirs.size() && c < expanded.size(); ++c)
                if (theirs[c] != expanded[c] && r > 0)
                    expanded[c] = theirs[c] == text_of(&(*rows[r - 1].as_array())[c]) ? theirs[c] : expanded[c];
            // A difference was accepted only where python-docx shows the same text as in the row
            // above, as it does for the lower part of a vertical merge. The lengths were not
            // adjusted, so a wrong number of columns still fails here.
            EXPECT_EQ(expanded, theirs) << file << ": table " << i << " row " << r;
        }
    }

    const auto* sections = view.get("sections")->as_array();
    auto mine = our_sections(d);
    // The loop below pairs sections by index, so the counts must agree first.
    ASSERT_EQ(mine.size(), sections->size()) << file;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        const auto& sv = (*sections)[i];
        const auto& s = *mine[i];
        // DOCX stores page lengths in twentieths of a point, 0.05 each. The tolerance lets a
        // length be off by one such unit but not by two.
        EXPECT_NEAR(s.page_w, *number_of(sv.get("w")), 0.06) << file << ": section " << i;
        EXPECT_NEAR(s.page_h, *number_of(sv.get("h")), 0.06) << file << ": section " << i;
        EXPECT_EQ(s.landscape, *flag_of(sv.get("landscape"))) << file << ": section " << i;
        EXPECT_NEAR(s.margin_top, *number_of(sv.get("top")), 0.06) << file << ": section " << i;
        EXPECT_NEAR(s.margin_left, *number_of(sv.get("left")), 0.06) << file << ": section " << i;
        // python_view gives null for a header linked to the section before, and then nothing is
        // compared. The footer and first-page checks below work the same way.
        if (sv.get("header")->as_string()) {
            EXPECT_EQ(story_text(d, s.headers.default_), text_of(sv.get("header"))) << file << ": section " << i;
        }
        if (sv.get("footer")->as_string()) {
            EXPECT_EQ(story_text(d, s.footers.default_), text_of(sv.get("footer"))) << file << ": section " << i;
        }
        if (sv.get("first")->as_string()) {
            EXPECT_EQ(story_text(d, s.headers.first), text_of(sv.get("first"))) << file << ": section " << i;
        }
    }
}

} // namespace docx_read_peer

using namespace docx_read_peer;

TEST(PeerDocxRead, OfficeDocumentsOpenWithTablesSectionsAndStories) {
    if (!has("soffice") || !has("pdfinfo") || !test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "LibreOffice makes the fixtures, python-docx and pdfinfo compare them";
    support::use_test_fonts("docx-read-peer-fonts");
    test_peer::TempDir dir("docx-read-peer");
    std::vector<fs::path> sources;
    for (const char* name : {"docx-sections.fodt", "docx-tables.fodt"}) {
        // The sources are copied because LibreOffice works and writes in this folder, which leaves
        // the committed test data untouched.
        sources.push_back(dir.path() / name);
        fs::copy_file(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / name, sources.back());
    }
    ASSERT_TRUE(soffice(dir.path(), sources, "docx"));
    const fs::path sections = dir.path() / "docx-sections.docx", tables = dir.path() / "docx-tables.docx";

    // Sections: a Letter page, then landscape A4 with its own first-page header.
    auto s = open(sections);
    // A reference into the session, so s has to stay alive for all the checks on d.
    const Document& d = s->document;
    agree_with_python(sections, d);
    auto inspected = s->run("document.inspect", support::J(R"({"text": false})"));
    ASSERT_TRUE(inspected.ok());
    ASSERT_EQ(inspected.value().get("sections")->as_array()->size(), 2u);
    auto secs = our_sections(d);
    EXPECT_FALSE(secs[0]->title_page);
    EXPECT_TRUE(secs[1]->title_page);
    EXPECT_EQ(story_text(d, secs[0]->headers.default_), "Letter header");
    EXPECT_EQ(story_text(d, secs[1]->headers.first), "Wide first header");
    // A simple field is one object that holds its instruction and its result. The table of
    // contents is instead marked by a start and an end object, which are counted separately below.
    auto fields = objects_of<InlineObject::Field>(d);
    ASSERT_EQ(fields.size(), 1u);
    EXPECT_EQ(fields[0]->instr, "PAGE");
    EXPECT_EQ(fields[0]->result, "1");
    auto starts = objects_of<InlineObject::FieldStart>(d);
    ASSERT_EQ(starts.size(), 1u);
    // A match at position 0 means the instruction begins with TOC. Whatever switches follow are
    // left open.
    EXPECT_EQ(starts[0]->instr.rfind("TOC", 0), 0u);
    EXPECT_EQ(objects_of<InlineObject::FieldEnd>(d).size(), 1u);
    auto controls = objects_of<InlineObject::ControlStart>(d);
    ASSERT_EQ(controls.size(), 1u);
    // std::get throws if the control is of another kind, which fails the test before the name is
    // compared.
    EXPECT_EQ(std::get<scribola_doc::ControlKind::Gallery>(controls[0]->control->kind.v).gallery, "Table of Contents");
    auto notes = objects_of<InlineObject::NoteRef>(d);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(story_text(d, notes[0]->id).find("The note text."), 1u); // after the note's own mark
    EXPECT_EQ(objects_of<InlineObject::BookmarkStart>(d).size(), 1u);
    EXPECT_EQ(objects_of<InlineObject::BookmarkEnd>(d).size(), 1u);
    // Our PDF has LibreOffice's page sizes, section by section, and both
    // show the paragraphs outside tables in the same order.
    ASSERT_TRUE(s->run("file.saveAs", file_support::path_args(dir.path() / "ours.pdf")).ok());
    // Both files are converted in this one run. The PDF of the tables file is not read until the
    // second half of the test.
    ASSERT_TRUE(soffice(dir.path(), {sections, tables}, "pdf"));
    EXPECT_EQ(page_sizes(dir.path() / "ours.pdf"), page_sizes(dir.path() / "docx-sections.pdf"));
    // The check above would also hold for two empty lists. The fixed sizes rule that out and pin
    // the order: upright Letter, then A4 on its side.
    EXPECT_EQ(page_sizes(dir.path() / "ours.pdf"), (std::vector<std::string>{"612x792", "842x595"}));
    for (const char* pdf : {"ours.pdf", "docx-sections.pdf"})
        paragraphs_in_order(dir.path() / pdf, d);

    // Tables: a merged table with a table nested in a cell, after a tracked insertion.
    auto t = open(tables);
    const Document& td = t->document;
    agree_with_python(tables, td);
    auto tinspect = t->run("document.inspect", support::J(R"({"text": false})"));
    ASSERT_TRUE(tinspect.ok());
    // Each comparison adds 0 or 1. The expected total of one shows that the nested table is not
    // listed among the body's blocks.
    std::size_t listed = 0;
    for (const auto& b : *tinspect.value().get("blocks")->as_array())
        listed += text_of(b.get("type")) == "table";
    EXPECT_EQ(listed, 1u);
    const scribola_doc::Table* merged = nullptr;
    for (const auto& b : td.body)
        if (b->table())
            merged = b->table();
    ASSERT_TRUE(merged);
    ASSERT_EQ(merged->rows.size(), 2u);
    // Cell numbers are not grid columns. In the first row cell 0 covers columns 0 and 1, so cell 1
    // sits in column 2. The second row has three cells, so its cell 2 lies in that same column and
    // continues the merge.
    EXPECT_EQ(merged->rows[0].cells[0].props.span, 2u);
    EXPECT_EQ(merged->rows[0].cells[1].props.vmerge, scribola_doc::props::VMerge::Restart);
    EXPECT_EQ(merged->rows[1].cells[2].props.vmerge, scribola_doc::props::VMerge::Continue);
    // The nested table is the first block of its cell, in the place where a paragraph would
    // usually be.
    const auto* inner = merged->rows[1].cells[1].blocks[0]->table();
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->rows[0].cells.size(), 2u);
    ASSERT_FALSE(td.revisions->empty());
    EXPECT_EQ(td.revisions->front().author, "Ann");
    ASSERT_TRUE(t->run("file.saveAs", file_support::path_args(dir.path() / "ours-tables.pdf")).ok());
    EXPECT_EQ(page_sizes(dir.path() / "ours-tables.pdf"), page_sizes(dir.path() / "docx-tables.pdf"));
    for (const char* pdf : {"ours-tables.pdf", "docx-tables.pdf"})
        paragraphs_in_order(dir.path() / pdf, td);
}

TEST(PeerDocxRead, PythonDocxFormattingTablesAndSections) {
    if (!test_peer::python("import docx", {}).ok)
        GTEST_SKIP() << "python3-docx writes and reads the fixture";
    test_peer::TempDir dir("docx-read-python");
    const fs::path file = dir.path() / "python.docx";
    // The runs cover bold and italic as set, switched off and left alone, so a reader that treats
    // "off" like "not set" is caught. One merge goes across columns and one down rows, and the
    // second section unlinks its header to carry its own text.
    auto made = test_peer::python(R"(import sys, docx
from docx.shared import Pt, RGBColor, Inches
from docx.enum.section import WD_ORIENT, WD_SECTION
d = docx.Document()
d.add_heading("Formatted", 1)
p = d.add_paragraph("Plain, ")
r = p.add_run("bold red 14"); r.bold = True; r.font.size = Pt(14); r.font.color.rgb = RGBColor(0xC0, 0x10, 0x10)
r = p.add_run(" not italic"); r.italic = False
p.add_run(" and ").italic = True
d.add_paragraph("A quote", style="Quote")
t = d.add_table(rows=3, cols=3)
for i, row in enumerate(t.rows):
    for j, c in enumerate(row.cells):
        c.text = "r%dc%d" % (i, j)
t.cell(0, 0).merge(t.cell(0, 1))
t.cell(1, 2).merge(t.cell(2, 2))
d.sections[0].header.paragraphs[0].text = "Portrait header"
d.sections[0].footer.paragraphs[0].text = "Portrait footer"
s = d.add_section(WD_SECTION.NEW_PAGE)
s.orientation = WD_ORIENT.LANDSCAPE
s.page_width, s.page_height = Inches(11), Inches(8.5)
s.left_margin = Inches(0.5)
s.header.is_linked_to_previous = False
s.header.paragraphs[0].text = "Landscape header"
s.different_first_page_header_footer = True
s.first_page_header.paragraphs[0].text = "First landscape page"
d.add_paragraph("On the wide page.")
d.save(sys.argv[1])
)",
                                  {file.string()});
    ASSERT_TRUE(made.ok) << made.out;
    auto s = open(file);
    agree_with_python(file, s->document);
    // The heading, the plain paragraph and the quote take indexes 0 to 2, which puts the table at
    // 3. Adding a paragraph before it in the script would move it.
    const auto* table = s->document.body[3]->table();
    ASSERT_TRUE(table);
    // Merging across leaves two cells in a row of three grid columns, the first spanning two.
    EXPECT_EQ(table->rows[0].cells.size(), 2u);
    EXPECT_EQ(table->rows[0].cells[0].props.span, 2u);
    pdf_like_office(*s, file);
}

TEST(PeerDocxRead, PandocFootnotesAndTables) {
    if (!has("pandoc"))
        GTEST_SKIP() << "pandoc writes and reads the fixture";
    test_peer::TempDir dir("docx-read-pandoc");
    const fs::path file = dir.path() / "notes.docx";
    ASSERT_EQ(std::system(("pandoc -o " + quoted(file) + " " +
                           quoted(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "docx-notes.md"))
                              .c_str()),
              0);
    // pandoc's own reading of its notes: the words of each, one note a line.
    auto notes = test_peer::python(R"(import sys, json, subprocess
doc = json.loads(subprocess.run(["pandoc", "-f", "docx", "-t", "json", sys.argv[1]], capture_output=True).stdout)
def words(x, out):
    if isinstance(x, dict):
        if x.get("t") == "Str": out.append(x["c"])
        elif x.get("t") == "Space": out.append(" ")
        else: words(x.get("c"), out)
    elif isinstance(x, list):
        for y in x: words(y, out)
def notes(x):
    if isinstance(x, dict):
        if x.get("t") == "Note":
            out = []; words(x["c"], out); print("".join(out))
        else: notes(x.get("c"))
    elif isinstance(x, list):
        for y in x: notes(y)
notes(doc["blocks"])
)",
                                   {file.string()});
    ASSERT_TRUE(notes.ok) << notes.out;
    auto s = open(file);
    const Document& d = s->document;
    std::string ours;
    // Notes are taken in the order their marks stand in the body, the same order in which the
    // script above prints them.
    for (const auto* ref : objects_of<InlineObject::NoteRef>(d)) {
        std::string text = story_text(d, ref->id);
        // The note's own mark and the space after it are not note text.
        auto first = text.find_first_not_of(" \xEF\xBF\xBC");
        // The set is matched byte by byte, so any mix of spaces and object placeholders at the
        // front is dropped. A note with nothing else still adds a line, which keeps later notes
        // level with pandoc's.
        ours += (first == std::string::npos ? "" : text.substr(first)) + "\n";
    }
    EXPECT_EQ(ours, notes.out);
    // Agreement alone could hide the same loss on both sides, so the exact text is required too.
    // It also shows that emphasised words are kept in their sentence.
    EXPECT_EQ(ours, "The first note, with emphasis.\nThe second note.\n");
    const scribola_doc::Table* table = nullptr;
    for (const auto& b : d.body)
        if (b->table())
            table = b->table();
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rows.size(), 3u);
    EXPECT_EQ(table->rows[2].cells[1].blocks[0]->para()->plain_text(), "12");
    // Comes last because it needs more tools than the rest and may return early. The checks on
    // notes and table do not depend on it.
    pdf_like_office(*s, file);
}
