#pragma once
// A poll inside a message: its question, the options with their vote bars
// and voters, the count of answers and the close button; the polls button
// that opens the poll form, and what the form collects. Render functions
// over the main entity: votes and closing leave as requests, and the card
// shows whatever poll its message holds.
#include "sevo_app/net/parts.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace sevo_app::ui::ankety {

gui::AnyElement render_poll_card(const net::PollCard& poll, gui::Context<Sevo>& cx);

// The answer a click on option `i` sends; none where the click changes
// nothing (a closed poll, or the single answer already chosen).
std::optional<std::vector<std::uint64_t>> vote_change(const net::PollCard& poll, std::size_t i);
// "1 odpověď", "{} odpovědi" for 2 to 4, else "{} odpovědí".
std::string answers_text(std::uint64_t n);

// The form's question and non-empty options, trimmed, in field order; none
// without a target, with a blank question or with fewer than two options.
std::optional<std::pair<std::string, std::vector<std::string>>> poll_options(const Sevo& s,
                                                                              gui::App& app);
// The polls button's click: a blank form for the space, else for the open
// conversation's thread; nothing without either.
void open_poll_form(Sevo& s, std::optional<std::int64_t> space, gui::Window* window,
                    gui::App& app);

} // namespace sevo_app::ui::ankety
