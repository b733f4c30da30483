#pragma once
// The small dark box with one line of text that follows the pointer while a
// meeting is dragged on the calendar: a view of its own, as the framework
// draws a drag's picture from a view.
#include "gui/forward.hpp"

#include <string>

namespace sevo_app::ui {

class Hint {
public:
    explicit Hint(std::string text) : text(std::move(text)) {}
    std::string text;
    gui::AnyElement render(gui::Window& window, gui::Context<Hint>& cx);
};

} // namespace sevo_app::ui
