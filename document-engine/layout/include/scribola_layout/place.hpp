#pragma once
// Body paragraphs placed into the page flow: spacing, keep rules, widow and
// orphan control, breaks, parts over columns and pages; the records around
// their text (line numbers) and the page border rules of a section.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "scribola_layout/page.hpp"

namespace scribola_doc {
namespace numbering {
struct Counters;
}
namespace para {
struct Paragraph;
}
} // namespace scribola_doc

namespace scribola_layout {

// The rules of the section's page borders (top, bottom, left, right), each
// its border's space in from its page edge, 24 pt for an absent border.
std::vector<Placed> page_border_lines(const scribola_doc::section::SectionProps &s);

// Appends the margin numbers of lines [first, end) of a part whose line
// `first` has its top at y0, advancing the flow's line counter.
void place_line_numbers(fields::FieldCtx &ctx, PageFlow &flow, const para::ParaLayout &layout, std::size_t first,
                        std::size_t end, float y0, std::vector<Placed> &out);

// A paragraph as the spacing of the one after it reads it.
struct SpacedPara {
    std::string_view style;
    float after = 0;
    bool contextual = false, after_auto = false, listed = false;
};

// How a paragraph's space before meets the space after of the one above
// (`labelled`: it shows a list label): what stays of that space after, and
// the space before added below it. Between paragraphs of one style
// contextual spacing drops them (not where `same_style` is off: older
// documents keep them between a cell's paragraphs), between list items the
// automatic ones; unless the spaces are summed only the larger stands.
std::pair<float, float> spaces_meet(const SpacedPara &prev, const para::ResolvedPara &pr, bool labelled,
                                    bool sum_spacing, bool same_style = true);

// The height the keep-with-next chain after body block `block` needs at the
// top of a column: 0 without a next block, 24 before a table, else the next
// paragraph's top band, space before and first line(s), whole paragraphs and
// their chain while they keep with the next; measured no further than just
// past `budget`. Each space before meets the space after above it as on the
// page; given the block itself, `head`, the room between it and the chain
// counts too.
float keep_chain_height(PassCtx &pass, std::size_t block, float budget, scribola_doc::numbering::Counters counters,
                        float width, const SpacedPara *head = nullptr);

// Puts body paragraph `block` into the flow.
void place_paragraph(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p, std::size_t block,
                     float body_top);

// The section loop's way in: a paragraph on the pass's list of those that
// take no room is placed without a bottom and, when it stayed in its column,
// leaves the cursor where it was; any other goes to `place_paragraph`.
void flow_paragraph(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p, std::size_t block,
                    float body_top);

// The outline view's way of showing a body paragraph: hidden ones only
// count their list numbers; shown ones are indented by level, stripped of
// their layout formatting and led by a marker.
void place_outline_para(PassCtx &pass, PageFlow &flow, const scribola_doc::para::Paragraph &p, std::size_t block,
                        float body_top);

// Flows the endnote stories at the cursor one after the other, cut between
// lines where a column ends, opening columns and pages for block `block`.
void place_endnotes(PassCtx &pass, PageFlow &flow, std::span<const std::uint32_t> ids, std::size_t block);

} // namespace scribola_layout
