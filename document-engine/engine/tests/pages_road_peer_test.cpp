// Pages as the file lays them out, against LibreOffice: it writes a .docx
// from a committed flat ODF document (first-page and even/odd headers, a
// "Page N of M" footer, footnotes, a square-wrapped picture, two columns
// before a continuous part, a PAGEREF, headings); we open it and save it as
// PDF, and both programs' pages must show the same words, headers, footers
// and notes. A paragraph typed above the picture's anchor moves the picture;
// the saved file lays out alike again. LibreOffice and poppler run as black
// boxes; both programs see the same few fonts.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <regex>

#include "pages_peer.hpp"
#include "scribola_layout/cache.hpp"
#include "support.hpp"

namespace pages_road_peer {

using namespace pages_peer;
using scribola_layout::Placed;

// The lines of a PDF page, empty ones dropped.
std::vector<std::string> lines_of(const fs::path& pdf, int page) {
    std::istringstream in(page_text(pdf, page));
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);)
        if (l.find_first_not_of(" \t\f\r") != std::string::npos) out.push_back(l);
    return out;
}

// The "Page N of M" line of a page, empty when it has none.
std::string footer_line(const fs::path& pdf, int page) {
    static const std::regex re("^Page [0-9]+ of [0-9]+$");
    for (const auto& l : lines_of(pdf, page))
        if (std::regex_match(l, re)) return l;
    return "";
}

// The first page (from 1) whose text holds `needle`, 0 when none does.
int page_holding(const fs::path& pdf, const std::string& needle) {
    for (int p = 1; p <= page_count(pdf); ++p)
        if (page_text(pdf, p).find(needle) != std::string::npos) return p;
    return 0;
}

// The floating objects of a layout: (page index, record).
std::vector<std::pair<std::size_t, Placed::Object>> floats_of(const scribola_layout::DocLayout& d) {
    std::vector<std::pair<std::size_t, Placed::Object>> out;
    for (std::size_t p = 0; p < d.pages.size(); ++p)
        for (const auto& it : d.pages[p].items)
            if (const auto* o = std::get_if<Placed::Object>(&it.v)) out.emplace_back(p, *o);
    return out;
}

// LibreOffice's picture boxes as poppler finds them: (page from 1, x, y, w, h).
std::vector<std::array<float, 5>> image_boxes(const fs::path& pdf, const fs::path& dir) {
    file_support::shell("pdftohtml -q -xml -zoom 1 " + in_quotes(pdf) + " " + in_quotes(dir / "boxes") +
                        " >/dev/null 2>&1");
    std::vector<std::array<float, 5>> out;
    std::ifstream in(dir / "boxes.xml");
    static const std::regex page_re("<page number=\"([0-9]+)\"");
    static const std::regex img_re("<image top=\"([-0-9.]+)\" left=\"([-0-9.]+)\" width=\"([0-9.]+)\" height=\"([0-9.]+)\"");
    float page = 0;
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        if (std::regex_search(l, m, page_re)) page = std::stof(m[1]);
        if (std::regex_search(l, m, img_re))
            out.push_back({page, std::stof(m[2]), std::stof(m[1]), std::stof(m[3]), std::stof(m[4])});
    }
    return out;
}

} // namespace pages_road_peer

TEST(PagesRoadPeer, HeadersNotesFloatsAndColumnsPageAlike) {
    using namespace pages_road_peer;
    if (!on_path("soffice") || !on_path("pdftotext") || !on_path("pdfinfo") || !on_path("pdftohtml"))
        GTEST_SKIP() << "LibreOffice makes the fixture and its PDF, poppler reads both PDFs";
    support::use_test_fonts("pages-road-peer-fonts");
    test_peer::TempDir dir("pages-road-peer");
    font_config(dir.path());
    fs::copy_file(DATA / "page-road.fodt", dir.path() / "page-road.fodt");
    ASSERT_TRUE(soffice(dir.path(), {dir.path() / "page-road.fodt"}, "docx"));
    const fs::path docx = dir.path() / "page-road.docx", edited = dir.path() / "edited.docx";
    fs::copy_file(docx, edited);

    Session s(Document::from_text(""));
    auto opened = s.run("file.open", file_support::path_args(edited));
    ASSERT_TRUE(opened.ok()) << opened.error().text();
    const fs::path ours = dir.path() / "ours.pdf";
    ASSERT_TRUE(s.run("file.saveAs", file_support::path_args(ours)).ok());
    const auto* laid = scribola_engine::session::pages_of(*s.layout());
    ASSERT_NE(laid, nullptr);
    const auto floats_before = floats_of(*laid);

    ASSERT_TRUE(soffice(dir.path(), {docx}, "pdf"));
    const fs::path theirs = dir.path() / "page-road.pdf";
    EXPECT_EQ(alike(ours, theirs), "");
    const int n = page_count(theirs);
    ASSERT_GE(n, 3);
    ASSERT_EQ(page_count(ours), n);
    for (int p = 1; p <= n; ++p) {
        SCOPED_TRACE(p);
        // The header is the page's first line; the footer names the page.
        EXPECT_EQ(lines_of(ours, p).front(), lines_of(theirs, p).front());
        EXPECT_EQ(footer_line(ours, p), footer_line(theirs, p));
    }
    // Each footnote starts on its reference's page, as LibreOffice has it.
    for (const char* note : {"The first footnote explains", "The second footnote runs long"}) {
        SCOPED_TRACE(note);
        EXPECT_EQ(page_holding(ours, note), page_holding(theirs, note));
    }
    // The PAGEREF shows LibreOffice's number.
    static const std::regex see("See page ([0-9]+)");
    std::smatch a, b;
    const std::string ours_all = page_text(ours, 1) + page_text(ours, 2), theirs_all = page_text(theirs, 1) + page_text(theirs, 2);
    ASSERT_TRUE(std::regex_search(ours_all, a, see));
    ASSERT_TRUE(std::regex_search(theirs_all, b, see));
    EXPECT_EQ(a[1].str(), b[1].str());

    // The picture: on LibreOffice's page, within 6 pt of its box there, and
    // the lines beside it narrower than the column.
    ASSERT_EQ(floats_before.size(), 1u);
    const auto boxes = image_boxes(theirs, dir.path());
    ASSERT_EQ(boxes.size(), 1u);
    const auto& [page, rec] = floats_before.front();
    EXPECT_EQ(float(page + 1), boxes[0][0]);
    EXPECT_NEAR(rec.x, boxes[0][1], 6);
    EXPECT_NEAR(rec.y, boxes[0][2], 6);
    EXPECT_NEAR(rec.w, boxes[0][3], 6);
    EXPECT_NEAR(rec.h, boxes[0][4], 6);
    {
        const auto& lines = laid->lines.at(scribola_layout::LineKey{scribola_doc::StoryRef::body(), rec.path});
        const auto& first = std::get<Placed::Lines>(laid->pages[lines[0].first].items[lines[0].second].v);
        EXPECT_GE(first.layout->lines.front().x_start, rec.w);
    }
    // The two columns end within one line of each other: the lines of the
    // second column and those beside them in the first.
    {
        bool seen = false;
        for (const auto& pg : laid->pages) {
            struct Part {
                float x, top, bottom, line;
            };
            std::vector<Part> parts;
            for (const auto& it : pg.items) {
                const auto* l = std::get_if<Placed::Lines>(&it.v);
                // Empty paragraphs (the one ending the columns takes no room) do not count.
                if (!l || !l->story.is_body || !l->layout || l->end <= l->first || l->layout->text_len == 0) continue;
                const auto& L = l->layout->lines;
                parts.push_back({l->x, l->y, l->y + L[l->end - 1].top + L[l->end - 1].height - L[l->first].top,
                                 L[l->first].height});
            }
            float top2 = 1e9f, bottom2 = -1, line = 0;
            for (const auto& q : parts)
                if (q.x > pg.body.x + 100) top2 = std::min(top2, q.top), bottom2 = std::max(bottom2, q.bottom), line = q.line;
            if (bottom2 < 0) continue;
            float bottom1 = -1;
            for (const auto& q : parts)
                if (q.x < pg.body.x + 100 && q.top >= top2 - 1 && q.top < bottom2) bottom1 = std::max(bottom1, q.bottom);
            EXPECT_NEAR(bottom1, bottom2, line + 0.5f);
            seen = true;
        }
        EXPECT_TRUE(seen) << "a page with two columns";
    }

    // A paragraph typed above the picture's anchor moves the picture down.
    const std::uint32_t anchor = rec.path.front();
    ASSERT_GT(anchor, 0u);
    ASSERT_TRUE(s.run("caret.set", support::J("{\"pos\": {\"path\": [" + std::to_string(anchor - 1) + "], \"off\": 0}}")).ok());
    const std::string sentence =
        "A sentence typed above the picture pushes its paragraph, the picture and the wrap around it further down. ";
    ASSERT_TRUE(s.run("text.insert", jsonkit::Value(jsonkit::Object{{"text", sentence + sentence}})).ok());
    const auto* moved = scribola_engine::session::pages_of(*s.layout());
    ASSERT_NE(moved, nullptr);
    const auto floats_after = floats_of(*moved);
    ASSERT_EQ(floats_after.size(), 1u);
    EXPECT_TRUE(floats_after[0].first > page || floats_after[0].second.y > rec.y + 1);
    ASSERT_TRUE(s.run("file.save", support::NONE).ok());
    Session again(Document::from_text(""));
    ASSERT_TRUE(again.run("file.open", file_support::path_args(edited)).ok());
    const fs::path ours_edited = dir.path() / "ours-edited.pdf";
    ASSERT_TRUE(again.run("file.saveAs", file_support::path_args(ours_edited)).ok());
    ASSERT_TRUE(soffice(dir.path(), {edited}, "pdf"));
    const fs::path theirs_edited = dir.path() / "edited.pdf";
    EXPECT_EQ(alike(ours_edited, theirs_edited), "");
    for (int p = 1; p <= page_count(theirs_edited); ++p) {
        SCOPED_TRACE(p);
        EXPECT_EQ(footer_line(ours_edited, p), footer_line(theirs_edited, p));
    }

    // The outline view at level 2 shows the level 1 and 2 headings only.
    scribola_layout::LayoutCache cache;
    scribola_layout::LayoutOptions o;
    o.view_mode = scribola_layout::ViewOutline;
    o.outline_level = 2;
    const auto outline = scribola_layout::layout(again.document, cache, o);
    std::vector<std::string> shown;
    for (const auto& it : outline.pages.front().items)
        if (const auto* l = std::get_if<Placed::Lines>(&it.v)) {
            const auto* p = again.document.body[l->path.front()]->para();
            shown.push_back(p ? p->text : "");
        }
    EXPECT_EQ(shown, (std::vector<std::string>{"Road of the pages", "Details of the flow", "Two columns",
                                               "After the columns", "Closing"}));
}
