// The elements: ids, handles, owned elements, the text style cascade, the
// container, text and the smaller elements.
#include "gui/element.hpp"
#include "gui/tooltip.hpp"
#include "gui/window.hpp"

#include "frame.hpp"
#include "layout_internal.hpp"
#include "text_layout.hpp"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace gui {

namespace {
// Stands for no limit on a size: an available width or height of this value asks for an element's
// natural extent, and Path::bounds starts its minimum and maximum search from plus and minus this.
constexpr float kUnbounded = std::numeric_limits<float>::infinity();

// Each byte is xored in before the multiply, and h is a parameter so that a second call can carry
// on from the result of an earlier one, as ElementId::hash does. With n of 0 it returns h
// unchanged.
uint64_t fnv(const void *data, std::size_t n, uint64_t h = 0xcbf29ce484222325ull) {
    auto *p = static_cast<const unsigned char *>(data);
    for (std::size_t i = 0; i < n; ++i)
        h = (h ^ p[i]) * 0x100000001b3ull;
    return h;
}

const Style &leaf_style() {
    return layout_detail::plain_style();
}

// The style of an element that takes no room: absolute, so its siblings are not moved by it, and 0
// by 0. It is built on the first call and then shared, so callers must treat it as constant.
const Style &zero_style() {
    static const Style s = [] {
        Style z;
        z.position = Position::Absolute;
        z.width = px(0);
        z.height = px(0);
        return z;
    }();
    return s;
}
} // namespace

// ---- ids, handles ----

std::string ElementId::text() const {
    // The name "row" with number 3 reads "row-3", number 3 alone reads "3". A number of 0 still
    // counts, as the test is on the optional and not on its value.
    if (!number)
        return name;
    if (name.empty())
        return std::to_string(*number);
    return name + "-" + std::to_string(*number);
}

// With a number, hashing goes on from the name's hash, changed by 0xff, over the eight bytes of
// the number. So an id named "row-3" and the id "row" with number 3, which read alike in text(),
// are hashed from different input.
uint64_t ElementId::hash() const {
    uint64_t h = fnv(name.data(), name.size());
    if (number)
        h = fnv(&*number, sizeof(int64_t), h ^ 0xff);
    return h;
}

// Ids start at 1 and are handed out from one atomic counter for the whole process, so handles made
// on different threads get different ids. The id sits in the shared state and is what the dispatch
// node is given in Div::push_dispatch_node.
FocusHandle::FocusHandle() {
    static std::atomic<uint64_t> next{1};
    state_ = std::make_shared<State>();
    state_->id = next++;
}

bool FocusHandle::is_focused(const Window &window) const {
    return window.is_focused(*this);
}
bool FocusHandle::contains_focused(const Window &window) const {
    return window.contains_focus(*this);
}
void FocusHandle::focus(Window &window) const {
    window.focus(*this);
}

ScrollHandle::ScrollHandle() : state_(std::make_shared<State>()) {}

// Fast at first, then settling: t = 0.5 gives 1 - 0.5^5, about 0.97. It maps 0 to 0 and 1 to 1; t
// is not clamped here.
float ease_out_quint(float t) {
    return 1 - std::pow(1 - t, 5.f);
}
// Two cubic halves that meet at 0.5: t = 0.25 gives 0.0625, t = 0.75 gives 0.9375, and both
// formulas give 0.5 at the middle, so there is no jump where the branch changes.
float ease_in_out(float t) {
    return t < 0.5f ? 4 * t * t * t : 1 - std::pow(-2 * t + 2, 3.f) / 2;
}

// ---- text style ----

TextStyleRefinement::Rare &TextStyleRefinement::rare_mut() {
    // Copy on write: the block of seldom used fields is made on first need, and cloned when
    // another refinement shares it. Without the clone, editing one refinement would change the
    // others that hold the same block. Writers must come through here, and not keep the reference
    // across a copy of the refinement.
    if (!rare_)
        rare_ = std::make_shared<Rare>();
    else if (rare_.use_count() > 1)
        rare_ = std::make_shared<Rare>(*rare_);
    return *rare_;
}

// Lays a refinement over the inherited style: a field that is set replaces the inherited one, and
// an unset field leaves it. This is how a child's style falls back to its ancestors', and how
// Text::build_runs derives a highlight's style.
void TextStyle::refine(const TextStyleRefinement &r, float rem) {
    if (r.family)
        font.family = *r.family;
    // A relative size is taken against the size inherited so far, before it is overwritten; a
    // length that does not resolve keeps the inherited size.
    if (r.size)
        size = r.size->resolve(size, rem).value_or(size);
    if (r.weight)
        font.weight = *r.weight;
    if (r.style)
        font.style = *r.style;
    if (r.color)
        color = *r.color;
    // Stored as a length and not as pixels: line_height_px resolves it later against the final
    // size, so a descendant that changes its text size gets a line height in proportion.
    if (r.line_height)
        line_height = *r.line_height;
    if (r.no_wrap)
        no_wrap = *r.no_wrap;
    if (r.truncate)
        truncate = *r.truncate;
    if (r.line_clamp)
        line_clamp = *r.line_clamp;
    if (r.align)
        align = *r.align;
    if (const TextStyleRefinement::Rare *x = r.rare()) {
        if (x->fallbacks)
            font.fallbacks = *x->fallbacks;
        if (x->features)
            font.features = *x->features;
        if (x->background)
            background = *x->background;
        if (x->underline)
            underline = *x->underline;
        if (x->strikethrough)
            strikethrough = *x->strikethrough;
        if (x->break_words)
            break_words = *x->break_words;
    }
}

// A fraction is a multiple of the text size, rounded to whole pixels: 1.5 at size 14 gives 21.
// Where the length does not resolve, 1.3 times the size is used, so 14 gives 18.2 and then 18.
// Other lengths are returned as they resolve, without rounding.
float TextStyle::line_height_px(float rem) const {
    if (line_height.kind == Length::Kind::Fraction)
        return std::round(line_height.value * size);
    return line_height.resolve(size, rem).value_or(std::round(size * 1.3f));
}

// A run carries no size, line height or alignment. Text passes those once for the whole paragraph
// in TextLayoutParams, so a highlight can change the font and the colours of its part but not its
// size. `len` counts bytes of the string.
TextRun TextStyle::run(std::size_t len) const {
    return TextRun{len, font, color, background, underline, strikethrough};
}

// ---- AnyElement ----

AnyElement::AnyElement(std::string t) : e_(std::make_unique<Text>(std::move(t))) {}
AnyElement::AnyElement(const char *t) : e_(std::make_unique<Text>(std::string(t))) {}

// First of three phases that must run in order: request_layout, prepaint, paint. The key worked
// out here from the element's id or its index among its siblings is stored, so that the later
// phases run under the same key and find the same element state.
LayoutId AnyElement::request_layout(Window &window, App &app, std::size_t index) {
    key_ = window.push_element_key(e_->element_id(), index);
    layout_ = e_->request_layout(window, app);
    window.pop_element_key();
    return layout_;
}

// Needs the layout to have been computed, since it reads the box of layout_. The bounds are read
// under the element offset in force now, and kept, so paint uses the same box even though the
// scroll offset has been popped by then.
void AnyElement::prepaint(Window &window, App &app) {
    window.push_key(key_);
    bounds_ = window.layout_bounds(layout_);
    e_->prepaint(bounds_, window, app);
    window.pop_element_key();
}

void AnyElement::paint(Window &window, App &app) {
    window.push_key(key_);
    // While the window records what is drawn, the element's painting is bracketed with its box, so
    // that boxes nest as the elements do. The two branches paint alike.
    if (window.recording()) {
        window.begin_drawn_box(bounds_, layout_, e_->element_id());
        e_->paint(bounds_, window, app);
        window.end_drawn_box();
    } else {
        e_->paint(bounds_, window, app);
    }
    window.pop_element_key();
}

// Lays out and prepaints an element that is not a child in the layout tree, such as a row of
// UniformList. It does not paint: the caller must call paint later in the same frame.
void AnyElement::draw_at(Point origin, Size available, Window &window, App &app, bool fill_width,
                         bool fill_height) {
    LayoutId id = request_layout(window, app, 0);
    // The window's element offset is added again when prepaint reads the bounds, so it is taken
    // off here. For an origin of (100, 50) under an offset of (0, -30), the layout is placed at
    // (100, 80).
    window.compute_layout(id, available, origin - window.element_offset(), fill_width, fill_height);
    prepaint(window, app);
}

// ---- Div ----

Interactivity::Interactivity() = default;
Interactivity::~Interactivity() = default;

// A div's block: its parts, and a div that is the element made of them.
struct Div::Held final : Div, Div::Parts {
    // p_ points back at the parts inside this same block, so a Held must never be moved in memory;
    // Div::take moves the contents instead. The tag constructor keeps Div from allocating another
    // block of parts.
    Held() : Div(HeldTag{}) { p_ = this; }
    // Made and dropped by the thousand in every frame, like the other elements.
    static void *operator new(std::size_t size) { return detail::frame_allocate(size); }
    static void operator delete(void *p, std::size_t size) noexcept {
        detail::frame_release(p, size);
    }
};

namespace {
// A frame walks thousands of elements, each in a block of its own: asking for a container's
// children all at once lets the memory fetch them side by side, where walking them would
// wait for each in turn.
void prefetch(const ElementList &children) {
    // A prefetch is a hint: it changes no state and does not fault on a bad address, so the walk
    // that follows gives the same result with or without it.
    for (const AnyElement &c : children)
        __builtin_prefetch(c.get());
}
} // namespace

Div::Parts::Parts() = default;
// The interactivity and the children are released right after this body, so their memory is asked
// for in advance, the former in steps of 64 bytes across its whole size.
Div::Parts::~Parts() {
    if (interactivity) {
        const char *ia = reinterpret_cast<const char *>(interactivity.get());
        for (std::size_t at = 0; at < sizeof(Interactivity); at += 64)
            __builtin_prefetch(ia + at);
    }
    prefetch(children);
}
Div::Parts &Div::Parts::operator=(Parts &&) noexcept = default;

Div::Parts *Div::new_parts() {
    return new Held;
}

// The parts handed to this must come from new_parts, as the cast back to Held relies on it. A null
// pointer is fine: the cast keeps it null and delete then does nothing.
void Div::drop_parts(Parts *p) noexcept {
    delete static_cast<Held *>(p);
}

Div::Div() : p_(new_parts()) {}

Div::Div(Div &&o) noexcept {
    take(o);
}

// A held div's parts are a base of the same block and go with it; dropping them here would free
// the block twice.
Div::~Div() {
    if (!held_)
        drop_parts(p_);
}

// Takes over the contents of `o`. Between two plain divs the pointer changes hands and `o` is left
// with null parts, which makes moves in builder chains cheap. Callers must rule out
// self-assignment first, as operator= does: the first branch would drop the very parts it is about
// to take.
void Div::take(Div &o) noexcept {
    if (!held_ && !o.held_) {
        drop_parts(p_);
        p_ = o.p_;
        o.p_ = nullptr;
        return;
    }
    // One of them is an element's block, which stays where it is: the parts move.
    if (o.p_)
        parts() = std::move(*o.p_);
    else if (p_)
        *p_ = Parts{};
}

Div &Div::operator=(Div &&o) noexcept {
    if (this != &o)
        take(o);
    return *this;
}

// Turns the div into a heap element without a second allocation: the block that held the parts
// already is a Held, so it is handed over as the element. A div that is itself such an element
// cannot give its block away, as somebody owns it, so its parts move to a new Div.
std::unique_ptr<Element> Div::into_element() && {
    if (held_)
        return std::make_unique<Div>(std::move(*this));
    std::unique_ptr<Element> e(static_cast<Held *>(&parts()));
    // The unique_ptr owns the block now. Were p_ left set, this div's destructor would free it as
    // well.
    p_ = nullptr;
    return e;
}

// The handler gets the press on the bubble phase, and just when the pointer is over this element's
// hitbox. The wrapper holds the button and the handler by value; the hitbox id is supplied at
// dispatch, since it is made anew in prepaint.
Div &&Div::on_mouse_down(MouseButton button, MouseDownFn f) {
    return listen<MouseDownEvent>([button, f = std::move(f)](const MouseDownEvent &e,
                                                            DispatchPhase p, Window &w, App &a,
                                                            HitboxId hb) {
        if (p == DispatchPhase::Bubble && e.button == button && w.is_hovered(hb))
            f(e, w, a);
    });
}

Div &&Div::on_mouse_up(MouseButton button, MouseUpFn f) {
    return listen<MouseUpEvent>([button, f = std::move(f)](const MouseUpEvent &e, DispatchPhase p,
                                                          Window &w, App &a, HitboxId hb) {
        if (p == DispatchPhase::Bubble && e.button == button && w.is_hovered(hb))
            f(e, w, a);
    });
}

// The opposite hit test from on_mouse_up, and on the capture phase, so the handler is told of a
// release elsewhere before elements there handle it on the bubble phase and may stop it.
Div &&Div::on_mouse_up_out(MouseButton button, MouseUpFn f) {
    return listen<MouseUpEvent>([button, f = std::move(f)](const MouseUpEvent &e, DispatchPhase p,
                                                          Window &w, App &a, HitboxId hb) {
        if (p == DispatchPhase::Capture && e.button == button && !w.is_hovered(hb))
            f(e, w, a);
    });
}

// Takes any button, unlike on_mouse_down. It suits closing a popup: the press is seen during
// capture, ahead of the bubble handlers of the element that was pressed.
Div &&Div::on_mouse_down_out(MouseDownFn f) {
    return listen<MouseDownEvent>([f = std::move(f)](const MouseDownEvent &e, DispatchPhase p,
                                                    Window &w, App &a, HitboxId hb) {
        if (p == DispatchPhase::Capture && !w.is_hovered(hb))
            f(e, w, a);
    });
}

// Sees a press inside the element before the bubble handlers of its descendants do, whichever
// button it is.
Div &&Div::capture_any_mouse_down(MouseDownFn f) {
    return listen<MouseDownEvent>([f = std::move(f)](const MouseDownEvent &e, DispatchPhase p,
                                                    Window &w, App &a, HitboxId hb) {
        if (p == DispatchPhase::Capture && w.is_hovered(hb))
            f(e, w, a);
    });
}

Div &&Div::on_mouse_move(MouseMoveFn f) {
    return listen<MouseMoveEvent>([f = std::move(f)](const MouseMoveEvent &e, DispatchPhase p,
                                                    Window &w, App &a, HitboxId hb) {
        if (p == DispatchPhase::Bubble && w.is_hovered(hb))
            f(e, w, a);
    });
}

// There is no hit test here: a modifier key has no position, so the handler runs wherever the
// pointer is.
Div &&
Div::on_modifiers_changed(std::function<void(const ModifiersChangedEvent &, Window &, App &)> f) {
    return listen<ModifiersChangedEvent>([f = std::move(f)](const ModifiersChangedEvent &e,
                                                           DispatchPhase p, Window &w, App &a,
                                                           HitboxId) {
        if (p == DispatchPhase::Bubble)
            f(e, w, a);
    });
}

// Like on_modifiers_changed, this does not look at the pointer, nor at focus.
Div &&
Div::on_keystroke_observed(std::function<void(const KeystrokeObservedEvent &, Window &, App &)> f) {
    return listen<KeystrokeObservedEvent>([f = std::move(f)](const KeystrokeObservedEvent &e,
                                                            DispatchPhase p, Window &w, App &a,
                                                            HitboxId) {
        if (p == DispatchPhase::Bubble)
            f(e, w, a);
    });
}

Div &&Div::window_drag_area() {
    return on_mouse_down(MouseButton::Left,
                         [](const MouseDownEvent &, Window &w, App &) { w.start_window_move(); });
}

Div &&Div::on_scroll_wheel(ScrollFn f) {
    return listen<ScrollWheelEvent>([f = std::move(f)](const ScrollWheelEvent &e, DispatchPhase p,
                                                      Window &w, App &a, HitboxId hb) {
        if (p == DispatchPhase::Bubble && w.is_hovered(hb))
            f(e, w, a);
    });
}

// Handlers add up: several calls leave several handlers, run in the order they were added by the
// listener from install_click.
Div &&Div::on_click(ClickFn f) {
    interactivity().click.push_back(std::move(f));
    return std::move(*this);
}

AnyElement text_tooltip(const std::string &text) {
    return AnyElement(div()
                          .id("tooltip")
                          .bg(rgb(0x1D1C1D))
                          .text_color(white())
                          .text_size(12)
                          .px_(8)
                          .py(4)
                          .rounded(6)
                          .child(text));
}

// The string is captured by value and the tooltip element is built anew each time the builder is
// called, so nothing here has to outlive the frame.
Div &&Div::tooltip(std::string text) {
    interactivity().more().tooltip = [text](Window &, App &) { return text_tooltip(text); };
    return std::move(*this);
}

// The text style is pushed around the children's requests, as Text reads the cascaded style while
// it asks for its layout. Children come before the parent because window.request_layout needs
// their ids.
LayoutId Div::request_layout(Window &window, App &app) {
    parts(); // a div moved from lays out as an empty one
    bool text = !p_->style.text.empty();
    if (text)
        window.push_text_style(p_->style.text);
    // The children's ids go on one stack shared by the whole tree, not a list per element.
    static thread_local std::vector<LayoutId> ids;
    // The stack is remembered by index and not by pointer, as nested divs push onto it and may
    // make it reallocate. With two ids of an outer div on it, base is 2; this div pushes its own
    // from there, hands over that stretch, and resizes back to 2 for the outer one to go on.
    std::size_t base = ids.size();
    prefetch(p_->children);
    for (std::size_t i = 0; i < p_->children.size(); ++i) {
        LayoutId id = p_->children[i].request_layout(window, app, i);
        ids.push_back(id);
    }
    if (text)
        window.pop_text_style();
    p_->layout = window.request_layout(p_->style, ids.data() + base, ids.size() - base);
    ids.resize(base);
    return p_->layout;
}

// A div's prepaint, step by step. The scopes it opens (text style, dispatch
// node) stay open while its children prepaint and close at the end.
void Div::prepaint(Bounds bounds, Window &window, App &app) {
    // Cleared first, so that paint skips a div that was left out here. Its hitbox and its
    // children's bounds would not have been set for this frame.
    p_->painted = false;
    if (!shows_in(bounds, window))
        return;
    p_->painted = true;
    // A scroll container without handlers still scrolls: it needs state before
    // its hitbox is made, once, so that nothing below is pushed twice.
    if (!p_->interactivity && scrolls())
        interactivity();
    bool text = push_text_style(window);
    insert_hitbox(bounds, window);
    // push_dispatch_node may register a focus handle. Comparing the size of the focus order before
    // and after tells whether it did, and focus_stops is then the index of the new entry.
    const std::size_t focus_stops = window.next_->focus_order.size();
    bool dispatch = push_dispatch_node(window);
    const bool focusable = window.next_->focus_order.size() > focus_stops;
    if (p_->style.cursor)
        window.set_cursor_style(*p_->style.cursor, p_->hitbox);
    Point scroll{};
    std::size_t area = 0;
    const bool scrolling = p_->interactivity && scrolls();
    if (p_->interactivity) {
        // Runs before the children, so this div's listeners are recorded ahead of theirs. It needs
        // the hitbox made above.
        install_listeners(bounds, window);
        if (scrolling)
            scroll = update_scroll(bounds, window, area);
    }
    p_->scroll_offset = scroll;
    prepaint_children(bounds, window, app);
    if (scrolling)
        window.end_scroll_area(area);
    // With the children done, the number of scroll areas now marks the end of those opened up to
    // the end of this focusable element; it can be known no earlier.
    if (focusable)
        window.next_->focus_scroll_areas[focus_stops].second = window.next_->scroll_areas.size();
    if (dispatch)
        window.pop_dispatch_node();
    if (text)
        window.pop_text_style();
}

// An empty box is kept even when it lies outside the mask, because its children may reach beyond
// it, for instance absolute ones under a parent of no height. A box with both sides above zero
// that misses the mask is skipped together with its whole subtree.
bool Div::shows_in(Bounds bounds, const Window &window) const {
    if (p_->style.display == Display::None)
        return false;
    // Off the visible area and not empty: nothing of it can show.
    return !(!bounds.intersects(window.content_mask()) && bounds.size.width > 0 &&
             bounds.size.height > 0);
}

bool Div::scrolls() const {
    return p_->style.overflow_x == Overflow::Scroll || p_->style.overflow_y == Overflow::Scroll;
}

// The result tells the caller whether it owes the window a pop_text_style.
bool Div::push_text_style(Window &window) const {
    if (p_->style.text.empty())
        return false;
    window.push_text_style(p_->style.text);
    return true;
}

// A background or a cursor is enough for a hitbox, even without handlers. Ids count from 1, so 0
// means none, and the hitbox's record stands at id - 1.
void Div::insert_hitbox(Bounds bounds, Window &window) {
    Interactivity *ia = p_->interactivity.get();
    bool wants_hitbox = ia || p_->style.background || p_->style.cursor;
    p_->has_hitbox = wants_hitbox;
    p_->hitbox = wants_hitbox ? window.insert_hitbox(bounds, ia && ia->occlude) : 0;
    // Shown only on a group's hover: it takes the pointer while the last
    // frame showed it, else the pointer reaches what lies under it.
    if (ia && !ia->visible_on_group_hover.empty()) {
        // The id cannot be 0 here, as having interactivity is enough to get a hitbox. The groups'
        // hover for this frame is not known before all hitboxes are in, so the last frame's answer
        // is used; paint then settles it and notes the key in `shown` for the frame after.
        Frame::Hitbox &h = window.next_->hitboxes[p_->hitbox - 1];
        h.hidden = !window.rendered_->shown.count(h.key);
    }
}

// Opens a node for keyboard dispatch if the div has a key context, a focus handle, actions or key
// handlers. Returns whether prepaint has to pop it.
bool Div::push_dispatch_node(Window &window) const {
    Interactivity *ia = p_->interactivity.get();
    const Interactivity::Rare *r = ia ? ia->rare() : nullptr;
    bool dispatch = r && (!r->key_context.empty() || r->focus || !r->actions.empty() ||
                          !r->key_down.empty());
    if (!dispatch)
        return false;
    window.push_dispatch_node(r->key_context,
                              r->focus ? std::optional<uint64_t>(r->focus->id()) : std::nullopt);
    if (r->focus)
        window.register_focus(*r->focus);
    // The node reads the key and action handlers where they are, kept by the frame.
    if (!r->key_down.empty() || !r->actions.empty())
        window.next_->nodes[window.dispatch_stack_.back()].element = &window.next_->keep(*ia);
    return true;
}

// Needs interactivity to be there, which prepaint checks. It runs under the element's own key,
// which ties a press to its release in a later frame.
void Div::install_listeners(Bounds bounds, Window &window) const {
    Interactivity *ia = p_->interactivity.get();
    HitboxId hb = p_->hitbox;
    uint64_t key = window.current_key();
    if (!ia->group.empty())
        window.register_group(ia->group, hb);
    // The frame's listeners are records pointing at the handlers here: nothing is copied.
    Frame &frame = *window.next_;
    const Interactivity::Rare *r = ia->rare();
    const bool focus = r && r->focus;
    const bool tooltip = r && r->tooltip;
    // The records below hold bare pointers into the interactivity, so the frame must keep it for
    // as long as events may reach them. A drag is not counted, as install_drag_start copies its
    // payload. A new kind of record that points here must be added to this condition.
    const bool records = !ia->mouse.empty() || focus || !ia->click.empty() || tooltip;
    if (records)
        frame.keep(*ia);
    for (std::size_t i = 0; i < ia->mouse.size(); ++i) {
        Frame::MouseListener &l =
            frame.mouse.emplace_back(Frame::MouseListener{ia->mouse[i].type, {}});
        // By its place in the list, which a handler added later leaves where it is.
        l.call = [](const Frame::MouseListener &l, const void *e, DispatchPhase p, Window &w,
                    App &a) {
            static_cast<const Interactivity *>(l.target)->mouse[l.key].fn(e, p, w, a, l.hitbox);
        };
        l.target = ia;
        l.hitbox = hb;
        // For these listeners the key is the handler's index in `mouse`; the listeners of
        // install_click use the same field for the element's key.
        l.key = i;
    }
    if (focus)
        focus_on_press(window);
    if (!ia->click.empty())
        install_click(key, window);
    if (r && r->drag)
        install_drag_start(bounds, window);
    if (tooltip) {
        frame.tooltips.push_back({hb, key, {}});
        frame.tooltips.back().element_build = &r->tooltip;
    }
}

// A press inside focuses the element unless focus is already inside it.
void Div::focus_on_press(Window &window) const {
    Frame::MouseListener &l =
        window.next_->mouse.emplace_back(Frame::MouseListener{typeid(MouseDownEvent), {}});
    l.call = [](const Frame::MouseListener &l, const void *event, DispatchPhase p, Window &w,
                App &) {
        const auto &e = *static_cast<const MouseDownEvent *>(event);
        const FocusHandle &f = *static_cast<const Interactivity *>(l.target)->rare()->focus;
        if (p == DispatchPhase::Bubble && w.is_hovered(l.hitbox) && e.button == MouseButton::Left &&
            !w.contains_focus(f))
            w.focus(f);
    };
    l.target = p_->interactivity.get();
    l.hitbox = p_->hitbox;
}

// A click is a left press and release on the element, in that order.
void Div::install_click(uint64_t key, Window &window) const {
    Frame &frame = *window.next_;
    Frame::MouseListener &down =
        frame.mouse.emplace_back(Frame::MouseListener{typeid(MouseDownEvent), {}});
    down.call = [](const Frame::MouseListener &l, const void *event, DispatchPhase p, Window &w,
                   App &) {
        const auto &e = *static_cast<const MouseDownEvent *>(event);
        if (p == DispatchPhase::Bubble && e.button == MouseButton::Left && w.is_hovered(l.hitbox))
            w.pending_clicks_[l.key] = e;
    };
    down.hitbox = p_->hitbox;
    down.key = key;
    Frame::MouseListener &up =
        frame.mouse.emplace_back(Frame::MouseListener{typeid(MouseUpEvent), {}});
    up.call = [](const Frame::MouseListener &l, const void *event, DispatchPhase p, Window &w,
                 App &a) {
        const auto &e = *static_cast<const MouseUpEvent *>(event);
        if (p != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(l.hitbox))
            return;
        // No stored press means the button went down elsewhere and was brought here, which is not
        // a click.
        auto it = w.pending_clicks_.find(l.key);
        if (it == w.pending_clicks_.end())
            return;
        ClickEvent click{it->second, e};
        // Both events are copied into `click` and the entry is erased before the handlers run, so
        // a handler that looks at the window already finds the press gone.
        w.pending_clicks_.erase(it);
        for (auto &c : static_cast<const Interactivity *>(l.target)->click)
            c(click, w, a);
    };
    up.target = p_->interactivity.get();
    up.hitbox = p_->hitbox;
    up.key = key;
}

// A press arms a drag of the payload; the window starts it once the pointer moves far enough.
void Div::install_drag_start(Bounds bounds, Window &window) const {
    // The payload is copied into the listener, so this listener does not depend on the frame
    // keeping the interactivity. It requires the drag to be set.
    auto payload = *p_->interactivity->rare()->drag;
    HitboxId hb = p_->hitbox;
    Bounds b = bounds;
    window.on_mouse_event<MouseDownEvent>(
        [payload, hb, b](const MouseDownEvent &e, DispatchPhase p, Window &w, App &) {
            // A drag already armed or under way is left alone; a second press must not replace it.
            if (p != DispatchPhase::Bubble || e.button != MouseButton::Left || !w.is_hovered(hb) ||
                w.drag_)
                return;
            Window::PendingDrag d{payload, e.position, false, e.position};
            // Where in the element it was grabbed: a press at (110, 45) on a box at (100, 40)
            // gives (10, 5), which lets the dragged picture keep its place under the pointer.
            d.payload.grab_offset = e.position - b.origin;
            w.drag_ = d;
        });
}

// Scroll extents from the laid-out content, pending scroll requests, the
// clamped offset, and the wheel listener; returns the offset for the children.
Point Div::update_scroll(Bounds bounds, Window &window, std::size_t &area) {
    Interactivity *ia = p_->interactivity.get();
    HitboxId hb = p_->hitbox;
    std::shared_ptr<ScrollHandle::State> state;
    if (ia->rare() && ia->rare()->scroll)
        state = ia->rare()->scroll->state();
    else {
        auto &kept = window.element_state<std::shared_ptr<ScrollHandle::State>>();
        if (!kept)
            kept = std::make_shared<ScrollHandle::State>();
        state = kept;
    }
    // The scroll range is the content's size less the room inside the borders. Content 500 high in
    // a box of 200 with borders of 1 leaves 198 inside and a max.y of 302. An axis that does not
    // scroll gets 0, which pins its offset to 0 in the clamp below.
    Size content = window.layout_content_size(p_->layout);
    float inner_w = bounds.size.width - p_->style.border_widths.left - p_->style.border_widths.right;
    float inner_h = bounds.size.height - p_->style.border_widths.top - p_->style.border_widths.bottom;
    state->max = {
        p_->style.overflow_x == Overflow::Scroll ? std::max(0.f, content.width - inner_w) : 0,
        p_->style.overflow_y == Overflow::Scroll ? std::max(0.f, content.height - inner_h) : 0};
    state->bounds = bounds;
    // The children's boxes are read before prepaint_children pushes the scroll offset, so they are
    // where the children stand unscrolled. The reveal below counts on that, adding the offset
    // itself.
    state->children.clear();
    for (auto &c : p_->children)
        state->children.push_back(window.layout_bounds(c.layout_id()));
    // Handled after `max` is brought up to date, so it goes to the end of the content as laid out
    // in this frame. The request is used up by this.
    if (state->to_bottom) {
        state->offset.y = -state->max.y;
        state->to_bottom = false;
    }
    // Moves as little as needed. With 200 of room and no scroll, a child from 300 to 340 ends 140
    // too low, so the offset becomes -140; a child already in view moves nothing unless
    // reveal_at_top is set. An index beyond the children leaves the request waiting for a later
    // frame.
    if (state->reveal && *state->reveal < state->children.size()) {
        Bounds cb = state->children[*state->reveal];
        float top = cb.top() - bounds.top(), bottom = cb.bottom() - bounds.top();
        if (state->reveal_at_top || top + state->offset.y < 0)
            state->offset.y = -top;
        else if (bottom + state->offset.y > inner_h)
            state->offset.y = -(bottom - inner_h);
        state->reveal.reset();
        state->reveal_at_top = false;
    }
    // The last word on the offset: it may come from a frame with more content, from a reveal, or
    // from the caller. Since `max` is never negative here, the lower bound cannot pass the upper
    // one, as std::clamp requires.
    state->offset.x = std::clamp(state->offset.x, -state->max.x, 0.f);
    state->offset.y = std::clamp(state->offset.y, -state->max.y, 0.f);
    area = window.begin_scroll_area(state, hb, inner_h);
    // The listener shares ownership of the state, and reads `max` when the event comes, so it does
    // not rely on this Div still being there.
    window.on_mouse_event<ScrollWheelEvent>(
        [state, hb](const ScrollWheelEvent &e, DispatchPhase p, Window &w, App &) {
            if (p != DispatchPhase::Bubble || !w.is_hovered(hb))
                return;
            Point d = e.delta.pixels(w.line_height());
            Point next{std::clamp(state->offset.x + d.x, -state->max.x, 0.f),
                       std::clamp(state->offset.y + d.y, -state->max.y, 0.f)};
            // Already at the end in that direction: the event is let through, so that an outer
            // scroll container can take it. Stopping it here would trap the wheel.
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
    // The clip is pushed before the scroll offset, so it stays with the div's box while the
    // content moves beneath it. Both axes are clipped as soon as one of them is not visible.
    bool clip = p_->style.overflow_x != Overflow::Visible || p_->style.overflow_y != Overflow::Visible;
    if (clip)
        window.push_content_mask(bounds);
    if (p_->has_hitbox)
        window.push_hitbox_parent(p_->hitbox);
    // Children that style themselves on a group's hover look the group up by name, so it is
    // entered around them, here and again in paint.
    const bool group = p_->interactivity && !p_->interactivity->group.empty();
    if (group)
        window.enter_group(p_->interactivity->group, p_->hitbox);
    window.push_element_offset(p_->scroll_offset);
    prefetch(p_->children);
    for (auto &c : p_->children)
        c.prepaint(window, app);
    window.pop_element_offset();
    if (group)
        window.leave_group(p_->interactivity->group);
    if (p_->has_hitbox)
        window.pop_hitbox_parent();
    if (clip)
        window.pop_content_mask();
}

// Applies the state styles over a copy of the base style. The later ones win where they set the
// same field: group hover, hover, focus, active, then drag over.
Style Div::resolved_style(Bounds, Window &window, App &) const {
    Style s = p_->style;
    Interactivity *ia = p_->interactivity.get();
    if (!ia)
        return s;
    StyleEdit edit(s);
    for (auto &[group, fn] : ia->group_hover_styles)
        if (window.group_hovered(group))
            fn(edit);
    if (ia->hover_style && window.is_hovered(p_->hitbox))
        ia->hover_style(edit);
    const Interactivity::Rare *r = ia->rare();
    if (!r)
        return s;
    if (r->focus_style && r->focus && window.is_focused(*r->focus))
        r->focus_style(edit);
    // Active means pressed and still under the pointer: the press noted by install_click is there
    // and the hitbox is hovered. A div without click handlers therefore stores no press of its own
    // for this.
    if (r->active_style && window.is_hovered(p_->hitbox) &&
        window.pending_clicks_.count(window.current_key()))
        r->active_style(edit);
    if (!r->drag_over.empty() && window.has_active_drag() && window.is_hovered(p_->hitbox))
        for (auto &[type, fn] : r->drag_over)
            if (window.active_drag_type() == type)
                fn(edit);
    return s;
}

// Paints from the back forward: shadows, the box with its border, then the children. It relies on
// the hitbox and `painted` from prepaint in the same frame.
void Div::paint(Bounds bounds, Window &window, App &app) {
    if (!p_->painted || !p_->style.visible)
        return;
    Interactivity *ia = p_->interactivity.get();
    if (ia && !ia->visible_on_group_hover.empty()) {
        Frame::Hitbox &h = window.next_->hitboxes[p_->hitbox - 1];
        // It shows when all the named groups are hovered, not just one. The hitbox is updated to
        // match, so a hidden element does not take the pointer.
        h.hidden = !std::all_of(ia->visible_on_group_hover.begin(),
                                ia->visible_on_group_hover.end(),
                                [&](const std::string &g) { return window.group_hovered(g); });
        if (h.hidden)
            return;
        window.next_->shown.insert(h.key);
    }
    // The style is copied only when one of the state styles (resolved_style) applies now.
    auto state_style_applies = [&] {
        // These tests must stay in step with the ones in resolved_style. A state added there but
        // not here would not show, as the copy would never be made.
        for (auto &g : ia->group_hover_styles)
            if (window.group_hovered(g.first))
                return true;
        const Interactivity::Rare *r = ia->rare();
        if (ia->hover_style && window.is_hovered(p_->hitbox))
            return true;
        if (!r)
            return false;
        if ((r->active_style || !r->drag_over.empty()) && window.is_hovered(p_->hitbox)) {
            if (r->active_style && window.pending_clicks_.count(window.current_key()))
                return true;
            if (!r->drag_over.empty() && window.has_active_drag())
                for (auto &d : r->drag_over)
                    if (window.active_drag_type() == d.first)
                        return true;
        }
        return r->focus_style && r->focus && window.is_focused(*r->focus);
    };
    bool stateful = ia && state_style_applies();
    Style local;
    if (stateful)
        local = resolved_style(bounds, window, app);
    // Refers to the edited copy or straight to the div's own style. `local` is declared outside
    // the branch so that it lives as long as this reference.
    const Style &s = stateful ? local : p_->style;
    // A state style may hide it too (a label that gives way on hover).
    if (!s.visible)
        return;
    std::optional<std::size_t> inspect;
    if (p_->id)
        inspect = window.begin_inspect(p_->id->id, bounds, s);
    // Pushed before the shadows and popped after the children, so the whole subtree fades with the
    // box.
    bool fade = s.opacity < 1;
    if (fade)
        window.push_opacity(s.opacity);
    if (!s.shadows.empty())
        window.paint_shadows(bounds, s.corner_radii, s.shadows);
    bool border = s.border_widths.top > 0 || s.border_widths.right > 0 ||
                  s.border_widths.bottom > 0 || s.border_widths.left > 0;
    // No quad is made for a box that would show nothing: one without a background whose border has
    // no width or a transparent colour.
    if (s.background || (border && !s.border_color.transparent()))
        window.paint_quad(Quad{bounds, s.corner_radii, s.background.value_or(Background{}),
                               s.border_widths, s.border_color, s.border_style});
    bool text = !s.text.empty();
    if (text)
        window.push_text_style(s.text);
    if (inspect && text) {
        // Record the style the children see.
    }
    bool clip = s.overflow_x != Overflow::Visible || s.overflow_y != Overflow::Visible;
    if (clip)
        window.push_content_mask(bounds);
    const bool group = ia && !ia->group.empty();
    if (group)
        window.enter_group(ia->group, p_->hitbox);
    prefetch(p_->children);
    for (auto &c : p_->children)
        c.paint(window, app);
    if (group)
        window.leave_group(ia->group);
    if (clip)
        window.pop_content_mask();
    if (text)
        window.pop_text_style();
    if (fade)
        window.pop_opacity();
    window.end_inspect(inspect);
}

// ---- Text ----

Text::Text(std::string text) : text_(std::move(text)) {}
Text::Text(const Text &) = default;
Text &Text::operator=(const Text &) = default;
Text::Text(Text &&) noexcept = default;
Text &Text::operator=(Text &&) noexcept = default;
Text::~Text() = default;

// Splits the text into runs that cover it without gaps or overlaps. Explicit runs_ go before
// highlights. Highlights are expected in order of their start: one that reaches back into the
// previous is cut at its end.
void Text::build_runs(const TextStyle &base, float rem) {
    measured_runs_.clear();
    if (!runs_.empty() || highlights_.empty()) {
        // One run in the cascading style needs no list of its own.
        if (runs_.empty())
            plain_run_.emplace(base.run(text_.size()));
        return;
    }
    std::size_t pos = 0;
    for (auto &h : highlights_) {
        // In a text of 10 bytes, highlights 2-5 and 4-7 become runs of 2 plain, 3 highlighted, 2
        // highlighted and 3 plain: the second starts at 5, where the first ended. Ranges past the
        // end of the text are cut to it, and empty ones add no run.
        std::size_t start = std::clamp(h.start, pos, text_.size());
        std::size_t end = std::clamp(h.end, start, text_.size());
        if (start > pos)
            measured_runs_.push_back(base.run(start - pos));
        if (end > start) {
            TextStyle s = base;
            s.refine(h.style, rem);
            measured_runs_.push_back(s.run(end - start));
        }
        pos = end;
    }
    if (pos < text_.size())
        measured_runs_.push_back(base.run(text_.size() - pos));
}

// Must choose by the same order as build_runs, and may be called only after it: plain_run_ is
// filled there, and dereferenced here. The span points into this Text, so it is good until the
// runs are rebuilt.
std::span<const TextRun> Text::runs() const {
    if (!runs_.empty())
        return runs_;
    if (highlights_.empty())
        return {&*plain_run_, 1};
    return measured_runs_;
}

LayoutId Text::request_layout(Window &window, App &app) {
    const TextStyle &ts = window.text_style();
    float rem = window.rem_size();
    // The colour is kept for paint_text, as the cascade read here has been popped by the time the
    // text is painted.
    color_ = ts.color;
    build_runs(ts, rem);
    params_ = TextLayoutParams{};
    params_.font_size = ts.size;
    params_.line_height = ts.line_height_px(rem);
    params_.truncate = ts.truncate;
    params_.break_words = ts.break_words;
    params_.line_clamp = ts.line_clamp;
    params_.align = ts.align;
    // Truncation needs the width even for text that does not wrap, so it counts as wrapping when
    // measured.
    wraps_ = !ts.no_wrap || ts.truncate;
    // The remembered answers belong to the old style and parameters, so they are dropped whenever
    // layout is asked for again.
    memo_count_ = memo_next_ = 0;
    one_line_.reset();
    system_ = &app.text_system();
    // The layout gets a bare pointer to this Text and calls back through it, so the Text must stay
    // at this address until the layout is computed. system_ is stored above for the same reason:
    // the callbacks are handed no App.
    return window.request_measured_layout(leaf_style(), &Text::measure, this, &Text::baseline);
}

// Asking leaves the layout to be painted as it was: the placing pass that follows chooses it.
std::optional<float> Text::baseline(void *self, float known_w, std::optional<float> known_h) {
    Text &t = *static_cast<Text *>(self);
    // measure may replace layout_, so the one to be painted is held here and put back once the
    // baseline has been read.
    std::shared_ptr<const TextLayout> painted = t.layout_;
    measure(self, known_w, known_h, known_w, known_h.value_or(kUnbounded));
    std::optional<float> b;
    if (t.layout_)
        b = t.layout_->first_baseline;
    t.layout_ = std::move(painted);
    return b;
}

// Answers the layout's question of how large the text is at a given width, and picks the layout to
// paint along the way. The known and the available height play no part: the height follows from
// the width.
Size Text::measure(void *self, std::optional<float> known_w, std::optional<float>, float aw,
                   float) {
    Text &t = *static_cast<Text *>(self);
    // Min-content and max-content widths need no layout kept for painting.
    bool paints = known_w || (aw > 0 && aw < kUnbounded);
    // The layout that answers now becomes the one painted; most answers are the one line,
    // which the text keeps already, so that nothing is copied for them.
    auto take = [&t](const std::shared_ptr<const TextLayout> &answer) {
        if (t.layout_ != answer)
            t.layout_ = answer;
    };
    // The layout asks several times with the same question: the answers at a width to wrap
    // at are remembered, as they may need a layout of their own. The others come from the
    // one line, which the text keeps, and cost less to give again than to look up.
    const bool at_width = t.wraps_ && paints;
    // The known flag is part of the match below, as a width of 200 that is fixed and one that is
    // merely available may give different sizes.
    const float key = known_w ? *known_w : aw;
    if (at_width)
        for (int i = 0; i < t.memo_count_; ++i) {
            const Memo &m = t.memo_[i];
            if (m.width == key && m.known == bool(known_w)) {
                take(m.by == ParagraphAnswer::OneLine ? t.one_line_ : m.wrapped);
                return m.size;
            }
        }
    std::shared_ptr<const TextLayout> wrapped;
    ParagraphAnswer by;
    Size size = answer_paragraph(*t.system_, t.text_, t.runs(), t.params_, t.wraps_, known_w, aw,
                                 t.one_line_, wrapped, by);
    // A question about natural widths leaves the chosen layout alone, unless there is none yet.
    if (paints || !t.layout_) {
        if (by == ParagraphAnswer::OneLine)
            take(t.one_line_);
        else if (by == ParagraphAnswer::Wrapped)
            take(wrapped);
        else
            t.layout_.reset();
    }
    if (!at_width)
        return size;
    // The slots are filled in a ring: when all are in use, the next answer overwrites the oldest.
    // A slot taken over by an answer without a wrapped layout of its own lets go of the old one.
    Memo &m = t.memo_[t.memo_next_];
    m.width = key;
    m.known = bool(known_w);
    m.by = by;
    m.size = size;
    if (by == ParagraphAnswer::Wrapped)
        m.wrapped = std::move(wrapped);
    else if (m.wrapped)
        m.wrapped.reset();
    t.memo_next_ = uint8_t((t.memo_next_ + 1) % t.memo_.size());
    t.memo_count_ = uint8_t(std::min<std::size_t>(t.memo_count_ + 1, t.memo_.size()));
    return size;
}

// Text without a layout, or outside the mask, adds nothing to the scene.
void Text::paint(Bounds bounds, Window &window, App &) {
    if (!layout_ || !bounds.intersects(window.content_mask()))
        return;
    window.paint_text(layout_, bounds.origin, color_);
    window.inspect_text(text_);
}

// ---- Svg ----

LayoutId Svg::request_layout(Window &window, App &) {
    // The text colour in force here serves as the fallback in paint, so an icon takes the colour
    // of the text around it unless it was given its own.
    inherited_ = window.text_style().color;
    return window.request_layout(style_, {});
}

void Svg::paint(Bounds bounds, Window &window, App &) {
    if (path_.empty() || !bounds.intersects(window.content_mask()))
        return;
    window.paint_svg(bounds, path_, color_.value_or(inherited_));
}

// ---- Img ----

Img::Img(std::shared_ptr<const ImageData> data) : data_(std::move(data)) {}

LayoutId Img::request_layout(Window &window, App &) {
    // The callback holds its own reference to the image, so measuring does not depend on this
    // element.
    auto data = data_;
    return window.request_measured_layout(
        style_, [data](std::optional<float> kw, std::optional<float> kh, float aw, float ah) {
            // Without pixels there is no ratio to keep, and the divisions below would be by zero;
            // the known sides are returned, and 0 for the others.
            if (!data || data->width == 0 || data->height == 0)
                return Size{kw.value_or(0), kh.value_or(0)};
            float w = float(data->width), h = float(data->height);
            float limit_w = kw.value_or(aw), limit_h = kh.value_or(ah);
            // Shrinks to fit and never enlarges: 400 by 200 in an available width of 100 with
            // unbounded height gives min(1, 0.25, infinity), so 100 by 50. A side fixed by the
            // style is returned as it is, and paint restores the proportions.
            float scale = std::min({1.f, limit_w / w, limit_h / h});
            return Size{kw.value_or(w * scale), kh.value_or(h * scale)};
        });
}

void Img::paint(Bounds bounds, Window &window, App &) {
    if (!data_ || data_->width == 0 || data_->height == 0 ||
        !bounds.intersects(window.content_mask()))
        return;
    // Scaled down to fit, up only where asked; centred.
    const float fit =
        std::min(bounds.size.width / float(data_->width), bounds.size.height / float(data_->height));
    const float scale = scale_up_ ? fit : std::min(1.f, fit);
    Size sz{float(data_->width) * scale, float(data_->height) * scale};
    Bounds b{{bounds.origin.x + (bounds.size.width - sz.width) / 2,
              bounds.origin.y + (bounds.size.height - sz.height) / 2},
             sz};
    window.paint_image(b, style_.corner_radii, data_);
}

// ---- Canvas ----

Canvas::Canvas(std::function<std::shared_ptr<void>(Bounds, Window &, App &)> prepaint,
               std::function<void(Bounds, std::shared_ptr<void>, Window &, App &)> paint)
    : prepaint_fn_(std::move(prepaint)), paint_fn_(std::move(paint)) {}

LayoutId Canvas::request_layout(Window &window, App &) {
    return window.request_layout(style_, {});
}
// What the callback returns is handed to the paint callback in the same frame; this carries what
// was worked out at this stage over to the drawing.
void Canvas::prepaint(Bounds bounds, Window &window, App &app) {
    if (prepaint_fn_)
        state_ = prepaint_fn_(bounds, window, app);
}
void Canvas::paint(Bounds bounds, Window &window, App &app) {
    if (paint_fn_)
        paint_fn_(bounds, state_, window, app);
}

// ---- Deferred ----

Deferred::Deferred(AnyElement child, int priority)
    : child_(std::make_shared<AnyElement>(std::move(child))), priority_(priority) {}

// The child is not part of this layout: it takes no room among the siblings, and is laid out when
// the window comes to draw it.
LayoutId Deferred::request_layout(Window &window, App &) {
    return window.request_layout(zero_style(), {});
}

// The child is shared with the window, which draws it later at the place this element would have
// had. The priority is passed on with it.
void Deferred::prepaint(Bounds bounds, Window &window, App &) {
    if (in_view_)
        window.defer_draw_in_view(child_, bounds.origin, priority_);
    else
        window.defer_draw(child_, bounds.origin, priority_);
}

// ---- Anchored ----

LayoutId Anchored::request_layout(Window &window, App &app) {
    // Set on each layout, whatever the caller's style says, so that the anchored box does not push
    // its siblings aside.
    style_.position = Position::Absolute;
    style_.display = Display::Block;
    std::vector<LayoutId> ids;
    for (std::size_t i = 0; i < children_.size(); ++i)
        ids.push_back(children_[i].request_layout(window, app, i));
    layout_ = window.request_layout(style_, ids);
    return layout_;
}

void Anchored::prepaint(Bounds bounds, Window &window, App &app) {
    // Snapped, it stands at its anchor and keeps itself inside: a shift the
    // window gave its deferred draw, made for an element that grows right
    // and down from where it is placed, would move it twice.
    Point target = position_.value_or(snap_ ? bounds.origin - window.deferred_shift(layout_) : bounds.origin);
    Size sz = bounds.size;
    // The target is the point where the named corner belongs. Taking off the width or the height
    // turns it into the top left corner that the rest works with.
    if (anchor_ == Corner::TopRight || anchor_ == Corner::BottomRight)
        target.x -= sz.width;
    if (anchor_ == Corner::BottomLeft || anchor_ == Corner::BottomRight)
        target.y -= sz.height;
    if (snap_) {
        // The window, or the view of an element kept inside its view.
        const Size whole = window.viewport_size();
        const Bounds inset{{margin_, margin_},
                           {std::max(whole.width - 2 * margin_, 0.0f), std::max(whole.height - 2 * margin_, 0.0f)}};
        const Bounds area = window.content_mask().intersect(inset);
        // In a window of 800 with a margin of 8, the area ends at 792; a box 200 wide wanted at
        // 790 moves to 592. The outer max comes last, so a box larger than the area keeps its left
        // and top edges in view and overflows at the other end.
        target.x = std::max(area.left(), std::min(target.x, area.right() - sz.width));
        target.y = std::max(area.top(), std::min(target.y, area.bottom() - sz.height));
    }
    // The layout has placed the children already, so the move is made as an offset around their
    // prepaint. paint needs none, as each child kept its shifted bounds.
    shift_ = target - bounds.origin;
    window.push_element_offset(shift_);
    for (auto &c : children_)
        c.prepaint(window, app);
    window.pop_element_offset();
}

void Anchored::paint(Bounds bounds, Window &window, App &app) {
    if (window.recording())
        window.place_drawn_box(bounds.offset(shift_));
    for (auto &c : children_)
        c.paint(window, app);
}

// ---- Animated ----

Animated::Animated(ElementId id, Animation a, std::function<AnyElement(float)> build)
    : id_(std::move(id)), animation_(std::move(a)), build_(std::move(build)) {}

namespace {
// Lives in the window under the element's key, as the Animated itself is rebuilt in each frame. A
// changed id starts the animation anew.
struct AnimationState {
    std::optional<Instant> start;
};
} // namespace

LayoutId Animated::request_layout(Window &window, App &app) {
    auto &state = window.element_state<AnimationState>();
    Instant now = app.now();
    if (!state.start)
        state.start = now;
    float total = float(std::chrono::duration<double>(animation_.duration).count());
    float elapsed = float(std::chrono::duration<double>(now - *state.start).count());
    // A duration of zero counts as finished, which avoids the division.
    float t = total > 0 ? elapsed / total : 1;
    // A repeating animation keeps the fraction: 5 seconds into one of 2 seconds is 2.5 rounds, so
    // t is 0.5. One that runs once stops at 1.
    if (animation_.repeat)
        t = t - std::floor(t);
    else
        t = std::min(t, 1.f);
    // Keeps frames coming while there is something left to move. Once a single run reaches 1 no
    // more are asked for, and the window can rest.
    if (animation_.repeat || t < 1)
        window.request_animation_frame();
    float eased = animation_.easing ? animation_.easing(t) : t;
    child_ = build_(eased);
    return child_.request_layout(window, app, 0);
}

void Animated::prepaint(Bounds, Window &window, App &app) {
    child_.prepaint(window, app);
}
void Animated::paint(Bounds, Window &window, App &app) {
    child_.paint(window, app);
}

// ---- UniformList ----

UniformList::UniformList(
    ElementId id, std::size_t count,
    std::function<std::vector<AnyElement>(std::size_t, std::size_t, Window &, App &)> render)
    : id_(std::move(id)), count_(count), render_(std::move(render)) {}

namespace {
// last_count is the number of rows at the previous prepaint, needed to tell that rows were added.
// The scroll state here is used when the caller gave no handle.
struct ListState {
    std::shared_ptr<ScrollHandle::State> scroll = std::make_shared<ScrollHandle::State>();
    std::size_t last_count = 0;
};
} // namespace

// The rows are not given to the layout: the list is laid out as an empty box, and prepaint makes
// just the rows in view once the height is known. Its size must therefore come from its own style
// or its parent.
LayoutId UniformList::request_layout(Window &window, App &) {
    if (style_.overflow_y == Overflow::Visible)
        style_.overflow_y = Overflow::Scroll;
    return window.request_layout(style_, {});
}

void UniformList::prepaint(Bounds bounds, Window &window, App &app) {
    auto &kept = window.element_state<ListState>();
    auto state = handle_ ? handle_->state() : kept.scroll;
    rows_.clear();
    hitbox_ = window.insert_hitbox(bounds);
    // Also spares the code below from asking for a row 0 that does not exist.
    if (count_ == 0) {
        state->max = {};
        state->offset = {};
        kept.last_count = 0;
        return;
    }
    // The first row gives the height of every row.
    {
        auto probe = render_(0, 1, window, app);
        if (!probe.empty()) {
            // The empty mask keeps the trial row from taking part in the frame: a Div with a size
            // falls outside it and leaves prepaint early. Its bounds are still known, as
            // AnyElement::prepaint stores them before the element's own prepaint runs.
            window.push_content_mask(Bounds{});
            probe[0].draw_at(bounds.origin, Size{bounds.size.width, kUnbounded}, window, app, true,
                             false);
            window.pop_content_mask();
            row_height_ = probe[0].bounds().size.height;
        }
    }
    // The height is divided by below, and rows without one would make the visible range endless.
    if (row_height_ <= 0)
        row_height_ = 1;
    float content = row_height_ * float(count_);
    // Must come before `max` is replaced: whether the list stood at its end is judged by the
    // previous frame's range, with half a pixel of tolerance. Measured against the new range,
    // added rows would make it look scrolled up, and it would stop following.
    bool was_at_end = kept.last_count > 0 && -state->offset.y >= state->max.y - 0.5f;
    state->max = {0, std::max(0.f, content - bounds.size.height)};
    state->bounds = bounds;
    if (state->to_bottom ||
        ((follow_end_ || state->follow_end) && was_at_end && count_ != kept.last_count)) {
        state->offset.y = -state->max.y;
        state->to_bottom = false;
    }
    // The same least movement as in Div::update_scroll, but the row's place is computed from its
    // index, since a row out of view has no box.
    if (state->reveal && *state->reveal < count_) {
        float top = row_height_ * float(*state->reveal), bottom = top + row_height_;
        if (state->reveal_at_top || top + state->offset.y < 0)
            state->offset.y = -top;
        else if (bottom + state->offset.y > bounds.size.height)
            state->offset.y = -(bottom - bounds.size.height);
        state->reveal.reset();
        state->reveal_at_top = false;
    }
    state->offset.y = std::clamp(state->offset.y, -state->max.y, 0.f);
    kept.last_count = count_;
    // With rows of 20, a view of 100 and an offset of -50, first is floor(2.5) = 2 and last is
    // ceil(7.5) + 1 = 9, so rows 2 to 8 are made, one of them to spare. Both are held to the
    // count.
    std::size_t first = std::size_t(std::floor(-state->offset.y / row_height_));
    std::size_t last = std::min(
        count_, std::size_t(std::ceil((-state->offset.y + bounds.size.height) / row_height_)) + 1);
    first = std::min(first, count_);
    window.push_content_mask(bounds);
    window.push_hitbox_parent(hitbox_);
    std::size_t area = window.begin_scroll_area(state, hitbox_, bounds.size.height);
    rows_ = render_(first, last, window, app);
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // The first row is usually cut by the top edge: in the same example row 2 stands at -50 +
        // 40 = -10 from the top of the list.
        Point origin{bounds.origin.x,
                     bounds.origin.y + state->offset.y + row_height_ * float(first + i)};
        // draw_at gives each row the index 0, so the row's number has to enter the key here, or
        // rows without ids would share their state. It is the number in the whole list, so state
        // stays with its row while scrolling; the 1 added keeps row 0 from having the list's own
        // key.
        window.push_key(window.current_key() ^ ((first + i + 1) * 0x9E3779B97F4A7C15ull));
        rows_[i].draw_at(origin, Size{bounds.size.width, row_height_}, window, app, true, true);
        window.pop_element_key();
    }
    window.end_scroll_area(area);
    window.pop_hitbox_parent();
    window.pop_content_mask();
    // Copied to a local so that the listener captures the value and not this list, which may be
    // gone when the event arrives.
    HitboxId hb = hitbox_;
    window.on_mouse_event<ScrollWheelEvent>(
        [state, hb](const ScrollWheelEvent &e, DispatchPhase p, Window &w, App &) {
            if (p != DispatchPhase::Bubble || !w.is_hovered(hb))
                return;
            float d = e.delta.pixels(w.line_height()).y;
            float next = std::clamp(state->offset.y + d, -state->max.y, 0.f);
            if (next == state->offset.y)
                return;
            state->offset.y = next;
            w.refresh();
            w.stop_propagation();
        });
}

// Paints the rows made in prepaint, under the same clip, as the first and last of them may stick
// out of the list.
void UniformList::paint(Bounds bounds, Window &window, App &app) {
    std::optional<std::size_t> inspect = window.begin_inspect(id_, bounds, style_);
    window.push_content_mask(bounds);
    for (auto &r : rows_)
        r.paint(window, app);
    window.pop_content_mask();
    window.end_inspect(inspect);
}

// ---- ViewElement ----

ViewElement::ViewElement(std::function<AnyElement(Window &, App &)> render)
    : render_(std::move(render)) {}

// The child is built here in each frame, and the other two phases pass straight on to it, so they
// depend on this having run first.
LayoutId ViewElement::request_layout(Window &window, App &app) {
    child_ = render_(window, app);
    return child_.request_layout(window, app, 0);
}
void ViewElement::prepaint(Bounds, Window &window, App &app) {
    child_.prepaint(window, app);
}
void ViewElement::paint(Bounds, Window &window, App &app) {
    child_.paint(window, app);
}

// ---- out-of-line special members of the smaller elements ----

Svg::Svg() = default;
Svg::Svg(const Svg &) = default;
Svg &Svg::operator=(const Svg &) = default;
Svg::Svg(Svg &&) noexcept = default;
Svg &Svg::operator=(Svg &&) noexcept = default;
Svg::~Svg() = default;
// Copies share the pixels through the shared_ptr; they are not duplicated.
Img::Img(const Img &) = default;
Img &Img::operator=(const Img &) = default;
Img::Img(Img &&) noexcept = default;
Img &Img::operator=(Img &&) noexcept = default;
Img::~Img() = default;
Canvas::Canvas(const Canvas &) = default;
Canvas &Canvas::operator=(const Canvas &) = default;
Canvas::Canvas(Canvas &&) noexcept = default;
Canvas &Canvas::operator=(Canvas &&) noexcept = default;
Canvas::~Canvas() = default;
// Copies share one child, as it is held by a shared_ptr.
Deferred::Deferred(const Deferred &) = default;
Deferred &Deferred::operator=(const Deferred &) = default;
Deferred::Deferred(Deferred &&) noexcept = default;
Deferred &Deferred::operator=(Deferred &&) noexcept = default;
Deferred::~Deferred() = default;
Anchored::Anchored() = default;
Anchored::Anchored(Anchored &&) noexcept = default;
Anchored &Anchored::operator=(Anchored &&) noexcept = default;
Anchored::~Anchored() = default;
Animated::Animated(Animated &&) noexcept = default;
Animated &Animated::operator=(Animated &&) noexcept = default;
Animated::~Animated() = default;
UniformList::UniformList(UniformList &&) noexcept = default;
UniformList &UniformList::operator=(UniformList &&) noexcept = default;
UniformList::~UniformList() = default;
ViewElement::ViewElement(ViewElement &&) noexcept = default;
ViewElement &ViewElement::operator=(ViewElement &&) noexcept = default;
ViewElement::~ViewElement() = default;

// ---- Path ----

Path &Path::move_to(Point p) {
    segments.push_back({Op::Move, {p, {}, {}}});
    return *this;
}
Path &Path::line_to(Point p) {
    segments.push_back({Op::Line, {p, {}, {}}});
    return *this;
}
// The order matters: the two control points first, then the end. The curve starts where the
// previous segment ended.
Path &Path::curve_to(Point c1, Point c2, Point to) {
    segments.push_back({Op::Curve, {c1, c2, to}});
    return *this;
}
Path &Path::close() {
    segments.push_back({Op::Close, {}});
    return *this;
}
Path &Path::triangle(PathVertex a, PathVertex b, PathVertex c) {
    triangles.insert(triangles.end(), {a, b, c});
    return *this;
}
// Control points are counted as well. A cubic curve stays within the hull of its four points, so
// the box contains it but may be larger: from (0, 0) with controls (0, 40) and (30, 40) to (30, 0)
// the box is 40 high, though the curve reaches 30. Stroke width is not included.
Bounds Path::bounds() const {
    float l = kUnbounded, t = kUnbounded, r = -kUnbounded, b = -kUnbounded;
    auto add = [&](Point p) {
        l = std::min(l, p.x), t = std::min(t, p.y), r = std::max(r, p.x), b = std::max(b, p.y);
    };
    for (auto &s : segments) {
        // How many of the three point slots the segment uses. The unused ones are zero, and
        // counting them would pull the box towards the origin.
        int n = s.op == Op::Curve ? 3 : s.op == Op::Close ? 0 : 1;
        for (int i = 0; i < n; ++i)
            add(s.points[i]);
    }
    for (auto &v : triangles)
        add(v.position);
    // Nothing was added, so the starting infinities are still there; an empty box is returned
    // instead. A single point passes this test and gives a box of no size at its place.
    if (l > r)
        return {};
    return {{l, t}, {r - l, b - t}};
}

} // namespace gui
