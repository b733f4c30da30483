#pragma once
#include "gui/any_element.hpp"
#include "gui/styled.hpp"

#include <functional>
#include <memory>

namespace gui {

// A leaf painted by closures: prepaint gives a state to paint.
class Canvas : public Element, public Styled<Canvas> {
public:
    Canvas(const Canvas &);
    Canvas &operator=(const Canvas &);
    Canvas(Canvas &&) noexcept;
    Canvas &operator=(Canvas &&) noexcept;
    ~Canvas() override;
    Canvas(std::function<std::shared_ptr<void>(Bounds, Window &, App &)> prepaint,
           std::function<void(Bounds, std::shared_ptr<void>, Window &, App &)> paint);
    Style &style() { return style_; }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    Style style_;
    std::function<std::shared_ptr<void>(Bounds, Window &, App &)> prepaint_fn_;
    std::function<void(Bounds, std::shared_ptr<void>, Window &, App &)> paint_fn_;
    std::shared_ptr<void> state_;
};
inline Canvas canvas(std::function<std::shared_ptr<void>(Bounds, Window &, App &)> prepaint,
                     std::function<void(Bounds, std::shared_ptr<void>, Window &, App &)> paint) {
    return Canvas(std::move(prepaint), std::move(paint));
}

} // namespace gui
