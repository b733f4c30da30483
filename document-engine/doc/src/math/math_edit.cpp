// Moving through an equation: the units of each list and where the caret goes
// left, right, up and down.
#include "scribola_doc/math_edit.hpp"
#include "core_base/text.hpp"
#include "math/math_edit_detail.hpp"

#include <algorithm>

namespace scribola_doc::math_edit {

namespace detail {

// Caret offsets count these units: a run has one per character, and a structure is a single unit
// however much it holds. The run "ab" followed by a fraction makes 3.
std::size_t node_units(const MNode& node) {
    auto* r = node.as<MNode::Run>();
    return r ? core_base::text::utf8_count(r->run.text) : 1;
}

std::size_t units_before(const Nodes& list, std::size_t j) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < j && i < list.size(); ++i) n += node_units(list[i]);
    return n;
}

// The index of the node that holds unit `k` of the list (the unit right after
// offset k); nothing when k is at or past the end.
std::optional<std::size_t> holder(const Nodes& list, std::size_t k) {
    // With a run "ab", a fraction and a run "c", offset 2 gives node 1, since the running total
    // passes 2 only at the fraction. Empty runs hold no unit and are never returned.
    std::size_t acc = 0;
    for (std::size_t j = 0; j < list.size(); ++j) {
        acc += node_units(list[j]);
        if (k < acc) return j;
    }
    return std::nullopt;
}

} // namespace detail

using namespace detail;

namespace {

// The lists along a valid path: the top-level list first, the reached one last.
std::vector<const Nodes*> lists_along(const Nodes& nodes, const std::vector<MathStep>& path) {
    // Entry i is the list that step i indexes, so there is one more list than steps. Nothing is
    // checked here: the path must have come through `clamp`.
    std::vector<const Nodes*> lists{&nodes};
    for (const auto& step : path) lists.push_back((*lists.back())[step.node].child(step.child));
    return lists;
}

// Whether the caret may enter `node` at all, and through which slots. A path
// already as long as a path may be would lose a further step at the next
// clamp and put the caret back at the start of its list: a structure that
// deep is stepped over, not entered.
std::vector<std::size_t> enterable(const MNode& node, std::size_t depth) {
    if (node.is_run() || depth >= MAX_PATH) return {};
    return node.nav_children();
}

std::optional<std::size_t> matrix_target(const MNode::Matrix& m, std::size_t slot, bool up) {
    // Turns the flat slot number into row `r`, with `slot` left as the column.
    std::size_t r = 0;
    while (r < m.rows.size() && slot >= m.rows[r].size()) slot -= m.rows[r++].size();
    if (r == m.rows.size()) return std::nullopt;
    if (up && r == 0) return std::nullopt;
    std::size_t to = up ? r - 1 : r + 1;
    if (to >= m.rows.size() || m.rows[to].empty()) return std::nullopt;
    // Back to a flat number, keeping the column where the target row is long enough. From the last
    // cell of a 3-cell row down to a 2-cell row, column 2 becomes 1 and the result is 3 + 1 = 4.
    std::size_t flat = 0;
    for (std::size_t i = 0; i < to; ++i) flat += m.rows[i].size();
    return flat + std::min(slot, m.rows[to].size() - 1);
}

// The slot above or below slot `s` inside the structure itself.
std::optional<std::size_t> vertical_target(const MNode& node, std::size_t s, bool up) {
    using math::ScriptKind;
    if (node.is<MNode::Frac>()) {
        if (s == 0 && !up) return 1;
        if (s == 1 && up) return 0;
        return std::nullopt;
    }
    if (auto* sc = node.as<MNode::Script>()) {
        // For a lone subscript or superscript only the way from the base to the script is offered.
        // Moving back gives nothing, which lets `move_vertical` try the enclosing structure.
        switch (sc->kind) {
        case ScriptKind::Sub:
            if (s == 0 && !up) return 1;
            return std::nullopt;
        case ScriptKind::Sup:
            if (s == 0 && up) return 2;
            return std::nullopt;
        case ScriptKind::SubSup:
        case ScriptKind::Pre:
            if (s == 0) return up ? 2 : 1;
            if (s == 1 && up) return 2;
            if (s == 2 && !up) return 1;
            return std::nullopt;
        }
    }
    // Moves between the two limits, and only to one that is shown. The operand, slot 2, has no
    // vertical neighbour of its own.
    if (auto* n = node.as<MNode::Nary>()) {
        if (s == 0 && up && !n->sup_hide) return 1;
        if (s == 1 && !up && !n->sub_hide) return 0;
        return std::nullopt;
    }
    if (auto* l = node.as<MNode::Lim>()) {
        // The limit sits above the expression when `upper` is set, else below.
        bool toward_lim = l->upper ? up : !up;
        if (s == 0 && toward_lim) return 1;
        if (s == 1 && !toward_lim) return 0;
        return std::nullopt;
    }
    if (auto* a = node.as<MNode::EqArr>()) {
        if (up) return s > 0 ? std::optional<std::size_t>(s - 1) : std::nullopt;
        return s + 1 < a->rows.size() ? std::optional<std::size_t>(s + 1) : std::nullopt;
    }
    if (auto* m = node.as<MNode::Matrix>()) return matrix_target(*m, s, up);
    return std::nullopt;
}

} // namespace

std::size_t units(const Nodes& nodes) {
    return units_before(nodes, nodes.size());
}

// Gives the nearest position that exists, and the moves below rely on it to index without checks.
// A step to a node past the end stops at the end of the list reached so far; a step to a slot the
// node lacks stops just before that node.
MathPos clamp(const Nodes& nodes, const MathPos& pos) {
    MathPos out;
    const Nodes* cur = &nodes;
    for (const auto& step : pos.path) {
        // Steps beyond the limit are dropped, and the offset is then cut to the length of the list
        // reached.
        if (out.path.size() == MAX_PATH) break;
        if (step.node >= cur->size()) {
            out.off = units(*cur);
            return out;
        }
        const Nodes* next = (*cur)[step.node].child(step.child);
        if (!next) {
            out.off = units_before(*cur, step.node);
            return out;
        }
        out.path.push_back(step);
        cur = next;
    }
    out.off = std::min(pos.off, units(*cur));
    return out;
}

// Strict where `clamp` is lenient: the first step that does not exist gives null.
const Nodes* list_at(const Nodes& nodes, const std::vector<MathStep>& path) {
    const Nodes* cur = &nodes;
    for (const auto& step : path) {
        if (step.node >= cur->size()) return nullptr;
        cur = (*cur)[step.node].child(step.child);
        if (!cur) return nullptr;
    }
    return cur;
}

Nodes* list_at_mut(Nodes& nodes, const std::vector<MathStep>& path) {
    Nodes* cur = &nodes;
    for (const auto& step : path) {
        if (step.node >= cur->size()) return nullptr;
        cur = (*cur)[step.node].child_mut(step.child);
        if (!cur) return nullptr;
    }
    return cur;
}

// Goes one unit right, entering and leaving structures on the way; nothing at the very end of the
// equation.
std::optional<MathPos> move_right(const Nodes& nodes, const MathPos& pos) {
    MathPos p = clamp(nodes, pos);
    auto lists = lists_along(nodes, p.path);
    const Nodes& list = *lists.back();
    if (p.off < units(list)) {
        // The offset is below the list's length, so a holder always exists.
        std::size_t j = *holder(list, p.off);
        auto slots = enterable(list[j], p.path.size());
        if (!slots.empty()) {
            // The first slot in visiting order, which need not be slot 0: pre-scripts are entered
            // at slot 1.
            p.path.push_back({j, slots.front()});
            p.off = 0;
        } else {
            p.off += 1;
        }
        return p;
    }
    if (p.path.empty()) return std::nullopt;

    // Copied, not referenced, because `pop_back` below destroys the step.
    auto [j, s] = p.path.back();
    const Nodes& parent = *lists[lists.size() - 2];
    auto nav = parent[j].nav_children();
    auto it = std::find(nav.begin(), nav.end(), s);
    if (it != nav.end() && it + 1 != nav.end()) {
        p.path.back().child = *(it + 1);
        p.off = 0;
        return p;
    }
    p.path.pop_back();
    // Just after the structure, which counts as one unit in its parent.
    p.off = units_before(parent, j) + 1;
    return p;
}

// The mirror of `move_right`: a structure is entered at the end of its last slot and left just
// before its own unit.
std::optional<MathPos> move_left(const Nodes& nodes, const MathPos& pos) {
    MathPos p = clamp(nodes, pos);
    auto lists = lists_along(nodes, p.path);
    const Nodes& list = *lists.back();
    if (p.off > 0) {
        std::size_t j = *holder(list, p.off - 1);
        auto slots = enterable(list[j], p.path.size());
        if (!slots.empty()) {
            p.path.push_back({j, slots.back()});
            p.off = units(*list[j].child(slots.back()));
        } else {
            p.off -= 1;
        }
        return p;
    }
    if (p.path.empty()) return std::nullopt;

    auto [j, s] = p.path.back();
    const Nodes& parent = *lists[lists.size() - 2];
    auto nav = parent[j].nav_children();
    auto it = std::find(nav.begin(), nav.end(), s);
    if (it != nav.end() && it != nav.begin()) {
        std::size_t prev = *(it - 1);
        p.path.back().child = prev;
        p.off = units(*parent[j].child(prev));
        return p;
    }
    p.path.pop_back();
    p.off = units_before(parent, j);
    return p;
}

std::optional<MathPos> move_vertical(const Nodes& nodes, const MathPos& pos, bool up) {
    MathPos p = clamp(nodes, pos);
    auto lists = lists_along(nodes, p.path);
    // Tries the innermost structure first, then the ones around it. From a fraction's numerator,
    // up finds nothing there, but if the fraction is in a denominator, the outer fraction leads to
    // its numerator.
    for (std::size_t v = p.path.size(); v-- > 0;) {
        auto [j, s] = p.path[v];
        const MNode& node = (*lists[v])[j];
        auto t = vertical_target(node, s, up);
        if (!t) continue;
        std::size_t len = units(*node.child(*t));
        bool innermost = v + 1 == p.path.size();
        MathPos out;
        out.path.assign(p.path.begin(), p.path.begin() + static_cast<std::ptrdiff_t>(v));
        out.path.push_back({j, *t});
        // The offset is kept only within the structure the caret was directly in. An offset from a
        // deeper list means nothing further out, so the caret goes to the end of the target.
        out.off = innermost ? std::min(p.off, len) : len;
        return out;
    }
    return std::nullopt;
}

MathPos home_end(const Nodes& nodes, const MathPos& pos, bool end) {
    MathPos p = clamp(nodes, pos);
    std::size_t n = units(*list_at(nodes, p.path));
    std::size_t target = end ? n : 0;
    // The first call goes to the edge of the current list. When the caret is already there, the
    // next one goes to the edge of the whole equation.
    if (p.path.empty() || p.off != target) {
        p.off = target;
        return p;
    }
    return MathPos{{}, end ? units(nodes) : 0};
}

} // namespace scribola_doc::math_edit
