/*
 * Describes a timed animation and an element that turns its progress into a child through a
 * callback.
 */
#pragma once
#include "gui/any_element.hpp"

#include <chrono>
#include <functional>

namespace gui {

struct Animation {
    // Any chrono unit up to hours converts here, such as 300ms, but a bare number does not
    // compile.
    std::chrono::nanoseconds duration = std::chrono::milliseconds(200);
    bool repeat = false;
    std::function<float(float)> easing; // identity when empty
};
float ease_out_quint(float t);
float ease_in_out(float t);

// Rebuilds the element each frame with the animation's eased progress t.
class Animated : public Element {
public:
    // Declaring the moves rules out copies, so a parent takes it as a temporary or through
    // std::move.
    Animated(Animated &&) noexcept;
    Animated &operator=(Animated &&) noexcept;
    ~Animated() override;
    Animated(ElementId id, Animation a, std::function<AnyElement(float)> build);
    // Points into this object, so the pointer must not outlive it.
    const ElementId *element_id() const override { return &id_; }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    ElementId id_;
    Animation animation_;
    std::function<AnyElement(float)> build_;
    AnyElement child_;
};
// A build that returns a width of 40 + 100 * t gives 40 at t = 0 and 140 at t = 1.
inline Animated with_animation(ElementId id, Animation a, std::function<AnyElement(float)> build) {
    return Animated(std::move(id), std::move(a), std::move(build));
}

} // namespace gui
