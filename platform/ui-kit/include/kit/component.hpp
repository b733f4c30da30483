#pragma once
// Kit controls are builders that turn into ordinary element trees at layout
// time. A component with an id keeps its state (focus handles, open menus)
// under that id between frames.
#include <ui/window.hpp>

#include <optional>

namespace kit {

class Component : public ui::Element {
public:
    const ui::ElementId* element_id() const override { return id_ ? &*id_ : nullptr; }
    ui::LayoutId request_layout(ui::Window& window, ui::App& app) override {
        child_ = build(window, app);
        return child_.request_layout(window, app, 0);
    }
    void prepaint(ui::Bounds, ui::Window& window, ui::App& app) override {
        child_.prepaint(window, app);
    }
    void paint(ui::Bounds, ui::Window& window, ui::App& app) override { child_.paint(window, app); }

protected:
    explicit Component(ui::ElementId id) : id_(std::move(id)) {}
    Component() = default;
    // Builds the element tree; state kept under the component's id is read
    // with window.element_state<S>().
    virtual ui::AnyElement build(ui::Window& window, ui::App& app) = 0;
    std::optional<ui::ElementId> id_;

private:
    ui::AnyElement child_;
};

} // namespace kit
