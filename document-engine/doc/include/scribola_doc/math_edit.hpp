#pragma once
// The caret inside an equation and its moves. A position is plain data (slot
// numbers and an offset, no references into the tree), so every operation
// resolves it again against the current tree and a stale position is at worst
// clamped. None of these operations changes the tree or fails.
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "scribola_doc/math.hpp"

namespace scribola_doc::math_edit {

using math::MNode;
using math::Nodes;

// One descent: node `node` of the current list, into its slot `child`.
struct MathStep {
    std::size_t node = 0;
    std::size_t child = 0;
    bool operator==(const MathStep&) const = default;
};

// A caret in an equation: the descent from the top-level list, then an offset
// in units within the list reached. A unit is one code point of a run's text,
// or one whole structure node.
struct MathPos {
    std::vector<MathStep> path;
    std::size_t off = 0;
    bool operator==(const MathPos&) const = default;
};

// A resolved path never has more steps than this.
inline constexpr std::size_t MAX_PATH = 64;

// The length of a list in units.
std::size_t units(const Nodes& nodes);

// The nearest valid position: a path that exists (at most MAX_PATH steps) and
// an offset within its list. A step that no longer matches falls back to just
// before the node it named.
MathPos clamp(const Nodes& nodes, const MathPos& pos);

// The list a position's path reaches; nothing when the path does not resolve.
const Nodes* list_at(const Nodes& nodes, const std::vector<MathStep>& path);
Nodes* list_at_mut(Nodes& nodes, const std::vector<MathStep>& path);

// One unit right or left, entering and leaving structures through their
// navigable slots. Nothing at either end of the equation.
std::optional<MathPos> move_right(const Nodes& nodes, const MathPos& pos);
std::optional<MathPos> move_left(const Nodes& nodes, const MathPos& pos);

// To the slot above or below in the nearest enclosing structure that has one
// (numerator and denominator, scripts, limits, rows); nothing when none has.
std::optional<MathPos> move_vertical(const Nodes& nodes, const MathPos& pos, bool up);

// To the start or end of the current slot; from there, of the whole equation.
MathPos home_end(const Nodes& nodes, const MathPos& pos, bool end);

// ---- Changing the tree at the caret ------------------------------------------
// These take the top-level list and a position, clamp the position first and
// give the caret's new position; none of them fails.

// Cuts the run holding `off` there (the tail keeps every property) and gives
// the index of the node that starts at `off`.
std::size_t split_at(Nodes& list, std::size_t off);

// Drops empty runs and merges neighbouring runs with equal properties, in
// every list down to a depth of 64. Keeps every list's length in units.
void normalize(Nodes& list, std::size_t depth);

// The contents of a structure's navigable slots in visiting order; hidden
// slots go with the node.
Nodes dissolve(MNode node);

// Whether every navigable slot of a structure is empty.
bool all_empty(const MNode& node);

// Typed text at the caret: joins a run of the same mode (math or normal text)
// next to the caret, else makes a new run. The tree is not normalised.
MathPos insert_text(Nodes& nodes, const MathPos& pos, std::string_view text, bool normal);

// Ready-made nodes at the caret; the caret goes into their first empty slot,
// else just after them.
MathPos insert_nodes(Nodes& nodes, const MathPos& pos, Nodes new_nodes);

// The path, relative to the list holding `node`, of its first empty
// navigable slot; the first step's node index is 0 for the caller to set.
std::optional<std::vector<MathStep>> first_placeholder(const MNode& node, std::size_t depth);

// Backspace: a character or an empty structure before the caret goes; a
// structure with content is entered; at the start of its first slot the
// structure around the caret dissolves into its contents.
MathPos delete_back(Nodes& nodes, const MathPos& pos);
// Delete: never dissolves a structure that has content.
MathPos delete_forward(Nodes& nodes, const MathPos& pos);

// A backslash and a symbol name just before the caret, in the same math run,
// become the symbol; nothing when there is no such name.
std::optional<MathPos> autocorrect(Nodes& nodes, const MathPos& pos);

// The paths of every list of the equation in document order (the top-level
// list first), down to a depth of 64 and at most 10,001 of them.
void slot_paths(const Nodes& list, const std::vector<MathStep>& path,
                std::vector<std::vector<MathStep>>& out, std::size_t depth);

// The next (or previous) empty slot after the caret's list, wrapping around;
// nothing when the equation has no empty slot.
std::optional<MathPos> next_placeholder(const Nodes& nodes, const MathPos& pos, bool backward);

// Whether a typed character ends a word, the moment autocorrect and build-up
// run while typing.
bool ends_word(char32_t c);

// Types `text` one character at a time: in math mode a character that ends a
// word first runs autocorrect and build-up (LaTeX build-up with `latex`), and
// a space is dropped when either changed something. `built`, when given, is
// set once autocorrect or build-up changed something.
MathPos type_text(Nodes& nodes, const MathPos& pos, std::string_view text, bool normal, bool latex,
                  bool* built = nullptr);

// ---- Structures, build-up and numbering ---------------------------------------

// One thing the user may do to a structure around the caret: `level` is the
// index of the caret path's step whose node is the structure.
struct StructureAction {
    std::string_view id;
    std::size_t level = 0;
    std::string_view label;
    bool operator==(const StructureAction&) const = default;
};

// The actions of every structure on the caret's path, the innermost first.
std::vector<StructureAction> structure_actions(const Nodes& nodes, const MathPos& pos);

// Performs action `id` on the structure at `level`; nothing (and no change)
// when the level is not on the path or the action does not fit it.
std::optional<MathPos> apply_structure(Nodes& nodes, const MathPos& pos, std::size_t level,
                                       std::string_view id);

// Reads the linear (or LaTeX) text typed before the caret, back to the last
// formatted run or array of its list, into built-up nodes. Nothing when that
// changes nothing or leaves a construct unfinished.
std::optional<MathPos> build_up(Nodes& nodes, const MathPos& pos, bool latex);

// Wraps an equation whose top level holds the number mark "#" into a one-row
// equation array; whether it did.
bool number_equation(Nodes& nodes);

} // namespace scribola_doc::math_edit
