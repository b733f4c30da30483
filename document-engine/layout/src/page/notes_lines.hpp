#pragma once
// The footnotes the lines of a paragraph part bring: which notes a line cites,
// the room they take from the column, when a line may stay although its last
// note only fits in part, and what stays with the part once it is placed.
#include <cstdint>
#include <utility>
#include <vector>

#include "scribola_layout/page.hpp"

namespace scribola_doc::para {
struct Paragraph;
}

namespace scribola_layout::notes {

// The notes of the part being placed: the paragraph's references as
// (cluster, note id) in text order and those the accepted lines brought.
struct PartNotes {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> refs;
    std::vector<NoteBox> pending;
};

// The references of a paragraph part: the layout's own, then those of the
// text boxes its shown objects hold.
PartNotes part_notes(const scribola_doc::Document &doc, const scribola_doc::para::Paragraph &p,
                     const para::ParaLayout &layout);

// The footnotes line `line` of the layout brings that neither the page nor
// the part holds yet, laid out at the section's text width; none in a
// continuous flow.
std::vector<NoteBox> line_notes(PassCtx &pass, const PageFlow &flow, const PartNotes &part,
                                const para::Line &line);

// The bottom a line must fit above with its notes and those the part brought.
float note_limit(const PageFlow &flow, const PartNotes &part, const std::vector<NoteBox> &fresh);
// The room the separator above the page's notes takes (the continuation
// separator's when the first note continues), and the space either side of
// the rule that stands in for a separator the document does not give.
inline constexpr float SEPARATOR_GAP = 2.835f;
// A note laid out as a box of the note area, with the space after that
// its last paragraph leaves below its text.
NoteBox note_box(std::vector<Placed> placed, std::uint32_t id, float height);

float separator_room(const PageFlow &flow, bool continued);

// Whether a line reaching `bottom` may stay although the last of its notes
// fits only with its first lines on this page.
bool may_split_last(const PageFlow &flow, const PartNotes &part, const std::vector<NoteBox> &fresh, float bottom);

// After the part: the notes the placed lines cite (those before cluster
// `cluster_end`) join the page, and the flow's bottom follows the note area.
// `last_bottom` is where the part's last line ends.
void keep_part_notes(PageFlow &flow, PartNotes &part, std::uint64_t cluster_end, float last_bottom);

// The top of a placed record.
float placed_top(const Placed &item);
// The records of a list above `limit` (within half a point): lines are cut
// between lines (the first lines record keeps one line whatever), fills and
// rules are shortened, anything else is kept whole when it starts above.
std::vector<Placed> clip_placed(std::vector<Placed> items, float limit);
// A separator story laid out at the width, the separator marks it carries
// drawn as half-point rules through the middle of their lines.
std::pair<std::vector<Placed>, float> layout_note_separator(fields::FieldCtx &ctx, float width,
                                                            const scribola_doc::Blocks &blocks);

} // namespace scribola_layout::notes
