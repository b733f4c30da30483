// The outline view's state and commands: levels of the body's blocks, the
// hidden rule, collapsed headings keyed by their text, expand and collapse
// one level at a time or whole, the shown level and the level commands, which
// run the paragraph commands.
#include <algorithm>
#include <cmath>

#include "outline/outline.hpp"
#include "core_base/text.hpp"
#include "scribola_engine/para_cmds.hpp"
#include "scribola_layout/contour.hpp"
#include "scribola_layout/hit.hpp"
#include "scribola_layout/outline_view.hpp"
#include "scribola_layout/page.hpp"

namespace scribola_engine::cmd::outline {

using scribola_doc::Paragraph;
using scribola_doc::Pos;

using scribola_layout::outline::levels;

// The result is read in step with `lv`: callers index it by the same block numbers, so the two
// must come from the same state of the document. Only the collapsed set and the shown level are
// passed on; the other view flags have no part in what is hidden.
std::vector<bool> hidden(const std::vector<std::uint8_t>& lv, const session::OutlineView& v) {
    // The layout draws the outline view by the same rule: one rule serves both.
    scribola_layout::outline::OutlineView drawn;
    drawn.collapsed = v.collapsed;
    drawn.level = v.show_level;
    return scribola_layout::outline::hidden(lv, drawn);
}

// Hashes the paragraph's text into a key that is stored beside its index when a heading is
// collapsed. Gives nothing for an index past the end or for a block that is not a paragraph. Two
// paragraphs with the same text get the same key, so the key alone does not tell them apart.
std::optional<std::uint64_t> para_key(const scribola_doc::Blocks& body, std::size_t index) {
    if (index >= body.size())
        return std::nullopt;
    const Paragraph* p = body[index]->para();
    if (!p)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(p->text.begin(), p->text.end());
    // The closing 0xFF byte, which never occurs in valid UTF-8, is part of the hashed data.
    // Changing or dropping it changes every key, and keys made before would no longer match.
    bytes.push_back(0xFF);
    return scribola_layout::contour::siphash13(bytes.data(), bytes.size());
}

std::set<std::uint32_t> collapsed_set(const Session& s) {
    return s.view.outline.view().collapsed;
}

// Replaces the whole list, so callers pass the full set and not just their additions. The set
// gives the entries in rising order without duplicates, and each key is taken from the paragraph's
// text as it is now. Indexes that no longer name a paragraph drop out silently.
void set_collapsed(Session& s, const std::set<std::uint32_t>& set) {
    std::vector<session::CollapsedHeading> list;
    for (std::uint32_t i : set)
        if (auto key = para_key(s.document.body, i))
            list.push_back({i, *key});
    s.view.outline.collapsed = std::move(list);
}

// Gives the top-level blocks the selection touches, with both ends included. It gives nothing when
// either end lies outside the body story or has no path. A position nested inside a block counts
// as that block, because only the first path step is read.
std::optional<std::pair<std::size_t, std::size_t>> selected_block_range(const Session& s) {
    const auto [a, b] = s.selection.ordered();
    if (!a.story.is_body || !b.story.is_body || a.path.empty() || b.path.empty())
        return std::nullopt;
    const std::size_t first = a.path[0];
    std::size_t last = b.path[0];
    // A selection that ends at the very start of a block covers none of it: from block 2 to offset
    // 0 of block 5 gives 2 to 4. The path length test keeps a block whose inside holds the end,
    // since a nested offset 0 still lies within that block. A bare caret keeps its own block, as
    // `last` then equals `first`.
    if (last > first && b.off == 0 && b.path.size() == 1)
        --last;
    return std::make_pair(first, last);
}

// Gives the end of the text when the block is a paragraph. For any other block, or an index past
// the end, it takes the start of the following block and lets the document clamp that to a valid
// position.
Pos heading_pos(const scribola_doc::Document& d, std::size_t index) {
    if (index < d.body.size())
        if (const Paragraph* p = d.body[index]->para())
            return Pos::body(static_cast<std::uint32_t>(index), p->text.size());
    return d.clamp(Pos::body(static_cast<std::uint32_t>(std::min<std::size_t>(index + 1, UINT32_MAX)), 0));
}

// Tries block `k` first, then searches one way only, and gives nothing if that side has no visible
// paragraph. The caller must try the other direction itself.
std::optional<Pos> nearest_visible_paragraph(const std::vector<bool>& hidden, const scribola_doc::Document& d,
                                             std::size_t k, const scribola_layout::DocLayout* layout,
                                             bool forward) {
    const scribola_doc::Blocks& body = d.body;
    auto visible_para = [&](std::size_t j) {
        // Blocks beyond the end of `hidden` count as visible, so a shorter or empty vector is
        // accepted.
        return j < body.size() && (j >= hidden.size() || !hidden[j]) && body[j]->para();
    };
    if (visible_para(k))
        return Pos::body(static_cast<std::uint32_t>(k), 0);
    if (forward) {
        for (std::size_t j = k + 1; j < body.size(); ++j)
            if (visible_para(j))
                return Pos::body(static_cast<std::uint32_t>(j), 0);
        return std::nullopt;
    }
    // Starting from the smaller of `k` and the body size lets `k` lie past the end: with 5 blocks
    // and `k` 9 the first block tried is 4. The test `j-- > 0` lowers `j` before the body runs, so
    // block 0 is reached without the unsigned index wrapping.
    for (std::size_t j = std::min(k, body.size()); j-- > 0;)
        if (visible_para(j)) {
            const Pos end = heading_pos(d, j);
            // Going backward the caret should land at the end of the paragraph, but only if the
            // layout has a caret place there. Without one, or without a layout, the start is used.
            if (layout && layout->caret_on(end, 0))
                return end;
            return Pos::body(static_cast<std::uint32_t>(j), 0);
        }
    return std::nullopt;
}

// `first` and `last` are the moved blocks' indexes before the move, both included, while `d` and
// `count` are used with indexes after it. With blocks 3 to 4 moved by -1, a position in block 4
// goes to block 3 with its offset kept.
Pos remap_after_move(const scribola_doc::Document& d, std::size_t first, std::size_t last,
                     std::ptrdiff_t shift, std::size_t count, const Pos& p) {
    auto sat = [](std::ptrdiff_t v) {
        return static_cast<std::uint32_t>(std::clamp<std::ptrdiff_t>(v, 0, UINT32_MAX));
    };
    if (!p.path.empty() && p.path.last() >= first && p.path.last() <= last) {
        Pos out = p;
        out.path = p.path.with_last(sat(static_cast<std::ptrdiff_t>(p.path.last()) + shift));
        return out;
    }
    // A position outside the moved blocks goes to the start of the block after them. For blocks 3
    // to 4 moved by -1, `e` is 3 and the position lands in block 4. If the moved blocks are now
    // last, it goes to the end of the last one.
    const std::size_t e = sat(static_cast<std::ptrdiff_t>(last) + shift);
    if (e + 1 < count)
        return Pos::body(static_cast<std::uint32_t>(e + 1), 0);
    return heading_pos(d, e);
}

namespace {

// Gives the index one past the blocks under `h`, which run until a block of the same or a higher
// rank. Levels 1, 2, 3, 1 with `h` 0 give 3. A block with nothing under it gives `h + 1`.
std::size_t subtree_end(const std::vector<std::uint8_t>& lv, std::size_t h) {
    std::size_t j = h + 1;
    while (j < lv.size() && lv[j] > lv[h])
        ++j;
    return j;
}

bool has_content(const std::vector<std::uint8_t>& lv, std::size_t h) {
    return h + 1 < lv.size() && lv[h + 1] > lv[h];
}

// Turns what the shown level hides into collapsed headings, so that an edit starts from what is on
// screen. It also sets the shown level to 0, so the caller must store the returned set with
// set_collapsed, or the blocks the level had hidden come back into view.
std::set<std::uint32_t> collapsed_for_edit(Session& s) {
    std::set<std::uint32_t> set = collapsed_set(s);
    const std::uint8_t shown = s.view.outline.show_level;
    if (shown >= 1 && shown <= 9) {
        const auto lv = levels(s.document);
        const auto hid = hidden(lv, s.view.outline.view());
        for (std::size_t h = 0; h < lv.size(); ++h) {
            if (lv[h] > 9 || lv[h] > shown || hid[h] || !has_content(lv, h))
                continue;
            // A heading is added only if every block under it is hidden. With levels 1, 2, 3 and
            // only the last hidden, heading 1 is added and heading 0 is not, as collapsing heading
            // 0 would also hide a block that is in view.
            bool all_hidden = true;
            for (std::size_t j = h + 1; j < subtree_end(lv, h); ++j)
                all_hidden = all_hidden && hid[j];
            if (all_hidden)
                set.insert(static_cast<std::uint32_t>(h));
        }
    }
    // The reset comes after the loop because `hid` has to be worked out with the old level.
    s.view.outline.show_level = 0;
    return set;
}

// A trial view for a set that is not stored yet. After collapsed_for_edit the copied shown level
// is 0, so hiding then depends on the set alone.
session::OutlineView with_set(const Session& s, const std::set<std::uint32_t>& set) {
    session::OutlineView o = s.view.outline.view();
    o.collapsed = set;
    return o;
}

// Picks the headings a command acts on: the one named by `block`, else those in the selection,
// else the nearest heading above it. The result is in rising order and may be empty.
std::vector<std::size_t> target_headings(const Session& s, const jsonkit::Value& args) {
    const auto lv = levels(s.document);
    if (args.is_object() && args.get("block")) {
        // A whole number, written as an integer or as a float such as 3.0.
        const jsonkit::Number* n = args.get("block")->as_number();
        const double d = n ? n->f64() : -1;
        // A negative, fractional or non-numeric `block` fails this test and the selection is used
        // instead. A whole number that names no heading returns an empty list and does not fall
        // back.
        if (n && (n->is_u64() || (std::isfinite(d) && d >= 0 && std::trunc(d) == d))) {
            const std::uint64_t block =
                n->is_u64() ? n->u64() : d >= 18446744073709551616.0 ? UINT64_MAX : std::uint64_t(d);
            if (block < lv.size() && lv[block] <= 9)
                return {static_cast<std::size_t>(block)};
            return {};
        }
    }
    auto range = selected_block_range(s);
    if (!range || lv.empty())
        return {};
    const std::size_t first = std::min(range->first, lv.size() - 1);
    const std::size_t last = std::min(range->second, lv.size() - 1);
    std::vector<std::size_t> out;
    for (std::size_t i = first; i <= last; ++i)
        if (lv[i] <= 9)
            out.push_back(i);
    if (!out.empty())
        return out;
    // The loop stops at 1 because `i` is unsigned and `i >= 0` would never be false. Block 0 is
    // checked on its own after it.
    for (std::size_t i = first; i >= 1; --i)
        if (lv[i] <= 9)
            return {i};
    if (lv[0] <= 9)
        return {0};
    return {};
}

// With `whole`, opens the heading and everything under it. Otherwise it opens one step: a
// collapsed heading is opened alone, and nested collapsed headings stay so. Even with no targets,
// a shown level is turned into collapsed headings.
CmdResult expand_op(Session& s, const jsonkit::Value& args, bool whole) {
    const auto targets = target_headings(s, args);
    std::set<std::uint32_t> set = collapsed_for_edit(s);
    const auto lv = levels(s.document);
    for (std::size_t h : targets) {
        const std::size_t end = subtree_end(lv, h);
        if (whole) {
            for (std::size_t j = h; j < end; ++j)
                set.erase(static_cast<std::uint32_t>(j));
            continue;
        }
        if (set.erase(static_cast<std::uint32_t>(h)))
            continue;
        // Worked out again for each target, since earlier targets may have changed the set.
        const auto hid = hidden(lv, with_set(s, set));
        // The heading is already open, so the step opens the visible collapsed headings of the
        // highest rank below it. With levels 1, 2, 3, 2, 3 and headings 1 and 3 collapsed, `best`
        // becomes 2 and both open at once. The start value 11 lies above the heading levels, so
        // the first match replaces it.
        std::uint8_t best = 11;
        for (std::size_t j = h + 1; j < end; ++j)
            if (set.count(static_cast<std::uint32_t>(j)) && !hid[j])
                best = std::min(best, lv[j]);
        for (std::size_t j = h + 1; j < end; ++j)
            if (set.count(static_cast<std::uint32_t>(j)) && !hid[j] && lv[j] == best)
                set.erase(static_cast<std::uint32_t>(j));
    }
    set_collapsed(s, set);
    return sel_result(s);
}

// With `whole`, collapses each target itself. Otherwise it folds one level per call from the
// deepest up: levels 1, 2, 3, 4 with target 0 collapse block 2 first, then block 1, then block 0.
CmdResult collapse_op(Session& s, const jsonkit::Value& args, bool whole) {
    const auto targets = target_headings(s, args);
    std::set<std::uint32_t> set = collapsed_for_edit(s);
    const auto lv = levels(s.document);
    for (std::size_t h : targets) {
        // A heading with nothing under it has nothing to hide, in either
        // mode: collapsing it would mark it collapsed while every block stays
        // in view, and a later expand or toggle would then act on a heading
        // that shows no change. It is left out, as one without content is
        // when toggling.
        if (!has_content(lv, h))
            continue;
        if (whole) {
            set.insert(static_cast<std::uint32_t>(h));
            continue;
        }
        if (set.count(static_cast<std::uint32_t>(h)))
            continue;
        const auto hid = hidden(lv, with_set(s, set));
        const std::size_t end = subtree_end(lv, h);
        std::uint8_t deepest = 0;
        for (std::size_t j = h + 1; j < end; ++j)
            if (lv[j] <= 9 && has_content(lv, j) && !set.count(static_cast<std::uint32_t>(j)) && !hid[j])
                deepest = std::max(deepest, lv[j]);
        // Zero means no open heading with content is left in view underneath, so the target itself
        // is collapsed.
        if (deepest == 0) {
            set.insert(static_cast<std::uint32_t>(h));
            continue;
        }
        for (std::size_t j = h + 1; j < end; ++j)
            if (lv[j] == deepest && has_content(lv, j) && !set.count(static_cast<std::uint32_t>(j)) &&
                !hid[j])
                set.insert(static_cast<std::uint32_t>(j));
    }
    set_collapsed(s, set);
    return sel_result(s);
}

// Body text is chosen by `heading` alone: callers pass level 0 for it, which the clamp turns into
// 1.
CmdResult apply_outline_level(Session& s, bool heading, std::uint8_t level) {
    const auto [a, b] = s.selection.ordered();
    const auto paths = s.document.paths_between(a, b);
    if (paths.empty())
        return core_base::err(CmdError::failed("select paragraphs to change their level"));
    for (const auto& path : paths)
        SEVO_CHECK(para::set_heading(s, a.story, path, heading,
                                     static_cast<std::uint8_t>(std::clamp<int>(level, 1, 9))));
    return sel_result(s);
}

// The flag has to be set before the run for the paragraph command to see it.
CmdResult nested(Session& s, std::string_view id) {
    // The outline command took the undo checkpoint: the paragraph command
    // continues its step.
    s.merge_next = true;
    return s.run(id, jsonkit::Value(jsonkit::Object{}));
}

} // namespace

// Choosing a level discards every collapsed heading, and 0 shows all levels. The expand and
// collapse commands do the reverse, turning the level into collapsed headings.
CmdResult show_level(Session& s, std::uint8_t n) {
    s.view.outline.show_level = n;
    s.view.outline.collapsed.clear();
    return jsonkit::Value(jsonkit::Object{{"showLevel", static_cast<unsigned>(n)}});
}

namespace handlers {

CmdResult promote_to_heading1(Session& s, const jsonkit::Value&) { return apply_outline_level(s, true, 1); }
CmdResult demote_to_body(Session& s, const jsonkit::Value&) { return apply_outline_level(s, false, 0); }
CmdResult promote(Session& s, const jsonkit::Value&) { return nested(s, "para.promote"); }
CmdResult demote(Session& s, const jsonkit::Value&) { return nested(s, "para.demote"); }
CmdResult move_up(Session& s, const jsonkit::Value&) { return nested(s, "para.moveUp"); }
CmdResult move_down(Session& s, const jsonkit::Value&) { return nested(s, "para.moveDown"); }

CmdResult level(Session& s, const jsonkit::Value& args) {
    constexpr std::string_view schema = R"({"level": 1-9 | "body"})";
    const jsonkit::Value* v = args.is_object() ? args.get("level") : nullptr;
    if (!v)
        return core_base::err(CmdError::bad_params("`level` is required: " + std::string(schema)));
    if (const jsonkit::Number* n = v->as_number(); n && n->is_u64() && n->u64() >= 1 && n->u64() <= 9)
        return apply_outline_level(s, true, static_cast<std::uint8_t>(n->u64()));
    if (const std::string* t = v->as_string(); t && core_base::text::ascii_lower(*t) == "body")
        return apply_outline_level(s, false, 0);
    return core_base::err(
        CmdError::bad_params("`level` must be 1–9 or \"body\": " + std::string(schema)));
}

CmdResult expand(Session& s, const jsonkit::Value& args) { return expand_op(s, args, false); }
CmdResult collapse(Session& s, const jsonkit::Value& args) { return collapse_op(s, args, false); }
// The first target decides for all of them: if it is stored as collapsed, every target is expanded
// whole, otherwise every target is collapsed. A mixed selection therefore ends up uniform, apart
// from headings with no content.
CmdResult toggle(Session& s, const jsonkit::Value& args) {
    const auto targets = target_headings(s, args);
    const auto set = collapsed_set(s);
    if (!targets.empty() && set.count(static_cast<std::uint32_t>(targets.front())))
        return expand_op(s, args, true);
    return collapse_op(s, args, true);
}

CmdResult select_subtree(Session& s, const jsonkit::Value& args) {
    const auto lv = levels(s.document);
    std::size_t p = 0;
    const jsonkit::Value* b = args.is_object() ? args.get("block") : nullptr;
    if (const jsonkit::Number* n = b ? b->as_number() : nullptr; n && n->is_u64()) {
        p = n->u64() > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(n->u64());
    } else if (auto range = selected_block_range(s)) {
        p = range->first;
    } else {
        return core_base::err(CmdError::failed("put the caret in the body text"));
    }
    if (p >= lv.size())
        return core_base::err(CmdError::bad_params("`block` is past the end of the document"));
    // `q` is the last block included. Levels 1, 2, 3, 1 with `p` 0 give a subtree end of 3 and so
    // `q` 2. A block that is not a heading is selected alone.
    std::size_t q = p;
    if (lv[p] <= 9)
        q = subtree_end(lv, p) - 1;
    s.selection = session::Selection{s.document.clamp(Pos::body(static_cast<std::uint32_t>(p), 0)),
                                     heading_pos(s.document, q)};
    s.goal_x.reset();
    return sel_result(s);
}

CmdResult show_level(Session& s, const jsonkit::Value& args) {
    const jsonkit::Value* v = args.is_object() ? args.get("level") : nullptr;
    if (!v)
        return core_base::err(CmdError::bad_params("`level` is required: 1–9 or \"all\""));
    if (const jsonkit::Number* n = v->as_number(); n && n->is_u64() && n->u64() >= 1 && n->u64() <= 9)
        return outline::show_level(s, static_cast<std::uint8_t>(n->u64()));
    if (const std::string* t = v->as_string(); t && core_base::text::ascii_lower(*t) == "all")
        return outline::show_level(s, 0);
    return core_base::err(CmdError::bad_params("`level` must be 1–9 or \"all\""));
}

CmdResult show_level1(Session& s, const jsonkit::Value&) { return outline::show_level(s, 1); }
CmdResult show_level2(Session& s, const jsonkit::Value&) { return outline::show_level(s, 2); }
CmdResult show_level3(Session& s, const jsonkit::Value&) { return outline::show_level(s, 3); }
CmdResult show_level4(Session& s, const jsonkit::Value&) { return outline::show_level(s, 4); }
CmdResult show_level5(Session& s, const jsonkit::Value&) { return outline::show_level(s, 5); }
CmdResult show_level6(Session& s, const jsonkit::Value&) { return outline::show_level(s, 6); }
CmdResult show_level7(Session& s, const jsonkit::Value&) { return outline::show_level(s, 7); }
CmdResult show_level8(Session& s, const jsonkit::Value&) { return outline::show_level(s, 8); }
CmdResult show_level9(Session& s, const jsonkit::Value&) { return outline::show_level(s, 9); }
CmdResult show_all(Session& s, const jsonkit::Value&) { return outline::show_level(s, 0); }

CmdResult first_line_only(Session& s, const jsonkit::Value& args) {
    // Without a boolean `value` the setting flips.
    const bool v = p::boolean(args, "value").value_or(!s.view.outline.first_line_only);
    s.view.outline.first_line_only = v;
    return jsonkit::Value(jsonkit::Object{{"value", v}});
}

CmdResult show_formatting(Session& s, const jsonkit::Value& args) {
    // The state stores the opposite of what the command takes. With no `value`, `v` takes the
    // current `plain`, which flips the setting: `plain` true gives `v` true and then `plain`
    // false.
    const bool v = p::boolean(args, "value").value_or(s.view.outline.plain);
    s.view.outline.plain = !v;
    return jsonkit::Value(jsonkit::Object{{"value", v}});
}

CmdResult close(Session& s, const jsonkit::Value&) {
    return s.run("view.printLayout", jsonkit::Value(jsonkit::Object{}));
}

// `levels` has one entry per block, while `show` and `collapsed` hold block indexes. `show` takes
// the shown level into account, but `collapsed` lists stored headings only, not those folded by
// the level.
CmdResult state(Session& s, const jsonkit::Value&) {
    const auto lv = levels(s.document);
    const auto hid = hidden(lv, s.view.outline.view());
    jsonkit::Array level_list, show_list, collapsed;
    for (std::size_t i = 0; i < lv.size(); ++i) {
        level_list.push_back(jsonkit::Value(static_cast<unsigned>(lv[i])));
        if (!hid[i])
            show_list.push_back(jsonkit::Value(i));
    }
    for (std::uint32_t i : collapsed_set(s))
        collapsed.push_back(jsonkit::Value(i));
    jsonkit::Object o;
    o.push("levels", std::move(level_list));
    o.push("show", std::move(show_list));
    o.push("collapsed", std::move(collapsed));
    o.push("showLevel", static_cast<unsigned>(s.view.outline.show_level));
    o.push("firstLineOnly", s.view.outline.first_line_only);
    o.push("showFormatting", !s.view.outline.plain);
    return jsonkit::Value(std::move(o));
}

} // namespace handlers

} // namespace scribola_engine::cmd::outline

namespace scribola_engine::session {

// Leaves the text keys behind and keeps only the indexes, so the view holds good only while blocks
// keep their places. Entries with the same index merge in the set.
OutlineView OutlineState::view() const {
    OutlineView v;
    for (const auto& h : collapsed)
        v.collapsed.insert(h.index);
    v.show_level = show_level;
    v.first_line_only = first_line_only;
    v.plain = plain;
    return v;
}

} // namespace scribola_engine::session
