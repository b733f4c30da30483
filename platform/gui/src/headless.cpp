/*
 * Drives the toolkit without a display, so that a test can open windows, send input, step the
 * clock and read back what was drawn. TestApp hands the platform to the App and keeps a plain
 * pointer to it for the clock and for waits. TestWindow looks its Window up by id, passes input to
 * it and then usually calls run_until_parked, so that the effects have settled when the test looks
 * again. Pictures come from a Cairo surface kept per window and thread, while texts_outside_boxes
 * judges the layout from a frame's recorded boxes and texts, without pixels.
 */
#include "gui/headless.hpp"

#include "render.hpp"
#include "gui/text.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <iterator>
#include <map>
#include <mutex>

namespace gui {

namespace {

// Keeps in plain fields what a desktop would otherwise hold. Only the active state lives
// elsewhere: activate() and hide() set it on the Window and is_active() reads it back, so there is
// no second copy to fall out of step.
class HeadlessWindow : public PlatformWindow {
public:
    HeadlessWindow(Window &w, Bounds b, const Appearance &appearance)
        : window_(w), bounds_(b), appearance_(appearance) {}
    // The desktop's appearance, as the test sets it on the platform.
    Appearance appearance() const override { return appearance_; }
    Size content_size() const override { return bounds_.size; }
    // At a scale of 1 a logical pixel is a surface pixel, which is why paint_surface can size its
    // surface straight from the viewport.
    float scale_factor() const override { return 1; }
    Bounds bounds() const override { return bounds_; }
    void set_title(const std::string &t) override { title_ = t; }
    // Replaces the size and keeps the origin. The Window is not called back from here.
    void resize(Size s) override { bounds_.size = s; }
    // The hidden flag is cleared first, so whatever set_active() sets off already reads
    // is_hidden() as false.
    void activate() override {
        hidden_ = false;
        window_.set_active(true);
    }
    void hide() override {
        hidden_ = true;
        window_.set_active(false);
    }
    bool is_hidden() const override { return hidden_; }
    bool is_active() const override { return window_.is_active(); }
    void minimize() override { minimized_ = true; }
    void zoom() override {}
    void toggle_fullscreen() override { fullscreen_ = !fullscreen_; }
    bool is_fullscreen() const override { return fullscreen_; }
    // Nothing to schedule: run_until_parked looks for dirty windows itself and draws them.
    void request_frame() override {}
    void set_cursor(CursorStyle) override {}
    void close() override {}

private:
    Window &window_;
    Bounds bounds_;
    // A reference to the platform's own value, so that a test can change the appearance after the
    // window has opened. The platform must outlive the window.
    const Appearance &appearance_;
    std::string title_;
    bool minimized_ = false, fullscreen_ = false, hidden_ = false;
};

} // namespace

// The flag remembers a wake that comes before anyone waits. With the condition variable alone,
// that notification would be lost and the waiter would sleep its full time.
struct HeadlessPlatform::Wakes {
    std::mutex mutex;
    std::condition_variable woken_up;
    bool woken = false;
};

// The clock begins an hour past the zero Instant, so the first now() differs from a
// default-constructed time.
HeadlessPlatform::HeadlessPlatform()
    : now_(Instant{} + std::chrono::hours(1)), wakes_(std::make_shared<Wakes>()) {}

void HeadlessPlatform::wake() {
    {
        // The lock covers only the flag. It is released before notify_all, so a woken thread does
        // not run straight into a held mutex.
        std::lock_guard lock(wakes_->mutex);
        wakes_->woken = true;
    }
    wakes_->woken_up.notify_all();
}

// Sleeps in real time, not on the test clock. The predicate returns at once for an earlier wake
// and ignores spurious ones. The flag is cleared on the way out, so several wakes before one wait
// count as one.
void HeadlessPlatform::wait_for_wake(std::chrono::milliseconds most) {
    std::unique_lock lock(wakes_->mutex);
    wakes_->woken_up.wait_for(lock, most, [this] { return wakes_->woken; });
    wakes_->woken = false;
}

std::unique_ptr<PlatformWindow> HeadlessPlatform::open_window(Window &window,
                                                              const WindowOptions &options) {
    Bounds b = options.bounds.value_or(Bounds{{0, 0}, default_window_size});
    return std::make_unique<HeadlessWindow>(window, b, appearance_value);
}

// Notes the owner and returns the function that takes the note away again. The pointer is only
// compared, never followed, and one window may be listed several times: with two prompts held,
// each closer removes one entry. The closer captures the platform, which must still exist when it
// is called.
Platform::CloseDialog HeadlessPlatform::hold(const PlatformWindow *owner) {
    held_dialogs.push_back(owner);
    // The one held for this prompt: the first for its window, as the held
    // ones of one window are alike.
    return [this, owner] {
        auto it = std::find(held_dialogs.begin(), held_dialogs.end(), owner);
        if (it != held_dialogs.end())
            held_dialogs.erase(it);
    };
}

Platform::CloseDialog HeadlessPlatform::prompt_for_paths(
    PlatformWindow *owner, const PathPromptOptions &options,
    std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) {
    // A held prompt drops its callback: done is not called, and only the returned closer ends the
    // prompt.
    if (hold_dialogs)
        return hold(owner);
    // The answer is given before this call returns, so done must be ready to run inside the
    // prompt. Without an answer function it receives nullopt. The closer returned afterwards is
    // empty, as nothing is left to close.
    done(answer_paths ? answer_paths(options) : std::nullopt);
    return {};
}

Platform::CloseDialog HeadlessPlatform::prompt_for_new_path(
    PlatformWindow *owner, const std::filesystem::path &directory, const std::string &name,
    std::function<void(std::optional<std::filesystem::path>)> done) {
    if (hold_dialogs)
        return hold(owner);
    done(answer_new_path ? answer_new_path(directory, name) : std::nullopt);
    return {};
}

TestApp::TestApp() {
    auto p = std::make_unique<HeadlessPlatform>();
    // The pointer is taken before the move below, after which the App owns the platform. It is
    // valid for as long as app_ is.
    platform_ = p.get();
    app_ = std::make_unique<App>(std::move(p));
}

TestApp::~TestApp() = default;

// Each round runs pending work and then draws the dirty windows. Since the dispatcher is asked
// only after drawing, work posted by a draw gets another round. The limit of 100 rounds ends the
// call even when work keeps posting more work.
void TestApp::run_until_parked() {
    for (int round = 0; round < 100; ++round) {
        bool ran = app_->run_pending();
        bool drew = false;
        for (WindowId id : app_->windows()) {
            // Windows are looked up by id each time, because work done earlier in the loop may
            // have closed one.
            Window *w = app_->window(id);
            if (!w || !w->dirty())
                continue;
            // An animation's next frame waits for the clock to move, as a
            // display's waits for its next refresh.
            if (w->awaits_animation_frame() && w->drawn_at() == platform_->now())
                continue;
            w->draw();
            drew = true;
        }
        // Animation frames stay pending until the clock moves.
        if (!ran && !app_->dispatcher()->pending())
            break;
        (void)drew;
    }
}

// The timeout is measured in real time and leaves the test clock alone. The condition is tested
// before the deadline, so even a zero timeout gets one full run and one test.
bool TestApp::run_until(std::function<bool()> done, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (true) {
        run_until_parked();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        // As a display's loop does, wake for work posted from other threads; a state that
        // changes without a post is looked at again within a millisecond.
        platform_->wait_for_wake(std::chrono::milliseconds(1));
    }
}

// With timers due at 30 and 70 ms and an advance of 100 ms, the clock stops at 30, then 70, then
// 100, and pending work runs at each stop. A callback therefore sees the time it was due, not the
// end of the jump.
void TestApp::advance_clock(Duration d) {
    // Step through the timers that fall due on the way, in order.
    Instant end = platform_->now() + d;
    while (true) {
        // Asked afresh each turn, since a callback may have added or cancelled timers. One that
        // falls exactly on the end still runs.
        auto next = app_->next_timer();
        if (!next || *next > end)
            break;
        // A timer already overdue runs at the present time, and the clock is not moved back for
        // it.
        if (*next > platform_->now())
            platform_->advance(*next - platform_->now());
        run_until_parked();
    }
    if (end > platform_->now())
        platform_->advance(end - platform_->now());
    // Runs even when no timer was due, so animation frames waiting for the clock can be drawn at
    // the new time.
    run_until_parked();
}

namespace {
// Slack widens the outer box on all four sides, and touching edges count as inside: with an outer
// left of 10 and a slack of 0.5, an inner left of 9.5 is still held.
bool holds(const Bounds &outer, const Bounds &inner, float slack) {
    return inner.left() >= outer.left() - slack && inner.right() <= outer.right() + slack &&
           inner.top() >= outer.top() - slack && inner.bottom() <= outer.bottom() + slack;
}

// Walks up to the root, which has a negative parent, and puts each id in front, so the outermost
// comes first: "list > card". Boxes without an id are skipped.
std::string box_path(const DrawnFrame &frame, int box) {
    std::string out;
    for (int b = box; b >= 0; b = frame.boxes[std::size_t(b)].parent) {
        const std::string &id = frame.boxes[std::size_t(b)].id;
        if (!id.empty())
            out = out.empty() ? id : id + " > " + out;
    }
    return out;
}

// In whole pixels: the process's locale would write a fraction with its own mark.
std::string show(const Bounds &b) {
    auto px = [](float v) { return std::to_string(long(std::lround(v))); };
    return "(" + px(b.left()) + ", " + px(b.top()) + " " + px(b.size.width) + "×" +
           px(b.size.height) + ")";
}
} // namespace

// Reports a text at most once. The first climb looks for a box that does not hold the visible
// part. Only if there is none does the second look for a box whose side cuts the text across.
std::vector<TextOutside> texts_outside_boxes(const DrawnFrame &frame, float slack) {
    std::vector<TextOutside> out;
    for (const DrawnText &t : frame.texts) {
        // Where its advance reaches: a glyph's ink may stand a pixel past it (the foot of a
        // "J", an emoji rising above its line) and stays legible there.
        const float l = std::max(t.extent.left(), t.mask.left()),
                    r = std::min(t.extent.right(), t.mask.right());
        const float u = std::max(t.extent.top(), t.mask.top()),
                    d = std::min(t.extent.bottom(), t.mask.bottom());
        if (r <= l || d <= u)
            continue; // nothing of it shows
        // Only the visible part is tested: an extent from 10 to 120 under a mask from 0 to 100
        // shows 10 to 100, so what a scrolled view hides does not count as outside.
        const Bounds shown{{l, u}, {r - l, d - u}};
        bool outside = false;
        for (int b = t.box; b >= 0;) {
            const DrawnBox &box = frame.boxes[std::size_t(b)];
            if (!holds(box.bounds, shown, slack)) {
                out.push_back({t, box, shown, box_path(frame, b)});
                outside = true;
                break;
            }
            // A positioned box must hold its text, but the climb ends there, so the text may stand
            // outside that box's ancestors.
            if (box.positioned)
                break;
            b = box.parent;
        }
        // Only left and right matter from here on. A text cut at the top or bottom alone is not
        // reported as cut.
        if (outside || (t.extent.left() >= t.mask.left() - slack &&
                        t.extent.right() <= t.mask.right() + slack))
            continue;
        // Its advance reaches past its clip: cut across by the side of a box that hides
        // what overflows it (a scrolled view, or a field that scrolls its own text, shows
        // the rest when moved).
        for (int b = t.box; b >= 0; b = frame.boxes[std::size_t(b)].parent) {
            const DrawnBox &box = frame.boxes[std::size_t(b)];
            // The clip has to end where this box ends. With a slack of 1, a text reaching 120 and
            // clipped at 100 matches a box whose right side is at 100.5, but not one at 110.
            const bool at_side = (t.extent.right() > t.mask.right() + slack &&
                                  std::abs(box.bounds.right() - t.mask.right()) <= slack) ||
                                 (t.extent.left() < t.mask.left() - slack &&
                                  std::abs(box.bounds.left() - t.mask.left()) <= slack);
            if (box.cuts_across && at_side) {
                out.push_back({t, box, shown, box_path(frame, b), true});
                break;
            }
        }
    }
    return out;
}

std::string describe(const TextOutside &t) {
    std::string text = t.text.text;
    // The frame may keep only the start of a long text, and the byte count then tells how long the
    // whole was.
    if (t.text.bytes > text.size())
        text += "… (" + std::to_string(t.text.bytes) + " bytes)";
    return "\"" + text + "\" shows at " + show(t.shown) + (t.cut ? " cut across by " : " outside ") +
           show(t.box.bounds) + (t.path.empty() ? std::string() : " in " + t.path);
}

// Looks the window up on every call instead of keeping a pointer, so using a closed window fails
// the test with a message. detail::fail must not return, as the pointer is followed next.
Window &TestWindow::window() const {
    Window *w = test_->app().window(id_);
    if (!w)
        detail::fail("the test window is closed");
    return *w;
}

void TestWindow::draw() {
    window().draw();
    test_->run_until_parked();
}

// The first match wins when an id occurs twice. The result is a copy, so it stays usable after
// later draws.
std::optional<Inspected> TestWindow::find(std::string_view id) const {
    for (auto &i : window().inspected())
        if (i.id == id)
            return i;
    return std::nullopt;
}

// An unknown id gives empty bounds. Use find() where a missing element must be told from an empty
// one.
Bounds TestWindow::bounds(std::string_view id) const {
    auto i = find(id);
    return i ? i->bounds : Bounds{};
}

std::string TestWindow::text(std::string_view id) const {
    auto i = find(id);
    return i ? i->text : std::string();
}

// Does not run the app afterwards, unlike the other mouse calls. Work it posts waits for the next
// call that does.
void TestWindow::mouse_leave() { window().dispatch_mouse_left(); }

void TestWindow::mouse_move(Point p, std::optional<MouseButton> pressed, Modifiers m) {
    window().dispatch_mouse_move({p, pressed, m});
    test_->run_until_parked();
}

void TestWindow::mouse_down(Point p, MouseButton b, Modifiers m, int clicks) {
    window().dispatch_mouse_down({b, p, m, clicks});
    test_->run_until_parked();
}

void TestWindow::mouse_up(Point p, MouseButton b, Modifiers m, int clicks) {
    window().dispatch_mouse_up({b, p, m, clicks});
    test_->run_until_parked();
}

// The pointer moves there first, as a real one would, and the app runs after every step. A count
// of 2 sends one press marked as the second, without a single click before it. If the press closes
// the window, the release fails the test.
void TestWindow::click(Point p, MouseButton b, Modifiers m, int clicks) {
    mouse_move(p, std::nullopt, m);
    mouse_down(p, b, m, clicks);
    mouse_up(p, b, m, clicks);
}

// The click is sent to the center of the element's bounds, not to the element itself. With an
// unknown id nothing is sent and the result is false.
bool TestWindow::click(std::string_view id, MouseButton b) {
    auto i = find(id);
    if (!i)
        return false;
    click(i->bounds.center(), b);
    return true;
}

void TestWindow::drag(Point from, Point to) {
    mouse_move(from);
    mouse_down(from);
    // The stop halfway gives two moves with the button held, so code that starts a drag on the
    // first still sees another. From (0, 0) to (100, 40) it is at (50, 20).
    Point mid{(from.x + to.x) / 2, (from.y + to.y) / 2};
    mouse_move(mid, MouseButton::Left);
    mouse_move(to, MouseButton::Left);
    mouse_up(to);
}

void TestWindow::scroll(Point at, Point delta, ScrollDelta::Unit unit) {
    window().dispatch_scroll({at, ScrollDelta{unit, delta}, {}});
    test_->run_until_parked();
}

void TestWindow::keystrokes(std::string_view keys) {
    // The whole string is parsed before the first key is sent, so a mistake anywhere in it sends
    // nothing.
    auto parsed = parse_keystrokes(keys);
    if (!parsed)
        detail::fail("bad keystrokes in a test: " + parsed.error().message);
    for (auto &k : *parsed) {
        window().dispatch_key_down({k, false});
        test_->run_until_parked();
        // The key may have closed its window (a sign-in that finished).
        if (!test_->app().window(id_))
            return;
        // The app is not run after the release. Work this posts waits for the next key or the next
        // call that runs it.
        window().dispatch_key_up({k});
    }
}

void TestWindow::type_text(std::string_view text) {
    // Text goes straight to the input handler, with no key events. When no handler is set, nothing
    // is typed and the test does not fail. No range is passed, which leaves the place to the
    // handler.
    if (auto input = window().input_handler()) {
        test_->app().begin_update();
        input->replace_text_in_range(std::nullopt, text, window(), test_->app());
        test_->app().end_update();
    }
    test_->run_until_parked();
}

void TestWindow::modifiers(Modifiers held) {
    window().dispatch_modifiers_changed({held});
    test_->run_until_parked();
}

void TestWindow::compose(std::string_view preedit, std::optional<std::size_t> caret) {
    // The caret counts UTF-16 units, not bytes. Left out, it stands at the end: for "né" that is
    // 2, although the text has 3 bytes.
    window().compose_text(preedit, caret.value_or(utf8_to_utf16(preedit, preedit.size())));
    test_->run_until_parked();
}

void TestWindow::commit_composition(std::string_view text) {
    window().commit_text(text);
    test_->run_until_parked();
}

bool TestWindow::dispatch(const Action &action) {
    bool handled = window().dispatch_action(action);
    test_->run_until_parked();
    return handled;
}

void TestWindow::drop_files(std::vector<std::filesystem::path> paths, Point at) {
    window().drop_paths(ExternalPaths{std::move(paths)}, at);
    test_->run_until_parked();
}

namespace {
// The surface and the renderer's caches are kept per window between renders.
struct Canvas {
    // An owned reference, released by the destructor. A copied Canvas would release it twice, so
    // canvases are held through unique_ptr.
    cairo_surface_t *surface = nullptr;
    RenderCache cache;
    ~Canvas() {
        if (surface)
            cairo_surface_destroy(surface);
    }
};

// Returns a reference of its own, which the caller must release. The surface is still the window's
// canvas, so the next paint on this thread overwrites its pixels.
cairo_surface_t *paint_surface(Window &w) {
    static thread_local std::map<WindowId, std::unique_ptr<Canvas>> canvases;
    // The canvases of windows closed since go with them: a program that
    // opens and closes windows (a call's stage, once a call) kept every
    // one's surface and pictures.
    for (auto it = canvases.begin(); it != canvases.end();)
        it = it->first != w.id() && !w.app().window(it->first) ? canvases.erase(it) : std::next(it);
    auto &c = canvases[w.id()];
    if (!c)
        c = std::make_unique<Canvas>();
    // Sides are cut to whole pixels here and in the comparison alike, so a width of 100.7 keeps a
    // surface of 100 instead of making a new one each time. The render cache survives a change of
    // size.
    Size s = w.viewport_size();
    if (!c->surface || cairo_image_surface_get_width(c->surface) != int(s.width) ||
        cairo_image_surface_get_height(c->surface) != int(s.height)) {
        if (c->surface)
            cairo_surface_destroy(c->surface);
        c->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(s.width), int(s.height));
    }
    cairo_surface_t *surface = cairo_surface_reference(c->surface);
    cairo_t *cr = cairo_create(surface);
    // The surface still holds the last picture. Opaque white covers it, and gives the scene a
    // solid ground.
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    render_scene(w.scene(), cr, c->cache);
    cairo_destroy(cr);
    // Cairo may hold back drawing, so it must be flushed before the pixels are read directly.
    cairo_surface_flush(surface);
    return surface;
}
} // namespace

RenderedImage TestWindow::render() const {
    cairo_surface_t *s = paint_surface(window());
    RenderedImage out;
    out.width = cairo_image_surface_get_width(s);
    out.height = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char *data = cairo_image_surface_get_data(s);
    out.pixels.resize(std::size_t(out.width) * std::size_t(out.height));
    // Copied row by row, because Cairo's stride may be wider than the row, while the output is
    // packed without gaps.
    for (int y = 0; y < out.height; ++y)
        std::copy_n(reinterpret_cast<const uint32_t *>(data + y * stride), out.width,
                    out.pixels.data() + std::size_t(y) * std::size_t(out.width));
    cairo_surface_destroy(s);
    return out;
}

bool TestWindow::save_png(const std::filesystem::path &path) const {
    cairo_surface_t *s = paint_surface(window());
    bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(s);
    return ok;
}

} // namespace gui
