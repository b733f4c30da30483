#pragma once
// The main window's small choices: which filter, tab or view is selected.
// Each keeps the number it has always had, since the preferences file and
// the problem report store or show them as numbers.
#include <cstdint>

namespace sevo_app::ui {

// The chat list's filter chips; `None` shows every chat.
enum class ChatFilter : std::uint8_t { Unread = 0, Muted = 1, None = 2 };

// The team page's tabs.
enum class TeamTab : std::uint8_t { Members = 0, Channels = 1, Settings = 2, Analytics = 3 };

// The calendar's views; the preferences file keeps them as 1, 3, 2, 4.
enum class CalendarView : std::uint8_t { Month = 0, Week = 1, WorkWeek = 2, Day = 3 };

// Whether the window's modal layer is up.
enum class ModalState : std::uint8_t { Closed = 0, Open = 1 };

} // namespace sevo_app::ui
