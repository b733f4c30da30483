#pragma once
// The poll form "Nová anketa": the question, two to ten option rows, one
// answer or several, and the send that posts the poll to its conversation.
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <optional>

namespace sevo_app::ui::ankety {

// The form's body with its frame request; none while no form is pending.
std::optional<gui::AnyElement> render_poll_form(Sevo& s, gui::Window& window,
                                                gui::WeakEntity<Sevo> weak);

// Row `i` taken out: the rows below move up, the last shown field is
// emptied. Nothing at two rows or for a row not shown.
void remove_poll_row(Sevo& s, std::size_t i, gui::App& app);
// One more row shown (ten at most), with the focus in it.
void add_poll_row(Sevo& s, gui::Window* window, gui::App& app);
// Queues the poll of a valid draft and closes the form; an invalid draft
// changes nothing. Returns whether it was sent.
bool send_poll(Sevo& s, gui::App& app);
// Closes the form without a request.
void close_poll_form(Sevo& s);

} // namespace sevo_app::ui::ankety
