// The .doc, .odt and .rtf that the office suite made of one .docx lay out as
// the .docx does: the same words on the same pages, for one construct a file
// (held_readers.py in tests/data writes them): a table of eight columns, a
// table that starts a new page, lists of three levels that go down and up
// and continue, a list that starts again, notes in the file's own note style and in one
// that takes its size from Normal, frames that grow with their text beside
// their paragraph and on the page, cell padding that differs on each side,
// a date kept as typed, a linked picture whose file is missing, a table of
// contents of fifty entries, a report whose title stands in a section of its
// own and sections of one to three columns, and documents the office suite
// makes of its own: agendas, a fax, letters and a report from its templates
// and manuals it imported from HTML. Some
// files come in the form other writers give them too (frames anchored to the
// page, also with the text running through them over a picture, list levels
// of the older form, a note style with no size of its own), and our own .rtf
// and .odt of each .docx lay out as it does.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <tuple>

#include "file_support.hpp"
#include "pages_peer.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/support.hpp"
#include "core_base/number.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::PartKind;
using scribola_engine::session::Session;

// A picture the file links to: the link as written and its size in points.
using Linked = std::tuple<std::string, float, float>;

// What one file shows once laid out and written as a PDF: the words of each
// page, in the order poppler reads them, and where its lines start.
struct Shown {
    std::vector<std::vector<std::string>> pages;
    std::vector<std::vector<std::pair<std::string, float>>> word_starts; // per page
    std::vector<std::pair<std::size_t, std::size_t>> tables; // (rows, most cells in a row)
    std::optional<float> note_size;
    // The first table's first cell: the room it leaves (top, left, bottom, right).
    std::optional<std::array<float, 4>> padding;
    std::vector<Linked> linked;
};

// Where each word of a page starts across it, sorted by word and place.
std::vector<std::pair<std::string, float>> word_starts(const fs::path& pdf, int page) {
    const std::string xml = file_support::shell("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                                std::to_string(page) + " " + file_support::quoted(pdf) + " -");
    std::vector<std::pair<std::string, float>> out;
    const std::string_view key = "<word xMin=\"";
    for (std::size_t at = xml.find(key); at != std::string::npos; at = xml.find(key, at + 1)) {
        const float x = core_base::number::read_prefix<float>(std::string_view(xml).substr(at + key.size())).value;
        const std::size_t open = xml.find('>', at), close = xml.find("</word>", at);
        if (open == std::string::npos || close == std::string::npos || close < open)
            break;
        out.emplace_back(xml.substr(open + 1, close - open - 1), x);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void look_into(const Document& d, Shown& h) {
    for (const auto& b : d.body)
        if (const auto* t = b->table()) {
            std::size_t widest = 0;
            for (const auto& r : t->rows)
                widest = std::max(widest, r.cells.size());
            h.tables.emplace_back(t->rows.size(), widest);
            if (h.tables.size() == 1 && !t->rows.empty() && !t->rows[0].cells.empty()) {
                const auto& own = t->rows[0].cells[0].props.margins;
                h.padding = own ? own : t->props.cell_margins;
            }
        } else if (const auto* p = b->para()) {
            for (const auto& o : p->objects)
                if (const auto* im = o.as<scribola_doc::para::InlineImage>(); im && !im->link.empty())
                    h.linked.emplace_back(im->link, im->w, im->h);
        }
    for (const auto& [id, part] : d.parts)
        if (part.kind == PartKind::Footnote && !h.note_size)
            for (const auto& b : part.blocks)
                if (const auto* p = b->para(); p && !p->text.empty()) {
                    const auto& run = p->runs.back().props;
                    h.note_size = d.styles->resolve_char_in(p->props.style, nullptr, run).size;
                    break;
                }
}

// Opens the file, notes what its document holds, and saves it as `out`
// (a PDF, whose pages are then read, or another format).
Shown shown(const fs::path& file, const fs::path& out) {
    Shown h;
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(file));
    EXPECT_TRUE(opened.ok()) << file << ": " << (opened.ok() ? "" : opened.error().text());
    if (!opened.ok())
        return h;
    look_into(s.document, h);
    auto saved = s.run("file.saveAs", file_support::path_args(out));
    EXPECT_TRUE(saved.ok()) << (saved.ok() ? "" : saved.error().text());
    if (out.extension() != ".pdf") {
            return h;
    }
    const int pages = pages_peer::page_count(out);
    for (int p = 1; p <= pages; ++p) {
        // The words as the page draws them: the plain text joins a word
        // hyphenated at a line's end with what it reads next, which can be a
        // mark in the margin beside the next line.
        auto words = pages_peer::words_of(file_support::shell("pdftotext -q -layout -f " + std::to_string(p) + " -l " +
                                                               std::to_string(p) + " " + file_support::quoted(out) +
                                                               " - 2>/dev/null"));
        std::sort(words.begin(), words.end());
        h.pages.push_back(std::move(words));
        h.word_starts.push_back(word_starts(out, p));
    }
    return h;
}

// The words one page has that the other lacks, for the message.
std::string difference(std::vector<std::string> a, std::vector<std::string> b) {
    std::vector<std::string> only_a, only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string out = "copy only:";
    for (std::size_t i = 0; i < std::min<std::size_t>(only_a.size(), 12); ++i) out += " " + only_a[i];
    out += " | .docx only:";
    for (std::size_t i = 0; i < std::min<std::size_t>(only_b.size(), 12); ++i) out += " " + only_b[i];
    return out;
}

// The letters of a page's words, in byte order.
std::string letters(const std::vector<std::string>& words) {
    std::string all;
    for (const auto& w : words)
        all += w;
    std::sort(all.begin(), all.end());
    return all;
}

// How a copy is held to the .docx.
enum Hold : unsigned {
    Words = 1,          // the same words on each page
    Letters = 2,        // the same letters on each page (a text box's words run into the text's)
    Places = 4,         // every word starts where the .docx's does
    Padding = 8,        // the first cell has the .docx's padding
};

// One construct: the copies the office suite made, the forms of other
// writers made from them (held to the .docx the same way), and how each
// is held.
struct Construct {
    const char* name;
    std::vector<std::pair<std::string, unsigned>> copies;
    // The form the copies are held to.
    const char* base = ".docx";
};

const std::vector<Construct>& constructs() {
    static const std::vector<Construct> all = {
        {"wide-table", {{".doc", Words}, {".odt", Words}, {".rtf", Words}}},
        {"table-break", {{".doc", Words}, {".odt", Words}, {".rtf", Words}}},
        {"lists",
         {{".doc", Words | Places},
          {".odt", Words | Places},
          {".rtf", Words | Places},
          {".older.odt", Words | Places}}},
        // The office suite's own .doc of a restarted instance numbers it
        // 1, 1, 2 when it opens it again: that copy is not held.
        {"lists-restart", {{".odt", Words | Places}, {".rtf", Words | Places}}},
        {"notes-style", {{".doc", Words}, {".odt", Words}, {".rtf", Words}}},
        {"notes-base", {{".doc", Words}, {".odt", Words}, {".rtf", Words}, {".based.rtf", Words}}},
        {"frames", {{".doc", Letters}, {".odt", Words}, {".rtf", Letters}}},
        // The .through.odt's frames stand on the page with the text running
        // through them, over a picture as large as most of the page.
        {"frames-page",
         {{".doc", Letters},
          {".odt", Words | Places},
          {".rtf", Letters},
          {".page.odt", Words | Places},
          {".through.odt", Letters}}},
        {"cell-padding", {{".doc", Words | Padding}, {".odt", Words | Padding}, {".rtf", Words | Padding}}},
        {"date-field", {{".doc", Words}, {".odt", Words}, {".rtf", Words}}},
        // The office suite's .rtf of a linked picture holds an empty picture
        // in its place and no link.
        {"linked-picture", {{".doc", Words}, {".odt", Words}}},
        {"toc", {{".doc", Words}}},
        // A report whose title's section ends before the body's: the body
        // takes on the header and footer.
        {"headers", {{".doc", Words}, {".odt", Words}, {".rtf", Words}}},
        // Sections of one, two, three, two and one column, the second pair
        // of unequal widths.
        {"columns", {{".doc", Words | Places}, {".odt", Words | Places}, {".rtf", Words | Places}}},
        // Documents the office suite makes of its own (held_office_own.py):
        // its templates filled in and HTML manuals it imported, each saved
        // by it as .docx, .doc and .odt.
        {"own-agenda", {{".doc", Words}, {".odt", Words}}},
        {"own-agenda-blue", {{".doc", Words}, {".odt", Words}}},
        // The .docx's "Important!" box is as tall as the frame's least
        // height and says it keeps that height, so its second line is cut
        // there, where the .doc and .odt let the frame grow; and the office
        // suite writes the .odt's "next page" text into the .docx and the
        // .doc as a page number. No copy is held to it.
        {"own-fax", {}},
        {"own-letter", {{".doc", Words}, {".odt", Words}}},
        {"own-report", {{".doc", Words}, {".odt", Words}}},
        // The .odt and .doc of a manual whose paragraphs' spacing adds up
        // (the format's own rule) page alike; the office suite's .docx of
        // it says nothing of that, and takes the larger of two gaps, so
        // where gaps meet it pages otherwise and the .doc is held to the .odt.
        {"own-manual-public", {{".doc", Words}}, ".odt"},
        {"own-manual-re2", {{".doc", Words}, {".odt", Words}}},
        {"own-manual-dnsmasq", {{".doc", Words}}, ".odt"},
        {"own-manual-zlib", {{".doc", Words}, {".odt", Words}}},
        {"own-manual-passwd", {{".doc", Words}}, ".odt"},
        // A letter left with its placeholder: the office suite writes the
        // prompt into the .doc as plain text between its angle brackets,
        // so that copy is not held.
        {"own-letter-prompt", {{".odt", Words}}},
    };
    return all;
}

// What the .docx itself shows of its construct.
void expect_docx_shows(std::string_view name, const Shown& docx) {
    SCOPED_TRACE(std::string(name) + ".docx");
    if (name == "wide-table") {
        EXPECT_EQ(docx.tables, (std::vector<std::pair<std::size_t, std::size_t>>{{13, 8}}));
    }
    if (name == "table-break") {
        ASSERT_EQ(docx.pages.size(), 2u);
        EXPECT_NE(std::find(docx.pages[1].begin(), docx.pages[1].end(), "Buňka"), docx.pages[1].end());
    }
    if (name == "notes-style" || name == "notes-base") {
        EXPECT_EQ(docx.note_size, 12.0f);
    }
    if (name == "cell-padding") {
        EXPECT_EQ(docx.padding, (std::array<float, 4>{2.85f, 31.2f, 8.5f, 17.0f}));
    }
    if (name == "lists") {
        // The top-level items after deeper ones number on; the second level
        // starts again under each.
        const auto& p = docx.pages.at(0);
        for (const char* label : {"3.", "4.a.", "5.", "7.a.", "i)", "ii)"})
            EXPECT_NE(std::find(p.begin(), p.end(), label), p.end()) << label;
    }
    if (name == "lists-restart") {
        // The second instance starts at 1.
        const auto& p = docx.pages.at(0);
        EXPECT_EQ(std::count(p.begin(), p.end(), "1."), 2);
        EXPECT_EQ(std::count(p.begin(), p.end(), "3."), 2);
    }
    if (name == "frames-page") {
        // The frame on the right edge stands there, beside the body's text.
        ASSERT_EQ(docx.pages.size(), 1u);
        const auto& words = docx.word_starts.at(0);
        EXPECT_TRUE(std::any_of(words.begin(), words.end(),
                                [](const auto& w) { return w.first == "Rámeček" && w.second > 430.0f; }));
    }
    if (name == "headers") {
        // Every one of the four pages has its header and footer.
        ASSERT_EQ(docx.pages.size(), 4u);
        for (const auto& p : docx.pages) {
            EXPECT_NE(std::find(p.begin(), p.end(), "Záhlaví"), p.end());
            EXPECT_NE(std::find(p.begin(), p.end(), "Zápatí"), p.end());
        }
    }
    if (name == "toc") {
        // The entries fill page 1, one a line, as far as it holds them.
        const auto& p = docx.pages.at(0);
        EXPECT_EQ(std::count(p.begin(), p.end(), "Kapitola"), 44);
    }
    if (name == "own-letter-prompt") {
        // The placeholder shows its prompt, without the brackets that mark it.
        const auto& p = docx.pages.at(0);
        EXPECT_NE(std::find(p.begin(), p.end(), "Enter"), p.end());
        EXPECT_EQ(std::find(p.begin(), p.end(), "<Enter"), p.end());
    }
    if (name == "linked-picture") {
        EXPECT_EQ(docx.linked, (std::vector<Linked>{{"chybi/obrazek.png", 216.0f, 288.0f}}));
        // The picture's empty frame takes its room: the last paragraphs
        // are pushed onto page 2.
        ASSERT_EQ(docx.pages.size(), 2u);
        EXPECT_NE(std::find(docx.pages[1].begin(), docx.pages[1].end(), "16"), docx.pages[1].end());
    }
}

// The copy lays out as the .docx: its pages, tables, note size, padding and
// linked pictures, held as `hold` says.
void expect_lays_out_as(const Shown& copy, const Shown& docx, unsigned hold, bool links_by_name) {
    if (hold & (Words | Letters)) {
        ASSERT_EQ(copy.pages.size(), docx.pages.size());
    }
    for (std::size_t p = 0; hold & (Words | Letters) && p < docx.pages.size(); ++p) {
        if (hold & Letters) {
            EXPECT_EQ(letters(copy.pages[p]), letters(docx.pages[p])) << "page " << p + 1;
        } else {
            EXPECT_EQ(copy.pages[p], docx.pages[p]) << "page " << p + 1 << ": "
                                                    << difference(copy.pages[p], docx.pages[p]);
        }
        if (hold & Places) {
            const auto &ours = copy.word_starts[p], &theirs = docx.word_starts[p];
            ASSERT_EQ(ours.size(), theirs.size()) << "page " << p + 1;
            for (std::size_t w = 0; w < theirs.size(); ++w)
                EXPECT_NEAR(ours[w].second, theirs[w].second, 1.5f) << "page " << p + 1 << ": " << theirs[w].first;
        }
    }
    if (hold & (Words | Letters)) {
        EXPECT_EQ(copy.tables, docx.tables);
        EXPECT_EQ(copy.note_size, docx.note_size);
    }
    if (hold & Padding) {
        ASSERT_TRUE(copy.padding && docx.padding);
        for (std::size_t i = 0; i < 4; ++i)
            EXPECT_NEAR((*copy.padding)[i], (*docx.padding)[i], 0.1f) << "padding side " << i;
    }
    ASSERT_EQ(copy.linked.size(), docx.linked.size());
    for (std::size_t i = 0; i < docx.linked.size(); ++i) {
        // The office suite writes the link from where the copy stands.
        if (links_by_name) {
            EXPECT_TRUE(std::get<0>(copy.linked[i]).ends_with(std::get<0>(docx.linked[i])))
                << std::get<0>(copy.linked[i]);
        } else {
            EXPECT_EQ(std::get<0>(copy.linked[i]), std::get<0>(docx.linked[i]));
        }
        EXPECT_NEAR(std::get<1>(copy.linked[i]), std::get<1>(docx.linked[i]), 0.1f);
        EXPECT_NEAR(std::get<2>(copy.linked[i]), std::get<2>(docx.linked[i]), 0.1f);
    }
}

} // namespace

TEST(PeerSideReadersHeld, OfficeCopiesLayOutAsTheDocx) {
    if (!file_support::has("pdftotext") || !file_support::has("pdfinfo"))
        GTEST_SKIP() << "poppler reads the PDFs";
    support::use_test_fonts("side-readers-fonts");
    test_peer::TempDir dir("side-readers");
    const fs::path data = SCRIBOLA_ENGINE_TEST_DATA;
    for (const Construct& c : constructs()) {
        const std::string stem = std::string("held-readers-") + c.name;
        const Shown docx = shown(data / (stem + c.base), dir.path() / (stem + c.base + ".pdf"));
        ASSERT_FALSE(docx.pages.empty()) << stem;
        if (std::string_view(c.base) == ".docx")
            expect_docx_shows(c.name, docx);
        for (const auto& [ext, hold] : c.copies) {
            SCOPED_TRACE(stem + ext);
            const Shown copy = shown(data / (stem + ext), dir.path() / (stem + ext + ".pdf"));
            expect_lays_out_as(copy, docx, hold, true);
        }
    }
}

// Our own .rtf and .odt of a .docx keep the padding of each side (the .rtf:
// our .odt writes a padding of its own) and the linked picture with its
// size.
TEST(PeerSideReadersHeld, OurCopiesLayOutAsTheDocx) {
    if (!file_support::has("pdftotext") || !file_support::has("pdfinfo"))
        GTEST_SKIP() << "poppler reads the PDFs";
    support::use_test_fonts("side-readers-fonts");
    test_peer::TempDir dir("side-readers-ours");
    const fs::path data = SCRIBOLA_ENGINE_TEST_DATA;
    const std::tuple<const char*, std::vector<const char*>, unsigned> rows[] = {
        {"cell-padding", {".rtf"}, Padding},
        {"linked-picture", {".rtf", ".odt"}, 0},
    };
    for (const auto& [name, exts, hold] : rows) {
        const std::string stem = std::string("held-readers-") + name;
        const Shown docx = shown(data / (stem + ".docx"), dir.path() / (stem + ".docx.pdf"));
        for (const char* ext : exts) {
            SCOPED_TRACE(stem + ext);
            const fs::path ours = dir.path() / (stem + ".ours" + ext);
            shown(data / (stem + ".docx"), ours);
            const Shown copy = shown(ours, fs::path(ours.string() + ".pdf"));
            expect_lays_out_as(copy, docx, hold, false);
        }
    }
}

// A picture that a writer links to with no picture of it in the file (an
// INCLUDEPICTURE field with an empty result, written by hand in
// held-readers-linked-picture.field.rtf) keeps its link through every save.
TEST(PeerSideReadersHeld, ALinkWithoutItsPictureOutlivesEverySave) {
    test_peer::TempDir dir("side-readers-link");
    const fs::path from = fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "held-readers-linked-picture.field.rtf";
    const Shown read = shown(from, dir.path() / "read.pdf");
    ASSERT_EQ(read.linked.size(), 1u);
    EXPECT_EQ(std::get<0>(read.linked[0]), "chybi/obrazek.png");
    for (const char* ext : {".rtf", ".odt", ".docx"}) {
        SCOPED_TRACE(ext);
        const fs::path saved = dir.path() / (std::string("saved") + ext);
        shown(from, saved);
        const Shown again = shown(saved, fs::path(saved.string() + ".pdf"));
        ASSERT_EQ(again.linked.size(), 1u);
        EXPECT_TRUE(std::get<0>(again.linked[0]).ends_with("chybi/obrazek.png")) << std::get<0>(again.linked[0]);
    }
}

// A flat OpenDocument file has no reader of its own: its text is read as
// any text file is, the markup as it stands.
TEST(SideFormatsOpen, FlatOpenDocumentOpensAsItsText) {
    Session s(Document::from_text(""));
    const fs::path file = fs::path(SCRIBOLA_ENGINE_TEST_DATA) / "held-readers-date-field.fodt";
    auto opened = s.run("file.open", file_support::path_args(file));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    EXPECT_NE(s.document.plain_text(scribola_doc::StoryRef::body()).find("<office:document"), std::string::npos);
}
