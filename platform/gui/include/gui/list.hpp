/*
 * Declares a list element that is given a row count and a callback, and asks the callback for the
 * rows of an index range instead of taking finished rows. Its setters hand the list on as an
 * rvalue, so one expression can build it, style it and pass it along.
 */
#pragma once
#include "gui/any_element.hpp"
#include "gui/handles.hpp"
#include "gui/styled.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace gui {

// A list of rows of one height; only the visible rows are built.
class UniformList : public Element, public Styled<UniformList> {
public:
    // The declared moves leave the class without copy operations, so a list can only be handed on
    // with std::move or as a temporary.
    UniformList(UniformList &&) noexcept;
    UniformList &operator=(UniformList &&) noexcept;
    ~UniformList() override;
    UniformList(
        ElementId id, std::size_t count,
        std::function<std::vector<AnyElement>(std::size_t begin, std::size_t end, Window &, App &)>
            render);
    // Styled<UniformList> reaches the style through this.
    Style &style() { return style_; }
    UniformList &&track_scroll(const ScrollHandle &h) {
        // Stores a copy; without this call handle_ stays empty.
        handle_ = h;
        return std::move(*this);
    }
    // Keeps the view at the end while new rows arrive there.
    UniformList &&follow_end(bool v = true) {
        follow_end_ = v;
        return std::move(*this);
    }
    const ElementId *element_id() const override { return &id_; }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    ElementId id_;
    std::size_t count_;
    std::function<std::vector<AnyElement>(std::size_t, std::size_t, Window &, App &)> render_;
    Style style_;
    std::optional<ScrollHandle> handle_;
    bool follow_end_ = false;
    std::vector<AnyElement> rows_;
    float row_height_ = 0;
    HitboxId hitbox_ = 0;
};
inline UniformList uniform_list(
    ElementId id, std::size_t count,
    std::function<std::vector<AnyElement>(std::size_t, std::size_t, Window &, App &)> render) {
    return UniformList(std::move(id), count, std::move(render));
}

} // namespace gui
