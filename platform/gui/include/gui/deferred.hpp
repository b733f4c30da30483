#pragma once
#include "gui/any_element.hpp"

#include <memory>

namespace gui {

// Draws its child above everything else, later and with a priority (higher on top).
class Deferred : public Element {
public:
    Deferred(const Deferred &);
    Deferred &operator=(const Deferred &);
    Deferred(Deferred &&) noexcept;
    Deferred &operator=(Deferred &&) noexcept;
    ~Deferred() override;
    explicit Deferred(AnyElement child, int priority = 0);
    // Kept within the view it is placed in (Window::defer_draw_in_view).
    Deferred &&in_view() && {
        in_view_ = true;
        return std::move(*this);
    }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds, Window &, App &) override {}

private:
    std::shared_ptr<AnyElement> child_;
    int priority_;
    bool in_view_ = false;
};
inline Deferred deferred(AnyElement child, int priority = 0) {
    return Deferred(std::move(child), priority);
}

} // namespace gui
