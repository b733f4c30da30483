#pragma once
#include "gui/action.hpp"
#include "gui/any_element.hpp"
#include "gui/interactivity.hpp"
#include "gui/styled.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

namespace gui {

// The container element. What it holds lives in one block of its own: builders move a div
// from temporary to element and on, and a move then passes a pointer, not the whole style.
// The block is itself a div (Held, below): a div that becomes an element hands its block
// over as the element, so that the frame's elements are one block each, not a div pointing
// at its parts elsewhere.
class Div : public Element, public Styled<Div> {
    struct Parts;
    struct Held;

public:
    Div();
    // Leaves `o` empty; a div moved from is built anew if it is used again.
    Div(Div &&o) noexcept;
    ~Div() override;
    // Safe for `d = std::move(d).child(...)`, the way builders are extended in loops.
    Div &operator=(Div &&o) noexcept;
    // Adds a child in place (for loops).
    Div &add_child(AnyElement e) {
        push_child(std::move(e));
        return *this;
    }
    Style &style() { return parts().style; }
    const Style &style() const {
        static const Style none; // a div moved from reads as an empty one
        return p_ ? p_->style : none;
    }

    Div &&id(ElementId id) {
        auto &kept = parts().id;
        if (kept)
            kept->id = std::move(id);
        else
            kept.reset(new IdBox{std::move(id)});
        return std::move(*this);
    }
    Div &&child(AnyElement e) {
        push_child(std::move(e));
        return std::move(*this);
    }
    Div &&children(std::vector<AnyElement> es) {
        auto &cs = parts().children;
        cs.reserve(cs.size() + es.size());
        for (auto &e : es)
            cs.push_back(std::move(e));
        return std::move(*this);
    }
    // Adds the child only when present.
    template <class E> Div &&child_if(bool cond, E &&e) {
        if (cond)
            push_child(AnyElement(std::forward<E>(e)));
        return std::move(*this);
    }
    // Key contexts: one or several identifiers separated by spaces.
    Div &&key_context(std::string ctx) {
        interactivity().more().key_context = std::move(ctx);
        return std::move(*this);
    }
    Div &&track_focus(const FocusHandle &f) {
        interactivity().more().focus = f;
        return std::move(*this);
    }
    Div &&track_scroll(const ScrollHandle &s) {
        interactivity().more().scroll = s;
        return std::move(*this);
    }
    Div &&group(std::string name) {
        interactivity().group = std::move(name);
        return std::move(*this);
    }
    Div &&hover(StyleFn f) {
        interactivity().hover_style = std::move(f);
        return std::move(*this);
    }
    Div &&active(StyleFn f) {
        interactivity().more().active_style = std::move(f);
        return std::move(*this);
    }
    Div &&focus_style(StyleFn f) {
        interactivity().more().focus_style = std::move(f);
        return std::move(*this);
    }
    Div &&group_hover(std::string group, StyleFn f) {
        interactivity().group_hover_styles.emplace_back(std::move(group), std::move(f));
        return std::move(*this);
    }
    // Shown only while the named group is hovered.
    Div &&visible_on_group_hover(std::string group) {
        interactivity().visible_on_group_hover.push_back(std::move(group));
        return std::move(*this);
    }
    // Keeps the pointer from reaching elements painted below this one.
    Div &&occlude() {
        interactivity().occlude = true;
        return std::move(*this);
    }

    Div &&on_mouse_down(MouseButton button, MouseDownFn f);
    Div &&on_mouse_up(MouseButton button, MouseUpFn f);
    Div &&on_mouse_up_out(MouseButton button, MouseUpFn f);
    Div &&on_mouse_down_out(MouseDownFn f);
    Div &&capture_any_mouse_down(MouseDownFn f);
    Div &&on_mouse_move(MouseMoveFn f);
    Div &&
    on_modifiers_changed(std::function<void(const ModifiersChangedEvent &, Window &, App &)> f);
    // Every key press in the window, bound ones included (see KeystrokeObservedEvent).
    Div &&
    on_keystroke_observed(std::function<void(const KeystrokeObservedEvent &, Window &, App &)> f);
    // Pressing here and dragging moves the window.
    Div &&window_drag_area();
    Div &&on_scroll_wheel(ScrollFn f);
    Div &&on_click(ClickFn f);
    Div &&on_key_down(KeyDownFn f) {
        interactivity().more().key_down.push_back(std::move(f));
        return std::move(*this);
    }
    // Handles action A in the bubble phase.
    template <class A> Div &&on_action(std::function<void(const A &, Window &, App &)> f) {
        interactivity().more().actions.push_back(
            {typeid(A),
             [f](const Action &a, DispatchPhase phase, Window &w, App &app) {
                 if (phase == DispatchPhase::Bubble)
                     f(static_cast<const A &>(a), w, app);
             },
             true});
        return std::move(*this);
    }
    // Sees action A in both phases and checks the phase itself; it stops the
    // action only by calling stop_propagation().
    template <class A> Div &&capture_action(ActionFn f) {
        interactivity().more().actions.push_back({typeid(A), std::move(f), false});
        return std::move(*this);
    }
    Div &&on_any_action(std::type_index type, ActionFn f) {
        interactivity().more().actions.push_back({type, std::move(f), true});
        return std::move(*this);
    }
    // Starts a drag of `payload` with a preview built when the drag begins.
    template <class T>
    Div &&on_drag(T payload, std::function<AnyElement(const T &, Window &, App &)> preview) {
        auto value = std::make_shared<T>(std::move(payload));
        interactivity().more().drag = std::make_unique<DragPayload>(
            DragPayload{value,
                        typeid(T),
                        [value, preview](Window &w, App &a) { return preview(*value, w, a); },
                        {}});
        return std::move(*this);
    }
    template <class T> Div &&drag_over(StyleFn f) {
        interactivity().more().drag_over.emplace_back(typeid(T), std::move(f));
        return std::move(*this);
    }
    template <class T> Div &&on_drag_move(std::function<void(const T &, Point, Window &, App &)> f);
    template <class T> Div &&on_drop(std::function<void(const T &, Window &, App &)> f);
    Div &&tooltip(std::string text);
    Div &&tooltip_view(std::function<AnyElement(Window &, App &)> build) {
        interactivity().more().tooltip = std::move(build);
        return std::move(*this);
    }

    const ElementId *element_id() const override {
        return p_ && p_->id ? &p_->id->id : nullptr;
    }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

    // This div as an element, its block handed over (see AnyElement).
    std::unique_ptr<Element> into_element() &&;

    Interactivity &interactivity() {
        auto &ia = parts().interactivity;
        if (!ia)
            ia.reset(new Interactivity);
        return *ia;
    }
    ElementList &child_elements() { return parts().children; }

private:
    // A mouse listener for events of type E: `f(event, phase, window, app, hitbox)`.
    template <class E, class F> Div &&listen(F f) {
        interactivity().mouse.push_back(
            {typeid(E), [f = std::move(f)](const void *e, DispatchPhase p, Window &w, App &a,
                                           HitboxId hb) { f(*static_cast<const E *>(e), p, w, a, hb); }});
        return std::move(*this);
    }
    // Most containers hold a few children: room for two at the first, where growing one by
    // one would move the first child twice.
    void push_child(AnyElement &&e) {
        auto &cs = parts().children;
        if (cs.capacity() == 0)
            cs.reserve(2);
        cs.push_back(std::move(e));
    }
    Style resolved_style(Bounds bounds, Window &window, App &app) const;
    // The steps of prepaint.
    bool shows_in(Bounds bounds, const Window &window) const;
    bool scrolls() const;
    bool push_text_style(Window &window) const;
    void insert_hitbox(Bounds bounds, Window &window);
    bool push_dispatch_node(Window &window) const;
    void install_listeners(Bounds bounds, Window &window) const;
    void focus_on_press(Window &window) const;
    void install_click(uint64_t key, Window &window) const;
    void install_drag_start(Bounds bounds, Window &window) const;
    Point update_scroll(Bounds bounds, Window &window, std::size_t &area);
    void prepaint_children(Bounds bounds, Window &window, App &app);

    // Most divs have no id: it is kept apart, so that the parts of all of them are smaller.
    struct IdBox {
        ElementId id;
        static void *operator new(std::size_t size) { return detail::frame_allocate(size); }
        static void operator delete(void *p, std::size_t size) noexcept {
            detail::frame_release(p, size);
        }
    };
    struct Parts {
        // What needs destroying comes first, beside the style's own such members, so that
        // dropping the thousands of elements of a frame reads few lines of each.
        Parts();
        ~Parts();
        Parts &operator=(Parts &&) noexcept;
        std::unique_ptr<IdBox> id;
        ElementList children;
        Interactivity::Ptr interactivity;
        // Next, what every pass reads, also of the elements it passes by.
        LayoutId layout = 0;
        HitboxId hitbox = 0;
        bool has_hitbox = false;
        bool painted = false;
        Point scroll_offset;
        Style style;
    };
    struct HeldTag {};
    explicit Div(HeldTag) : held_(true) {}
    // A new block's parts, and dropping those of a block this div owns.
    static Parts *new_parts();
    static void drop_parts(Parts *p) noexcept;
    // Moves the parts of `o` here, leaving `o` empty.
    void take(Div &o) noexcept;
    Parts &parts() {
        if (!p_)
            p_ = new_parts();
        return *p_;
    }
    // Owned by this div, unless it is itself the block (held_): then they are its own.
    Parts *p_ = nullptr;
    bool held_ = false;
};

inline Div div() {
    return Div();
}

} // namespace gui
