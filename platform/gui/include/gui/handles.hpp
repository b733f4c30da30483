#pragma once
// Handles views keep to name focusable and scrolling elements across frames.
#include "gui/forward.hpp"
#include "gui/geometry.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace gui {

// Focus handles name focusable elements; copies share one identity.
class FocusHandle {
public:
    FocusHandle();
    uint64_t id() const { return state_->id; }
    FocusHandle &tab_index(int index) {
        state_->tab_index = index;
        return *this;
    }
    FocusHandle &tab_stop(bool stop) {
        state_->tab_stop = stop;
        return *this;
    }
    int get_tab_index() const { return state_->tab_index; }
    bool is_tab_stop() const { return state_->tab_stop; }
    bool is_focused(const Window &window) const;
    bool contains_focused(const Window &window) const;
    void focus(Window &window) const;
    friend bool operator==(const FocusHandle &a, const FocusHandle &b) { return a.id() == b.id(); }

private:
    struct State {
        uint64_t id;
        int tab_index = 0;
        bool tab_stop = true;
    };
    std::shared_ptr<State> state_;
};

// Scroll position of a scrolling element, readable and settable by views.
class ScrollHandle {
public:
    ScrollHandle();
    Point offset() const { return state_->offset; } // <= 0: content moves up and left
    void set_offset(Point p) const { state_->offset = p; }
    Point max_offset() const { return state_->max; } // positive extents
    Bounds bounds() const { return state_->bounds; }
    // Scroll to the end of the content at the next layout.
    void scroll_to_bottom() const { state_->to_bottom = true; }
    // For scroll containers: bring child `index` into view at the next layout.
    void scroll_to_item(std::size_t index) const {
        state_->reveal = index;
        state_->reveal_at_top = false;
    }
    // The same, with the child's top edge at the top of the view as far as
    // the content reaches.
    void scroll_item_to_top(std::size_t index) const {
        state_->reveal = index;
        state_->reveal_at_top = true;
    }
    bool at_bottom() const { return -state_->offset.y >= state_->max.y - 0.5f; }

    struct State {
        Point offset;
        Point max;
        Bounds bounds;
        bool to_bottom = false;
        std::optional<std::size_t> reveal;
        bool reveal_at_top = false;
        std::vector<Bounds> children;
        bool follow_end = false;
    };
    std::shared_ptr<State> state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

} // namespace gui
