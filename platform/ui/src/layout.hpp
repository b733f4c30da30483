#pragma once
// Our flexbox: nodes are added bottom-up while elements request layout, then
// computed from the root. Positions are absolute (window coordinates) after
// compute().
#include "ui/element.hpp"
#include "ui/style.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

class LayoutEngine {
public:
    using MeasureFn = std::function<Size(std::optional<float>, std::optional<float>, float, float)>;

    LayoutEngine();
    ~LayoutEngine();
    void clear();
    LayoutId add(const Style *style, const LayoutId *children, std::size_t count);
    LayoutId add_measured(const Style *style, MeasureFn measure);
    // `fill_width` / `fill_height` give an auto-sized root the whole available extent.
    void compute(LayoutId root, Size available, float rem, Point origin = {},
                 bool fill_width = true, bool fill_height = true);
    Bounds bounds(LayoutId id) const { return {nodes_[id].abs, nodes_[id].size}; }
    Size content_size(LayoutId id) const { return nodes_[id].content; }
    std::size_t node_count() const { return nodes_.size(); }

private:
    // The question a size answers: known width and height, available space and the
    // parent's extents (an absent one is kAbsent). Compared bit for bit.
    struct CacheKey {
        float kw, kh, aw, ah, pw, ph;
    };
    struct CacheEntry {
        CacheKey key;
        Size size;
    };
    struct Node {
        const Style *style;
        uint32_t first_child = 0, child_count = 0;
        MeasureFn measure;
        Point pos; // relative to the parent's border box
        Point abs;
        Size size;
        Size content; // extent of the children, for scrolling
        CacheEntry cache[3];
        uint8_t cached = 0, next_slot = 0;
        // Whether its own lengths resolve against the parent's width / height.
        bool uses_parent_width = false, uses_parent_height = false;
        bool has_absolute_children = false;
        void set_style(const Style *s);
    };
    struct Scratch;
    Size compute_node(LayoutId id, std::optional<float> kw, std::optional<float> kh, float aw,
                      float ah, std::optional<float> pw, std::optional<float> ph, bool perform);
    Size layout_flex(Node &n, LayoutId id, std::optional<float> own_w, std::optional<float> own_h,
                     float aw, float ah, bool perform, Edges<float> pad, Edges<float> border);
    void place_absolute(LayoutId id, Size parent_size, Edges<float> border);
    void finish(LayoutId id, Point parent_abs);

    std::vector<Node> nodes_;
    std::vector<LayoutId> child_ids_;
    // Item and line lists kept between calls and frames, one set per level of nesting.
    std::vector<std::unique_ptr<Scratch>> scratch_;
    std::size_t depth_ = 0;
    float rem_ = 16;
};

} // namespace ui
