#pragma once
// Kit controls are builders that turn into ordinary element trees at layout
// time. A component with an id keeps its state (focus handles, open menus)
// under that id between frames.
#include <gui/window.hpp>

#include <optional>

namespace kit {

class Component : public gui::Element {
public:
    const gui::ElementId* element_id() const override { return id_ ? &*id_ : nullptr; }
    gui::LayoutId request_layout(gui::Window& window, gui::App& app) override {
        child_ = build(window, app);
        return child_.request_layout(window, app, 0);
    }
    void prepaint(gui::Bounds, gui::Window& window, gui::App& app) override {
        child_.prepaint(window, app);
    }
    void paint(gui::Bounds, gui::Window& window, gui::App& app) override { child_.paint(window, app); }

protected:
    explicit Component(gui::ElementId id) : id_(std::move(id)) {}
    Component() = default;
    // Builds the element tree; state kept under the component's id is read
    // with window.element_state<S>().
    virtual gui::AnyElement build(gui::Window& window, gui::App& app) = 0;
    std::optional<gui::ElementId> id_;

private:
    gui::AnyElement child_;
};

} // namespace kit
