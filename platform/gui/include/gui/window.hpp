#pragma once
// Windows: render the root view, lay out, paint, and route input to the
// elements of the last frame.
#include "gui/app.hpp"
#include "gui/element.hpp"
#include "gui/input_handler.hpp"
#include "gui/platform.hpp"
#include "gui/scene.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gui {

// What the test harness can read about an element with an id.
struct Inspected {
    std::string id;
    Bounds bounds;
    Style style; // after hover and other state styles
    TextStyle text_style;
    std::string text; // the text painted inside it
};

// What a frame painted, as a test that checks where texts landed reads it:
// every element's box in paint order with the box it was painted in, and
// every text with the box of the element that painted it. Kept only while
// the window records (Window::set_recording).
struct DrawnBox {
    Bounds bounds;
    int parent = -1; // index; -1 for a root (the window's, or one drawn above it)
    // Placed out of its parent's flow (absolute), so free to stand outside it.
    bool positioned = false;
    // Whether it cuts what reaches past its sides: it clips, and does not scroll across.
    bool cuts_across = false;
    std::string id; // the element's id, if it has one
};
struct DrawnText {
    std::string text; // the first 160 bytes of it
    std::size_t bytes = 0;
    Bounds extent; // the text's advance: its lines' logical extent
    Bounds ink;    // where its glyphs paint
    Bounds mask;   // the clip it was painted in
    int box = -1;
    int layer = 0;
};
struct DrawnFrame {
    std::vector<DrawnBox> boxes;
    std::vector<DrawnText> texts;
    // The work the frame took: layout nodes and painted primitives.
    std::size_t layout_nodes = 0, primitives = 0;
};

class LayoutEngine;
struct Frame;

// A window's title as the desktop is given it: a title made of a peer's
// text (a space's name) can be of any length, and the window list and the
// task switcher show one short line of it. Longer than 200 characters it is
// cut at a character's boundary (an emoji with its modifiers stays whole)
// and "…" follows.
std::string window_title(std::string_view title);

class Window {
public:
    Window(App &app, WindowId id);
    ~Window();
    Window(const Window &) = delete;
    Window &operator=(const Window &) = delete;

    App &app() { return app_; }
    WindowId id() const { return id_; }

    // ---- window operations ----
    // The title as window_title bounds it.
    void set_title(const std::string &title);
    const std::string &title() const { return title_; }
    Bounds bounds() const;
    Size viewport_size() const;
    float scale_factor() const;
    void resize(Size size);
    void activate();
    bool is_active() const;
    void minimize();
    void zoom();
    void toggle_fullscreen();
    bool is_fullscreen() const;
    void close();
    // A close asked for by the user (the window's close control) runs the
    // handler first: false keeps the window open.
    void on_close_request(std::function<bool(Window &, App &)> handler) {
        close_request_ = std::move(handler);
    }
    bool allows_close(App &app) { return !close_request_ || close_request_(*this, app); }
    void hide();
    bool is_hidden() const;
    void start_window_move();
    Appearance appearance() const;
    float rem_size() const { return rem_size_; }
    void set_rem_size(float px) { rem_size_ = px; }
    // The line height of the current text style, in pixels.
    float line_height() const;

    // ---- frames ----
    void refresh();
    void request_animation_frame() { animation_frame_ = true; }
    void on_next_frame(std::function<void(Window &, App &)> job) {
        next_frame_jobs_.push_back(std::move(job));
    }
    bool dirty() const { return dirty_; }
    // Dirty only because the last frame asked for an animation's next frame.
    bool awaits_animation_frame() const { return dirty_ && animation_only_; }
    // The clock's reading when the last frame was drawn.
    Instant drawn_at() const { return drawn_at_; }
    // The entity's notify number `seq` redraws the window when its frame
    // read the entity before that notify: a frame that only read it after
    // (a child view updated during the render, say) already shows it.
    void mark_dirty_if_accessed(EntityId id, uint64_t seq);
    // The first read of the entity in this frame, after `seq` notifies.
    void note_access(EntityId id, uint64_t seq) { accessed_.try_emplace(id, seq); }
    // Renders, lays out and paints a new frame.
    void draw();
    const Scene &scene() const { return scene_; }
    // A backend that repaints only where a frame changed has the window keep
    // the scene it last showed, until it has compared the frames drawn since.
    void keep_shown_scene() { keep_shown_ = true; }
    // The scene last shown, when a frame has been drawn since; else null.
    const Scene *replaced_scene() const { return replaced_ ? &shown_ : nullptr; }
    // The current scene is shown: the one it replaced is let go.
    void scene_shown() {
        shown_.clear();
        replaced_ = false;
    }
    // Where the last frame's time went.
    struct FrameTimings {
        Duration layout{};   // layout requests (nested views render here), the flex computation
        Duration prepaint{}; // bounds, hitboxes, listeners, deferred elements
        Duration paint{};    // building the scene
        Duration build{};    // the root view's render: building the element tree
    };
    const FrameTimings &last_frame_timings() const { return timings_; }
    uint64_t frame_count() const { return frames_; }

    // ---- focus ----
    void focus(const FocusHandle &handle);
    void blur();
    std::optional<uint64_t> focused() const { return focused_; }
    bool is_focused(const FocusHandle &h) const { return focused_ == h.id(); }
    bool contains_focus(const FocusHandle &h) const;
    // The key contexts along the focus path, outermost first, as keys are
    // matched with them.
    std::vector<std::vector<std::string>> key_contexts() const;
    // The same for the focus the window had before the last press of a
    // mouse button (which may have moved it to what was pressed).
    std::vector<std::vector<std::string>> key_contexts_before_press() const;
    void focus_next();
    void focus_prev();
    // Tab order kept inside the element tracking `scope` (a dialog traps focus
    // this way); from outside it, the first or last stop inside is taken.
    void focus_next_in(const FocusHandle &scope);
    void focus_prev_in(const FocusHandle &scope);
    // The handle of the focused element as the last frame drew it.
    std::optional<FocusHandle> focused_handle() const;
    // The same for the focus the window had before the last press of a
    // mouse button.
    std::optional<FocusHandle> focused_handle_before_press() const;
    // Whether the last frame drew an element tracking this handle.
    bool drew_focusable(const FocusHandle &h) const;

    // ---- input from the platform (or the test harness) ----
    bool dispatch_mouse_down(const MouseDownEvent &e);
    bool dispatch_mouse_up(const MouseUpEvent &e);
    bool dispatch_mouse_move(const MouseMoveEvent &e);
    // The pointer went out of the window: nothing in it is hovered any
    // more, and a tooltip shown goes with the next frame.
    void dispatch_mouse_left();
    bool dispatch_scroll(const ScrollWheelEvent &e);
    // Ends with a KeystrokeObservedEvent to the window's listeners.
    bool dispatch_key_down(const KeyDownEvent &e);
    bool dispatch_key_up(const KeyUpEvent &e);
    void dispatch_modifiers_changed(const ModifiersChangedEvent &e);
    // Input-method composition into the focused input handler. The text
    // being composed replaces the marked text and stays marked, with the
    // caret `caret` UTF-16 units into it; an empty one ends the composition
    // and removes what it had marked. The committed text replaces the marked
    // text (or the selection) as typed text.
    void compose_text(std::string_view preedit, std::size_t caret);
    void commit_text(std::string_view text);
    // Dispatches along the focus path (capture, then bubble), then to global handlers.
    bool dispatch_action(const Action &action);
    void drop_paths(const ExternalPaths &paths, Point position);
    void set_active(bool active);
    Point mouse_position() const { return mouse_; }
    Modifiers modifiers() const { return modifiers_; }
    std::shared_ptr<InputHandler> input_handler() const;

    // ---- used by elements while a frame is built ----
    LayoutId request_layout(const Style &style, const std::vector<LayoutId> &children);
    LayoutId request_layout(const Style &style, const LayoutId *children, std::size_t count);
    using MeasureFn =
        std::function<Size(std::optional<float> known_width, std::optional<float> known_height,
                           float available_width, float available_height)>;
    // A row that aligns its items on their baselines gives such a node the first baseline of
    // the first paragraph `measure` lays out through the app's text system (none when it lays
    // out none, as a picture).
    LayoutId request_measured_layout(const Style &style, MeasureFn measure);
    // The same with a plain function and a context that lives through the frame (the element
    // itself): nothing to allocate, move or release per node. `baseline`, when given, answers
    // with the first baseline of the content laid out at a known width (and height), from
    // its top; without it the node has none.
    using MeasureCallback = Size (*)(void *context, std::optional<float> known_width,
                                     std::optional<float> known_height, float available_width,
                                     float available_height);
    using BaselineCallback = std::optional<float> (*)(void *context, float known_width,
                                                      std::optional<float> known_height);
    LayoutId request_measured_layout(const Style &style, MeasureCallback measure, void *context,
                                     BaselineCallback baseline = nullptr);
    Bounds layout_bounds(LayoutId id) const;
    // Lays out a node on its own (deferred elements, list rows) with its origin at `origin`.
    void compute_layout(LayoutId id, Size available, Point origin, bool fill_width = false,
                        bool fill_height = false);
    Size layout_content_size(LayoutId id) const;

    uint64_t push_element_key(const ElementId *id, std::size_t index);
    uint64_t push_element_key(const std::optional<ElementId> &id, std::size_t index) {
        return push_element_key(id ? &*id : nullptr, index);
    }
    void push_key(uint64_t key) { keys_.push_back(key); }
    void pop_element_key() { keys_.pop_back(); }
    uint64_t current_key() const { return keys_.empty() ? 0 : keys_.back(); }
    // State kept under the current element's key while it is drawn in each frame.
    template <class S> S &element_state() {
        // The type's part of the key, hashed once rather than on every look-up.
        static const uint64_t type_hash =
            std::hash<std::type_index>()(typeid(S)) * 0x9E3779B97F4A7C15ull;
        StateSlot &slot = state_slot(current_key() ^ type_hash,
                                     [] { return std::shared_ptr<void>(std::make_shared<S>()); });
        return *static_cast<S *>(slot.value.get());
    }

    const TextStyle &text_style() const { return text_styles_[text_depth_]; }
    void push_text_style(const TextStyleRefinement &r);
    void pop_text_style() { --text_depth_; }

    Bounds content_mask() const { return masks_.back(); }
    void push_content_mask(Bounds b) { masks_.push_back(b.intersect(masks_.back())); }
    void pop_content_mask() { masks_.pop_back(); }
    Point element_offset() const { return offsets_.back(); }
    // How far the deferred element laid out as `root` was moved to lie inside
    // the window or its view, while it prepaints (nothing for any other): an
    // anchored element drawn deferred, which keeps itself inside, takes it
    // back to stand at its anchor.
    Point deferred_shift(LayoutId root) const {
        return deferred_root_ == root ? deferred_shift_ : Point{};
    }
    void push_element_offset(Point p) { offsets_.push_back(offsets_.back() + p); }
    void pop_element_offset() { offsets_.pop_back(); }
    void push_opacity(float o) { opacities_.push_back(opacities_.back() * o); }
    void pop_opacity() { opacities_.pop_back(); }

    HitboxId insert_hitbox(Bounds bounds, bool occlude = false);
    void push_hitbox_parent(HitboxId id);
    void pop_hitbox_parent();
    bool is_hovered(HitboxId id) const;
    bool is_hovered_key(uint64_t element_key) const;
    void set_cursor_style(CursorStyle style, HitboxId hitbox);
    void register_group(const std::string &name, HitboxId hitbox);
    // While a group's children paint, its own hitbox answers for its name.
    void enter_group(const std::string &name, HitboxId hitbox);
    void leave_group(const std::string &name);
    bool group_hovered(const std::string &name) const;

    // `f(const E &, DispatchPhase, Window &, App &)`, kept as it is given (no wrapper of
    // its own to allocate).
    template <class E, class F> void on_mouse_event(F f) {
        add_mouse_listener(typeid(E),
                           [f = std::move(f)](const void *e, DispatchPhase p, Window &w, App &a) {
                               f(*static_cast<const E *>(e), p, w, a);
                           });
    }
    void add_mouse_listener(std::type_index type,
                            std::function<void(const void *, DispatchPhase, Window &, App &)> f);
    void stop_propagation() { propagate_ = false; }
    void propagate() { propagate_ = true; }
    void prevent_default() { default_prevented_ = true; }
    bool default_prevented() const { return default_prevented_; }

    void push_dispatch_node(const std::string &key_context, std::optional<uint64_t> focus);
    void pop_dispatch_node();
    void on_key_down(KeyDownFn f);
    void on_action(std::type_index type, ActionFn f, bool handles_bubble = true);
    void register_focus(const FocusHandle &handle);
    // The text input handler of an element that takes focus: typed text and
    // input methods go to the focused one's.
    void handle_input(const FocusHandle &focus, std::shared_ptr<InputHandler> handler);

    // A scrolling element whose children are drawn now, `page` pixels high,
    // for the keys that scroll (Page Up and Down, Home, End); ended by
    // `end_scroll_area` once they are.
    std::size_t begin_scroll_area(std::shared_ptr<ScrollHandle::State> state, HitboxId hitbox,
                                  float page);
    void end_scroll_area(std::size_t area);

    // Drawn after everything else, above it.
    void defer_draw(std::shared_ptr<AnyElement> element, Point origin, int priority);
    // The same, drawn above its neighbours but within the view it is placed
    // in (the scrolling list around a row's hover toolbar): clipped to that
    // view, moved to lie inside it, and the pointer over it is over the
    // element it was placed from as well, not over what it covers.
    void defer_draw_in_view(std::shared_ptr<AnyElement> element, Point origin, int priority);
    void set_tooltip(HitboxId hitbox, uint64_t key,
                     std::function<AnyElement(Window &, App &)> build);
    // Hides the tooltip shown or about to show until the pointer leaves its
    // owner (a press does this too): a menu or popover opening from the
    // owner is not covered by it.
    void dismiss_tooltip();

    // Painting.
    void paint_quad(const Quad &q);
    void paint_shadows(Bounds b, Corners<float> radii, const std::vector<BoxShadow> &shadows);
    void paint_text(std::shared_ptr<const TextLayout> layout, Point origin, Hsla color);
    void paint_line(std::shared_ptr<const ShapedLine> line, Point origin, float line_height);
    void paint_image(Bounds b, Corners<float> radii, std::shared_ptr<const ImageData> image);
    void paint_svg(Bounds b, const std::string &path, Hsla color);
    void paint_path(Path path, Hsla color, std::optional<StrokeStyle> stroke = std::nullopt);

    // Drag and drop.
    bool has_active_drag() const;
    std::optional<std::type_index> active_drag_type() const;
    void cancel_drag();

    // The harness reads elements with ids from the last frame.
    void set_inspecting(bool on) { inspecting_ = on; }
    // What the last frame painted (DrawnFrame), kept from the next frame on.
    void set_recording(bool on) { recording_ = on; }
    bool recording() const { return recording_; }
    const DrawnFrame &drawn() const;
    // An element's paint begins and ends (AnyElement::paint, while recording).
    void begin_drawn_box(Bounds bounds, LayoutId layout, const ElementId *id);
    void end_drawn_box();
    // The element being painted stands where it placed itself, not where it was laid out
    // (an anchored element): its box is that place, free of its parent's.
    void place_drawn_box(Bounds bounds);
    const std::vector<Inspected> &inspected() const;
    std::optional<std::size_t> begin_inspect(const ElementId &id, Bounds bounds,
                                             const Style &style);
    void end_inspect(std::optional<std::size_t> index);
    void inspect_text(const std::string &text);

    // Internal: the root view and the platform side.
    void set_root(std::shared_ptr<void> keep_alive, EntityId root,
                  std::function<AnyElement(Window &, App &)> render);
    EntityId root_entity() const { return root_entity_; }
    std::shared_ptr<void> root_holder() const { return root_holder_; }
    void set_platform_window(std::unique_ptr<PlatformWindow> w) { platform_window_ = std::move(w); }
    PlatformWindow *platform_window() const { return platform_window_.get(); }

private:
    bool dispatch_mouse(std::type_index type, const void *event);
    // Key bindings, then key listeners, then typed text.
    bool route_key_down(const KeyDownEvent &e);
    // Page Up and Down, Home and End that nothing else took: they scroll the
    // focused element's own scrolling view, else the innermost one around the
    // focus, else the one under the pointer, else the largest.
    bool scroll_by_key(const Keystroke &k);
    // After each frame: the scrolling elements around the focused one, kept
    // while it is scrolled out of view and not drawn.
    void note_focus_area();
    void update_hover();
    void fresh_next_frame();
    std::vector<int> focus_path() const;
    std::vector<int> focus_path_of(std::optional<uint64_t> focus) const;
    std::vector<std::vector<std::string>> key_contexts_of(std::optional<uint64_t> focus) const;
    std::optional<FocusHandle> drawn_handle(std::optional<uint64_t> focus) const;
    void update_drag_on_move(const MouseMoveEvent &e);
    void apply_cursor();
    void record_text();

    App &app_;
    WindowId id_;
    std::string title_;
    std::function<bool(Window &, App &)> close_request_;
    std::unique_ptr<PlatformWindow> platform_window_;
    std::shared_ptr<void> root_holder_;
    EntityId root_entity_ = 0;
    std::function<AnyElement(Window &, App &)> root_render_;
    std::unique_ptr<LayoutEngine> layout_;
    // Shared so that a dispatch keeps the frame whose listeners it runs while one of them
    // draws a new frame.
    std::shared_ptr<Frame> rendered_, next_;
    Scene scene_;
    Scene shown_;
    bool keep_shown_ = false, replaced_ = false;
    std::unordered_map<EntityId, uint64_t> accessed_;
    bool dirty_ = true;
    bool animation_frame_ = false;
    bool animation_only_ = false;
    Instant drawn_at_{};
    bool active_ = false;
    bool drawing_ = false;
    uint64_t frames_ = 0;
    FrameTimings timings_;
    float rem_size_ = 16;
    std::vector<std::function<void(Window &, App &)>> next_frame_jobs_;

    struct StateSlot {
        std::shared_ptr<void> value;
        uint64_t key = 0;
        uint64_t touched = 0;
    };
    // Element states in one open-addressed table (a power of two long, probed linearly):
    // thousands are looked up in every frame. A slot is taken while it holds a value;
    // `make` gives the value of a new one.
    StateSlot &state_slot(uint64_t key, std::shared_ptr<void> (*make)());
    // Drops the states no element asked for in this frame.
    void drop_untouched_states();
    std::vector<StateSlot> states_;
    std::size_t state_count_ = 0;   // slots taken
    std::size_t states_touched_ = 0; // of them, asked for since this frame began
    std::vector<uint64_t> keys_;
    // The cascading text styles, the current one at `text_depth_`. Levels above it keep their
    // storage, so that a push copies into strings that are there already.
    std::vector<TextStyle> text_styles_ = std::vector<TextStyle>(1);
    std::size_t text_depth_ = 0;
    void push_whole_text_style(const TextStyle &s);
    std::vector<Bounds> masks_;
    std::vector<Point> offsets_;
    std::vector<float> opacities_;
    std::vector<HitboxId> hitbox_parents_;
    std::vector<int> dispatch_stack_;
    int layer_ = 0;

    std::optional<uint64_t> focused_;
    std::optional<uint64_t> focused_before_press_;
    // The focus, and the scrolling elements that keys move for it in turn, as a frame last drew it.
    uint64_t focus_area_id_ = 0;
    std::vector<std::weak_ptr<ScrollHandle::State>> focus_areas_;
    Point mouse_;
    Modifiers modifiers_;
    std::optional<MouseButton> pressed_button_;
    std::vector<Keystroke> pending_keys_;
    bool propagate_ = true;
    bool default_prevented_ = false;
    bool inspecting_ = false;
    bool recording_ = false;
    std::optional<CursorStyle> last_cursor_;

    struct PendingDrag {
        DragPayload payload;
        Point start;
        bool active = false;
        Point position;
    };
    std::optional<PendingDrag> drag_;
    std::unordered_map<uint64_t, MouseDownEvent> pending_clicks_;
    Instant last_down_time_{};
    Point last_down_pos_;
    int click_count_ = 0;
    // tooltip hover tracking by element key
    uint64_t tooltip_key_ = 0;
    Instant tooltip_since_{};
    Task tooltip_timer_;
    bool tooltip_dismissed_ = false;
    // While a deferred element prepaints: its priority, the least of what it defers.
    std::optional<int> deferring_priority_;
    // The deferred element being prepainted, and how far it was moved to lie
    // inside the window or its view.
    std::optional<LayoutId> deferred_root_;
    Point deferred_shift_;

    friend class Div;
    friend class App;
    friend struct FrameAccess;
};

// ---- templates that need Window ----

template <class V> AnyElement view(const Entity<V> &entity) {
    return AnyElement(ViewElement([entity](Window &w, App &app) {
        return entity.update(app,
                             [&](V &v, Context<V> &cx) { return AnyElement(v.render(w, cx)); });
    }));
}

template <class T>
Div &&Div::on_drag_move(std::function<void(const T &, Point, Window &, App &)> f) {
    return listen<MouseMoveEvent>(
        [f](const MouseMoveEvent &e, DispatchPhase phase, Window &w, App &a, HitboxId hb) {
            if (phase != DispatchPhase::Capture || !w.drag_ || !w.drag_->active)
                return;
            if (w.drag_->payload.type != typeid(T) || !w.is_hovered(hb))
                return;
            f(*static_cast<const T *>(w.drag_->payload.value.get()), e.position, w, a);
        });
}

template <class T> Div &&Div::on_drop(std::function<void(const T &, Window &, App &)> f) {
    return listen<MouseUpEvent>(
        [f](const MouseUpEvent &, DispatchPhase phase, Window &w, App &a, HitboxId hb) {
            if (phase != DispatchPhase::Bubble || !w.drag_ || !w.drag_->active)
                return;
            if (w.drag_->payload.type != typeid(T) || !w.is_hovered(hb))
                return;
            auto value = w.drag_->payload.value;
            f(*static_cast<const T *>(value.get()), w, a);
            w.stop_propagation();
        });
}

template <class V, class F>
core_base::Result<WindowId, Error> App::open_window(const WindowOptions &options, F &&build_view) {
    if (quitting_)
        return core_base::err(Error{Error::Kind::AppQuitting});
    auto window = std::make_unique<Window>(*this, next_window_);
    Window &w = *window;
    Entity<V> root = new_entity<V>([&](Context<V> &cx) { return build_view(w, cx); });
    auto holder = std::make_shared<Entity<V>>(root);
    w.set_root(holder, root.id(), [root](Window &win, App &app) {
        return root.update(app,
                           [&](V &v, Context<V> &cx) { return AnyElement(v.render(win, cx)); });
    });
    WindowOptions shown = options;
    if (shown.title)
        w.title_ = *(shown.title = window_title(*shown.title));
    w.set_platform_window(platform_->open_window(w, shown));
    return add_window(std::move(window));
}

template <class F>
auto App::update_window(WindowId id, F &&f)
    -> core_base::Result<decltype(f(std::declval<Window &>(), std::declval<App &>())), Error> {
    using R = decltype(f(std::declval<Window &>(), std::declval<App &>()));
    if (quitting_)
        return core_base::err(Error{Error::Kind::AppQuitting});
    Window *w = window(id);
    if (!w)
        return core_base::err(Error{Error::Kind::WindowNotFound});
    begin_update();
    struct End {
        App &a;
        ~End() { a.end_update(); }
    } end{*this};
    if constexpr (std::is_void_v<R>) {
        f(*w, *this);
        return core_base::Result<void, Error>();
    } else {
        return core_base::Result<R, Error>(f(*w, *this));
    }
}

// What the window showed in its last frame, drawn again by the UI's own
// renderer on white and written as PNG bytes; empty while it has no size.
std::string window_png(Window &window);

} // namespace gui
