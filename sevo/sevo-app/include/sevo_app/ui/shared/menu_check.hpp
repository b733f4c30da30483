#pragma once
// Menu entries that act once their menu has closed: the deferred click of
// every app menu, and the checkable entry of a choice among values (a
// member's role, a call's layout) that hands the owner the picked value.
#include "gui/forward.hpp"

#include <kit/menu.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace sevo_app::ui {

class Sevo;

// What a picked entry does, on the main state inside the window's update.
using MenuStep = std::function<void(Sevo&, gui::Window&, gui::Context<Sevo>&)>;

// The entry's click handler: it only schedules `step`. After the current
// event the window the click happened in is updated, the main state is
// upgraded and updated with the step, then redrawn. A closed window or a
// released main state ends it quietly.
kit::Handler after_click(gui::WeakEntity<Sevo> main, MenuStep step);

// An entry led by the check mark when `checked`, by nothing otherwise, in
// the usual text colour; picking it runs `step` as `after_click` does.
kit::MenuItem check_entry(std::string label, bool checked, gui::WeakEntity<Sevo> main,
                          MenuStep step);

// The owner's handler of a checkable entry, given the entry's value.
template <class P>
using CheckHandler = std::function<void(Sevo&, const P&, gui::Window&, gui::Context<Sevo>&)>;

// A checkable entry carrying `payload`, shared by its handler (so an open
// menu never copies it again); picking it runs `handler` with the payload.
template <class P>
kit::MenuItem menu_check_item(std::string label, bool checked, const gui::WeakEntity<Sevo>& main,
                              CheckHandler<P> handler, P payload) {
    auto box = std::make_shared<const P>(std::move(payload));
    return check_entry(std::move(label), checked, main,
                       [box = std::move(box), handler = std::move(handler)](
                           Sevo& s, gui::Window& w, gui::Context<Sevo>& cx) { handler(s, *box, w, cx); });
}

} // namespace sevo_app::ui
