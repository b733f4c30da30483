// An .odt and an .rtf that the office suite made of one .docx (footnotes, an
// endnote, a text box, PAGE and NUMPAGES in the footer, its own heading and
// title styles, 11 pt defaults) open to what the .docx holds and lay out on
// the same pages. The three files and the script that writes them are in
// tests/data (held_notes.py).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "file_support.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "support.hpp"
#include "test_peer/rows.hpp"
#include "test_peer/support.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::InlineObject;
using scribola_doc::PartKind;
using scribola_doc::StoryRef;
using scribola_engine::session::Session;

// The words of a text, object anchors and no-break spaces taken for spaces
// (a note's text may start with either after its mark).
std::vector<std::string> words(std::string text) {
    for (std::string_view gap : {"\xEF\xBF\xBC", "\xC2\xA0"})
        for (std::size_t at; (at = text.find(gap)) != std::string::npos;)
            text.replace(at, gap.size(), " ");
    std::istringstream in(text);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// What one file shows: its words story kind by story kind, its pages, the
// page each heading begins on, the fields of its footer and the look of its
// headings and body text.
struct Held {
    std::vector<std::string> body, footnotes, endnotes, boxes;
    std::vector<std::pair<std::string, std::size_t>> headings; // (first word, page)
    std::vector<std::string> footer_fields;
    std::size_t pages = 0;
    std::size_t footnote_parts = 0, endnote_parts = 0, box_parts = 0;
    std::optional<float> heading_size, body_size;
    std::optional<bool> heading_bold;
};

Held held(const fs::path& file) {
    Held h;
    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(file));
    EXPECT_TRUE(opened.ok()) << file << ": " << (opened.ok() ? "" : opened.error().text());
    if (!opened.ok())
        return h;
    const Document& d = s.document;
    h.body = words(d.plain_text(StoryRef::body()));
    for (const auto& [id, part] : d.parts) {
        auto w = words(d.plain_text(StoryRef::part(id)));
        switch (part.kind) {
        case PartKind::Footnote:
            ++h.footnote_parts;
            h.footnotes.insert(h.footnotes.end(), w.begin(), w.end());
            break;
        case PartKind::Endnote:
            ++h.endnote_parts;
            h.endnotes.insert(h.endnotes.end(), w.begin(), w.end());
            break;
        case PartKind::TextBox:
            ++h.box_parts;
            h.boxes.insert(h.boxes.end(), w.begin(), w.end());
            break;
        case PartKind::Footer:
            for (const auto& b : part.blocks)
                if (const auto* p = b->para())
                    for (const auto& o : p->objects)
                        if (const auto* f = o.as<InlineObject::Field>())
                            h.footer_fields.push_back(words(f->instr).empty() ? "" : words(f->instr).front());
            break;
        default:
            break;
        }
    }
    const auto* laid = scribola_engine::session::pages_of(*s.layout());
    EXPECT_NE(laid, nullptr);
    if (!laid)
        return h;
    h.pages = laid->pages.size();
    for (std::uint32_t i = 0; i < d.body.size(); ++i) {
        const auto* p = d.body[i]->para();
        if (!p)
            continue;
        auto w = words(p->text);
        if (w.empty())
            continue;
        auto it = laid->lines.find(scribola_layout::LineKey{StoryRef::body(), std::vector<std::uint32_t>{i}});
        if (p->props.style && p->props.style->starts_with("Heading"))
            h.headings.emplace_back(w.front(),
                                    it == laid->lines.end() || it->second.empty() ? 999 : it->second.front().first);
        const auto resolved =
            d.styles->resolve_char_in(p->props.style, nullptr, p->runs.empty() ? scribola_doc::CharProps() : p->runs.front().props);
        if (w.front() == "Úvod") {
            h.heading_size = resolved.size;
            h.heading_bold = resolved.bold;
        } else if (w.front() == "1.") {
            h.body_size = resolved.size;
        }
    }
    return h;
}

// The same words in the body, the notes and the text boxes, on as many pages.
void expect_same_text(const Held& h, const Held& docx) {
    EXPECT_EQ(h.body, docx.body);
    EXPECT_EQ(h.footnote_parts, docx.footnote_parts);
    EXPECT_EQ(h.footnotes, docx.footnotes);
    EXPECT_EQ(h.endnote_parts, docx.endnote_parts);
    EXPECT_EQ(h.endnotes, docx.endnotes);
    EXPECT_EQ(h.box_parts, docx.box_parts);
    EXPECT_EQ(h.boxes, docx.boxes);
    EXPECT_EQ(h.pages, docx.pages);
}

} // namespace

TEST(SideFormatsHeld, OfficeCopiesOfADocxLayOutAsTheDocx) {
    support::use_test_fonts("side-held-fonts");
    const fs::path data = SCRIBOLA_ENGINE_TEST_DATA;
    const Held docx = held(data / "held-notes.docx");
    // The .docx itself: five footnotes, an endnote and a text box over three pages or more.
    ASSERT_EQ(docx.footnote_parts, 5u);
    ASSERT_EQ(docx.endnote_parts, 1u);
    ASSERT_EQ(docx.box_parts, 1u);
    ASSERT_GE(docx.pages, 3u);
    const char* copies[] = {"held-notes.odt", "held-notes.rtf"};
    for (const auto& copy : copies) {
        TEST_ROW(copies, copy);
        const Held h = held(data / copy);
        // The .odt's endnote starts a page of its own, where the format sets
        // a document's endnotes.
        Held want = docx;
        if (fs::path(copy).extension() == ".odt") ++want.pages;
        expect_same_text(h, want);
        EXPECT_EQ(h.footer_fields, (std::vector<std::string>{"PAGE", "NUMPAGES"}));
        EXPECT_EQ(h.heading_size, docx.heading_size);
        EXPECT_EQ(h.heading_bold, docx.heading_bold);
        EXPECT_EQ(h.body_size, docx.body_size);
        EXPECT_EQ(h.headings, docx.headings);
    }
}

TEST(SideFormatsHeld, PandocCopiesOfAMarkdownHoldItsNotes) {
    support::use_test_fonts("side-held-fonts");
    const fs::path data = SCRIBOLA_ENGINE_TEST_DATA;
    const Held docx = held(data / "held-notes-pandoc.docx");
    ASSERT_EQ(docx.footnote_parts, 3u);
    const char* copies[] = {"held-notes-pandoc.odt", "held-notes-pandoc.rtf"};
    for (const auto& copy : copies) {
        TEST_ROW(copies, copy);
        expect_same_text(held(data / copy), docx);
    }
}

TEST(PeerSideFormatsHeld, PageFieldsShowEachPagesNumber) {
    if (!file_support::has("pdftotext") || !file_support::has("pdfinfo"))
        GTEST_SKIP() << "poppler reads the PDFs";
    support::use_test_fonts("side-held-pdf-fonts");
    test_peer::TempDir dir("side-held-pdf");
    const char* files[] = {"held-notes.docx", "held-notes.odt", "held-notes.rtf"};
    for (const auto& file : files) {
        TEST_ROW(files, file);
        Session s(Document::from_text(""));
        auto opened = s.run("file.open", file_support::path_args(fs::path(SCRIBOLA_ENGINE_TEST_DATA) / file));
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        const fs::path pdf = dir.path() / (std::string(file) + ".pdf");
        auto saved = s.run("file.saveAs", file_support::path_args(pdf));
        ASSERT_TRUE(saved.ok()) << saved.error().text();
        const std::string info = file_support::shell("pdfinfo " + file_support::quoted(pdf));
        const int pages = std::atoi(info.c_str() + info.find("Pages:") + 6);
        ASSERT_GE(pages, 3);
        // Not the number the file last showed: the page's own, of the pages there are.
        for (int p = 1; p <= pages; ++p) {
            const std::string text = file_support::shell("pdftotext -q -f " + std::to_string(p) + " -l " +
                                                         std::to_string(p) + " " + file_support::quoted(pdf) + " -");
            EXPECT_NE(text.find("Strana " + std::to_string(p) + " z " + std::to_string(pages)), std::string::npos)
                << "page " << p << ":\n"
                << text;
        }
    }
}
