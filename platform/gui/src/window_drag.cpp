// Drag and drop: a pressed payload becomes a drag past a small threshold;
// files dropped from the system arrive as a drag of ExternalPaths.
#include "gui/window.hpp"

#include "frame.hpp"

#include <cmath>

namespace gui {

namespace {
constexpr float kDragThreshold = 3;
} // namespace

void Window::update_drag_on_move(const MouseMoveEvent &e) {
    if (!drag_)
        return;
    if (!drag_->active && e.pressed_button == MouseButton::Left) {
        Point d = e.position - drag_->start;
        if (std::hypot(d.x, d.y) >= kDragThreshold) {
            drag_->active = true;
            pending_clicks_.clear();
        }
    }
    if (drag_->active)
        refresh();
}

void Window::drop_paths(const ExternalPaths &paths, Point position) {
    drag_ = PendingDrag{
        DragPayload{std::make_shared<ExternalPaths>(paths), typeid(ExternalPaths), nullptr, {}},
        position, true, position};
    mouse_ = position;
    MouseUpEvent up{MouseButton::Left, position, modifiers_, 1};
    update_hover();
    dispatch_mouse(typeid(MouseUpEvent), &up);
    drag_.reset();
    refresh();
}

bool Window::has_active_drag() const {
    return drag_ && drag_->active;
}

std::optional<std::type_index> Window::active_drag_type() const {
    if (!has_active_drag())
        return std::nullopt;
    return drag_->payload.type;
}

void Window::cancel_drag() {
    drag_.reset();
    refresh();
}

} // namespace gui
