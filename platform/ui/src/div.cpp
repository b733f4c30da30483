// The container element: builders that need the window, layout, prepaint
// (hitbox, listeners, scrolling) and paint.
#include "ui/div.hpp"
#include "ui/window.hpp"

#include <algorithm>

namespace ui {

// ---- Div ----

Interactivity::Interactivity() = default;
Interactivity::~Interactivity() = default;

Div::Div() = default;
Div::Div(Div &&) noexcept = default;
Div::~Div() = default;

Div &Div::operator=(Div &&o) noexcept {
    if (this == &o)
        return *this;
    style_ = std::move(o.style_);
    id_ = std::move(o.id_);
    children_ = std::move(o.children_);
    interactivity_ = std::move(o.interactivity_);
    return *this;
}

Div &&Div::on_mouse_down(MouseButton button, MouseDownFn f) {
    return install([button, f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<MouseDownEvent>(
            [=](const MouseDownEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Bubble && e.button == button && w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&Div::on_mouse_up(MouseButton button, MouseUpFn f) {
    return install([button, f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<MouseUpEvent>(
            [=](const MouseUpEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Bubble && e.button == button && w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&Div::on_mouse_up_out(MouseButton button, MouseUpFn f) {
    return install([button, f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<MouseUpEvent>(
            [=](const MouseUpEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Capture && e.button == button && !w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&Div::on_mouse_down_out(MouseDownFn f) {
    return install([f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<MouseDownEvent>(
            [=](const MouseDownEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Capture && !w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&Div::capture_any_mouse_down(MouseDownFn f) {
    return install([f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<MouseDownEvent>(
            [=](const MouseDownEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Capture && w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&Div::on_mouse_move(MouseMoveFn f) {
    return install([f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<MouseMoveEvent>(
            [=](const MouseMoveEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Bubble && w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&
Div::on_modifiers_changed(std::function<void(const ModifiersChangedEvent &, Window &, App &)> f) {
    return install([f](Window &w, HitboxId, Bounds) {
        w.on_mouse_event<ModifiersChangedEvent>(
            [=](const ModifiersChangedEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Bubble)
                    f(e, w, a);
            });
    });
}

Div &&Div::window_drag_area() {
    return on_mouse_down(MouseButton::Left,
                         [](const MouseDownEvent &, Window &w, App &) { w.start_window_move(); });
}

Div &&Div::on_scroll_wheel(ScrollFn f) {
    return install([f](Window &w, HitboxId hb, Bounds) {
        w.on_mouse_event<ScrollWheelEvent>(
            [=](const ScrollWheelEvent &e, DispatchPhase p, Window &w, App &a) {
                if (p == DispatchPhase::Bubble && w.is_hovered(hb))
                    f(e, w, a);
            });
    });
}

Div &&Div::on_click(ClickFn f) {
    interactivity().click.push_back(std::move(f));
    return std::move(*this);
}

Div &&Div::tooltip(std::string text) {
    interactivity().tooltip = [text](Window &, App &) {
        return AnyElement(div()
                              .id("tooltip")
                              .bg(rgb(0x1D1C1D))
                              .text_color(white())
                              .text_size(12)
                              .px_(8)
                              .py(4)
                              .rounded(6)
                              .child(text));
    };
    return std::move(*this);
}

LayoutId Div::request_layout(Window &window, App &app) {
    bool text = !style_.text.empty();
    if (text)
        window.push_text_style(style_.text);
    // The children's ids go on one stack shared by the whole tree, not a list per element.
    static thread_local std::vector<LayoutId> ids;
    std::size_t base = ids.size();
    for (std::size_t i = 0; i < children_.size(); ++i) {
        LayoutId id = children_[i].request_layout(window, app, i);
        ids.push_back(id);
    }
    if (text)
        window.pop_text_style();
    layout_ = window.request_layout(style_, ids.data() + base, ids.size() - base);
    ids.resize(base);
    return layout_;
}

// A div's prepaint, step by step. The scopes it opens (text style, dispatch
// node) stay open while its children prepaint and close at the end.
void Div::prepaint(Bounds bounds, Window &window, App &app) {
    painted_ = false;
    if (!shows_in(bounds, window))
        return;
    painted_ = true;
    bool text = push_text_style(window);
    insert_hitbox(bounds, window);
    bool dispatch = push_dispatch_node(window);
    if (style_.cursor)
        window.set_cursor_style(*style_.cursor, hitbox_);
    if (!interactivity_ && scrolls()) {
        // A scroll container without handlers still scrolls: give it state.
        interactivity();
        prepaint(bounds, window, app);
        return;
    }
    Point scroll{};
    if (interactivity_) {
        install_listeners(bounds, window);
        if (scrolls())
            scroll = update_scroll(bounds, window);
    }
    scroll_offset_ = scroll;
    prepaint_children(bounds, window, app);
    if (dispatch)
        window.pop_dispatch_node();
    if (text)
        window.pop_text_style();
}

bool Div::shows_in(Bounds bounds, const Window &window) const {
    if (style_.display == Display::None)
        return false;
    // Off the visible area and not empty: nothing of it can show.
    return !(!bounds.intersects(window.content_mask()) && bounds.size.width > 0 &&
             bounds.size.height > 0);
}

bool Div::scrolls() const {
    return style_.overflow_x == Overflow::Scroll || style_.overflow_y == Overflow::Scroll;
}

bool Div::push_text_style(Window &window) const {
    if (style_.text.empty())
        return false;
    window.push_text_style(style_.text);
    return true;
}

void Div::insert_hitbox(Bounds bounds, Window &window) {
    Interactivity *ia = interactivity_.get();
    bool wants_hitbox = ia || style_.background || style_.cursor;
    has_hitbox_ = wants_hitbox;
    hitbox_ = wants_hitbox ? window.insert_hitbox(bounds, ia && ia->occlude) : 0;
}

bool Div::push_dispatch_node(Window &window) const {
    Interactivity *ia = interactivity_.get();
    bool dispatch = ia && (!ia->key_context.empty() || ia->focus || !ia->actions.empty() ||
                           !ia->key_down.empty());
    if (!dispatch)
        return false;
    window.push_dispatch_node(ia->key_context,
                              ia->focus ? std::optional<uint64_t>(ia->focus->id()) : std::nullopt);
    if (ia->focus)
        window.register_focus(*ia->focus);
    for (auto &k : ia->key_down)
        window.on_key_down(k);
    for (auto &a : ia->actions)
        window.on_action(a.type, a.fn, a.handles_bubble);
    return true;
}

void Div::install_listeners(Bounds bounds, Window &window) const {
    Interactivity *ia = interactivity_.get();
    HitboxId hb = hitbox_;
    uint64_t key = window.current_key();
    if (!ia->group.empty())
        window.register_group(ia->group, hb);
    for (auto &install : ia->installers)
        install(window, hb, bounds);
    if (ia->focus)
        focus_on_press(window);
    if (!ia->click.empty())
        install_click(key, window);
    if (ia->drag)
        install_drag_start(bounds, window);
    if (ia->tooltip)
        window.set_tooltip(hb, key, ia->tooltip);
}

void Div::focus_on_press(Window &window) const {
    FocusHandle f = *interactivity_->focus;
    HitboxId hb = hitbox_;
    // A press inside focuses the element unless focus is already inside it.
    window.on_mouse_event<MouseDownEvent>(
        [f, hb](const MouseDownEvent &e, DispatchPhase p, Window &w, App &) {
            if (p == DispatchPhase::Bubble && w.is_hovered(hb) && e.button == MouseButton::Left &&
                !w.contains_focus(f))
                w.focus(f);
        });
}

// A click is a left press and release on the element, in that order.
void Div::install_click(uint64_t key, Window &window) const {
    HitboxId hb = hitbox_;
    auto clicks = interactivity_->click;
    window.on_mouse_event<MouseDownEvent>(
        [key, hb](const MouseDownEvent &e, DispatchPhase p, Window &w, App &) {
            if (p == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hovered(hb))
                w.pending_clicks_[key] = e;
        });
    window.on_mouse_event<MouseUpEvent>(
        [key, hb, clicks](const MouseUpEvent &e, DispatchPhase p, Window &w, App &a) {
            if (p != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(hb))
                return;
            auto it = w.pending_clicks_.find(key);
            if (it == w.pending_clicks_.end())
                return;
            ClickEvent click{it->second, e};
            w.pending_clicks_.erase(it);
            for (auto &c : clicks)
                c(click, w, a);
        });
}

// A press arms a drag of the payload; the window starts it once the pointer moves far enough.
void Div::install_drag_start(Bounds bounds, Window &window) const {
    auto payload = *interactivity_->drag;
    HitboxId hb = hitbox_;
    Bounds b = bounds;
    window.on_mouse_event<MouseDownEvent>(
        [payload, hb, b](const MouseDownEvent &e, DispatchPhase p, Window &w, App &) {
            if (p != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(hb) ||
                w.drag_)
                return;
            Window::PendingDrag d{payload, e.position, false, e.position};
            d.payload.grab_offset = e.position - b.origin;
            w.drag_ = d;
        });
}

// Scroll extents from the laid-out content, pending scroll requests, the
// clamped offset, and the wheel listener; returns the offset for the children.
Point Div::update_scroll(Bounds bounds, Window &window) {
    Interactivity *ia = interactivity_.get();
    HitboxId hb = hitbox_;
    std::shared_ptr<ScrollHandle::State> state;
    if (ia->scroll)
        state = ia->scroll->state();
    else {
        auto &kept = window.element_state<std::shared_ptr<ScrollHandle::State>>();
        if (!kept)
            kept = std::make_shared<ScrollHandle::State>();
        state = kept;
    }
    Size content = window.layout_content_size(layout_);
    float inner_w = bounds.size.width - style_.border_widths.left - style_.border_widths.right;
    float inner_h = bounds.size.height - style_.border_widths.top - style_.border_widths.bottom;
    state->max = {
        style_.overflow_x == Overflow::Scroll ? std::max(0.f, content.width - inner_w) : 0,
        style_.overflow_y == Overflow::Scroll ? std::max(0.f, content.height - inner_h) : 0};
    state->bounds = bounds;
    state->children.clear();
    for (auto &c : children_)
        state->children.push_back(window.layout_bounds(c.layout_id()));
    if (state->to_bottom) {
        state->offset.y = -state->max.y;
        state->to_bottom = false;
    }
    if (state->reveal && *state->reveal < state->children.size()) {
        Bounds cb = state->children[*state->reveal];
        float top = cb.top() - bounds.top(), bottom = cb.bottom() - bounds.top();
        if (top + state->offset.y < 0)
            state->offset.y = -top;
        else if (bottom + state->offset.y > inner_h)
            state->offset.y = -(bottom - inner_h);
        state->reveal.reset();
    }
    state->offset.x = std::clamp(state->offset.x, -state->max.x, 0.f);
    state->offset.y = std::clamp(state->offset.y, -state->max.y, 0.f);
    window.on_mouse_event<ScrollWheelEvent>(
        [state, hb](const ScrollWheelEvent &e, DispatchPhase p, Window &w, App &) {
            if (p != DispatchPhase::Bubble || !w.is_hovered(hb))
                return;
            Point d = e.delta.pixels(w.line_height());
            Point next{std::clamp(state->offset.x + d.x, -state->max.x, 0.f),
                       std::clamp(state->offset.y + d.y, -state->max.y, 0.f)};
            if (next == state->offset)
                return;
            state->offset = next;
            w.refresh();
            w.stop_propagation();
        });
    return state->offset;
}

// Children prepaint inside the div's clip, hitbox and scroll offset.
void Div::prepaint_children(Bounds bounds, Window &window, App &app) {
    bool clip = style_.overflow_x != Overflow::Visible || style_.overflow_y != Overflow::Visible;
    if (clip)
        window.push_content_mask(bounds);
    if (has_hitbox_)
        window.push_hitbox_parent(hitbox_);
    window.push_element_offset(scroll_offset_);
    for (auto &c : children_)
        c.prepaint(window, app);
    window.pop_element_offset();
    if (has_hitbox_)
        window.pop_hitbox_parent();
    if (clip)
        window.pop_content_mask();
}

Style Div::resolved_style(Bounds, Window &window, App &) const {
    Style s = style_;
    Interactivity *ia = interactivity_.get();
    if (!ia)
        return s;
    StyleEdit edit(s);
    for (auto &[group, fn] : ia->group_hover_styles)
        if (window.group_hovered(group))
            fn(edit);
    if (ia->hover_style && window.is_hovered(hitbox_))
        ia->hover_style(edit);
    if (ia->focus_style && ia->focus && window.is_focused(*ia->focus))
        ia->focus_style(edit);
    if (ia->active_style && window.is_hovered(hitbox_) &&
        window.pending_clicks_.count(window.current_key()))
        ia->active_style(edit);
    if (!ia->drag_over.empty() && window.has_active_drag() && window.is_hovered(hitbox_))
        for (auto &[type, fn] : ia->drag_over)
            if (window.active_drag_type() == type)
                fn(edit);
    return s;
}

void Div::paint(Bounds bounds, Window &window, App &app) {
    if (!painted_ || !style_.visible)
        return;
    Interactivity *ia = interactivity_.get();
    if (ia)
        for (auto &g : ia->visible_on_group_hover)
            if (!window.group_hovered(g))
                return;
    bool stateful = ia && (ia->hover_style || ia->focus_style || ia->active_style ||
                           !ia->group_hover_styles.empty() || !ia->drag_over.empty());
    Style local;
    if (stateful)
        local = resolved_style(bounds, window, app);
    const Style &s = stateful ? local : style_;
    std::optional<std::size_t> inspect;
    if (id_)
        inspect = window.begin_inspect(*id_, bounds, s);
    bool fade = s.opacity < 1;
    if (fade)
        window.push_opacity(s.opacity);
    if (!s.shadows.empty())
        window.paint_shadows(bounds, s.corner_radii, s.shadows);
    bool border = s.border_widths.top > 0 || s.border_widths.right > 0 ||
                  s.border_widths.bottom > 0 || s.border_widths.left > 0;
    if (s.background || (border && !s.border_color.transparent()))
        window.paint_quad(Quad{bounds, s.corner_radii, s.background.value_or(Background{}),
                               s.border_widths, s.border_color});
    bool text = !s.text.empty();
    if (text)
        window.push_text_style(s.text);
    if (inspect && text) {
        // Record the style the children see.
    }
    bool clip = s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
    if (clip)
        window.push_content_mask(bounds);
    for (auto &c : children_)
        c.paint(window, app);
    if (clip)
        window.pop_content_mask();
    if (text)
        window.pop_text_style();
    if (fade)
        window.pop_opacity();
    window.end_inspect(inspect);
}

} // namespace ui
