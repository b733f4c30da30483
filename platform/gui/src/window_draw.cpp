// Drawing a frame: the root's render, layout, prepaint, deferred elements
// and paint, and the support elements use while the frame is built.
#include "gui/window.hpp"

#include "damage.hpp"
#include "frame.hpp"
#include "layout.hpp"

#include <core_base/timeline.hpp>

#include <algorithm>
#include <chrono>

namespace gui {

namespace {
constexpr auto kTooltipDelay = std::chrono::milliseconds(500);
// A tooltip's distance below the pointer, and above it where there is no room below.
constexpr float kTooltipBelow = 20, kTooltipAbove = 4;

// How far an element drawn above the rest moves to lie inside the window (or
// the view it is kept in): one that crosses the right or bottom edge moves
// left or up (to its flipped place where it has one and that fits), no
// further than the left or top edge; in a view, one that crosses the left or
// top edge moves right or down as well.
Point inside_area(Bounds b, Bounds area, bool view, std::optional<float> flipped_bottom) {
    Point shift;
    if (b.right() > area.right())
        shift.x = std::max(area.right() - b.right(), area.left() - b.left());
    else if (view && b.left() < area.left())
        shift.x = area.left() - b.left();
    if (b.bottom() > area.bottom()) {
        if (flipped_bottom && *flipped_bottom - b.size.height >= area.top())
            shift.y = *flipped_bottom - b.bottom();
        else
            shift.y = std::max(area.bottom() - b.bottom(), area.top() - b.top());
    } else if (view && b.top() < area.top()) {
        shift.y = area.top() - b.top();
    }
    return shift;
}
} // namespace

void Window::draw() {
    if (drawing_)
        return;
    drawing_ = true;
    SEVO_STAMP("frame: start");
    ++frames_;
    states_touched_ = 0;
    dirty_ = false;
    animation_frame_ = false;
    drawn_at_ = app_.now();
    Window *previous = app_.rendering_window();
    app_.set_rendering_window(this);
    accessed_.clear();
    fresh_next_frame();
    layout_->clear();
    // The first frame since the last one shown keeps that one's scene.
    if (keep_shown_ && !replaced_) {
        std::swap(shown_, scene_);
        replaced_ = true;
    }
    scene_.clear();
    Size viewport = viewport_size();
    Bounds whole{{0, 0}, viewport};
    keys_.assign(1, 0x51ED270B0A11ull);
    if (text_styles_.empty())
        text_styles_.emplace_back();
    text_styles_[0] = TextStyle{};
    text_depth_ = 0;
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

    // The drag preview goes above everything.
    std::shared_ptr<AnyElement> drag_preview;
    if (drag_ && drag_->active && drag_->payload.preview) {
        drag_preview = std::make_shared<AnyElement>(drag_->payload.preview(*this, app_));
        // It follows the pointer, also past the window's edges.
        defer_draw(drag_preview, mouse_ - drag_->payload.grab_offset, 1 << 20);
        next_->deferred.back().keep_inside = false;
    }

    // Deferred elements: laid out on their own, drawn above, by priority.
    // One deferred from inside another (a dialog's menu) draws above that
    // one, whatever its own priority.
    std::size_t done = 0;
    std::vector<Frame::DeferredDraw> all;
    auto prepaint_deferred = [&] {
        while (done < next_->deferred.size()) {
            std::vector<Frame::DeferredDraw> batch(next_->deferred.begin() + long(done),
                                                   next_->deferred.end());
            done = next_->deferred.size();
            std::stable_sort(batch.begin(), batch.end(),
                             [](const auto &a, const auto &b) { return a.priority < b.priority; });
            for (auto &d : batch) {
                keys_.push_back(d.key);
                push_whole_text_style(d.text_style);
                dispatch_stack_.push_back(d.dispatch_parent);
                deferring_priority_ = d.priority;
                LayoutId id = d.element->request_layout(*this, app_, 0);
                layout_->compute(id, viewport, rem_size_, d.origin, false, false);
                // Kept inside the window or its view (an anchored element
                // places itself, wherever this moves it).
                const Bounds area = d.view ? d.view->intersect(whole) : whole;
                const Point shift = d.keep_inside ? inside_area(layout_->bounds(id), area,
                                                                d.view.has_value(), d.flipped_bottom)
                                                  : Point{};
                const std::size_t hitboxes = next_->hitboxes.size();
                for (const auto &[name, hitbox] : d.groups)
                    enter_group(name, hitbox);
                if (d.view)
                    push_content_mask(area);
                if (d.owner)
                    push_hitbox_parent(d.owner);
                push_element_offset(shift);
                const auto outer_root = std::exchange(deferred_root_, id);
                const Point outer_shift = std::exchange(deferred_shift_, shift);
                d.element->prepaint(*this, app_);
                deferred_root_ = outer_root;
                deferred_shift_ = outer_shift;
                pop_element_offset();
                if (d.owner)
                    pop_hitbox_parent();
                if (d.view)
                    pop_content_mask();
                for (const auto &g : d.groups)
                    leave_group(g.first);
                // The drag preview follows the pointer, so it would always be
                // what the pointer is over: it takes no part in hit testing, and
                // the drop reaches the element under it.
                if (d.element == drag_preview)
                    for (std::size_t i = hitboxes; i < next_->hitboxes.size(); ++i)
                        next_->hitboxes[i].bounds = Bounds{};
                deferring_priority_.reset();
                dispatch_stack_.pop_back();
                pop_text_style();
                keys_.pop_back();
                all.push_back(d);
            }
        }
    };
    prepaint_deferred();

    // The tooltip of what the pointer is over, once the dialogs and menus
    // drawn above are there to cover its owner; it goes above them.
    update_hover();
    if (!drag_preview) {
        for (auto it = next_->tooltips.rbegin(); it != next_->tooltips.rend(); ++it) {
            if (!is_hovered(it->hitbox))
                continue;
            if (tooltip_key_ != it->key) {
                tooltip_key_ = it->key;
                tooltip_since_ = app_.now();
                tooltip_dismissed_ = false;
                WindowId id = id_;
                tooltip_timer_ = app_.timer(kTooltipDelay, [id](App &app) {
                    if (auto *w = app.window(id))
                        w->refresh();
                });
            } else if (!tooltip_dismissed_ && app_.now() - tooltip_since_ >= kTooltipDelay) {
                auto tip = std::make_shared<AnyElement>(it->builder()(*this, app_));
                defer_draw(tip, mouse_ + Point{0, kTooltipBelow}, 1 << 19);
                next_->deferred.back().flipped_bottom = mouse_.y - kTooltipAbove;
            }
            break;
        }
        bool any = std::any_of(
            next_->tooltips.begin(), next_->tooltips.end(),
            [&](const Frame::Tooltip &t) { return t.key == tooltip_key_ && is_hovered(t.hitbox); });
        if (!any) {
            tooltip_key_ = 0;
            tooltip_dismissed_ = false;
            tooltip_timer_.cancel();
        }
        prepaint_deferred();
    }
    update_hover();
    auto t2 = std::chrono::steady_clock::now();

    root.paint(*this, app_);
    int layer = 1;
    std::stable_sort(all.begin(), all.end(),
                     [](const auto &a, const auto &b) { return a.priority < b.priority; });
    for (auto &d : all) {
        layer_ = layer++;
        keys_.push_back(d.key);
        push_whole_text_style(d.text_style);
        for (const auto &[name, hitbox] : d.groups)
            enter_group(name, hitbox);
        if (d.view)
            push_content_mask(*d.view);
        d.element->paint(*this, app_);
        if (d.view)
            pop_content_mask();
        for (const auto &g : d.groups)
            leave_group(g.first);
        pop_text_style();
        keys_.pop_back();
    }
    layer_ = 0;
    auto t3 = std::chrono::steady_clock::now();
    timings_ = {t1 - built, t2 - t1, t3 - t2, built - t0};
    app_.end_update();
    if (recording_) {
        next_->drawn.layout_nodes = layout_->node_count();
        next_->drawn.primitives = scene_.primitives.size();
    }

    std::swap(rendered_, next_);
    note_focus_area();
    fresh_next_frame();
    drop_untouched_states();
    apply_cursor();
    app_.text_system().finish_frame();
    app_.set_rendering_window(previous);
    drawing_ = false;
    SEVO_STAMP("frame: end");

    auto jobs = std::move(next_frame_jobs_);
    next_frame_jobs_.clear();
    for (auto &job : jobs)
        job(*this, app_);
    if (frames_ == 1)
        app_.first_frame_drawn();
    if (animation_frame_) {
        const bool changed = dirty_;
        refresh();
        animation_only_ = !changed;
    }
}

// The frame before last is emptied for the next one, unless a dispatch still runs its
// listeners.
void Window::fresh_next_frame() {
    if (next_ && next_.use_count() == 1)
        next_->reset();
    else
        next_ = std::make_shared<Frame>();
}

// ---- element support ----

namespace {
std::size_t state_home(uint64_t key, std::size_t mask) {
    // Keys are hashes already; the multiply spreads their high bits over the low ones.
    return std::size_t((key * 0x9E3779B97F4A7C15ull) >> 32) & mask;
}
} // namespace

Window::StateSlot &Window::state_slot(uint64_t key, std::shared_ptr<void> (*make)()) {
    std::size_t mask = states_.size() - 1;
    if (!states_.empty()) {
        std::size_t i = state_home(key, mask);
        while (states_[i].value && states_[i].key != key)
            i = (i + 1) & mask;
        if (states_[i].value) {
            StateSlot &slot = states_[i];
            if (slot.touched != frames_) {
                slot.touched = frames_;
                ++states_touched_;
            }
            return slot;
        }
    }
    // Made before the slot is chosen: a state's constructor may ask for states too.
    std::shared_ptr<void> value = make();
    if ((state_count_ + 1) * 4 > states_.size() * 3) {
        // Grow at three quarters full, keeping every state.
        std::vector<StateSlot> old(std::max<std::size_t>(64, states_.size() * 2));
        old.swap(states_);
        mask = states_.size() - 1;
        for (StateSlot &s : old)
            if (s.value) {
                std::size_t i = state_home(s.key, mask);
                while (states_[i].value)
                    i = (i + 1) & mask;
                states_[i] = std::move(s);
            }
    }
    std::size_t i = state_home(key, mask);
    while (states_[i].value)
        i = (i + 1) & mask;
    StateSlot &slot = states_[i];
    slot = {std::move(value), key, frames_};
    ++state_count_;
    ++states_touched_;
    return slot;
}

void Window::drop_untouched_states() {
    if (states_touched_ == state_count_)
        return;
    // Rebuilt from the states kept: the probe sequences stay unbroken. The table is rebuilt
    // whenever a frame leaves states untouched (a view that goes to another step), so the
    // storage it is rebuilt in is kept for the next time, emptied. Taken out while in use: a
    // dropped state's destructor may draw a window too.
    static thread_local std::vector<StateSlot> spare;
    std::vector<StateSlot> old = std::move(spare);
    old.assign(states_.size(), StateSlot{});
    old.swap(states_);
    state_count_ = 0;
    const std::size_t mask = states_.size() - 1;
    for (StateSlot &s : old)
        if (s.value && s.touched == frames_) {
            std::size_t i = state_home(s.key, mask);
            while (states_[i].value)
                i = (i + 1) & mask;
            states_[i] = std::move(s);
            ++state_count_;
        }
    states_touched_ = state_count_;
    // The states dropped end here, as they did with the table they were in.
    old.clear();
    spare = std::move(old);
}

LayoutId Window::request_layout(const Style &style, const std::vector<LayoutId> &children) {
    return layout_->add(&style, children.data(), children.size());
}

LayoutId Window::request_layout(const Style &style, const LayoutId *children, std::size_t count) {
    return layout_->add(&style, children, count);
}

LayoutId Window::request_measured_layout(const Style &style, MeasureFn measure) {
    return layout_->add_measured(&style, std::move(measure), &app_.text_system());
}

LayoutId Window::request_measured_layout(const Style &style, MeasureCallback measure,
                                         void *context, BaselineCallback baseline) {
    return layout_->add_measured(&style, LayoutEngine::Measurer{measure, context, baseline});
}

void Window::compute_layout(LayoutId id, Size available, Point origin, bool fill_width,
                            bool fill_height) {
    layout_->compute(id, available, rem_size_, origin, fill_width, fill_height);
}

Bounds Window::layout_bounds(LayoutId id) const {
    return layout_->bounds(id).offset(element_offset());
}
Size Window::layout_content_size(LayoutId id) const {
    return layout_->content_size(id);
}

uint64_t Window::push_element_key(const ElementId *id, std::size_t index) {
    uint64_t parent = current_key();
    uint64_t h = id ? id->hash() : (index + 1) * 0xD6E8FEB86659FD93ull;
    uint64_t key =
        (parent ^ (h + 0x9E3779B97F4A7C15ull + (parent << 6) + (parent >> 2))) * 0x100000001B3ull;
    keys_.push_back(key);
    return key;
}

void Window::push_text_style(const TextStyleRefinement &r) {
    push_whole_text_style(text_styles_[text_depth_]);
    text_styles_[text_depth_].refine(r, rem_size_);
}

namespace {
// A pushed style goes into the slot of the depth it is pushed at, which most often held the
// same style the frame before: the font's names are copied only where they differ, which
// costs less than copying them each time.
void copy_text_style(TextStyle &to, const TextStyle &from) {
    static_assert(sizeof(TextStyle) == 216, "a member was added: copy it here too");
    if (to.font.family != from.font.family)
        to.font.family = from.font.family;
    if (to.font.fallbacks != from.font.fallbacks)
        to.font.fallbacks = from.font.fallbacks;
    if (to.font.features != from.font.features)
        to.font.features = from.font.features;
    to.font.weight = from.font.weight;
    to.font.style = from.font.style;
    to.size = from.size;
    to.color = from.color;
    to.line_height = from.line_height;
    to.no_wrap = from.no_wrap;
    to.truncate = from.truncate;
    to.break_words = from.break_words;
    to.line_clamp = from.line_clamp;
    to.align = from.align;
    to.background = from.background;
    to.underline = from.underline;
    to.strikethrough = from.strikethrough;
}
} // namespace

void Window::push_whole_text_style(const TextStyle &s) {
    if (text_depth_ + 1 < text_styles_.size()) {
        copy_text_style(text_styles_[text_depth_ + 1], s);
    } else {
        // A copy first: `s` may be an element of the list, which grows.
        TextStyle copy = s;
        text_styles_.push_back(std::move(copy));
    }
    ++text_depth_;
}

void Window::defer_draw(std::shared_ptr<AnyElement> element, Point origin, int priority) {
    if (deferring_priority_)
        priority = std::max(priority, *deferring_priority_);
    std::vector<std::pair<std::string, HitboxId>> groups;
    for (const auto &[name, stack] : next_->painting_groups)
        if (!stack.empty())
            groups.emplace_back(name, stack.back());
    next_->deferred.push_back({std::move(element), origin, priority, dispatch_stack_.back(),
                               current_key(), text_style(), std::move(groups)});
}

void Window::defer_draw_in_view(std::shared_ptr<AnyElement> element, Point origin, int priority) {
    defer_draw(std::move(element), origin, priority);
    next_->deferred.back().view = content_mask();
    next_->deferred.back().owner = hitbox_parents_.empty() ? 0 : hitbox_parents_.back();
}

void Window::dismiss_tooltip() {
    if (!tooltip_key_ || tooltip_dismissed_)
        return;
    tooltip_dismissed_ = true;
    tooltip_timer_.cancel();
    // A frame being drawn decides its tooltip last, and leaves it out.
    if (!drawing_)
        refresh();
}

void Window::set_tooltip(HitboxId hitbox, uint64_t key,
                         std::function<AnyElement(Window &, App &)> build) {
    next_->tooltips.push_back({hitbox, key, std::move(build)});
}

// ---- painting ----

void Window::paint_quad(const Quad &q) {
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
    if (recording_)
        record_text();
}

void Window::paint_line(std::shared_ptr<const ShapedLine> line, Point origin, float line_height) {
    float pad = std::max(0.f, (line_height - line->ascent - line->descent) / 2);
    scene_.primitives.push_back(
        {TextPrim{nullptr, std::move(line), origin + Point{0, pad}, line_height, {}},
         content_mask(), opacities_.back(), layer_});
    if (recording_)
        record_text();
}

// ---- what a frame drew, for tests ----

const DrawnFrame &Window::drawn() const {
    return rendered_->drawn;
}

void Window::begin_drawn_box(Bounds bounds, LayoutId layout, const ElementId *id) {
    DrawnFrame &d = next_->drawn;
    const Style *style = layout_->style(layout);
    d.boxes.push_back({bounds, next_->drawn_stack.empty() ? -1 : next_->drawn_stack.back(),
                       style && style->position == Position::Absolute,
                       // A box clips both ways when it clips either.
                       style && style->overflow_x != Overflow::Scroll &&
                           (style->overflow_x != Overflow::Visible ||
                            style->overflow_y != Overflow::Visible),
                       id ? id->text() : std::string()});
    next_->drawn_stack.push_back(int(d.boxes.size() - 1));
}

void Window::place_drawn_box(Bounds bounds) {
    if (next_->drawn_stack.empty())
        return;
    DrawnBox &box = next_->drawn.boxes[std::size_t(next_->drawn_stack.back())];
    box.bounds = bounds;
    box.positioned = true;
}

void Window::end_drawn_box() {
    if (!next_->drawn_stack.empty())
        next_->drawn_stack.pop_back();
}

// The text just painted (the scene's last primitive).
void Window::record_text() {
    const Primitive &p = scene_.primitives.back();
    const TextPrim &t = std::get<TextPrim>(p.kind);
    DrawnText out;
    if (!text_extents(t, out.extent, out.ink))
        return;
    const std::string &text = t.layout ? t.layout->text : t.line->text;
    out.bytes = text.size();
    out.text = text.substr(0, 160);
    out.mask = p.mask;
    out.layer = p.layer;
    out.box = next_->drawn_stack.empty() ? -1 : next_->drawn_stack.back();
    next_->drawn.texts.push_back(std::move(out));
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
    for (auto i : next_->inspect_stack)
        next_->inspected[i].text += text;
}

} // namespace gui
