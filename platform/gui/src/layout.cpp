#include "layout.hpp"

#include "layout_internal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <type_traits>

namespace gui {

using namespace layout_detail;

namespace {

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

std::optional<float> value_of(float key) {
    if (std::memcmp(&key, &kAbsent, sizeof key) == 0)
        return std::nullopt;
    return key;
}

// Marks a recorded question as one for the baseline, in place of its available width (which
// is never a NaN): the baseline stands in its answered width, kAbsent for none.
const float kBaselineQuestion = std::numeric_limits<float>::quiet_NaN();

bool asks_baseline(float aw) {
    return std::isnan(aw);
}

// Compared in registers: these are asked of every measured node of every frame.
bool same_bits(float a, float b) {
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// A baseline answer as it is recorded: any NaN (a baseline function's own "none") is none.
float baseline_key(std::optional<float> b) {
    return b && !std::isnan(*b) ? *b : kAbsent;
}

} // namespace

void LayoutEngine::clear() {
    // The frame before's measure functions belong to elements that are gone: only the
    // answers they gave are kept.
    for (LayoutId id : measured_ids_) {
        Node& n = nodes_[id];
        n.measure = {};
        n.measured = true;
    }
    measured_ids_.clear();
    functions_.clear();
    ++generation_;
    std::swap(nodes_, previous_nodes_);
    std::swap(records_, previous_records_);
    std::swap(style_bytes_, previous_style_bytes_);
    std::swap(calls_, previous_calls_);
    std::swap(child_ids_, previous_child_ids_);
    std::swap(computes_, previous_computes_);
    previous_placed_twice_ = placed_twice_;
    placed_twice_ = false;
    nodes_.clear();
    records_.clear();
    style_bytes_.clear();
    calls_.clear();
    child_ids_.clear();
    computes_.clear();
    // This frame most likely has as many nodes as the frame before: room for them at once,
    // where the lists would grow step by step, copying their nodes each time.
    nodes_.reserve(previous_nodes_.size());
    records_.reserve(previous_records_.size());
    style_bytes_.reserve(previous_style_bytes_.size());
    calls_.reserve(previous_calls_.size());
    child_ids_.reserve(previous_child_ids_.size());
}

namespace {
bool fraction(const Length& l) {
    return l.kind == Length::Kind::Fraction;
}
} // namespace

// A layout style is written as: a mask of the lengths and one of the floats that differ
// from their defaults, the enums, then those lengths (kind and value) and floats. The form
// is the same for equal styles, so comparing bytes compares the styles (values bit for
// bit).
namespace {
constexpr std::size_t kRecordHead = 4 + 1 + 9; // the masks and the enums
constexpr std::size_t kRecordBytes = kRecordHead + 21 * 5 + 6 * 4;

// Writes the layout style of `s` into `buf`; returns its size.
std::size_t write_layout_style(const Style& s, uint8_t* buf) {
    uint8_t* out = buf + kRecordHead;
    uint32_t length_mask = 0;
    uint8_t float_mask = 0;
    constexpr auto kAuto = Length::Kind::Auto, kPx = Length::Kind::Px; // the defaults, at 0
    // A length read whole, the bytes between its kind and its value masked off: one
    // comparison tells a default one (nearly all of them) from the rest.
    static_assert(sizeof(Length) == 8 && offsetof(Length, kind) == 0 &&
                  offsetof(Length, value) == 4);
    constexpr uint64_t kKindAndValue = 0xFFFFFFFF000000FFull;
    auto put = [&](int i, const Length& l, Length::Kind kind) {
        uint64_t whole;
        std::memcpy(&whole, &l, sizeof whole);
        whole &= kKindAndValue;
        if (whole == uint64_t(kind))
            return;
        length_mask |= 1u << i;
        *out = uint8_t(whole);
        const uint32_t bits = uint32_t(whole >> 32);
        std::memcpy(out + 1, &bits, sizeof bits);
        out += 5;
    };
    auto put_edges = [&](int i, const Edges<Length>& e, Length::Kind kind) {
        put(i, e.top, kind);
        put(i + 1, e.right, kind);
        put(i + 2, e.bottom, kind);
        put(i + 3, e.left, kind);
    };
    put_edges(0, s.inset, kAuto);
    put_edges(4, s.margin, kPx);
    put_edges(8, s.padding, kPx);
    // The other lengths, from index 12 on.
    static constexpr Length Style::*kOthers[] = {&Style::width,      &Style::height,
                                                 &Style::min_width,  &Style::min_height,
                                                 &Style::max_width,  &Style::max_height,
                                                 &Style::gap_x,      &Style::gap_y,
                                                 &Style::basis};
    for (int k = 0; k < 9; ++k)
        put(12 + k, s.*kOthers[k], k == 6 || k == 7 ? kPx : kAuto);
    auto put_float = [&](int i, float f, float by_default) {
        if (std::memcmp(&f, &by_default, sizeof f) == 0)
            return;
        float_mask |= uint8_t(1u << i);
        std::memcpy(out, &f, sizeof f);
        out += sizeof f;
    };
    const float floats[6] = {s.border_widths.top,  s.border_widths.right, s.border_widths.bottom,
                             s.border_widths.left, s.grow,                s.shrink};
    for (int k = 0; k < 6; ++k)
        put_float(k, floats[k], k == 5 ? 1.f : 0.f);
    const std::size_t at = std::size_t(out - buf);
    std::memcpy(buf, &length_mask, 4);
    buf[4] = float_mask;
    auto align = [](std::optional<Align> a) { return a ? uint8_t(*a) : uint8_t(0xFF); };
    buf[5] = uint8_t(s.display);
    buf[6] = uint8_t(s.position);
    buf[7] = uint8_t(s.direction);
    buf[8] = uint8_t(s.wrap);
    buf[9] = uint8_t(s.justify);
    buf[10] = uint8_t(s.overflow_x);
    buf[11] = uint8_t(s.overflow_y);
    buf[12] = align(s.align_items);
    buf[13] = align(s.align_self);
    return at;
}

// The record of the plain style, written once.
struct PlainRecord {
    uint8_t bytes[kRecordBytes];
    std::size_t size;
    PlainRecord() : size(write_layout_style(plain_style(), bytes)) {}
};
} // namespace

const Style& layout_detail::plain_style() {
    static const Style s;
    return s;
}

void LayoutEngine::add_record(const Style& s) {
    static_assert(kLengths == 21);
    uint8_t buf[kRecordBytes];
    const uint8_t* bytes = buf;
    std::size_t at;
    if (&s == &plain_style()) {
        // The style of every text (and of other plain leaves), which never changes.
        static const PlainRecord plain;
        bytes = plain.bytes;
        at = plain.size;
    } else {
        at = write_layout_style(s, buf);
    }
    Record& r = records_.emplace_back();
    r.style_at = uint32_t(style_bytes_.size());
    r.style_size = uint16_t(at);
    style_bytes_.insert(style_bytes_.end(), bytes, bytes + at);
}

bool LayoutEngine::same_layout_style(LayoutId id) const {
    const Record& r = records_[id];
    const Record& pr = previous_records_[id];
    if (r.style_size != pr.style_size)
        return false;
    // Every record is at least its 14 bytes of masks and enums: compared eight bytes at a
    // time, the last eight overlapping the ones before, which costs less than a call to the
    // library's comparison for the few dozen bytes of a record.
    static_assert(kRecordHead >= 8);
    const uint8_t* a = &style_bytes_[r.style_at];
    const uint8_t* b = &previous_style_bytes_[pr.style_at];
    auto word = [](const uint8_t* p) {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    };
    const std::size_t n = r.style_size;
    for (std::size_t at = 0; at + 8 < n; at += 8)
        if (word(a + at) != word(b + at))
            return false;
    return word(a + n - 8) == word(b + n - 8);
}

// Whether node `id` of this frame, with `count` children and `measure`, is of the kind the
// frame before's was: as many children, a measure function (and a baseline one) or not,
// every question it was asked recorded, and the same layout style.
bool LayoutEngine::alike_previous(LayoutId id, uint32_t count, const Measurer& measure) const {
    const Node& p = previous_nodes_[id];
    return p.child_count == count && p.measured == bool(measure) &&
           p.answers_baseline == bool(measure.baseline) &&
           !(p.measured && previous_records_[id].calls_overflow) && same_layout_style(id);
}

LayoutEngine::MeasureCall* LayoutEngine::calls_of(Record& r) {
    if (r.calls_at == kNoCalls) {
        r.calls_at = uint32_t(calls_.size());
        calls_.resize(calls_.size() + kMeasureCalls);
    }
    return &calls_[r.calls_at];
}

LayoutEngine::Node::Node(const Style* s) : style(s) {
    const Edges<Length>& p = s->padding;
    uses_parent_width = fraction(s->width) || fraction(s->min_width) || fraction(s->max_width) ||
                        fraction(p.top) || fraction(p.right) || fraction(p.bottom) ||
                        fraction(p.left);
    uses_parent_height = fraction(s->height) || fraction(s->min_height) || fraction(s->max_height);
}

LayoutId LayoutEngine::add(const Style* style, const LayoutId* children, std::size_t count) {
    const LayoutId id = LayoutId(nodes_.size());
    add_record(*style);
    const uint32_t first = uint32_t(child_ids_.size());
    child_ids_.insert(child_ids_.end(), children, children + count);
    if (carry_over(id, style, Measurer{}, first, uint32_t(count)))
        return id;
    Node& n = nodes_.emplace_back(style);
    n.first_child = first;
    n.child_count = uint32_t(count);
    for (std::size_t i = 0; i < count; ++i)
        n.has_absolute_children |= nodes_[children[i]].style->position == Position::Absolute;
    return id;
}

LayoutId LayoutEngine::add_measured(const Style* style, MeasureFn measure, TextSystem* text) {
    if (!measure)
        return add_measured(style, Measurer{});
    KeptMeasure& kept = functions_.emplace_back(KeptMeasure{std::move(measure), text});
    return add_measured(style,
                        Measurer{[](void* f, std::optional<float> kw, std::optional<float> kh,
                                    float aw, float ah) {
                                     return static_cast<KeptMeasure*>(f)->fn(kw, kh, aw, ah);
                                 },
                                 &kept, text ? &LayoutEngine::watched_baseline : nullptr});
}

LayoutId LayoutEngine::add_measured(const Style* style, Measurer measure) {
    const LayoutId id = LayoutId(nodes_.size());
    add_record(*style);
    if (measure)
        measured_ids_.push_back(id);
    const uint32_t first = uint32_t(child_ids_.size());
    if (carry_over(id, style, measure, first, 0))
        return id;
    Node& n = nodes_.emplace_back(style);
    n.measure = measure;
    n.answers_baseline = bool(measure.baseline);
    n.first_child = first;
    return id;
}

// Nodes are added bottom-up, so a node's children have been judged before it. A measured
// node is asked the frame before's questions again at once, in the same order: it must
// answer alike, and it is left in the state the layout would leave it in.
bool LayoutEngine::carry_over(LayoutId id, const Style* style, Measurer measure, uint32_t first,
                              uint32_t count) {
    if (id >= previous_nodes_.size())
        return false;
    const Node& p = previous_nodes_[id];
    const Record& pr = previous_records_[id];
    if (!alike_previous(id, count, measure))
        return false;
    // The same children, each the frame before's itself.
    const LayoutId* kids = child_ids_.data() + first;
    const LayoutId* previous_kids = previous_child_ids_.data() + p.first_child;
    for (uint32_t i = 0; i < count; ++i)
        if (kids[i] != previous_kids[i] || !nodes_[kids[i]].unchanged)
            return false;
    if (pr.call_count && !answers_alike(measure, &previous_calls_[pr.calls_at], pr.call_count))
        return false;
    static_assert(std::is_trivially_copyable_v<Node>);
    // The frame before's node as it was left: its cached sizes, intrinsic widths, final
    // pass and placing, and what its style tells (the same style bytes, so the same). It is
    // copied whole, which costs less than building it and copying those parts one by one;
    // what belongs to this frame is set again.
    Node& n = nodes_.emplace_back(p);
    n.style = style;
    n.measure = measure;
    n.first_child = first;
    n.abs = {};
    n.unchanged = true;
    n.measured = false;
    n.computed_by = 0;
    // The questions stay recorded for the next frame, which may take the answers over too.
    if (pr.call_count)
        take_over_calls(id);
    return true;
}

// The questions stay recorded for the next frame, which may take the answers over too.
void LayoutEngine::take_over_calls(LayoutId id) {
    const Record& pr = previous_records_[id];
    if (pr.call_count == 0)
        return;
    Record& r = records_[id];
    r.call_count = pr.call_count;
    const MeasureCall* from = &previous_calls_[pr.calls_at];
    if (r.calls_at == kNoCalls) {
        // The frame before's room whole, in one copy: cheaper than clearing new room first.
        r.calls_at = uint32_t(calls_.size());
        calls_.insert(calls_.end(), from, from + kMeasureCalls);
        return;
    }
    std::copy(from, from + pr.call_count, &calls_[r.calls_at]);
}

// The frame before's final pass over an unchanged subtree, taken over as it was.
void LayoutEngine::take_over_subtree(LayoutId id) {
    Node& n = nodes_[id];
    const Node& p = previous_nodes_[id];
    n.pos = p.pos;
    n.size = p.size;
    n.content = p.content;
    for (uint32_t i = 0; i < n.child_count; ++i)
        take_over_subtree(child_ids_[n.first_child + i]);
}

// The layout is a function of the tree, its styles, what measured nodes answer and the
// arguments of compute(). When the same subtree was computed with the same arguments in the
// frame before and all of these are the same, its positions and sizes are taken over.
bool LayoutEngine::take_over_previous(const ComputeArgs& args) {
    uint32_t before = 0;
    for (uint32_t i = uint32_t(previous_computes_.size()); i-- > 0;)
        if (previous_computes_[i].root == args.root) {
            before = i + 1;
            break;
        }
    if (before == 0 || !(previous_computes_[before - 1] == args))
        return false;
    // A root that is the frame before's has a subtree that is all the frame before's. When
    // that frame placed each node once and this frame has placed none yet, the frame
    // before's compute placed all of that subtree and nothing of this frame is placed: the
    // walk below would find nothing to do.
    if (computes_.empty() && !previous_placed_twice_ && nodes_[args.root].unchanged &&
        previous_nodes_[args.root].computed_by == before)
        return true;
    walk_.clear();
    walk_.push_back(args.root);
    // The nodes the passes below have work for, in walk order: the tree's nodes are many and
    // mostly unchanged, and each pass over all of them would read every node again.
    pending_.clear();
    for (std::size_t k = 0; k < walk_.size(); ++k) {
        LayoutId id = walk_[k];
        if (id >= previous_nodes_.size())
            return false;
        const Node& n = nodes_[id];
        const Node& p = previous_nodes_[id];
        if (p.computed_by != before)
            return false;
        if (!(n.unchanged && n.computed_by == 0))
            pending_.push_back(id);
        // An unchanged node was compared with the frame before's when it was added.
        if (!n.unchanged) {
            if (!alike_previous(id, n.child_count, n.measure))
                return false;
            if (n.child_count &&
                std::memcmp(&child_ids_[n.first_child], &previous_child_ids_[p.first_child],
                            n.child_count * sizeof(LayoutId)) != 0)
                return false;
        }
        for (uint32_t i = 0; i < n.child_count; ++i)
            walk_.push_back(child_ids_[n.first_child + i]);
    }
    // Measured nodes are asked the same questions again, in the same order: they must
    // answer alike, and they end up in the state the full layout would leave them in.
    for (LayoutId id : pending_) {
        Node& n = nodes_[id];
        // An unchanged node has answered these questions already, when it was added.
        if (!n.measure || n.unchanged)
            continue;
        const Record& pr = previous_records_[id];
        if (pr.call_count &&
            !answers_alike(n.measure, &previous_calls_[pr.calls_at], pr.call_count))
            return false;
    }
    for (LayoutId id : pending_) {
        Node& n = nodes_[id];
        // An unchanged node took these over when it was added, and keeps them until a
        // compute() of this frame places it (the walk left those out).
        const Node& p = previous_nodes_[id];
        n.pos = p.pos;
        n.size = p.size;
        n.content = p.content;
        take_over_calls(id);
    }
    return true;
}

void LayoutEngine::compute(LayoutId root, Size available, float rem, Point origin, bool fill_width,
                           bool fill_height) {
    if (rem != rem_)
        // Carried-over answers were given at another rem.
        for (Node& n : nodes_) {
            n.unchanged = n.has_performed = false;
            n.cached = 0;
            n.min_content = n.max_content = -1;
        }
    rem_ = rem;
    ++generation_;
    if (!baseline_memos_.empty())
        baseline_memos_.clear();
    ComputeArgs args{root, available, rem, origin, fill_width, fill_height};
    bool taken = take_over_previous(args);
    computes_.push_back(args);
    if (taken) {
        finish(root, origin);
        return;
    }
    Node& n = nodes_[root];
    std::optional<float> kw = fill_width && n.style->width.is_auto()
                                  ? std::optional<float>(available.width)
                                  : std::nullopt;
    std::optional<float> kh = fill_height && n.style->height.is_auto()
                                  ? std::optional<float>(available.height)
                                  : std::nullopt;
    compute_node(root, kw, kh, available.width, available.height, available.width, available.height,
                 true, true);
    nodes_[root].pos = {};
    finish(root, origin);
}

void LayoutEngine::finish(LayoutId id, Point parent_abs) {
    Node& n = nodes_[id];
    placed_twice_ |= n.computed_by != 0;
    n.abs = parent_abs + n.pos;
    n.computed_by = uint32_t(computes_.size());
    for (uint32_t i = 0; i < n.child_count; ++i)
        finish(child_ids_[n.first_child + i], n.abs);
}

Size LayoutEngine::measure(LayoutId id, std::optional<float> iw, std::optional<float> ih, float aw,
                           float ah) {
    Node& n = nodes_[id];
    Size m = n.measure(iw, ih, aw, ah);
    record_call(records_[id], {key_of(iw), key_of(ih), aw, ah, m.width, m.height});
    return m;
}

void LayoutEngine::record_call(Record& r, const MeasureCall& call) {
    if (r.call_count < kMeasureCalls)
        calls_of(r)[r.call_count++] = call;
    else
        r.calls_overflow = true;
}

// A row may ask the same baseline in its measuring and its placing pass: a question
// recorded already (this frame's, or the frame before's taken over) is answered from the
// record, so that the few questions a node keeps stay for its sizes.
std::optional<float> LayoutEngine::measure_baseline(LayoutId id, float iw,
                                                    std::optional<float> ih) {
    Record& r = records_[id];
    const float kh = key_of(ih);
    if (r.calls_at != kNoCalls)
        for (int i = 0; i < r.call_count; ++i) {
            const MeasureCall& c = calls_[r.calls_at + i];
            if (asks_baseline(c.aw) && same_bits(c.iw, iw) && same_bits(c.ih, kh))
                return value_of(c.out_w);
        }
    const Measurer& m = nodes_[id].measure;
    const float b = baseline_key(m.baseline(m.context, iw, ih));
    record_call(r, {iw, kh, kBaselineQuestion, 0, b, 0});
    return value_of(b);
}

bool LayoutEngine::answers_alike(const Measurer& measure, const MeasureCall* calls, int count) {
    for (int i = 0; i < count; ++i) {
        const MeasureCall& c = calls[i];
        if (asks_baseline(c.aw)) {
            // A node asked for its baseline answers baselines still (alike_previous).
            if (!same_bits(baseline_key(measure.baseline(measure.context, c.iw, value_of(c.ih))),
                           c.out_w))
                return false;
        } else if (!(measure(value_of(c.iw), value_of(c.ih), c.aw, c.ah) == c.out())) {
            return false;
        }
    }
    return true;
}

Size LayoutEngine::compute_node(LayoutId id, std::optional<float> kw, std::optional<float> kh,
                                float aw, float ah, std::optional<float> pw,
                                std::optional<float> ph, bool perform, bool kh_definite,
                                bool content_height) {
    Node& n = nodes_[id];
    // Known sizes are taken as they are (below): nothing in the content can change them.
    if (!perform && kw && kh)
        return {*kw, *kh};
    // The parent's extents reach this node only through its own fractional lengths: keying
    // the cache on them otherwise would miss answers that are the same. (Assigned an empty
    // value rather than reset(): GCC then takes a dropped extent as possibly read unset.)
    if (!n.uses_parent_width)
        pw = {};
    if (!n.uses_parent_height)
        ph = {};
    const Style& s = *n.style;
    const float rem = rem_;
    auto res = [&](const Length& l, std::optional<float> whole) { return l.resolve(whole, rem); };
    std::optional<float> own_w = kw ? kw : res(s.width, pw);
    std::optional<float> own_h = kh ? kh : content_height ? std::nullopt : res(s.height, ph);
    // A height of its own is definite; a known one only when the parent says so.
    bool h_definite = kh ? kh_definite : own_h.has_value();
    // The available space only matters along an axis whose size is not known, and the
    // available height never does: an auto height is the content's.
    if (own_w)
        aw = 0;
    ah = 0;
    const bool leaf = n.child_count == 0 && !n.measure;
    const CacheKey key{key_of(kw),
                       key_of(kh),
                       aw,
                       ah,
                       key_of(pw),
                       key_of(ph),
                       content_height      ? 2.f
                       : kh && kh_definite ? 1.f
                                           : 0.f};
    if (!perform && !leaf)
        for (int i = 0; i < n.cached; ++i) {
            auto& c = n.cache[i];
            if (std::memcmp(&c.key, &key, sizeof key) == 0)
                return c.size;
        }
    if (perform && n.unchanged && n.has_performed &&
        std::memcmp(&n.performed, &key, sizeof key) == 0) {
        take_over_subtree(id);
        return n.size;
    }
    Edges<float> pad = resolve_padding(s, pw, rem);
    Edges<float> border = s.border_widths;
    float pbw = pad.left + pad.right + border.left + border.right;
    float pbh = pad.top + pad.bottom + border.top + border.bottom;
    // A box is never smaller than its padding and border.
    float min_w = std::max(res(s.min_width, pw).value_or(0), pbw);
    float max_w = res(s.max_width, pw).value_or(kInf);
    float min_h = std::max(content_height ? 0 : res(s.min_height, ph).value_or(0), pbh);
    float max_h = content_height ? kInf : res(s.max_height, ph).value_or(kInf);
    if (own_w && !kw)
        own_w = clamp_min_max(*own_w, min_w, max_w);
    if (own_h && !kh)
        own_h = clamp_min_max(*own_h, min_h, max_h);
    // An auto width fits the content into the available space: no less than its min-content
    // and no more than its max-content width.
    if (!own_w) {
        float extra = pw ? -percent_padding_gap(id, *pw) : 0;
        float w = leaf ? pbw
                       : std::min(intrinsic_width(id, true) + extra,
                                  std::max(intrinsic_width(id, false) + extra, aw));
        own_w = clamp_min_max(w, min_w, max_w);
    }
    if (leaf) {
        Size out{*own_w, own_h ? *own_h : clamp_min_max(pbh, min_h, max_h)};
        if (perform) {
            n.size = out;
            n.content = {pad.left + pad.right, pad.top + pad.bottom};
        }
        return out;
    }

    Size out;
    if (n.measure) {
        float iw = std::max(0.f, *own_w - pbw);
        std::optional<float> ih =
            own_h ? std::optional<float>(std::max(0.f, *own_h - pbh)) : std::nullopt;
        Size m = measure(id, iw, ih, iw, ih ? *ih : kInf);
        out.width = *own_w;
        out.height = own_h ? *own_h : clamp_min_max(m.height + pbh, min_h, max_h);
        if (perform)
            nodes_[id].content = m;
    } else {
        out = layout_flex(id, *own_w, own_h, h_definite, perform, pad, border, !content_height);
        out.width = *own_w;
        if (!own_h)
            out.height = clamp_min_max(out.height, min_h, max_h);
        if (perform && nodes_[id].has_absolute_children)
            place_absolute(id, out, pad, border);
    }
    Node& nn = nodes_[id];
    if (perform) {
        nn.size = out;
        nn.performed = key;
        nn.has_performed = true;
    }
    // The final pass gives the same size a measurement would: keep it for later questions too.
    nn.cache[nn.next_slot] = {key, out};
    nn.next_slot = uint8_t((nn.next_slot + 1) % 3);
    nn.cached = uint8_t(std::min<int>(nn.cached + 1, 3));
    return out;
}

// Absolutely positioned children: placed in the parent's padding box by their insets, or
// where they would stand as the container's sole flex item when an axis has none.
void LayoutEngine::place_absolute(LayoutId id, Size size, Edges<float> pad, Edges<float> border) {
    const float rem = rem_;
    float cbw = std::max(0.f, size.width - border.left - border.right);
    float cbh = std::max(0.f, size.height - border.top - border.bottom);
    const Style& ps = *nodes_[id].style;
    const bool row = !ps.is_column();
    const bool reverse =
        ps.display == Display::Flex &&
        (ps.direction == FlexDirection::RowReverse || ps.direction == FlexDirection::ColumnReverse);
    float inner_w = std::max(0.f, cbw - pad.left - pad.right);
    float inner_h = std::max(0.f, cbh - pad.top - pad.bottom);
    for (uint32_t i = 0; i < nodes_[id].child_count; ++i) {
        LayoutId cid = child_ids_[nodes_[id].first_child + i];
        const Style& cs = *nodes_[cid].style;
        if (cs.position != Position::Absolute || cs.display == Display::None)
            continue;
        auto r = [&](const Length& l, float whole) { return l.resolve(whole, rem); };
        auto left = r(cs.inset.left, cbw), right = r(cs.inset.right, cbw);
        auto top = r(cs.inset.top, cbh), bottom = r(cs.inset.bottom, cbh);
        float ml = r(cs.margin.left, cbw).value_or(0), mr = r(cs.margin.right, cbw).value_or(0);
        float mt = r(cs.margin.top, cbw).value_or(0), mb = r(cs.margin.bottom, cbw).value_or(0);
        Edges<float> cpad = resolve_padding(cs, cbw, rem);
        float pbw = cpad.left + cpad.right + cs.border_widths.left + cs.border_widths.right;
        float pbh = cpad.top + cpad.bottom + cs.border_widths.top + cs.border_widths.bottom;
        float min_w = std::max(r(cs.min_width, cbw).value_or(0), pbw);
        float max_w = r(cs.max_width, cbw).value_or(kInf);
        float min_h = std::max(r(cs.min_height, cbh).value_or(0), pbh);
        float max_h = r(cs.max_height, cbh).value_or(kInf);
        std::optional<float> w = r(cs.width, cbw), h = r(cs.height, cbh);
        // With both insets an auto size fills the space between them, unless an alignment
        // of its own asks for the content's size within that space.
        const bool self_aligned = cs.align_self && *cs.align_self != Align::Stretch;
        // align-self aligns an absolute box vertically, whatever the container's direction.
        const bool align_x = false, align_y = self_aligned;
        if (!w && left && right && !align_x)
            w = std::max(0.f, cbw - *left - *right - ml - mr);
        if (w)
            w = clamp_min_max(*w, min_w, max_w);
        bool h_definite = h || (top && bottom && !align_y);
        if (!h && top && bottom && !align_y)
            h = std::max(0.f, cbh - *top - *bottom - mt - mb);
        if (h)
            h = clamp_min_max(*h, min_h, max_h);
        float avail_w = std::max(0.f, cbw - left.value_or(0) - right.value_or(0) - ml - mr);
        Size sz = compute_node(cid, w, h, avail_w, cbh, cbw, cbh, false, h_definite);
        sz =
            compute_node(cid, sz.width, sz.height, sz.width, sz.height, cbw, cbh, true, h_definite);
        // The static position along an axis: the sole item's place in the content box.
        auto place = [](int where, float start, float space, float m0, float m1, float extent) {
            if (where == 0)
                return start + m0;
            if (where == 2)
                return start + space - m1 - extent;
            return start + m0 + (space - m0 - m1 - extent) / 2;
        };
        int main_where = 0; // 0 start, 1 centre, 2 end
        switch (ps.justify) {
        case Justify::End:
            main_where = 2;
            break;
        case Justify::Center:
        case Justify::SpaceAround:
        case Justify::SpaceEvenly:
            main_where = 1;
            break;
        default:
            break;
        }
        if (reverse && main_where != 1)
            main_where = 2 - main_where;
        Align a = ps.display == Display::Block
                      ? cs.align_self.value_or(Align::Stretch)
                      : cs.align_self.value_or(ps.align_items.value_or(Align::Stretch));
        int cross_where = a == Align::End ? 2 : a == Align::Center ? 1 : 0;
        int where_x = row ? main_where : cross_where, where_y = row ? cross_where : main_where;
        int self_where = a == Align::End ? 2 : a == Align::Center ? 1 : 0;
        // Between two insets: auto margins share what is left, or the box's own alignment
        // places it. Insets that cross leave no room, at the start inset. A box that overflows
        // that space vertically and has an alignment of its own (any align-self) is shifted to
        // stay within the smallest range holding both the containing block (cb0 .. cb1) and
        // the insets' space, or put at its start where it does not fit even there. Otherwise
        // (and always horizontally) it overflows at the end.
        auto between = [&](float start, float end, float m0, float m1, bool auto0, bool auto1,
                           bool aligned, bool shift, int where, float extent, float cb0,
                           float cb1, bool vertical) {
            end = std::max(end, start);
            float lo = std::min(cb0, start), hi = std::max(cb1, end);
            float free = end - start - m0 - m1 - extent;
            // Vertically auto margins take what is left even when it is negative; horizontally
            // they are held at zero then.
            if (auto0 && auto1)
                return start + (vertical ? free : std::max(free, 0.f)) / 2;
            if (auto0)
                return start + (vertical ? free : std::max(free, 0.f));
            float pos = aligned ? place(where, start, end - start, m0, m1, extent) : start + m0;
            if (free < 0 && shift)
                pos = std::max(lo + m0, std::min(pos, hi - m1 - extent));
            return pos;
        };
        float x, y;
        if (left && right)
            x = between(border.left + *left, size.width - border.right - *right, ml, mr,
                        cs.margin.left.is_auto(), cs.margin.right.is_auto(), align_x, false, where_x,
                        sz.width, border.left, size.width - border.right, false);
        else
            x = left    ? border.left + *left + ml
                : right ? size.width - border.right - *right - mr - sz.width
                        : place(where_x, border.left + pad.left, inner_w, ml, mr, sz.width);
        if (top && bottom)
            y = between(border.top + *top, size.height - border.bottom - *bottom, mt, mb,
                        cs.margin.top.is_auto(), cs.margin.bottom.is_auto(), align_y,
                        cs.align_self.has_value(), self_where,
                        sz.height, border.top, size.height - border.bottom, true);
        else
            y = top      ? border.top + *top + mt
                : bottom ? size.height - border.bottom - *bottom - mb - sz.height
                         : place(where_y, border.top + pad.top, inner_h, mt, mb, sz.height);
        nodes_[cid].pos = {x, y};
    }
}

} // namespace gui
