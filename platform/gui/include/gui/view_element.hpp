/*
 * Wraps a render callback as an element, so that one view's tree can stand inside another's.
 */
#pragma once
#include "gui/any_element.hpp"

#include <functional>

namespace gui {

// An entity's render as an element.
class ViewElement : public Element {
public:
    // Declaring the moves removes the implicit copies, so a view element can only be handed on.
    ViewElement(ViewElement &&) noexcept;
    ViewElement &operator=(ViewElement &&) noexcept;
    ~ViewElement() override;
    explicit ViewElement(std::function<AnyElement(Window &, App &)> render);
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    // view() captures its Entity in this by value.
    std::function<AnyElement(Window &, App &)> render_;
    AnyElement child_;
};

} // namespace gui
