#pragma once
// A stand-in for the rich-text composer of the main window, kept until the
// editor view lands (the editor replaces this type and the events
// below by its own). It holds what the main window reads of a composer: the
// markup text, the placeholder, the send key, the height limit and the focus.
#include "sevo_app/ui/namespace.hpp"
#include "ui/handles.hpp"

#include <optional>
#include <string>
#include <variant>

namespace sevo_app::ui {

struct Composer {
    std::string placeholder;
    std::optional<float> height_limit; // pixels; nothing: grows freely
    bool ctrl_enter = false;           // Enter makes a new line, Ctrl+Enter sends
    bool owns_completion = false;
    std::string markup; // the content as message markup
    ::ui::FocusHandle focus;

    bool empty() const { return markup.empty(); }
};

// What a composer tells the main window.
struct ComposerChanged {
    std::string before_caret; // the caret's paragraph from its start to the caret
};
struct ComposerSubmit {};
struct ComposerPasted {
    std::string bytes;
    std::string extension;
};
using ComposerEvent = std::variant<ComposerChanged, ComposerSubmit, ComposerPasted>;

} // namespace sevo_app::ui
