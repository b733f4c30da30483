#pragma once
// CSS flexible box layout: nodes are added bottom-up while elements request layout,
// then computed from the root. Positions are absolute (window coordinates) after
// compute(). Sizes are border-box sizes, as with `box-sizing: border-box`.
#include "gui/element.hpp"
#include "gui/style.hpp"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace gui {

class LayoutEngine {
public:
    // A measured node answers with its content size given a known inner width and height
    // (either may be absent) and the space available. An available width of 0 without a
    // known width asks for its min-content width, an infinite one for its max-content width.
    using MeasureFn = std::function<Size(std::optional<float>, std::optional<float>, float, float)>;
    // A measured node that holds text also answers with its first baseline when laid out at
    // a known inner width and height, from the top of its content; nothing where it has none
    // (a picture). Asked only by rows that align their items on baselines.
    using BaselineFn = std::optional<float> (*)(void*, float, std::optional<float>);
    // The same as a plain function and its context, kept in the node as it is.
    struct Measurer {
        Size (*fn)(void*, std::optional<float>, std::optional<float>, float, float) = nullptr;
        void* context = nullptr;
        BaselineFn baseline = nullptr; // none: the node has no baseline
        explicit operator bool() const { return fn != nullptr; }
        Size operator()(std::optional<float> kw, std::optional<float> kh, float aw,
                        float ah) const {
            return fn(context, kw, kh, aw, ah);
        }
    };

    LayoutEngine();
    ~LayoutEngine();
    void clear();
    LayoutId add(const Style* style, const LayoutId* children, std::size_t count);
    // With `text`, the node's baseline is that of the first paragraph `measure` lays out
    // through it (elements that lay their text out themselves); without, it has none.
    LayoutId add_measured(const Style* style, MeasureFn measure, TextSystem* text = nullptr);
    LayoutId add_measured(const Style* style, Measurer measure);
    // `fill_width` / `fill_height` give an auto-sized root the whole available extent.
    void compute(LayoutId root, Size available, float rem, Point origin = {},
                 bool fill_width = true, bool fill_height = true);
    Bounds bounds(LayoutId id) const { return {nodes_[id].abs, nodes_[id].size}; }
    Size content_size(LayoutId id) const { return nodes_[id].content; }
    const Style* style(LayoutId id) const { return id < nodes_.size() ? nodes_[id].style : nullptr; }
    std::size_t node_count() const { return nodes_.size(); }

private:
    // The question a size answers: known width and height, available space and the
    // parent's extents (an absent one is kAbsent). Compared bit for bit.
    struct CacheKey {
        float kw, kh, aw, ah, pw, ph, kh_definite;
    };
    struct CacheEntry {
        CacheKey key;
        Size size;
    };
    // A question put to a measured node (absent sizes as kAbsent) and its answer,
    // replayed to see whether a frame's layout can be taken over as it is.
    // Plain floats, left unset by a new record: only the calls made are written.
    struct MeasureCall {
        float iw, ih, aw, ah;
        float out_w, out_h;
        Size out() const { return {out_w, out_h}; }
    };
    static constexpr int kMeasureCalls = 6;
    struct Node {
        explicit Node(const Style* s);
        const Style* style;
        uint32_t first_child = 0, child_count = 0;
        Measurer measure;
        Point pos; // relative to the parent's border box
        Point abs;
        Size size;
        Size content; // extent of the children, for scrolling
        CacheEntry cache[3];
        // Content-based min-content and max-content widths of the border box, once a frame.
        float min_content = -1, max_content = -1;
        uint8_t cached = 0, next_slot = 0;
        // Whether its own lengths resolve against the parent's width / height.
        bool uses_parent_width = false, uses_parent_height = false;
        bool has_absolute_children = false;
        // Its subtree is the frame before's, answering alike: sizes it gave then hold, and
        // its last final pass (`performed`) can be taken over when asked again.
        bool unchanged = false;
        bool has_performed = false;
        CacheKey performed{};
        bool measured = false;    // had a measure function, dropped when the frame ended
        bool answers_baseline = false; // its measure function came with a baseline one
        uint32_t computed_by = 0; // the compute() of the frame that placed it last
    };
    // What only the next frame's take-over reads, kept apart so that the layout itself walks
    // smaller nodes. The node's layout style and its questions live in flat lists of their
    // own (below): a record stays a few bytes, and a frame of thousands of nodes writes and
    // reads little more than the styles differ from the defaults.
    static constexpr uint32_t kNoCalls = ~uint32_t(0);
    struct Record {
        uint32_t style_at = 0; // its layout style in style_bytes_
        uint16_t style_size = 0;
        uint8_t call_count = 0;
        bool calls_overflow = false;
        uint32_t calls_at = kNoCalls; // its kMeasureCalls questions in calls_, once asked any
    };
    // Appends the record of a node with `style`, its layout style written out.
    void add_record(const Style& style);
    bool same_layout_style(LayoutId id) const;
    bool alike_previous(LayoutId id, uint32_t count, const Measurer& measure) const;
    void record_call(Record& r, const MeasureCall& call);
    // Room for the questions of this frame's record `r`.
    MeasureCall* calls_of(Record& r);
    void take_over_calls(LayoutId id);
    static constexpr int kLengths = 21; // lengths in a layout style
    struct Scratch;
    struct FlexPass;
    // The border-box size of a node whose width and height are known (kw, kh) or not, in
    // `aw` × `ah` of available space, with `pw` × `ph` the containing block for its
    // percentages (an absent ph: an indefinite height). `kh_definite` tells whether a known
    // height counts as definite for the percentages of its children. `perform` places the
    // subtree; otherwise the size is only measured. `content_height` measures the height
    // of the content alone, as if the node's own height were auto.
    Size compute_node(LayoutId id, std::optional<float> kw, std::optional<float> kh, float aw,
                      float ah, std::optional<float> pw, std::optional<float> ph, bool perform,
                      bool kh_definite = true, bool content_height = false);
    // The flex layout of a container whose border-box width is known.
    // `height_limits` applies its own min and max height to an auto height.
    // `lines_extent`, when given, receives the width of a column's lines side by side: the
    // widest max-content contribution of each line and the gaps between.
    // `first_baseline`, when given, receives the container's first baseline (see baseline()).
    Size layout_flex(LayoutId id, float own_w, std::optional<float> own_h, bool h_definite,
                     bool perform, Edges<float> pad, Edges<float> border, bool height_limits,
                     float* lines_extent = nullptr,
                     std::optional<float>* first_baseline = nullptr);
    // The first baseline of a node placed at the border-box size `kw` × `kh` (with the
    // arguments compute_node places it with), from the top of its border box: a text's first
    // line's, a container's first in-flow child's that has one, where that child stands.
    // Nothing for a node with no text (a picture, an empty box).
    std::optional<float> baseline(LayoutId id, float kw, float kh, std::optional<float> pw,
                                  std::optional<float> ph, bool kh_definite);
    // A container's last baseline answer in a compute() (baseline_memos_).
    struct BaselineQuestion {
        float kw = 0, kh = 0;
        std::optional<float> pw, ph;
        bool kh_definite = false;
        friend bool operator==(const BaselineQuestion&, const BaselineQuestion&) = default;
    };
    struct BaselineMemo {
        BaselineQuestion question;
        std::optional<float> answer;
    };
    void place_absolute(LayoutId id, Size parent_size, Edges<float> pad, Edges<float> border);
    // Intrinsic widths (layout_intrinsic.cpp): the content-based width of the border box, and
    // the outer width a node contributes to its parent's intrinsic width.
    float intrinsic_width(LayoutId id, bool max_content);
    float width_contribution(LayoutId id, bool max_content);
    float items_intrinsic_width(LayoutId id, bool max_content);
    // The max-content width of the content of a wrapping column (below), at a border-box
    // height of `height` in place of its own when given.
    float column_wrap_width(LayoutId id, float widest, std::optional<float> height = {});
    float stretched_column_wrap_width(LayoutId id, float height);
    // What percentage padding, unknown while sizing intrinsically, adds once the containing
    // block's width is known (as a negative amount, to subtract).
    float percent_padding_gap(LayoutId id, float cb_width) const;
    Size measure(LayoutId id, std::optional<float> iw, std::optional<float> ih, float aw, float ah);
    // A measured node's baseline answer, asked and recorded as its measurements are.
    std::optional<float> measure_baseline(LayoutId id, float iw, std::optional<float> ih);
    // Whether `measure` gives the answers recorded in `calls` again, asked in the same order.
    static bool answers_alike(const Measurer& measure, const MeasureCall* calls, int count);
    void finish(LayoutId id, Point parent_abs);

    // The arguments of one compute() in a frame.
    struct ComputeArgs {
        LayoutId root;
        Size available;
        float rem;
        Point origin;
        bool fill_width, fill_height;
        friend bool operator==(const ComputeArgs&, const ComputeArgs&) = default;
    };
    bool take_over_previous(const ComputeArgs& args);
    // Whether node `id`, about to be added with these style, measure function and children,
    // is the frame before's (see Node::unchanged); adds it with the answers taken over if so.
    bool carry_over(LayoutId id, const Style* style, Measurer measure, uint32_t first_child,
                    uint32_t child_count);
    void take_over_subtree(LayoutId id);

    std::vector<Node> nodes_;
    std::vector<Record> records_; // by node
    // The parts of the nodes' styles the layout reads, in a flat form compared byte for byte
    // with the next frame's (see add_record).
    std::vector<uint8_t> style_bytes_, previous_style_bytes_;
    std::vector<MeasureCall> calls_, previous_calls_;
    std::vector<LayoutId> child_ids_;
    // This frame's measure functions given as std::function, which their nodes point to,
    // with the text system their baselines are watched in, if any.
    struct KeptMeasure {
        MeasureFn fn;
        TextSystem* text = nullptr;
    };
    static std::optional<float> watched_baseline(void* kept, float iw, std::optional<float> ih);
    std::deque<KeptMeasure> functions_;
    // This frame's nodes with a measure function, so that the frame's end finds them
    // without reading every node.
    std::vector<LayoutId> measured_ids_;
    // The frame before, to take its layout over where nothing it depends on changed.
    std::vector<Node> previous_nodes_;
    std::vector<Record> previous_records_;
    std::vector<LayoutId> previous_child_ids_;
    std::vector<ComputeArgs> computes_, previous_computes_;
    // Whether a compute() of the frame placed a node that an earlier one had placed (of this
    // frame, and of the frame before).
    bool placed_twice_ = false, previous_placed_twice_ = false;
    std::vector<LayoutId> walk_;
    std::vector<LayoutId> pending_; // the nodes of a take-over's walk that it has work for
    // By container: its item and line lists, kept between calls and frames, and what its
    // last measuring pass settled, which its placing pass may take over (layout_flex.cpp).
    std::vector<Scratch*> scratch_;
    // Where the scratch lives, a block of several containers' at a time; a block is never
    // moved, so a pass's scratch stays where it is while nested passes take theirs.
    std::vector<std::unique_ptr<Scratch[]>> scratch_blocks_;
    std::size_t scratch_block_used_ = 0;
    Scratch& scratch_of(LayoutId id);
    // The baseline answers of this compute()'s containers, by node: a row asks its items' in
    // each pass, and each asks its first child's. Kept apart, as few containers are asked.
    std::unordered_map<LayoutId, BaselineMemo> baseline_memos_;
    // Moves on with every frame and compute(): a kept pass of an earlier one is stale.
    uint64_t generation_ = 1;
    float rem_ = 16;
};

} // namespace gui
