// Input: mouse events to the frame's listeners, keystrokes through the key
// map and the dispatch tree, actions along the focus path.
#include "gui/window.hpp"

#include "frame.hpp"

#include <algorithm>

namespace gui {

void Window::add_mouse_listener(
    std::type_index type, std::function<void(const void *, DispatchPhase, Window &, App &)> f) {
    // Registration order matters: dispatch_mouse runs capture in this order and bubble in reverse.
    next_->mouse.push_back({type, std::move(f)});
}

// Adds a node under the one on top of the stack and makes it the new top, so the stack must
// already hold a node. A parent always has a lower index than its children, and on_key_down and
// on_action attach to the top until pop_dispatch_node.
void Window::push_dispatch_node(const std::string &key_context, std::optional<uint64_t> focus) {
    Frame::DispatchNode node;
    node.parent = dispatch_stack_.back();
    std::size_t i = 0;
    while (i < key_context.size()) {
        std::size_t j = key_context.find(' ', i);
        if (j == std::string::npos)
            j = key_context.size();
        // Skips the empty pieces that leading or repeated spaces leave: "a  b" yields just "a" and
        // "b".
        if (j > i)
            node.contexts.push_back(key_context.substr(i, j - i));
        i = j + 1;
    }
    node.focus = focus;
    next_->nodes.push_back(std::move(node));
    dispatch_stack_.push_back(int(next_->nodes.size()) - 1);
}

void Window::pop_dispatch_node() {
    dispatch_stack_.pop_back();
}

void Window::on_key_down(KeyDownFn f) {
    next_->nodes[dispatch_stack_.back()].keys.push_back(std::move(f));
}

void Window::on_action(std::type_index type, ActionFn f, bool handles_bubble) {
    next_->nodes[dispatch_stack_.back()].actions.push_back({type, std::move(f), handles_bubble});
}

// ---- input ----

bool Window::dispatch_mouse(std::type_index type, const void *event) {
    // Handlers may cause a redraw: the frame whose listeners run stays while they do.
    std::shared_ptr<const Frame> frame = rendered_;
    const auto &listeners = frame->mouse;
    // Both flags are reset for each event, as a listener of an earlier one may have changed them.
    // A listener that stops propagation during capture also cancels the whole bubble pass.
    propagate_ = true;
    default_prevented_ = false;
    app_.begin_update();
    for (auto &l : listeners) {
        if (l.type != type)
            continue;
        l(event, DispatchPhase::Capture, *this, app_);
        if (!propagate_)
            break;
    }
    if (propagate_)
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            if (it->type != type)
                continue;
            (*it)(event, DispatchPhase::Bubble, *this, app_);
            if (!propagate_)
                break;
        }
    app_.end_update();
    // An event counts as handled when a listener stopped it or prevented the default.
    return !propagate_ || default_prevented_;
}

bool Window::dispatch_mouse_down(const MouseDownEvent &e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    pressed_button_ = e.button;
    // Saved before any listener runs, since a listener may move the focus; the *_before_press
    // queries read this value.
    focused_before_press_ = focused_;
    update_hover();
    dismiss_tooltip();
    return dispatch_mouse(typeid(MouseDownEvent), &e);
}

bool Window::dispatch_mouse_up(const MouseUpEvent &e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    pressed_button_.reset();
    update_hover();
    bool handled = dispatch_mouse(typeid(MouseUpEvent), &e);
    // The drag ends only after the listeners have run, so they can still see it on release. A
    // redraw is needed only if it had become active.
    if (drag_) {
        bool was_active = drag_->active;
        drag_.reset();
        if (was_active)
            refresh();
    }
    pending_clicks_.clear();
    return handled;
}

bool Window::dispatch_mouse_move(const MouseMoveEvent &e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    // A copy, because update_hover clears the set in place. Keys are compared instead of hitbox
    // indexes, since a listener may cause a redraw and rendered_ may then be another frame.
    auto before = rendered_->hovered_keys;
    update_hover();
    update_drag_on_move(e);
    bool handled = dispatch_mouse(typeid(MouseMoveEvent), &e);
    if (before != rendered_->hovered_keys)
        refresh();
    apply_cursor();
    return handled;
}

void Window::dispatch_mouse_left() {
    auto before = rendered_->hovered_keys;
    // Far outside every element the window draws.
    mouse_ = Point{-1e9f, -1e9f};
    // No listeners run here; hover, and the cursor with it, is simply worked out again for a
    // pointer that hits nothing.
    update_hover();
    if (before != rendered_->hovered_keys)
        refresh();
    apply_cursor();
}

bool Window::dispatch_scroll(const ScrollWheelEvent &e) {
    mouse_ = e.position;
    update_hover();
    return dispatch_mouse(typeid(ScrollWheelEvent), &e);
}

void Window::dispatch_modifiers_changed(const ModifiersChangedEvent &e) {
    modifiers_ = e.modifiers;
    dispatch_mouse(typeid(ModifiersChangedEvent), &e);
}

// Shows the text an input method is still composing. Each call replaces the range marked by the
// call before, so successive preedits do not pile up.
void Window::compose_text(std::string_view preedit, std::size_t caret) {
    auto input = input_handler();
    if (!input)
        return;
    app_.begin_update();
    auto marked = input->marked_text_range(*this, app_);
    // An empty preedit means the composition ended without text: the marked text is erased and the
    // mark removed.
    if (preedit.empty()) {
        if (marked)
            input->replace_text_in_range(marked, "", *this, app_);
        input->unmark_text(*this, app_);
    } else {
        // The selection is collapsed to a caret, with equal start and end.
        input->replace_and_mark_text_in_range(marked, preedit, Utf16Range{caret, caret}, *this,
                                              app_);
    }
    app_.end_update();
}

void Window::commit_text(std::string_view text) {
    auto input = input_handler();
    if (!input)
        return;
    app_.begin_update();
    input->replace_text_in_range(std::nullopt, text, *this, app_);
    app_.end_update();
}

bool Window::dispatch_action(const Action &action) {
    // The path holds indexes into the rendered frame, so path and frame are both taken before any
    // handler can cause a redraw.
    auto path = focus_path();
    // The handlers stay with their frame while they run, a redraw in one of them or not.
    std::shared_ptr<const Frame> frame = rendered_;
    std::vector<const Interactivity::ActionHandler *> handlers;
    auto add = [&](const std::vector<Interactivity::ActionHandler> &from) {
        for (auto &h : from)
            if (h.type == action.type())
                handlers.push_back(&h);
    };
    for (int n : path) {
        const Frame::DispatchNode &node = frame->nodes[n];
        // Within a node, the element's own handlers come before those added through on_action;
        // bubble therefore meets them last.
        if (node.element)
            add(node.element->rare()->actions);
        add(node.actions);
    }
    bool handled = false;
    app_.begin_update();
    // Capture runs outermost first and continues unless stopped.
    bool stopped = false;
    for (auto *h : handlers) {
        // Set again before each handler, so only the handler that just ran can stop the pass.
        // Stopping in capture counts as handling the action.
        propagate_ = true;
        h->fn(action, DispatchPhase::Capture, *this, app_);
        if (!propagate_) {
            stopped = true;
            handled = true;
            break;
        }
    }
    // Bubble runs innermost first; a handler stops it unless it calls propagate().
    if (!stopped)
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            // A handler with handles_bubble starts with propagation off, so returning normally
            // ends the pass. Any other handler starts with it on and passes the action along by
            // default, without marking it handled.
            propagate_ = !(*it)->handles_bubble;
            (*it)->fn(action, DispatchPhase::Bubble, *this, app_);
            handled = handled || (*it)->handles_bubble;
            if (!propagate_) {
                stopped = true;
                break;
            }
        }
    // Global handlers get the action only if no handler stopped it, which includes the case where
    // one handled it and called propagate().
    if (!stopped && app_.dispatch_global_action(action))
        handled = true;
    app_.end_update();
    return handled;
}

bool Window::dispatch_key_down(const KeyDownEvent &e) {
    // One update around both: a key that closes this window (Ctrl+W) has it
    // destroyed only when the update ends, after the observers had the key.
    app_.begin_update();
    bool handled = route_key_down(e);
    // Observers learn whether the key was handled, but their own result is dropped, so they cannot
    // change what this method returns.
    KeystrokeObservedEvent observed{e.keystroke, handled};
    dispatch_mouse(typeid(KeystrokeObservedEvent), &observed);
    app_.end_update();
    return handled;
}

// Offers the key to one stage after another: key bindings, key listeners, scrolling, then text
// input. A stage that takes it ends the search.
bool Window::route_key_down(const KeyDownEvent &e) {
    modifiers_ = e.keystroke.modifiers;
    auto path = focus_path();
    std::shared_ptr<const Frame> frame = rendered_;
    std::vector<std::vector<std::string>> contexts;
    for (int n : path)
        contexts.push_back(frame->nodes[n].contexts);
    // Keystrokes gather here until they match a binding or can no longer become one. For a two-key
    // binding, the first press is held as pending and returns true, and the second completes it.
    pending_keys_.push_back(e.keystroke);
    auto match = app_.keymap().match(pending_keys_, contexts);
    if (match.action) {
        pending_keys_.clear();
        // Dispatches a copy, so the handlers do not run on the key map's own action. The key
        // counts as handled even if no handler takes the action.
        auto action = match.action->boxed_clone();
        dispatch_action(*action);
        return true;
    }
    if (match.pending)
        return true;
    // Must be read before the clear. When a second key breaks a sequence, it is dropped with the
    // first and reaches neither the listeners nor the text input; a single unmatched key goes on
    // below.
    bool chord = pending_keys_.size() > 1;
    pending_keys_.clear();
    if (chord)
        return false;

    // Key listeners: capture from the root, then bubble from the focused element.
    std::vector<const KeyDownFn *> capture;
    for (int n : path) {
        const Frame::DispatchNode &node = frame->nodes[n];
        if (node.element)
            for (auto &k : node.element->rare()->key_down)
                capture.push_back(&k);
        for (auto &k : node.keys)
            capture.push_back(&k);
    }
    app_.begin_update();
    propagate_ = true;
    default_prevented_ = false;
    for (auto *k : capture) {
        (*k)(e, DispatchPhase::Capture, *this, app_);
        if (!propagate_)
            break;
    }
    if (propagate_)
        for (auto it = capture.rbegin(); it != capture.rend(); ++it) {
            (**it)(e, DispatchPhase::Bubble, *this, app_);
            if (!propagate_)
                break;
        }
    bool handled = !propagate_ || default_prevented_;
    // Scrolling takes only keys that produce no character and text input only those that do, so a
    // key never does both.
    if (!handled && e.keystroke.key_char.empty())
        handled = scroll_by_key(e.keystroke);
    if (!handled && !e.keystroke.key_char.empty()) {
        if (auto input = input_handler()) {
            input->replace_text_in_range(std::nullopt, e.keystroke.key_char, *this, app_);
            handled = true;
        }
    }
    app_.end_update();
    return handled;
}

std::size_t Window::begin_scroll_area(std::shared_ptr<ScrollHandle::State> state, HitboxId hitbox,
                                     float page) {
    // The focus range is half open and starts empty; end_scroll_area closes it. If 3 handles exist
    // at the start and 2 are registered inside, the range becomes 3 to 5 and covers stops 3 and 4.
    std::size_t focus = next_->focus_order.size();
    next_->scroll_areas.push_back({std::move(state), hitbox, page, focus, focus});
    // An index, not a pointer, since nested areas may make the vector reallocate before
    // end_scroll_area is called.
    return next_->scroll_areas.size() - 1;
}

void Window::end_scroll_area(std::size_t area) {
    next_->scroll_areas[area].focus_end = next_->focus_order.size();
}

// Records which scroll areas belong to the focused element, for scroll_by_key to use. If the
// element was not drawn, it returns before touching the earlier record.
void Window::note_focus_area() {
    if (!focused_)
        return;
    const Frame &f = *rendered_;
    auto drawn = std::find_if(f.focus_order.begin(), f.focus_order.end(),
                              [&](const FocusHandle &h) { return h.id() == *focused_; });
    if (drawn == f.focus_order.end())
        return;
    const std::size_t stop = std::size_t(drawn - f.focus_order.begin());
    focus_area_id_ = *focused_;
    focus_areas_.clear();
    // A focused element with one view of its own that can move (a list)
    // scrolls that one; one holding many (a window's root) leaves the choice
    // to the pointer. Then the views around it, innermost first.
    const auto [from, to] = f.focus_scroll_areas[stop];
    const Frame::ScrollArea *own = nullptr;
    std::size_t movable = 0;
    for (std::size_t i = from; i < to; ++i)
        if (f.scroll_areas[i].state->max.y > 0.5f) {
            own = &f.scroll_areas[i];
            ++movable;
        }
    if (movable == 1)
        focus_areas_.push_back(own->state);
    // Nested areas are begun later, so going backwards yields the innermost first. With area 0
    // covering stops 0 to 5 and area 1 covering 2 and 3, stop 3 gives area 1, then area 0.
    for (auto it = f.scroll_areas.rbegin(); it != f.scroll_areas.rend(); ++it)
        if (stop >= it->focus_begin && stop < it->focus_end)
            focus_areas_.push_back(it->state);
}

bool Window::scroll_by_key(const Keystroke &k) {
    if (k.modifiers != Modifiers{} ||
        (k.key != "pageup" && k.key != "pagedown" && k.key != "home" && k.key != "end"))
        return false;
    // The target is sought in three steps: the areas noted for the focused element, then the
    // topmost one under the pointer, then the one with the largest visible size.
    const Frame &f = *rendered_;
    // Only a view with somewhere to go takes the key.
    auto movable = [](const Frame::ScrollArea &a) { return a.state->max.y > 0.5f; };
    const Frame::ScrollArea *target = nullptr;
    // Focus moved since the last frame: where the last frame drew it.
    if (focused_ && *focused_ != focus_area_id_)
        note_focus_area();
    if (focused_ && *focused_ == focus_area_id_)
        for (const auto &weak : focus_areas_) {
            // The state may be gone or no longer drawn, so it counts only if an area of the
            // current frame still holds it.
            auto state = weak.lock();
            for (const auto &a : f.scroll_areas)
                if (a.state == state && movable(a)) {
                    target = &a;
                    break;
                }
            if (target)
                break;
        }
    for (auto it = f.scroll_areas.rbegin(); it != f.scroll_areas.rend() && !target; ++it)
        if (movable(*it) && is_hovered(it->hitbox))
            target = &*it;
    float largest = 0;
    if (!target)
        for (const auto &a : f.scroll_areas)
            if (movable(a) && a.state->bounds.size.width * a.page > largest) {
                largest = a.state->bounds.size.width * a.page;
                target = &a;
            }
    if (!target)
        return false;
    ScrollHandle::State &st = *target->state;
    // A page keeps one line of the last in view.
    float line = line_height();
    // A page of 400 with lines of 20 moves 380. A page of 30 would leave only 10, so the step is
    // raised to one full line.
    float step = std::max(line, target->page - line);
    // The offset is 0 at the top and falls to -max.y at the bottom, which is why pagedown
    // subtracts. With max.y 900, a step of 380 from -700 gives -1080, clamped to -900.
    float y = st.offset.y;
    if (k.key == "pageup")
        y += step;
    else if (k.key == "pagedown")
        y -= step;
    else if (k.key == "home")
        y = 0;
    else
        y = -st.max.y;
    y = std::clamp(y, -st.max.y, 0.f);
    if (y != st.offset.y) {
        st.offset.y = y;
        refresh();
    }
    // The key is taken even when the view is already at its end, so it does not move on to another
    // view.
    return true;
}

bool Window::dispatch_key_up(const KeyUpEvent &e) {
    // Only the modifiers are recorded; no listener runs, and the key is reported as not handled.
    modifiers_ = e.keystroke.modifiers;
    return false;
}

} // namespace gui
