// Window operations (through the platform window) and frame scheduling.
#include "gui/window.hpp"

#include "frame.hpp"
#include "layout.hpp"
#include "gui/text.hpp"

namespace gui {

// Forwards window operations to the platform window and decides when another frame is needed.
// Without a platform window, the queries fall back to plain defaults and the operations do nothing
// to the screen. Changes that affect the content end in refresh(), which marks the window dirty;
// draw() clears that mark as it starts, then builds the content through the callback given to
// set_root().
Window::Window(App &app, WindowId id)
    : app_(app), id_(id), layout_(std::make_unique<LayoutEngine>()),
      rendered_(std::make_shared<Frame>()), next_(std::make_shared<Frame>()) {}

Window::~Window() = default;

// ---- window operations ----

std::string window_title(std::string_view title) {
    return cut_text(title, 200);
}

void Window::set_title(const std::string &title) {
    std::string shown = window_title(title);
    // Compared after cutting, so a title that differs only in the part cut off never reaches the
    // platform.
    if (shown == title_)
        return;
    title_ = std::move(shown);
    if (platform_window_)
        platform_window_->set_title(title_);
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
    WindowId id = id_;
    // Deferred, and by id rather than by pointer, so the callback holds no reference to this
    // window.
    app_.defer([id](App &app) { app.close_window(id); });
}
void Window::hide() {
    if (platform_window_)
        platform_window_->hide();
}
bool Window::is_hidden() const {
    return platform_window_ && platform_window_->is_hidden();
}
void Window::start_window_move() {
    if (platform_window_)
        platform_window_->start_window_move();
}
Appearance Window::appearance() const {
    return platform_window_ ? platform_window_->appearance() : Appearance::Light;
}
float Window::line_height() const {
    // The style stack is empty until the first draw fills its bottom slot.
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
    // Several calls before the next draw ask for one frame; a call during a draw asks for another,
    // as the mark is already cleared.
    if (!dirty_ && platform_window_)
        platform_window_->request_frame();
    dirty_ = true;
    // draw() sets this again after its own refresh() when only an animation wanted the frame.
    animation_only_ = false;
}

void Window::mark_dirty_if_accessed(EntityId id, uint64_t seq) {
    auto it = accessed_.find(id);
    // accessed_ is emptied by each draw, so an entity the latest one did not read causes no
    // redraw. One recorded at 5 does for 6, not for 5.
    if (it != accessed_.end() && it->second < seq)
        refresh();
}

void Window::set_root(std::shared_ptr<void> keep_alive, EntityId root,
                      std::function<AnyElement(Window &, App &)> render) {
    root_holder_ = std::move(keep_alive);
    root_entity_ = root;
    // draw() calls this unchecked, so it must be set before the first frame.
    root_render_ = std::move(render);
}

} // namespace gui
