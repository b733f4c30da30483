#pragma once
// The caret inside an equation and its moves. A position is plain data (slot
// numbers and an offset, no references into the tree), so every operation
// resolves it again against the current tree and a stale position is at worst
// clamped. None of these operations changes the tree or fails.
#include <cstddef>
#include <optional>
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

} // namespace scribola_doc::math_edit
