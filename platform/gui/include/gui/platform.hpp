#pragma once
// What the framework needs from the system: the event loop, windows,
// dialogs, the clipboard. The desktop and the headless test harness provide it.
#include "gui/app.hpp"
#include "gui/forward.hpp"
#include "gui/geometry.hpp"
#include "gui/input.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gui {

struct WindowOptions {
    std::optional<Bounds> bounds; // nothing: 1024 x 700 centred on the main display
    std::optional<std::string> title;
    bool resizable = true;
    bool minimizable = true;
    bool titlebar_buttons = true;
    bool focus = true;
    bool show = true;
    // The smallest content size the user can resize the window to; nothing: no limit.
    std::optional<Size> min_size;
    // A pop-up is a notice: no frame, no entry in the panel, never the keyboard's.
    enum class Kind { Normal, PopUp } kind = Kind::Normal;
    // A normal window stands where `bounds` puts it rather than where the
    // window manager would place it (a pop-up always does).
    bool keep_place = false;
};

class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;
    virtual Size content_size() const = 0;
    virtual float scale_factor() const = 0;
    virtual Bounds bounds() const = 0;
    virtual void set_title(const std::string &title) = 0;
    virtual void resize(Size size) = 0;
    virtual void activate() = 0;
    virtual bool is_active() const = 0;
    virtual void minimize() = 0;
    virtual void zoom() = 0;
    virtual void toggle_fullscreen() = 0;
    virtual bool is_fullscreen() const = 0;
    virtual void request_frame() = 0;
    virtual void set_cursor(CursorStyle cursor) = 0;
    virtual void start_window_move() {}
    virtual void close() = 0;
    // Takes the window off the screen, state and all; activating it shows
    // it again.
    virtual void hide() {}
    virtual bool is_hidden() const { return false; }
    virtual Appearance appearance() const { return Appearance::Light; }
};

class Platform {
public:
    virtual ~Platform() = default;
    // Set by the application that owns the platform.
    void attach(App *app) { app_ = app; }
    virtual void run(std::function<void()> on_ready) = 0;
    virtual void quit() = 0;
    // Thread-safe: makes the loop run App::run_pending soon.
    virtual void wake() = 0;
    virtual Instant now() const { return Clock::now(); }
    // The earliest timer changed; the loop must wake by then.
    virtual void timers_changed(std::optional<Instant> /*next*/) {}
    virtual std::unique_ptr<PlatformWindow> open_window(Window &window,
                                                        const WindowOptions &options) = 0;
    virtual void activate() {}
    // Makes the program a single instance: a later start of it hands over to
    // the running one, which runs `handler` (the user asked for the app
    // again), and ends without running its own loop. Set before run().
    virtual void set_reopen_handler(std::function<void()> handler) { (void)handler; }
    // The links a start was given: a later start hands its own to the
    // running one, whose `handler` takes each of them (instead of the
    // reopen handler). Set before run().
    virtual void set_link_handler(std::function<void(const std::string &)> handler,
                                  std::vector<std::string> links) {
        (void)handler;
        (void)links;
    }
    virtual void open_url(const std::string &url) = 0;
    // Opens a file the user asked for with the desktop's program for it; by
    // default through `open_with_desktop`. `done`, when given, learns how
    // that went, on any thread.
    virtual void open_file(const std::filesystem::path &path,
                           std::function<void(FileOpened)> done = {});
    // The file dialogs stand over `owner`, the window that asked, and answer
    // once through `done`. What they give back takes the dialog off the
    // screen without an answer: the app calls it at most once, and only
    // while the dialog is unanswered (its window closed first).
    using CloseDialog = std::function<void()>;
    virtual CloseDialog prompt_for_paths(
        PlatformWindow *owner, const PathPromptOptions &options,
        std::function<void(std::optional<std::vector<std::filesystem::path>>)> done) = 0;
    virtual CloseDialog
    prompt_for_new_path(PlatformWindow *owner, const std::filesystem::path &directory,
                        const std::string &name,
                        std::function<void(std::optional<std::filesystem::path>)> done) = 0;
    virtual void write_clipboard(const ClipboardItem &item) = 0;
    virtual std::optional<ClipboardItem> read_clipboard() = 0;
    // The displays, the primary one first; never empty.
    virtual std::vector<Monitor> displays() const {
        return {{bounds(0, 0, 1920, 1080), bounds(0, 0, 1920, 1080)}};
    }
    virtual Appearance appearance() const { return Appearance::Light; }

protected:
    App *app_ = nullptr;
};

// Starts the desktop's opener ("xdg-open", looked up on PATH) with the path
// or the address as its one argument, no shell in between, and reaps it in
// the background, handing its exit status (-1 when it did not exit) to
// `ended` there; false when it could not be started. The callers have
// checked the target: a whole path, or a link of a kind allowed to open.
bool open_with_desktop(const std::string &target, std::function<void(int)> ended = {});

} // namespace gui
