#pragma once
// One message of the unsent queue as the conversation views show it below
// the loaded messages: the text as it will look and a status line (on its
// way, failed, or stopped by the server) with the controls to retry, send
// anyway, give a reason or throw it away.
#include "gui/forward.hpp"

#include <gui/app.hpp>
#include <gui/div.hpp>

namespace sevo_app::ui {
class Sevo;
struct Unsent;
} // namespace sevo_app::ui

namespace sevo_app::ui::chat {

// `bubbles`: the chat log's bubble on the user's side, else the list row.
// The controls hold `main` and the entry's number, never the entry.
gui::Div render_unsent(const Sevo& state, const Unsent& entry, bool bubbles,
                        gui::WeakEntity<Sevo> main);

// The reason dialog's "Odeslat": the trimmed reason goes with the entry
// again, and the dialog closes.
void send_with_reason(Sevo& s, std::int64_t local, gui::Context<Sevo>& cx);

} // namespace sevo_app::ui::chat
