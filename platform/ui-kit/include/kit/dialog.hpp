#pragma once
// The dialog layer of a window: dialogs stack above the window's content
// over a dimmed overlay; Escape or the close button closes the top one.
#include "kit/controls.hpp"

#include <functional>
#include <optional>
#include <string>

namespace kit {

struct DialogOptions {
    std::string title;
    float width = 440;
    float top_margin = 96;
    bool close_button = true;
    Handler on_close; // after the dialog closed, however it was closed
    std::function<gui::AnyElement(gui::Window&, gui::App&)> content;
    // The content draws the whole card (its title, width and place) afresh
    // every frame; the layer gives it only the dimmed overlay, the focus
    // scope and Escape, and ignores title, width, margin and close button.
    bool bare = false;
};

void open_dialog(gui::Window& window, gui::App& app, DialogOptions options);
// Closes the top dialog of the window.
void close_dialog(gui::Window& window, gui::App& app);
std::size_t dialog_count(gui::Window& window, gui::App& app);
// The focus scope of the top dialog: while one is open, Tab and Shift-Tab go
// round its controls only. Focus moves into a dialog when it opens and back
// to what had it when it closes.
std::optional<gui::FocusHandle> dialog_focus_scope(gui::Window& window, gui::App& app);

// The layer itself: the root view of a window adds it as its last child.
// Dialogs are "dialog-<n>" from 0 at the bottom; their buttons "dialog-<n>-ok",
// "dialog-<n>-cancel" and "dialog-<n>-close".
gui::AnyElement dialog_layer(gui::Window& window, gui::App& app);

// A message with one button ("OK").
void alert(gui::Window& window, gui::App& app, std::string title, std::string message,
           Handler on_ok = {});
// A question with a confirming button and "Zrušit".
void confirm(gui::Window& window, gui::App& app, std::string title, std::string message,
             std::string confirm_label, Handler on_confirm, bool danger = false,
             Handler on_cancel = {});

} // namespace kit
