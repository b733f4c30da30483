/*
 * Computes flexbox sizes and positions for a frame's tree of nodes, and takes over the frame
 * before's results when nothing they depend on has changed. Children are added before their
 * parents, then compute() is called on a root; clear() turns the current nodes into the previous
 * ones. When nothing can be taken over, compute_node() handles one box and hands containers to
 * layout_flex(), which calls compute_node() again for the children. With perform false that
 * recursion only answers what size a box would have; with perform true it also stores sizes and
 * positions relative to the parent. finish() then walks the tree to make the positions absolute
 * and to stamp each node with the compute() that reached it, which the next frame's take-over
 * checks.
 */
#include "layout.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <span>

namespace ui {

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Stands for an absent size in cache keys: a NaN no arithmetic produces.
const float kAbsent = [] {
    uint32_t bits = 0x7FC0ABCDu;
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}();

float key_of(std::optional<float> v) {
    return v ? *v : kAbsent;
}

// The bits are compared because a NaN is not equal even to itself, so key == kAbsent would be
// false for an absent size too.
std::optional<float> value_of(float key) {
    if (std::memcmp(&key, &kAbsent, sizeof key) == 0)
        return std::nullopt;
    return key;
}

// When the limits cross, lo wins: clampf(50, 100, 80) gives 100. Callers rely on this order so
// that a minimum beats a maximum.
float clampf(float v, float lo, float hi) {
    return std::max(lo, std::min(v, hi));
}

// One in-flow child while its container is laid out. Sizes and margins are held as main and cross,
// so the same code serves rows and columns. basis is the size before flexing, hyp is basis within
// the limits, and target is the main size after growing or shrinking. The outer sizes add the
// margins, where an auto margin gets its share only at placement.
struct Item {
    LayoutId id;
    const Style *s;
    float margin_main_start, margin_main_end, margin_cross_start, margin_cross_end;
    bool auto_main_start, auto_main_end;
    std::optional<float> def_main, def_cross;
    float basis = 0, hyp = 0, target = 0, cross = 0;
    float min_main = 0, max_main = kInf, min_cross = 0, max_cross = kInf;
    Align align = Align::Stretch;
    bool frozen = false;
    bool auto_min = false;
    std::optional<float> cross_known;
    float outer_main() const { return target + margin_main_start + margin_main_end; }
    float outer_cross() const { return cross + margin_cross_start + margin_cross_end; }
};

// A run of items from begin up to but not including end, as indices into Scratch::items. cross is
// the extent its items are aligned within.
struct Line {
    std::size_t begin = 0, end = 0;
    float cross = 0;
    float offset = 0;
};

} // namespace

// Working arrays for one nesting level of layout_flex(), kept between calls so their storage is
// reused. Each level needs its own, because measuring a child runs layout_flex() again while the
// parent still holds references into its items.
struct LayoutEngine::Scratch {
    std::vector<Item> items;
    std::vector<Line> lines;
};

// The constructor and destructor are defined here, after Scratch, because destroying the owned
// Scratch objects needs the complete type.
LayoutEngine::LayoutEngine() = default;
LayoutEngine::~LayoutEngine() = default;

// Makes the current frame the previous one and leaves empty arrays for the next. The swap lets the
// two sets of arrays trade places instead of being copied. The style pointers in the previous
// nodes may no longer point at anything, so the take-over compares the copies in layout_style and
// does not follow them.
void LayoutEngine::clear() {
    // The frame before's measure functions belong to elements that are gone: only the
    // answers they gave are kept.
    for (Node &n : nodes_)
        if (n.measure) {
            n.measure = nullptr;
            // Remembers that the node had a measure function after the function itself is dropped;
            // take_over_previous() compares this with the new node's function.
            n.measured = true;
        }
    std::swap(nodes_, previous_nodes_);
    std::swap(child_ids_, previous_child_ids_);
    std::swap(computes_, previous_computes_);
    nodes_.clear();
    child_ids_.clear();
    computes_.clear();
}

namespace {
bool fraction(const Length &l) {
    return l.kind == Length::Kind::Fraction;
}
} // namespace

// Copies every style value the layout reads into one flat block that can be compared with memcmp.
// A new Style field that affects layout must be added here as well, or a change to it would go
// unnoticed and old positions would be taken over.
LayoutEngine::LayoutStyle::LayoutStyle(const Style &s) {
    static_assert(sizeof(LayoutStyle) == sizeof(float) * (kLengths + 6) + kLengths + 11,
                  "compared byte for byte: no padding");
    auto put = [this](int i, const Length &l) {
        values[i] = l.value;
        kinds[i] = uint8_t(l.kind);
    };
    put(0, s.inset.top);
    put(1, s.inset.right);
    put(2, s.inset.bottom);
    put(3, s.inset.left);
    put(4, s.margin.top);
    put(5, s.margin.right);
    put(6, s.margin.bottom);
    put(7, s.margin.left);
    put(8, s.padding.top);
    put(9, s.padding.right);
    put(10, s.padding.bottom);
    put(11, s.padding.left);
    put(12, s.width);
    put(13, s.height);
    put(14, s.min_width);
    put(15, s.min_height);
    put(16, s.max_width);
    put(17, s.max_height);
    put(18, s.gap_x);
    put(19, s.gap_y);
    put(20, s.basis);
    floats[0] = s.border_widths.top;
    floats[1] = s.border_widths.right;
    floats[2] = s.border_widths.bottom;
    floats[3] = s.border_widths.left;
    floats[4] = s.grow;
    floats[5] = s.shrink;
    // 0xFF keeps an unset alignment apart from an explicit one. Unset align_self falls back to the
    // container's default, so it can lay out differently from a set value.
    auto align = [](std::optional<Align> a) { return a ? uint8_t(*a) : uint8_t(0xFF); };
    enums[0] = uint8_t(s.display);
    enums[1] = uint8_t(s.position);
    enums[2] = uint8_t(s.direction);
    enums[3] = uint8_t(s.wrap);
    enums[4] = uint8_t(s.justify);
    enums[5] = uint8_t(s.overflow_x);
    enums[6] = uint8_t(s.overflow_y);
    enums[7] = align(s.align_items);
    enums[8] = align(s.align_self);
    // Filler that rounds the byte arrays up to a multiple of four: 21 kinds and 11 bytes make 32.
    // It must be written, since indeterminate bytes would make equal styles compare as different.
    enums[9] = enums[10] = 0;
}

// Notes whether the node's own lengths depend on the parent's extents, so compute_node() can drop
// those extents from the cache key. Padding on all four sides counts towards the width, because
// compute_node() resolves top and bottom padding against it too. Margins, insets and basis are
// left out: the parent resolves those.
LayoutEngine::Node::Node(const Style *s) : style(s), layout_style(*s) {
    const Edges<Length> &p = s->padding;
    uses_parent_width = fraction(s->width) || fraction(s->min_width) || fraction(s->max_width) ||
                        fraction(p.top) || fraction(p.right) || fraction(p.bottom) ||
                        fraction(p.left);
    uses_parent_height = fraction(s->height) || fraction(s->min_height) || fraction(s->max_height);
}

// The children must already have been added, since their styles are read here. Their ids are
// stored as one contiguous run in child_ids_, which lets the take-over compare a whole child list
// at once.
LayoutId LayoutEngine::add(const Style *style, const LayoutId *children, std::size_t count) {
    Node &n = nodes_.emplace_back(style);
    n.first_child = uint32_t(child_ids_.size());
    n.child_count = uint32_t(count);
    child_ids_.insert(child_ids_.end(), children, children + count);
    for (std::size_t i = 0; i < count; ++i)
        n.has_absolute_children |= nodes_[children[i]].style->position == Position::Absolute;
    return LayoutId(nodes_.size() - 1);
}

LayoutId LayoutEngine::add_measured(const Style *style, MeasureFn measure) {
    Node &n = nodes_.emplace_back(style);
    n.measure = std::move(measure);
    n.first_child = uint32_t(child_ids_.size());
    return LayoutId(nodes_.size() - 1);
}

// The layout is a function of the tree, its styles, what measured nodes answer and the
// arguments of compute(). When the same subtree was computed with the same arguments in the
// frame before and all of these are the same, its positions and sizes are taken over.
bool LayoutEngine::take_over_previous(const ComputeArgs &args) {
    // Finds the last compute() of this root in the frame before. The number is 1-based to match
    // what finish() stamps, with 0 meaning none: the second compute() has index 1 and stamped its
    // nodes with 2.
    uint32_t before = 0;
    for (uint32_t i = uint32_t(previous_computes_.size()); i-- > 0;)
        if (previous_computes_[i].root == args.root) {
            before = i + 1;
            break;
        }
    if (before == 0 || !(previous_computes_[before - 1] == args))
        return false;
    // Walks the subtree breadth first. walk_ grows during the loop, so it is read by index and the
    // id is copied out.
    walk_.clear();
    walk_.push_back(args.root);
    for (std::size_t k = 0; k < walk_.size(); ++k) {
        LayoutId id = walk_[k];
        if (id >= previous_nodes_.size())
            return false;
        const Node &n = nodes_[id];
        const Node &p = previous_nodes_[id];
        // A node stamped by another compute() holds that one's positions, not this one's. A node
        // whose measure calls overflowed has an incomplete record that cannot be replayed.
        if (p.computed_by != before || n.child_count != p.child_count ||
            bool(n.measure) != p.measured || (p.measured && p.calls_overflow) ||
            std::memcmp(&n.layout_style, &p.layout_style, sizeof(LayoutStyle)) != 0)
            return false;
        // Without children there may be no element at first_child, so the lists are compared only
        // when there is something in them.
        if (n.child_count &&
            std::memcmp(&child_ids_[n.first_child], &previous_child_ids_[p.first_child],
                        n.child_count * sizeof(LayoutId)) != 0)
            return false;
        for (uint32_t i = 0; i < n.child_count; ++i)
            walk_.push_back(child_ids_[n.first_child + i]);
    }
    // Measured nodes are asked the same questions again, in the same order: they must
    // answer alike, and they end up in the state the full layout would leave them in.
    for (LayoutId id : walk_) {
        Node &n = nodes_[id];
        const Node &p = previous_nodes_[id];
        if (!n.measure)
            continue;
        // Replays the recorded questions. Nothing has been written to the new nodes yet, so one
        // different answer can still send compute() to the full layout.
        for (int i = 0; i < p.call_count; ++i) {
            const MeasureCall &c = p.calls[i];
            Size m = n.measure(value_of(c.iw), value_of(c.ih), c.aw, c.ah);
            if (!(m == c.out))
                return false;
        }
    }
    // Copying starts only once every check has passed. The recorded calls come along so that the
    // next frame can replay them in turn; abs and computed_by are left to finish().
    for (LayoutId id : walk_) {
        Node &n = nodes_[id];
        const Node &p = previous_nodes_[id];
        n.pos = p.pos;
        n.size = p.size;
        n.content = p.content;
        n.call_count = p.call_count;
        std::copy(p.calls, p.calls + p.call_count, n.calls);
    }
    return true;
}

void LayoutEngine::compute(LayoutId root, Size available, float rem, Point origin, bool fill_width,
                           bool fill_height) {
    // Must be set first: compute_node() and layout_flex() resolve lengths with rem_.
    rem_ = rem;
    ComputeArgs args{root, available, rem, origin, fill_width, fill_height};
    bool taken = take_over_previous(args);
    // Recorded whether or not the old layout was taken over, and before finish(), which uses the
    // length of this list as the stamp.
    computes_.push_back(args);
    if (taken) {
        finish(root, origin);
        return;
    }
    Node &n = nodes_[root];
    // A filled axis is passed on as a known size, and known sizes are not clamped, so the root's
    // minimum and maximum do not apply there. A root with its own width keeps it even when
    // fill_width is set.
    std::optional<float> kw = fill_width && n.style->width.is_auto()
                                  ? std::optional<float>(available.width)
                                  : std::nullopt;
    std::optional<float> kh = fill_height && n.style->height.is_auto()
                                  ? std::optional<float>(available.height)
                                  : std::nullopt;
    compute_node(root, kw, kh, available.width, available.height, available.width, available.height,
                 true);
    nodes_[root].pos = {};
    finish(root, origin);
}

// Turns relative positions into absolute ones from the top down, since each node needs its
// parent's abs. It visits all children, hidden and absolute ones included, so that the whole
// subtree carries the same stamp.
void LayoutEngine::finish(LayoutId id, Point parent_abs) {
    Node &n = nodes_[id];
    n.abs = parent_abs + n.pos;
    n.computed_by = uint32_t(computes_.size());
    for (uint32_t i = 0; i < n.child_count; ++i)
        finish(child_ids_[n.first_child + i], n.abs);
}

Size LayoutEngine::compute_node(LayoutId id, std::optional<float> kw, std::optional<float> kh,
                                float aw, float ah, std::optional<float> pw,
                                std::optional<float> ph, bool perform) {
    // kw and kh are border-box sizes already decided by the caller; aw and ah are the space on
    // offer, and pw and ph are the parent's extents for fractional lengths.
    Node &n = nodes_[id];
    // Known sizes are taken as they are (below): nothing in the content can change them.
    if (!perform && kw && kh)
        return {*kw, *kh};
    // The parent's extents reach this node only through its own fractional lengths: keying
    // the cache on them otherwise would miss answers that are the same.
    if (!n.uses_parent_width)
        pw.reset();
    if (!n.uses_parent_height)
        ph.reset();
    const Style &s = *n.style;
    float rem = rem_;
    auto res = [&](const Length &l, std::optional<float> whole) { return l.resolve(whole, rem); };
    // A size given by the caller overrides the style. Where neither gives one, the value stays
    // empty and the content decides.
    std::optional<float> own_w = kw ? kw : res(s.width, pw);
    std::optional<float> own_h = kh ? kh : res(s.height, ph);
    // The available space only matters along an axis whose size is not known.
    if (own_w)
        aw = 0;
    if (own_h)
        ah = 0;
    // A node without children or measure is just its box; others may have the answer kept.
    const bool leaf = n.child_count == 0 && !n.measure;
    // Zeroing the available space above lets questions that differ only in an irrelevant limit
    // share an entry: a known width of 100 with 300 available and one with 500 available give the
    // same key.
    const CacheKey key{key_of(kw), key_of(kh), aw, ah, key_of(pw), key_of(ph)};
    // The final pass must not stop at a cached size, because it still has to place the children.
    if (!perform && !leaf)
        for (int i = 0; i < n.cached; ++i) {
            auto &c = n.cache[i];
            if (std::memcmp(&c.key, &key, sizeof key) == 0)
                return c.size;
        }
    Edges<float> pad{res(s.padding.top, pw).value_or(0), res(s.padding.right, pw).value_or(0),
                     res(s.padding.bottom, pw).value_or(0), res(s.padding.left, pw).value_or(0)};
    Edges<float> border = s.border_widths;
    float pbw = pad.left + pad.right + border.left + border.right;
    float pbh = pad.top + pad.bottom + border.top + border.bottom;
    // A box is not made smaller than its padding and border: with 8 of padding and 1 of border on
    // each side, min_w is at least 18. Only a size passed in by the caller may go below that.
    float min_w = std::max(res(s.min_width, pw).value_or(0), pbw);
    float max_w = res(s.max_width, pw).value_or(kInf);
    float min_h = std::max(res(s.min_height, ph).value_or(0), pbh);
    float max_h = res(s.max_height, ph).value_or(kInf);
    if (own_w && !kw)
        own_w = clampf(*own_w, min_w, std::max(min_w, max_w));
    if (own_h && !kh)
        own_h = clampf(*own_h, min_h, std::max(min_h, max_h));
    if (leaf) {
        Size out{own_w ? *own_w : clampf(pbw, min_w, std::max(min_w, max_w)),
                 own_h ? *own_h : clampf(pbh, min_h, std::max(min_h, max_h))};
        // content is the padding box here, without the border, as it is for containers in
        // layout_flex().
        if (perform) {
            n.size = out;
            n.content = {pad.left + pad.right, pad.top + pad.bottom};
        }
        return out;
    }

    Size out;
    if (n.measure) {
        // Measure functions deal in content sizes, so padding and border come off first: a width
        // of 200 with 20 of both leaves 180. The results are floored at zero for boxes smaller
        // than their own edges.
        std::optional<float> iw =
            own_w ? std::optional<float>(std::max(0.f, *own_w - pbw)) : std::nullopt;
        std::optional<float> ih =
            own_h ? std::optional<float>(std::max(0.f, *own_h - pbh)) : std::nullopt;
        float iaw = iw ? *iw : std::max(0.f, std::min(aw, max_w) - pbw);
        float iah = ih ? *ih : std::max(0.f, std::min(ah, max_h) - pbh);
        Size m = n.measure(iw, ih, iaw, iah);
        // Every call is recorded, measurements included, because take_over_previous() must repeat
        // the full sequence. Past kMeasureCalls the flag makes the next frame lay this tree out in
        // full.
        if (n.call_count < kMeasureCalls)
            n.calls[n.call_count++] = {key_of(iw), key_of(ih), iaw, iah, m};
        else
            n.calls_overflow = true;
        out.width = own_w ? *own_w : clampf(m.width + pbw, min_w, std::max(min_w, max_w));
        out.height = own_h ? *own_h : clampf(m.height + pbh, min_h, std::max(min_h, max_h));
        if (perform)
            n.content = m;
    } else {
        // Limits on the available space for the content.
        float aw_lim = own_w ? *own_w : std::min(aw, max_w);
        float ah_lim = own_h ? *own_h : std::min(ah, max_h);
        out = layout_flex(n, id, own_w, own_h, aw_lim, ah_lim, perform, pad, border);
        if (!own_w)
            out.width = clampf(out.width, min_w, std::max(min_w, max_w));
        if (!own_h)
            out.height = clampf(out.height, min_h, std::max(min_h, max_h));
        // Absolute children are placed against the final, clamped size and do not influence it, so
        // measurements skip them.
        if (perform && n.has_absolute_children)
            place_absolute(id, out, border);
    }
    Node &nn = nodes_[id]; // layout_flex may not grow nodes_, but keep the reference fresh
    if (perform)
        nn.size = out;
    // The final pass gives the same size a measurement would: keep it for later questions too.
    nn.cache[nn.next_slot] = {key, out};
    // The slots form a ring of three, where a new answer replaces the oldest. cached stops at
    // three, so lookups never read an unused slot.
    nn.next_slot = uint8_t((nn.next_slot + 1) % 3);
    nn.cached = uint8_t(std::min<int>(nn.cached + 1, 3));
    return out;
}

Size LayoutEngine::layout_flex(Node &n, LayoutId, std::optional<float> own_w,
                               std::optional<float> own_h, float aw, float ah, bool perform,
                               Edges<float> pad, Edges<float> border) {
    const Style &s = *n.style;
    float rem = rem_;
    // From here on sizes are main and cross; only the helpers below and the final positions turn
    // them back into width and height.
    const bool row = !s.is_column();
    const bool reverse =
        s.display == Display::Flex &&
        (s.direction == FlexDirection::RowReverse || s.direction == FlexDirection::ColumnReverse);
    float pbw = pad.left + pad.right + border.left + border.right;
    float pbh = pad.top + pad.bottom + border.top + border.bottom;
    std::optional<float> inner_w =
        own_w ? std::optional<float>(std::max(0.f, *own_w - pbw)) : std::nullopt;
    std::optional<float> inner_h =
        own_h ? std::optional<float>(std::max(0.f, *own_h - pbh)) : std::nullopt;
    float avail_w = inner_w ? *inner_w : std::max(0.f, aw - pbw);
    float avail_h = inner_h ? *inner_h : std::max(0.f, ah - pbh);
    std::optional<float> inner_main = row ? inner_w : inner_h;
    std::optional<float> inner_cross = row ? inner_h : inner_w;
    float avail_main = row ? avail_w : avail_h;
    float gap_main = (row ? s.gap_x : s.gap_y).resolve(inner_main, rem).value_or(0);
    float gap_cross = (row ? s.gap_y : s.gap_x).resolve(inner_cross, rem).value_or(0);
    Align default_align =
        s.display == Display::Block ? Align::Stretch : s.align_items.value_or(Align::Stretch);

    // Measures a child: its size given known sizes along each axis.
    auto measure = [&](const Item &it, std::optional<float> main, std::optional<float> cross,
                       bool perf) {
        std::optional<float> kw = row ? main : cross, kh = row ? cross : main;
        float mw = row ? it.margin_main_start + it.margin_main_end
                       : it.margin_cross_start + it.margin_cross_end;
        float mh = row ? it.margin_cross_start + it.margin_cross_end
                       : it.margin_main_start + it.margin_main_end;
        // A column offers its children unlimited height, so their content height is not cut to the
        // space left. A row passes its available height on, less the margins.
        return compute_node(it.id, kw, kh, std::max(0.f, avail_w - mw),
                            row ? std::max(0.f, avail_h - mh) : kInf, inner_w, inner_h, perf);
    };
    auto main_of = [&](Size sz) { return row ? sz.width : sz.height; };
    auto cross_of = [&](Size sz) { return row ? sz.height : sz.width; };

    // Scratch objects are held by pointer, so this reference stays valid when deeper levels make
    // scratch_ grow.
    if (depth_ == scratch_.size())
        scratch_.push_back(std::make_unique<Scratch>());
    Scratch &scratch = *scratch_[depth_];
    // Lowers depth_ again on every way out, including the early return for measurements.
    struct Level {
        std::size_t &d;
        ~Level() { --d; }
    } level{++depth_};
    std::vector<Item> &items = scratch.items;
    items.clear();
    for (uint32_t i = 0; i < n.child_count; ++i) {
        LayoutId cid = child_ids_[n.first_child + i];
        const Style &cs = *nodes_[cid].style;
        if (cs.display == Display::None) {
            nodes_[cid].size = {};
            nodes_[cid].pos = {};
            continue;
        }
        if (cs.position == Position::Absolute)
            continue;
        Item &it = items.emplace_back();
        it.id = cid;
        it.s = &cs;
        // Margins on all sides resolve against the width, vertical ones included.
        auto m = [&](const Length &l) { return l.resolve(inner_w, rem).value_or(0); };
        const Length &ms = row ? cs.margin.left : cs.margin.top;
        const Length &me = row ? cs.margin.right : cs.margin.bottom;
        it.auto_main_start = ms.is_auto();
        it.auto_main_end = me.is_auto();
        it.margin_main_start = m(ms);
        it.margin_main_end = m(me);
        it.margin_cross_start = m(row ? cs.margin.top : cs.margin.left);
        it.margin_cross_end = m(row ? cs.margin.bottom : cs.margin.right);
        it.def_main = (row ? cs.width : cs.height).resolve(inner_main, rem);
        it.def_cross = (row ? cs.height : cs.width).resolve(inner_cross, rem);
        it.align = cs.align_self.value_or(default_align);
        it.max_main = (row ? cs.max_width : cs.max_height).resolve(inner_main, rem).value_or(kInf);
        it.max_cross =
            (row ? cs.max_height : cs.max_width).resolve(inner_cross, rem).value_or(kInf);
        it.min_cross = (row ? cs.min_height : cs.min_width).resolve(inner_cross, rem).value_or(0);
        // The cross size the child will get when stretched in a single line.
        std::optional<float> cross_known = it.def_cross;
        if (!cross_known && it.align == Align::Stretch && inner_cross && s.wrap == FlexWrap::NoWrap)
            cross_known = std::max(0.f, *inner_cross - it.margin_cross_start - it.margin_cross_end);
        // An explicit basis comes first, then the size along the main axis, and the content is
        // measured only when neither is there. The result is not clamped yet; hyp below applies
        // the limits.
        if (!cs.basis.is_auto() && cs.basis.resolve(inner_main, rem))
            it.basis = *cs.basis.resolve(inner_main, rem);
        else if (it.def_main)
            it.basis = *it.def_main;
        else
            // A row item's content width rarely depends on its height: measuring
            // without it lets the measurement be reused by the final pass.
            it.basis = main_of(measure(it, std::nullopt, row ? it.def_cross : cross_known, false));
        auto min_len = row ? cs.min_width : cs.min_height;
        if (auto mm = min_len.resolve(inner_main, rem))
            it.min_main = *mm;
        else if (it.def_main) {
            // A sized item with content keeps its size; an empty one may shrink away.
            const Node &cn = nodes_[cid];
            it.min_main =
                cn.child_count > 0 || cn.measure ? std::min(*it.def_main, it.max_main) : 0;
        } else {
            // Automatic minimum: items that do not clip keep their content's
            // minimum; it is measured only if the line has to shrink.
            Overflow ov = row ? cs.overflow_x : cs.overflow_y;
            it.auto_min = ov == Overflow::Visible;
            it.cross_known = cross_known;
        }
        it.hyp = clampf(it.basis, it.min_main, std::max(it.min_main, it.max_main));
        it.target = it.hyp;
    }

    // The main size the container gives its lines.
    float content_main = 0;
    for (std::size_t i = 0; i < items.size(); ++i)
        content_main += items[i].hyp + items[i].margin_main_start + items[i].margin_main_end +
                        (i ? gap_main : 0);
    float line_main;
    if (inner_main)
        line_main = *inner_main;
    else if (row)
        line_main = std::min(content_main, avail_main); // fit the content, within the space
    else
        line_main = content_main;

    // Lines.
    std::vector<Line> &wrapped = scratch.lines;
    Line single{0, items.size()};
    std::span<Line> lines(&single, 1);
    if (s.wrap == FlexWrap::Wrap && !items.empty()) {
        // Fills lines greedily by hyp. With a limit of 100, a gap of 10 and three items of 40, the
        // sums run 40, 90, 140, so the third item starts a second line. A line takes at least one
        // item however wide it is, and the 0.01 absorbs rounding in the sums.
        wrapped.clear();
        float limit = inner_main ? *inner_main : avail_main;
        Line cur{0, 0};
        float used = 0;
        for (std::size_t i = 0; i < items.size(); ++i) {
            float outer = items[i].hyp + items[i].margin_main_start + items[i].margin_main_end;
            if (i > cur.begin && used + gap_main + outer > limit + 0.01f) {
                cur.end = i;
                wrapped.push_back(cur);
                cur = Line{i, i};
                used = outer;
            } else {
                used += (i > cur.begin ? gap_main : 0) + outer;
            }
        }
        cur.end = items.size();
        wrapped.push_back(cur);
        lines = wrapped;
        // A wrapped row without a known width is as wide as its widest line, not as all items side
        // by side: 90 in the example above.
        if (!inner_main && row) {
            float widest = 0;
            for (auto &l : lines) {
                float u = 0;
                for (std::size_t i = l.begin; i < l.end; ++i)
                    u += items[i].hyp + items[i].margin_main_start + items[i].margin_main_end +
                         (i > l.begin ? gap_main : 0);
                widest = std::max(widest, u);
            }
            line_main = std::min(widest, avail_main);
        }
    }

    // Flexible lengths, freezing items that hit their limits.
    for (auto &line : lines) {
        float gaps = line.end > line.begin ? gap_main * float(line.end - line.begin - 1) : 0;
        float hyp_sum = 0;
        for (std::size_t i = line.begin; i < line.end; ++i)
            hyp_sum += items[i].outer_main();
        // Decided once per line. Raising automatic minimums below can only make hyp larger, so a
        // line that is not growing stays that way.
        bool growing = line_main - gaps - hyp_sum > 0;
        if (!growing)
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto &it = items[i];
                if (!it.auto_min)
                    continue;
                it.auto_min = false;
                // A column's content height does not shrink; a row's content can wrap.
                float mc = row ? compute_node(it.id, std::nullopt, it.cross_known, 0, kInf, inner_w,
                                              inner_h, false)
                                     .width
                               : it.basis;
                it.min_main = std::min(mc, it.max_main);
                it.hyp = clampf(it.basis, it.min_main, std::max(it.min_main, it.max_main));
                it.target = it.hyp;
            }
        for (std::size_t i = line.begin; i < line.end; ++i) {
            auto &it = items[i];
            // Items with no factor sit out, as do those whose limit already moved them against the
            // direction of flexing: an item cut down by its maximum cannot grow.
            it.frozen = growing ? it.s->grow <= 0 : it.s->shrink <= 0;
            if (growing && it.hyp < it.basis)
                it.frozen = true;
            if (!growing && it.hyp > it.basis)
                it.frozen = true;
        }
        // Shares out the space until no item hits a limit. In a line of 300 with three items of
        // basis 0 and grow 1, each gets 100; if one has a maximum of 50 it freezes there, and the
        // next round gives the others 125 each.
        for (int round = 0; round < 8; ++round) {
            float used = gaps;
            float factor_sum = 0;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto &it = items[i];
                if (it.frozen)
                    used += it.outer_main();
                else {
                    used += it.basis + it.margin_main_start + it.margin_main_end;
                    factor_sum += growing ? it.s->grow : it.s->shrink * it.basis;
                }
            }
            float free = line_main - used;
            // Also covers a line where all items are frozen, and keeps the division below from
            // dividing by zero.
            if (factor_sum <= 0)
                break;
            if (growing && factor_sum < 1)
                free *= factor_sum; // fractional grow takes part of the space
            bool clamped = false;
            for (std::size_t i = line.begin; i < line.end; ++i) {
                auto &it = items[i];
                if (it.frozen)
                    continue;
                // Shrinking is weighted by basis, so large items give up more: bases of 100 and
                // 300 in a line of 300 with shrink 1 become 75 and 225.
                float f = growing ? it.s->grow : it.s->shrink * it.basis;
                float t = it.basis + free * f / factor_sum;
                float c = clampf(t, it.min_main, std::max(it.min_main, it.max_main));
                it.target = c;
                if (c != t) {
                    it.frozen = true;
                    clamped = true;
                }
            }
            if (!clamped)
                break;
        }
    }

    // Cross sizes.
    for (auto &line : lines) {
        // The main sizes must be settled first, because a measured cross size may depend on them,
        // as with text that wraps at its final width.
        for (std::size_t i = line.begin; i < line.end; ++i) {
            auto &it = items[i];
            if (it.def_cross)
                it.cross =
                    clampf(*it.def_cross, it.min_cross, std::max(it.min_cross, it.max_cross));
            else if (it.align == Align::Stretch && inner_cross && lines.size() == 1)
                it.cross = clampf(*inner_cross - it.margin_cross_start - it.margin_cross_end,
                                  it.min_cross, std::max(it.min_cross, it.max_cross));
            else
                it.cross = cross_of(measure(it, it.target, std::nullopt, false));
            line.cross = std::max(line.cross, it.outer_cross());
        }
        if (lines.size() == 1 && inner_cross)
            line.cross = *inner_cross;
    }
    // A second pass, because a stretched item needs the extent of its line, which is known only
    // after all its items were measured: stretched items of height 20 and 50 both end up 50 high.
    for (auto &line : lines)
        for (std::size_t i = line.begin; i < line.end; ++i) {
            auto &it = items[i];
            if (it.align == Align::Stretch && !it.def_cross)
                it.cross = clampf(line.cross - it.margin_cross_start - it.margin_cross_end,
                                  it.min_cross, std::max(it.min_cross, it.max_cross));
        }

    float cross_total = 0;
    for (std::size_t l = 0; l < lines.size(); ++l)
        cross_total += lines[l].cross + (l ? gap_cross : 0);
    float final_main = inner_main ? *inner_main : line_main;
    float final_cross = inner_cross ? *inner_cross : cross_total;
    if (!inner_cross && !row && lines.size() == 1 && items.empty())
        final_cross = 0;
    Size out =
        row ? Size{final_main + pbw, final_cross + pbh} : Size{final_cross + pbw, final_main + pbh};
    // A known size smaller than padding and border wins over the sum: with 10 given and 16 of
    // padding, the inner size is 0 but the result stays 10.
    if (own_w)
        out.width = *own_w;
    if (own_h)
        out.height = *own_h;
    if (!perform)
        return out;

    // Place the items.
    float origin_main = row ? border.left + pad.left : border.top + pad.top;
    float origin_cross = row ? border.top + pad.top : border.left + pad.left;
    float cross_cursor = 0;
    float extent_main = 0, extent_cross = 0;
    for (auto &line : lines) {
        std::size_t count = line.end - line.begin;
        float used = count ? gap_main * float(count - 1) : 0;
        int auto_margins = 0;
        for (std::size_t i = line.begin; i < line.end; ++i) {
            used += items[i].outer_main();
            auto_margins += items[i].auto_main_start + items[i].auto_main_end;
        }
        float free = final_main - used;
        float lead = 0, between = gap_main;
        float auto_share = 0;
        // Auto margins take all the free space, so justify has an effect only without them or when
        // nothing is left over.
        if (auto_margins > 0 && free > 0) {
            auto_share = free / float(auto_margins);
        } else {
            // The three spacing modes use f, so an overfull line starts at the beginning. End and
            // Center use free as it is, and their items then stick out at the start or on both
            // sides. With 60 free, three items and no gap, SpaceBetween puts 30 between,
            // SpaceAround leads with 10 and puts 20 between, SpaceEvenly uses 15 throughout.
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
        }
        float cursor = lead;
        for (std::size_t k = 0; k < count; ++k) {
            std::size_t i = line.begin + k;
            auto &it = items[i];
            cursor += it.margin_main_start + (it.auto_main_start ? auto_share : 0);
            // Reversing mirrors the position within the main extent: an item of 30 at cursor 0 in
            // 100 lands at 70. The cursor still runs in child order, so lead counts from the far
            // end.
            float main_pos = reverse ? final_main - cursor - it.target : cursor;
            float cross_pos = it.margin_cross_start;
            float slack = line.cross - it.outer_cross();
            if (it.align == Align::End)
                cross_pos += slack;
            else if (it.align == Align::Center)
                cross_pos += slack / 2;
            Node &c = nodes_[it.id];
            Point pos =
                row ? Point{origin_main + main_pos, origin_cross + cross_cursor + cross_pos}
                    : Point{origin_cross + cross_cursor + cross_pos, origin_main + main_pos};
            std::optional<float> kw = row ? it.target : it.cross, kh = row ? it.cross : it.target;
            // Both sizes are passed as known, so the child takes exactly what was decided here and
            // lays out its own children inside it.
            compute_node(it.id, kw, kh, *kw, *kh, inner_w, inner_h, true);
            const Style &cs = *it.s;
            // Relative insets shift only this item. The cursor and extents do not see the shift,
            // so siblings and content stay as they were. Left wins over right, and top over
            // bottom.
            if (cs.position == Position::Relative) {
                if (auto l = cs.inset.left.resolve(inner_w, rem))
                    pos.x += *l;
                else if (auto r = cs.inset.right.resolve(inner_w, rem))
                    pos.x -= *r;
                if (auto t = cs.inset.top.resolve(inner_h, rem))
                    pos.y += *t;
                else if (auto b = cs.inset.bottom.resolve(inner_h, rem))
                    pos.y -= *b;
            }
            (void)c;
            nodes_[it.id].pos = pos;
            cursor +=
                it.target + it.margin_main_end + (it.auto_main_end ? auto_share : 0) + between;
            extent_main = std::max(extent_main, main_pos + it.target + it.margin_main_end);
            extent_cross = std::max(extent_cross, cross_cursor + it.outer_cross());
        }
        // Lines are stacked from the cross start; with several lines, cross space left over stays
        // after the last one.
        cross_cursor += line.cross + gap_cross;
    }
    float end_main = row ? pad.right : pad.bottom;
    float end_cross = row ? pad.bottom : pad.right;
    float start_main = row ? pad.left : pad.top;
    float start_cross = row ? pad.top : pad.left;
    Size content =
        row ? Size{start_main + extent_main + end_main, start_cross + extent_cross + end_cross}
            : Size{start_cross + extent_cross + end_cross, start_main + extent_main + end_main};
    nodes_[&n - nodes_.data()].content = content;
    return out;
}

// Places children that are out of the flow, against the container's box inside its border. It runs
// after layout_flex() has returned, so the size is final.
void LayoutEngine::place_absolute(LayoutId id, Size size, Edges<float> border) {
    Node &n = nodes_[id];
    float pw = size.width - border.left - border.right;
    float ph = size.height - border.top - border.bottom;
    const Style &ps = *n.style;
    float pad_l = ps.padding.left.resolve(pw, rem_).value_or(0);
    float pad_t = ps.padding.top.resolve(pw, rem_).value_or(0);
    for (uint32_t i = 0; i < n.child_count; ++i) {
        LayoutId cid = child_ids_[nodes_[id].first_child + i];
        const Style &cs = *nodes_[cid].style;
        if (cs.position != Position::Absolute || cs.display == Display::None)
            continue;
        auto r = [&](const Length &l, float whole) { return l.resolve(whole, rem_); };
        auto left = r(cs.inset.left, pw), right = r(cs.inset.right, pw);
        auto top = r(cs.inset.top, ph), bottom = r(cs.inset.bottom, ph);
        float ml = r(cs.margin.left, pw).value_or(0), mr = r(cs.margin.right, pw).value_or(0);
        float mt = r(cs.margin.top, pw).value_or(0), mb = r(cs.margin.bottom, pw).value_or(0);
        std::optional<float> w = r(cs.width, pw), h = r(cs.height, ph);
        // Two opposite insets give an unset size: left 20 and right 30 in a width of 300 make 250,
        // less any margins.
        if (!w && left && right)
            w = std::max(0.f, pw - *left - *right - ml - mr);
        if (!h && top && bottom)
            h = std::max(0.f, ph - *top - *bottom - mt - mb);
        // Measured first to settle sizes still open, then laid out with both known. The position
        // comes last, because anchoring to the right or bottom needs the child's size.
        Size sz = compute_node(cid, w, h, w ? *w : pw, h ? *h : ph, pw, ph, false);
        sz = compute_node(cid, sz.width, sz.height, sz.width, sz.height, pw, ph, true);
        // Left wins when both insets are set. Right 10 with a child of 50 in a 300 wide box with a
        // border of 1 gives 300 - 1 - 10 - 50 = 239. With neither, the child sits at the start of
        // the content area.
        float x = left    ? border.left + *left + ml
                  : right ? size.width - border.right - *right - mr - sz.width
                          : border.left + pad_l + ml;
        float y = top      ? border.top + *top + mt
                  : bottom ? size.height - border.bottom - *bottom - mb - sz.height
                           : border.top + pad_t + mt;
        nodes_[cid].pos = {x, y};
    }
}

} // namespace ui
