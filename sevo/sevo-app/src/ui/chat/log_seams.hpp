#pragma once
// What the chat log's entries call of views that are not here yet: the
// message time label of the membership views, which draws its text until
// its view lands.
#include "sevo_app/net/msg.hpp"
#include "sevo_app/ui/state/sevo.hpp"

#include <cstddef>
#include <cstdint>
#include <string>

namespace sevo_app::ui::chat::log_seams {

// The message's time: "9:05", or for the page's first message the date and
// the time ("dnes 9:05", "3. 2. 2025 9:05"). Header mode always shows;
// hover mode shows while the entry (hover group "msg") is hovered.
enum class TimeMode : std::uint8_t { Header, Hover };
gui::AnyElement time_label(const Sevo& s, const net::Msg& m, std::size_t i,
                            TimeMode mode); // replaced at merge

} // namespace sevo_app::ui::chat::log_seams
