#pragma once
// Caret movement: the logical movers the caret and selection commands share,
// and the one place that puts the caret down.
#include <cstdint>
#include <utility>

#include "scribola_doc/pos.hpp"
#include "scribola_engine/forward.hpp"

namespace scribola_engine::cmd::caret {

// Puts the focus at `pos` (and the anchor too unless extending) and drops the
// character formatting waiting for the next typed text. Leaves the goal x and
// the page hint alone.
void set_caret(Session& s, const scribola_doc::Pos& pos, bool extend);

// One cluster further in text order, into the next or previous paragraph at a
// paragraph's edge; unchanged at the story's ends or outside a paragraph.
scribola_doc::Pos step_forward(const Session& s, const scribola_doc::Pos& pos);
scribola_doc::Pos step_back(const Session& s, const scribola_doc::Pos& pos);
// Past the word and its spaces; back to the start of the word before.
scribola_doc::Pos word_right(const Session& s, const scribola_doc::Pos& pos);
scribola_doc::Pos word_left_step(const Session& s, const scribola_doc::Pos& pos);
// The start of this paragraph (or the previous one from its start); the start
// of the next paragraph (or the end of the last one).
scribola_doc::Pos para_up(const Session& s, const scribola_doc::Pos& pos);
scribola_doc::Pos next_para_step(const Session& s, const scribola_doc::Pos& pos);

// Whether the focus paragraph's resolved formatting is right-to-left.
bool para_is_rtl(const Session& s);

// Whether the arguments ask to extend the selection: only a JSON true does.
bool extend_arg(const jsonkit::Value& args);

using Mover = scribola_doc::Pos (*)(const Session&, const scribola_doc::Pos&);
// Clears the goal x, moves the focus with `mover`, extending when asked, and
// answers the selection.
CmdResult logical_move(Session& s, const jsonkit::Value& args, Mover mover);

// ---- selection units (selection/commands.cpp) ----

// The units of text a selection grows by, in the order of their codes.
enum class Unit : std::uint8_t { Word, Sentence, Line, Paragraph, Document };

// The (start, end) of the unit around `pos`; both `pos` outside a paragraph.
// The line unit asks the page layout (none: both `pos`).
std::pair<scribola_doc::Pos, scribola_doc::Pos> unit_range(Session& s, const scribola_doc::Pos& pos,
                                                           Unit unit);
// Selects the unit around the focus when it lies in a paragraph.
CmdResult select_unit(Session& s, Unit unit);
// The end of a unit that reaches its paragraph's end: the start of the next
// paragraph of the same block list (the unit takes the paragraph mark), else
// `off` in the position's own paragraph.
scribola_doc::Pos through_mark(const Session& s, const scribola_doc::Pos& pos, std::size_t off);

} // namespace scribola_engine::cmd::caret
