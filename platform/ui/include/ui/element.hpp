#pragma once
// Elements are rebuilt on every frame by the views' render functions. Each
// goes through three phases: request_layout (declares its layout node),
// prepaint (its bounds are known: hitboxes, scroll, state) and paint.
#include "ui/action.hpp"
#include "ui/input.hpp"
#include "ui/style.hpp"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace ui {

class App;
class Window;
template <class T> class Entity;
template <class T> class Context;

using LayoutId = uint32_t;
using HitboxId = uint32_t;

// Names elements whose state lasts between frames.
struct ElementId {
    std::string name;
    std::optional<int64_t> number;

    ElementId() = default;
    ElementId(const char *n) : name(n) {}
    ElementId(std::string n) : name(std::move(n)) {}
    ElementId(std::string_view n) : name(n) {}
    ElementId(int64_t n) : number(n) {}
    ElementId(int n) : number(n) {}
    ElementId(std::string n, int64_t i) : name(std::move(n)), number(i) {}
    // "name", "7" or "name-7".
    std::string text() const;
    uint64_t hash() const;
    friend bool operator==(const ElementId &, const ElementId &) = default;
};

class Element {
public:
    virtual ~Element() = default;
    virtual std::optional<ElementId> element_id() const { return std::nullopt; }
    virtual LayoutId request_layout(Window &window, App &app) = 0;
    virtual void prepaint(Bounds /*bounds*/, Window & /*window*/, App & /*app*/) {}
    virtual void paint(Bounds bounds, Window &window, App &app) = 0;
};

// An owned element, with what the frame learned about it.
class AnyElement {
public:
    AnyElement() = default;
    AnyElement(std::unique_ptr<Element> e) : e_(std::move(e)) {}
    template <class E, class = std::enable_if_t<std::is_base_of_v<Element, std::decay_t<E>> &&
                                                !std::is_lvalue_reference_v<E>>>
    AnyElement(E &&e) : e_(std::make_unique<std::decay_t<E>>(std::move(e))) {}
    AnyElement(std::string text);
    AnyElement(const char *text);

    explicit operator bool() const { return e_ != nullptr; }
    Element *get() const { return e_.get(); }

    LayoutId request_layout(Window &window, App &app, std::size_t index);
    void prepaint(Window &window, App &app);
    void paint(Window &window, App &app);
    // Lays out and paints the element on its own, at `origin` with `available` space.
    void draw_at(Point origin, Size available, Window &window, App &app, bool fill_width = false,
                 bool fill_height = false);
    Bounds bounds() const { return bounds_; }
    LayoutId layout_id() const { return layout_; }

private:
    std::unique_ptr<Element> e_;
    LayoutId layout_ = 0;
    uint64_t key_ = 0;
    Bounds bounds_;
};

// Focus handles name focusable elements; copies share one identity.
class FocusHandle {
public:
    FocusHandle();
    uint64_t id() const { return state_->id; }
    FocusHandle &tab_index(int index) {
        state_->tab_index = index;
        return *this;
    }
    FocusHandle &tab_stop(bool stop) {
        state_->tab_stop = stop;
        return *this;
    }
    int get_tab_index() const { return state_->tab_index; }
    bool is_tab_stop() const { return state_->tab_stop; }
    bool is_focused(const Window &window) const;
    bool contains_focused(const Window &window) const;
    void focus(Window &window) const;
    friend bool operator==(const FocusHandle &a, const FocusHandle &b) { return a.id() == b.id(); }

private:
    struct State {
        uint64_t id;
        int tab_index = 0;
        bool tab_stop = true;
    };
    std::shared_ptr<State> state_;
};

// Scroll position of a scrolling element, readable and settable by views.
class ScrollHandle {
public:
    ScrollHandle();
    Point offset() const { return state_->offset; } // <= 0: content moves up and left
    void set_offset(Point p) const { state_->offset = p; }
    Point max_offset() const { return state_->max; } // positive extents
    Bounds bounds() const { return state_->bounds; }
    // Scroll to the end of the content at the next layout.
    void scroll_to_bottom() const { state_->to_bottom = true; }
    // For scroll containers: bring child `index` into view at the next layout.
    void scroll_to_item(std::size_t index) const { state_->reveal = index; }
    bool at_bottom() const { return -state_->offset.y >= state_->max.y - 0.5f; }

    struct State {
        Point offset;
        Point max;
        Bounds bounds;
        bool to_bottom = false;
        std::optional<std::size_t> reveal;
        std::vector<Bounds> children;
        bool follow_end = false;
    };
    std::shared_ptr<State> state() const { return state_; }

private:
    std::shared_ptr<State> state_;
};

// Fluent style setters shared by every element with a Style.
template <class Self> class Styled {
public:
    Self &self() { return static_cast<Self &>(*this); }
    Self &&done() { return std::move(self()); }
    Style &st() { return self().style(); }

    Self &&flex() {
        st().display = Display::Flex;
        return done();
    }
    Self &&block() {
        st().display = Display::Block;
        return done();
    }
    Self &&hidden() {
        st().display = Display::None;
        return done();
    }
    Self &&invisible() {
        st().visible = false;
        return done();
    }
    Self &&flex_row() {
        st().display = Display::Flex;
        st().direction = FlexDirection::Row;
        return done();
    }
    Self &&flex_col() {
        st().display = Display::Flex;
        st().direction = FlexDirection::Column;
        return done();
    }
    Self &&flex_row_reverse() {
        st().display = Display::Flex;
        st().direction = FlexDirection::RowReverse;
        return done();
    }
    Self &&flex_col_reverse() {
        st().display = Display::Flex;
        st().direction = FlexDirection::ColumnReverse;
        return done();
    }
    Self &&flex_wrap() {
        st().wrap = FlexWrap::Wrap;
        return done();
    }
    Self &&gap(Length g) {
        st().gap_x = st().gap_y = g;
        return done();
    }
    Self &&gap(float g) { return gap(px(g)); }
    Self &&gap_x(float g) {
        st().gap_x = px(g);
        return done();
    }
    Self &&gap_y(float g) {
        st().gap_y = px(g);
        return done();
    }
    Self &&items_start() {
        st().align_items = Align::Start;
        return done();
    }
    Self &&items_center() {
        st().align_items = Align::Center;
        return done();
    }
    Self &&items_end() {
        st().align_items = Align::End;
        return done();
    }
    Self &&items_stretch() {
        st().align_items = Align::Stretch;
        return done();
    }
    Self &&self_start() {
        st().align_self = Align::Start;
        return done();
    }
    Self &&self_center() {
        st().align_self = Align::Center;
        return done();
    }
    Self &&self_end() {
        st().align_self = Align::End;
        return done();
    }
    Self &&justify_start() {
        st().justify = Justify::Start;
        return done();
    }
    Self &&justify_center() {
        st().justify = Justify::Center;
        return done();
    }
    Self &&justify_end() {
        st().justify = Justify::End;
        return done();
    }
    Self &&justify_between() {
        st().justify = Justify::SpaceBetween;
        return done();
    }
    Self &&justify_around() {
        st().justify = Justify::SpaceAround;
        return done();
    }
    Self &&flex_grow(float g = 1) {
        st().grow = g;
        return done();
    }
    Self &&flex_shrink(float s = 1) {
        st().shrink = s;
        return done();
    }
    Self &&flex_none() {
        st().grow = 0;
        st().shrink = 0;
        return done();
    }
    Self &&flex_1() {
        st().grow = 1;
        st().shrink = 1;
        st().basis = relative(0);
        return done();
    }
    Self &&flex_basis(Length b) {
        st().basis = b;
        return done();
    }

    Self &&w(Length l) {
        st().width = l;
        return done();
    }
    Self &&h(Length l) {
        st().height = l;
        return done();
    }
    Self &&w(float v) { return w(px(v)); }
    Self &&h(float v) { return h(px(v)); }
    Self &&size(Length l) {
        st().width = st().height = l;
        return done();
    }
    Self &&size(float v) { return size(px(v)); }
    Self &&w_full() { return w(relative(1)); }
    Self &&h_full() { return h(relative(1)); }
    Self &&size_full() { return size(relative(1)); }
    Self &&min_w(Length l) {
        st().min_width = l;
        return done();
    }
    Self &&min_h(Length l) {
        st().min_height = l;
        return done();
    }
    Self &&max_w(Length l) {
        st().max_width = l;
        return done();
    }
    Self &&max_h(Length l) {
        st().max_height = l;
        return done();
    }
    Self &&min_w(float v) { return min_w(px(v)); }
    Self &&min_h(float v) { return min_h(px(v)); }
    Self &&max_w(float v) { return max_w(px(v)); }
    Self &&max_h(float v) { return max_h(px(v)); }

    Self &&p(float v) {
        st().padding = Edges<Length>::all(px(v));
        return done();
    }
    Self &&px_(float v) {
        st().padding.left = st().padding.right = px(v);
        return done();
    }
    Self &&py(float v) {
        st().padding.top = st().padding.bottom = px(v);
        return done();
    }
    Self &&pt(float v) {
        st().padding.top = px(v);
        return done();
    }
    Self &&pr(float v) {
        st().padding.right = px(v);
        return done();
    }
    Self &&pb(float v) {
        st().padding.bottom = px(v);
        return done();
    }
    Self &&pl(float v) {
        st().padding.left = px(v);
        return done();
    }
    Self &&padding(Edges<Length> e) {
        st().padding = e;
        return done();
    }
    Self &&m(float v) {
        st().margin = Edges<Length>::all(px(v));
        return done();
    }
    Self &&mx(float v) {
        st().margin.left = st().margin.right = px(v);
        return done();
    }
    Self &&my(float v) {
        st().margin.top = st().margin.bottom = px(v);
        return done();
    }
    Self &&mt(float v) {
        st().margin.top = px(v);
        return done();
    }
    Self &&mr(float v) {
        st().margin.right = px(v);
        return done();
    }
    Self &&mb(float v) {
        st().margin.bottom = px(v);
        return done();
    }
    Self &&ml(float v) {
        st().margin.left = px(v);
        return done();
    }
    Self &&mx_auto() {
        st().margin.left = st().margin.right = auto_length();
        return done();
    }
    Self &&margin(Edges<Length> e) {
        st().margin = e;
        return done();
    }

    Self &&relative_position() {
        st().position = Position::Relative;
        return done();
    }
    Self &&absolute() {
        st().position = Position::Absolute;
        return done();
    }
    Self &&top(float v) {
        st().inset.top = px(v);
        return done();
    }
    Self &&right(float v) {
        st().inset.right = px(v);
        return done();
    }
    Self &&bottom(float v) {
        st().inset.bottom = px(v);
        return done();
    }
    Self &&left(float v) {
        st().inset.left = px(v);
        return done();
    }
    Self &&inset(Edges<Length> e) {
        st().inset = e;
        return done();
    }

    Self &&overflow_hidden() {
        st().overflow_x = st().overflow_y = Overflow::Hidden;
        return done();
    }
    Self &&overflow_x_hidden() {
        st().overflow_x = Overflow::Hidden;
        return done();
    }
    Self &&overflow_y_hidden() {
        st().overflow_y = Overflow::Hidden;
        return done();
    }
    Self &&overflow_scroll() {
        st().overflow_x = st().overflow_y = Overflow::Scroll;
        return done();
    }
    Self &&overflow_x_scroll() {
        st().overflow_x = Overflow::Scroll;
        return done();
    }
    Self &&overflow_y_scroll() {
        st().overflow_y = Overflow::Scroll;
        return done();
    }

    Self &&bg(Hsla c) {
        st().background = Background{c, std::nullopt};
        return done();
    }
    Self &&bg_gradient(LinearGradient g) {
        st().background = Background{g.from, g};
        return done();
    }
    Self &&rounded(float r) {
        st().corner_radii = Corners<float>::all(r);
        return done();
    }
    Self &&rounded_corners(Corners<float> c) {
        st().corner_radii = c;
        return done();
    }
    Self &&rounded_full() { return rounded(9999); }
    Self &&border(float w) {
        st().border_widths = Edges<float>::all(w);
        return done();
    }
    Self &&border_widths(Edges<float> e) {
        st().border_widths = e;
        return done();
    }
    Self &&border_t(float w) {
        st().border_widths.top = w;
        return done();
    }
    Self &&border_r(float w) {
        st().border_widths.right = w;
        return done();
    }
    Self &&border_b(float w) {
        st().border_widths.bottom = w;
        return done();
    }
    Self &&border_l(float w) {
        st().border_widths.left = w;
        return done();
    }
    Self &&border_color(Hsla c) {
        st().border_color = c;
        return done();
    }
    Self &&shadow(BoxShadow s) {
        st().shadows.push_back(s);
        return done();
    }
    Self &&opacity(float o) {
        st().opacity = o;
        return done();
    }
    Self &&cursor(CursorStyle c) {
        st().cursor = c;
        return done();
    }
    Self &&cursor_pointer() { return cursor(CursorStyle::PointingHand); }

    Self &&font_family(std::string f) {
        st().text.family = std::move(f);
        return done();
    }
    Self &&font_features(std::string f) {
        st().text.features = std::move(f);
        return done();
    }
    Self &&text_size(Length s) {
        st().text.size = s;
        return done();
    }
    Self &&text_size(float s) { return text_size(px(s)); }
    Self &&font_weight(float w) {
        st().text.weight = w;
        return done();
    }
    Self &&italic() {
        st().text.style = FontStyle::Italic;
        return done();
    }
    Self &&text_color(Hsla c) {
        st().text.color = c;
        return done();
    }
    Self &&line_height(Length l) {
        st().text.line_height = l;
        return done();
    }
    Self &&line_height(float pixels) { return line_height(px(pixels)); }
    Self &&whitespace_nowrap() {
        st().text.no_wrap = true;
        return done();
    }
    Self &&whitespace_normal() {
        st().text.no_wrap = false;
        return done();
    }
    Self &&truncate() {
        st().text.no_wrap = true;
        st().text.truncate = true;
        return done();
    }
    Self &&text_ellipsis() {
        st().text.truncate = true;
        return done();
    }
    Self &&line_clamp(int lines) {
        st().text.line_clamp = lines;
        return done();
    }
    Self &&text_align(TextAlign a) {
        st().text.align = a;
        return done();
    }
    Self &&text_center() { return text_align(TextAlign::Center); }
    Self &&text_right() { return text_align(TextAlign::Right); }
    Self &&text_bg(Hsla c) {
        st().text.background = c;
        return done();
    }
    Self &&underline(UnderlineStyle u) {
        st().text.underline = u;
        return done();
    }
    Self &&line_through(StrikethroughStyle s) {
        st().text.strikethrough = s;
        return done();
    }
};

// Style changes applied in a state (hover, group hover, drag over).
class StyleEdit : public Styled<StyleEdit> {
public:
    explicit StyleEdit(Style &s) : s_(&s) {}
    Style &style() { return *s_; }

private:
    Style *s_;
};
using StyleFn = std::function<void(StyleEdit &)>;

struct DragPayload {
    std::shared_ptr<void> value;
    std::type_index type = typeid(void);
    std::function<AnyElement(Window &, App &)> preview;
    Point grab_offset;
};

using MouseDownFn = std::function<void(const MouseDownEvent &, Window &, App &)>;
using MouseUpFn = std::function<void(const MouseUpEvent &, Window &, App &)>;
using MouseMoveFn = std::function<void(const MouseMoveEvent &, Window &, App &)>;
using ScrollFn = std::function<void(const ScrollWheelEvent &, Window &, App &)>;
using ClickFn = std::function<void(const ClickEvent &, Window &, App &)>;
using KeyDownFn = std::function<void(const KeyDownEvent &, DispatchPhase, Window &, App &)>;
using ActionFn = std::function<void(const Action &, DispatchPhase, Window &, App &)>;
// Registration run at paint time with the element's hitbox.
using ListenerInstaller = std::function<void(Window &, HitboxId, Bounds)>;

struct Interactivity {
    std::string key_context;
    std::optional<FocusHandle> focus;
    std::optional<ScrollHandle> scroll;
    std::string group;
    StyleFn hover_style, active_style, focus_style;
    std::vector<std::pair<std::string, StyleFn>> group_hover_styles;
    std::vector<std::string> visible_on_group_hover;
    std::vector<ListenerInstaller> installers;
    std::vector<ClickFn> click;
    std::vector<KeyDownFn> key_down;
    struct ActionHandler {
        std::type_index type;
        ActionFn fn;
        bool handles_bubble; // a bubble-phase handler stops the action unless it calls propagate()
    };
    std::vector<ActionHandler> actions;
    std::optional<DragPayload> drag;
    std::vector<std::pair<std::type_index, StyleFn>> drag_over;
    std::function<AnyElement(Window &, App &)> tooltip;
    bool occlude = false;
    bool block_mouse = false;
};

// The container element.
class Div : public Element, public Styled<Div> {
public:
    Div() = default;
    Div(Div &&) = default;
    // Safe for `d = std::move(d).child(...)`, the way builders are extended in loops.
    Div &operator=(Div &&o) noexcept {
        if (this == &o)
            return *this;
        style_ = std::move(o.style_);
        id_ = std::move(o.id_);
        children_ = std::move(o.children_);
        interactivity_ = std::move(o.interactivity_);
        return *this;
    }
    // Adds a child in place (for loops).
    Div &add_child(AnyElement e) {
        children_.push_back(std::move(e));
        return *this;
    }
    Style &style() { return style_; }
    const Style &style() const { return style_; }

    Div &&id(ElementId id) {
        id_ = std::move(id);
        return std::move(*this);
    }
    Div &&child(AnyElement e) {
        children_.push_back(std::move(e));
        return std::move(*this);
    }
    Div &&children(std::vector<AnyElement> es) {
        for (auto &e : es)
            children_.push_back(std::move(e));
        return std::move(*this);
    }
    // Adds the child only when present.
    template <class E> Div &&child_if(bool cond, E &&e) {
        if (cond)
            children_.push_back(AnyElement(std::forward<E>(e)));
        return std::move(*this);
    }
    // Key contexts: one or several identifiers separated by spaces.
    Div &&key_context(std::string ctx) {
        interactivity().key_context = std::move(ctx);
        return std::move(*this);
    }
    Div &&track_focus(const FocusHandle &f) {
        interactivity().focus = f;
        return std::move(*this);
    }
    Div &&track_scroll(const ScrollHandle &s) {
        interactivity().scroll = s;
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
        interactivity().active_style = std::move(f);
        return std::move(*this);
    }
    Div &&focus_style(StyleFn f) {
        interactivity().focus_style = std::move(f);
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
    // Pressing here and dragging moves the window.
    Div &&window_drag_area();
    Div &&on_scroll_wheel(ScrollFn f);
    Div &&on_click(ClickFn f);
    Div &&on_key_down(KeyDownFn f) {
        interactivity().key_down.push_back(std::move(f));
        return std::move(*this);
    }
    // Handles action A in the bubble phase.
    template <class A> Div &&on_action(std::function<void(const A &, Window &, App &)> f) {
        interactivity().actions.push_back(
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
        interactivity().actions.push_back({typeid(A), std::move(f), false});
        return std::move(*this);
    }
    Div &&on_any_action(std::type_index type, ActionFn f) {
        interactivity().actions.push_back({type, std::move(f), true});
        return std::move(*this);
    }
    // Starts a drag of `payload` with a preview built when the drag begins.
    template <class T>
    Div &&on_drag(T payload, std::function<AnyElement(const T &, Window &, App &)> preview) {
        auto value = std::make_shared<T>(std::move(payload));
        interactivity().drag =
            DragPayload{value,
                        typeid(T),
                        [value, preview](Window &w, App &a) { return preview(*value, w, a); },
                        {}};
        return std::move(*this);
    }
    template <class T> Div &&drag_over(StyleFn f) {
        interactivity().drag_over.emplace_back(typeid(T), std::move(f));
        return std::move(*this);
    }
    template <class T> Div &&on_drag_move(std::function<void(const T &, Point, Window &, App &)> f);
    template <class T> Div &&on_drop(std::function<void(const T &, Window &, App &)> f);
    Div &&tooltip(std::string text);
    Div &&tooltip_view(std::function<AnyElement(Window &, App &)> build) {
        interactivity().tooltip = std::move(build);
        return std::move(*this);
    }

    std::optional<ElementId> element_id() const override { return id_; }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

    Interactivity &interactivity() {
        if (!interactivity_)
            interactivity_ = std::make_unique<Interactivity>();
        return *interactivity_;
    }
    std::vector<AnyElement> &child_elements() { return children_; }

private:
    Div &&install(ListenerInstaller f) {
        interactivity().installers.push_back(std::move(f));
        return std::move(*this);
    }
    Style resolved_style(Bounds bounds, Window &window, App &app) const;

    Style style_;
    std::optional<ElementId> id_;
    std::vector<AnyElement> children_;
    std::unique_ptr<Interactivity> interactivity_;
    LayoutId layout_ = 0;
    HitboxId hitbox_ = 0;
    bool has_hitbox_ = false;
    bool painted_ = false;
    Point scroll_offset_;
};

inline Div div() {
    return Div();
}

// Text in the cascading text style; wraps unless the style says otherwise.
class Text : public Element {
public:
    explicit Text(std::string text) : text_(std::move(text)) {}
    // Styled runs (byte ranges), laid over the cascading style.
    struct Highlight {
        std::size_t start = 0, end = 0;
        TextStyleRefinement style;
    };
    Text &&with_highlights(std::vector<Highlight> h) {
        highlights_ = std::move(h);
        return std::move(*this);
    }
    Text &&with_runs(std::vector<TextRun> runs) {
        runs_ = std::move(runs);
        return std::move(*this);
    }

    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;
    const std::string &content() const { return text_; }

private:
    void build_runs(const TextStyle &base, float rem);
    std::span<const TextRun> runs() const; // what this frame's measurements use
    std::string text_;
    std::vector<Highlight> highlights_;
    std::vector<TextRun> runs_;
    std::shared_ptr<const TextLayout> layout_;
    // This frame's runs: the cascading style's, or those of the highlights.
    std::optional<TextRun> plain_run_;
    std::vector<TextRun> measured_runs_;
    TextLayoutParams params_;
    bool wraps_ = true;
    struct Memo {
        float width = 0; // known or available
        bool known = false;
        Size size;
        std::shared_ptr<const TextLayout> layout;
    };
    // The last few answers, oldest replaced first.
    std::array<Memo, 4> memo_;
    std::shared_ptr<const TextLayout> one_line_; // this frame's, for its intrinsic widths
    uint8_t memo_count_ = 0, memo_next_ = 0;
    Hsla color_;
};

inline Text text(std::string t) {
    return Text(std::move(t));
}
inline Text styled_text(std::string t, std::vector<TextRun> runs) {
    return Text(std::move(t)).with_runs(std::move(runs));
}

// An SVG icon from the assets, painted in the current text colour.
class Svg : public Element, public Styled<Svg> {
public:
    Style &style() { return style_; }
    Svg &&path(std::string p) {
        path_ = std::move(p);
        return std::move(*this);
    }
    Svg &&color(Hsla c) {
        color_ = c;
        return std::move(*this);
    }
    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    Style style_;
    std::string path_;
    std::optional<Hsla> color_;
    Hsla inherited_;
};
inline Svg svg() {
    return Svg();
}

// Decoded pixels shared by images; the renderer keeps its copy only as long
// as the data lives.
struct ImageData {
    enum class Format { Rgba8, Bgra8 };
    uint32_t width = 0, height = 0;
    Format format = Format::Rgba8;
    std::vector<uint8_t> pixels; // width * height * 4, straight alpha
};
// Decodes PNG, JPEG, GIF, BMP or WebP (where the system can) into RGBA.
std::shared_ptr<ImageData> decode_image(std::string_view bytes);

class Img : public Element, public Styled<Img> {
public:
    explicit Img(std::shared_ptr<const ImageData> data) : data_(std::move(data)) {}
    Style &style() { return style_; }
    LayoutId request_layout(Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    Style style_;
    std::shared_ptr<const ImageData> data_;
};
inline Img img(std::shared_ptr<const ImageData> data) {
    return Img(std::move(data));
}

// A leaf painted by closures: prepaint gives a state to paint.
class Canvas : public Element, public Styled<Canvas> {
public:
    Canvas(std::function<std::shared_ptr<void>(Bounds, Window &, App &)> prepaint,
           std::function<void(Bounds, std::shared_ptr<void>, Window &, App &)> paint)
        : prepaint_fn_(std::move(prepaint)), paint_fn_(std::move(paint)) {}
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

// Draws its child above everything else, later and with a priority (higher on top).
class Deferred : public Element {
public:
    explicit Deferred(AnyElement child, int priority = 0)
        : child_(std::make_shared<AnyElement>(std::move(child))), priority_(priority) {}
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds, Window &, App &) override {}

private:
    std::shared_ptr<AnyElement> child_;
    int priority_;
};
inline Deferred deferred(AnyElement child, int priority = 0) {
    return Deferred(std::move(child), priority);
}

enum class Corner { TopLeft, TopRight, BottomLeft, BottomRight };

// Children placed at a point (default: where the element is), kept inside the window.
class Anchored : public Element {
public:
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
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    std::optional<Point> position_;
    Corner anchor_ = Corner::TopLeft;
    bool snap_ = true;
    std::vector<AnyElement> children_;
    Style style_;
    Point shift_;
};
inline Anchored anchored() {
    return Anchored();
}

struct Animation {
    std::chrono::nanoseconds duration = std::chrono::milliseconds(200);
    bool repeat = false;
    std::function<float(float)> easing; // identity when empty
};
float ease_out_quint(float t);
float ease_in_out(float t);

// Rebuilds the element each frame with the animation's eased progress t.
class Animated : public Element {
public:
    Animated(ElementId id, Animation a, std::function<AnyElement(float)> build)
        : id_(std::move(id)), animation_(std::move(a)), build_(std::move(build)) {}
    std::optional<ElementId> element_id() const override { return id_; }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    ElementId id_;
    Animation animation_;
    std::function<AnyElement(float)> build_;
    AnyElement child_;
};
inline Animated with_animation(ElementId id, Animation a, std::function<AnyElement(float)> build) {
    return Animated(std::move(id), std::move(a), std::move(build));
}

// A list of rows of one height; only the visible rows are built.
class UniformList : public Element, public Styled<UniformList> {
public:
    UniformList(
        ElementId id, std::size_t count,
        std::function<std::vector<AnyElement>(std::size_t begin, std::size_t end, Window &, App &)>
            render)
        : id_(std::move(id)), count_(count), render_(std::move(render)) {}
    Style &style() { return style_; }
    UniformList &&track_scroll(const ScrollHandle &h) {
        handle_ = h;
        return std::move(*this);
    }
    // Keeps the view at the end while new rows arrive there.
    UniformList &&follow_end(bool v = true) {
        follow_end_ = v;
        return std::move(*this);
    }
    std::optional<ElementId> element_id() const override { return id_; }
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    ElementId id_;
    std::size_t count_;
    std::function<std::vector<AnyElement>(std::size_t, std::size_t, Window &, App &)> render_;
    Style style_;
    std::optional<ScrollHandle> handle_;
    bool follow_end_ = false;
    std::vector<AnyElement> rows_;
    float row_height_ = 0;
    HitboxId hitbox_ = 0;
};
inline UniformList uniform_list(
    ElementId id, std::size_t count,
    std::function<std::vector<AnyElement>(std::size_t, std::size_t, Window &, App &)> render) {
    return UniformList(std::move(id), count, std::move(render));
}

// An entity's render as an element.
class ViewElement : public Element {
public:
    explicit ViewElement(std::function<AnyElement(Window &, App &)> render)
        : render_(std::move(render)) {}
    LayoutId request_layout(Window &window, App &app) override;
    void prepaint(Bounds bounds, Window &window, App &app) override;
    void paint(Bounds bounds, Window &window, App &app) override;

private:
    std::function<AnyElement(Window &, App &)> render_;
    AnyElement child_;
};

} // namespace ui
