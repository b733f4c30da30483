#pragma once
#include "gui/any_element.hpp"
#include "gui/style.hpp"

#include <optional>
#include <vector>

namespace gui {

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// Children placed at a point (default: where the element is), kept inside the window.
class Anchored : public Element {
public:
    Anchored();
    Anchored(Anchored &&) noexcept;
    Anchored &operator=(Anchored &&) noexcept;
    ~Anchored() override;
    Anchored &&position(Point p) {
        position_ = p;
        return std::move(*this);
    }
    Anchored &&anchor(Corner c) {
        anchor_ = c;
        return std::move(*this);
    }
    Anchored &&child(AnyElement e) {
        children_.push_back(std::move(e));
        return std::move(*this);
    }
    Anchored &&snap_to_window(bool v = true) {
        snap_ = v;
        return std::move(*this);
    }
    // Snapped also that far inside the window's edges (within the view it
    // is kept in, which may end before them).
    Anchored &&snap_margin(float margin) {
        margin_ = margin;
        return std::move(*this);
    }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    std::optional<Point> position_;
    Corner anchor_ = Corner::TopLeft;
    bool snap_ = true;
    float margin_ = 0;
    std::vector<AnyElement> children_;
    Style style_;
    Point shift_;
    LayoutId layout_{};
};
inline Anchored anchored() {
    return Anchored();
}

} // namespace gui
