/*
 * Builds a window's frames and routes its input. draw() renders the root element into next_
 * through layout, prepaint and paint, then swaps that frame into rendered_, which event dispatch
 * and focus movement read until the next draw. Elements register hitboxes, listeners, dispatch
 * nodes and tooltips on next_ as they go, placed by the stacks of keys, styles and masks that
 * draw() resets. Hover tests look at whichever frame is current: next_ while drawing, rendered_
 * otherwise. Changes of state call refresh(), which marks the window dirty and asks the platform
 * for a frame.
 */
#include "ui/window.hpp"

#include "frame.hpp"
#include "layout.hpp"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
constexpr auto kTooltipDelay = std::chrono::milliseconds(500);
constexpr float kDragThreshold = 3;

// The tab stops of a frame, by tab index; equal indexes keep the frame's order.
std::vector<FocusHandle> tab_order(const std::vector<FocusHandle> &focus_order) {
    std::vector<FocusHandle> order;
    for (auto &h : focus_order)
        if (h.is_tab_stop())
            order.push_back(h);
    std::stable_sort(order.begin(), order.end(), [](const FocusHandle &a, const FocusHandle &b) {
        return a.get_tab_index() < b.get_tab_index();
    });
    return order;
}

// Whether the element tracking `id` lies inside the one tracking `scope` (or is it).
bool inside_scope(const Frame &f, uint64_t id, uint64_t scope) {
    // The latest node tracking the id decides. Index 0 is where draw() starts the dispatch stack,
    // so it is left out of the search, though the walk up through the parents still reaches it.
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

std::vector<FocusHandle> scoped(const Frame &f, std::vector<FocusHandle> order,
                                const FocusHandle &scope) {
    // Keeps the tab order of what remains; a handle that no dispatch node of the frame tracks is
    // dropped too.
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
    // With nothing focused no handle compares equal, so the search ends at end(), the same as for
    // focus outside the list. With stops A, B, C, going forward from C gives A, and going back
    // from no focus gives C.
    auto it = std::find_if(order.begin(), order.end(),
                           [&](const FocusHandle &h) { return focused == h.id(); });
    if (forward)
        window.focus(it == order.end() || std::next(it) == order.end() ? order.front()
                                                                       : *std::next(it));
    else
        window.focus(it == order.end() || it == order.begin() ? order.back() : *std::prev(it));
}
} // namespace

Window::Window(App &app, WindowId id)
    : app_(app), id_(id), layout_(std::make_unique<LayoutEngine>()),
      rendered_(std::make_unique<Frame>()), next_(std::make_unique<Frame>()) {}

Window::~Window() = default;

// ---- window operations ----

void Window::set_title(const std::string &title) {
    title_ = title;
    if (platform_window_)
        platform_window_->set_title(title);
}
Bounds Window::bounds() const {
    return platform_window_ ? platform_window_->bounds() : Bounds{};
}
Size Window::viewport_size() const {
    return platform_window_ ? platform_window_->content_size() : Size{};
}
float Window::scale_factor() const {
    return platform_window_ ? platform_window_->scale_factor() : 1;
}
void Window::resize(Size s) {
    if (platform_window_)
        platform_window_->resize(s);
    refresh();
}
void Window::activate() {
    if (platform_window_)
        platform_window_->activate();
}
bool Window::is_active() const {
    return active_;
}
void Window::minimize() {
    if (platform_window_)
        platform_window_->minimize();
}
void Window::zoom() {
    if (platform_window_)
        platform_window_->zoom();
}
void Window::toggle_fullscreen() {
    if (platform_window_)
        platform_window_->toggle_fullscreen();
}
bool Window::is_fullscreen() const {
    return platform_window_ && platform_window_->is_fullscreen();
}
void Window::close() {
    // Captures the id instead of this, so the deferred call does not depend on the window still
    // existing when it runs.
    WindowId id = id_;
    app_.defer([id](App &app) { app.close_window(id); });
}
void Window::start_window_move() {
    if (platform_window_)
        platform_window_->start_window_move();
}
Appearance Window::appearance() const {
    return platform_window_ ? platform_window_->appearance() : Appearance::Light;
}
float Window::line_height() const {
    // The style stack is empty until the first draw, hence the default style.
    return text_styles_.empty() ? TextStyle{}.line_height_px(rem_size_)
                                : text_style().line_height_px(rem_size_);
}

void Window::set_active(bool active) {
    if (active_ == active)
        return;
    active_ = active;
    app_.window_activation_changed(id_, active);
    refresh();
}

// ---- frames ----

void Window::refresh() {
    // Only the change from clean to dirty requests a frame, so many refreshes between two draws
    // cost one request.
    if (!dirty_ && platform_window_)
        platform_window_->request_frame();
    dirty_ = true;
}

void Window::mark_dirty_if_accessed(EntityId id) {
    // The set is emptied at the start of each draw, so only entities recorded since then cause a
    // redraw.
    if (accessed_.count(id))
        refresh();
}

void Window::set_root(std::shared_ptr<void> keep_alive, EntityId root,
                      std::function<AnyElement(Window &, App &)> render) {
    root_holder_ = std::move(keep_alive);
    root_entity_ = root;
    root_render_ = std::move(render);
}

void Window::add_mouse_listener(
    std::type_index type, std::function<void(const void *, DispatchPhase, Window &, App &)> f) {
    // Takes effect when the frame being built is swapped in; until then events go to the listeners
    // of rendered_.
    next_->mouse.push_back({type, std::move(f)});
}

void Window::draw() {
    // A nested draw would replace next_ and reset the stacks while the outer one is still using
    // them.
    if (drawing_)
        return;
    drawing_ = true;
    ++frames_;
    // Cleared before anything is built, so a refresh() made during the draw marks the window dirty
    // again and requests another frame.
    dirty_ = false;
    animation_frame_ = false;
    // Put back at the end, so that drawing this window in the middle of another's draw leaves the
    // outer one current.
    Window *previous = app_.rendering_window();
    app_.set_rendering_window(this);
    accessed_.clear();
    next_ = std::make_unique<Frame>();
    layout_->clear();
    scene_.clear();
    Size viewport = viewport_size();
    Bounds whole{{0, 0}, viewport};
    // These stacks start with one base entry, so code can read back() without checking and
    // balanced pushes and pops return to it. hitbox_parents_ is the exception: empty there means
    // no parent.
    keys_.assign(1, 0x51ED270B0A11ull);
    text_styles_.assign(1, TextStyle{});
    masks_.assign(1, whole);
    offsets_.assign(1, Point{});
    opacities_.assign(1, 1.f);
    hitbox_parents_.clear();
    dispatch_stack_.assign(1, 0);
    layer_ = 0;

    app_.begin_update();
    auto t0 = std::chrono::steady_clock::now();
    AnyElement root = root_render_(*this, app_);
    auto built = std::chrono::steady_clock::now();
    LayoutId root_layout = root.request_layout(*this, app_, 0);
    layout_->compute(root_layout, viewport, rem_size_);
    auto t1 = std::chrono::steady_clock::now();
    root.prepaint(*this, app_);

    // Tooltip and drag preview go above everything.
    update_hover();
    // Hover was just recomputed from the hitboxes of this frame's prepaint. Both preview and
    // tooltip have to be queued before the deferred loop below, which lays them out. An active
    // drag with a preview suppresses tooltips.
    if (drag_ && drag_->active && drag_->payload.preview) {
        auto preview = std::make_shared<AnyElement>(drag_->payload.preview(*this, app_));
        defer_draw(preview, mouse_ - drag_->payload.grab_offset, 1 << 20);
    } else {
        // Goes from the latest registration back and stops at the first hovered one, so at most
        // one tooltip is shown even when nested elements each have one.
        for (auto it = next_->tooltips.rbegin(); it != next_->tooltips.rend(); ++it) {
            if (!is_hovered(it->hitbox))
                continue;
            // A new key starts the wait and a timer. If the pointer arrives at 0 ms, the timer's
            // refresh at 500 ms draws a frame in which the second branch finds the delay elapsed
            // and builds the tip; frames in between show nothing.
            if (tooltip_key_ != it->key) {
                tooltip_key_ = it->key;
                tooltip_since_ = app_.now();
                WindowId id = id_;
                // Looks the window up by id when the timer fires, since it may have been closed by
                // then.
                tooltip_timer_ = app_.timer(kTooltipDelay, [id](App &app) {
                    if (auto *w = app.window(id))
                        w->refresh();
                });
            } else if (app_.now() - tooltip_since_ >= kTooltipDelay) {
                auto tip = std::make_shared<AnyElement>(it->build(*this, app_));
                defer_draw(tip, mouse_ + Point{0, 20}, 1 << 19);
            }
            break;
        }
        bool any = std::any_of(
            next_->tooltips.begin(), next_->tooltips.end(),
            [&](const Frame::Tooltip &t) { return t.key == tooltip_key_ && is_hovered(t.hitbox); });
        // Once the pointer has left, the key is forgotten, so coming back to the same element
        // waits the full delay again.
        if (!any) {
            tooltip_key_ = 0;
            tooltip_timer_.cancel();
        }
    }

    // Deferred elements: laid out on their own, drawn above, by priority.
    std::vector<std::pair<Frame::DeferredDraw, std::size_t>> drawn;
    std::size_t done = 0;
    std::vector<Frame::DeferredDraw> all;
    // Laying out or prepainting a deferred element can defer more. With two queued, the first pass
    // sets done to 2; if one of them adds a third, a second pass takes just that one. The batch is
    // a copy because additions may reallocate the list.
    while (done < next_->deferred.size()) {
        std::vector<Frame::DeferredDraw> batch(next_->deferred.begin() + long(done),
                                               next_->deferred.end());
        done = next_->deferred.size();
        // Prepaint order matters for the pointer too: update_hover() searches hitboxes from the
        // last inserted, so within a batch a higher priority is hit first.
        std::stable_sort(batch.begin(), batch.end(),
                         [](const auto &a, const auto &b) { return a.priority < b.priority; });
        for (auto &d : batch) {
            // Restores the place in the tree where defer_draw() was called, so keys, inherited
            // text style and key dispatch continue from there. The content mask and opacity of
            // that place are not carried over.
            keys_.push_back(d.key);
            text_styles_.push_back(d.text_style);
            dispatch_stack_.push_back(d.dispatch_parent);
            LayoutId id = d.element->request_layout(*this, app_, 0);
            // An auto-sized deferred element keeps its own size here, whereas the root fills the
            // viewport.
            layout_->compute(id, viewport, rem_size_, d.origin, false, false);
            // Keep it inside the window.
            d.element->prepaint(*this, app_);
            dispatch_stack_.pop_back();
            text_styles_.pop_back();
            keys_.pop_back();
            all.push_back(d);
        }
    }
    // The deferred elements have added hitboxes that may cover others, so hover is settled again
    // before painting reads it.
    update_hover();
    auto t2 = std::chrono::steady_clock::now();

    root.paint(*this, app_);
    int layer = 1;
    // Batches were sorted one by one; this orders them against each other. An element of priority
    // 1 from the second batch now paints before one of priority 5 from the first.
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return a.priority < b.priority; });
    for (auto &d : all) {
        // The root paints on layer 0 and each deferred element gets a layer of its own, counting
        // from 1.
        layer_ = layer++;
        keys_.push_back(d.key);
        text_styles_.push_back(d.text_style);
        d.element->paint(*this, app_);
        text_styles_.pop_back();
        keys_.pop_back();
    }
    layer_ = 0;
    auto t3 = std::chrono::steady_clock::now();
    // The durations are root layout, prepaint with all work on deferred elements including their
    // layout, paint, and building the root element.
    timings_ = {t1 - built, t2 - t1, t3 - t2, built - t0};
    app_.end_update();

    std::swap(rendered_, next_);
    // Drops the previous frame and leaves next_ valid, so registrations made between draws still
    // have somewhere to go.
    next_ = std::make_unique<Frame>();
    // State not touched during this frame is erased, so an element left out of a single frame
    // starts with fresh state when it returns.
    for (auto it = states_.begin(); it != states_.end();)
        it = it->second.touched == frames_ ? std::next(it) : states_.erase(it);
    // Reads rendered_, so it has to follow the swap.
    apply_cursor();
    app_.text_system().finish_frame();
    app_.set_rendering_window(previous);
    drawing_ = false;

    // Taken out before running, so a job that queues another leaves it for the following draw
    // instead of changing the list being walked. drawing_ is already false, which lets a job draw
    // again.
    auto jobs = std::move(next_frame_jobs_);
    next_frame_jobs_.clear();
    for (auto &job : jobs)
        job(*this, app_);
    if (animation_frame_)
        refresh();
}

// ---- element support ----

LayoutId Window::request_layout(const Style &style, const std::vector<LayoutId> &children) {
    // The engine stores the address of the style, so the caller must keep it alive and in place
    // until layout has been computed.
    return layout_->add(&style, children.data(), children.size());
}

LayoutId Window::request_layout(const Style &style, const LayoutId *children, std::size_t count) {
    return layout_->add(&style, children, count);
}

LayoutId Window::request_measured_layout(const Style &style, MeasureFn measure) {
    return layout_->add_measured(&style, std::move(measure));
}

void Window::compute_layout(LayoutId id, Size available, Point origin, bool fill_width,
                            bool fill_height) {
    layout_->compute(id, available, rem_size_, origin, fill_width, fill_height);
}

Bounds Window::layout_bounds(LayoutId id) const {
    // The engine's positions do not include the element offset, so it is added here; the answer
    // depends on the offset in force at the time of the call.
    return layout_->bounds(id).offset(element_offset());
}
Size Window::layout_content_size(LayoutId id) const {
    return layout_->content_size(id);
}

uint64_t Window::push_element_key(const std::optional<ElementId> &id, std::size_t index) {
    uint64_t parent = current_key();
    // An explicit id gives the same key wherever the element stands among its siblings, while an
    // index changes when they are reordered. Mixing in the parent's key keeps equal ids under
    // different parents apart. The arithmetic is meant to wrap.
    uint64_t h = id ? id->hash() : (index + 1) * 0xD6E8FEB86659FD93ull;
    uint64_t key =
        (parent ^ (h + 0x9E3779B97F4A7C15ull + (parent << 6) + (parent >> 2))) * 0x100000001B3ull;
    keys_.push_back(key);
    return key;
}

void Window::push_text_style(const TextStyleRefinement &r) {
    // Refines a copy, so whatever the refinement leaves alone is inherited and a pop brings the
    // parent's style back.
    text_styles_.push_back(text_styles_.back());
    text_styles_.back().refine(r, rem_size_);
}

HitboxId Window::insert_hitbox(Bounds b, bool occlude) {
    // Only the part inside the content mask can be hovered, so content that is clipped or scrolled
    // away does not react.
    Bounds masked = b.intersect(content_mask());
    // Ids count from 1, with 0 meaning none, while parents are stored as indexes: id 3 becomes 2,
    // and no parent becomes -1.
    int parent = hitbox_parents_.empty() ? -1 : int(hitbox_parents_.back()) - 1;
    next_->hitboxes.push_back({masked, current_key(), parent, occlude});
    return HitboxId(next_->hitboxes.size());
}

void Window::push_hitbox_parent(HitboxId id) {
    hitbox_parents_.push_back(id);
}
void Window::pop_hitbox_parent() {
    hitbox_parents_.pop_back();
}

void Window::update_hover() {
    Frame &f = drawing_ ? *next_ : *rendered_;
    f.hovered.clear();
    f.hovered_keys.clear();
    // The last inserted hitbox under the pointer wins, and only it and its ancestors count as
    // hovered. With a panel at 0 and its button at 1, a pointer over the button gives 1, 0; a
    // sibling underneath is not included. Ancestors are added without testing their own bounds.
    for (int i = int(f.hitboxes.size()) - 1; i >= 0; --i) {
        if (!f.hitboxes[i].bounds.contains(mouse_))
            continue;
        for (int j = i; j >= 0; j = f.hitboxes[j].parent) {
            f.hovered.push_back(j);
            f.hovered_keys.insert(f.hitboxes[j].key);
        }
        break;
    }
}

bool Window::is_hovered(HitboxId id) const {
    if (id == 0)
        return false;
    const Frame &f = drawing_ ? *next_ : *rendered_;
    return std::find(f.hovered.begin(), f.hovered.end(), int(id) - 1) != f.hovered.end();
}

bool Window::is_hovered_key(uint64_t key) const {
    // Keys can be compared between frames, while a hitbox id means something only in the frame
    // that issued it.
    const Frame &f = drawing_ ? *next_ : *rendered_;
    return f.hovered_keys.count(key) != 0;
}

void Window::set_cursor_style(CursorStyle style, HitboxId hitbox) {
    next_->cursors.emplace_back(hitbox, style);
}

void Window::apply_cursor() {
    CursorStyle c = CursorStyle::Arrow;
    const Frame &f = *rendered_;
    // The innermost hovered element with a cursor wins.
    int best = -1;
    for (auto &[hb, style] : f.cursors) {
        auto pos = std::find(f.hovered.begin(), f.hovered.end(), int(hb) - 1);
        if (pos == f.hovered.end())
            continue;
        // The hovered list runs from the innermost outwards, so the distance to its end ranks
        // depth: in a list of three the innermost gets 3 and the outermost 1. If one hitbox set
        // several cursors, the first stays.
        int rank = int(f.hovered.end() - pos);
        if (rank > best) {
            best = rank;
            c = style;
        }
    }
    if (last_cursor_ != c && platform_window_)
        platform_window_->set_cursor(c);
    last_cursor_ = c;
}

void Window::register_group(const std::string &name, HitboxId hitbox) {
    // A name registered twice in a frame refers to the later hitbox.
    next_->groups[name] = hitbox;
}

bool Window::group_hovered(const std::string &name) const {
    // While drawing, the name has to be registered already in this same frame, or the answer is
    // false.
    const Frame &f = drawing_ ? *next_ : *rendered_;
    auto it = f.groups.find(name);
    return it != f.groups.end() && is_hovered(it->second);
}

void Window::push_dispatch_node(const std::string &key_context, std::optional<uint64_t> focus) {
    Frame::DispatchNode node;
    node.parent = dispatch_stack_.back();
    std::size_t i = 0;
    // Splits the context at spaces and skips empty pieces, so extra spaces between names do no
    // harm.
    while (i < key_context.size()) {
        std::size_t j = key_context.find(' ', i);
        if (j == std::string::npos)
            j = key_context.size();
        if (j > i)
            node.contexts.push_back(key_context.substr(i, j - i));
        i = j + 1;
    }
    node.focus = focus;
    next_->nodes.push_back(std::move(node));
    // Holds indexes instead of pointers, since adding nodes may move them in memory.
    dispatch_stack_.push_back(int(next_->nodes.size()) - 1);
}

void Window::pop_dispatch_node() {
    dispatch_stack_.pop_back();
}

void Window::on_key_down(KeyDownFn f) {
    // Attaches to the innermost node pushed so far, so the order of pushes and registrations
    // decides which focus path reaches the listener.
    next_->nodes[dispatch_stack_.back()].keys.push_back(std::move(f));
}

void Window::on_action(std::type_index type, ActionFn f, bool handles_bubble) {
    next_->nodes[dispatch_stack_.back()].actions.push_back({type, std::move(f), handles_bubble});
}

void Window::register_focus(const FocusHandle &handle) {
    next_->focus_order.push_back(handle);
}

void Window::handle_input(const FocusHandle &focus, std::shared_ptr<InputHandler> handler) {
    // Only the focused element's handler is kept, so typed text has one destination per frame.
    if (focused_ == focus.id())
        next_->input = std::move(handler);
}

std::shared_ptr<InputHandler> Window::input_handler() const {
    return rendered_->input;
}

void Window::defer_draw(std::shared_ptr<AnyElement> element, Point origin, int priority) {
    // Has to happen before painting starts: draw() works through this list between the root's
    // prepaint and its paint.
    next_->deferred.push_back({std::move(element), origin, priority, dispatch_stack_.back(),
                               current_key(), text_styles_.back()});
}

void Window::set_tooltip(HitboxId hitbox, uint64_t key,
                         std::function<AnyElement(Window &, App &)> build) {
    next_->tooltips.push_back({hitbox, key, std::move(build)});
}

// ---- painting ----

void Window::paint_quad(const Quad &q) {
    // Each primitive carries the mask, opacity and layer in force when it is recorded, so later
    // pushes and pops do not affect it.
    scene_.primitives.push_back({q, content_mask(), opacities_.back(), layer_});
}

void Window::paint_shadows(Bounds b, Corners<float> radii, const std::vector<BoxShadow> &shadows) {
    for (auto &s : shadows)
        scene_.primitives.push_back(
            {ShadowPrim{b, radii, s}, content_mask(), opacities_.back(), layer_});
}

void Window::paint_text(std::shared_ptr<const TextLayout> layout, Point origin, Hsla color) {
    scene_.primitives.push_back({TextPrim{std::move(layout), nullptr, origin, 0, color},
                                 content_mask(), opacities_.back(), layer_});
}

void Window::paint_line(std::shared_ptr<const ShapedLine> line, Point origin, float line_height) {
    // Centres the line in its height: with a height of 20, ascent 11 and descent 4 it starts 2.5
    // lower. A line taller than its height starts at the origin.
    float pad = std::max(0.f, (line_height - line->ascent - line->descent) / 2);
    scene_.primitives.push_back(
        {TextPrim{nullptr, std::move(line), origin + Point{0, pad}, line_height, {}},
         content_mask(), opacities_.back(), layer_});
}

void Window::paint_image(Bounds b, Corners<float> radii, std::shared_ptr<const ImageData> image) {
    scene_.primitives.push_back(
        {ImagePrim{b, radii, std::move(image)}, content_mask(), opacities_.back(), layer_});
}

void Window::paint_svg(Bounds b, const std::string &path, Hsla color) {
    auto data = app_.load_asset(path);
    if (!data)
        return;
    scene_.primitives.push_back(
        {SvgPrim{b, path, std::make_shared<const std::string>(std::move(*data)), color},
         content_mask(), opacities_.back(), layer_});
}

void Window::paint_path(Path path, Hsla color, std::optional<StrokeStyle> stroke) {
    scene_.primitives.push_back({PathPrim{std::move(path), color, std::move(stroke)},
                                 content_mask(), opacities_.back(), layer_});
}

// ---- inspection ----

const std::vector<Inspected> &Window::inspected() const {
    return rendered_->inspected;
}

std::optional<std::size_t> Window::begin_inspect(const ElementId &id, Bounds b,
                                                 const Style &style) {
    // The empty result tells end_inspect() that nothing was pushed, which keeps the stack balanced
    // even if inspecting is switched during a frame.
    if (!inspecting_)
        return std::nullopt;
    next_->inspected.push_back({id.text(), b, style, text_style(), {}});
    next_->inspect_stack.push_back(next_->inspected.size() - 1);
    return next_->inspected.size() - 1;
}

void Window::end_inspect(std::optional<std::size_t> index) {
    if (index)
        next_->inspect_stack.pop_back();
}

void Window::inspect_text(const std::string &text) {
    if (!inspecting_)
        return;
    // Adds the text to every open element, so a row holding "Save" and "Cancel" collects
    // "SaveCancel".
    for (auto i : next_->inspect_stack)
        next_->inspected[i].text += text;
}

// ---- focus ----

void Window::focus(const FocusHandle &handle) {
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

std::vector<int> Window::focus_path() const {
    const Frame &f = *rendered_;
    // Node 0 stands in when nothing is focused or the focused element is not in the frame, so
    // actions and keys still reach the handlers there.
    int node = 0;
    if (focused_)
        for (int i = int(f.nodes.size()) - 1; i > 0; --i)
            if (f.nodes[i].focus == focused_) {
                node = i;
                break;
            }
    std::vector<int> path;
    for (int n = node; n >= 0; n = f.nodes[n].parent)
        path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

bool Window::contains_focus(const FocusHandle &h) const {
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
    step_focus(scoped(*rendered_, tab_order(rendered_->focus_order), scope), focused_, true, *this);
}

void Window::focus_prev_in(const FocusHandle &scope) {
    step_focus(scoped(*rendered_, tab_order(rendered_->focus_order), scope), focused_, false,
               *this);
}

std::optional<FocusHandle> Window::focused_handle() const {
    if (!focused_)
        return std::nullopt;
    // Only handles drawn in the last frame can be found, so the result may be empty although
    // something is focused.
    for (auto &h : rendered_->focus_order)
        if (h.id() == *focused_)
            return h;
    return std::nullopt;
}

bool Window::drew_focusable(const FocusHandle &h) const {
    return std::any_of(rendered_->focus_order.begin(), rendered_->focus_order.end(),
                       [&](const FocusHandle &f) { return f.id() == h.id(); });
}

// ---- input ----

bool Window::dispatch_mouse(std::type_index type, const void *event) {
    auto listeners = rendered_->mouse; // handlers may cause a redraw
    propagate_ = true;
    default_prevented_ = false;
    app_.begin_update();
    for (auto &l : listeners) {
        if (l.type != type)
            continue;
        l.fn(event, DispatchPhase::Capture, *this, app_);
        if (!propagate_)
            break;
    }
    // Capture follows registration order and bubble reverses it. A listener that stops propagation
    // during capture also prevents the whole bubble phase.
    if (propagate_)
        for (auto it = listeners.rbegin(); it != listeners.rend(); ++it) {
            if (it->type != type)
                continue;
            it->fn(event, DispatchPhase::Bubble, *this, app_);
            if (!propagate_)
                break;
        }
    app_.end_update();
    // Merely running a listener does not count as handling; it has to stop propagation or prevent
    // the default.
    return !propagate_ || default_prevented_;
}

bool Window::dispatch_mouse_down(const MouseDownEvent &e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    pressed_button_ = e.button;
    // Pointer state and hover are updated first, so listeners already see the new position.
    update_hover();
    return dispatch_mouse(typeid(MouseDownEvent), &e);
}

bool Window::dispatch_mouse_up(const MouseUpEvent &e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    pressed_button_.reset();
    update_hover();
    bool handled = dispatch_mouse(typeid(MouseUpEvent), &e);
    // The drag and the pending clicks are dropped only after dispatch, because listeners for the
    // release may still need them.
    if (drag_) {
        bool was_active = drag_->active;
        drag_.reset();
        if (was_active)
            refresh();
    }
    pending_clicks_.clear();
    return handled;
}

void Window::update_drag_on_move(const MouseMoveEvent &e) {
    if (!drag_)
        return;
    if (!drag_->active && e.pressed_button == MouseButton::Left) {
        Point d = e.position - drag_->start;
        // A move of (2, 2) covers about 2.8 and stays a click; (3, 0) reaches 3 and becomes a
        // drag, which drops the pending clicks.
        if (std::hypot(d.x, d.y) >= kDragThreshold) {
            drag_->active = true;
            pending_clicks_.clear();
        }
    }
    // Redraws on every move so the preview follows the pointer.
    if (drag_->active)
        refresh();
}

bool Window::dispatch_mouse_move(const MouseMoveEvent &e) {
    mouse_ = e.position;
    modifiers_ = e.modifiers;
    // A copy, since update_hover() clears the set in place. The comparison after dispatch limits
    // hover redraws to moves that change what is hovered.
    auto before = rendered_->hovered_keys;
    update_hover();
    update_drag_on_move(e);
    bool handled = dispatch_mouse(typeid(MouseMoveEvent), &e);
    if (before != rendered_->hovered_keys)
        refresh();
    apply_cursor();
    return handled;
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

bool Window::dispatch_action(const Action &action) {
    auto path = focus_path();
    // Handlers are copied out before any runs, because one of them may cause a redraw that
    // replaces rendered_ and its nodes.
    std::vector<Interactivity::ActionHandler> handlers;
    for (int n : path)
        for (auto &h : rendered_->nodes[n].actions)
            if (h.type == action.type())
                handlers.push_back(h);
    bool handled = false;
    app_.begin_update();
    // Capture runs outermost first and continues unless stopped.
    bool stopped = false;
    for (auto &h : handlers) {
        propagate_ = true;
        h.fn(action, DispatchPhase::Capture, *this, app_);
        if (!propagate_) {
            stopped = true;
            handled = true;
            break;
        }
    }
    // Bubble runs innermost first; a handler stops it unless it calls propagate().
    if (!stopped)
        for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
            // A handler registered without handles_bubble begins with propagation on, so it does
            // not block the ones further out.
            propagate_ = !it->handles_bubble;
            it->fn(action, DispatchPhase::Bubble, *this, app_);
            // Stays true even if the handler calls propagate(), so the action is reported as
            // handled while outer handlers run too.
            handled = handled || it->handles_bubble;
            if (!propagate_) {
                stopped = true;
                break;
            }
        }
    if (!stopped && app_.dispatch_global_action(action))
        handled = true;
    app_.end_update();
    return handled;
}

bool Window::dispatch_key_down(const KeyDownEvent &e) {
    modifiers_ = e.keystroke.modifiers;
    auto path = focus_path();
    std::vector<std::vector<std::string>> contexts;
    for (int n : path)
        contexts.push_back(rendered_->nodes[n].contexts);
    // Keystrokes gather here until they match or fail. For a two-key binding, the first press is
    // pending and reported as handled, and the second completes the match.
    pending_keys_.push_back(e.keystroke);
    auto match = app_.keymap().match(pending_keys_, contexts);
    if (match.action) {
        pending_keys_.clear();
        // Dispatches a copy, so the action stays valid whatever its handlers do to the keymap.
        auto action = match.action->boxed_clone();
        dispatch_action(*action);
        return true;
    }
    if (match.pending)
        return true;
    // A key that breaks off a started sequence ends here: it reaches neither the key listeners nor
    // the text input.
    bool chord = pending_keys_.size() > 1;
    pending_keys_.clear();
    if (chord)
        return false;

    // Key listeners: capture from the root, then bubble from the focused element.
    std::vector<KeyDownFn> capture, bubble;
    for (int n : path)
        for (auto &k : rendered_->nodes[n].keys)
            capture.push_back(k);
    app_.begin_update();
    propagate_ = true;
    default_prevented_ = false;
    for (auto &k : capture) {
        k(e, DispatchPhase::Capture, *this, app_);
        if (!propagate_)
            break;
    }
    if (propagate_)
        for (auto it = capture.rbegin(); it != capture.rend(); ++it) {
            (*it)(e, DispatchPhase::Bubble, *this, app_);
            if (!propagate_)
                break;
        }
    bool handled = !propagate_ || default_prevented_;
    // Text is inserted only when no listener stopped the event or prevented its default. The local
    // shared pointer keeps the handler alive if the insertion leads to a redraw.
    if (!handled && !e.keystroke.key_char.empty()) {
        if (auto input = rendered_->input) {
            input->replace_text_in_range(std::nullopt, e.keystroke.key_char, *this, app_);
            handled = true;
        }
    }
    app_.end_update();
    return handled;
}

bool Window::dispatch_key_up(const KeyUpEvent &e) {
    modifiers_ = e.keystroke.modifiers;
    return false;
}

void Window::drop_paths(const ExternalPaths &paths, Point position) {
    // Poses as a drag that is already active, so the distance threshold does not apply, and then
    // sends a left button release at the drop position. Listeners see the paths as the drag's
    // payload until it is reset after dispatch.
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
    // One more frame is needed to take the preview off the screen.
    refresh();
}

} // namespace ui
