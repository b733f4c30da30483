// Focus: the focused element, tab order (also inside a scope) and the
// focused element's text input handler.
#include "gui/window.hpp"

#include "frame.hpp"

#include <algorithm>

namespace gui {

namespace {
// The tab stops of a frame, by tab index; equal indexes keep the frame's order.
std::vector<FocusHandle> tab_order(const std::vector<FocusHandle> &focus_order) {
    std::vector<FocusHandle> order;
    for (auto &h : focus_order)
        if (h.is_tab_stop())
            order.push_back(h);
    // With indexes 1, 0, 1 on A, B, C the result is B, A, C; an unstable sort could swap A and C
    // from one call to the next.
    std::stable_sort(order.begin(), order.end(), [](const FocusHandle &a, const FocusHandle &b) {
        return a.get_tab_index() < b.get_tab_index();
    });
    return order;
}

// Whether the element tracking `id` lies inside the one tracking `scope` (or is it).
bool inside_scope(const Frame &f, uint64_t id, uint64_t scope) {
    // Searches from the back, so the node added last wins when several track the same id. The
    // root, node 0, is never matched as the element itself, but the climb below does test it as
    // the scope.
    for (int i = int(f.nodes.size()) - 1; i > 0; --i) {
        if (f.nodes[i].focus != id)
            continue;
        for (int n = i; n >= 0; n = f.nodes[n].parent)
            if (f.nodes[n].focus == scope)
                return true;
        return false;
    }
    return false;
}

// Drops the stops outside `scope` and keeps the rest in order. The scope's own handle survives if
// it is a tab stop, because inside_scope counts an element as inside itself.
std::vector<FocusHandle> scoped(const Frame &f, std::vector<FocusHandle> order,
                                const FocusHandle &scope) {
    order.erase(
        std::remove_if(order.begin(), order.end(),
                       [&](const FocusHandle &h) { return !inside_scope(f, h.id(), scope.id()); }),
        order.end());
    return order;
}

// Moves focus one stop on in `order`, wrapping around; from outside it, to
// the first (or last) stop.
void step_focus(const std::vector<FocusHandle> &order, std::optional<uint64_t> focused,
                bool forward, Window &window) {
    if (order.empty())
        return;
    // An empty `focused` equals no id, so having no focus is treated like focus outside the list.
    auto it = std::find_if(order.begin(), order.end(),
                           [&](const FocusHandle &h) { return focused == h.id(); });
    // With stops A, B, C, forward from C gives A and backward from A gives C. The end test must
    // come first, since std::next may not be applied to end().
    if (forward)
        window.focus(it == order.end() || std::next(it) == order.end() ? order.front()
                                                                       : *std::next(it));
    else
        window.focus(it == order.end() || it == order.begin() ? order.back() : *std::prev(it));
}
} // namespace

void Window::register_focus(const FocusHandle &handle) {
    // Both vectors grow together: entry i of focus_scroll_areas belongs to entry i of focus_order,
    // and note_focus_area relies on that. The range starts out empty, at the current count of
    // scroll areas.
    next_->focus_order.push_back(handle);
    next_->focus_scroll_areas.emplace_back(next_->scroll_areas.size(), next_->scroll_areas.size());
}

void Window::handle_input(const FocusHandle &focus, std::shared_ptr<InputHandler> handler) {
    next_->inputs.emplace_back(focus.id(), std::move(handler));
}

std::shared_ptr<InputHandler> Window::input_handler() const {
    if (!focused_)
        return nullptr;
    // Reads the rendered frame, while handle_input writes to the next one. If an id was registered
    // twice, the first handler is used.
    for (const auto &[id, handler] : rendered_->inputs)
        if (id == *focused_)
            return handler;
    return nullptr;
}

// ---- focus ----

void Window::focus(const FocusHandle &handle) {
    // Focusing the element that already has focus asks for no redraw.
    if (focused_ == handle.id())
        return;
    focused_ = handle.id();
    refresh();
}

void Window::blur() {
    if (!focused_)
        return;
    focused_.reset();
    refresh();
}

std::vector<int> Window::focus_path() const { return focus_path_of(focused_); }

// Returns node indexes from the root down to the focused element. With no focus, or a focus the
// frame did not draw, the path is the root alone. With parents -1, 0, 1 and focus on node 2, it is
// 0, 1, 2. The frame must hold at least its root node.
std::vector<int> Window::focus_path_of(std::optional<uint64_t> focus) const {
    const Frame &f = *rendered_;
    int node = 0;
    if (focus)
        for (int i = int(f.nodes.size()) - 1; i > 0; --i)
            if (f.nodes[i].focus == focus) {
                node = i;
                break;
            }
    std::vector<int> path;
    for (int n = node; n >= 0; n = f.nodes[n].parent)
        path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<std::vector<std::string>> Window::key_contexts() const { return key_contexts_of(focused_); }

std::vector<std::vector<std::string>> Window::key_contexts_before_press() const {
    return key_contexts_of(focused_before_press_);
}

std::vector<std::vector<std::string>> Window::key_contexts_of(std::optional<uint64_t> focus) const {
    std::vector<std::vector<std::string>> contexts;
    if (!rendered_ || rendered_->nodes.empty())
        return contexts;
    // Adds one entry per node, even for a node without contexts, so positions in the result match
    // depths in the path.
    for (int n : focus_path_of(focus))
        contexts.push_back(rendered_->nodes[n].contexts);
    return contexts;
}

bool Window::contains_focus(const FocusHandle &h) const {
    // Needed because the path for no focus still holds the root, whose handle would otherwise
    // count as containing focus.
    if (!focused_)
        return false;
    const Frame &f = *rendered_;
    for (int n : focus_path())
        if (f.nodes[n].focus == h.id())
            return true;
    return false;
}

void Window::focus_next() {
    step_focus(tab_order(rendered_->focus_order), focused_, true, *this);
}

void Window::focus_prev() {
    step_focus(tab_order(rendered_->focus_order), focused_, false, *this);
}

void Window::focus_next_in(const FocusHandle &scope) {
    // Sorts first and filters after, so the scope keeps the window's tab order. Focus outside the
    // scope enters it at its first stop.
    step_focus(scoped(*rendered_, tab_order(rendered_->focus_order), scope), focused_, true, *this);
}

void Window::focus_prev_in(const FocusHandle &scope) {
    step_focus(scoped(*rendered_, tab_order(rendered_->focus_order), scope), focused_, false,
               *this);
}

std::optional<FocusHandle> Window::focused_handle() const { return drawn_handle(focused_); }

std::optional<FocusHandle> Window::focused_handle_before_press() const {
    return drawn_handle(focused_before_press_);
}

// Looks the id up among the handles of the rendered frame, so an element that has focus but was
// not drawn gives nullopt.
std::optional<FocusHandle> Window::drawn_handle(std::optional<uint64_t> focus) const {
    if (!focus)
        return std::nullopt;
    for (auto &h : rendered_->focus_order)
        if (h.id() == *focus)
            return h;
    return std::nullopt;
}

bool Window::drew_focusable(const FocusHandle &h) const {
    return std::any_of(rendered_->focus_order.begin(), rendered_->focus_order.end(),
                       [&](const FocusHandle &f) { return f.id() == h.id(); });
}

} // namespace gui
