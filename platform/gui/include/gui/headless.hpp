#pragma once
// A platform without a display: windows are images, time is a manual clock,
// the clipboard and the system services are in memory. The test harness
// drives it.
#include "gui/window.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace gui {

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();
    void run(std::function<void()> on_ready) override { on_ready(); }
    void quit() override { quit_requested = true; }
    // Work posted from another thread ends a wait_for_wake at once.
    void wake() override;
    // Waits until a wake, or at most `most`.
    void wait_for_wake(std::chrono::milliseconds most);
    Instant now() const override { return now_; }
    void advance(Duration d) { now_ += d; }
    std::unique_ptr<PlatformWindow> open_window(Window &window,
                                                const WindowOptions &options) override;
    void open_url(const std::string &url) override { opened_urls.push_back(url); }
    void open_file(const std::filesystem::path &path, std::function<void(FileOpened)> done) override {
        opened_files.push_back(path);
        if (done)
            done(open_answer);
    }
    CloseDialog prompt_for_paths(
        PlatformWindow *owner, const PathPromptOptions &options,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) override;
    CloseDialog
    prompt_for_new_path(PlatformWindow *owner, const std::filesystem::path &directory,
                        const std::string &name,
                        std::function<void(std::optional<std::filesystem::path>)> done) override;
    // Like the desktop: a clipboard that refuses the rich write gets the text alone.
    void write_clipboard(const ClipboardItem &item) override {
        clipboard = refuse_rich_clipboard ? ClipboardItem{item.text, {}, {}, {}} : item;
    }
    std::optional<ClipboardItem> read_clipboard() override { return clipboard; }
    Appearance appearance() const override { return appearance_value; }
    std::vector<Monitor> displays() const override { return display_list; }

    // What tests look at or set.
    std::vector<Monitor> display_list{{bounds(0, 0, 1920, 1080), bounds(0, 0, 1920, 1080)}};
    std::vector<std::string> opened_urls;
    std::vector<std::filesystem::path> opened_files;
    // How the stand-in opener takes each file.
    FileOpened open_answer = FileOpened::Yes;
    std::optional<ClipboardItem> clipboard;
    bool refuse_rich_clipboard = false;
    bool quit_requested = false;
    Appearance appearance_value = Appearance::Light;
    Size default_window_size{1024, 700};
    std::function<std::optional<std::vector<std::filesystem::path>>(const PathPromptOptions &)>
        answer_paths;
    std::function<std::optional<std::filesystem::path>(const std::filesystem::path &,
                                                       const std::string &)>
        answer_new_path;
    // With `hold_dialogs`, the file dialogs stay open, unanswered, until
    // the app closes them: the windows they stand over, in order.
    bool hold_dialogs = false;
    std::vector<const PlatformWindow *> held_dialogs;

private:
    CloseDialog hold(const PlatformWindow *owner);
    Instant now_;
    struct Wakes;
    std::shared_ptr<Wakes> wakes_;
};

struct RenderedImage {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels; // 0xAARRGGBB, premultiplied
    uint32_t at(int x, int y) const {
        return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)];
    }
};

class TestWindow;

// A painted text that leaves the box of an element it was painted in: the
// part of it that shows (inside its clip) reaches more than `slack` pixels
// past the box of the element that painted it or of one of the boxes around
// that, up to the first that is placed out of its parent's flow (an absolute
// element, or one drawn above the window). Or one that a box around it cuts
// across at its side (overflow hidden): a text that does not fit is to be
// cut short with "…", or wrapped, not cut through a letter. `path` names the
// ids of the boxes from the window's down to the one it leaves.
struct TextOutside {
    DrawnText text;
    DrawnBox box;
    Bounds shown; // the part of the text inside its clip
    std::string path;
    bool cut = false; // cut across by the box's side rather than outside it
};
std::vector<TextOutside> texts_outside_boxes(const DrawnFrame &frame, float slack = 1);
// One line naming a text outside its box, for a failure's message.
std::string describe(const TextOutside &t);

// An application on the headless platform.
class TestApp {
public:
    TestApp();
    ~TestApp();
    App &app() { return *app_; }
    HeadlessPlatform &platform() { return *platform_; }

    // Runs posted jobs and due timers, then draws the windows that changed.
    void run_until_parked();
    // Waits (up to `timeout`) for work from other threads, running it as it comes, until `done`.
    // The default leaves a loaded machine minutes for what an idle one does at once; a check
    // that nothing comes gives a short bound of its own.
    bool run_until(std::function<bool()> done,
                   std::chrono::milliseconds timeout = std::chrono::minutes(2));
    // Moves the manual clock on, firing timers and animation frames on the way.
    void advance_clock(Duration d);

    template <class V, class F> TestWindow open_window(Size size, F &&build);

private:
    HeadlessPlatform *platform_;
    std::unique_ptr<App> app_;
};

class TestWindow {
public:
    TestWindow(TestApp &app, WindowId id) : test_(&app), id_(id) {}
    Window &window() const;
    WindowId id() const { return id_; }
    void draw();

    // Elements with ids in the last frame.
    std::optional<Inspected> find(std::string_view id) const;
    Bounds bounds(std::string_view id) const;
    std::string text(std::string_view id) const;

    void mouse_move(Point p, std::optional<MouseButton> pressed = std::nullopt, Modifiers m = {});
    // The pointer goes out of the window.
    void mouse_leave();
    void mouse_down(Point p, MouseButton b = MouseButton::Left, Modifiers m = {}, int clicks = 1);
    void mouse_up(Point p, MouseButton b = MouseButton::Left, Modifiers m = {}, int clicks = 1);
    void click(Point p, MouseButton b = MouseButton::Left, Modifiers m = {}, int clicks = 1);
    // Clicks the centre of the element with this id; false if there is none.
    bool click(std::string_view id, MouseButton b = MouseButton::Left);
    void drag(Point from, Point to);
    void scroll(Point at, Point delta, ScrollDelta::Unit unit = ScrollDelta::Unit::Pixels);
    // Space-separated keystrokes, e.g. "ctrl-a backspace h i".
    void keystrokes(std::string_view keys);
    // Typed text through the focused input handler.
    void type_text(std::string_view text);
    // The modifiers held now, as the keyboard reports them when one goes down or up.
    void modifiers(Modifiers held);
    // Input-method steps into the focused input handler: the text being
    // composed (the caret at its end unless given, in UTF-16 units), the
    // committed text, and a composition given up.
    void compose(std::string_view preedit, std::optional<std::size_t> caret = std::nullopt);
    void commit_composition(std::string_view text);
    void end_composition() { compose(""); }
    bool dispatch(const Action &action);
    void drop_files(std::vector<std::filesystem::path> paths, Point at);

    RenderedImage render() const;
    bool save_png(const std::filesystem::path &path) const;

private:
    TestApp *test_;
    WindowId id_;
};

template <class V, class F> TestWindow TestApp::open_window(Size size, F &&build) {
    WindowOptions options;
    options.bounds = Bounds{{0, 0}, size};
    auto id = app_->open_window<V>(options, std::forward<F>(build));
    if (!id)
        detail::fail("cannot open a test window");
    TestWindow w(*this, *id);
    w.window().set_inspecting(true);
    w.window().set_active(true);
    run_until_parked();
    return w;
}

} // namespace gui
