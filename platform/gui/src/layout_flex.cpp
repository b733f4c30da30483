// The flex layout of one container, in the steps of the CSS Flexible Box Layout algorithm:
// collect the items, determine their flex base and hypothetical main sizes, collect them
// into lines, resolve the flexible lengths, determine cross sizes, then align along both
// axes and place the items.
#include "layout.hpp"
#include "layout_internal.hpp"

#include <cmath>

namespace gui {

using namespace layout_detail;

namespace {

// Whether a box's own height settings change what its content's height is measured as:
// without them the measurement is the one the cache already holds.
bool own_height_set(const Style& s) {
    return !s.height.is_auto() || !s.max_height.is_auto() || !s.min_height.is_auto();
}

struct Item {
    LayoutId id;
    const Style* s;
    // Margins along the main and cross axes, start and end in the container's direction;
    // auto ones count as zero until free space is handed out.
    float m_main0 = 0, m_main1 = 0, m_cross0 = 0, m_cross1 = 0;
    bool auto_main0 = false, auto_main1 = false, auto_cross0 = false, auto_cross1 = false;
    float pb_main = 0, pb_cross = 0; // padding and border
    std::optional<float> def_main, def_cross;
    float min_main = 0, max_main = kInf, min_cross = 0, max_cross = kInf;
    float base = 0, inner_base = 0, hyp = 0, target = 0;
    float hyp_cross = 0, cross = 0;
    std::optional<float> basis_cross; // the cross size a column item's base was measured at
    Align align = Align::Stretch;
    bool frozen = false;
    bool stretched = false;
    bool definite_basis = false; // a flex-basis of its own that resolved
    float violation = 0;
    float pos_main = 0, pos_cross = 0;
    // Of an item aligned on the baseline: from its top margin edge down to its baseline.
    float above_baseline = 0;
    float margins_main() const { return m_main0 + m_main1; }
    float margins_cross() const { return m_cross0 + m_cross1; }
    float outer_hyp() const { return hyp + margins_main(); }
    float outer_target() const { return target + margins_main(); }
};

struct Line {
    std::size_t begin = 0, end = 0;
    float cross = 0;
    float offset = 0;
    float baseline = 0; // where its baseline-aligned items' baselines meet, from its start
};

} // namespace

// A container's item and line lists, and what the measuring pass that filled them last
// was asked and settled.
struct LayoutEngine::Scratch {
    std::vector<Item> items;
    std::vector<Line> lines;
    uint64_t generation = 0; // of the measuring pass, 0 when none was kept
    float inner_w = 0;
    std::optional<float> inner_h, pct_h;
    Edges<float> pad, border;
    bool height_limits = true;
    bool reads_pct_h = false;
    bool baseline_items = false;
    float main_size = 0, cross_size = 0, gap_main = 0, gap_cross = 0;
};

LayoutEngine::LayoutEngine() = default;
LayoutEngine::~LayoutEngine() = default;

LayoutEngine::Scratch& LayoutEngine::scratch_of(LayoutId id) {
    if (scratch_.size() <= id)
        scratch_.resize(nodes_.size(), nullptr);
    Scratch*& scratch = scratch_[id];
    if (!scratch) {
        // A window's containers take their scratch a few at a time.
        constexpr std::size_t kBlock = 16;
        if (scratch_blocks_.empty() || scratch_block_used_ == kBlock) {
            scratch_blocks_.push_back(std::make_unique<Scratch[]>(kBlock));
            scratch_block_used_ = 0;
        }
        scratch = &scratch_blocks_.back()[scratch_block_used_++];
    }
    return *scratch;
}

// One run of the algorithm over a container.
struct LayoutEngine::FlexPass {
    LayoutEngine& e;
    LayoutId id;
    const Style& s;
    float rem;
    bool row, reverse, wraps;
    Edges<float> pad, border;
    float pbw, pbh;
    float inner_w;                   // always known: widths are settled before content
    std::optional<float> inner_h;    // the height given, when it is
    std::optional<float> pct_h;      // the height children's percentages resolve against
    std::optional<float> inner_main; // the main size, when known before the items
    float gap_main = 0, gap_cross = 0;
    Align default_align = Align::Stretch;
    std::vector<Item>& items;
    std::vector<Line>& lines;
    float main_size = 0;  // the inner main size the lines are flexed in
    float cross_size = 0; // the inner cross size the lines are aligned in
    bool height_limits = true;
    // Whether anything before the placing of the items reads pct_h (see collect_items).
    bool reads_pct_h = false;
    // Whether a row's items include some aligned on the baseline: only then are baselines
    // asked for.
    bool baseline_items = false;
    // The container's own min and max height, when they apply.
    float min_height() const {
        return height_limits ? s.min_height.resolve(std::nullopt, rem).value_or(0) : 0;
    }
    float max_height() const {
        return height_limits ? s.max_height.resolve(std::nullopt, rem).value_or(kInf) : kInf;
    }

    float main_of(Size sz) const { return row ? sz.width : sz.height; }
    float cross_of(Size sz) const { return row ? sz.height : sz.width; }
    std::optional<float> res(const Length& l, std::optional<float> whole) const {
        return l.resolve(whole, rem);
    }

    // What a pass takes over from the one that filled the lists last (see reusable()).
    enum class Reuse { None, Items, All };
    Size run(bool perform, Reuse reuse);
    Reuse reusable(const Scratch& last) const;
    void keep(Scratch& scratch) const;
    void take(const Scratch& last, Reuse reuse);
    void collect_items();
    void determine_flex_base_size(Item& it);
    float automatic_minimum(Item& it);
    void determine_main_size();
    void collect_lines();
    void resolve_flexible_lengths(Line& line);
    void determine_cross_sizes();
    void align_main_axis(const Line& line);
    void align_cross_axis(const Line& line);
    void place_items();
    // What an item is placed with: whether its height counts as definite for its children,
    // and its border-box position (its line aligned).
    bool item_h_definite(const Item& it) const;
    Point item_position(const Item& it) const;
    std::optional<float> item_baseline(const Item& it) {
        return e.baseline(it.id, row ? it.target : it.cross, row ? it.cross : it.target, inner_w,
                          pct_h, item_h_definite(it));
    }
    std::optional<float> first_baseline();
    float fit_cross(const Item& it);
    float content_width(const Item& it, bool max_content) {
        return e.intrinsic_width(it.id, max_content) - e.percent_padding_gap(it.id, inner_w);
    }
};

Size LayoutEngine::layout_flex(LayoutId id, float own_w, std::optional<float> own_h,
                               bool h_definite, bool perform, Edges<float> pad, Edges<float> border,
                               bool height_limits, float* lines_extent,
                               std::optional<float>* first_baseline) {
    // Kept by node, so that a container's placing pass finds its measuring pass's lists
    // whatever was laid out in between. Nested passes work on other nodes' lists.
    Scratch& scratch = scratch_of(id);
    const Style& s = *nodes_[id].style;
    FlexPass pass{
        *this, id, s, rem_, !s.is_column(), false,         false,        pad, border, 0, 0, 0, {},
        {},    {}, 0, 0,    Align::Stretch, scratch.items, scratch.lines};
    pass.reverse = s.display == Display::Flex && (s.direction == FlexDirection::RowReverse ||
                                                  s.direction == FlexDirection::ColumnReverse);
    pass.wraps = s.wrap == FlexWrap::Wrap;
    pass.height_limits = height_limits;
    pass.pbw = pad.left + pad.right + border.left + border.right;
    pass.pbh = pad.top + pad.bottom + border.top + border.bottom;
    pass.inner_w = std::max(0.f, own_w - pass.pbw);
    if (own_h)
        pass.inner_h = std::max(0.f, *own_h - pass.pbh);
    if (h_definite)
        pass.pct_h = pass.inner_h;
    pass.inner_main = pass.row ? std::optional<float>(pass.inner_w) : pass.inner_h;
    pass.default_align =
        s.display == Display::Block ? Align::Stretch : s.align_items.value_or(Align::Stretch);
    const FlexPass::Reuse reuse = pass.reusable(scratch);
    pass.take(scratch, reuse);
    Size out = pass.run(perform, reuse);
    // The lists now answer this question: a later pass asked alike may take them over.
    if (reuse != FlexPass::Reuse::All)
        pass.keep(scratch);
    if (lines_extent) {
        float sum = 0;
        for (const Line& line : pass.lines) {
            float widest = 0;
            for (std::size_t i = line.begin; i < line.end; ++i)
                widest = std::max(widest, width_contribution(pass.items[i].id, true));
            sum += widest;
        }
        *lines_extent = sum + pass.gap_cross * float(pass.lines.size() - 1);
    }
    if (first_baseline)
        *first_baseline = pass.first_baseline();
    return out;
}

// A container's first baseline is its first in-flow child's that has one, where the child
// stands: its line aligned as the placing pass aligns it.
std::optional<float> LayoutEngine::FlexPass::first_baseline() {
    for (const Line& line : lines)
        for (std::size_t i = line.begin; i < line.end; ++i) {
            const Item& it = items[i];
            // Measured at the size it would be placed at.
            if (std::optional<float> b = item_baseline(it)) {
                align_main_axis(line);
                align_cross_axis(line);
                return item_position(it).y + *b;
            }
        }
    return std::nullopt;
}

std::optional<float> LayoutEngine::baseline(LayoutId id, float kw, float kh,
                                            std::optional<float> pw, std::optional<float> ph,
                                            bool kh_definite) {
    const Node& n = nodes_[id];
    if (n.child_count == 0 && !n.measure.baseline)
        return std::nullopt;
    if (!n.uses_parent_width)
        pw = {};
    if (!n.uses_parent_height)
        ph = {};
    const Style& s = *n.style;
    const Edges<float> pad = resolve_padding(s, pw, rem_);
    const Edges<float> border = s.border_widths;
    if (n.child_count == 0) {
        float pbw = pad.left + pad.right + border.left + border.right;
        float pbh = pad.top + pad.bottom + border.top + border.bottom;
        std::optional<float> b =
            measure_baseline(id, std::max(0.f, kw - pbw), std::max(0.f, kh - pbh));
        if (b)
            *b += pad.top + border.top;
        return b;
    }
    const BaselineQuestion question{kw, kh, pw, ph, kh_definite};
    if (auto memo = baseline_memos_.find(id);
        memo != baseline_memos_.end() && memo->second.question == question)
        return memo->second.answer;
    std::optional<float> b;
    layout_flex(id, kw, kh, kh_definite, false, pad, border, true, nullptr, &b);
    baseline_memos_[id] = {question, b};
    return b;
}

Size LayoutEngine::FlexPass::run(bool perform, Reuse reuse) {
    if (reuse == Reuse::None) {
        collect_items();
        for (Item& it : items)
            determine_flex_base_size(it);
    }
    if (reuse != Reuse::All) {
        collect_lines();
        determine_main_size();
        for (Line& line : lines)
            resolve_flexible_lengths(line);
        determine_cross_sizes();
    }
    Size out = row ? Size{inner_w + pbw, cross_size + pbh} : Size{inner_w + pbw, main_size + pbh};
    if (!perform)
        return out;
    for (const Line& line : lines) {
        align_main_axis(line);
        align_cross_axis(line);
    }
    place_items();
    return out;
}

// A container is measured at its content's height and then placed at a height of its own,
// most often the one it measured. The items and their flex base and hypothetical sizes
// depend on the container's width and padding, and on its height only through pct_h: with
// those alike (or pct_h read by none), a pass takes them over from the last one. The lines,
// the flexed sizes and the cross sizes depend on the height given besides (as the inner main
// size of a column, the inner cross size of a row) and on the own height limits: they are
// taken over too when the pass is asked the same, or placed at the height it measured with
// the same limits: a column's lines are its main size then and a row's cross size is its
// lines', as measured. A wrapping column breaks its lines by the height it is given: it
// always flexes anew.
LayoutEngine::FlexPass::Reuse LayoutEngine::FlexPass::reusable(const Scratch& m) const {
    if (m.generation != e.generation_ || m.inner_w != inner_w || !(m.pad == pad) ||
        !(m.border == border) || (m.reads_pct_h && m.pct_h != pct_h))
        return Reuse::None;
    if (m.height_limits != height_limits)
        return Reuse::Items;
    if (m.inner_h == inner_h)
        return Reuse::All;
    if (m.inner_h || !inner_h)
        return Reuse::Items;
    return (row ? *inner_h == m.cross_size : !wraps && *inner_h == m.main_size) ? Reuse::All
                                                                                : Reuse::Items;
}

void LayoutEngine::FlexPass::keep(Scratch& m) const {
    m.generation = e.generation_;
    m.inner_w = inner_w;
    m.inner_h = inner_h;
    m.pct_h = pct_h;
    m.pad = pad;
    m.border = border;
    m.height_limits = height_limits;
    m.reads_pct_h = reads_pct_h;
    m.baseline_items = baseline_items;
    m.main_size = main_size;
    m.cross_size = cross_size;
    m.gap_main = gap_main;
    m.gap_cross = gap_cross;
}

// The items and lines are the last pass's already (the same lists); the gaps resolve alike
// (against the same width, and pct_h when it is read).
void LayoutEngine::FlexPass::take(const Scratch& m, Reuse reuse) {
    if (reuse == Reuse::None)
        return;
    gap_main = m.gap_main;
    gap_cross = m.gap_cross;
    reads_pct_h = m.reads_pct_h;
    baseline_items = m.baseline_items;
    if (reuse == Reuse::All) {
        main_size = m.main_size;
        cross_size = m.cross_size;
    }
}

void LayoutEngine::FlexPass::collect_items() {
    items.clear();
    items.reserve(e.nodes_[id].child_count);
    const std::optional<float> cb_w = inner_w;
    gap_main = res(row ? s.gap_x : s.gap_y, row ? cb_w : pct_h).value_or(0);
    gap_cross = res(row ? s.gap_y : s.gap_x, row ? pct_h : cb_w).value_or(0);
    // What reads pct_h before the items are placed: a percentage row gap, and items with a
    // percentage height, min or max height or basis (their own and through their sizes), or
    // with a base that depends on whether the height is definite (a wrapping column in a row).
    auto fraction = [](const Length& l) { return l.kind == Length::Kind::Fraction; };
    reads_pct_h = fraction(s.gap_y);
    baseline_items = false;
    const uint32_t first = e.nodes_[id].first_child, count = e.nodes_[id].child_count;
    for (uint32_t i = 0; i < count; ++i) {
        LayoutId cid = e.child_ids_[first + i];
        const Style& cs = *e.nodes_[cid].style;
        if (cs.display == Display::None) {
            e.nodes_[cid].size = {};
            e.nodes_[cid].pos = {};
            continue;
        }
        if (cs.position == Position::Absolute)
            continue;
        reads_pct_h = reads_pct_h || fraction(cs.height) || fraction(cs.min_height) ||
                      fraction(cs.max_height) || fraction(cs.basis) ||
                      (row && cs.display == Display::Flex && cs.is_column() &&
                       cs.wrap == FlexWrap::Wrap);
        Item& it = items.emplace_back();
        it.id = cid;
        it.s = &cs;
        // Margins and padding resolve against the container's width on both axes.
        auto m = [&](const Length& l) { return l.resolve(cb_w, rem).value_or(0); };
        const Edges<Length>& mg = cs.margin;
        const Length& ms = row ? (reverse ? mg.right : mg.left) : (reverse ? mg.bottom : mg.top);
        const Length& me = row ? (reverse ? mg.left : mg.right) : (reverse ? mg.top : mg.bottom);
        const Length& cs0 = row ? mg.top : mg.left;
        const Length& cs1 = row ? mg.bottom : mg.right;
        it.auto_main0 = ms.is_auto();
        it.auto_main1 = me.is_auto();
        it.auto_cross0 = cs0.is_auto();
        it.auto_cross1 = cs1.is_auto();
        it.m_main0 = m(ms);
        it.m_main1 = m(me);
        it.m_cross0 = m(cs0);
        it.m_cross1 = m(cs1);
        Edges<float> p = resolve_padding(cs, cb_w, rem);
        const Edges<float>& b = cs.border_widths;
        float pbw = p.left + p.right + b.left + b.right;
        float pbh = p.top + p.bottom + b.top + b.bottom;
        it.pb_main = row ? pbw : pbh;
        it.pb_cross = row ? pbh : pbw;
        const std::optional<float> main_whole = row ? cb_w : pct_h;
        const std::optional<float> cross_whole = row ? pct_h : cb_w;
        it.def_main = res(row ? cs.width : cs.height, main_whole);
        it.def_cross = res(row ? cs.height : cs.width, cross_whole);
        it.max_main = res(row ? cs.max_width : cs.max_height, main_whole).value_or(kInf);
        it.max_cross = res(row ? cs.max_height : cs.max_width, cross_whole).value_or(kInf);
        it.min_cross =
            std::max(res(row ? cs.min_height : cs.min_width, cross_whole).value_or(0), it.pb_cross);
        it.align = cs.align_self.value_or(default_align);
        // Baselines line items up along a row; items with auto margins across it keep out of
        // that, as the margins place them.
        if (it.align == Align::Baseline && (!row || it.auto_cross0 || it.auto_cross1))
            it.align = Align::Start;
        baseline_items = baseline_items || it.align == Align::Baseline;
        // Only an auto cross size stretches (a percentage of an indefinite size is sized as
        // auto but does not stretch).
        it.stretched = it.align == Align::Stretch && (row ? cs.height : cs.width).is_auto() &&
                       !it.auto_cross0 && !it.auto_cross1;
        if (it.def_cross)
            it.def_cross = clamp_min_max(*it.def_cross, it.min_cross, it.max_cross);
    }
}

// The width of a column's item: its own, the line's when stretched in a single line, or its
// content fitted into the container.
float LayoutEngine::FlexPass::fit_cross(const Item& it) {
    if (it.def_cross)
        return *it.def_cross;
    float space = std::max(0.f, inner_w - it.margins_cross());
    if (it.stretched && !wraps)
        return clamp_min_max(space, it.min_cross, it.max_cross);
    float fit = std::min(content_width(it, true), std::max(content_width(it, false), space));
    return clamp_min_max(fit, it.min_cross, it.max_cross);
}

void LayoutEngine::FlexPass::determine_flex_base_size(Item& it) {
    const Style& cs = *it.s;
    const std::optional<float> main_whole = row ? std::optional<float>(inner_w) : pct_h;
    std::optional<float> basis = res(cs.basis, main_whole);
    it.definite_basis = basis.has_value();
    if (!basis && cs.basis.is_auto())
        basis = it.def_main;
    float base;
    if (basis) {
        base = *basis;
    } else if (row) {
        // A row item's content basis is its max-content width; a wrapping column that is
        // stretched to the single line's definite height breaks its lines at that height.
        if (it.stretched && !wraps && pct_h && cs.display == Display::Flex && cs.is_column() &&
            cs.wrap == FlexWrap::Wrap && e.nodes_[it.id].child_count > 0)
            base = e.stretched_column_wrap_width(
                       it.id, clamp_min_max(*pct_h - it.margins_cross(), it.min_cross,
                                            it.max_cross)) -
                   e.percent_padding_gap(it.id, inner_w);
        else
            base = content_width(it, true);
    } else {
        // The content's height, before the item's own limits: a percentage basis of an
        // indefinite height means content, not the item's own height.
        it.basis_cross = fit_cross(it);
        base = e.compute_node(it.id, it.basis_cross, std::nullopt, *it.basis_cross, kInf, inner_w,
                              pct_h, false, false, own_height_set(cs))
                   .height;
    }
    // Sizes are border-box: the content box is never negative.
    it.base = std::max(base, it.pb_main);
    it.inner_base = it.base - it.pb_main;
    std::optional<float> min_len = res(row ? cs.min_width : cs.min_height, main_whole);
    bool auto_min = (row ? cs.min_width : cs.min_height).is_auto() && !scroll_container(cs);
    it.min_main = std::max(min_len ? *min_len : auto_min ? automatic_minimum(it) : 0.f, it.pb_main);
    it.hyp = clamp_min_max(it.base, it.min_main, it.max_main);
    it.target = it.hyp;
}

// The automatic minimum size of an item that is not a scroll container: the smaller of its
// specified size and its min-content size, never above its maximum.
float LayoutEngine::FlexPass::automatic_minimum(Item& it) {
    float content;
    if (row) {
        content = content_width(it, false);
    } else {
        if (!it.basis_cross)
            it.basis_cross = fit_cross(it);
        content = e.compute_node(it.id, it.basis_cross, std::nullopt, *it.basis_cross, kInf,
                                 inner_w, pct_h, false, false, own_height_set(*it.s))
                      .height;
    }
    content = std::min(content, it.max_main);
    if (it.def_main)
        content = std::min(content, *it.def_main);
    return std::min(content, it.max_main);
}

void LayoutEngine::FlexPass::collect_lines() {
    lines.clear();
    // The space lines are filled in: the main size, or for an auto-height column its
    // maximum height.
    float limit = inner_main ? *inner_main : kInf;
    if (!inner_main && !row && max_height() < kInf)
        limit = std::max(0.f, max_height() - pbh);
    Line cur{0, 0};
    float used = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        float outer = items[i].outer_hyp();
        if (wraps && i > cur.begin && used + gap_main + outer > limit + 0.01f) {
            cur.end = i;
            lines.push_back(cur);
            cur = Line{i, i};
            used = outer;
        } else {
            used += (i > cur.begin ? gap_main : 0) + outer;
        }
    }
    cur.end = items.size();
    lines.push_back(cur);
}

void LayoutEngine::FlexPass::determine_main_size() {
    if (inner_main) {
        main_size = *inner_main;
        return;
    }
    // An auto-height column is as tall as its longest line, within its limits.
    float longest = 0;
    for (const Line& line : lines) {
        float used = 0;
        for (std::size_t i = line.begin; i < line.end; ++i)
            used += items[i].outer_hyp() + (i > line.begin ? gap_main : 0);
        longest = std::max(longest, used);
    }
    float min_h = std::max(min_height(), pbh);
    float max_h = max_height();
    main_size = std::max(0.f, clamp_min_max(longest + pbh, min_h, max_h) - pbh);
}

void LayoutEngine::FlexPass::resolve_flexible_lengths(Line& line) {
    const std::size_t b = line.begin, end = line.end;
    float gaps = end > b ? gap_main * float(end - b - 1) : 0;
    float hyp_sum = 0;
    for (std::size_t i = b; i < end; ++i)
        hyp_sum += items[i].outer_hyp();
    const bool growing = hyp_sum + gaps < main_size;
    // Size inflexible items.
    for (std::size_t i = b; i < end; ++i) {
        Item& it = items[i];
        it.target = it.hyp;
        float factor = growing ? it.s->grow : it.s->shrink;
        it.frozen = factor <= 0 || (growing && it.base > it.hyp) || (!growing && it.base < it.hyp);
    }
    auto free_space = [&] {
        float used = gaps;
        for (std::size_t i = b; i < end; ++i) {
            const Item& it = items[i];
            used += (it.frozen ? it.target : it.base) + it.margins_main();
        }
        return main_size - used;
    };
    const float initial_free = free_space();
    for (std::size_t round = 0; round <= end - b; ++round) {
        bool any = false;
        float factor_sum = 0;
        for (std::size_t i = b; i < end; ++i)
            if (!items[i].frozen) {
                any = true;
                factor_sum += growing ? items[i].s->grow : items[i].s->shrink;
            }
        if (!any)
            break;
        float free = free_space();
        // Factors summing below one take only that part of the free space.
        if (factor_sum < 1) {
            float part = initial_free * factor_sum;
            if (std::fabs(part) < std::fabs(free))
                free = part;
        }
        if (growing) {
            for (std::size_t i = b; i < end; ++i)
                if (!items[i].frozen)
                    items[i].target =
                        items[i].base + (factor_sum > 0 ? free * items[i].s->grow / factor_sum : 0);
        } else {
            // Shrinking is weighted by the inner base size.
            float scaled_sum = 0;
            for (std::size_t i = b; i < end; ++i)
                if (!items[i].frozen)
                    scaled_sum += items[i].s->shrink * items[i].inner_base;
            for (std::size_t i = b; i < end; ++i) {
                Item& it = items[i];
                if (it.frozen)
                    continue;
                float ratio = scaled_sum > 0 ? it.s->shrink * it.inner_base / scaled_sum : 0;
                it.target = it.base + free * ratio;
            }
        }
        // Fix min and max violations and freeze by the sign of their total.
        float total = 0;
        for (std::size_t i = b; i < end; ++i) {
            Item& it = items[i];
            if (it.frozen)
                continue;
            float clamped = clamp_min_max(it.target, it.min_main, it.max_main);
            it.violation = clamped - it.target;
            it.target = clamped;
            total += it.violation;
        }
        for (std::size_t i = b; i < end; ++i) {
            Item& it = items[i];
            if (it.frozen)
                continue;
            if (total == 0 || (total > 0 && it.violation > 0) || (total < 0 && it.violation < 0))
                it.frozen = true;
        }
        if (total == 0)
            break;
    }
}

void LayoutEngine::FlexPass::determine_cross_sizes() {
    // Hypothetical cross sizes: the item laid out at its main size.
    for (Item& it : items) {
        if (it.def_cross)
            it.hyp_cross = *it.def_cross;
        else if (row)
            it.hyp_cross = clamp_min_max(e.compute_node(it.id, it.target, std::nullopt, it.target,
                                                        kInf, inner_w, pct_h, false)
                                             .height,
                                         it.min_cross, it.max_cross);
        else
            it.hyp_cross = it.basis_cross ? *it.basis_cross : fit_cross(it);
    }
    const std::optional<float> inner_cross = row ? inner_h : std::optional<float>(inner_w);
    for (Line& line : lines) {
        line.cross = 0;
        line.baseline = 0;
        float below_baseline = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            const float outer = it.hyp_cross + it.margins_cross();
            if (!baseline_items || it.align != Align::Baseline) {
                line.cross = std::max(line.cross, outer);
                continue;
            }
            // Not stretched, so placed at its hypothetical cross size; one without a baseline
            // stands on its bottom margin edge.
            it.cross = it.hyp_cross;
            std::optional<float> b = item_baseline(it);
            it.above_baseline = it.m_cross0 + (b ? *b : it.hyp_cross + it.m_cross1);
            line.baseline = std::max(line.baseline, it.above_baseline);
            below_baseline = std::max(below_baseline, outer - it.above_baseline);
        }
        // The line holds its items with their baselines met.
        line.cross = std::max(line.cross, line.baseline + below_baseline);
    }
    if (!wraps) {
        if (inner_cross) {
            lines[0].cross = *inner_cross;
        } else {
            // A single line keeps within the container's own limits.
            float pb = row ? pbh : pbw;
            float lo =
                (row ? min_height() : s.min_width.resolve(std::nullopt, rem).value_or(0)) - pb;
            float hi =
                (row ? max_height() : s.max_width.resolve(std::nullopt, rem).value_or(kInf)) - pb;
            lines[0].cross = clamp_min_max(lines[0].cross, std::max(0.f, lo), std::max(0.f, hi));
        }
    }
    float total = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
        total += lines[l].cross + (l ? gap_cross : 0);
    if (wraps && inner_cross && *inner_cross > total) {
        // Lines stretch to fill a definite cross size.
        float extra = (*inner_cross - total) / float(lines.size());
        for (Line& line : lines)
            line.cross += extra;
        total = *inner_cross;
    }
    cross_size = inner_cross ? *inner_cross : total;
    float offset = 0;
    for (Line& line : lines) {
        line.offset = offset;
        offset += line.cross + gap_cross;
    }
    // Used cross sizes: stretched items fill their line.
    for (Line& line : lines)
        for (std::size_t i = line.begin; i < line.end; ++i) {
            Item& it = items[i];
            it.cross = it.stretched ? clamp_min_max(line.cross - it.margins_cross(), it.min_cross,
                                                    it.max_cross)
                                    : it.hyp_cross;
        }
}

void LayoutEngine::FlexPass::align_main_axis(const Line& line) {
    const std::size_t count = line.end - line.begin;
    float free = main_size - (count ? gap_main * float(count - 1) : 0);
    int autos = 0;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        free -= items[i].outer_target();
        autos += items[i].auto_main0 + items[i].auto_main1;
    }
    // Auto margins take positive free space before justify-content.
    float auto_share = 0;
    if (autos > 0 && free > 0) {
        auto_share = free / float(autos);
        free = 0;
    }
    float lead = 0, between = gap_main;
    float f = std::max(free, 0.f);

    switch (s.justify) {
    case Justify::Start:
        break;
    case Justify::End:
        lead = free;
        break;
    case Justify::Center:
        lead = free / 2;
        break;
    case Justify::SpaceBetween:
        if (count > 1)
            between += f / float(count - 1);
        break;
    case Justify::SpaceAround:
        if (count) {
            lead = f / float(count) / 2;
            between += f / float(count);
        }
        break;
    case Justify::SpaceEvenly:
        if (count) {
            lead = f / float(count + 1);
            between += f / float(count + 1);
        }
        break;
    }
    // space-around and space-evenly fall back to a safe centre: an overflowing line starts
    // at the physical start, which is the main end of a reversed one.
    bool safe = s.justify == Justify::SpaceAround || s.justify == Justify::SpaceEvenly;
    if (safe && free < 0 && reverse)
        lead = free;
    float cursor = lead;
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        cursor += it.m_main0 + (it.auto_main0 ? auto_share : 0);
        it.pos_main = reverse ? main_size - cursor - it.target : cursor;
        cursor += it.target + it.m_main1 + (it.auto_main1 ? auto_share : 0) + between;
    }
}

void LayoutEngine::FlexPass::align_cross_axis(const Line& line) {
    for (std::size_t i = line.begin; i < line.end; ++i) {
        Item& it = items[i];
        float free = line.cross - it.cross - it.margins_cross();
        float start = it.m_cross0;
        if (it.auto_cross0 || it.auto_cross1) {
            // Auto margins centre or push the item; without room the start one is zero.
            if (free > 0) {
                if (it.auto_cross0 && it.auto_cross1)
                    start += free / 2;
                else if (it.auto_cross0)
                    start += free;
            }
        } else if (it.align == Align::End) {
            start += free;
        } else if (it.align == Align::Center) {
            start += free / 2;
        } else if (it.align == Align::Baseline) {
            start += line.baseline - it.above_baseline;
        }
        it.pos_cross = line.offset + start;
    }
}

// Heights that count as definite for the item's own children: stretched items, and sizes
// flexed in a definite main size or from a definite basis of their own, or from a size of
// their own that is their basis (a basis that does not resolve makes it the content's
// instead).
bool LayoutEngine::FlexPass::item_h_definite(const Item& it) const {
    if (row)
        return it.stretched || it.def_cross;
    return pct_h.has_value() || it.definite_basis || (it.def_main && it.s->basis.is_auto());
}

Point LayoutEngine::FlexPass::item_position(const Item& it) const {
    const float origin_x = border.left + pad.left, origin_y = border.top + pad.top;
    Point pos = row ? Point{origin_x + it.pos_main, origin_y + it.pos_cross}
                    : Point{origin_x + it.pos_cross, origin_y + it.pos_main};
    const Style& cs = *it.s;
    // Relative offsets; a percentage of an indefinite height counts as auto.
    if (auto l = cs.inset.left.resolve(inner_w, rem))
        pos.x += *l;
    else if (auto r = cs.inset.right.resolve(inner_w, rem))
        pos.x -= *r;
    if (auto t = cs.inset.top.resolve(pct_h, rem))
        pos.y += *t;
    else if (auto bt = cs.inset.bottom.resolve(pct_h, rem))
        pos.y -= *bt;
    return pos;
}

void LayoutEngine::FlexPass::place_items() {
    float extent_main = 0, extent_cross = 0;
    for (Item& it : items) {
        float kw = row ? it.target : it.cross, kh = row ? it.cross : it.target;
        e.compute_node(it.id, kw, kh, kw, kh, inner_w, pct_h, true, item_h_definite(it));
        e.nodes_[it.id].pos = item_position(it);
        extent_main = std::max(extent_main, it.pos_main + it.target + it.m_main1);
        extent_cross = std::max(extent_cross, it.pos_cross + it.cross + it.m_cross1);
    }
    Size content = row ? Size{extent_main + pbw - border.left - border.right,
                              extent_cross + pbh - border.top - border.bottom}
                       : Size{extent_cross + pbw - border.left - border.right,
                              extent_main + pbh - border.top - border.bottom};
    e.nodes_[id].content = content;
}

} // namespace gui
