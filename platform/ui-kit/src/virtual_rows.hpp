/*
 * Builds and draws the visible slice of a long list from precomputed row offsets. prepaint settles
 * the scroll offset, finds the slice by binary search, asks the render callback for it and places
 * what comes back; paint then draws those same elements, so it has to follow prepaint. The scroll
 * position lives in the handle's state, which the wheel handler changes before it asks for a
 * redraw.
 */
#pragma once
// What the kit's long lists share: rows of their own heights inside a scroll
// area, of which only those in view are built.
#include <gui/any_element.hpp>
#include <gui/element.hpp>
#include <gui/handles.hpp>
#include <gui/styled.hpp>
#include <gui/window.hpp>

#include <algorithm>
#include <functional>
#include <vector>

namespace kit::detail {

// Rows of their own heights, given by their tops (one more than rows: the
// last is the end); only the rows in view are built, inside a scroll area.
class VirtualRows : public gui::Element, public gui::Styled<VirtualRows> {
public:
    using Render =
        std::function<std::vector<gui::AnyElement>(std::size_t, std::size_t, gui::Window&, gui::App&)>;
    // tops must ascend, as it is searched by halves, and hold at least one value, since prepaint
    // subtracts one from its size; an empty list is {0}.
    VirtualRows(gui::ElementId id, std::vector<float> tops, Render render, gui::ScrollHandle scroll)
        : id_(std::move(id)), tops_(std::move(tops)), render_(std::move(render)),
          scroll_(std::move(scroll)) {}
    gui::Style& style() { return style_; }
    const gui::ElementId* element_id() const override { return &id_; }

    gui::LayoutId request_layout(gui::Window& window, gui::App&) override {
        // Set at layout time, so it overrides whatever a caller put into style().
        style_.overflow_y = gui::Overflow::Scroll;
        return window.request_layout(style_, {});
    }

    void prepaint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        auto state = scroll_.state();
        std::size_t count = tops_.size() - 1;
        float height = bounds.size.height;
        // Content shorter than the view gives 0, not a negative limit, which keeps the clamp
        // bounds below in order.
        state->max = {0, std::max(0.f, tops_.back() - height)};
        state->bounds = bounds;
        // Scrolls just far enough: with tops {0, 20, 50, 90}, a height of 50 and offset 0, row 2
        // ends at 90, so the offset becomes -40. A row already in view moves nothing.
        if (state->reveal && *state->reveal < count) {
            float top = tops_[*state->reveal], bottom = tops_[*state->reveal + 1];
            if (top + state->offset.y < 0)
                state->offset.y = -top;
            else if (bottom + state->offset.y > height)
                state->offset.y = -(bottom - height);
        }
        // A request is served once; if it stayed, the next prepaint would pull the reader back to
        // the row.
        state->reveal.reset();
        state->offset.y = std::clamp(state->offset.y, -state->max.y, 0.f);
        float from = -state->offset.y;
        // The first row ending below the top edge, up to the first starting past the bottom.
        first_ = std::size_t(std::upper_bound(tops_.begin() + 1, tops_.end(), from) -
                             (tops_.begin() + 1));
        // With tops {0, 20, 50, 90}, a height of 30 and from 20, first_ is 1 and last is 2: a row
        // that merely touches an edge is left out.
        std::size_t last = std::size_t(
            std::lower_bound(tops_.begin(), tops_.end() - 1, from + height) - tops_.begin());
        first_ = std::min(first_, count);
        last = std::max(first_, std::min(last, count));
        hitbox_ = window.insert_hitbox(bounds);
        window.push_content_mask(bounds);
        window.push_hitbox_parent(hitbox_);
        std::size_t area = window.begin_scroll_area(state, hitbox_, height);
        rows_ = render_(first_, last, window, app);
        // The key uses the row number plus one, since a factor of 0 would leave the parent's key
        // unchanged for row 0. tops_[row + 1] is read as well, so render_ must not return rows
        // past the end.
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            std::size_t row = first_ + i;
            gui::Point origin{bounds.origin.x, bounds.origin.y + state->offset.y + tops_[row]};
            // Each row keeps its state under its own index.
            window.push_key(window.current_key() ^ ((row + 1) * 0x9E3779B97F4A7C15ull));
            rows_[i].draw_at(origin, {bounds.size.width, tops_[row + 1] - tops_[row]}, window, app,
                             true, true);
            window.pop_element_key();
        }
        window.end_scroll_area(area);
        window.pop_hitbox_parent();
        window.pop_content_mask();
        gui::HitboxId hb = hitbox_;
        window.on_mouse_event<gui::ScrollWheelEvent>([state, hb](const gui::ScrollWheelEvent& e,
                                                                gui::DispatchPhase p, gui::Window& w,
                                                                gui::App&) {
            if (p != gui::DispatchPhase::Bubble || !w.is_hovered(hb))
                return;
            float next =
                std::clamp(state->offset.y + e.delta.pixels(w.line_height()).y, -state->max.y, 0.f);
            // At either end of the range the event is left to travel on, so an enclosing area can
            // still take it.
            if (next == state->offset.y)
                return;
            state->offset.y = next;
            w.refresh();
            w.stop_propagation();
        });
    }

    void paint(gui::Bounds bounds, gui::Window& window, gui::App& app) override {
        auto inspect = window.begin_inspect(id_, bounds, style_);
        window.push_content_mask(bounds);
        for (auto& r : rows_)
            r.paint(window, app);
        window.pop_content_mask();
        window.end_inspect(inspect);
    }

private:
    gui::ElementId id_;
    std::vector<float> tops_;
    Render render_;
    gui::ScrollHandle scroll_;
    gui::Style style_;
    std::vector<gui::AnyElement> rows_;
    std::size_t first_ = 0;
    gui::HitboxId hitbox_ = 0;
};

} // namespace kit::detail
