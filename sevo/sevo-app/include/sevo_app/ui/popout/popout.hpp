#pragma once
// The app's two small windows beside the main one: a space's chat in a
// window of its own, and the running call's stage. Neither holds data of its
// own: both read the main window's entity through a weak handle at every
// render, so they show what the main window shows, and nothing keeps the
// main entity alive for them.
#include "gui/forward.hpp"
#include "gui/app.hpp"
#include "gui/handles.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace richtext {
class RichText;
struct RichTextEvent;
} // namespace richtext

namespace sevo_app::ui {
class Sevo;
} // namespace sevo_app::ui

namespace sevo_app::ui::popout {

// The pop-out chat's window: 440 × 640, the stage's: 960 × 640, each
// centred in the main display's work area (and shrunk to it on a smaller one).
gui::Bounds centred_on_display(gui::App& app, gui::Size size);

// The root view of a pop-out chat window.
class PopChat {
public:
    gui::WeakEntity<Sevo> root;
    gui::Entity<richtext::RichText> composer;
    gui::ScrollHandle scroll; // the log's, shared with the send path
    std::int64_t space = 0;
    gui::Subscription composer_events;

    gui::AnyElement render(gui::Window& window, gui::Context<PopChat>& cx);
    // The composer's text to the main entity's send of `space`; nothing
    // for an empty composer. The log follows its end afterwards, also when
    // the main entity is gone and the text was dropped.
    void send(gui::App& app);
};

struct PopChatRequest {
    std::string title; // the space's name; empty when it is not loaded
    gui::WeakEntity<Sevo> root;
    gui::Bounds bounds;
    std::int64_t space = 0;
};

// Opens the window, its composer with the focus, and records it in the
// main entity's table, asking for the space's newest chat page. Run it
// deferred: it updates the main entity.
void open_pop_chat(PopChatRequest request, gui::App& app);

// The root view of the stage window: the running call drawn from the
// main entity.
class Stage {
public:
    gui::WeakEntity<Sevo> root;
    // Held by the page from the start, so that the window's keys reach it
    // before anything inside was clicked.
    gui::FocusHandle focus;
    gui::AnyElement render(gui::Window& window, gui::Context<Stage>& cx);
};

struct StageRequest {
    gui::WeakEntity<Sevo> root;
    gui::Bounds bounds;
};
struct StageClose {
    gui::WindowId stage = 0;
    std::optional<gui::WindowId> main;
};

// Both are run deferred, outside any update of the main entity. A stage
// window closed any other way than by `close_stage` ends the call.
void open_stage(StageRequest request, gui::App& app);
void close_stage(StageClose request, gui::App& app);

// The app closes the stage window: the handle is cleared first, so the
// window's release leaves the call running, then the window goes and the
// main window comes forward. False when no stage window was open. Leaving
// the call runs this before it ends the call.
bool drop_stage_window(Sevo& s, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::popout
