#pragma once
// Sending from a composer that belongs to one space: the pop-out chat's and
// the dialogs' composers hand their text to the main window's entity.
#include "gui/forward.hpp"
#include "gui/app.hpp"
#include "gui/handles.hpp"

#include <cstdint>

namespace richtext_model {
class Model;
}

namespace sevo_app::ui {

class Sevo;

// What such a composer is tied to: the main window's entity, the space whose
// chat it writes into and the list that shows that chat.
struct SpaceComposer {
    gui::WeakEntity<Sevo> root;
    std::int64_t space = 0;
    gui::ScrollHandle list;
};

// When `editor` holds something, takes it out as message markup (the editor
// is left empty), sends it to the space's chat without mentions, reply or
// consent, and lets the composer's list follow its end. An empty editor is
// left alone. Returns whether a text was taken.
bool take_rich_text(const SpaceComposer& composer, richtext_model::Model& editor, gui::App& app);

} // namespace sevo_app::ui
