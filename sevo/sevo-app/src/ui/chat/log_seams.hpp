#pragma once
// What the chat log's entries call of views that are not here yet: the
// person chip of the team views, the person-card popover and the message
// time label of the membership views. Each takes what the entry passes; the
// chip and the popover stand in with the plain avatar and the element as it
// is, and the time label draws its text, until their views land.
#include "sevo_app/net/msg.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sevo_app::ui::chat::log_seams {

// The author's avatar chip, `size` (unscaled) square, with its person card.
// Stand-in: the avatar in a box with the id ("member-chip", `key`).
gui::AnyElement member_chip(const Sevo& s, const net::Who& who, std::int64_t key,
                             gui::App& app, float size); // replaced at merge

// The person-card popover of `person` attached to `element`. Stand-in: the
// element unchanged.
gui::AnyElement with_person_card(gui::AnyElement element, std::string name,
                                  std::int64_t person); // replaced at merge

// The message's time: "9:05", or for the page's first message the date and
// the time ("dnes 9:05", "3. 2. 2025 9:05"). Header mode always shows;
// hover mode shows while the entry (hover group "msg") is hovered.
enum class TimeMode : std::uint8_t { Header, Hover };
gui::AnyElement time_label(const Sevo& s, const net::Msg& m, std::size_t i,
                            TimeMode mode); // replaced at merge

} // namespace sevo_app::ui::chat::log_seams
