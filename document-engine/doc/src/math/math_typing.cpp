// Typing into an equation: characters inserted and removed by unit, with runs
// split, joined and normalised after each change.
#include <algorithm>
#include <string>
#include <utility>

#include "core_base/text.hpp"
#include "math/math_chars.hpp"
#include "math/math_edit_detail.hpp"
#include "math/math_runs.hpp"
#include "math/math_slots.hpp"
#include "scribola_doc/math_edit.hpp"
#include "scribola_doc/math_symbols.hpp"

namespace scribola_doc::math_edit {

namespace {

namespace text = core_base::text;
using math::MRun;

// Bounds the recursion of normalize, first_placeholder and slot_paths, so that a very deeply
// nested tree cannot exhaust the stack. Content below the limit is left as it is, not rejected.
constexpr std::size_t MAX_DEPTH = 64;

// Where a unit offset falls in a list: before node `j`, or strictly inside
// run `j` after `c` of its characters.
struct Place {
    std::size_t j = 0;
    std::size_t c = 0;
    bool inside = false;
};

// The equality test comes first, so an offset on a boundary belongs to the node after it. With a
// run "abc" and then a fraction, offset 2 gives run 0 after two characters, 3 gives node 1, and 4
// or more gives the end of the list.
Place locate(const Nodes& list, std::size_t off) {
    std::size_t acc = 0;
    for (std::size_t j = 0; j < list.size(); ++j) {
        if (off == acc)
            return {j, 0, false};
        std::size_t u = detail::node_units(list[j]);
        if (off < acc + u)
            return {j, off - acc, true};
        acc += u;
    }
    return {list.size(), 0, false};
}

// Offsets count characters while runs hold UTF-8, so the byte offset is the length of the prefix.
// In "αb" one character is 2 bytes.
std::size_t byte_at(std::string_view s, std::size_t chars) {
    return text::utf8_first(s, chars).size();
}

// The flag must match and the run must not be literal; otherwise typed text would silently take on
// the other kind of formatting.
bool joinable(const MNode& n, bool normal) {
    auto* r = n.as<MNode::Run>();
    return r && r->run.nor == normal && !r->run.lit;
}

MNode typed_run(std::string_view t, bool normal) {
    MRun r{std::string(t)};
    r.nor = normal;
    if (normal)
        r.sty = math::MathSty::Plain;
    return MNode::run(std::move(r));
}

// The structure around a position inside one: its index and the caret's
// slot, the path of the list holding it and that list.
struct Around {
    std::size_t j, s;
    std::vector<MathStep> up;
    Nodes* parent;
};
// Needs a path of at least one step, since it reads the last one; both deleting functions return
// first when the path is empty. They then use `parent` without a test, relying on the clamped
// path.
Around around(Nodes& nodes, const MathPos& p) {
    std::vector<MathStep> up(p.path.begin(), p.path.end() - 1);
    Nodes* parent = list_at_mut(nodes, up);
    return {p.path.back().node, p.path.back().child, std::move(up), parent};
}

} // namespace

// Normalises the whole tree and carries the position's path across: every
// structure keeps its unit offset in its list, only its index may change.
MathPos detail::normalize_at(Nodes& nodes, MathPos pos) {
    // Offsets are taken before normalising because indices go stale when runs vanish or merge.
    // With runs "a" and "b" before a fraction, its index is 2 and its offset 2; after the merge to
    // "ab" the index is 1, and offset 2 still finds it.
    std::vector<std::size_t> starts;
    const Nodes* cur = &nodes;
    for (const auto& step : pos.path) {
        if (!cur || step.node >= cur->size())
            break;
        starts.push_back(detail::units_before(*cur, step.node));
        cur = (*cur)[step.node].child(step.child);
    }
    normalize(nodes, 0);
    MathPos out;
    cur = &nodes;
    for (std::size_t i = 0; i < starts.size() && cur; ++i) {
        Place at = locate(*cur, starts[i]);
        // A structure no longer found at its offset ends the path here. The caret then goes to the
        // start of the innermost list reached, because `pos.off` was counted in another list.
        if (at.inside || at.j >= cur->size())
            break;
        out.path.push_back({at.j, pos.path[i].child});
        cur = (*cur)[at.j].child(pos.path[i].child);
    }
    out.off = pos.off;
    if (out.path.size() < pos.path.size())
        out.off = 0;
    return clamp(nodes, out);
}

// Gives the index where a node can be inserted at `off`. A boundary changes nothing; inside a run
// "abcd" at index 0, offset 2 leaves "ab" and "cd" and returns 1. Callers that insert nothing
// between the halves need normalize to join them again.
std::size_t split_at(Nodes& list, std::size_t off) {
    Place at = locate(list, off);
    if (!at.inside)
        return at.j;
    auto& run = list[at.j].as<MNode::Run>()->run;
    std::size_t b = byte_at(run.text, at.c);
    // The tail starts as a full copy so that it keeps the run's style and flags. Its text is taken
    // before the head is shortened, and both come before the insertion, which may move the list's
    // storage and leave `run` dangling.
    MRun tail = run;
    tail.text = run.text.substr(b);
    run.text.resize(b);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at.j) + 1, MNode::run(std::move(tail)));
    return at.j + 1;
}

// Surviving nodes are moved into a new list in one pass. Empty runs are skipped before the
// previous node is looked at, so "a", "" and "b" become "ab" when the outer two may merge. The
// slots are visited last, on the nodes that remain.
void normalize(Nodes& list, std::size_t depth) {
    if (depth > MAX_DEPTH)
        return;
    Nodes out;
    out.reserve(list.size());
    for (auto& n : list) {
        auto* r = n.as<MNode::Run>();
        if (r && r->run.text.empty())
            continue;
        auto* prev = out.empty() ? nullptr : out.back().as<MNode::Run>();
        if (r && prev && math::runs_merge(prev->run, r->run)) {
            prev->run.text += r->run.text;
            continue;
        }
        out.push_back(std::move(n));
    }
    list = std::move(out);
    for (auto& n : list)
        math::detail::for_each_slot(n, [&](Nodes& l) { normalize(l, depth + 1); });
}

// Joins the contents of the navigable slots in their navigation order. The structure itself is
// given up, so the caller must take the moved-from node out of its list.
Nodes dissolve(MNode node) {
    Nodes out;
    for (std::size_t s : node.nav_children())
        if (Nodes* l = node.child_mut(s))
            for (auto& n : *l)
                out.push_back(std::move(n));
    return out;
}

// A node without navigable slots counts as empty too, which lets remove_unit erase it whole.
bool all_empty(const MNode& node) {
    for (std::size_t s : node.nav_children())
        if (const Nodes* l = node.child(s); l && !l->empty())
            return false;
    return true;
}

namespace {

// Removes unit `k` of the list when it is a character of a run or an empty
// structure; a structure with content stays (false).
bool remove_unit(Nodes& list, std::size_t k) {
    // The result of `holder` is used without a test, so `k` must be below the list's unit count;
    // both callers check this.
    std::size_t j = *detail::holder(list, k);
    MNode& n = list[j];
    if (auto* r = n.as<MNode::Run>()) {
        std::size_t c = k - detail::units_before(list, j);
        // The two prefix lengths bracket one character: in "aβc" character 1 spans bytes 1 to 3,
        // so two bytes go. A run emptied this way stays in the list until the caller normalises.
        std::size_t b = byte_at(r->run.text, c);
        r->run.text.erase(b, byte_at(r->run.text, c + 1) - b);
        return true;
    }
    if (!all_empty(n))
        return false;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
    return true;
}

} // namespace

void detail::dissolve_at(Nodes& list, std::size_t j) {
    Nodes contents = dissolve(std::move(list[j]));
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(j));
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(j),
                std::make_move_iterator(contents.begin()), std::make_move_iterator(contents.end()));
}

// Text goes into a fitting run at the caret, then the one before, then the one after, and gets a
// run of its own only if none fits. The path stays valid without normalising, because its steps
// index the enclosing lists and not the one changed here.
MathPos insert_text(Nodes& nodes, const MathPos& pos, std::string_view t, bool normal) {
    MathPos p = clamp(nodes, pos);
    Nodes* list = list_at_mut(nodes, p.path);
    if (t.empty() || !list)
        return p;
    Place at = locate(*list, p.off);
    if (at.inside) {
        auto& n = (*list)[at.j];
        if (joinable(n, normal)) {
            auto& s = n.as<MNode::Run>()->run.text;
            s.insert(byte_at(s, at.c), t);
        } else {
            // Normal text typed in the middle of a math run "ab" gives three nodes: "a", the new
            // run and "b".
            std::size_t k = split_at(*list, p.off);
            list->insert(list->begin() + static_cast<std::ptrdiff_t>(k), typed_run(t, normal));
        }
    } else if (at.j > 0 && joinable((*list)[at.j - 1], normal)) {
        (*list)[at.j - 1].as<MNode::Run>()->run.text += t;
    } else if (at.j < list->size() && joinable((*list)[at.j], normal)) {
        auto& s = (*list)[at.j].as<MNode::Run>()->run.text;
        s.insert(0, t);
    } else {
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(at.j), typed_run(t, normal));
    }
    p.off += text::utf8_count(t);
    return p;
}

// Searches depth first in navigation order. The path found starts at `node`, whose index in its
// own list is unknown here, so the first step carries 0 and the caller must set it.
std::optional<std::vector<MathStep>> first_placeholder(const MNode& node, std::size_t depth) {
    if (depth > MAX_DEPTH)
        return std::nullopt;
    for (std::size_t s : node.nav_children()) {
        const Nodes* l = node.child(s);
        if (!l)
            continue;
        if (l->empty())
            return std::vector<MathStep>{{0, s}};
        for (std::size_t i = 0; i < l->size(); ++i) {
            if (auto found = first_placeholder((*l)[i], depth + 1)) {
                (*found)[0].node = i;
                // The path found is relative to the list `l`, so this node's own step goes in
                // front, again with index 0 for the next caller up.
                found->insert(found->begin(), MathStep{0, s});
                return found;
            }
        }
    }
    return std::nullopt;
}

MathPos insert_nodes(Nodes& nodes, const MathPos& pos, Nodes new_nodes) {
    MathPos p = clamp(nodes, pos);
    Nodes* list = list_at_mut(nodes, p.path);
    if (!list)
        return p;
    // Units and count are taken before the nodes are moved into the list, since moved-from nodes
    // can no longer be measured.
    std::size_t added = units(new_nodes);
    std::size_t count = new_nodes.size();
    std::size_t i = split_at(*list, p.off);
    std::size_t before = detail::units_before(*list, i);
    list->insert(list->begin() + static_cast<std::ptrdiff_t>(i),
                 std::make_move_iterator(new_nodes.begin()),
                 std::make_move_iterator(new_nodes.end()));
    for (std::size_t k = 0; k < count; ++k) {
        // A caret in a placeholder is returned without normalising, so `i + k` must be the index
        // in the list as it stands now.
        if (auto rel = first_placeholder((*list)[i + k], p.path.size())) {
            (*rel)[0].node = i + k;
            MathPos out{p.path, 0};
            out.path.insert(out.path.end(), rel->begin(), rel->end());
            // A placeholder deeper than a caret path may reach is not
            // entered: the caret goes after the new nodes.
            if (out.path.size() <= MAX_PATH)
                return out;
            break;
        }
    }
    return detail::normalize_at(nodes, MathPos{p.path, before + added});
}

// Removes the unit before the caret, or enters a structure that still has content. At the start of
// a slot it steps back to the previous slot, or dissolves the structure when there is none or all
// slots are empty.
MathPos delete_back(Nodes& nodes, const MathPos& pos) {
    MathPos p = clamp(nodes, pos);
    Nodes* list = list_at_mut(nodes, p.path);
    if (!list)
        return p;
    if (p.off > 0) {
        if (!remove_unit(*list, p.off - 1)) {
            // A structure with content is entered at its end instead.
            if ((*list)[*detail::holder(*list, p.off - 1)].nav_children().empty())
                return p;
            return move_left(nodes, p).value_or(p);
        }
        return detail::normalize_at(nodes, MathPos{p.path, p.off - 1});
    }
    if (p.path.empty())
        return p;
    auto [j, s, up, parent] = around(nodes, p);
    MNode& S = (*parent)[j];
    auto nav = S.nav_children();
    auto it = std::find(nav.begin(), nav.end(), s);
    bool first = it == nav.begin();
    // With slots A and B, the caret at the start of B moves to the end of A and removes nothing.
    // At the start of A the structure is replaced by the contents of A followed by those of B.
    if (!all_empty(S) && !first) {
        // The end of the navigable slot before this one.
        std::size_t prev = it != nav.end() ? *(it - 1) : nav.front();
        // A caret in a slot outside the navigation order has no predecessor there, so the last
        // navigable slot with a smaller number is taken, or the first one if no number is smaller.
        if (it == nav.end())
            for (std::size_t v : nav)
                if (v < s)
                    prev = v;
        MathPos out{p.path, units(*S.child(prev))};
        out.path.back().child = prev;
        return out;
    }
    std::size_t start = detail::units_before(*parent, j);
    detail::dissolve_at(*parent, j);
    return detail::normalize_at(nodes, MathPos{up, start});
}

MathPos delete_forward(Nodes& nodes, const MathPos& pos) {
    MathPos p = clamp(nodes, pos);
    Nodes* list = list_at_mut(nodes, p.path);
    if (!list)
        return p;
    if (p.off < units(*list)) {
        if (!remove_unit(*list, p.off)) {
            // A structure with content is entered at its first slot instead.
            std::size_t j = *detail::holder(*list, p.off);
            auto nav = (*list)[j].nav_children();
            // At the deepest path the structure is not entered either.
            if (nav.empty() || p.path.size() >= MAX_PATH)
                return p;
            MathPos out{p.path, 0};
            out.path.push_back({j, nav.front()});
            return out;
        }
        return detail::normalize_at(nodes, p);
    }
    if (p.path.empty())
        return p;
    auto [j, s, up, parent] = around(nodes, p);
    MNode& S = (*parent)[j];
    std::size_t start = detail::units_before(*parent, j);
    // With nothing to keep, the structure is erased instead of dissolved, and the caret stays
    // where it began.
    if (all_empty(S)) {
        parent->erase(parent->begin() + static_cast<std::ptrdiff_t>(j));
        return detail::normalize_at(nodes, MathPos{up, start});
    }
    auto nav = S.nav_children();
    auto it = std::find(nav.begin(), nav.end(), s);
    if (it != nav.end() && it + 1 != nav.end()) {
        MathPos out{p.path, 0};
        out.path.back().child = *(it + 1);
        return out;
    }
    // From the last slot the caret only steps out. A structure counts as one unit, so `start + 1`
    // is just behind it.
    return MathPos{up, start + 1};
}

// Replaces a backslash name that ends at the caret by its symbol. For "x\alpha" with the caret at
// 7, the backslash is at 1 and the name has 5 characters; the run becomes "xα" and the caret 7 - 5
// = 2.
std::optional<MathPos> autocorrect(Nodes& nodes, const MathPos& pos) {
    MathPos p = clamp(nodes, pos);
    Nodes* list = list_at_mut(nodes, p.path);
    if (!list || p.off == 0)
        return std::nullopt;
    std::size_t j = *detail::holder(*list, p.off - 1);
    auto* r = (*list)[j].as<MNode::Run>();
    if (!r || r->run.nor || r->run.lit)
        return std::nullopt;
    std::size_t c = p.off - detail::units_before(*list, j);
    std::u32string cs = math::chars::decode(r->run.text, r->run.text.size());
    std::u32string_view before = std::u32string_view(cs).substr(0, c);
    auto b = before.rfind(U'\\');
    if (b == std::u32string_view::npos)
        return std::nullopt;
    std::u32string_view name = before.substr(b + 1);
    // Anything but ASCII letters and digits between the backslash and the caret means that the
    // name ended earlier, so nothing is replaced.
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char32_t x) {
            return math::chars::ascii_letter(x) || math::chars::ascii_digit(x);
        }))
        return std::nullopt;
    auto sym = math_symbols::symbol(math::chars::encode(name));
    if (!sym)
        return std::nullopt;
    cs.replace(b, name.size() + 1, 1, *sym);
    r->run.text = math::chars::encode(cs);
    p.off -= name.size();
    return p;
}

// Lists the paths in document order, each list before those nested in it; next_placeholder
// compares indices into this order. The size test after each recursive call stops a very wide tree
// as well as a deep one.
void slot_paths(const Nodes& list, const std::vector<MathStep>& path,
                std::vector<std::vector<MathStep>>& out, std::size_t depth) {
    if (out.size() > 10000)
        return;
    out.push_back(path);
    if (depth >= MAX_DEPTH)
        return;
    for (std::size_t i = 0; i < list.size(); ++i) {
        for (std::size_t s : list[i].nav_children()) {
            const Nodes* l = list[i].child(s);
            if (!l)
                continue;
            std::vector<MathStep> sub = path;
            sub.push_back({i, s});
            slot_paths(*l, sub, out, depth + 1);
            if (out.size() > 10000)
                return;
        }
    }
}

std::optional<MathPos> next_placeholder(const Nodes& nodes, const MathPos& pos, bool backward) {
    MathPos p = clamp(nodes, pos);
    std::vector<std::vector<MathStep>> paths;
    slot_paths(nodes, {}, paths, 0);
    std::vector<std::size_t> empty;
    // Stays 0, the outermost list, if the caret's path is not among those gathered.
    std::size_t current = 0;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const Nodes* l = list_at(nodes, paths[i]);
        if (l && l->empty())
            empty.push_back(i);
        if (paths[i] == p.path)
            current = i;
    }
    if (empty.empty())
        return std::nullopt;
    std::size_t pick;
    if (!backward) {
        // The search is strict, so the caret's own slot is passed over unless it is the sole empty
        // one. With empty slots 2, 5 and 7 and the caret in 5, forward gives 7 and backward 2;
        // forward from 7 wraps to 2.
        auto it = std::upper_bound(empty.begin(), empty.end(), current);
        pick = it != empty.end() ? *it : empty.front();
    } else {
        auto it = std::lower_bound(empty.begin(), empty.end(), current);
        pick = it != empty.begin() ? *(it - 1) : empty.back();
    }
    return MathPos{paths[pick], 0};
}

bool ends_word(char32_t c) {
    static constexpr math::chars::Range WORD_ENDS[] = {
        {0x09, 0x09},     {0x20, 0x20},     {0x3A, 0x3A},     {0x3C, 0x3E},     {0x2A7D, 0x2A7E},
        {0x2190, 0x2199}, {0x219C, 0x219E}, {0x21A0, 0x21A0}, {0x21A2, 0x21A3}, {0x21A6, 0x21A6},
        {0x21A9, 0x21AD}, {0x21B0, 0x21B1}, {0x21B6, 0x21B7}, {0x21BA, 0x21C4}, {0x21C6, 0x21CC},
        {0x21D0, 0x21D5}, {0x21DA, 0x21DB}, {0x21DD, 0x21DD}, {0x2208, 0x2209}, {0x220B, 0x220C},
        {0x221D, 0x221D}, {0x2223, 0x2226}, {0x2234, 0x2237}, {0x223A, 0x223C}, {0x2241, 0x2241},
        {0x2243, 0x2245}, {0x2247, 0x2249}, {0x224D, 0x2257}, {0x2259, 0x225A}, {0x225C, 0x2262},
        {0x2264, 0x226B}, {0x226D, 0x2273}, {0x2276, 0x2277}, {0x227A, 0x227D}, {0x2280, 0x228B},
        {0x228F, 0x2292}, {0x22A2, 0x22A3}, {0x22A5, 0x22A5}, {0x22A8, 0x22AA}, {0x22AC, 0x22AF},
        {0x22B2, 0x22B5}, {0x22B8, 0x22B8}, {0x22C8, 0x22C8}, {0x22D0, 0x22D1}, {0x22D8, 0x22D9},
        {0x22E0, 0x22E3}, {0x22E6, 0x22ED}, {0x27F5, 0x27FA}, {0x27FC, 0x27FC}};
    return math::chars::in(WORD_ENDS, c);
}

MathPos type_text(Nodes& nodes, const MathPos& pos, std::string_view t, bool normal, bool latex,
                  bool* built) {
    MathPos p = clamp(nodes, pos);
    std::size_t i = 0;
    // Works one character at a time because each may rewrite the tree before it, and `p` carries
    // the new caret to the next. Normal text skips the conversions.
    while (i < t.size()) {
        auto d = text::utf8_decode(t, i);
        std::string one(t.substr(i, d.length));
        i += d.length;
        if (!normal && ends_word(d.c)) {
            bool changed = false;
            // Names are replaced before build_up, so that it sees the symbol and not the backslash
            // name.
            if (auto q = autocorrect(nodes, p)) {
                p = *q;
                changed = true;
            }
            if (auto q = build_up(nodes, p, latex)) {
                p = *q;
                changed = true;
            }
            if (changed && built)
                *built = true;
            // A space that caused a change is used up by it, while another trigger is still
            // inserted: "\alpha" and a space leave "α", but "\alpha" and "=" leave "α=".
            if (d.c == U' ' && changed)
                continue;
        }
        p = insert_text(nodes, p, one, normal);
    }
    return p;
}

} // namespace scribola_doc::math_edit
