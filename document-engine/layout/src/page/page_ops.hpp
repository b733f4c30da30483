#pragma once
// Helpers the page flow, the section loop and the post-passes share.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "scribola_layout/page.hpp"

namespace scribola_doc::para {
struct Paragraph;
}

// The pass's own steps: `layout_pass` names the pass itself, and a namespace
// cannot share a function's name.
namespace scribola_layout::pageflow {

// The page height and body limit of the continuous views.
inline constexpr float unbounded_height = 8.5070587e37f;
inline constexpr float unbounded_limit = 4.2535293e37f;
inline constexpr float largest = 3.4028235e38f;

inline float finite_or(float v, float d = 0) { return v == v && v - v == 0 ? v : d; }

// The top and bottom of an item as the note area and the continuous page
// height read them.
std::pair<float, float> extent(const Placed &item);
// The lowest bottom of the items, turned lines by their turned bounds; an
// object the line holds stands within its line and is left out.
float items_bottom(const std::vector<Placed> &items);

// The page values fields show at the flow's position: page, pages, section
// pages, section and number format.
void set_page_fields(PassCtx &pass, const PageFlow &flow);

// Pages per section and in all: every section with body content on a page
// (its lines, a cell of its tables, one of its pictures, drawings or object
// boxes) counts the page once, so a page holding only a floating picture of
// the section counts too; a section on no page counts 1.
PageCounts count_pages(const PassCtx &pass, const std::vector<Page> &pages);

// The items of the page's border.
std::vector<Placed> decorations(const scribola_doc::section::SectionProps &s);
// The rules between the columns of the section that fills the page from the
// columns' top, down to `bottom`, drawn as its columns end there: at the end
// of the page, or where a continuous section takes over. Each stretch of
// columns gets its own, so that one section's rule never runs through the
// next one's text.
void column_rules(PageFlow &flow, float bottom);
// The page's notes placed and its column rules drawn down to the top of the
// note area, never through the notes.
void notes_and_rules(PageFlow &flow);

// Height of the waiting notes with the separator they start with; 0 without notes.
float notes_height(const PageFlow &flow);

// Moves to the next column, or opens a page for the block when the page has no
// further column.
void next_column(PageFlow &flow, std::size_t block, float body_top);

// Whether each column of the page sets its footnotes at its own foot, at
// its own width: on a page of columns, unless the notes stand beneath the
// text or text across the page above the columns brought notes.
inline bool column_notes(const PageFlow &flow) {
    return flow.columns.size() >= 2 && !flow.page_notes_beneath && !flow.continuous && !flow.page_wide_notes;
}
// Into the page's next column, placing the notes of the column left at its
// foot when the page's columns keep notes of their own.
void enter_next_column(PageFlow &flow);

// The body tops of a section's first and other pages and the footer values
// handed to their opening: what the section's headers and footers leave in the
// print view of horizontal text, the top margin and no footer limit otherwise.
struct SectionExtents {
    float top_first = 0, top_other = 0;
    float foot_first = largest, foot_other = largest;
    // The first page's own bottom margin, where it keeps one.
    std::optional<float> bottom_first;
};
SectionExtents section_extents(PassCtx &pass, std::size_t section);

// A section's headers and footers, each kind it leaves unset taken from the
// nearest earlier section that sets it.
std::pair<scribola_doc::section::HeaderSet, scribola_doc::section::HeaderSet> section_stories(const PassCtx &pass,
                                                                                            std::size_t section);
// The body top that section `section`'s default header (its own, else the
// nearest earlier section's) leaves in the print view; `own` holds the
// sections as the document has them, at least up to this one.
float default_header_bottom(PassCtx &pass, const std::vector<scribola_doc::section::SectionProps> &own,
                            std::size_t section);
// A header or footer story laid out at the section's text width, with its
// top at `y` on page `number`, in story coordinates; `made_for` as for
// `header_bottom`.
std::vector<Placed> story_items(fields::FieldCtx &ctx, std::uint32_t story,
                                const scribola_doc::section::SectionProps &s, float y, std::uint32_t number,
                                bool mirror, std::optional<float> made_for);
// The wraps of the floats in the footer of the flow's current page, in page
// coordinates; none in the continuous and read views.
const std::vector<FloatInfo> &footer_float_wraps(PassCtx &pass, const PageFlow &flow);
// What the floating objects and tables of the header of the flow's current
// page occupy, in page coordinates.
const std::vector<Rect> &header_wraps(PassCtx &pass, const PageFlow &flow);
// Lays out every page's header and footer with the page's final field values
// (`own`: the sections as the document has them, by index).
void lay_out_headers(PassCtx &pass, std::vector<Page> &pages,
                     const std::vector<scribola_doc::section::SectionProps> &own);

// What a column-balancing trial starts again from: the flow without its
// pages, the page count, the last page's item count and head count, and the
// pass's counters at that moment.
struct Checkpoint {
    PageFlow flow;
    std::size_t pages = 0, items = 0, head = 0;
    scribola_doc::numbering::Counters counters;
    std::uint32_t equation = 0;
    fields::PageContext page;
    std::size_t block = 0, placements = 0;
};
Checkpoint take_checkpoint(PassCtx &pass, PageFlow &flow, std::size_t block);
// Flows blocks [first, end) again from the checkpoint with the columns of
// page `p` limited to height `h`; whether they fitted on that page.
bool try_balance(PassCtx &pass, PageFlow &flow, const Checkpoint &c, std::size_t first, std::size_t end,
                 std::size_t p, float column_top, float body_top, float h);
// Searches for the lowest column height that holds the section's tail on
// its last page (at most 12 halvings) and leaves the flow laid out with it.
void balance_columns(PassCtx &pass, PageFlow &flow, const Checkpoint &c, std::size_t end, float body_top);

// A body bookmark whose page is not known yet: its name, its offset in its
// paragraph and the line it was found on in a layout tested before.
struct PendingMark {
    std::string name;
    std::size_t offset = 0;
    std::optional<std::pair<const para::ParaLayout *, std::size_t>> memo;
};
// One `Lines` item being tested: its layout and lines, the page's number and
// format, and the map the found pages go to.
struct BookmarkEnv {
    const para::ParaLayout *layout = nullptr;
    std::uint64_t first = 0, end = 0;
    std::uint32_t number = 0;
    scribola_doc::NumFormat format = scribola_doc::NumFormat::Decimal;
    std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>> *out = nullptr;
};
// Records the bookmark's page when the line holding its offset (a line ended
// by a break keeps the offsets before its end) is one of the item's; true
// while it stays pending.
bool resolve_bookmark(const BookmarkEnv &env, PendingMark &entry);
// Whether a story outside the body holds a PAGEREF field.
bool parts_use_pageref(const scribola_doc::Document &doc);
// The page (number and format) of every body bookmark on the laid-out pages.
std::map<std::string, std::pair<std::uint32_t, scribola_doc::NumFormat>>
bookmark_pages(const PassCtx &pass, const std::vector<Page> &pages);

// Moves every item from `first` on by (dx, dy).
void move_items(std::vector<Placed> &items, std::size_t first, float dx, float dy);

} // namespace scribola_layout::pageflow
