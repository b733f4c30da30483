// Layout rules held to what the office suite does with the same files: files
// written the way other programs write them (held_layout.py in tests/data
// makes them, and the office suite's own copies of them) are opened and laid
// out, and the pages must show what the office suite's pages show.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "file_support.hpp"
#include "scribola_engine/page_layout.hpp"
#include "scribola_engine/session.hpp"
#include "scribola_layout/page.hpp"
#include "scribola_layout/para.hpp"

namespace {

namespace fs = std::filesystem;
using scribola_doc::Document;
using scribola_doc::PartKind;
using scribola_engine::session::Session;
using scribola_layout::Placed;

const fs::path HELD_LAYOUT = fs::path(SCRIBOLA_ENGINE_TEST_DATA);

// The text box part whose text holds `words`, or none.
std::optional<std::uint32_t> held_box_with(const Document& d, const std::string& words) {
    for (const auto& [id, part] : d.parts)
        if (part.kind == PartKind::TextBox && d.plain_text(scribola_doc::StoryRef::part(id)).find(words) !=
                                                  std::string::npos)
            return id;
    return std::nullopt;
}

// Where a list of placed items draws the text box `box`: the box's frame and
// whether the lines of its text follow the frame.
struct HeldDrawn {
    std::optional<std::array<float, 2>> at;
    bool text = false;
};
HeldDrawn held_drawn(const std::vector<Placed>& items, std::uint32_t box) {
    HeldDrawn out;
    for (const auto& it : items) {
        if (const auto* o = std::get_if<Placed::Object>(&it.v); o && o->text_box && o->story_id == box)
            out.at = std::array{o->x, o->y};
        if (const auto* l = std::get_if<Placed::Lines>(&it.v); l && !l->story.is_body && l->story.id == box)
            out.text = true;
    }
    return out;
}

} // namespace

// A text box placed absolutely against the page is drawn with its text in
// the header as it is in the body, at the place the file gives (300 pt from
// the page's left edge, 20 pt from its top), whether it comes as VML or as
// the office suite's drawing.
TEST(LayoutHeld, AHeaderTextBoxIsDrawnWithItsText) {
    for (const char* name : {"held-header-box.docx", "held-header-box-office.docx"}) {
        SCOPED_TRACE(name);
        Session s(Document::from_text(""));
        auto opened = s.run("file.open", file_support::path_args(HELD_LAYOUT / name));
        ASSERT_TRUE(opened.ok()) << opened.error().text();
        const auto header_box = held_box_with(s.document, "Rámeček v záhlaví");
        const auto body_box = held_box_with(s.document, "Rámeček v textu");
        ASSERT_TRUE(header_box && body_box);
        const auto* laid = scribola_engine::session::pages_of(*s.layout());
        ASSERT_TRUE(laid && laid->pages.size() == 1);
        const auto& page = laid->pages[0];
        for (const auto& [items, box, top] :
             {std::tuple{&page.header, *header_box, 20.0f}, std::tuple{&page.items, *body_box, 300.0f}}) {
            const HeldDrawn d = held_drawn(*items, box);
            ASSERT_TRUE(d.at) << "box " << box << " is not drawn";
            EXPECT_NEAR((*d.at)[0], 300, 0.5);
            EXPECT_NEAR((*d.at)[1], top, 0.5);
            EXPECT_TRUE(d.text) << "box " << box << " is drawn empty";
        }
    }
}

namespace {

// The laid-out pages of a file of the held folder.
const scribola_layout::DocLayout* held_pages(Session& s, const char* name) {
    auto opened = s.run("file.open", file_support::path_args(HELD_LAYOUT / name));
    EXPECT_TRUE(opened.ok()) << name << ": " << (opened.ok() ? "" : opened.error().text());
    return opened.ok() ? scribola_engine::session::pages_of(*s.layout()) : nullptr;
}

// The body block and the top and bottom of each record of lines on a page.
std::vector<std::tuple<std::size_t, float, float, float>> held_lines(const scribola_layout::Page& page) {
    std::vector<std::tuple<std::size_t, float, float, float>> out;
    for (const auto& it : page.items)
        if (const auto* l = std::get_if<Placed::Lines>(&it.v);
            l && l->story.is_body && l->layout && !l->path.empty() && l->end > l->first &&
            l->end <= l->layout->lines.size()) {
            const auto& L = l->layout->lines;
            out.emplace_back(l->path[0], l->x, l->y, l->y + L[l->end - 1].top + L[l->end - 1].height - L[l->first].top);
        }
    return out;
}

} // namespace

// The rule between two columns runs beside its own section's text only:
// sections of one, two, three, two and one column follow each other on a
// page, and no rule crosses the lines of a section without one.
TEST(LayoutHeld, AColumnRuleStaysInItsSection) {
    Session s(Document::from_text(""));
    const auto* laid = held_pages(s, "held-readers-columns.docx");
    ASSERT_TRUE(laid && !laid->pages.empty());
    const auto& page = laid->pages[0];
    // Blocks 3 to 7 and 15 on have their columns apart by a rule.
    const auto ruled = [](std::size_t block) { return (block >= 3 && block <= 7) || (block >= 15 && block <= 23); };
    std::size_t rules = 0;
    for (const auto& it : page.items) {
        const auto* r = std::get_if<Placed::Rule>(&it.v);
        if (!r || r->from.first != r->to.first)
            continue;
        ++rules;
        for (const auto& [block, x, top, bottom] : held_lines(page)) {
            if (top < r->to.second - 1 && bottom > r->from.second + 1) {
                EXPECT_TRUE(ruled(block)) << "the rule at x " << r->from.first << " runs through block " << block;
            }
        }
    }
    EXPECT_EQ(rules, 2u);
}

// A heading kept with its paragraph does not stay alone at a column's
// foot: what the paragraph keeps with it counts the heading's space after,
// and a paragraph of three lines under widow control needs all three.
TEST(LayoutHeld, AKeptHeadingGoesToTheNextColumnWithItsParagraph) {
    Session s(Document::from_text(""));
    const auto* laid = held_pages(s, "held-keep-columns.docx");
    ASSERT_TRUE(laid && laid->pages.size() == 1);
    const auto& page = laid->pages[0];
    const float middle = page.body.x + page.body.width / 2;
    for (const auto& [block, x, top, bottom] : held_lines(page))
        if (block >= 14) {
            EXPECT_GT(x, middle) << "block " << block;
        }
}
